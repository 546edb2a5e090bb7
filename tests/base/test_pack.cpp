// Pack files: packs written by the test itself with zlib (so the reader is
// checked against the format, not against our writer), the pack writer's
// bytes read back by the test's own parser, the search order against loose
// files and other packs, reading entries, and damaged packs.
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <set>

#include "tests/base/test_file_util.h"

namespace {

using testfs::FsTest;

// Appends v as four bytes, least significant first, which is the byte order of every number in the
// pack format; for example, 0x01020304 appends the bytes 04 03 02 01.
void put32(std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        s += (char)(v >> (8 * i));
}

// Reads back a four-byte little-endian number starting at offset at, so the caller must make sure
// at + 4 is within s. The cast to unsigned char keeps bytes above 0x7f from sign-extending into
// the higher bits.
uint32_t get32(const std::string& s, size_t at) {
    const unsigned char* p = (const unsigned char*)s.data() + at;
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

// A compressed block made with zlib directly.
std::string block(const std::string& data) {
    // compressBound gives the worst-case stream size, and compress2 writes the real length back
    // into len, so the resize trims the buffer to it. The block is a 12-byte head (raw size,
    // stream size, then the crc32 of the compressed stream rather than of the raw data) followed
    // by the zlib stream.
    uLongf len = compressBound(data.size());
    std::string stream(len, 0);
    EXPECT_EQ(compress2((Bytef*)stream.data(), &len, (const Bytef*)data.data(), data.size(), 9),
              Z_OK);
    stream.resize(len);
    std::string b;
    put32(b, (uint32_t)data.size());
    put32(b, (uint32_t)len);
    put32(b, (uint32_t)crc32(0, (const Bytef*)stream.data(), len));
    return b + stream;
}

// Uses the head's raw size as the output capacity and its stream size as the input length,
// skipping the 12-byte head; the crc field is not looked at here.
std::string unblock(const std::string& b) {
    uLongf len = get32(b, 0);
    std::string out(len, 0);
    EXPECT_EQ(uncompress((Bytef*)out.data(), &len, (const Bytef*)b.data() + 12, get32(b, 4)), Z_OK);
    return out;
}

// One entry to pack: its name, its contents, and whether it is stored as a block or as plain
// bytes.
struct Item {
    std::string name, data;
    bool compressed;
};

// The pieces of a pack built by hand; tests damage them before joining.
struct RawPack {
    // The catalog is kept as plain records and only turned into a block inside bytes(), so a test
    // can damage a record and still get a well-formed catalog block.
    std::string head, body, catalog; // catalog before compression
    std::string bytes() const { return head + body + block(catalog); }
};

// Each catalog record is the stored size (4 bytes), an absolute file offset (4), a flags byte, a
// 2-byte little-endian name length and the name. Offsets start at 12 because the head is 12 bytes.
// For example, an uncompressed entry "abc" named "n" gets the record 3, 12, 0, 1, 0, "n", and the
// next entry starts at 15. The head holds the magic, the count and the catalog offset 12 + body
// size, so the catalog block follows the body directly.
RawPack buildPack(const std::vector<Item>& items) {
    RawPack p;
    for (const Item& it : items) {
        std::string stored = it.compressed ? block(it.data) : it.data;
        put32(p.catalog, (uint32_t)stored.size());
        put32(p.catalog, 12 + (uint32_t)p.body.size());
        p.catalog += (char)(it.compressed ? 1 : 0);
        p.catalog += (char)(it.name.size() & 0xff);
        p.catalog += (char)(it.name.size() >> 8);
        p.catalog += it.name;
        p.body += stored;
    }
    p.head = "ZTPK";
    put32(p.head, (uint32_t)items.size());
    put32(p.head, 12 + (uint32_t)p.body.size());
    return p;
}

// A failed open yields a text that carries the error code, so the mismatch shows up in the
// assertion message instead of needing a separate null check.
std::string openAndRead(const char* name) {
    SYS_File_t* f = SYS_FileOpen(name, SYS_FILE_READ);
    if (!f) return "<not opened: error " + std::to_string(errGetLastError()) + ">";
    std::string s = testfs::readAll(f, 1000);
    SYS_FileClose(f);
    return s;
}

class Pack : public FsTest {};

// The items cover compressed and plain storage, a name with both kinds of separator, an empty
// entry and a one-byte compressed entry. Each is checked through exists, size, the handle's size
// field, the full read and the final position.
TEST_F(Pack, ReadsEveryEntryOfAHandBuiltPack) {
    std::vector<Item> items = {
        {"loading.ife", testfs::textBytes(5000, 1), true},
        {"raw.bin", testfs::randomBytes(3000, 2), false},
        {"sub\\dir/name.tga", testfs::textBytes(70000, 3), true},
        {"empty", "", false},
        {"tiny", "x", true},
    };
    testfs::writeFile(path("data.dat"), buildPack(items).bytes());
    ASSERT_EQ(SYS_FilePackOpen(path("data.dat").c_str()), 0);

    for (const Item& it : items) {
        SCOPED_TRACE(it.name);
        EXPECT_EQ(SYS_FileExist(it.name.c_str()), 0);
        EXPECT_EQ(SYS_FileSize(it.name.c_str()), (int)it.data.size());
        SYS_File_t* f = SYS_FileOpen(it.name.c_str(), SYS_FILE_READ);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->size, (int)it.data.size());
        EXPECT_EQ(testfs::readAll(f, 777), it.data);
        EXPECT_EQ(SYS_FileTell(f), (int)it.data.size());
        EXPECT_EQ(SYS_FileClose(f), 0);
    }
}

// Case, separator and a trailing space all make a different name, so no normalisation happens.
// Note the two error codes: exist reports NOT_FOUND, while an open of a name found neither in a
// pack nor on disk reports UNSUPPORTED.
TEST_F(Pack, NamesAreMatchedByteForByte) {
    testfs::writeFile(path("data.dat"),
                      buildPack({{"Gfx\\Logo.tga", "L", false}, {"a/b", "AB", false}}).bytes());
    ASSERT_EQ(SYS_FilePackOpen(path("data.dat").c_str()), 0);
    EXPECT_EQ(SYS_FileExist("Gfx\\Logo.tga"), 0);
    for (const char* other : {"gfx\\logo.tga", "Gfx/Logo.tga", "GFX\\LOGO.TGA", "a\\b", "a/b "}) {
        SCOPED_TRACE(other);
        EXPECT_EQ(SYS_FileExist(other), -1);
        EXPECT_EQ(errGetLastError(), SYS_ERR_NOT_FOUND);
        EXPECT_EQ(SYS_FileOpen(other, SYS_FILE_READ), nullptr);
        EXPECT_EQ(errGetLastError(), SYS_ERR_UNSUPPORTED);
    }
}

// A file on disk is found before any pack, a pack mounted later is searched before an earlier one,
// and within one pack the first record of a repeated name is used. The size of 7 is the length of
// "loose c", so the size also comes from the loose file.
TEST_F(Pack, LooseFileWinsThenNewestPackThenFirstRecord) {
    testfs::writeFile(
        path("old.dat"),
        buildPack({{"a", "old a", false}, {"b", "old b", true}, {"c", "old c", false}}).bytes());
    // "b" twice in the newer pack: the first record counts.
    testfs::writeFile(path("new.dat"),
                      buildPack({{"b", "new b", false}, {"b", "second b", false}}).bytes());
    testfs::writeFile(path("c"), "loose c");
    ASSERT_EQ(SYS_FilePackOpen(path("old.dat").c_str()), 0);
    ASSERT_EQ(SYS_FilePackOpen(path("new.dat").c_str()), 0);

    EXPECT_EQ(openAndRead("a"), "old a");
    EXPECT_EQ(openAndRead("b"), "new b");
    EXPECT_EQ(openAndRead("c"), "loose c");
    EXPECT_EQ(SYS_FileSize("c"), 7);

    // SYS_FindPack reports which mounted pack holds a name, looking only at packs; the two handles
    // differ because "a" exists only in old.dat and "b" is found first in new.dat.
    void* old_pack = SYS_FindPack("a");
    void* new_pack = SYS_FindPack("b");
    EXPECT_NE(old_pack, nullptr);
    EXPECT_NE(new_pack, nullptr);
    EXPECT_NE(old_pack, new_pack);
    EXPECT_EQ(SYS_FindPack("c"), old_pack); // the pack's copy, though a loose file shadows it
    EXPECT_EQ(SYS_FindPack("d"), nullptr);
}

// Byte i of the entry has the value i, so checking buf[0] against the position proves where the
// read started. A seek to exactly the size is kept (position 100, read 0), while a seek beyond it
// clamps to size - 1; for example, 5000 becomes 99 and a 10-byte read then returns 1.
TEST_F(Pack, SeekClampsPastTheEndToTheLastByte) {
    std::string data;
    for (int i = 0; i < 100; ++i)
        data += (char)i;
    testfs::writeFile(path("p.dat"), buildPack({{"e", data, true}}).bytes());
    ASSERT_EQ(SYS_FilePackOpen(path("p.dat").c_str()), 0);
    SYS_File_t* f = SYS_FileOpen("e", SYS_FILE_READ);
    ASSERT_NE(f, nullptr);

    struct Case {
        int seek, tell, read; // read: bytes a 10-byte read returns
    };
    for (Case c : {Case{0, 0, 10},
                   {50, 50, 10},
                   {95, 95, 5},
                   {99, 99, 1},
                   {100, 100, 0},
                   {101, 99, 1},
                   {5000, 99, 1}}) {
        SCOPED_TRACE(c.seek);
        EXPECT_EQ(SYS_FileSeek(f, c.seek), 0);
        EXPECT_EQ(SYS_FileTell(f), c.tell);
        char buf[10];
        EXPECT_EQ(SYS_FileRead(f, buf, 10), c.read);
        if (c.read > 0) {
            EXPECT_EQ(buf[0], (char)c.tell);
        }
    }
    // A negative offset is refused outright rather than clamped.
    EXPECT_EQ(SYS_FileSeek(f, -1), -1);
    EXPECT_EQ(errGetLastError(), SYS_ERR_ARGUMENT);
    SYS_FileClose(f);
}

// A read larger than the entry returns only the 10 bytes that exist, and the next read returns 0
// at the end.
TEST_F(Pack, ShortEntryReadsWholeThenNothing) {
    testfs::writeFile(path("p.dat"),
                      buildPack({{"ten", "0123456789", false}, {"none", "", false}}).bytes());
    ASSERT_EQ(SYS_FilePackOpen(path("p.dat").c_str()), 0);
    SYS_File_t* f = SYS_FileOpen("ten", SYS_FILE_READ);
    ASSERT_NE(f, nullptr);
    char buf[64];
    EXPECT_EQ(SYS_FileRead(f, buf, 64), 10);
    EXPECT_EQ(std::string(buf, 10), "0123456789");
    EXPECT_EQ(SYS_FileRead(f, buf, 64), 0);
    SYS_FileClose(f);

    // An empty entry: seeking anywhere stays at 0 and nothing can be read.
    f = SYS_FileOpen("none", SYS_FILE_READ);
    ASSERT_NE(f, nullptr);
    // Seeking into a zero-length entry still reports success; the position stays 0 rather than
    // being clamped to size - 1.
    EXPECT_EQ(SYS_FileSeek(f, 10), 0);
    EXPECT_EQ(SYS_FileTell(f), 0);
    EXPECT_EQ(SYS_FileRead(f, buf, 64), 0);
    EXPECT_EQ(SYS_FileGetStr(f, buf, 64), nullptr);
    SYS_FileClose(f);
}

// The line reader behaves like fgets: it keeps the '\n', leaves '\r' untouched even when opened
// with SYS_FILE_TEXT, and with a buffer of 4 returns at most 3 characters per call. Every case
// gets its own pack and name because packs stay mounted for the whole test.
TEST_F(Pack, GetStrKeepsLineEnds) {
    struct Case {
        const char* what;
        std::string data;
        int size;
        std::vector<std::string> lines;
    };
    std::vector<Case> cases = {
        {"a LF b", "a\nb", 64, {"a\n", "b"}},
        {"CR LF kept", "one\r\ntwo\r\n", 64, {"one\r\n", "two\r\n"}},
        {"lone CR is not a line end", "x\ry\n", 64, {"x\ry\n"}},
        {"empty lines", "\n\n", 64, {"\n", "\n"}},
        {"long line split by the buffer", "abcdefgh\n", 4, {"abc", "def", "gh\n"}},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        std::string name = "f" + std::to_string(i);
        std::string pack = path(name + ".dat");
        // i % 2 == 0 alternates compressed and plain storage, so both paths go through the line
        // reader.
        testfs::writeFile(pack, buildPack({{name, c.data, i % 2 == 0}}).bytes());
        ASSERT_EQ(SYS_FilePackOpen(pack.c_str()), 0);
        SYS_File_t* f = SYS_FileOpen(name.c_str(), SYS_FILE_TEXT);
        ASSERT_NE(f, nullptr);
        char buf[64];
        std::vector<std::string> got;
        while (SYS_FileGetStr(f, buf, c.size))
            got.push_back(buf);
        EXPECT_EQ(got, c.lines);
        SYS_FileClose(f);
    }
}

TEST_F(Pack, EntriesAreReadOnly) {
    testfs::writeFile(path("p.dat"), buildPack({{"e", "entry", false}}).bytes());
    ASSERT_EQ(SYS_FilePackOpen(path("p.dat").c_str()), 0);
    // Every open flag set other than plain reading is refused for a pack entry with UNSUPPORTED.
    for (unsigned flags : {0x10u, 0x18u, 0x20u, 0x30u}) {
        SCOPED_TRACE(flags);
        EXPECT_EQ(SYS_FileOpen("e", flags), nullptr);
        EXPECT_EQ(errGetLastError(), SYS_ERR_UNSUPPORTED);
    }
    // The relative name checks the working directory, so a refused open must not fall through to
    // creating a loose file.
    EXPECT_EQ(access("e", F_OK), -1); // nothing was created on disk either

    SYS_File_t* f = SYS_FileOpen("e", SYS_FILE_READ);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(SYS_FileWrite(f, "x", 1), -1);
    EXPECT_EQ(errGetLastError(), SYS_ERR_UNSUPPORTED);
    EXPECT_EQ(SYS_FilePutStr(f, "%d", 1), -1);
    EXPECT_EQ(errGetLastError(), SYS_ERR_UNSUPPORTED);
    EXPECT_EQ(testfs::readAll(f), "entry");
    SYS_FileClose(f);
    // The pack file is compared with a fresh build of the same items; this works because compress2
    // gives the same output for the same input, and it shows that nothing wrote to the pack.
    EXPECT_EQ(testfs::readFile(path("p.dat")), buildPack({{"e", "entry", false}}).bytes());
}

// Each open gets its own position: reading 300 bytes through a leaves b at 0, and closing a leaves
// b's data intact.
TEST_F(Pack, TwoOpensOfOneEntryKeepTheirOwnPositions) {
    std::string data = testfs::textBytes(1000, 7);
    testfs::writeFile(path("p.dat"), buildPack({{"e", data, true}}).bytes());
    ASSERT_EQ(SYS_FilePackOpen(path("p.dat").c_str()), 0);
    SYS_File_t* a = SYS_FileOpen("e", SYS_FILE_READ);
    SYS_File_t* b = SYS_FileOpen("e", SYS_FILE_READ);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    char buf[300];
    ASSERT_EQ(SYS_FileRead(a, buf, 300), 300);
    EXPECT_EQ(SYS_FileTell(b), 0);
    SYS_FileClose(a);
    // b still has the data and starts from the beginning.
    EXPECT_EQ(testfs::readAll(b), data);
    SYS_FileClose(b);
    // Reopening after both closed loads the entry again.
    EXPECT_EQ(openAndRead("e"), data);
}

// Trimming frees the entry buffer kept for the next open; files open at the
// time keep their own data, and later opens read as before.
TEST_F(Pack, TrimFreesTheKeptBufferAndLaterOpensStillRead) {
    const std::string big = testfs::textBytes(200000, 8), small = testfs::randomBytes(500, 9);
    testfs::writeFile(path("p.dat"),
                      buildPack({{"big", big, true}, {"small", small, false}}).bytes());
    ASSERT_EQ(SYS_FilePackOpen(path("p.dat").c_str()), 0);
    // Sums the number that follows each "] pack entry -> " marker in the memory report; 16 is the
    // marker's length, and atol stops at the first character after the digits.
    const auto keptBytes = [this] {
        // The report lists live blocks as "] pack entry -> N bytes".
        EXPECT_EQ(SYS_MemInfo(path("report").c_str()), 0);
        const std::string report = testfs::readFile(path("report"));
        long total = 0;
        for (size_t at = report.find("] pack entry -> "); at != std::string::npos;
             at = report.find("] pack entry -> ", at + 1))
            total += std::atol(report.c_str() + at + 16);
        return total;
    };
    // "small" is held open while "big" is opened, read and closed. Closing "big" keeps its
    // 200000-byte buffer, so the total is 200000 + 500 = 200500. The first trim drops only the
    // kept buffer and leaves the open file's 500. After "small" is closed, a second trim brings
    // the total to 0.
    SYS_File_t* open = SYS_FileOpen("small", SYS_FILE_READ);
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(openAndRead("big"), big);
    // The released buffer waits for the next open beside the open file's data.
    EXPECT_EQ(keptBytes(), (long)(big.size() + small.size()));
    SYS_FilePackTrim();
    EXPECT_EQ(keptBytes(), (long)small.size());
    EXPECT_EQ(testfs::readAll(open), small);
    SYS_FileClose(open);
    SYS_FilePackTrim();
    EXPECT_EQ(keptBytes(), 0);
    EXPECT_EQ(openAndRead("big"), big);
    EXPECT_EQ(openAndRead("small"), small);
}

// Packs whose head or catalog does not fit the file are refused; the pack
// file is closed again and no name of it becomes visible.
TEST_F(Pack, DamagedPacksAreRefused) {
    // Each case damages one part of a valid two-entry pack and names the error code it expects;
    // the catalog's own decompression failures give COMPRESS, and the other cases give NOT_PACK.
    const std::vector<Item> items = {{"first", testfs::textBytes(2000, 8), true},
                                     {"second", "raw bytes", false}};
    const RawPack good = buildPack(items);
    struct Case {
        const char* what;
        std::string bytes;
        int error;
    };
    std::vector<Case> cases;
    auto add = [&](const char* what, RawPack p, int error) {
        cases.push_back({what, p.bytes(), error});
    };
    {
        std::string b = good.bytes();
        // Only the first magic byte is changed, so everything else stays valid.
        b[0] = 'z';
        cases.push_back({"wrong magic", b, SYS_ERR_NOT_PACK});
    }
    // Five bytes, shorter than the 12-byte head.
    cases.push_back({"shorter than the head", "ZTPK\x02", SYS_ERR_NOT_PACK});
    cases.push_back({"empty file", "", SYS_ERR_NOT_PACK});
    {
        RawPack p = good;
        // The magic and count (the first 8 bytes) are kept, and the catalog offset is replaced by
        // 2^30, far past the end of the file.
        p.head = p.head.substr(0, 8);
        put32(p.head, 1u << 30);
        add("catalog offset past the end", p, SYS_ERR_NOT_PACK);
    }
    {
        RawPack p = good;
        p.head = p.head.substr(0, 8);
        // Offset 4 points into the head itself, below the 12 bytes a catalog can start at.
        put32(p.head, 4);
        add("catalog offset inside the head", p, SYS_ERR_NOT_PACK);
    }
    {
        RawPack p = good;
        p.head = "ZTPK";
        // Count 3 while the catalog holds only two records, so the reader runs out of records.
        put32(p.head, 3);
        put32(p.head, 12 + (uint32_t)p.body.size());
        add("count larger than the records", p, SYS_ERR_NOT_PACK);
    }
    {
        RawPack p = good;
        p.head = "ZTPK";
        put32(p.head, 0xffffffffu);
        put32(p.head, 12 + (uint32_t)p.body.size());
        add("huge count", p, SYS_ERR_NOT_PACK);
    }
    {
        RawPack p = good;
        // Drops 2 bytes, so the last name "second" has only 4 of its 6 bytes.
        p.catalog.resize(p.catalog.size() - 2); // last name cut
        add("name runs past the catalog", p, SYS_ERR_NOT_PACK);
    }
    {
        RawPack p = good;
        std::string c = p.catalog;
        // The last record ("second") is 11 fixed bytes plus 6 name bytes. Everything before it is
        // kept, its stored size 9 ("raw bytes") is written again with offset 0x7fff0000, and the
        // last 9 bytes (flags, length and name) are appended back.
        p.catalog = c.substr(0, c.size() - 11 - 6);
        put32(p.catalog, 9);
        put32(p.catalog, 0x7fff0000u);
        p.catalog += c.substr(c.size() - 6 - 3);
        add("entry offset outside the file", p, SYS_ERR_NOT_PACK);
    }
    {
        RawPack p = good;
        std::string c = p.catalog;
        p.catalog = c.substr(0, c.size() - 11 - 6);
        // Keeps the records before "second", writes a stored size of 2^20, and reuses the last 13
        // bytes: the old offset (4) plus flags, length and name (9).
        put32(p.catalog, 1u << 20);
        p.catalog += c.substr(c.size() - 6 - 7);
        add("entry stored size outside the file", p, SYS_ERR_NOT_PACK);
    }
    {
        RawPack p = good; // "first" is compressed; 3 bytes cannot hold a block head
        std::string c = p.catalog;
        p.catalog.clear();
        // Replaces only the first record's stored size with 3 and keeps the rest of the catalog as
        // built.
        put32(p.catalog, 3);
        p.catalog += c.substr(4);
        add("compressed entry too short for a block head", p, SYS_ERR_NOT_PACK);
    }
    { // "first" is compressed; its block head claims 2 GiB from a short stream
        RawPack p = good;
        // "first" is the first entry, so body[0..3] is the raw-size field of its block head; the
        // bytes ff ff ff 7f read as 0x7fffffff.
        p.body[0] = p.body[1] = p.body[2] = '\xff';
        p.body[3] = '\x7f';
        add("compressed entry claiming 2 GiB", p, SYS_ERR_NOT_PACK);
    }
    { // the catalog's own block claims 2 GiB
        std::string b = good.head + good.body;
        std::string catalog = block(good.catalog);
        // The same raw-size change, but in the catalog block's head, so the failure comes from
        // decompressing the catalog.
        catalog[0] = catalog[1] = catalog[2] = '\xff';
        catalog[3] = '\x7f';
        cases.push_back({"catalog claiming 2 GiB", b + catalog, SYS_ERR_COMPRESS});
    }
    {
        std::string b = good.bytes();
        // The 5 bytes removed are the tail of the catalog's zlib stream, which is the last thing
        // in the file.
        b.resize(b.size() - 5);
        cases.push_back({"catalog block cut short", b, SYS_ERR_COMPRESS});
    }
    {
        // 40 filler bytes stand where the catalog block belongs, so its head and stream are not a
        // valid block.
        std::string b = good.head + good.body + std::string(40, '\x33');
        cases.push_back({"catalog is not a block", b, SYS_ERR_COMPRESS});
    }

    // The descriptor count taken before the loop shows that each refused mount closes the pack
    // file again.
    const int fds = testfs::openDescriptors();
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        std::string file = path("bad" + std::to_string(i) + ".dat");
        testfs::writeFile(file, c.bytes);
        EXPECT_EQ(SYS_FilePackOpen(file.c_str()), -1);
        EXPECT_EQ(errGetLastError(), c.error);
        // Neither name may become visible through a refused pack.
        EXPECT_EQ(SYS_FileExist("first"), -1);
        EXPECT_EQ(SYS_FileExist("second"), -1);
        EXPECT_EQ(testfs::openDescriptors(), fds);
    }
    // The undamaged pack still mounts.
    testfs::writeFile(path("good.dat"), good.bytes());
    ASSERT_EQ(SYS_FilePackOpen(path("good.dat").c_str()), 0);
    EXPECT_EQ(openAndRead("second"), "raw bytes");
}

