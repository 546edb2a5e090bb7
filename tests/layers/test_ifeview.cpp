// ifeview run as a program on the test X server: a hand-written layer file
// with a texture beside it is drawn at a time into a PNG whose pixels must
// be what the keys say, and bad command lines and files end with a message
// and the documented exit code.
#include <sys/wait.h>

#include <cstring>

#include "tests/layers/layers_test_util.h"

using namespace layerstest;

namespace {

struct ToolRun {
    int code;
    std::string output;
};

// Runs ifeview with the arguments, after `environment` (words for env).
ToolRun RunIfeview(const std::string& arguments, const std::string& environment = "") {
    std::string log = "/tmp/varlings-ifeview-" + std::to_string(getpid()) + ".out";
    const std::string prefix = environment.empty() ? "" : "env " + environment + " ";
    int status = std::system(
        (prefix + std::string(IFEVIEW_PATH) + " " + arguments + " >" + log + " 2>&1").c_str());
    ToolRun r{WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFile(log)};
    std::remove(log.c_str());
    return r;
}

// Layer space is 1280 x 720; at 320 x 180 one pixel is four units.
//  - layer 1: the picture "pic.tga" (left half blue, right half yellow, as
//    stored) over the right half of the frame, blend 0;
//  - layer 2: a white square in the lower left quadrant whose alpha runs
//    0 -> 255 over 0..1000, blend 2 (half-way at 500);
//  - the upper left quadrant shows the background.
const char kFile[] = "# hand-written for the test\n"
                     "2\n"
                     "0\n"
                     "pic.tga\n"
                     "picture\n"
                     "\n"
                     "1\n"
                     "0\n"
                     "0 960 360 0 0 640 720 255 255 255 255\n"
                     "white.tga\n"
                     "fade\n"
                     "\n"
                     "2\n"
                     "2\n"
                     "0 320 180 0 0 640 360 255 255 255 0\n"
                     "1000 320 180 0 0 640 360 255 255 255 255\n";

class Ifeview : public ::testing::Test {
  protected:
    void SetUp() override {
        StartBase();
        WriteFile(dir / "show.ife", kFile);
        WriteFile(dir / "pic.tga", Tga(8, 8, [](int x, int) {
                      return x < 4 ? RGB{0, 0, 255} : RGB{255, 255, 0};
                  }));
    }
    // The pixel at (x, y) of the written PNG, y counted from the top.
    RGB At(txBitmap* image, int x, int y) {
        const unsigned char* p = image->data[0] + (y * image->width + x) * (image->bpp / 8);
        return {p[0], p[1], p[2]};
    }
    TempDir dir;
};

TEST_F(Ifeview, DrawsTheFileAtTheTimeIntoAPng) {
    ToolRun r = RunIfeview(dir / "show.ife" + " -t 500 -o " + (dir / "out.png") +
                           " -size 320x180 -bg 204060");
    ASSERT_EQ(r.code, 0) << r.output;
    txBitmap* image = txLoad((dir / "out.png").c_str());
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(image->width, 320);
    ASSERT_EQ(image->height, 180);
    EXPECT_RGB_NEAR(At(image, 40, 40), 0x20, 0x40, 0x60, 0);              // background
    EXPECT_RGB_NEAR(At(image, 80, 135), 143, 159, 175, 2);                // half-way white
    EXPECT_RGB_NEAR(At(image, 170, 90), 0, 0, 255, 0) << "picture, left"; // picture
    EXPECT_RGB_NEAR(At(image, 310, 90), 255, 255, 0, 0) << "picture, right";
    txFree(&image);

    // At the square's last key it is opaque; before its first invisible.
    r = RunIfeview(dir / "show.ife" + " -t 5000 -o " + (dir / "late.png") + " -size 320x180");
    ASSERT_EQ(r.code, 0) << r.output;
    image = txLoad((dir / "late.png").c_str());
    ASSERT_NE(image, nullptr);
    EXPECT_RGB_NEAR(At(image, 80, 135), 255, 255, 255, 0);
    EXPECT_RGB_NEAR(At(image, 40, 40), 0, 0, 0, 0); // default background black
    txFree(&image);
}

TEST_F(Ifeview, RelativePathsAreTakenFromTheStartingDirectory) {
    std::string cmd = "cd '" + dir.path + "' && " + IFEVIEW_PATH +
                      " show.ife -t 0 -o rel.png -size 64x36 >/dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    txBitmap* image = txLoad((dir / "rel.png").c_str());
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->width, 64);
    txFree(&image);
}

TEST_F(Ifeview, FileAndTexturesComeFromThePackBesideIt) {
    TempDir packed;
    std::string layers = kFile, picture = ReadFile(dir / "pic.tga");
    SYS_PackItem_t items[] = {{"show.ife", layers.data(), (int)layers.size()},
                              {"pic.tga", picture.data(), (int)picture.size()}};
    ASSERT_EQ(SYS_PackWrite((packed / "data.dat").c_str(), items, 2), 0);
    ToolRun r =
        RunIfeview(packed / "show.ife" + " -t 1000 -o " + (packed / "out.png") + " -size 320x180");
    ASSERT_EQ(r.code, 0) << r.output;
    txBitmap* image = txLoad((packed / "out.png").c_str());
    ASSERT_NE(image, nullptr);
    EXPECT_RGB_NEAR(At(image, 80, 135), 255, 255, 255, 0);
    EXPECT_RGB_NEAR(At(image, 310, 90), 255, 255, 0, 0);
    txFree(&image);
}

