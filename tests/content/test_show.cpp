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

// Mean grey (0 to 255) of the pixels of a box of a loaded frame (top row
// first), and the share of the box's non-white pixels that are nearly black.
struct Box {
    int x0, y0, x1, y1;
};
float MeanGrey(const txBitmap* img, Box b) {
    const int channels = img->bpp / 8;
    double sum = 0;
    for (int y = b.y0; y < b.y1; y++)
        for (int x = b.x0; x < b.x1; x++) {
            const uint8_t* p = img->data[0] + ((size_t)y * img->width + x) * channels;
            sum += (p[0] + p[1] + p[2]) / 3.0;
        }
    return (float)(sum / ((b.x1 - b.x0) * (b.y1 - b.y0)));
}
float NearlyBlackShareOfTheShape(const txBitmap* img, Box b) {
    const int channels = img->bpp / 8;
    int shape = 0, black = 0;
    for (int y = b.y0; y < b.y1; y++)
        for (int x = b.x0; x < b.x1; x++) {
            const uint8_t* p = img->data[0] + ((size_t)y * img->width + x) * channels;
            const int grey = (p[0] + p[1] + p[2]) / 3;
            if (grey >= 215) continue; // the light room around it
            shape++;
            black += grey < 43;
        }
    return shape ? (float)black / (float)shape : 1.0f;
}

// Moments of the show that once came out unreadable, captured alone at
// 640 x 360 and looked at where the fault was: the metaballs of the opening
// (far away, they mirrored the black around their lit picture and were a
// black blot), the first seconds of the eye's zoom (copies of the pupil,
// black), and the object row (its backdrop is the flash at 100, which was a
// flat grey over the black frame).
TEST(Show, MomentsThatWereDarkReadOnTheRealData) {
    struct Case {
        const char* what;
        int T;
        Box box;
        bool shape; // judge the share of black in the shape, else the mean grey
        float limit;
    } cases[] = {
        {"opening metaballs: at most half of the blob nearly black",
         3750,
         {290, 150, 350, 210},
         true,
         0.5f},
        {"eye zoom, 0.5 s in: not a black screen", 83000, {0, 0, 640, 360}, false, 50},
        {"eye zoom, 1.5 s in: not a black screen", 84000, {0, 0, 640, 360}, false, 80},
        {"object row: white backdrop at the top", 174500, {280, 0, 360, 30}, false, 250},
    };
    ASSERT_EQ(txInit(nullptr), 0);
    for (const Case& c : cases) {
        // A folder that cannot be made fails the capture below.
        testcommon::TempDir scratch("varlings-moment");
        const std::string& dir = scratch.path;
        std::string cmd = std::string(VARLINGS_BINARY_DIR) + "/bin/varlings -capture " + dir +
                          " -fps 2 -from " + std::to_string(c.T) + " -to " +
                          std::to_string(c.T + 400) + " -size 640x360 -batch >" + dir + "/log 2>&1";
        int st = std::system(cmd.c_str());
        ASSERT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << c.what << readDisk(dir + "/log");
        txBitmap* img = txLoad((dir + "/000000.png").c_str());
        ASSERT_NE(img, nullptr) << c.what;
        ASSERT_EQ(img->width, 640);
        ASSERT_GE(img->bpp, 24);
        if (c.shape)
            EXPECT_LE(NearlyBlackShareOfTheShape(img, c.box), c.limit) << c.what;
        else
            EXPECT_GE(MeanGrey(img, c.box), c.limit) << c.what;
        txFree(&img);
    }
}

} // namespace