// Many packs damaged at random places, before and after the catalog is
// compressed: each is either refused with a pack error or mounts and then
// every read stays inside what was loaded. The sanitizer build turns any
// stray read into a failure; the codes are checked everywhere.
TEST_F(Pack, RandomlyDamagedPacksNeverReadOutOfBounds) {
    // The fixed seed 77 makes every round reproducible. The last item has an empty name and empty
    // contents, so zero lengths also get damaged.
    const std::vector<Item> items = {{"alpha", testfs::textBytes(3000, 20), true},
                                     {"beta", testfs::randomBytes(700, 21), false},
                                     {"gamma\\x", testfs::textBytes(9000, 22), true},
                                     {"", "", false}};
    const RawPack good = buildPack(items);
    std::mt19937 gen(77);
    const std::set<int> mount_errors = {SYS_ERR_NOT_PACK, SYS_ERR_COMPRESS, SYS_ERR_MEMORY};
    const std::set<int> open_errors = {SYS_ERR_COMPRESS, SYS_ERR_READ, SYS_ERR_MEMORY};
    int mounted = 0, refused = 0;
    for (int round = 0; round < 400; ++round) {
        RawPack p = good;
        std::string bytes;
        auto flip = [&](std::string& s, int times) {
            // The check for an empty string keeps gen() % s.size() from dividing by zero.
            for (int i = 0; i < times && !s.empty(); ++i)
                s[gen() % s.size()] = (char)gen();
        };
        switch (round % 4) {
        case 0: // the catalog's records
            flip(p.catalog, 1 + (int)(gen() % 3));
            bytes = p.bytes();
            break;
        case 1: // the head
            flip(p.head, 1);
            bytes = p.bytes();
            break;
        case 2: // the entries' stored bytes
            flip(p.body, 1 + (int)(gen() % 8));
            bytes = p.bytes();
            break;
        default: // cut anywhere
            bytes = good.bytes();
            // Truncates to between 0 and size - 1 bytes, so the file is always shorter than the
            // valid pack.
            bytes.resize(gen() % bytes.size());
            break;
        }
        SCOPED_TRACE(round);
        std::string file = path("r" + std::to_string(round) + ".dat");
        testfs::writeFile(file, bytes);
        if (SYS_FilePackOpen(file.c_str()) != 0) {
            EXPECT_EQ(mount_errors.count(errGetLastError()), 1u);
            ++refused;
        } else {
            ++mounted;
            for (const Item& it : items) {
                SYS_File_t* f = SYS_FileOpen(it.name.c_str(), SYS_FILE_READ);
                if (!f) {
                    int code = errGetLastError();
                    // the name itself may have been damaged
                    EXPECT_TRUE(open_errors.count(code) || code == SYS_ERR_UNSUPPORTED) << code;
                    continue;
                }
                std::string got = testfs::readAll(f, 512);
                // Whatever a damaged entry holds, the bytes read must match the size reported on
                // the handle.
                EXPECT_EQ((int)got.size(), f->size);
                char line[128];
                SYS_FileSeek(f, 0);
                while (SYS_FileGetStr(f, line, sizeof line))
                    EXPECT_LT(strlen(line), sizeof line);
                SYS_FileClose(f);
            }
        }
        // Shutting down after each round unmounts the pack, so the next round searches only its
        // own file.
        SYS_FileDone();
    }
    // Both outcomes were exercised.
    EXPECT_GT(mounted, 20);
    EXPECT_GT(refused, 20);
}