// A damaged pack beside the layer file is not used, and the run says so
// instead of drawing without its pictures in silence; a folder without a pack
// says nothing.
TEST_F(Ifeview, DamagedPackBesideTheFileIsReported) {
    TempDir beside;
    WriteFile(beside / "show.ife", "1\n0\nwhite.tga\n\n\n1\n0\n0 640 360 0 0 1280 720 9 9 9 255\n");
    ToolRun quiet =
        RunIfeview(beside / "show.ife" + " -t 0 -o " + (beside / "a.png") + " -size 320x180");
    EXPECT_EQ(quiet.code, 0) << quiet.output;
    EXPECT_EQ(quiet.output.find("warning"), std::string::npos) << quiet.output;

    const char damaged[] = "ZTPK\x01\0\0\0\x0c\0\0\0garbage, not a catalog";
    WriteFile(beside / "data.dat", std::string(damaged, sizeof damaged - 1));
    ToolRun r =
        RunIfeview(beside / "show.ife" + " -t 0 -o " + (beside / "b.png") + " -size 320x180");
    EXPECT_EQ(r.code, 0) << r.output;
    EXPECT_NE(r.output.find("ifeview: warning: " + (beside / "data.dat") +
                            " is not a usable pack (error 8); its files are not used"),
              std::string::npos)
        << r.output;
}

TEST_F(Ifeview, BadCommandLinesAndFiles) {
    WriteFile(dir / "notex.ife", "1\n0\nnothere.tga\n\n\n1\n0\n0 0 0 0 0 0 0 0 0 0 0\n");
    WriteFile(dir / "badint.ife", "one\n0\n");
    WriteFile(dir / "junktex.ife", "1\n0\njunk.tga\n\n\n1\n0\n0 0 0 0 0 0 0 0 0 0 0\n");
    WriteFile(dir / "junk.tga", "not an image at all");
    std::string out = " -o " + (dir / "x.png");
    struct {
        std::string arguments;
        int code;
        std::string message;
    } cases[] = {
        {"", 2, "no layer file given"},
        {dir / "show.ife" + out, 2, "no time given (-t)"},
        {dir / "show.ife" + " -t 0", 2, "no output file given (-o)"},
        {dir / "show.ife" + " -t soon" + out, 2, "\"soon\" is not a time"},
        {dir / "show.ife" + " -t 0 -size 12" + out, 2, "\"12\" is not a size like 1280x720"},
        {dir / "show.ife" + " -t 0 -bg red" + out, 2, "\"red\" is not a colour like 000000"},
        {dir / "show.ife" + " -t 0 -size 5000x100" + out, 1, "is larger than the display"},
        {dir / "missing.ife" + " -t 0" + out, 1, "File not found: " + (dir / "missing.ife") + "."},
        {dir / "notex.ife" + " -t 0" + out, 1,
         "Error occoured ! Texture Loader Error. ( nothere.tga )\nthe file is not there"},
        {dir / "junktex.ife" + " -t 0" + out, 1,
         "Error occoured ! Texture Loader Error. ( junk.tga )\nformat not recognised"},
        {dir / "show.ife" + " -t 0 -o /nonexistent/x.png", 1,
         "cannot write /nonexistent/x.png (No such file or directory)"},
        {dir / "badint.ife" + " -t 0" + out, 1,
         dir / "badint.ife" + ", line 1: \"one\" is an invalid integer."},
    };
    for (auto& c : cases) {
        ToolRun r = RunIfeview(c.arguments);
        EXPECT_EQ(r.code, c.code) << c.arguments << "\n" << r.output;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << c.arguments << "\n" << r.output;
    }
    EXPECT_FALSE(std::ifstream(dir / "x.png").good());
}

// Without an X display the layer file is drawn off-screen, with the same
// pixels as on the virtual X server.
TEST_F(Ifeview, DrawsWithoutADisplayTheSamePixels) {
    const std::string args = dir / "show.ife" + " -t 500 -size 320x180 -bg 204060 -o ";
    ToolRun offscreen = RunIfeview(args + (dir / "egl.png"), "-u DISPLAY");
    ASSERT_EQ(offscreen.code, 0) << offscreen.output;
    txBitmap* egl = txLoad((dir / "egl.png").c_str());
    ASSERT_NE(egl, nullptr);
    EXPECT_RGB_NEAR(At(egl, 170, 90), 0, 0, 255, 0) << "picture, left";
    if (getenv("DISPLAY")) {
        ToolRun onX = RunIfeview(args + (dir / "x.png"));
        ASSERT_EQ(onX.code, 0) << onX.output;
        txBitmap* x = txLoad((dir / "x.png").c_str());
        ASSERT_NE(x, nullptr);
        ASSERT_EQ(x->size[0], egl->size[0]);
        EXPECT_EQ(std::memcmp(x->data[0], egl->data[0], x->size[0]), 0);
        txFree(&x);
    }
    txFree(&egl);
}

} // namespace
