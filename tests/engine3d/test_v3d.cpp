// v3d run as a program on the test X server, on the sample scene and the
// sample effect project the content program writes beside the tools: what
// "info" reports, pictures of chosen frames judged by their properties (not
// against stored images), the config file's visible change, the geometry
// export, captures, the exit codes, and the window's keys and reloading
// read back from the screen.
#include <unistd.h>

#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <iterator>
#include <map>
#include <set>

#include "engine3d_test_util.h"
#include "tl/tl.h"

// After the test framework: Xlib's macros (None, Bool) would clash with it.
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include "tests/common/media_probe.h"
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
const std::string kReborn = kScenes + "/reborn.zex";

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

// Every object of every sample scene carries its edge table: chunk 86 holds
// one entry per face, and a shadow caster's faces find neighbours in it.
TEST_F(V3d, SampleScenesCarryTheirEdgeTables) {
    for (const char* name : {"forge.3dv", "showroom.3dv", "sky.3dv"}) {
        SCOPED_TRACE(name);
        const std::string b = testcommon::ReadFile(kScenes + "/" + name);
        ASSERT_FALSE(b.empty());
        auto le32 = [&](size_t at) {
            int32_t v;
            std::memcpy(&v, b.data() + at, 4);
            return v;
        };
        std::map<int, int32_t> faces, entries;
        std::map<int, bool> casts, linked;
        for (size_t at = 0; at + 20 <= b.size(); at += 20 + (size_t)le32(at + 8)) {
            ASSERT_EQ(b.substr(at, 2), "Z!") << "at byte " << at;
            const int id = (uint8_t)b[at + 3], index = le32(at + 16);
            const size_t payload = at + 20;
            if (id == 35) faces[index] = le32(payload);
            if (id == 88) casts[index] = b[payload] != 0;
            if (id == 86) {
                entries[index] = le32(at + 4);
                for (int32_t k = 0; k < 3 * le32(at + 4); ++k)
                    if (le32(payload + 4 * (size_t)k) != -1) linked[index] = true;
            }
        }
        // The sky is an empty scene that lends its camera; the others hold
        // objects.
        EXPECT_EQ(faces.empty(), std::string(name) == "sky.3dv");
        EXPECT_EQ(entries.size(), faces.size());
        for (const auto& [index, count] : faces) {
            EXPECT_EQ(entries.count(index), 1u) << "object " << index;
            EXPECT_EQ(entries[index], count) << "object " << index;
            if (casts[index] && count > 1) {
                EXPECT_TRUE(linked[index]) << "object " << index;
            }
        }
    }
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

// 4 x 4 pixels of one colour, uncompressed 24-bit TGA.
std::string FlatTga(RGB c) {
    std::string t(18, '\0');
    t[2] = 2;
    t[12] = t[14] = 4;
    t[16] = 24;
    t[17] = 0x20;
    for (int i = 0; i < 16; ++i)
        t += std::string{(char)c.b, (char)c.g, (char)c.r};
    return t;
}

// A config line naming another texture changes the texture the scene is
// drawn with; lines it cannot read are warned about by file and line.
TEST_F(V3d, ConfigSwapsATextureAndWarnsAboutLinesItCannotRead) {
    testcommon::WriteFile(dir / "red.tga", FlatTga({255, 0, 0}));
    testcommon::WriteFile(dir / "green.tga", FlatTga({0, 255, 0}));
    // One white unlit textured square filling the view of the camera at
    // (0, -10, 0).
    _3DV_SCENE s;
    NewScene(&s, 1, 1);
    s.camerafov = 3.14159265f / 2;
    s.camerafar = 100;
    SetCamera(&s, {0, -10, 0}, {0, 0, 0});
    _3DV_MATERIAL& m = s.materials[0];
    SetSceneString(&m.name, "paint");
    SetSceneString(&m.texturename, "red.tga");
    m.textured = 1;
    m.ambient = {1, 1, 1};
    m.constantalpha = 1;
    m.utile = m.vtile = 1;
    SetMesh(&s.objects[0], {{-30, 0, -30, 30, 0, -30, 30, 0, 30, -30, 0, 30}, {0, 1, 2, 2, 3, 0}});
    SetSceneString(&s.objects[0].name, "wall");
    ASSERT_EQ(SaveScene(&s, (dir / "wall.3dv").c_str()), 0);
    FreeScene(&s);
    const std::string cfg = dir / "wall.cfg";
    testcommon::WriteFile(cfg, "material(paint).texturename=green.tga\n"
                               "material(paint).shine=bright\n"
                               "object(floor).visible=1\n"
                               "lights off\n");
    const std::string frame = " -t 0 -size 160x90 -o ";
    ToolRun r = RunV3d(dir / "wall.3dv" + frame + (dir / "plain.png"));
    ASSERT_EQ(r.code, 0) << r.output;
    EXPECT_EQ(Load(dir / "plain.png").at(80, 45), (RGB{255, 0, 0}));
    r = RunV3d(dir / "wall.3dv" + frame + (dir / "swapped.png") + " -config " + cfg);
    ASSERT_EQ(r.code, 0) << r.output;
    EXPECT_EQ(Load(dir / "swapped.png").at(80, 45), (RGB{0, 255, 0}));
    for (const std::string& warning :
         {cfg + ": line 2: shine value \"bright\" is not a decimal integer",
          cfg + ": line 3: no object is named \"floor\"; object 0 takes the line",
          cfg + ": line 4: no \"=\" in the line"})
        EXPECT_NE(r.output.find("v3d: warning: " + warning), std::string::npos) << warning << "\n"
                                                                                << r.output;
    EXPECT_EQ(r.output.find("line 1"), std::string::npos) << r.output;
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
    testcommon::WriteFile(dir / "bad.3dv", Chunk(3, 4, 1000, 0, I32(1)));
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
        {"info " + (dir / "bad.3dv"), 1,
         "chunk 1 (id 4 at byte 0): the payload of 4000 bytes runs past the end"},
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

// ---- Effect projects ----------------------------------------------------------------

TEST_F(V3d, ProjectInfoListsEveryOperatorType) {
    ToolRun r = RunV3d("info " + kReborn);
    ASSERT_EQ(r.code, 0) << r.output;
    for (const char* line :
         {"project: reborn\n", "scenes: 3\n", "  0 forge objects=115\n",
          "  1 showroom objects=", "layer files: 7\n", "frames: 0..899\n", "warnings: 0\n"})
        EXPECT_NE(r.output.find(line), std::string::npos) << line << "\n" << r.output;
    for (int type : {1, 6, 7, 1000, 1001, 1002, 1004, 1005, 2001, 2002, 2003, 3000, 4001, 4002,
                     4003, 4004, 4005, 4006})
        EXPECT_NE(r.output.find(" type=" + std::to_string(type) + " "), std::string::npos) << type;
    // Operators by their kind's name, with their parameters by name.
    for (const char* line :
         {" background type=1000 (clear) target=0 frames=0..899 keys=1\n"
          "    red=14 green=16 blue=21 colour=1 depth=1 accumulation=0 stencil=1\n",
          " keep finale type=3000 (copy_to_buffer) target=0 frames=690..899 keys=1\n"
          "    x=0 y=0 width=1024 height=768 buffer=3\n",
          " stars type=4005 (star_field) target=0 frames=480..689 keys=1\n  "})
        EXPECT_NE(r.output.find(line), std::string::npos) << line << "\n" << r.output;
}

// Operators that cannot do what they say are warned about by name: a type the
// player does not know, parameter values the player gives no meaning.
TEST_F(V3d, ProjectInfoWarnsAboutParametersOutOfRange) {
    const std::string project = dir / "odd.zex";
    testcommon::WriteFile(project, ProjectFile({}, {},
                                               {{77, 0, {}, {{0, 10, 0, 0, 0, 0}}},
                                                {1005, 0, {9, 8, 7, 1, 5}, {{0, 10, 0, 0, 0, 0}}},
                                                {1000, 0, {0, 0, 0, 2, 1}, {{0, 10, 0, 0, 0, 0}}},
                                                {1, 0, {0, 0, 0, 0, 0, 4, 0, 3}, {}}}));
    ToolRun r = RunV3d("info " + project);
    ASSERT_EQ(r.code, 0) << r.output;
    for (const char* line :
         {"type=77 (unknown)", "warning: the player does not know this type; it does nothing\n",
          "    red=9 green=8 blue=7 buffer=1 blend=5\n",
          "warning: blend 5 is outside 0..2: the player gives it no meaning\n",
          "warning: colour 2 is outside 0..1: the player gives it no meaning\n",
          "    x=0 y=0 width=1024 height=768\n    warning: no keys: never active\n",
          "warnings: 4\n"})
        EXPECT_NE(r.output.find(line), std::string::npos) << line << "\n" << r.output;
}

// A capture's frames, by name.
std::vector<std::string> CaptureFiles(const std::string& dir) {
    std::vector<std::string> names;
    for (int k = 0;; ++k) {
        char name[32];
        std::snprintf(name, sizeof name, "/%06d.png", k);
        if (access((dir + name).c_str(), F_OK) != 0) break;
        names.push_back(dir + name);
    }
    return names;
}

TEST_F(V3d, SampleProjectCapturedTwiceGivesTheSameFrames) {
    // Two frames a second over the whole project: particles, shadows,
    // flares, the passes and the random draws all take part.
    for (const char* run : {"a", "b"}) {
        ToolRun r = RunV3d(kReborn + " -capture " + (dir / run) + " -fps 2 -size 320x180");
        ASSERT_EQ(r.code, 0) << r.output;
    }
    const std::vector<std::string> a = CaptureFiles(dir / "a"), b = CaptureFiles(dir / "b");
    ASSERT_EQ(a.size(), 60u);
    ASSERT_EQ(b.size(), a.size());
    std::set<std::string> distinct;
    for (size_t k = 0; k < a.size(); ++k) {
        const std::string one = testcommon::ReadFile(a[k]);
        EXPECT_EQ(one, testcommon::ReadFile(b[k])) << "frame " << k;
        distinct.insert(one);
    }
    EXPECT_EQ(distinct.size(), a.size()) << "the project stands still somewhere";
    // Each of the four parts is a picture: lit, in many shades.
    for (int second : {4, 12, 19, 25}) {
        const Picture p = Load(a[2 * second]);
        EXPECT_GT(p.lit(), 320 * 180 / 4) << second;
        EXPECT_GT(p.colours(), 200u) << second;
    }
}

TEST_F(V3d, CaptureTakesItsSpanAndRate) {
    const struct {
        std::string arguments;
        size_t frames;
    } cases[] = {
        // Frames at 0, 2, 4, 6, 8 (15 a second of a 30-a-second file).
        {kReborn + " -from 0 -to 10 -fps 15", 5},
        {kReborn + " -from 895", 5},            // to the end of the last key
        {kShowroom + " -from 290 -fps 60", 22}, // scenes too: 290 to 301 in half frames
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].arguments);
        const std::string out = dir / ("c" + std::to_string(i));
        ToolRun r = RunV3d(cases[i].arguments + " -size 160x90 -capture " + out);
        ASSERT_EQ(r.code, 0) << r.output;
        EXPECT_EQ(CaptureFiles(out).size(), cases[i].frames);
    }
    // A frame of a capture is the frame -t draws (a scene has no state),
    // up to the rounding of the capture's own frame buffer.
    ASSERT_EQ(RunV3d(kShowroom + " -size 160x90 -t 100 -o " + (dir / "t.png")).code, 0);
    ASSERT_EQ(RunV3d(kShowroom + " -size 160x90 -from 100 -to 101 -capture " + (dir / "one")).code,
              0);
    const Picture t = Load(dir / "t.png"), one = Load(dir / "one/000000.png");
    ASSERT_EQ(t.pixels.size(), 160u * 90u);
    ASSERT_EQ(one.pixels.size(), t.pixels.size());
    int most = 0;
    for (size_t i = 0; i < t.pixels.size(); ++i)
        most = std::max({most, std::abs(t.pixels[i].r - one.pixels[i].r),
                         std::abs(t.pixels[i].g - one.pixels[i].g),
                         std::abs(t.pixels[i].b - one.pixels[i].b)});
    EXPECT_LE(most, 12);
}