// A null path and a null name give ARGUMENT, while a path that does not exist gives NOT_FOUND.
TEST_F(Pack, MountArgumentsAndMissingFiles) {
    EXPECT_EQ(SYS_FilePackOpen(nullptr), -1);
    EXPECT_EQ(errGetLastError(), SYS_ERR_ARGUMENT);
    EXPECT_EQ(SYS_FilePackOpen(path("missing.dat").c_str()), -1);
    EXPECT_EQ(errGetLastError(), SYS_ERR_NOT_FOUND);
    EXPECT_EQ(SYS_FindPack(nullptr), nullptr);
    EXPECT_EQ(errGetLastError(), SYS_ERR_ARGUMENT);
}

// An entry whose block head claims more stream than the catalog stored for
// it, or whose stream is damaged, fails to open with error 8.
TEST_F(Pack, BrokenCompressedEntryFailsToOpen) {
    const std::string data = testfs::textBytes(30000, 9);
    // Three entries are built so the last one can show that the pack stays usable.
    RawPack p = buildPack({{"cut", data, true}, {"garbled", data, true}, {"fine", "ok", false}});
    const std::string b = block(data);
    const uint32_t cut_stored = (uint32_t)b.size() / 2;
    // "cut": the catalog stores only half the block; the head still claims all of it.
    std::string catalog;
    // Only the first record's stored size (its first 4 bytes) is replaced with half the block.
    // buildPack already computed the later offsets from the full block, so they stay correct.
    put32(catalog, cut_stored);
    catalog += p.catalog.substr(4);
    p.catalog = catalog;
    // "garbled": damage the stream in the middle.
    size_t garbled_at = get32(p.catalog, 3 + 11 + 4) - 12;
    // Starting 40 bytes into the block skips its 12-byte head, so only the zlib stream is damaged
    // and the sizes still look plausible.
    for (size_t i = garbled_at + 40; i < garbled_at + 80; ++i)
        p.body[i] ^= 0x77;
    testfs::writeFile(path("p.dat"), p.bytes());
    ASSERT_EQ(SYS_FilePackOpen(path("p.dat").c_str()), 0);

    int codes[2] = {0, 0};
    const char* names[2] = {"cut", "garbled"};
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(SYS_FileOpen(names[i], SYS_FILE_READ), nullptr) << names[i];
        codes[i] = errGetLastError();
    }
    EXPECT_EQ(codes[0], SYS_ERR_COMPRESS);
    EXPECT_EQ(codes[1], SYS_ERR_COMPRESS);
    EXPECT_EQ(openAndRead("fine"), "ok");
}

