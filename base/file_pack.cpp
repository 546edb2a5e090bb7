// Pack handler: the framework's archive format, mounted read-only, and the
// pack writer the content tools use to make it.
//
// A pack is a 12-byte head ("ZTPK", u32 entry count, u32 catalog offset), the
// entries' stored bytes, and at the catalog offset, running to the end of the
// file, the catalog as one compressed block (see zlib.cpp). The catalog holds
// one record per entry, back to back, in the order the writer chose:
//   u32 stored size, u32 offset of the stored bytes, u8 flags (bit 0: stored
//   as a compressed block), u16 name length L, L bytes of name.
// All integers are little-endian. Names are flat byte strings: "\" and "/"
// are ordinary characters and letter case matters.
//
// Mounting reads and checks the whole catalog once. Nothing is trusted: a
// catalog shorter than its count claims, a name running past the catalog, an
// entry whose bytes lie outside the file, a compressed entry too short for a
// block head, or sizes beyond what the file system can hand out reject the
// pack with error 12, so no later read can leave the pack or the catalog. The
// pack file stays open while the pack is mounted. A hash index per pack finds
// a name's first record in catalog order; packs are asked newest mount first.
//
// Opening an entry loads it whole into memory (decompressing a compressed
// block with the stored length as its bound, so a cut-short block fails with
// error 8 instead of reading past it); reads, seeks and line reads are then
// memory copies that never touch the pack file. Each open file keeps its own
// position; an entry opened several times shares one data buffer, released
// when the last of them closes. The largest released buffer is kept for the
// next open, so reading a pack entry by entry does not allocate and clear a
// fresh buffer every time. Entries are read-only: writing gives error 11.

#include "base/file.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/error.h"
#include "base/file.h"
#include "base/file_handler.h"
#include "base/log.h"
#include "base/mem.h"
#include "base/zlib.h"

// ---- Types -------------------------------------------------------------------

