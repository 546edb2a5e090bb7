// zpack: makes, lists, unpacks, prints and checks pack files, in the manner
// of tar and zip.
//
//   zpack create PACK DIR     every regular file below DIR, named by its path
//                             relative to DIR with "/" between parts, sorted
//                             byte by byte; the same tree gives the same bytes.
//                             Symbolic links are never followed: each one
//                             (to a file, to a folder, dangling or looping)
//                             is skipped with a warning, as is anything else
//                             that is not a regular file or a folder
//   zpack list PACK           name, size, stored size, compressed or raw
//   zpack extract PACK DIR    writes every entry below DIR, never outside it
//   zpack cat PACK NAME       one entry's bytes to standard output
//   zpack verify PACK         every entry readable, every block's CRC right
//
// Writing goes through the base library's pack writer (SYS_PackWrite), the
// same code the content program uses, so zpack makes exactly the packs the
// program will mount. Reading is done here, strictly: the whole pack is read
// into memory and every offset, length and name is checked against the
// bytes that are really there before it is used, so a cut or garbled pack is
// reported, never read past. Blocks are inflated by the base library's zlib
// wrapper (SYS_ZUncompressSized), which is told the stored length.
//
// Exit codes: 0 success, 1 a bad pack or file (the message names the file
// and says what is wrong), 2 bad usage.
//
// Entry names are flat strings in the pack. On extraction both "/" and "\"
// separate directories (packs made for the original platform use "\"), and
// a name that is empty, absolute, holds an empty, "." or ".." part, or would
// reach outside DIR through a symbolic link already there, is refused with a
// message; nothing is written for it.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "base/sys.h"
#include "base/version.h"

namespace fs = std::filesystem;