// The failure of an open reaches the application's error callback with the name.
std::vector<std::pair<int, std::string>> reported;
// Stores each report in reported, which is cleared at the start of the test that uses it.
void recordError(int code, const char* text) {
    reported.push_back({code, text});
}

// The callback is reset to nullptr straight after the open so later tests do not append to
// reported; exactly one report must arrive, carrying the code and the name as its text.
TEST_F(Pack, OpenFailuresReachTheErrorCallbackWithTheName) {
    reported.clear();
    errSetCallback(recordError);
    EXPECT_EQ(SYS_FileOpen("nobody/has/this", SYS_FILE_READ), nullptr);
    errSetCallback(nullptr);
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0].first, SYS_ERR_UNSUPPORTED);
    EXPECT_EQ(reported[0].second, "nobody/has/this");
}

// ---- The pack writer ----------------------------------------------------------

// The test's own reading of a pack: name -> (flags, contents), in catalog order.
struct Parsed {
    // count is the head's number, which can differ from entries.size() if a record loop stops
    // early.
    uint32_t count = 0;
    std::vector<std::tuple<std::string, int, std::string>> entries;
};

// Reads the head, decompresses the catalog from the stored offset, and walks the records using the
// same layout buildPack writes; bit 0 of the flags marks a block. The check that the stream size
// plus 12 equals the remaining length means nothing follows the catalog.
Parsed parse(const std::string& pack) {
    Parsed out;
    EXPECT_EQ(pack.substr(0, 4), "ZTPK");
    out.count = get32(pack, 4);
    uint32_t at = get32(pack, 8);
    std::string catalog = unblock(pack.substr(at));
    EXPECT_EQ(get32(pack, at + 4) + 12, pack.size() - at); // catalog runs to the end
    size_t pos = 0;
    for (uint32_t i = 0; i < out.count; ++i) {
        uint32_t stored = get32(catalog, pos), offset = get32(catalog, pos + 4);
        int flags = (unsigned char)catalog[pos + 8];
        size_t len = (unsigned char)catalog[pos + 9] | (unsigned char)catalog[pos + 10] << 8;
        std::string name = catalog.substr(pos + 11, len);
        pos += 11 + len;
        std::string bytes = pack.substr(offset, stored);
        out.entries.emplace_back(name, flags, flags & 1 ? unblock(bytes) : bytes);
    }
    // Ending exactly at the catalog's size shows that there are no trailing bytes after the last
    // record.
    EXPECT_EQ(pos, catalog.size());
    return out;
}