namespace {

constexpr int kHead = SYS_PACK_HEAD; // pack head, and compressed block head
constexpr int kRecord = SYS_PACK_RECORD;
constexpr uint8_t kPacked = SYS_PACK_COMPRESSED;

struct PackEntry {
    uint32_t stored; // bytes the entry occupies in the pack file
    uint32_t size;   // bytes of its contents
    uint32_t offset; // where the stored bytes begin
    uint8_t flags;
    const char* name;    // in the pack's name block
    unsigned char* data; // the contents while open, else null
    int opens;           // open files sharing data
};

struct Pack {
    char* path;
    SYS_File_t* file;
    int count;
    PackEntry* entries;
    char* names;                                     // every name, NUL-terminated, back to back
    std::unordered_map<std::string_view, int> index; // name -> first record
};

// What an open pack entry keeps per open file (SYS_File_t::entry).
struct Cursor {
    PackEntry* entry;
    uint32_t position;
};

// ---- Module state ------------------------------------------------------------

// The mount lists live for the whole process (mounts are never removed while
// it runs), so they are never destroyed at exit: a pack stays reachable.
std::vector<Pack*>& packs = *new std::vector<Pack*>; // newest mount at the back
std::vector<unsigned char> scratch;                  // stored bytes of the entry being opened
unsigned char* spare = nullptr; // a released entry buffer, kept for the next open

int debugLevel() {
    return SYS_DbgModuleLevel(SYS_DBG_FILE);
}

uint32_t get32(const unsigned char* p) {
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

void put32(unsigned char* p, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = (unsigned char)(v >> (8 * i));
}

// ---- Internal helpers --------------------------------------------------------

PackEntry* findEntry(const char* name, Pack** owner = nullptr) {
    std::string_view key(name);
    for (auto it = packs.rbegin(); it != packs.rend(); ++it) {
        auto found = (*it)->index.find(key);
        if (found != (*it)->index.end()) {
            if (owner) *owner = *it;
            return &(*it)->entries[found->second];
        }
    }
    return nullptr;
}

void releasePack(Pack* pack) {
    for (int i = 0; pack->entries && i < pack->count; ++i)
        SYS_MemFree(&pack->entries[i].data);
    SYS_MemFree(&pack->entries);
    SYS_MemFree(&pack->names);
    SYS_MemFree(&pack->path);
    if (pack->file) SYS_FileClose(pack->file);
    delete pack;
}

// Reads length bytes at offset of the pack file into scratch; the count read.
int readStored(Pack* pack, uint32_t offset, uint32_t length) {
    try {
        if (scratch.size() < length) scratch.resize(length);
    } catch (...) {
        return -1;
    }
    if (SYS_FileSeek(pack->file, (int)offset) != 0) return 0;
    return length ? SYS_FileRead(pack->file, scratch.data(), (int)length) : 0;
}

// Fills the entry array and name block from the decompressed catalog. False
// with error 12 when the catalog or an entry does not fit.
bool readCatalog(Pack* pack, const unsigned char* catalog, size_t catalog_size,
                 long long file_size) {
    size_t at = 0;
    char* name_out = pack->names;
    SYS_LOG(debugLevel(), "[file-pack]", " - files:\n");
    for (int i = 0; i < pack->count; ++i) {
        SYS_PackRecord_t record;
        if (SYS_PackReadRecord(catalog, catalog_size, &at, &record) != 0) return false;
        PackEntry& e = pack->entries[i];
        e.stored = record.stored;
        e.offset = record.offset;
        e.flags = record.flags;
        memcpy(name_out, record.name, record.name_length);
        name_out[record.name_length] = 0;
        e.name = name_out;
        name_out += record.name_length + 1;

        if ((long long)e.offset + e.stored > file_size || e.stored > INT_MAX) return false;
        if (e.flags & kPacked) {
            unsigned char head[4];
            if (e.stored < kHead || SYS_FileSeek(pack->file, (int)e.offset) != 0 ||
                SYS_FileRead(pack->file, head, 4) != 4)
                return false;
            e.size = get32(head);
            // No more than the stored bytes could inflate to, so opening the
            // entry never takes more memory than its stream can fill. (A head
            // claiming more stream than is stored fails when it is opened.)
            if (!SYS_ZSizeFits(e.size, e.stored - kHead)) return false;
        } else {
            e.size = e.stored;
        }
        SYS_LOG(debugLevel(), "[file-pack]", "    - %s\n", e.name);
    }
    return true;
}

// Mounts a pack file (SYS_FilePackOpen_pack). Errors: 10 null path, 1 not on
// disk, 12 not a pack or a catalog that does not fit the file, 8 a catalog
// that does not decompress, 5 out of memory.
int packMount(const char* path) {
    if (!path) {
        errSetLastError(SYS_ERR_ARGUMENT);
        return -1;
    }
    long long file_size = 0;
    int kind = SYS_FileStat(path, &file_size, nullptr);
    if (kind == SYS_FS_NONE) {
        errSetLastError(SYS_ERR_NOT_FOUND);
        return -1;
    }
    if (kind != SYS_FS_FILE) { // a device or pipe could block the reader
        errSetLastError(SYS_ERR_NOT_PACK);
        return -1;
    }
    Pack* pack = new (std::nothrow) Pack{};
    if (!pack) {
        errSetLastError(SYS_ERR_MEMORY);
        return -1;
    }
    auto fail = [&](int code) {
        releasePack(pack);
        errSetLastError(code);
        return -1;
    };
    pack->file = SYS_FileOpen(path, SYS_FILE_READ);
    if (!pack->file) return fail(errGetLastError());
    unsigned char head[kHead];
    unsigned count = 0, catalog_offset = 0;
    if (SYS_FileRead(pack->file, head, kHead) != kHead ||
        SYS_PackReadHead(head, &count, &catalog_offset) != 0)
        return fail(SYS_ERR_NOT_PACK);
    SYS_LOG(debugLevel(), "[file-pack]", "%s\n", path);
    SYS_LOG(debugLevel(), "[file-pack]", " - number of entries: %d\n", (int)count);
    SYS_LOG(debugLevel(), "[file-pack]", " - catalog's offset: %u\n", catalog_offset);
    if (catalog_offset < kHead || catalog_offset > file_size ||
        file_size - catalog_offset > INT_MAX)
        return fail(SYS_ERR_NOT_PACK);

    pack->path = SYS_StrDup(path);
    if (!pack->path) return fail(SYS_ERR_MEMORY);
    uint32_t stored = (uint32_t)(file_size - catalog_offset);
    int got = readStored(pack, catalog_offset, stored);
    if (got < 0) return fail(SYS_ERR_MEMORY);
    void* catalog = nullptr;
    int catalog_size = 0;
    if (SYS_ZUncompressSized(scratch.data(), got, &catalog, &catalog_size) != 0)
        return fail(errGetLastError());

    // Every record takes at least kRecord bytes, and the names with their
    // terminators fit in what the records leave over.
    bool fits = count <= (uint32_t)catalog_size / kRecord;
    if (fits) {
        pack->count = (int)count;
        pack->entries =
            (PackEntry*)SYS_MemGet(std::max<size_t>(count, 1) * sizeof(PackEntry), "pack entries");
        pack->names = (char*)SYS_MemGet(std::max(catalog_size, 1), "pack names");
        if (!pack->entries || !pack->names) {
            SYS_MemFree(&catalog);
            return fail(SYS_ERR_MEMORY);
        }
        fits = readCatalog(pack, (const unsigned char*)catalog, (size_t)catalog_size, file_size);
    }
    SYS_MemFree(&catalog);
    if (!fits) {
        SYS_LOG(debugLevel(), "[file-pack]", "%s: the catalog does not fit the file\n", path);
        return fail(SYS_ERR_NOT_PACK);
    }
    try {
        pack->index.reserve(pack->count);
        for (int i = 0; i < pack->count; ++i)
            pack->index.emplace(pack->entries[i].name, i); // keeps the first of a name
        packs.push_back(pack);
    } catch (...) {
        return fail(SYS_ERR_MEMORY);
    }
    return 0;
}

// A buffer for size bytes of contents: the spare one when it is big enough.
// Its bytes are not cleared; nothing past an entry's size is ever read.
unsigned char* takeBuffer(uint32_t size) {
    if (spare && (uint32_t)SYS_MemSize(spare) >= size) {
        unsigned char* buffer = spare;
        spare = nullptr;
        return buffer;
    }
    return (unsigned char*)SYS_MemGet(std::max<uint32_t>(size, 1), "pack entry");
}

// Keeps the larger of buffer and the spare for the next open; frees the other.
void giveBack(unsigned char** buffer) {
    if (!*buffer) return;
    if (!spare || SYS_MemSize(*buffer) > SYS_MemSize(spare)) std::swap(spare, *buffer);
    SYS_MemFree(buffer);
}

// Loads an entry's contents into entry->data. False with the last error set.
bool loadEntry(Pack* pack, PackEntry* e) {
    unsigned char* data = takeBuffer(e->size);
    if (!data) {
        errSetLastError(SYS_ERR_MEMORY);
        return false;
    }
    bool ok;
    if (!(e->flags & kPacked)) {
        ok = !e->size || (SYS_FileSeek(pack->file, (int)e->offset) == 0 &&
                          SYS_FileRead(pack->file, data, (int)e->size) == (int)e->size);
        if (!ok) errSetLastError(SYS_ERR_READ); // the file shrank under the mount
    } else {
        int got = readStored(pack, e->offset, e->stored);
        if (got < 0) {
            errSetLastError(SYS_ERR_MEMORY);
            ok = false;
        } else if (SYS_ZBlockSize(scratch.data(), got) != (int)e->size) {
            errSetLastError(SYS_ERR_COMPRESS); // cut short, or changed under the mount
            ok = false;
        } else {
            ok = SYS_ZInflateInto(scratch.data(), got, data, (int)e->size) == (int)e->size;
        }
    }
    if (!ok) {
        giveBack(&data);
        return false;
    }
    e->data = data;
    return true;
}

// ---- Handler operations ------------------------------------------------------

Cursor* cursor(SYS_File_t* file) {
    return (Cursor*)file->entry;
}

int packExist(const char* name) {
    return findEntry(name) ? 0 : -1;
}

int packSize(const char* name) {
    const PackEntry* e = findEntry(name);
    return e ? (int)e->size : -1;
}

int packOpen(SYS_File_t* file) {
    if (file->flags & (SYS_FILE_WRITE | SYS_FILE_APPEND)) {
        errSetLastError(SYS_ERR_UNSUPPORTED);
        return -1;
    }
    Pack* pack = nullptr;
    PackEntry* e = findEntry(file->name, &pack);
    if (!e) {
        errSetLastError(SYS_ERR_NOT_FOUND);
        return -1;
    }
    Cursor* c = (Cursor*)SYS_MemGet(sizeof(Cursor), "pack cursor");
    if (!c) {
        errSetLastError(SYS_ERR_MEMORY);
        return -1;
    }
    if (!e->data && !loadEntry(pack, e)) {
        SYS_MemFree(&c);
        return -1;
    }
    e->opens++;
    c->entry = e;
    file->entry = c;
    file->handle = pack->file;
    file->size = (int)e->size;
    return 0;
}

// Past the end goes to the last byte; exactly the end is kept, so a read
// there returns 0. A negative position is refused (error 10).
int packSeek(SYS_File_t* file, int position) {
    Cursor* c = cursor(file);
    if (position < 0) {
        errSetLastError(SYS_ERR_ARGUMENT);
        return -1;
    }
    uint32_t size = c->entry->size;
    c->position = (uint32_t)position > size ? (size ? size - 1 : 0) : (uint32_t)position;
    return 0;
}

int packRead(SYS_File_t* file, void* buffer, int length) {
    Cursor* c = cursor(file);
    const PackEntry* e = c->entry;
    if (!e->data) {
        errSetLastError(SYS_ERR_NOT_FOUND);
        return -1;
    }
    uint32_t n = std::min<uint32_t>((uint32_t)length, e->size - c->position);
    memcpy(buffer, e->data + c->position, n);
    c->position += n;
    return (int)n;
}

// One line with its line end kept (CR LF stays CR LF); null at the end.
char* packGetStr(SYS_File_t* file, char* buffer, int size) {
    Cursor* c = cursor(file);
    const PackEntry* e = c->entry;
    if (!e->data) {
        errSetLastError(SYS_ERR_NOT_FOUND);
        return nullptr;
    }
    memset(buffer, 0, (size_t)size);
    uint32_t limit = std::min<uint32_t>((uint32_t)size - 1, e->size - c->position);
    const unsigned char* from = e->data + c->position;
    const void* lf = memchr(from, '\n', limit);
    uint32_t n = lf ? (uint32_t)((const unsigned char*)lf - from) + 1 : limit;
    memcpy(buffer, from, n);
    c->position += n;
    return n ? buffer : nullptr;
}

int packTell(SYS_File_t* file) {
    return (int)cursor(file)->position;
}

int packClose(SYS_File_t* file) {
    Cursor* c = cursor(file);
    if (c) {
        if (--c->entry->opens <= 0) {
            c->entry->opens = 0;
            giveBack(&c->entry->data);
        }
        SYS_MemFree(&file->entry);
    }
    file->handle = nullptr;
    return 0;
}

int packReadOnly(SYS_File_t*, const void*, int) {
    errSetLastError(SYS_ERR_UNSUPPORTED);
    return -1;
}

int packPutStr(SYS_File_t* file, const char*) {
    return packReadOnly(file, nullptr, 0);
}

} // namespace

SYS_FileHandler_t SYS_FilePackHandler = {
    "Pack handler", packMount,    packOpen, packSeek,  packRead,  packGetStr,
    packPutStr,     packReadOnly, packTell, packClose, packExist, packSize,
};

// ---- Public functions --------------------------------------------------------

void* SYS_FindPack(const char* name) {
    errClear();
    if (!name) {
        errSetLastError(SYS_ERR_ARGUMENT);
        return nullptr;
    }
    Pack* pack = nullptr;
    return findEntry(name, &pack) ? pack : nullptr;
}

int SYS_PackWrite(const char* path, const SYS_PackItem_t* items, int count) {
    errClear();
    bool valid = path && *path && count >= 0 && (items || count == 0);
    for (int i = 0; valid && i < count; ++i)
        valid = items[i].name && strlen(items[i].name) <= 0xffff && items[i].size >= 0 &&
                (items[i].data || items[i].size == 0);
    if (!valid) {
        errSetLastError(SYS_ERR_ARGUMENT);
        return -1;
    }
    SYS_File_t* file = SYS_FileOpenWith(&SYS_FileRegularHandler, path, SYS_FILE_WRITE);
    if (!file) return -1;

    int code = 0;
    void* block = nullptr;
    try {
        std::string catalog;
        unsigned char head[kHead] = {'Z', 'T', 'P', 'K'};
        put32(head + 4, (uint32_t)count);
        if (SYS_FileWrite(file, head, kHead) != 0) throw SYS_ERR_CREATE;
        uint64_t offset = kHead;
        for (int i = 0; i < count; ++i) {
            const SYS_PackItem_t& item = items[i];
            int block_length = 0;
            bool packed = false;
            if (item.size > 0) {
                if (SYS_ZCompress(item.data, item.size, &block, &block_length) != 0)
                    throw errGetLastError();
                packed = block_length < item.size;
            }
            const void* bytes = packed ? block : item.data;
            uint32_t stored = (uint32_t)(packed ? block_length : item.size);
            if (offset + stored > UINT32_MAX) throw SYS_ERR_RANGE;
            if (stored && SYS_FileWrite(file, bytes, (int)stored) != 0) throw SYS_ERR_CREATE;
            SYS_MemFree(&block);

            size_t length = strlen(item.name);
            unsigned char record[kRecord];
            put32(record, stored);
            put32(record + 4, (uint32_t)offset);
            record[8] = packed ? kPacked : 0;
            record[9] = (unsigned char)length;
            record[10] = (unsigned char)(length >> 8);
            catalog.append((const char*)record, kRecord).append(item.name, length);
            offset += stored;
        }
        if (catalog.size() > INT_MAX) throw SYS_ERR_RANGE;
        int block_length = 0;
        if (SYS_ZCompressBlock(catalog.data(), (int)catalog.size(), &block, &block_length) != 0)
            throw errGetLastError();
        if (offset + block_length > UINT32_MAX) throw SYS_ERR_RANGE;
        put32(head + 8, (uint32_t)offset);
        if (SYS_FileWrite(file, block, block_length) != 0 || SYS_FileSeek(file, 8) != 0 ||
            SYS_FileWrite(file, head + 8, 4) != 0)
            throw SYS_ERR_CREATE;
    } catch (int c) {
        code = c ? c : SYS_ERR_CREATE;
    } catch (...) {
        code = SYS_ERR_MEMORY;
    }
    SYS_MemFree(&block);
    if (SYS_FileClose(file) != 0 && !code) code = SYS_ERR_CREATE;
    if (code) {
        SYS_FileRemove(path); // no half-written pack is left behind
        errSetLastError(code);
        return -1;
    }
    return 0;
}

void SYS_FilePackTrim() {
    std::vector<unsigned char>().swap(scratch);
    SYS_MemFree(&spare);
}

void SYS_FilePackDone() {
    for (Pack* pack : packs)
        releasePack(pack);
    packs.clear();
    SYS_FilePackTrim();
}

int SYS_FilePackOwns(const SYS_File_t* file) {
    for (const Pack* pack : packs)
        if (pack->file == file) return 1;
    return 0;
}

int SYS_PackReadHead(const void* head, unsigned* count, unsigned* catalog_offset) {
    const unsigned char* b = (const unsigned char*)head;
    if (memcmp(b, "ZTPK", 4) != 0) return -1;
    *count = get32(b + 4);
    *catalog_offset = get32(b + 8);
    return 0;
}

int SYS_PackReadRecord(const void* catalog, size_t size, size_t* at, SYS_PackRecord_t* record) {
    if (*at > size || size - *at < (size_t)kRecord) return SYS_PACK_SHORT;
    const unsigned char* r = (const unsigned char*)catalog + *at;
    const size_t length = (size_t)r[9] | (size_t)r[10] << 8;
    if (size - *at - kRecord < length) return SYS_PACK_NAME_CUT;
    record->stored = get32(r);
    record->offset = get32(r + 4);
    record->flags = r[8];
    record->name = (const char*)r + kRecord;
    record->name_length = (int)length;
    *at += kRecord + length;
    return 0;
}