TEST_F(V3d, CaptureIntoAVideoFile) {
    if (!testcommon::HaveFfmpeg()) GTEST_SKIP() << "ffmpeg and ffprobe are not installed";
    const std::string video = dir / "reboot.mp4";
    ToolRun r = RunV3d(kReborn + " -from 500 -to 530 -size 160x90 -capture " + video);
    ASSERT_EQ(r.code, 0) << r.output;
    testcommon::Probed p = testcommon::ProbeFile(video);
    ASSERT_EQ(p.streams.size(), 1u) << "a picture and no sound";
    EXPECT_EQ(p.streams[0]["codec_name"], "h264");
    EXPECT_EQ(p.streams[0]["width"], "160");
    EXPECT_EQ(p.streams[0]["height"], "90");
    EXPECT_EQ(p.streams[0]["r_frame_rate"], "30/1");
    EXPECT_EQ(p.streams[0]["nb_read_frames"], "30");
    // The tunnel scrolls: first and last pictures differ.
    const std::string frames = testcommon::DecodeVideo(video);
    const size_t one = 160 * 90 * 3;
    ASSERT_EQ(frames.size(), 30 * one);
    EXPECT_NE(frames.substr(0, one), frames.substr(29 * one, one));
    // Video needs an even size.
    r = RunV3d(kReborn + " -size 161x90 -capture " + (dir / "odd.mp4"));
    EXPECT_EQ(r.code, 2) << r.output;
    EXPECT_NE(r.output.find("even width and height"), std::string::npos) << r.output;
}