// The items include a repeated name, which must stay as a separate record in the given order. "a
// later duplicate" and "1" are too short to gain anything once the 12-byte block head is added.
TEST_F(Pack, WriterLaysOutThePackAndChoosesCompressionPerEntry) {
    std::vector<std::pair<std::string, std::string>> data = {
        {"text.ife", testfs::textBytes(40000, 10)}, {"noise.raw", testfs::randomBytes(5000, 11)},
        {"dir\\a.tga", std::string(1000, 'z')},     {"empty", ""},
        {"text.ife", "a later duplicate"},          {"one", "1"},
    };
    std::vector<SYS_PackItem_t> items;
    for (auto& d : data)
        items.push_back({d.first.c_str(), d.second.data(), (int)d.second.size()});
    ASSERT_EQ(SYS_PackWrite(path("out.dat").c_str(), items.data(), (int)items.size()), 0);

    const std::string bytes = testfs::readFile(path("out.dat"));
    Parsed parsed = parse(bytes);
    ASSERT_EQ(parsed.count, data.size());
    ASSERT_EQ(parsed.entries.size(), data.size());
    const int expect_flags[] = {1, 0, 1, 0, 0, 0}; // compressed only where smaller
    for (size_t i = 0; i < data.size(); ++i) {
        SCOPED_TRACE(data[i].first);
        EXPECT_EQ(std::get<0>(parsed.entries[i]), data[i].first);
        EXPECT_EQ(std::get<1>(parsed.entries[i]), expect_flags[i]);
        EXPECT_EQ(std::get<2>(parsed.entries[i]), data[i].second);
    }

    // The same items give the same bytes, and the reader takes the pack.
    ASSERT_EQ(SYS_PackWrite(path("again.dat").c_str(), items.data(), (int)items.size()), 0);
    EXPECT_EQ(testfs::readFile(path("again.dat")), bytes);
    ASSERT_EQ(SYS_FilePackOpen(path("out.dat").c_str()), 0);
    // Reading "text.ife" gives the first record's data, in line with the rule that the first
    // record of a repeated name counts.
    EXPECT_EQ(openAndRead("text.ife"), data[0].second);
    EXPECT_EQ(openAndRead("dir\\a.tga"), data[2].second);
    EXPECT_EQ(openAndRead("noise.raw"), data[1].second);
}

