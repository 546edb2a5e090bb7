// Loose files and mounted directories through the virtual file system: open
// modes, names with "\", line reading, the search order between the three
// handlers, and calls with bad arguments.
#include <cstring>

#include "tests/base/test_file_util.h"

namespace {

using testfs::FsTest;

// File adds nothing to FsTest; it only groups the tests under one name.
class File : public FsTest {};

// A one-entry pack made with the pack writer (its format is checked in test_pack).
void writePack(const std::string& path, const char* name, const std::string& data) {
    // Builds one item from name, bytes and length, then writes a pack of count 1. The ASSERT
    // returns only from this helper, so the calling test goes on after a failure.
    SYS_PackItem_t item = {name, data.data(), (int)data.size()};
    ASSERT_EQ(SYS_PackWrite(path.c_str(), &item, 1), 0);
}

TEST_F(File, OpenFlagsGiveTheirModes) {
    // Each case gives the contents before opening, the flags, an optional write with its expected
    // outcome, and the contents after.
    struct Case {
        const char* what;
        const char* before; // null: no file
        unsigned flags;
        const char* write; // null: do not write
        bool write_ok;
        const char* after; // file contents afterwards; null: no file
        int open_error;    // 0: opens
    };
    // Read modes refuse writes with -1 and keep the contents. WRITE creates or truncates, and
    // APPEND adds at the end. READ or APPEND on a missing file fails with SYS_ERR_UNSUPPORTED and
    // creates nothing.
    const Case cases[] = {
        {"read existing", "old", SYS_FILE_READ, "new", false, "old", 0},
        {"read text existing", "old", SYS_FILE_TEXT, nullptr, false, "old", 0},
        {"write creates", nullptr, SYS_FILE_WRITE, "new", true, "new", 0},
        {"write truncates", "old contents", SYS_FILE_WRITE, "new", true, "new", 0},
        {"write text creates", nullptr, SYS_FILE_WRITE | SYS_FILE_TEXT, "t", true, "t", 0},
        {"append appends", "old", SYS_FILE_APPEND, "+", true, "old+", 0},
        {"read missing", nullptr, SYS_FILE_READ, nullptr, false, nullptr, SYS_ERR_UNSUPPORTED},
        {"append missing", nullptr, SYS_FILE_APPEND, nullptr, false, nullptr, SYS_ERR_UNSUPPORTED},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Not "f" + number: GCC 12 at -O3 reports a false overlap in that form.
        std::string name = std::to_string(n++);
        name.insert(0, 1, 'f');
        // Each case uses its own name, f0 to f7, so no case sees another's file.
        if (c.before) testfs::writeFile(path(name), c.before);
        SYS_File_t* f = SYS_FileOpen(name.c_str(), c.flags);
        if (c.open_error) {
            EXPECT_EQ(f, nullptr);
            EXPECT_EQ(errGetLastError(), c.open_error);
        } else {
            ASSERT_NE(f, nullptr);
            EXPECT_STREQ(f->name, name.c_str());
            // The opened record keeps the name as passed and the flags unchanged.
            EXPECT_EQ(f->flags, c.flags);
            if (c.write) {
                EXPECT_EQ(SYS_FileWrite(f, c.write, (int)strlen(c.write)), c.write_ok ? 0 : -1);
            }
            EXPECT_EQ(SYS_FileClose(f), 0);
        }
        if (c.after) {
            EXPECT_EQ(testfs::readFile(path(name)), c.after);
        } else {
            // With no expected contents, access failing with F_OK proves no file was created.
            EXPECT_EQ(access(path(name).c_str(), F_OK), -1);
        }
    }
}

TEST_F(File, WriteThenReadBackThroughOneFile) {
    SYS_File_t* f = SYS_FileOpen("rw.bin", SYS_FILE_WRITE);
    ASSERT_NE(f, nullptr);
    std::string data = testfs::randomBytes(5000, 1);
    ASSERT_EQ(SYS_FileWrite(f, data.data(), (int)data.size()), 0);
    // After the write the position is 5000. Seeking back to 1000 on the same handle reads bytes
    // 1000 to 1099, so written data is readable before closing.
    EXPECT_EQ(SYS_FileTell(f), 5000);
    ASSERT_EQ(SYS_FileSeek(f, 1000), 0);
    char buf[100];
    ASSERT_EQ(SYS_FileRead(f, buf, 100), 100);
    EXPECT_EQ(std::string(buf, 100), data.substr(1000, 100));
    SYS_FileClose(f);

    f = SYS_FileOpen("rw.bin", SYS_FILE_READ);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->size, 5000);
    // From 4990 only 10 of the 5000 bytes remain. A read of 100 returns 10, and the next read
    // returns 0 at the end.
    EXPECT_EQ(SYS_FileSeek(f, 4990), 0);
    EXPECT_EQ(SYS_FileRead(f, buf, 100), 10);
    EXPECT_EQ(SYS_FileRead(f, buf, 100), 0);
    SYS_FileClose(f);
}

