// The whole show on the real data: "varlings -capture" runs start-up, the
// loading of every asset of the loading order (every layer file through
// ife_Load, every texture, mesh, table, the shader program) and the frame
// loop from the first to the last pattern, writing frames on a virtual clock.
// A missing or unreadable asset ends the program with an error instead of a
// full set of frames.
#include <sys/wait.h>

#include <cstdlib>

#include "tests/content/content_test_util.h"
#include "tl/tl.h"
#include "tests/common/scratch.h"

using namespace contenttest;

namespace {

TEST(Show, RunsFromStartToEndOnTheRealData) {
    std::string dir = testcommon::MakeTempDir("varlings-show");
    ASSERT_FALSE(HasFailure());
    const int fps = 2, from = 3750, to = 210000;
    std::string cmd = std::string(VARLINGS_BINARY_DIR) + "/bin/varlings -capture " + dir +
                      " -fps 2 -size 320x180 >" + dir + "/log 2>&1";
    int st = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << readDisk(dir + "/log");

    ASSERT_EQ(txInit(nullptr), 0);
    long long frames = 0;
    for (long long k = 0;; k++) {
        long long t = from + k * 1000 / fps;
        if (t >= to) break;
        char name[32];
        std::snprintf(name, sizeof name, "/%06lld.png", k);
        txBitmap* img = txLoad((dir + name).c_str());
        ASSERT_NE(img, nullptr) << "frame " << k << " (demo time " << t << ")";
        EXPECT_EQ(img->width, 320);
        EXPECT_EQ(img->height, 180);
        frames++;
        txFree(&img);
    }
    EXPECT_EQ(frames, (to - from) * fps / 1000 + 1);
    std::system(("rm -rf '" + dir + "'").c_str());
}

} // namespace
