// The file system's log lines under "-v -debug-file": their tags, the
// reporting function and the exact texts.
#include <regex>

#include "tests/base/test_file_util.h"

namespace {

using testfs::FsTest;

class FileLog : public FsTest {
  protected:
    void SetUp() override {
        FsTest::SetUp();
        log = path("fs.log");
        for (const char* w : {"test_file_log", "-v", "-debug-file", "-debug-log"})
            ASSERT_EQ(SYS_CfgAdd(w), 0);
        ASSERT_EQ(SYS_CfgAdd(log.c_str()), 0);
        SYS_DbgInit();
        ASSERT_TRUE(SYS_DbgGetFlag() & SYS_DBG_ON);
    }
    void TearDown() override {
        SYS_DbgDone();
        FsTest::TearDown();
    }

    // Lines of the log matching re (the whole line).
    std::vector<std::string> lines(const std::string& re) {
        std::vector<std::string> out;
        std::string text = testfs::readFile(log), line;
        std::regex pattern(re);
        for (char c : text) {
            if (c != '\n') {
                line += c;
                continue;
            }
            if (std::regex_match(line, pattern)) out.push_back(line);
            line.clear();
        }
        return out;
    }

    std::string log;
};

std::string quote(const std::string& s) {
    static const std::regex special(R"([.^$|()\[\]{}*+?\\])");
    return std::regex_replace(s, special, R"(\$&)");
}

TEST_F(FileLog, FileSystemLinesCarryTheirTagsAndTexts) {
    SYS_PackItem_t items[] = {{"a", "alpha", 5}, {"b", "beta", 4}};
    ASSERT_EQ(SYS_PackWrite(path("p.dat").c_str(), items, 2), 0);
    const std::string pack = testfs::readFile(path("p.dat"));
    const unsigned offset = (unsigned char)pack[8] | (unsigned char)pack[9] << 8;
    ASSERT_EQ(SYS_FilePackOpen(path("p.dat").c_str()), 0);
    SYS_File_t* f = SYS_FileOpen("a", SYS_FILE_READ);
    ASSERT_NE(f, nullptr);
    SYS_FileClose(f);

    ASSERT_EQ(mkdir(path("mnt").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(path("mnt/sub").c_str(), 0755), 0);
    testfs::writeFile(path("mnt/sub/x"), "x");
    ASSERT_EQ(SYS_FilePackOpen(path("mnt").c_str()), 0);
    ASSERT_EQ(SYS_FilePackOpen(path("mnt").c_str()), 0);
    f = SYS_FileOpen("sub/x", SYS_FILE_READ);
    ASSERT_NE(f, nullptr);
    SYS_FileClose(f);

    ASSERT_EQ(mkdir(path("loose").c_str(), 0755), 0);
    testfs::writeFile(path("loose/y"), "y");
    f = SYS_FileOpen("loose\\y", SYS_FILE_READ);
    ASSERT_NE(f, nullptr);
    SYS_FileClose(f);
    EXPECT_EQ(SYS_FileOpen("nodir/z", SYS_FILE_WRITE), nullptr);

    SYS_Glob_t* g = nullptr;
    ASSERT_EQ(SYS_Glob("loose\\*", &g), 0);
    SYS_GlobFree(&g);
    ASSERT_EQ(SYS_Glob("loose/*.none", &g), 0);
    SYS_GlobFree(&g);

    const std::string src = R"(\[[a-z_]+\.cpp:\d+:\w+\(\)\] )";
    const std::string file = R"(\[file\]\[file\.cpp:\d+:SYS_FileOpen\(\)\] )";
    struct Expect {
        std::string re;
        size_t count;
    };
    const std::vector<Expect> expects = {
        {R"(\[file-pack\])" + src + quote(path("p.dat")), 1},
        {R"(\[file-pack\])" + src + " - number of entries: 2", 1},
        {R"(\[file-pack\])" + src + " - catalog's offset: " + std::to_string(offset), 1},
        {R"(\[file-pack\])" + src + " - files:", 1},
        {R"(\[file-pack\])" + src + "    - a", 1},
        {R"(\[file-pack\])" + src + "    - b", 1},
        {file + R"(opening a\.\.\.)", 1},
        {R"(\[file-dir\])" + src + "open new pack: " + quote(path("mnt")), 1},
        {R"(\[file-dir\])" + src + R"(\[SYS_FileOpen_dir\] open : sub/x -> )" +
             quote(path("mnt") + "/sub/x"),
         1},
        {R"(\[file-regularfile\])" + src + R"(\[SYS_FileOpen_reg\] open : loose\\y -> loose/y)",
         1},
        {R"(\[file-regularfile\])" + src +
             R"(file open error: nodir/z \(wb\+\) -> No such file or directory \(2\))",
         1},
        {R"(\[file\])" + src + R"(\[glob\] filter: loose/\*)", 1},
        // the directory scan lists "mnt" and "mnt/sub" the same way
        {R"(\[file\])" + src + R"(\[glob\] 1 file\(s\) found\.)", 3},
        {R"(\[file\])" + src + R"(\[glob\] base: loose/)", 1},
        {R"(\[file\])" + src + R"(\[glob\] entry 0: loose/y)", 1},
        {R"(\[file\])" + src + R"(\[glob\] !!! FindFirstFile returned with NULL\.)", 1},
    };
    for (const Expect& e : expects) EXPECT_EQ(lines(e.re).size(), e.count) << e.re;
}

} // namespace
