// SYS_Glob: matching names with the pattern's folder in front, "." and ".."
// left out, empty results for no match, and the argument checks.
#include "tests/base/test_file_util.h"

namespace {

using testfs::FsTest;

// The folder holds three plain files, a hidden ".dot.png" and a subfolder named "folder.png", so
// the cases show whether dot names and folders match.
class Glob : public FsTest {
  protected:
    void SetUp() override {
        FsTest::SetUp();
        ASSERT_EQ(mkdir(path("g").c_str(), 0755), 0);
        ASSERT_EQ(mkdir(path("g/folder.png").c_str(), 0755), 0);
        for (const char* f : {"g/a.png", "g/b.png", "g/c.txt", "g/.dot.png"})
            testfs::writeFile(path(f), "x");
    }

    // Copies the result's count names; the copy stays valid after SYS_GlobFree, unlike the names
    // in the result.
    std::vector<std::string> names(SYS_Glob_t* g) {
        return std::vector<std::string>(g->names, g->names + g->count);
    }
};

TEST_F(Glob, PatternsGiveSortedMatchesWithTheirFolder) {
    struct Case {
        std::string pattern;
        std::vector<std::string> expect;
    };
    const std::string g = path("g");
    // The results come sorted by name, with ".dot.png" first and the folder included. A backslash
    // in the pattern comes back as '/', and the folder part is kept as written, whether relative
    // or absolute.
    const std::vector<Case> cases = {
        {g + "/*.png", {g + "/.dot.png", g + "/a.png", g + "/b.png", g + "/folder.png"}},
        {g + "\\*.txt", {g + "/c.txt"}},
        {g + "/?.png", {g + "/a.png", g + "/b.png"}},
        {g + "/*", {g + "/.dot.png", g + "/a.png", g + "/b.png", g + "/c.txt", g + "/folder.png"}},
        {"g/[ab].png", {"g/a.png", "g/b.png"}}, // relative to the working directory
        {"g/c.txt", {"g/c.txt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        SYS_Glob_t* result = nullptr;
        ASSERT_EQ(SYS_Glob(c.pattern.c_str(), &result), 0);
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(names(result), c.expect);
        EXPECT_EQ(SYS_GlobFree(&result), 0);
        EXPECT_EQ(result, nullptr);
    }
}

TEST_F(Glob, NoMatchIsAnEmptyResult) {
    // A missing folder and a bare relative pattern also give a non-null empty result and leave no
    // error set.
    for (std::string pattern : {path("g/*.jpg"), path("nowhere/*"), std::string("nothing*")}) {
        SCOPED_TRACE(pattern);
        SYS_Glob_t* result = nullptr;
        ASSERT_EQ(SYS_Glob(pattern.c_str(), &result), 0);
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(result->count, 0);
        EXPECT_EQ(errGetLastError(), 0);
        SYS_GlobFree(&result);
    }
}

TEST_F(Glob, BadArgumentsGiveError10) {
    // Pointing result at the fixture gives a non-null value, which the failing call has to
    // overwrite with null.
    SYS_Glob_t* result = (SYS_Glob_t*)this; // must be set to null
    EXPECT_EQ(SYS_Glob(nullptr, &result), -1);
    EXPECT_EQ(errGetLastError(), SYS_ERR_ARGUMENT);
    EXPECT_EQ(result, nullptr);
    result = (SYS_Glob_t*)this;
    EXPECT_EQ(SYS_Glob("", &result), -1);
    EXPECT_EQ(errGetLastError(), SYS_ERR_ARGUMENT);
    EXPECT_EQ(result, nullptr);
    EXPECT_EQ(SYS_Glob("*", nullptr), -1);
    EXPECT_EQ(errGetLastError(), SYS_ERR_ARGUMENT);
    EXPECT_EQ(SYS_GlobFree(nullptr), -1);
    EXPECT_EQ(errGetLastError(), SYS_ERR_ARGUMENT);
    result = nullptr;
    // Passing a pointer that already holds null is an argument error too, not a quiet success.
    EXPECT_EQ(SYS_GlobFree(&result), -1);
    EXPECT_EQ(errGetLastError(), SYS_ERR_ARGUMENT);
}

} // namespace