TEST_F(File, BackslashesInNamesReachTheDiskAsSlashes) {
    ASSERT_EQ(mkdir(path("sub").c_str(), 0755), 0);
    testfs::writeFile(path("sub/a.txt"), "in sub");
    EXPECT_EQ(SYS_FileExist("sub\\a.txt"), 0);
    EXPECT_EQ(SYS_FileSize("sub\\a.txt"), 6);
    SYS_File_t* f = SYS_FileOpen("sub\\a.txt", SYS_FILE_READ);
    ASSERT_NE(f, nullptr);
    // The record keeps the backslash name as given, while the disk file lives in "sub".
    EXPECT_STREQ(f->name, "sub\\a.txt");
    EXPECT_EQ(testfs::readAll(f), "in sub");
    SYS_FileClose(f);

    f = SYS_FileOpen("sub\\made.txt", SYS_FILE_WRITE);
    ASSERT_NE(f, nullptr);
    // PutStr formats printf-style, so "%s %d" with "made" and 7 writes "made 7".
    EXPECT_EQ(SYS_FilePutStr(f, "%s %d", "made", 7), 0);
    SYS_FileClose(f);
    EXPECT_EQ(testfs::readFile(path("sub/made.txt")), "made 7");
}

TEST_F(File, GetStrDropsLineEnds) {
    struct Case {
        const char* what;
        std::string data;
        // size is the buffer size handed to GetStr. A longer line is split into pieces of size
        // minus one, so "abcdefg" with 4 gives "abc", "def", "g".
        int size;
        std::vector<std::string> lines;
    };
    const std::vector<Case> cases = {
        {"CR LF and LF", "a\r\nb\nc", 64, {"a", "b", "c"}},
        {"empty lines", "\n\r\nx\n", 64, {"", "", "x"}},
        {"line longer than the buffer", "abcdefg\n", 4, {"abc", "def", "g"}},
        {"nothing", "", 64, {}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string name = std::to_string(n++);
        name.insert(0, 1, 't');
        testfs::writeFile(path(name), c.data);
        SYS_File_t* f = SYS_FileOpen(name.c_str(), SYS_FILE_TEXT);
        ASSERT_NE(f, nullptr);
        std::vector<std::string> got;
        char buf[64];
        // The loop ends when GetStr returns null at the end of the data, so an empty file gives no
        // lines.
        while (SYS_FileGetStr(f, buf, c.size))
            got.push_back(buf);
        EXPECT_EQ(got, c.lines);
        SYS_FileClose(f);
    }
}

TEST_F(File, PutStrWritesAtMost2047Characters) {
    std::string longer(3000, 'q');
    SYS_File_t* f = SYS_FileOpen("put.txt", SYS_FILE_WRITE | SYS_FILE_TEXT);
    ASSERT_NE(f, nullptr);
    // The first call writes its quotes and newline as formatted. The 3000-character second line is
    // cut to 2047 characters, yet still returns 0.
    EXPECT_EQ(SYS_FilePutStr(f, "%s = \"%d\"\n", "width", 1024), 0);
    EXPECT_EQ(SYS_FilePutStr(f, "%s", longer.c_str()), 0);
    SYS_FileClose(f);
    EXPECT_EQ(testfs::readFile(path("put.txt")), "width = \"1024\"\n" + longer.substr(0, 2047));
}

TEST_F(File, BadArgumentsGiveError10AndNeverCrash) {
    char buf[16];
    // A zeroed record with no handle and no handler must be refused just like null.
    SYS_File_t unopened = {}; // no handle, no handler
    for (SYS_File_t* f : {(SYS_File_t*)nullptr, &unopened}) {
        EXPECT_EQ(SYS_FileSeek(f, 0), -1);
        EXPECT_EQ(errGetLastError(), SYS_ERR_ARGUMENT);
        EXPECT_EQ(SYS_FileRead(f, buf, 4), -1);
        EXPECT_EQ(errGetLastError(), SYS_ERR_ARGUMENT);
        EXPECT_EQ(SYS_FileWrite(f, buf, 4), -1);
        EXPECT_EQ(errGetLastError(), SYS_ERR_ARGUMENT);
        EXPECT_EQ(SYS_FileGetStr(f, buf, 16), nullptr);
        EXPECT_EQ(errGetLastError(), SYS_ERR_ARGUMENT);
        EXPECT_EQ(SYS_FilePutStr(f, "x"), -1);
        EXPECT_EQ(errGetLastError(), SYS_ERR_ARGUMENT);
        EXPECT_EQ(SYS_FileTell(f), -1);
        EXPECT_EQ(errGetLastError(), SYS_ERR_ARGUMENT);
        EXPECT_EQ(SYS_FileClose(f), -1);
        EXPECT_EQ(errGetLastError(), SYS_ERR_ARGUMENT);
    }
    EXPECT_EQ(SYS_FileOpen(nullptr, 0), nullptr);
    EXPECT_EQ(errGetLastError(), SYS_ERR_ARGUMENT);
    EXPECT_EQ(SYS_FileExist(nullptr), -1);
    EXPECT_EQ(errGetLastError(), SYS_ERR_ARGUMENT);
    EXPECT_EQ(SYS_FileSize(nullptr), -1);
    EXPECT_EQ(errGetLastError(), SYS_ERR_ARGUMENT);

    testfs::writeFile(path("x"), "line\n");
    SYS_File_t* f = SYS_FileOpen("x", SYS_FILE_READ);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(SYS_FileGetStr(f, nullptr, 16), nullptr);
    EXPECT_EQ(errGetLastError(), SYS_ERR_ARGUMENT);
    // A buffer size of 0 is refused like a null buffer.
    EXPECT_EQ(SYS_FileGetStr(f, buf, 0), nullptr);
    EXPECT_EQ(errGetLastError(), SYS_ERR_ARGUMENT);
    EXPECT_EQ(SYS_FileRead(f, nullptr, 4), -1);
    EXPECT_EQ(errGetLastError(), SYS_ERR_ARGUMENT);
    EXPECT_EQ(SYS_FilePutStr(f, nullptr), -1);
    EXPECT_EQ(errGetLastError(), SYS_ERR_ARGUMENT);
    EXPECT_EQ(SYS_FileClose(f), 0);
    EXPECT_EQ(SYS_FileClose(f), -1); // a second close is refused, not a double free
    EXPECT_EQ(errGetLastError(), SYS_ERR_ARGUMENT);
}

TEST_F(File, MissingNamesGiveError1) {
    // A missing name gives SYS_ERR_NOT_FOUND. A later successful call resets the last error to 0.
    EXPECT_EQ(SYS_FileExist("missing"), -1);
    EXPECT_EQ(errGetLastError(), SYS_ERR_NOT_FOUND);
    EXPECT_EQ(SYS_FileSize("missing"), -1);
    EXPECT_EQ(errGetLastError(), SYS_ERR_NOT_FOUND);
    testfs::writeFile(path("there"), "12345");
    EXPECT_EQ(SYS_FileSize("there"), 5);
    EXPECT_EQ(errGetLastError(), 0);
}

// ---- Mounted directories ------------------------------------------------------

class Dir : public FsTest {
  protected:
    // Builds mnt with a top file, a nested sub folder, a 3000-byte file two levels down and a dot
    // folder. "other" starts empty for the search-order test.
    void SetUp() override {
        FsTest::SetUp();
        for (const char* d : {"mnt", "mnt/sub", "mnt/sub/deeper", "mnt/.cfg", "other"})
            ASSERT_EQ(mkdir(path(d).c_str(), 0755), 0);
        testfs::writeFile(path("mnt/top.txt"), "top");
        testfs::writeFile(path("mnt/sub/b.txt"), "bee");
        testfs::writeFile(path("mnt/sub/deeper/c.bin"), std::string(3000, 'c'));
        testfs::writeFile(path("mnt/.cfg/hidden"), "h");
    }
};

TEST_F(Dir, MountListsEveryFileBelowByRelativePath) {
    // Mounting a directory makes its files reachable by their path relative to it.
    ASSERT_EQ(SYS_FilePackOpen(path("mnt").c_str()), 0);
    struct Case {
        const char* name;
        const char* data; // null: not held
        int size;
    };
    // Files are found at any depth, including inside a dot folder. They are not found by bare file
    // name, with backslashes, in another case, or by a folder's name.
    const Case cases[] = {
        {"top.txt", "top", 3},
        {"sub/b.txt", "bee", 3},
        {"sub/deeper/c.bin", nullptr, 3000},
        {".cfg/hidden", "h", 1},
        {"b.txt", nullptr, -1},
        {"sub\\b.txt", nullptr, -1}, // folders joined with "/", compared byte for byte
        {"SUB/b.txt", nullptr, -1},
        {"sub", nullptr, -1}, // folders are not entries
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SYS_FileSize(c.name), c.size);
        // For names not held, both the size and the existence check give -1.
        if (c.size < 0) {
            EXPECT_EQ(SYS_FileExist(c.name), -1);
            continue;
        }
        EXPECT_EQ(SYS_FileExist(c.name), 0);
        SYS_File_t* f = SYS_FileOpen(c.name, SYS_FILE_READ);
        ASSERT_NE(f, nullptr);
        EXPECT_STREQ(f->name, c.name);
        EXPECT_EQ(f->size, c.size);
        std::string got = testfs::readAll(f);
        EXPECT_EQ((int)got.size(), c.size);
        if (c.data) {
            EXPECT_EQ(got, c.data);
        }
        SYS_FileClose(f);
    }
}

