// v3d run as a program on the test X server, on the sample scene the content
// program writes beside the tools: what "info" reports, pictures of chosen
// frames judged by their properties (not against stored images), the
// config file's visible change, the geometry export, and the exit codes.
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <set>

#include "engine3d_test_util.h"
#include "tl/tl.h"

// After the test framework: Xlib's macros (None, Bool) would clash with it.
#include <X11/keysym.h>

#include "tests/common/x_input.h"

using namespace e3dtest;

namespace {

struct ToolRun {
    int code;
    std::string output;
};

ToolRun RunV3d(const std::string& arguments) {
    const std::string log = "/tmp/varlings-v3d-" + std::to_string(getpid()) + ".out";
    const int status =
        std::system((std::string(V3D_PATH) + " " + arguments + " >" + log + " 2>&1").c_str());
    ToolRun r{WIFEXITED(status) ? WEXITSTATUS(status) : -1, testcommon::ReadFile(log)};
    std::remove(log.c_str());
    return r;
}

const std::string kScenes = std::string(VARLINGS_BINARY_DIR) + "/bin/scenes";
const std::string kShowroom = kScenes + "/showroom.3dv";

// What a picture looks like, coarsely.
struct Picture {
    int width = 0, height = 0;
    std::vector<RGB> pixels;
    RGB at(int x, int y) const { return pixels[(size_t)y * width + x]; }
    // Pixels whose colour is the warm accent (red well above blue), in the
    // whole picture or in a box.
    int warm(int x0 = 0, int y0 = 0, int x1 = INT_MAX, int y1 = INT_MAX) const {
        int n = 0;
        for (int y = y0; y < std::min(y1, height); ++y)
            for (int x = x0; x < std::min(x1, width); ++x) {
                const RGB& p = at(x, y);
                n += p.r > 120 && 2 * p.b < p.r && 4 * p.g < 3 * p.r;
            }
        return n;
    }
    int lit() const {
        int n = 0;
        for (const RGB& p : pixels)
            n += p.r + p.g + p.b > 60;
        return n;
    }
    // Distinct colours after dropping the low 3 bits of each channel.
    size_t colours() const {
        std::set<int> seen;
        for (const RGB& p : pixels)
            seen.insert((p.r >> 3) << 10 | (p.g >> 3) << 5 | (p.b >> 3));
        return seen.size();
    }
};

Picture Load(const std::string& file) {
    Picture p;
    txInit(nullptr);
    txOptions(TX_OPT_ORDER, 1);
    txBitmap* image = txLoad(file.c_str());
    if (!image) {
        ADD_FAILURE() << "cannot read " << file;
        return p;
    }
    p.width = image->width;
    p.height = image->height;
    const int step = image->bpp / 8;
    for (int i = 0; i < p.width * p.height; ++i) {
        const unsigned char* c = image->data[0] + (size_t)i * step;
        p.pixels.push_back({c[0], c[1], c[2]});
    }
    txFree(&image);
    return p;
}

// Share of pixels that differ by more than 24 in some channel.
double Changed(const Picture& a, const Picture& b) {
    if (a.pixels.size() != b.pixels.size() || a.pixels.empty()) return 0;
    size_t n = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i)
        n += std::abs(a.pixels[i].r - b.pixels[i].r) > 24 ||
             std::abs(a.pixels[i].g - b.pixels[i].g) > 24 ||
             std::abs(a.pixels[i].b - b.pixels[i].b) > 24;
    return (double)n / (double)a.pixels.size();
}

class V3d : public ::testing::Test {
  protected:
    void SetUp() override { StartBase(); }
    Picture Frame(const std::string& extra, float t, const std::string& name) {
        ToolRun r = RunV3d(kShowroom + " -t " + std::to_string(t) + " -o " + (dir / name) +
                           " -size 320x180 " + extra);
        EXPECT_EQ(r.code, 0) << r.output;
        return Load(dir / name);
    }
    testcommon::TempDir dir{"varlings-v3d"};
};

TEST_F(V3d, InfoTellsWhatTheSceneHolds) {
    ToolRun r = RunV3d("info " + kShowroom);
    ASSERT_EQ(r.code, 0) << r.output;
    for (const char* line :
         {"scene: showroom\n", "version: 1.2\n", "texture=techpadlo.tga", "envmap=envmap.tga",
          "alphatest=0.5000", " robot vertices=1170 faces=1316 ", "lights: 3 enabled\n",
          "camera: 9 position keys, 9 target keys\n", "frames: 0..300\n"})
        EXPECT_NE(r.output.find(line), std::string::npos) << line << "\n" << r.output;
}