namespace {

// ---- Pack reading -------------------------------------------------------------

constexpr int kHead = SYS_PACK_HEAD; // pack head and compressed-block head
constexpr uint8_t kPacked = SYS_PACK_COMPRESSED;
// deflate never shrinks data by more than about 1032:1; a block claiming more
// output than that is forged, and is refused before anything is allocated.
constexpr uint64_t kMaxRatio = 1032;

uint32_t Get32(const unsigned char* p) {
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

struct Entry {
    std::string name;
    uint32_t stored = 0;
    uint32_t offset = 0;
    uint8_t flags = 0;
    uint32_t size = 0; // contents after decompression
    bool packed() const { return flags & kPacked; }
};

struct Pack {
    std::string path;
    std::vector<unsigned char> bytes;
    uint32_t catalog_offset = 0;
    std::vector<Entry> entries;
};

void Complain(const std::string& file, const std::string& what) {
    fprintf(stderr, "zpack: %s: %s\n", file.c_str(), what.c_str());
}

std::string Quote(const std::string& name) {
    return "'" + name + "'";
}

// The whole file; false with the system's reason in error.
bool ReadWholeFile(const std::string& path, std::vector<unsigned char>& out, std::string& error) {
    if (SYS_FileReadWholeDisk(path.c_str(), &out) == 0) return true;
    error = errno == EISDIR ? "is a directory" : errno ? strerror(errno) : "read error";
    return false;
}

// Inflates one compressed block of `length` stored bytes into out; false
// with the reason when the block is malformed.
bool Inflate(const unsigned char* block, uint32_t length, std::string& out, std::string& error) {
    if (length < kHead) {
        error = "compressed block shorter than its 12-byte head";
        return false;
    }
    uint32_t size = Get32(block), stream = Get32(block + 4);
    if (stream > length - kHead) {
        error = "compressed block claims " + std::to_string(stream) + " bytes of stream, " +
                std::to_string(length - kHead) + " are stored";
        return false;
    }
    if (size > INT_MAX || size > (uint64_t)stream * kMaxRatio + 64) {
        error = "compressed block claims an impossible size of " + std::to_string(size) + " bytes";
        return false;
    }
    void* data = nullptr;
    int got = 0;
    if (SYS_ZUncompressSized(block, (int)length, &data, &got) != 0) {
        errClear();
        error = "compressed block does not decompress";
        return false;
    }
    out.assign((const char*)data, (size_t)got);
    SYS_MemFree(&data);
    return true;
}

// Reads and checks a pack's head and catalog; false after a message.
bool LoadPack(const std::string& path, Pack& pack) {
    pack.path = path;
    std::string error;
    if (!ReadWholeFile(path, pack.bytes, error)) {
        Complain(path, "cannot read: " + error);
        return false;
    }
    const std::vector<unsigned char>& b = pack.bytes;
    if (b.size() < kHead) {
        Complain(path, "too short to be a pack file (" + std::to_string(b.size()) + " bytes)");
        return false;
    }
    unsigned count = 0;
    if (SYS_PackReadHead(b.data(), &count, &pack.catalog_offset) != 0) {
        Complain(path, "not a pack file (wrong magic)");
        return false;
    }
    if (b.size() > UINT32_MAX) {
        Complain(path, "larger than a pack file can be");
        return false;
    }
    if (pack.catalog_offset < kHead || pack.catalog_offset > b.size() - kHead) {
        Complain(path, "truncated or damaged: the catalog offset " +
                           std::to_string(pack.catalog_offset) + " lies outside the file (" +
                           std::to_string(b.size()) + " bytes)");
        return false;
    }
    std::string catalog;
    if (!Inflate(&b[pack.catalog_offset], (uint32_t)(b.size() - pack.catalog_offset), catalog,
                 error)) {
        Complain(path, "truncated or damaged catalog: " + error);
        return false;
    }

    size_t at = 0;
    for (uint32_t i = 0; i < count; ++i) {
        SYS_PackRecord_t record;
        const int read = SYS_PackReadRecord(catalog.data(), catalog.size(), &at, &record);
        if (read == SYS_PACK_SHORT) {
            Complain(path, "damaged catalog: it holds " + std::to_string(i) + " of the " +
                               std::to_string(count) + " entries the head announces");
            return false;
        }
        if (read == SYS_PACK_NAME_CUT) {
            Complain(path,
                     "damaged catalog: entry " + std::to_string(i) + " has its name cut short");
            return false;
        }
        Entry e;
        e.stored = record.stored;
        e.offset = record.offset;
        e.flags = record.flags;
        e.name.assign(record.name, record.name_length);
        if (e.offset < kHead || e.offset > pack.catalog_offset ||
            e.stored > pack.catalog_offset - e.offset) {
            Complain(path, "damaged: entry " + Quote(e.name) + " lies outside the pack's data");
            return false;
        }
        if (e.packed()) {
            if (e.stored < kHead) {
                Complain(path, "damaged: entry " + Quote(e.name) +
                                   " is marked compressed but holds no block");
                return false;
            }
            e.size = Get32(&b[e.offset]);
        } else {
            e.size = e.stored;
        }
        pack.entries.push_back(std::move(e));
    }
    if (at != catalog.size()) {
        Complain(path, "damaged catalog: " + std::to_string(catalog.size() - at) +
                           " bytes after the last of its entries");
        return false;
    }
    return true;
}

// An entry's contents; false with the reason.
bool ReadEntry(const Pack& pack, const Entry& e, std::string& out, std::string& error) {
    const unsigned char* p = pack.bytes.data() + e.offset;
    if (!e.packed()) {
        out.assign((const char*)p, e.stored);
        return true;
    }
    if (!Inflate(p, e.stored, out, error)) return false;
    if (out.size() != e.size) {
        error = "decompressed to " + std::to_string(out.size()) + " bytes instead of " +
                std::to_string(e.size);
        return false;
    }
    return true;
}

// Whether a block's CRC field matches its compressed bytes; the reason if not.
bool CheckCrc(const unsigned char* block, uint32_t length, std::string& error) {
    if (length < kHead) {
        error = "compressed block shorter than its 12-byte head";
        return false;
    }
    uint32_t stream = Get32(block + 4), expected = Get32(block + 8);
    if (stream > length - kHead) {
        error = "compressed block is cut short";
        return false;
    }
    uint32_t actual = stream ? (uint32_t)SYS_ZCrc32(block + kHead, (int)stream) : 0;
    if (actual != expected) {
        char text[96];
        snprintf(text, sizeof(text), "CRC field 0x%08x does not match the block's bytes (0x%08x)",
                 expected, actual);
        error = text;
        return false;
    }
    return true;
}

// ---- Commands -----------------------------------------------------------------

int Create(const std::string& pack_path, const std::string& dir) {
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) {
        Complain(dir, ec ? ec.message() : "not a directory");
        return 1;
    }
    // The pack may be written into the tree it is made from; it must not
    // pack itself.
    fs::path self = fs::weakly_canonical(fs::absolute(pack_path), ec);

    std::vector<std::pair<std::string, fs::path>> files;
    try {
        for (auto it = fs::recursive_directory_iterator(dir);
             it != fs::recursive_directory_iterator(); ++it) {
            // The entry itself, never what a link points at: one rule for
            // every link, whatever it leads to.
            const fs::file_status status = it->symlink_status();
            if (fs::is_directory(status)) continue;
            if (!fs::is_regular_file(status)) {
                fprintf(stderr, "zpack: warning: %s: %s, skipped\n", it->path().c_str(),
                        fs::is_symlink(status) ? "symbolic link" : "not a regular file");
                continue;
            }
            if (fs::weakly_canonical(it->path(), ec) == self) continue;
            files.emplace_back(it->path().lexically_relative(dir).generic_string(), it->path());
        }
    } catch (const fs::filesystem_error& e) {
        Complain(e.path1().string(), e.code().message());
        return 1;
    }
    std::sort(files.begin(), files.end());

    std::vector<std::vector<unsigned char>> contents(files.size());
    std::vector<SYS_PackItem_t> items(files.size());
    uint64_t total = 0;
    for (size_t i = 0; i < files.size(); ++i) {
        std::string error;
        const std::string shown = files[i].second.string();
        if (files[i].first.size() > 0xffff) {
            Complain(shown, "name longer than the 65535 bytes a pack entry can hold");
            return 1;
        }
        if (!ReadWholeFile(shown, contents[i], error)) {
            Complain(shown, "cannot read: " + error);
            return 1;
        }
        if (contents[i].size() > INT_MAX) {
            Complain(shown, "too large for a pack entry");
            return 1;
        }
        items[i] = {files[i].first.c_str(), contents[i].data(), (int)contents[i].size()};
        total += contents[i].size();
    }

    // Written beside the target and renamed into place, so a failed run
    // leaves any earlier pack of that name as it was.
    std::string temp = pack_path + ".zpack-" + std::to_string(getpid());
    if (SYS_PackWrite(temp.c_str(), items.data(), (int)items.size()) != 0) {
        int code = errGetLastError();
        unlink(temp.c_str());
        Complain(pack_path, code == SYS_ERR_RANGE
                                ? "the files are too large for one pack"
                                : "cannot write (error " + std::to_string(code) + ")");
        return 1;
    }
    if (rename(temp.c_str(), pack_path.c_str()) != 0) {
        Complain(pack_path, std::string("cannot write: ") + strerror(errno));
        unlink(temp.c_str());
        return 1;
    }
    printf("%s: %zu entries, %llu bytes\n", pack_path.c_str(), items.size(),
           (unsigned long long)total);
    return 0;
}

int List(const std::string& pack_path) {
    Pack pack;
    if (!LoadPack(pack_path, pack)) return 1;
    for (const Entry& e : pack.entries)
        printf("%s\t%u\t%u\t%s\n", e.name.c_str(), e.size, e.stored,
               e.packed() ? "compressed" : "raw");
    return 0;
}

int Cat(const std::string& pack_path, const std::string& name) {
    Pack pack;
    if (!LoadPack(pack_path, pack)) return 1;
    // The first entry of that name is the one the program reads.
    for (const Entry& e : pack.entries) {
        if (e.name != name) continue;
        std::string data, error;
        if (!ReadEntry(pack, e, data, error)) {
            Complain(pack_path, "entry " + Quote(name) + ": " + error);
            return 1;
        }
        if (fwrite(data.data(), 1, data.size(), stdout) != data.size() || fflush(stdout) != 0) {
            Complain("standard output", strerror(errno));
            return 1;
        }
        return 0;
    }
    Complain(pack_path, "no entry named " + Quote(name));
    return 1;
}

int Verify(const std::string& pack_path) {
    Pack pack;
    if (!LoadPack(pack_path, pack)) return 1;
    int damaged = 0;
    std::string error;
    if (!CheckCrc(&pack.bytes[pack.catalog_offset],
                  (uint32_t)(pack.bytes.size() - pack.catalog_offset), error)) {
        Complain(pack_path, "catalog: " + error);
        ++damaged;
    }
    for (const Entry& e : pack.entries) {
        std::string data;
        if (e.packed() && !CheckCrc(&pack.bytes[e.offset], e.stored, error)) {
            Complain(pack_path, "entry " + Quote(e.name) + ": " + error);
            ++damaged;
        } else if (!ReadEntry(pack, e, data, error)) {
            Complain(pack_path, "entry " + Quote(e.name) + ": " + error);
            ++damaged;
        }
    }
    if (damaged) {
        Complain(pack_path, std::to_string(damaged) + " damaged block(s)");
        return 1;
    }
    printf("%s: %zu entries, all readable\n", pack_path.c_str(), pack.entries.size());
    return 0;
}

// The directory parts of an entry name, or the reason it may not be written.
bool SplitEntryName(const std::string& name, std::vector<std::string>& parts, std::string& why) {
    parts.clear();
    if (name.empty()) {
        why = "empty name";
        return false;
    }
    if (name.find('\0') != std::string::npos) {
        why = "name holds a NUL byte";
        return false;
    }
    if (name[0] == '/' || name[0] == '\\') {
        why = "absolute name";
        return false;
    }
    std::string part;
    for (size_t i = 0; i <= name.size(); ++i) {
        if (i < name.size() && name[i] != '/' && name[i] != '\\') {
            part += name[i];
            continue;
        }
        if (part == "..") {
            why = "name holds \"..\"";
            return false;
        }
        if (part.empty() || part == ".") {
            why = "name holds an empty or \".\" part";
            return false;
        }
        parts.push_back(part);
        part.clear();
    }
    return true;
}

// Writes one entry below root, creating directories on the way and never
// passing through a symbolic link; false with the reason.
bool WriteBelow(const std::string& root, const std::vector<std::string>& parts,
                const std::string& data, std::string& why) {
    std::string path = root;
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        path += "/" + parts[i];
        struct stat st;
        if (lstat(path.c_str(), &st) == 0) {
            if (S_ISLNK(st.st_mode)) {
                why = "would leave the directory through the link " + path;
                return false;
            }
            if (!S_ISDIR(st.st_mode)) {
                why = path + " is in the way and is not a directory";
                return false;
            }
        } else if (mkdir(path.c_str(), 0777) != 0) {
            why = "cannot create " + path + ": " + strerror(errno);
            return false;
        }
    }
    path += "/" + parts.back();
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
        why = errno == ELOOP ? "would leave the directory through the link " + path
                             : "cannot create " + path + ": " + strerror(errno);
        return false;
    }
    size_t done = 0;
    while (done < data.size()) {
        ssize_t n = write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            why = "cannot write " + path + ": " + strerror(errno);
            close(fd);
            return false;
        }
        done += (size_t)n;
    }
    if (close(fd) != 0) {
        why = "cannot write " + path + ": " + strerror(errno);
        return false;
    }
    return true;
}