TEST_F(Dir, MountingTwiceAndMountingAFile) {
    EXPECT_EQ(SYS_FilePackOpen(path("mnt").c_str()), 0);
    // Mounting the same directory again also returns 0.
    EXPECT_EQ(SYS_FilePackOpen(path("mnt").c_str()), 0);
    EXPECT_EQ(SYS_FileExist("top.txt"), 0);
    // A plain file that is not a pack is refused by both handlers.
    EXPECT_EQ(SYS_FilePackOpen(path("mnt/top.txt").c_str()), -1);
    EXPECT_EQ(errGetLastError(), SYS_ERR_NOT_PACK);
}

TEST_F(Dir, SearchOrderIsLooseThenDirectoryThenPackAndNewestDirectoryFirst) {
    // The same names are placed in several sources so that the winner shows the order.
    testfs::writeFile(path("other/top.txt"), "other top");
    testfs::writeFile(path("other/only.txt"), "only");
    testfs::writeFile(path("mnt/packed"), "from dir");
    writePack(path("p.dat"), "packed", "from pack");
    writePack(path("q.dat"), "top.txt", "top from pack");

    // mnt is mounted before other, and the packs p.dat and q.dat after both.
    ASSERT_EQ(SYS_FilePackOpen(path("mnt").c_str()), 0);
    ASSERT_EQ(SYS_FilePackOpen(path("other").c_str()), 0);
    // Packs mounted after the directories still come after them.
    ASSERT_EQ(SYS_FilePackOpen(path("p.dat").c_str()), 0);
    ASSERT_EQ(SYS_FilePackOpen(path("q.dat").c_str()), 0);

    auto read = [](const char* name) {
        SYS_File_t* f = SYS_FileOpen(name, SYS_FILE_READ);
        std::string s = f ? testfs::readAll(f) : "<none>";
        if (f) SYS_FileClose(f);
        return s;
    };
    // "top.txt" comes from other, the newer directory, ahead of mnt and q.dat. "packed" comes from
    // mnt ahead of p.dat.
    EXPECT_EQ(read("top.txt"), "other top");
    EXPECT_EQ(read("only.txt"), "only");
    EXPECT_EQ(read("sub/b.txt"), "bee");
    EXPECT_EQ(read("packed"), "from dir");

    // A loose file in the working directory overrides every mount, and its size reads 9 for "loose
    // top".
    testfs::writeFile(path("top.txt"), "loose top"); // beside the program
    EXPECT_EQ(read("top.txt"), "loose top");
    EXPECT_EQ(SYS_FileSize("top.txt"), 9);
}