TEST_F(Pack, WriterEntriesFollowTheHeadInOrder) {
    // The three contents are too short to compress, so they are stored plain.
    std::vector<SYS_PackItem_t> items = {{"a", "AAAA", 4}, {"b", "BB", 2}, {"c", "C", 1}};
    ASSERT_EQ(SYS_PackWrite(path("o.dat").c_str(), items.data(), 3), 0);
    std::string bytes = testfs::readFile(path("o.dat"));
    // The entries are 4 + 2 + 1 = 7 plain bytes starting right after the 12-byte head, so the
    // catalog offset is 12 + 7 = 19.
    EXPECT_EQ(bytes.substr(12, 7), "AAAABBC");
    EXPECT_EQ(get32(bytes, 8), 19u);
}

TEST_F(Pack, WriterWithNoItemsMakesAnEmptyPack) {
    // A null item array is accepted when the count is 0, and the resulting pack still mounts.
    ASSERT_EQ(SYS_PackWrite(path("empty.dat").c_str(), nullptr, 0), 0);
    std::string bytes = testfs::readFile(path("empty.dat"));
    EXPECT_EQ(parse(bytes).count, 0u);
    EXPECT_EQ(SYS_FilePackOpen(path("empty.dat").c_str()), 0);
}

TEST_F(Pack, WriterRefusesBadArguments) {
    // 70000 is above 65535, the largest name the 2-byte length field can hold.
    std::string long_name(70000, 'n');
    SYS_PackItem_t ok = {"a", "x", 1};
    struct Case {
        const char* what;
        const char* path;
        std::vector<SYS_PackItem_t> items;
        int count;
    };
    std::vector<Case> cases = {
        {"null path", nullptr, {ok}, 1},
        {"negative count", "w.dat", {ok}, -1},
        {"null items", "w.dat", {}, 2},
        {"null name", "w.dat", {{nullptr, "x", 1}}, 1},
        {"null data", "w.dat", {{"a", nullptr, 4}}, 1},
        {"negative size", "w.dat", {{"a", "x", -1}}, 1},
        {"name too long for the catalog", "w.dat", {{long_name.c_str(), "x", 1}}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(SYS_PackWrite(c.path, c.items.empty() ? nullptr : c.items.data(), c.count), -1);
        EXPECT_EQ(errGetLastError(), SYS_ERR_ARGUMENT);
        // The relative name checks that a refused write leaves no file in the working directory.
        EXPECT_EQ(access("w.dat", F_OK), -1);
    }
    // A directory that does not exist makes the file impossible to create, which is reported as
    // CREATE rather than ARGUMENT.
    EXPECT_EQ(SYS_PackWrite(path("no/such/dir/w.dat").c_str(), &ok, 1), -1);
    EXPECT_EQ(errGetLastError(), SYS_ERR_CREATE);
}

TEST_F(Pack, ShutDownUnmountsAndClosesEverything) {
    testfs::writeFile(path("p.dat"), buildPack({{"e", "entry", true}}).bytes());
    // The count is taken before mounting, so after shut-down both the pack's descriptor and the
    // open entry's must be gone.
    const int fds = testfs::openDescriptors();
    ASSERT_EQ(SYS_FilePackOpen(path("p.dat").c_str()), 0);
    SYS_File_t* left_open = SYS_FileOpen("e", SYS_FILE_READ);
    ASSERT_NE(left_open, nullptr);
    EXPECT_GT(testfs::openDescriptors(), fds);
    SYS_FileDone();
    EXPECT_EQ(testfs::openDescriptors(), fds);
    // Shut-down also unmounts, so the entry's name is no longer found.
    EXPECT_EQ(SYS_FileExist("e"), -1);
    EXPECT_EQ(SYS_FileClose(left_open), -1); // already closed by the shut-down
    EXPECT_EQ(errGetLastError(), SYS_ERR_ARGUMENT);
}

} // namespace