int Extract(const std::string& pack_path, const std::string& dir) {
    Pack pack;
    if (!LoadPack(pack_path, pack)) return 1;
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec || !fs::is_directory(dir)) {
        Complain(dir, ec ? "cannot create: " + ec.message() : "not a directory");
        return 1;
    }
    int failed = 0;
    std::set<std::string> written;
    for (const Entry& e : pack.entries) {
        std::vector<std::string> parts;
        std::string why, data;
        if (!SplitEntryName(e.name, parts, why)) {
            Complain(pack_path, "entry " + Quote(e.name) + " refused: " + why);
            ++failed;
            continue;
        }
        std::string key;
        for (const std::string& p : parts)
            key += "/" + p;
        if (!written.insert(key).second) {
            Complain(pack_path,
                     "entry " + Quote(e.name) + " skipped: an earlier entry has the same path");
            continue;
        }
        if (!ReadEntry(pack, e, data, why)) {
            Complain(pack_path, "entry " + Quote(e.name) + ": " + why);
            ++failed;
            continue;
        }
        if (!WriteBelow(dir, parts, data, why)) {
            Complain(pack_path, "entry " + Quote(e.name) + " refused: " + why);
            ++failed;
        }
    }
    return failed ? 1 : 0;
}

const char* const usage =
    "usage: zpack create PACK DIR     pack every regular file below DIR\n"
    "       zpack list PACK           name, size, stored size, compressed or raw\n"
    "       zpack extract PACK DIR    unpack every entry below DIR\n"
    "       zpack cat PACK NAME       write one entry to standard output\n"
    "       zpack verify PACK         check every entry and every block's CRC\n"
    "       zpack --help | --version\n"
    "create never follows symbolic links: each link (to a file, to a folder,\n"
    "dangling or looping) and anything else that is not a regular file or a\n"
    "folder is skipped with a warning on standard error\n"
    "exit codes: 0 success, 1 bad pack or file, 2 bad usage\n";