TEST_F(Dir, LinkBackUpTheTreeDoesNotLoopForever) {
    // "up" points back at mnt, closing a cycle, and "side" points at sub, making sub reachable by
    // two names.
    ASSERT_EQ(symlink(path("mnt").c_str(), path("mnt/sub/up").c_str()), 0);
    ASSERT_EQ(symlink(path("mnt/sub").c_str(), path("mnt/side").c_str()), 0);
    ASSERT_EQ(SYS_FilePackOpen(path("mnt").c_str()), 0);
    EXPECT_EQ(SYS_FileExist("top.txt"), 0);
    // A folder reached twice is listed under one of its names only.
    EXPECT_NE(SYS_FileExist("sub/b.txt") == 0, SYS_FileExist("side/b.txt") == 0);
}

TEST_F(Dir, ShutDownForgetsMounts) {
    ASSERT_EQ(SYS_FilePackOpen(path("mnt").c_str()), 0);
    SYS_File_t* f = SYS_FileOpen("top.txt", SYS_FILE_READ);
    ASSERT_NE(f, nullptr);
    // f stays open while the descriptors are counted. After SYS_FileDone one fewer is open, and
    // the mount no longer answers.
    const int fds = testfs::openDescriptors();
    SYS_FileDone();
    EXPECT_EQ(testfs::openDescriptors(), fds - 1);
    EXPECT_EQ(SYS_FileExist("top.txt"), -1);
}

} // namespace