TEST_F(V3d, ProjectAndCaptureCommandLines) {
    testcommon::WriteFile(dir / "file", "not a directory");
    struct Case {
        std::string arguments;
        int code;
        const char* message;
    } cases[] = {
        {kReborn + " -config x.cfg", 2, "are for scene files"},
        {kReborn + " -export base", 2, "are for scene files"},
        {kShowroom + " -bench 5", 2, "are for effect projects"},
        {kReborn + " -noflares", 2, "go with -bench"},
        {kReborn + " -from 3", 2, "go with -capture"},
        {kReborn + " -capture d -t 1 -o a.png", 2, "go one at a time"},
        {kReborn + " -capture d -fps 0", 2, "is not a frame rate"},
        {kReborn + " -capture d -fps 30/0", 2, "is not a frame rate"},
        {kReborn + " -capture d -fps 2000", 2, "is not a frame rate"},
        {kReborn + " -capture d -from 10 -to 5", 2, "-to must lie after -from"},
        {kReborn + " -capture d -from 2000", 2, "leaves no frame"},
        {kReborn + " --watch -t 1 -o a.png", 2, "--watch goes with the window only"},
        {kReborn + " -capture " + (dir / "file"), 1, "cannot write into"},
        {kReborn + " -capture " + (dir / "no/such/dir"), 1, "cannot write into"},
        {"info " + (dir / "none.zex"), 1, "none.zex"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        ToolRun r = RunV3d(c.arguments + " -size 160x90");
        EXPECT_EQ(r.code, c.code) << r.output;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
    }
}

// ---- The window ------------------------------------------------------------------------

// A pixel of the screen (the viewer's window sits at its top left).
RGB ScreenPixel(int x, int y) {
    Display* d = XOpenDisplay(nullptr);
    if (!d) return {-1, -1, -1};
    XImage* image = XGetImage(d, DefaultRootWindow(d), x, y, 1, 1, AllPlanes, ZPixmap);
    RGB c{-1, -1, -1};
    if (image) {
        const unsigned long p = XGetPixel(image, 0, 0);
        c = {(int)(p >> 16 & 255), (int)(p >> 8 & 255), (int)(p & 255)};
        XDestroyImage(image);
    }
    XCloseDisplay(d);
    return c;
}

// The viewer in a child process; its standard error goes to `errors` when
// one is named.
pid_t StartV3d(const std::vector<std::string>& arguments, const std::string& errors = "") {
    const pid_t pid = fork();
    if (pid == 0) {
        if (!errors.empty() && !std::freopen(errors.c_str(), "w", stderr)) _exit(126);
        std::vector<char*> argv = {(char*)V3D_PATH};
        for (const std::string& a : arguments)
            argv.push_back((char*)a.c_str());
        argv.push_back(nullptr);
        execv(V3D_PATH, argv.data());
        _exit(127);
    }
    return pid;
}

// Waits until the pixel (10, 10) passes the check, up to five seconds.
template <typename F> RGB WaitForPixel(F check) {
    RGB c{};
    for (int i = 0; i < 50; ++i) {
        c = ScreenPixel(10, 10);
        if (check(c)) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return c;
}

// A project whose frame is cleared to red = frame x 255 / 1000: the time
// can be read off the screen.
std::string ClockProject() {
    return ProjectFile({}, {}, {{1000, 0, {255, 0, 0, 1, 1}, {{0, 1000, 0, 0, 500, 1000}}}});
}

TEST_F(V3d, ProjectKeysSeekAndPause) {
    testcommon::WriteFile(dir / "clock.zex", ClockProject());
    const pid_t pid = StartV3d({dir / "clock.zex", "-size", "160x90"});
    ASSERT_GT(pid, 0);
    ASSERT_GT(WaitForPixel([](RGB c) { return c.r > 0; }).r, 0) << "the window never played";
    testcommon::TapKey(XK_space, 50, 40);
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    const int paused = ScreenPixel(10, 10).r;
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    EXPECT_EQ(ScreenPixel(10, 10).r, paused) << "Space does not pause";
    // Right: one second (30 frames, 7.65 levels); Page Down: ten; back again.
    const struct {
        KeySym key;
        double levels;
    } seeks[] = {{XK_Right, 7.65}, {XK_Next, 76.5}, {XK_Prior, -76.5}, {XK_Left, -7.65}};
    int before = paused;
    for (const auto& s : seeks) {
        testcommon::TapKey(s.key, 50, 40);
        const int now = WaitForPixel([&](RGB c) { return c.r != before; }).r;
        EXPECT_NEAR(now - before, s.levels, 1.5) << XKeysymToString(s.key);
        before = now;
    }
    EXPECT_NEAR(before, paused, 1);
    testcommon::TapKey(XK_Escape, 50, 40);
    EXPECT_EQ(testcommon::WaitForChild(pid, 10), 0);
}

TEST_F(V3d, WatchReloadsTheProjectAndItsFilesKeepingTheTime) {
    // data/tint.ife covers the left half of the frame with one colour; the
    // project clears to a colour whose strength is the time (as in
    // ClockProject) and draws the layer file over it.
    mkdir((dir / "data").c_str(), 0755);
    auto layer = [&](const char* rgb) {
        testcommon::WriteFile(dir / "data/tint.ife",
                              std::string("1\n0\nwhite.tga\ntint\n-\n1\n0\n") +
                                  "0 320 360 0 0 640 720 " + rgb + " 255\n");
    };
    auto project = [&](bool green) {
        testcommon::WriteFile(
            dir / "p.zex",
            ProjectFile({}, {"tint.ife"},
                        {{1000,
                          0,
                          {(uint8_t)(green ? 0 : 255), (uint8_t)(green ? 255 : 0), 0, 1, 1},
                          {{0, 1000, 0, 0, 500, 1000}}},
                         {1002, 0, {}, {{0, 1000, 0, 0, 0, 0}}}}));
    };
    layer("0 200 0");
    project(false);
    const pid_t pid = StartV3d({dir / "p.zex", "--watch", "-size", "160x90"}, dir / "errors");
    ASSERT_GT(pid, 0);
    auto right = [] { return ScreenPixel(150, 10); };
    EXPECT_EQ(WaitForPixel([](RGB c) { return c.g == 200; }), (RGB{0, 200, 0}));
    for (int i = 0; i < 50 && right().r < 4; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    testcommon::TapKey(XK_space, 50, 40);
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    const int t = right().r; // the paused time, as a red level
    ASSERT_GE(t, 4);

    const struct {
        const char* what;
        std::function<void()> change;
        RGB left, right;
    } steps[] = {
        {"layer file", [&] { layer("0 0 220"); }, {0, 0, 220}, {t, 0, 0}},
        {"project", [&] { project(true); }, {0, 0, 220}, {0, t, 0}},
        // A broken project draws nothing but says so and goes on.
        {"broken", [&] { testcommon::WriteFile(dir / "p.zex", "ZEX"); }, {0, 0, 0}, {0, 0, 0}},
        {"mended", [&] { project(false); }, {0, 0, 220}, {t, 0, 0}},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        s.change();
        EXPECT_EQ(WaitForPixel([&](RGB c) { return c == s.left && right() == s.right; }), s.left);
        EXPECT_EQ(right(), s.right);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, WNOHANG), 0) << "v3d ended on a broken file";
    testcommon::TapKey(XK_Escape, 50, 40);
    EXPECT_EQ(testcommon::WaitForChild(pid, 10), 0);
    // Each reload names the file that changed.
    const std::string errors = testcommon::ReadFile(dir / "errors");
    for (const std::string& line : {"v3d: " + (dir / "data/tint.ife") + " changed; reloaded\n",
                                    "v3d: " + (dir / "p.zex") + " changed; reloaded\n",
                                    "v3d: " + (dir / "p.zex") + " changed; "})
        EXPECT_NE(errors.find(line), std::string::npos) << line << "\n" << errors;
}

} // namespace