int BadUsage(const std::string& why) {
    fprintf(stderr, "zpack: %s\n%s", why.c_str(), usage);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    if (SYS_VersionSwitch(argc, argv, "zpack")) return 0;
    std::vector<std::string> args(argv + 1, argv + argc);
    if (!args.empty() && (args[0] == "--help" || args[0] == "-h" || args[0] == "help")) {
        fputs(usage, stdout);
        return 0;
    }
    if (args.empty()) return BadUsage("no command given");

    struct Command {
        const char* name;
        size_t operands;
    } commands[] = {{"create", 2}, {"list", 1}, {"extract", 2}, {"cat", 2}, {"verify", 1}};
    const Command* command = nullptr;
    for (const Command& c : commands)
        if (args[0] == c.name) command = &c;
    if (!command) return BadUsage("unknown command '" + args[0] + "'");
    if (args.size() - 1 != command->operands)
        return BadUsage(std::string(command->name) + " takes " + std::to_string(command->operands) +
                        " operand(s)");

    // The base library is started without the command line: zpack's
    // operands are not switches of the framework.
    char* program[] = {argv[0]};
    SYS_BaseInit(nullptr, 1, program, nullptr);
    int rc = 0;
    if (args[0] == "create")
        rc = Create(args[1], args[2]);
    else if (args[0] == "list")
        rc = List(args[1]);
    else if (args[0] == "extract")
        rc = Extract(args[1], args[2]);
    else if (args[0] == "cat")
        rc = Cat(args[1], args[2]);
    else
        rc = Verify(args[1]);
    fflush(stdout);
    SYS_BaseDone();
    return rc;
}
