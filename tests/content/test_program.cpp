// varlings-data as the build runs it: a second run gives a pack identical to
// the build's, the review sheet is a real image, and bad input (a missing font
// file, an output directory or pack that cannot be written, bad arguments)
// stops the program with a message naming the culprit, exit code 1 (2 for
// usage), and no pack.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "tests/content/content_test_util.h"
#include "tl/tl.h"
#include "tests/common/scratch.h"

using namespace contenttest;

namespace {

const char* kFontDir = "/usr/share/fonts/truetype/dejavu";
const char* kFonts[] = {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSansMono.ttf",
                        "DejaVuSansMono-Bold.ttf", "DejaVuSerif-Bold.ttf"};

struct Outcome {
    int rc;
    std::string out, err;
};

class Program : public ::testing::Test {
  protected:
    std::string tmp;
    void SetUp() override {
        tmp = testcommon::MakeTempDir("varlings-content");
        ASSERT_FALSE(HasFailure());
    }
    void TearDown() override { testcommon::RemoveTree(tmp); }
    Outcome runProgram(const std::string& args) {
        std::string o = tmp + "/stdout", e = tmp + "/stderr";
        int st = std::system((programPath() + " " + args + " >'" + o + "' 2>'" + e + "'").c_str());
        return {WIFEXITED(st) ? WEXITSTATUS(st) : -1, readDisk(o), readDisk(e)};
    }
    bool exists(const std::string& p) {
        struct stat st;
        return stat(p.c_str(), &st) == 0;
    }
};

TEST_F(Program, ASecondRunGivesTheSamePackAndAReviewSheet) {
    std::string built = readDisk(packPath());
    ASSERT_FALSE(built.empty()) << packPath();
    Outcome r = runProgram("--sheet " + tmp + "/sheet.png " + tmp + "/data " + tmp + "/data.dat");
    ASSERT_EQ(r.rc, 0) << r.err;
    std::string again = readDisk(tmp + "/data.dat");
    EXPECT_EQ(again.size(), built.size());
    EXPECT_TRUE(again == built) << "the pack differs between two runs";
    EXPECT_LE(again.size(), 40u * 1024 * 1024);
    EXPECT_FALSE(exists(tmp + "/data.dat.part"));

    ASSERT_EQ(txInit(nullptr), 0);
    txBitmap* sheet = txLoad((tmp + "/sheet.png").c_str());
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->format, 3);
    EXPECT_GE(sheet->width, 1000);
    EXPECT_GE(sheet->height, 1000);
    txFree(&sheet);
}

TEST_F(Program, BadInputStopsWithAMessageNamingItAndNoPack) {
    // A font folder with every face but one.
    std::string partial = tmp + "/partial";
    mkdir(partial.c_str(), 0755);
    for (const char* f : kFonts) {
        if (std::string(f) != "DejaVuSans-Bold.ttf") {
            ASSERT_EQ(
                symlink((std::string(kFontDir) + "/" + f).c_str(), (partial + "/" + f).c_str()), 0);
        }
    }
    // A regular file where a folder is needed.
    std::string file = tmp + "/plain";
    FILE* fp = std::fopen(file.c_str(), "w");
    ASSERT_NE(fp, nullptr);
    std::fclose(fp);

    struct Case {
        std::string args, named, pack;
        int rc;
    };
    const Case cases[] = {
        {"--fonts " + tmp + "/nofonts " + tmp + "/o1 " + tmp + "/p1.dat",
         tmp + "/nofonts/DejaVuSans.ttf", tmp + "/p1.dat", 1},
        {"--fonts " + partial + " " + tmp + "/o2 " + tmp + "/p2.dat",
         partial + "/DejaVuSans-Bold.ttf", tmp + "/p2.dat", 1},
        {file + "/out " + tmp + "/p3.dat", file + "/out", tmp + "/p3.dat", 1},
        {tmp + "/o4 " + tmp + "/missing/p4.dat", tmp + "/missing/p4.dat", tmp + "/missing/p4.dat",
         1},
        {"", "usage", "", 2},
        {"--bogus " + tmp + "/o5 " + tmp + "/p5.dat", "usage", tmp + "/p5.dat", 2},
    };
    for (const Case& c : cases) {
        Outcome r = runProgram(c.args);
        EXPECT_EQ(r.rc, c.rc) << c.args;
        EXPECT_NE(r.err.find(c.named), std::string::npos) << c.args << "\n" << r.err;
        if (!c.pack.empty()) {
            EXPECT_FALSE(exists(c.pack)) << c.args;
        }
    }
    // Fonts are checked before anything is written.
    EXPECT_FALSE(exists(tmp + "/o1"));
}

} // namespace
