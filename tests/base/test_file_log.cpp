// The file system's log lines under "-v -debug-file": their tags, the
// reporting function and the exact texts.
#include <algorithm>

#include "tests/base/test_file_util.h"

namespace {

using testfs::FsTest;

// The fixture turns logging on with the file module switch and a named log file, so each
// file-system call in a test writes tagged lines to fs.log. TearDown closes the log before
// FsTest::TearDown runs SYS_FileDone.
class FileLog : public FsTest {
  protected:
    void SetUp() override {
        FsTest::SetUp();
        log = path("fs.log");
        // The words go in command-line order: the program name, then the switches, with
        // "-debug-log" last so that the log path added next follows it.
        for (const char* w : {"test_file_log", "-v", "-debug-file", "-debug-log"})
            ASSERT_EQ(SYS_CfgAdd(w), 0);
        ASSERT_EQ(SYS_CfgAdd(log.c_str()), 0);
        // SYS_DbgInit reads the words added above, so it has to come after every SYS_CfgAdd; the
        // assertion confirms that "-v" switched logging on.
        SYS_DbgInit();
        ASSERT_TRUE(SYS_DbgGetFlag() & SYS_DBG_ON);
    }
    void TearDown() override {
        SYS_DbgDone();
        FsTest::TearDown();
    }

    // The log's lines, each with its "[source.cpp:line:function()] " part
    // replaced by "[@] " once that part was found well formed; the functions
    // named in those parts are collected in `functions`.
    std::vector<std::string> lines() {
        std::vector<std::string> out;
        std::string text = testfs::readFile(log);
        size_t start = 0;
        // Only text ended by '\n' becomes a line, so a final fragment with no newline is dropped.
        for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
            std::string line = text.substr(start, end - start);
            size_t cpp = line.find(".cpp:");
            size_t open = cpp == std::string::npos ? cpp : line.rfind('[', cpp);
            size_t close = cpp == std::string::npos ? cpp : line.find("()] ", cpp);
            if (open != std::string::npos && close != std::string::npos) {
                // Example: "[file][x.cpp:120:SYS_FileOpen()] opening a..." gives cpp at ".cpp:",
                // open at the '[' just before it (not the tag's bracket) and close at "()] ". The
                // part is "120:SYS_FileOpen" and its first non-digit is the colon at 3, so
                // "SYS_FileOpen" is collected and the line becomes "[file][@] opening a...".
                std::string part = line.substr(cpp + 5, close - cpp - 5); // "line:function"
                size_t colon = part.find(':');
                // A non-empty run of digits has to end exactly at the first colon. Otherwise the
                // line stays unchanged and cannot match an expected "[@]" text.
                bool digits = colon != std::string::npos && colon > 0 &&
                              part.find_first_not_of("0123456789") == colon;
                if (digits) {
                    functions.push_back(part.substr(colon + 1));
                    line = line.substr(0, open) + "[@] " + line.substr(close + 4);
                }
            }
            out.push_back(line);
        }
        return out;
    }

    // Filled only as a side effect of lines(), in log order, so tests read it after calling
    // lines().
    std::vector<std::string> functions;
    std::string log;
};

TEST_F(FileLog, FileSystemLinesCarryTheirTagsAndTexts) {
    SYS_PackItem_t items[] = {{"a", "alpha", 5}, {"b", "beta", 4}};
    ASSERT_EQ(SYS_PackWrite(path("p.dat").c_str(), items, 2), 0);
    const std::string pack = testfs::readFile(path("p.dat"));
    // Bytes 8 and 9 of the written pack are read as a little-endian 16-bit value, so the expected
    // "catalog's offset" line follows whatever SYS_PackWrite produced.
    const unsigned offset = (unsigned char)pack[8] | (unsigned char)pack[9] << 8;
    ASSERT_EQ(SYS_FilePackOpen(path("p.dat").c_str()), 0);
    SYS_File_t* f = SYS_FileOpen("a", SYS_FILE_READ);
    ASSERT_NE(f, nullptr);
    SYS_FileClose(f);

    ASSERT_EQ(mkdir(path("mnt").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(path("mnt/sub").c_str(), 0755), 0);
    testfs::writeFile(path("mnt/sub/x"), "x");
    ASSERT_EQ(SYS_FilePackOpen(path("mnt").c_str()), 0);
    // Mounting the same directory a second time still returns 0, and the expectation of one "open
    // new pack" line shows the repeat adds no log line.
    ASSERT_EQ(SYS_FilePackOpen(path("mnt").c_str()), 0);
    f = SYS_FileOpen("sub/x", SYS_FILE_READ);
    ASSERT_NE(f, nullptr);
    SYS_FileClose(f);

    ASSERT_EQ(mkdir(path("loose").c_str(), 0755), 0);
    testfs::writeFile(path("loose/y"), "y");
    // The expected "loose\\y -> loose/y" line shows that the backslash becomes '/' in the disk
    // path.
    f = SYS_FileOpen("loose\\y", SYS_FILE_READ);
    ASSERT_NE(f, nullptr);
    SYS_FileClose(f);
    // Writing into a missing folder fails, and its log line carries the mode "wb+" together with
    // the errno text and number.
    EXPECT_EQ(SYS_FileOpen("nodir/z", SYS_FILE_WRITE), nullptr);

    SYS_Glob_t* g = nullptr;
    ASSERT_EQ(SYS_Glob("loose\\*", &g), 0);
    SYS_GlobFree(&g);
    // A pattern with no match still returns 0; it is this call that produces the "returned with
    // NULL" line.
    ASSERT_EQ(SYS_Glob("loose/*.none", &g), 0);
    SYS_GlobFree(&g);

    const std::vector<std::string> got = lines();
    auto count = [&](const std::string& line) { return std::count(got.begin(), got.end(), line); };
    const std::string p = path("p.dat"), mnt = path("mnt");
    struct Expect {
        std::string line;
        long count;
    };
    const std::vector<Expect> expects = {
        {"[file-pack][@] " + p, 1},
        {"[file-pack][@]  - number of entries: 2", 1},
        {"[file-pack][@]  - catalog's offset: " + std::to_string(offset), 1},
        {"[file-pack][@]  - files:", 1},
        {"[file-pack][@]     - a", 1},
        {"[file-pack][@]     - b", 1},
        {"[file][@] opening a...", 1},
        {"[file-dir][@] open new pack: " + mnt, 1}, // the second mount changes nothing
        {"[file-dir][@] [SYS_FileOpen_dir] open : sub/x -> " + mnt + "/sub/x", 1},
        {"[file-regularfile][@] [SYS_FileOpen_reg] open : loose\\y -> loose/y", 1},
        {"[file-regularfile][@] file open error: nodir/z (wb+) -> No such file or directory (2)",
         1},
        {"[file][@] [glob] filter: loose/*", 1},
        // the directory scan lists "mnt" and "mnt/sub" the same way
        {"[file][@] [glob] 1 file(s) found.", 3},
        {"[file][@] [glob] base: loose/", 1},
        {"[file][@] [glob] entry 0: loose/y", 1},
        {"[file][@] [glob] !!! FindFirstFile returned with NULL.", 1},
    };
    // Counting exact lines catches duplicates as well as missing lines, and the streamed text
    // names the line that failed.
    for (const Expect& e : expects)
        EXPECT_EQ(count(e.line), e.count) << e.line;
    // Opening reports under SYS_FileOpen itself.
    EXPECT_NE(std::find(functions.begin(), functions.end(), "SYS_FileOpen"), functions.end());
}

} // namespace