TEST_F(V3d, FramesAreWorthLookingAt) {
    const Picture first = Frame("", 0, "f0.png"), later = Frame("", 150, "f150.png");
    ASSERT_EQ(first.width, 320);
    ASSERT_EQ(first.height, 180);
    for (const Picture* p : {&first, &later}) {
        // Most of the frame shows the stage, in many shades, with the lamp's
        // accent somewhere.
        EXPECT_GT(p->lit(), 320 * 180 / 3);
        EXPECT_GT(p->colours(), 300u);
        EXPECT_GT(p->warm(), 20);
    }
    // The camera has moved half way round.
    EXPECT_GT(Changed(first, later), 0.15);
    // The same frame twice is the same picture.
    EXPECT_EQ(Changed(first, Frame("", 0, "again.png")), 0.0);
}

TEST_F(V3d, ConfigChangesThePicture) {
    const Picture plain = Frame("", 40, "plain.png");
    const Picture styled = Frame("-config " + kScenes + "/showroom.cfg", 40, "styled.png");
    EXPECT_GT(Changed(plain, styled), 0.05);
    // The robot in the middle of the frame turns orange.
    EXPECT_GT(styled.warm(130, 40, 190, 130), plain.warm(130, 40, 190, 130) + 500);
}

TEST_F(V3d, BackgroundColour) {
    const Picture p = Frame("-bg 3366cc", 0, "bg.png");
    EXPECT_EQ(p.at(160, 2), (RGB{0x33, 0x66, 0xcc})) << "the sky above the stage";
}

TEST_F(V3d, GeometryExport) {
    ToolRun r = RunV3d(kShowroom + " -export " + (dir / "geo."));
    ASSERT_EQ(r.code, 0) << r.output;
    const std::string v = testcommon::ReadFile(dir / "geo.v"),
                      f = testcommon::ReadFile(dir / "geo.f");
    EXPECT_EQ(v.substr(0, 8), "floor\n \n");
    EXPECT_NE(v.find("\nrobot\n \n0 "), std::string::npos);
    EXPECT_NE(f.find("\nrobot\n \n0 "), std::string::npos);
}

TEST_F(V3d, ExitCodes) {
    testcommon::WriteFile(dir / "bad.3dv", Chunk(3, 4, 2, 0, I32(1) + I32(2) + I32(3), 12));
    struct Case {
        std::string arguments;
        int code;
        const char* message;
    } cases[] = {
        {"--help", 0, "usage: v3d info FILE"},
        {"", 2, "no scene file given"},
        {kShowroom + " -t 3", 2, "-t FRAME and -o OUT.png go together"},
        {kShowroom + " -t x -o a.png", 2, "\"x\" is not a frame"},
        {kShowroom + " -size 0x5 -t 1 -o a.png", 2, "is not a size"},
        {"info " + kShowroom + " -config x.cfg", 2, "info takes only the scene file"},
        {"info " + (dir / "none.3dv"), 1, "none.3dv"},
        {"info " + (dir / "bad.3dv"), 1, "payload size 12 is not 2 x 4 bytes"},
        {kShowroom + " -t 1 -o " + (dir / "x.png") + " -config " + (dir / "none.cfg"), 1,
         "none.cfg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        ToolRun r = RunV3d(c.arguments);
        EXPECT_EQ(r.code, c.code) << r.output;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
    }
}

// The window plays until Escape; Space, Left and Right on the way do not
// end it.
TEST_F(V3d, PlaysUntilEscape) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        execl(V3D_PATH, V3D_PATH, kShowroom.c_str(), "-size", "320x180", (char*)nullptr);
        _exit(127);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    for (KeySym key : {XK_space, XK_Right, XK_Left, XK_space})
        testcommon::TapKey(key, 100, 60);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, WNOHANG), 0) << "v3d ended before Escape";
    testcommon::TapKey(XK_Escape, 100, 60);
    EXPECT_EQ(testcommon::WaitForChild(pid, 10), 0);
}

} // namespace
