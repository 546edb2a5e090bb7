// The whole program on the virtual X server with the small data set:
// start-up and loading order, capture, the fatal paths, the pack, Escape
// during loading, and the debug keys sent through XTest.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/loading.h"
#include "demo_fixture.h"
#include "tests/common/media_probe.h"
#include "tests/common/ogg_encode.h"

#include <vorbis/vorbisfile.h>
#include <zlib.h>

#include <png.h>

// After everything else: Xlib's macros (None, Bool, Status) clash with names
// in the headers above.
#include <X11/keysym.h>
#include <X11/Xutil.h>

#include "tests/common/x_input.h"
#include "tests/common/scratch.h"

namespace fs = std::filesystem;

namespace {
std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::stringstream s(text);
    for (std::string l; std::getline(s, l);)
        lines.push_back(l);
    return lines;
}

// A directory holding a copy of the program (so that its own directory is
// this one) and, unless asked otherwise, the data set as loose files.
class DemoDir {
  public:
    enum Data { LOOSE, PACK, NONE };
    explicit DemoDir(Data data = LOOSE) {
        dir_ = testcommon::MakeTempDir("varlings-run");
        fs::copy_file(fs::path(VARLINGS_BINARY_DIR) / "bin" / "varlings", dir_ / "varlings");
        if (data == LOOSE) WriteDemoFixture(dir_.string());
        if (data == PACK) WriteDemoFixturePack(dir_.string());
    }
    ~DemoDir() {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    const fs::path& path() const { return dir_; }
    std::string Log() const { return ReadFile(dir_ / "debug.log"); }

    // Starts the program in the directory; stdout and stderr go to files.
    void Start(const std::vector<std::string>& args) {
        pid_ = fork();
        if (pid_ == 0) {
            if (chdir(dir_.c_str()) != 0) _exit(127);
            setenv("ALSOFT_DRIVERS", "null", 1);
            for (const auto& [name, value] : env)
                setenv(name.c_str(), value.c_str(), 1);
            freopen("stdout.txt", "w", stdout);
            freopen("stderr.txt", "w", stderr);
            std::vector<char*> argv;
            std::string program = (dir_ / "varlings").string();
            argv.push_back(program.data());
            std::vector<std::string> copy = args;
            for (std::string& a : copy)
                argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(program.c_str(), argv.data());
            _exit(127);
        }
    }
    // Waits for the program; its exit code, or -1 when it had to be killed.
    int Wait(int seconds) { return testcommon::WaitForChild(pid_, seconds); }
    // Sends a signal to the running program.
    void Signal(int sig) { kill(pid_, sig); }
    // Waits for the program and returns its raw wait status; false when it
    // had to be killed after the time was up.
    bool WaitStatus(int seconds, int* status) {
        for (int i = 0; i < seconds * 50; ++i) {
            if (waitpid(pid_, status, WNOHANG) == pid_) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        return false;
    }
    int Run(const std::vector<std::string>& args, int seconds = 120) {
        Start(args);
        return Wait(seconds);
    }
    // Waits until the log holds text; false after the time is up.
    bool WaitForLog(const std::string& text, int seconds) {
        for (int i = 0; i < seconds * 50; ++i) {
            if (Log().find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
    std::string Stderr() const { return ReadFile(dir_ / "stderr.txt"); }
    // Variables set for the program on top of the test's environment.
    std::vector<std::pair<std::string, std::string>> env;
    std::string Stdout() const { return ReadFile(dir_ / "stdout.txt"); }

  private:
    fs::path dir_;
    pid_t pid_ = -1;
};

bool HaveDisplay() {
    return getenv("DISPLAY") != nullptr;
}

// Presses and releases a key over the demo window (full screen at the top
// left of the virtual screen), through XTest.
void TapKey(KeySym key) {
    testcommon::TapKey(key, 400, 300);
}

std::vector<std::string> LinesWith(const std::string& log, const std::string& prefix) {
    std::vector<std::string> out;
    for (const std::string& l : Lines(log)) {
        size_t at = l.find(prefix);
        if (at != std::string::npos) out.push_back(l.substr(at));
    }
    return out;
}

// An 8-bit RGB picture read from a PNG file.
struct Picture {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
    const unsigned char* at(int x, int y) const { return &rgb[3 * ((size_t)y * width + x)]; }
};
Picture ReadPng(const fs::path& path) {
    Picture p;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return p;
    image.format = PNG_FORMAT_RGB;
    p.width = (int)image.width;
    p.height = (int)image.height;
    p.rgb.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, p.rgb.data(), 0, nullptr)) p = Picture();
    return p;
}

std::string TablesLine(const std::string& log) {
    auto lines = LinesWith(log, "tables: ");
    return lines.empty() ? "" : lines[0];
}
} // namespace

TEST(DemoRun, StartsLoadsInOrderAndCapturesIdenticalFrames) {
    if (!HaveDisplay()) GTEST_SKIP() << "needs an X display";
    DemoDir run;
    ASSERT_EQ(run.Run({"-v", "-capture", "frames", "-from", "30000", "-to", "30100", "-fps", "50",
                       "-unknown"}),
              0)
        << run.Stderr();
    const std::string log = run.Log();

    std::vector<std::string> init = LinesWith(log, "[init]");
    EXPECT_EQ(init, (std::vector<std::string>{
                        "[init] --- subsystems", "[init] -------------------------",
                        "[init] call : Window manager ...", "[init] -------------------------",
                        "[init] call : GL unit ...", "[init] -------------------------",
                        "[init] call : GLU unit ...", "[init] -------------------------",
                        "[init] call : Texture loader ...", "[init] --- end"}));
    std::vector<std::string> loads = LinesWith(log, "[ife] load: ");
    std::vector<std::string> want;
    for (const char* name : kIfeNames)
        want.push_back(std::string("[ife] load: ") + name);
    EXPECT_EQ(loads, want);
    EXPECT_NE(log.find("loading: 158 steps"), std::string::npos);
    EXPECT_EQ(log.find("[exit]"),
              std::string::npos); // the normal end runs no exit table

    // 100 ms at 50 frames per second: five frames, numbered from 0, and the
    // span's audio beside them: 4410 stereo samples after a 44-byte head.
    std::vector<std::string> frames;
    for (const auto& e : fs::directory_iterator(run.path() / "frames"))
        if (e.path().extension() == ".png") frames.push_back(e.path().filename());
    std::sort(frames.begin(), frames.end());
    EXPECT_EQ(frames, (std::vector<std::string>{"000000.png", "000001.png", "000002.png",
                                                "000003.png", "000004.png"}));
    const std::string wav = ReadFile(run.path() / "frames" / "audio.wav");
    EXPECT_EQ(wav.size(), 44u + 4410u * 4u);
    EXPECT_EQ(wav.substr(0, 4), "RIFF");

    // A second run: the same tables, the same bytes in every frame.
    DemoDir again;
    ASSERT_EQ(
        again.Run({"-v", "-capture", "frames", "-from", "30000", "-to", "30100", "-fps", "50"}), 0);
    EXPECT_FALSE(TablesLine(log).empty());
    EXPECT_EQ(TablesLine(again.Log()), TablesLine(log));
    for (const std::string& f : frames) {
        std::string a = ReadFile(run.path() / "frames" / f),
                    b = ReadFile(again.path() / "frames" / f);
        EXPECT_GT(a.size(), 8u);
        EXPECT_EQ(a.substr(1, 3), "PNG");
        EXPECT_TRUE(a == b) << f << " differs between two captures";
    }
}

// The scenes read these files as raw pixels: one byte short of what they
// read stops the program at load time, naming the file and what is short.
TEST(DemoRun, ShortRawPictureStopsAtLoadTime) {
    if (!HaveDisplay()) GTEST_SKIP() << "needs an X display";
    struct Case {
        const char* file;
        int needed;
        const char* what;
    } cases[] = {
        {"Mainlogo.tga", 18 + 6144 * 1024, "an 18-byte header and 2048 x 1024 pixels of 3 bytes"},
        {"Mainlogo.raw", 320 * 180, "320 x 180 tiles of 1 byte"},
        {"bootmask.raw", 1024 * 512, "1024 x 512 points of 1 byte"},
        {"boot.tga", 18 + 3072 * 512, "an 18-byte header and 1024 x 512 pixels of 3 bytes"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        DemoDir run;
        std::string bytes = ReadFile(run.path() / c.file);
        ASSERT_GE((int)bytes.size(), c.needed);
        bytes.resize(c.needed - 1);
        std::ofstream(run.path() / c.file, std::ios::binary) << bytes;
        EXPECT_EQ(run.Run({"-v", "-capture", "frames", "-to", "3800"}), 1);
        const std::string message = std::string(c.file) + " is too short: it holds " +
                                    std::to_string(c.needed - 1) + " bytes, the show reads " +
                                    std::to_string(c.needed) + " (" + c.what + ").";
        EXPECT_NE(run.Stderr().find(message), std::string::npos) << run.Stderr();
        EXPECT_NE(run.Log().find(message), std::string::npos);
        EXPECT_FALSE(fs::exists(run.path() / "frames" / "000000.png"));
    }
}

// The first eleven patterns of the real show, captured twice: every frame
// the same bytes, the random draws of the scenes included.
TEST(DemoRun, ShowsFirstPatternsCaptureIdenticallyTwice) {
    if (!HaveDisplay()) GTEST_SKIP() << "needs an X display";
    const fs::path pack = fs::path(VARLINGS_BINARY_DIR) / "bin" / "data.dat";
    ASSERT_TRUE(fs::exists(pack));
    std::vector<std::string> pictures[2];
    for (std::vector<std::string>& frames : pictures) {
        DemoDir run(DemoDir::NONE);
        fs::copy_file(pack, run.path() / "data.dat");
        ASSERT_EQ(run.Run({"-capture", "frames", "-fps", "1", "-from", "3750", "-to", "82500",
                           "-size", "640x360"},
                          280),
                  0)
            << run.Stderr();
        for (int k = 0;; ++k) {
            char name[16];
            std::snprintf(name, sizeof name, "%06d.png", k);
            if (!fs::exists(run.path() / "frames" / name)) break;
            frames.push_back(ReadFile(run.path() / "frames" / name));
        }
    }
    ASSERT_EQ(pictures[0].size(), 79u); // 3750, 4750, ..., 81750
    ASSERT_EQ(pictures[1].size(), pictures[0].size());
    for (size_t k = 0; k < pictures[0].size(); ++k)
        EXPECT_TRUE(pictures[0][k] == pictures[1][k])
            << "frame " << k << " differs between two captures";
}

TEST(DemoRun, MissingAssetStopsWithFileNotFound) {
    if (!HaveDisplay()) GTEST_SKIP() << "needs an X display";
    struct Case {
        const char* file;
    } cases[] = {{"Mainlogo.raw"},
                 {"test.ife"},
                 {"0001_Sphere002.vertexnormal"},
                 {"07.face"},
                 {"envmap.ps"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        DemoDir run;
        fs::remove(run.path() / c.file);
        EXPECT_EQ(run.Run({"-v", "-capture", "frames", "-to", "3800"}), 1);
        EXPECT_NE(run.Stderr().find(std::string("File not found: ") + c.file + "."),
                  std::string::npos)
            << run.Stderr();
        std::vector<std::string> exits = LinesWith(run.Log(), "[exit]");
        ASSERT_GE(exits.size(), 3u);
        EXPECT_EQ(exits.front(), "[exit] --- subsystems");
        EXPECT_EQ(exits[1],
                  "[exit] call : Uninit texture loader ..."); // slot 4 first
        EXPECT_EQ(exits[exits.size() - 2], "[exit] call : Release base lib ...");
        EXPECT_EQ(exits.back(), "[exit]");
        EXPECT_FALSE(fs::exists(run.path() / "frames" / "000000.png"));
    }
}

TEST(DemoRun, RunsFromThePackAlone) {
    if (!HaveDisplay()) GTEST_SKIP() << "needs an X display";
    DemoDir packed(DemoDir::PACK);
    ASSERT_TRUE(fs::exists(packed.path() / "data.dat"));
    ASSERT_FALSE(fs::exists(packed.path() / "loading.ife"));
    EXPECT_EQ(packed.Run({"-v", "-capture", "frames", "-to", "3800"}), 0) << packed.Stderr();
    EXPECT_NE(packed.Log().find("loading: 158 steps"), std::string::npos);
    EXPECT_TRUE(fs::exists(packed.path() / "frames" / "000002.png"));

    // Started from another directory, the program still finds its data, and
    // the relative capture directory is taken from where it was started.
    fs::path elsewhere = packed.path() / "elsewhere";
    fs::create_directory(elsewhere);
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(elsewhere.c_str()) != 0) _exit(127);
        freopen("/dev/null", "w", stderr);
        execl((packed.path() / "varlings").c_str(), "varlings", "-v", "-capture", "out", "-to",
              "3760", nullptr);
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_TRUE(fs::exists(elsewhere / "out" / "000000.png"));
    EXPECT_TRUE(fs::exists(elsewhere / "debug.log"));
    EXPECT_FALSE(fs::exists(packed.path() / "out"));
}

TEST(DemoRun, BadCaptureSwitchesStopBeforeAnyWindow) {
    DemoDir run(DemoDir::NONE);
    struct Case {
        std::vector<std::string> args;
    } cases[] = {{{"-capture", "f", "-fps", "0"}},
                 {{"-capture", "f", "-from", "9000", "-to", "8000"}},
                 {{"-size", "wide"}},
                 {{"-capture", "f", "-size", "640x"}},
                 {{"-capture", "f", "-start", "60000"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back());
        EXPECT_EQ(run.Run(c.args, 20), 2);
        std::vector<std::string> lines = Lines(run.Stderr());
        EXPECT_EQ(lines.size(), 1u) << run.Stderr();
        EXPECT_FALSE(fs::exists(run.path() / "debug.log"));
    }
}

TEST(DemoRun, EscapeDuringLoadingEndsWithoutAScene) {
    if (!HaveDisplay()) GTEST_SKIP() << "needs an X display";
    DemoDir run;
    run.Start({"-v", "-default", "-batch"});
    ASSERT_TRUE(run.WaitForLog("[ife] load: v_blur.ife", 30));
    TapKey(XK_Escape);
    EXPECT_EQ(run.Wait(60), 0) << run.Stderr();
    const std::string log = run.Log();
    EXPECT_NE(log.find("loading: 158 steps"),
              std::string::npos); // loading still completes
    EXPECT_NE(log.find("main loop: 0 frames"), std::string::npos);
}

TEST(DemoRun, DebugKeysMoveTheClockOnlyInDebugMode) {
    if (!HaveDisplay()) GTEST_SKIP() << "needs an X display";
    DemoDir run;
    run.Start({"-v", "-debug", "-batch"});
    ASSERT_TRUE(run.WaitForLog("main loop: start", 60));
    TapKey(XK_Left); // early in the show: back towards the start, never before it
    ASSERT_TRUE(run.WaitForLog("key 98:", 10));
    TapKey(XK_Next); // Page Down: one pattern on
    ASSERT_TRUE(run.WaitForLog("key 54:", 10));
    TapKey(XK_Home);
    ASSERT_TRUE(run.WaitForLog("key 32:", 10));
    TapKey(XK_Escape);
    EXPECT_EQ(run.Wait(30), 0) << run.Stderr();

    auto times = [](const std::vector<std::string>& lines) {
        std::vector<int> t;
        for (const std::string& l : lines)
            t.push_back(std::atoi(l.substr(l.find("demo time ") + 10).c_str()));
        return t;
    };
    const std::string log = run.Log();
    std::vector<int> left = times(LinesWith(log, "key 98:"));
    ASSERT_FALSE(left.empty());
    // Exactly the start when the key arrives within the first second; a slow
    // start (a loaded machine, a sanitizer build) may bring it later.
    EXPECT_GE(left[0], 3750);
    EXPECT_LT(left[0], 3750 + 5000);
    std::vector<int> page = times(LinesWith(log, "key 54:"));
    ASSERT_FALSE(page.empty());
    EXPECT_GE(page[0], 3750 + 7500);
    EXPECT_LT(page[0], 3750 + 7500 + 5000);
    if (page.size() > 1) {
        EXPECT_GE(page[1], page[0] + 7500); // press and release in different frames
    }
    std::vector<int> home = times(LinesWith(log, "key 32:"));
    ASSERT_FALSE(home.empty());
    EXPECT_EQ(home[0], 3750);

    // Without "debug" the debug steps are not there: the same keys are the
    // player's, acting once per press (Page Down to the next pattern's start,
    // Right five seconds on); Escape still quits.
    DemoDir plain;
    plain.Start({"-v", "-batch"});
    ASSERT_TRUE(plain.WaitForLog("main loop: start", 60));
    TapKey(XK_Next);
    ASSERT_TRUE(plain.WaitForLog("player: seek to demo time", 10));
    TapKey(XK_Right);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    TapKey(XK_Escape);
    EXPECT_EQ(plain.Wait(30), 0);
    const std::string plainLog = plain.Log();
    EXPECT_EQ(plainLog.find("key "), std::string::npos);
    std::vector<int> seeks;
    for (const std::string& l : LinesWith(plainLog, "player: seek to demo time "))
        seeks.push_back(std::atoi(l.c_str() + 26));
    ASSERT_EQ(seeks.size(), 2u) << plainLog;
    EXPECT_EQ(seeks[0] % 7500, 0); // a pattern start
    EXPECT_GE(seeks[1], seeks[0] + 5000);
    EXPECT_LT(seeks[1], seeks[0] + 5000 + 5000);
}

TEST(DemoRun, LivePlayLogsEachPatternsFrameRateAtTheEnd) {
    if (!HaveDisplay()) GTEST_SKIP() << "needs an X display";
    DemoDir run;
    run.Start({"-v", "-debug", "-default", "-windowed", "-batch"});
    ASSERT_TRUE(run.WaitForLog("main loop: start", 60));
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    TapKey(XK_Next); // one pattern on (or two: press and release)
    ASSERT_TRUE(run.WaitForLog("key 54:", 10));
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    TapKey(XK_Escape);
    ASSERT_EQ(run.Wait(30), 0) << run.Stderr();

    const std::string log = run.Log();
    const std::vector<std::string> ends = LinesWith(log, "main loop: ");
    ASSERT_FALSE(ends.empty());
    const long long drawn =
        std::atoll(ends.back().substr(ends.back().find("main loop: ") + 11).c_str());
    ASSERT_GT(drawn, 0) << ends.back();

    // "pattern P: R frames per second (N frames in S s)", one per pattern shown.
    std::vector<int> shown;
    long long frames = 0;
    for (const std::string& line : LinesWith(log, "] pattern ")) {
        int pattern = -1;
        long long n = 0;
        double rate = 0, seconds = 0;
        ASSERT_EQ(std::sscanf(line.c_str() + line.find("] pattern ") + 10,
                              "%d: %lf frames per second (%lld frames in %lf s)", &pattern, &rate,
                              &n, &seconds),
                  4)
            << line;
        EXPECT_TRUE(std::find(shown.begin(), shown.end(), pattern) == shown.end())
            << "pattern " << pattern << " twice";
        shown.push_back(pattern);
        EXPECT_GT(n, 0) << line;
        EXPECT_GT(seconds, 0) << line;
        EXPECT_LT(seconds, 60) << line;
        // The seconds are rounded to hundredths, the rate to tenths.
        EXPECT_GE(rate, n / (seconds + 0.005) - 0.05) << line;
        EXPECT_LE(rate, n / (seconds - 0.005) + 0.05) << line;
        frames += n;
    }
    // Every frame drawn is in exactly one pattern's count; the run began in
    // pattern 0 and left it by the key.
    EXPECT_EQ(frames, drawn);
    ASSERT_GE(shown.size(), 2u);
    EXPECT_EQ(shown.front(), 0);
    EXPECT_GE(shown.back(), 1);
    EXPECT_LE(shown.back(), 2);
}

TEST(DemoRun, PatternStartsShowTheirWhiteflash) {
    if (!HaveDisplay()) GTEST_SKIP() << "needs an X display";
    // Four frames a second from 30000: the show's frames at that rate lie at
    // 3750 + 250 g, so frame k shows 30000 + 250 k, every pattern start
    // 7500 p is frame 30 (p - 4), and 3500 ms later frame + 14.
    DemoDir run;
    ASSERT_EQ(run.Run({"-v", "-capture", "frames", "-from", "30000", "-to", "198501", "-fps", "4",
                       "-size", "320x180"},
                      240),
              0)
        << run.Stderr();
    auto frame = [&](int T) {
        char name[16];
        std::snprintf(name, sizeof name, "%06d.png", (T - 30000) / 250);
        return ReadPng(run.path() / "frames" / name);
    };
    // Centre and corner of the frame: 'W' white, 'B' black, 'L' the data set's
    // flat lastframe.tga (the reboot's tiles). The data set's title cards are
    // black boxes in the centre, everything but whiteflash.ife and the cards
    // is transparent, and the cleared frame is black.
    struct Case {
        int pattern;
        const char* atStart; // centre, corner at 7500 p
        const char* later;   // centre, corner at 7500 p + 3500
    } cases[] = {
        {4, "WW", "WW"},  // logo zoom: flash(0), flash(T - 30000)
        {6, "WW", "BW"},  // walker: the title card lies under flash(T - 45000)
        {10, "LL", "?B"}, // reboot: no flash; tiles of the last frame fly off
        {11, "BW", "BW"}, // eye: the title card lies over the flash
        {17, "WW", "BB"}, // retro: pattern 17's small picture has no backdrop,
                          // so once the flash is gone the enlarged one is black
        {21, "BW", "BW"}, // greetings
        {26, "BB", "BB"}, // end screen
    };
    auto look = [](const Picture& p) {
        std::string s;
        for (const unsigned char* px : {p.at(p.width / 2, p.height / 2), p.at(3, 3)})
            s += px[0] == 255 && px[1] == 255 && px[2] == 255 ? 'W'
                 : px[0] == 0 && px[1] == 0 && px[2] == 0     ? 'B'
                 : px[0] == 120 && px[1] == 90 && px[2] == 60 ? 'L'
                                                              : '?';
        return s;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        Picture start = frame(7500 * c.pattern), later = frame(7500 * c.pattern + 3500);
        ASSERT_EQ(start.width, 320);
        ASSERT_EQ(start.height, 180);
        ASSERT_EQ(later.width, 320);
        EXPECT_EQ(look(start), c.atStart);
        EXPECT_EQ(look(later), c.later);
    }
    // At the walker's first frame the flash covers everything.
    Picture walker = frame(45000);
    for (size_t i = 0; i < walker.rgb.size(); ++i)
        ASSERT_EQ(walker.rgb[i], 255) << "byte " << i;
}

namespace {
// Music the capture tests can find again in a file: 44100 Hz stereo noise
// (different on each side) from a fixed generator, with a 50 ms silence
// every 1.3 s so that no stretch of it looks like another.
std::vector<unsigned char> NoiseMusic(int seconds) {
    std::vector<unsigned char> out;
    testcommon::EncodeVorbis(
        2, 44100, 0.6f, 11, seconds * 44100,
        [](int frame, int channel) {
            uint32_t x = (uint32_t)frame * 2654435761u + (uint32_t)channel * 40503u;
            x ^= x >> 15;
            x *= 2246822519u;
            x ^= x >> 13;
            const bool quiet = frame % 57330 < 2205;
            return quiet ? 0.0f : ((float)(x & 0xffff) / 65535.0f - 0.5f) * 0.6f;
        },
        [&out](const unsigned char* bytes, long size) {
            out.insert(out.end(), bytes, bytes + size);
            return true;
        });
    return out;
}

// The music decoded by libvorbisfile straight from its bytes, as left
// channel samples.
std::vector<float> DecodeLeft(const std::vector<unsigned char>& ogg) {
    struct Source {
        const std::vector<unsigned char>* bytes;
        size_t at = 0;
    } src{&ogg};
    ov_callbacks cb{};
    cb.read_func = [](void* ptr, size_t size, size_t n, void* data) -> size_t {
        Source* s = (Source*)data;
        size_t want = std::min(size * n, s->bytes->size() - s->at);
        std::memcpy(ptr, s->bytes->data() + s->at, want);
        s->at += want;
        return want / size;
    };
    OggVorbis_File vf;
    std::vector<float> left;
    if (ov_open_callbacks(&src, &vf, nullptr, 0, cb) != 0) return left;
    for (;;) {
        float** pcm = nullptr;
        int section = 0;
        long n = ov_read_float(&vf, &pcm, 4096, &section);
        if (n <= 0) break;
        left.insert(left.end(), pcm[0], pcm[0] + n);
    }
    ov_clear(&vf);
    return left;
}

// Where `got` (the left channel of a decoded file, interleaved stereo) best
// matches the music from `start`: the lag in samples within +-maxLag, and the
// normalised correlation there (1 for the same waveform).
struct Match {
    long lag = 0;
    double correlation = 0;
};
Match BestMatch(const std::vector<int16_t>& got, const std::vector<float>& music, long start,
                long maxLag) {
    const long n = (long)got.size() / 2;
    Match best;
    double bestSum = -1e300;
    for (long lag = -maxLag; lag <= maxLag; ++lag) {
        double sum = 0, a2 = 0, b2 = 0;
        for (long i = 0; i < n; ++i) {
            const long m = start + i + lag;
            const double b = m >= 0 && m < (long)music.size() ? music[m] : 0.0;
            sum += got[2 * i] * b;
            a2 += (double)got[2 * i] * got[2 * i];
            b2 += b * b;
        }
        if (sum > bestSum) {
            bestSum = sum;
            best.lag = lag;
            best.correlation = a2 > 0 && b2 > 0 ? sum / std::sqrt(a2 * b2) : 0;
        }
    }
    return best;
}
} // namespace

TEST(DemoRun, CapturesASpanWithItsMusicIntoAnMp4) {
    if (!HaveDisplay() || !testcommon::HaveFfmpeg())
        GTEST_SKIP() << "needs an X display, ffmpeg and ffprobe";
    const std::vector<unsigned char> music = NoiseMusic(9);
    const std::vector<float> reference = DecodeLeft(music);
    ASSERT_EQ(reference.size(), 9u * 44100u);
    struct Case {
        int from, to;
        const char* fps;
        double rate;
        long long num, den;
    } cases[] = {
        {7500, 9500, "30", 30.0, 30, 1},                          // a pattern start
        {9013, 10513, "60000/1001", 60000.0 / 1001, 60000, 1001}, // anywhere, at 59.94
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        DemoDir run;
        std::ofstream(run.path() / "music.ogg", std::ios::binary)
            .write((const char*)music.data(), (std::streamsize)music.size());
        ASSERT_EQ(run.Run({"-capture", "show.mp4", "-from", std::to_string(c.from), "-to",
                           std::to_string(c.to), "-fps", c.fps, "-size", "320x180"}),
                  0)
            << run.Stderr();
        const std::string file = (run.path() / "show.mp4").string();
        // The capture holds the frames of the show's grid (frame g at 3750 +
        // floor(g * 1000 * den / num)) from -from on: 7516 and 9021 come first.
        auto gridFramesBelow = [&](long long t) {
            return ((t - 3750) * c.num + 1000 * c.den - 1) / (1000 * c.den);
        };
        const long long first = gridFramesBelow(c.from);
        const long frames = (long)(gridFramesBelow(c.to) - first);
        const long long firstTime = 3750 + first * 1000 * c.den / c.num;
        EXPECT_EQ(frames, c.num == 30 ? 60 : 90);

        testcommon::Probed p = testcommon::ProbeFile(file);
        ASSERT_EQ(p.streams.size(), 2u);
        EXPECT_EQ(p.streams[0]["codec_type"], "video");
        EXPECT_EQ(p.streams[0]["width"], "320");
        EXPECT_EQ(p.streams[0]["height"], "180");
        EXPECT_EQ(p.streams[0]["r_frame_rate"], std::string(c.fps).find('/') == std::string::npos
                                                    ? std::string(c.fps) + "/1"
                                                    : std::string(c.fps));
        EXPECT_EQ(p.streams[0]["nb_read_frames"], std::to_string(frames));
        EXPECT_EQ(p.streams[1]["codec_type"], "audio");
        EXPECT_EQ(p.streams[1]["sample_rate"], "44100");
        EXPECT_EQ(p.streams[1]["channels"], "2");
        EXPECT_NEAR(p.duration, frames / c.rate, 1 / c.rate);

        // The sound of the file is the music at demo time - 3750 ms.
        const std::vector<int16_t> sound = testcommon::DecodeAudio(file);
        EXPECT_NEAR((double)sound.size() / 2, frames / c.rate * 44100, 44100 / c.rate);
        const long start = std::lround((firstTime - 3750) * 44.1);
        const Match match = BestMatch(sound, reference, start, 2205);
        EXPECT_LE(std::abs(match.lag), 441) << "audio is " << match.lag << " samples off";
        // A clear peak: the file's sound is that music, not a chance likeness
        // (unrelated noise correlates near 0.005 over this many samples; the
        // encoder's low-pass and a span start between two samples keep the
        // true match below 1).
        EXPECT_GT(match.correlation, 0.3);
    }
}

TEST(DemoRun, TwoVideoCapturesOfASpanHaveTheSameFrames) {
    if (!HaveDisplay() || !testcommon::HaveFfmpeg())
        GTEST_SKIP() << "needs an X display, ffmpeg and ffprobe";
    std::string frames[2];
    for (std::string& decoded : frames) {
        DemoDir run;
        ASSERT_EQ(run.Run({"-capture", "a.mkv", "-from", "74000", "-to", "76000", "-fps", "10",
                           "-size", "320x180"}),
                  0)
            << run.Stderr();
        decoded = testcommon::DecodeVideo((run.path() / "a.mkv").string());
    }
    const size_t frame = 320 * 180 * 3;
    ASSERT_EQ(frames[0].size(), 20u * frame);
    EXPECT_TRUE(frames[0] == frames[1]);
    // The span crosses into the reboot at 75000, which is black where the
    // walker before it is not: equal captures are not equal by accident.
    EXPECT_TRUE(frames[0].substr(0, frame) != frames[0].substr(10 * frame, frame));
}

TEST(DemoRun, VideoCaptureWithoutFfmpegSaysWhatToInstall) {
    DemoDir run;
    run.env = {{"PATH", run.path().string()}};
    EXPECT_EQ(run.Run({"-v", "-capture", "show.mp4", "-to", "4000"}, 30), 1);
    std::vector<std::string> lines = Lines(run.Stderr());
    ASSERT_EQ(lines.size(), 1u) << run.Stderr();
    EXPECT_NE(lines[0].find("ffmpeg"), std::string::npos);
    EXPECT_NE(lines[0].find("apt-get install ffmpeg"), std::string::npos);
    EXPECT_FALSE(fs::exists(run.path() / "show.mp4"));
    EXPECT_FALSE(fs::exists(run.path() / "debug.log")); // nothing started
}

TEST(DemoRun, NoSoundSwitchGetsPastAMissingSoundDevice) {
    if (!HaveDisplay()) GTEST_SKIP() << "needs an X display";
    // No audio device: the design's box, which now names the way round it.
    DemoDir broken;
    broken.env = {{"ALSOFT_DRIVERS", "no-such-backend"},
                  {"ALSOFT_CONF", "/nonexistent/alsoft.conf"}};
    EXPECT_EQ(broken.Run({"-v", "-default", "-batch"}, 60), 1);
    EXPECT_NE(broken.Stderr().find("Unable to initialise sound system. Start "
                                   "with -nosound to play the show without "
                                   "sound."),
              std::string::npos)
        << broken.Stderr();
    EXPECT_EQ(broken.Log().find("main loop: start"), std::string::npos);

    // The same machine with -nosound: the show runs and the sound system is
    // never started.
    DemoDir quiet;
    quiet.env = broken.env;
    quiet.Start({"-v", "-default", "-batch", "-NoSound"});
    ASSERT_TRUE(quiet.WaitForLog("main loop: start", 60)) << quiet.Stderr();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    TapKey(XK_Escape);
    EXPECT_EQ(quiet.Wait(30), 0) << quiet.Stderr();
    const std::string log = quiet.Log();
    EXPECT_EQ(log.find("[zss]"), std::string::npos);
    EXPECT_EQ(log.find("[vorbis]"), std::string::npos);
    EXPECT_NE(log.find("main loop: "), std::string::npos);
}

namespace {
void Put32(std::string& b, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b.push_back((char)(v >> (8 * i)));
}
// A compressed block: u32 size, u32 compressed length, u32 CRC-32 of the
// compressed bytes, then the zlib stream.
std::string Block(const std::string& data) {
    uLongf length = compressBound(data.size());
    std::string z(length, '\0');
    compress2((Bytef*)z.data(), &length, (const Bytef*)data.data(), data.size(), 9);
    z.resize(length);
    std::string b;
    Put32(b, (uint32_t)data.size());
    Put32(b, (uint32_t)z.size());
    Put32(b, (uint32_t)crc32(0, (const Bytef*)z.data(), (uInt)z.size()));
    return b + z;
}
enum Harm { DAMAGED, CUT_SHORT };
// The data set as a pack written straight from the format: every entry
// stored plain except `victim`, stored as a compressed block that is
// damaged in the middle or cut short.
void WriteHarmedPack(const fs::path& dir, const std::string& victim, Harm harm) {
    std::string body, catalog;
    uint32_t count = 0;
    for (const auto& [name, bytes] : DemoFixtureFiles()) {
        std::string stored(bytes.begin(), bytes.end());
        uint8_t flags = 0;
        if (name == victim) {
            stored = Block(stored);
            flags = 1;
            if (harm == DAMAGED)
                for (size_t i = stored.size() / 2; i < stored.size() / 2 + 8; ++i)
                    stored[i] ^= 0x5a;
            else
                stored.resize(12 + (stored.size() - 12) / 2);
        }
        Put32(catalog, (uint32_t)stored.size());
        Put32(catalog, (uint32_t)(12 + body.size()));
        catalog.push_back((char)flags);
        catalog.push_back((char)(name.size() & 0xff));
        catalog.push_back((char)(name.size() >> 8));
        catalog += name;
        body += stored;
        ++count;
    }
    std::string pack = "ZTPK";
    Put32(pack, count);
    Put32(pack, (uint32_t)(12 + body.size()));
    pack += body + Block(catalog);
    std::ofstream(dir / "data.dat", std::ios::binary)
        .write(pack.data(), (std::streamsize)pack.size());
}
} // namespace

TEST(DemoRun, DamagedPackEntrySaysWhichAndWhy) {
    if (!HaveDisplay()) GTEST_SKIP() << "needs an X display";
    struct Case {
        const char* entry;
        Harm harm;
    } cases[] = {{"szem.tga", DAMAGED}, {"loading.ife", CUT_SHORT}, {"music.ogg", DAMAGED}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        DemoDir run(DemoDir::NONE);
        WriteHarmedPack(run.path(), c.entry, c.harm);
        EXPECT_EQ(
            run.Run({"-v", "-default", "-batch", "-nosound", "-capture", "frames", "-to", "3800"}),
            1);
        const std::string want = std::string("Damaged data: ") + c.entry +
                                 " cannot be read, its compressed data is damaged "
                                 "or cut short.";
        EXPECT_NE(run.Stderr().find(want), std::string::npos) << run.Stderr();
        EXPECT_NE(run.Log().find(want), std::string::npos);
        EXPECT_FALSE(fs::exists(run.path() / "frames" / "000000.png"));
    }

    // Harm to the pack's own head: one message about the pack, not a missing
    // file for every asset.
    DemoDir run(DemoDir::PACK);
    std::string pack = ReadFile(run.path() / "data.dat");
    pack.resize(pack.size() - 20);
    std::ofstream(run.path() / "data.dat", std::ios::binary)
        .write(pack.data(), (std::streamsize)pack.size());
    EXPECT_EQ(run.Run({"-v", "-capture", "frames", "-to", "3800"}), 1);
    EXPECT_NE(run.Stderr().find("Damaged data: data.dat cannot be read"), std::string::npos)
        << run.Stderr();
}

// The eye picture too short for its 512 x 512 pixels stops the show at
// loading, naming the file; a rewind picture with too few dots is only
// warned about, and the rewind draws the dots it has.
TEST(DemoRun, ShortEyePictureStopsAndFewRewindDotsAreWarnedAbout) {
    if (!HaveDisplay()) GTEST_SKIP() << "needs an X display";
    {
        DemoDir run;
        std::string eye = ReadFile(run.path() / "szem.tga");
        eye.resize(eye.size() - 1);
        std::ofstream(run.path() / "szem.tga", std::ios::binary) << eye;
        EXPECT_EQ(run.Run({"-v", "-capture", "frames", "-to", "3800"}), 1);
        EXPECT_NE(run.Stderr().find("szem.tga"), std::string::npos) << run.Stderr();
        EXPECT_FALSE(fs::exists(run.path() / "frames" / "000000.png"));
    }
    {
        DemoDir run;
        std::string dots(1024 * 256, (char)255);
        for (int i = 0; i < 100; ++i)
            dots[1024 * 100 + 200 + i] = 0;
        std::ofstream(run.path() / "tessival.raw", std::ios::binary) << dots;
        EXPECT_EQ(
            run.Run({"-v", "-capture", "frames", "-from", "194000", "-to", "194100", "-fps", "20"}),
            0)
            << run.Stderr();
        EXPECT_NE(run.Log().find("tessival.raw marks 100 dots"), std::string::npos);
        EXPECT_TRUE(fs::exists(run.path() / "frames" / "000001.png"));
    }
}

// ---- Without an X display ------------------------------------------------------

// The number of different colours in a picture (up to a small limit).
size_t Colours(const Picture& p) {
    std::vector<uint32_t> seen;
    for (size_t i = 0; i + 2 < p.rgb.size() && seen.size() < 8; i += 3) {
        const uint32_t c = p.rgb[i] << 16 | p.rgb[i + 1] << 8 | p.rgb[i + 2];
        if (std::find(seen.begin(), seen.end(), c) == seen.end()) seen.push_back(c);
    }
    return seen.size();
}

// A capture with no display set draws off-screen through EGL, with the same
// software rasterizer as the virtual X server: the frames are the same,
// byte for byte in their pixels.
TEST(DemoRun, CaptureWithoutADisplayDrawsTheSameFramesOffScreen) {
    if (!HaveDisplay()) GTEST_SKIP() << "needs an X display to compare with";
    const std::vector<std::string> args = {"-v",   "-capture", "frames", "-from", "7400",   "-to",
                                           "7700", "-fps",     "10",     "-size", "320x180"};
    DemoDir onScreen, offScreen;
    offScreen.env = {{"DISPLAY", ""}};
    ASSERT_EQ(onScreen.Run(args), 0) << onScreen.Stderr();
    ASSERT_EQ(offScreen.Run(args), 0) << offScreen.Stderr();
    EXPECT_NE(offScreen.Log().find("drawing off-screen"), std::string::npos);
    EXPECT_EQ(onScreen.Log().find("drawing off-screen"), std::string::npos);
    int compared = 0;
    for (const char* frame : {"000000.png", "000001.png", "000002.png"}) {
        SCOPED_TRACE(frame);
        const Picture x = ReadPng(onScreen.path() / "frames" / frame);
        const Picture egl = ReadPng(offScreen.path() / "frames" / frame);
        ASSERT_EQ(x.width, 320);
        ASSERT_EQ(egl.width, 320);
        ASSERT_EQ(egl.height, 180);
        EXPECT_TRUE(x.rgb == egl.rgb) << "the off-screen frame differs";
        compared += Colours(x) > 1 ? 1 : 0;
    }
    // Pattern 0 ends in its frames: at least one of them shows something.
    EXPECT_GT(compared, 0) << "every frame is one flat colour";
}

// Where no off-screen context can be had either (here: EGL finds no driver),
// the message says that no display is set and what to run instead, after
// the design's own line; the show itself, which needs a screen, says the same.
TEST(DemoRun, NoDisplayAndNoEglSaysSoAndNamesXvfbRun) {
    struct Case {
        std::vector<std::string> args;
    } cases[] = {{{"-capture", "frames", "-to", "4000"}}, {{"-default", "-batch"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0]);
        DemoDir run;
        run.env = {{"DISPLAY", ""},
                   {"__EGL_VENDOR_LIBRARY_FILENAMES", "/nonexistent/egl_vendor.json"}};
        EXPECT_EQ(run.Run(c.args, 60), 1);
        const std::string err = run.Stderr();
        EXPECT_NE(err.find("WM initialization error.\n"), std::string::npos) << err;
        EXPECT_NE(err.find("no X display is set"), std::string::npos) << err;
        EXPECT_NE(err.find("xvfb-run"), std::string::npos) << err;
    }
}

// Ctrl+C (SIGINT) or SIGTERM during a video capture: the encoder is stopped,
// the incomplete file and the scratch files are removed, the program says so
// and ends by the signal (a non-zero status).
TEST(DemoRun, InterruptedVideoCaptureLeavesNoFile) {
    if (!testcommon::HaveFfmpeg()) GTEST_SKIP() << "needs ffmpeg";
    for (int sig : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(sig);
        DemoDir run;
        fs::create_directory(run.path() / "tmp");
        run.env = {{"DISPLAY", ""}, {"TMPDIR", (run.path() / "tmp").string()}};
        run.Start({"-capture", "show.mp4", "-fps", "30", "-size", "320x180"});
        // Frames are flowing once the encoder has made its file.
        bool started = false;
        for (int i = 0; i < 60 * 50 && !started; ++i) {
            started = fs::exists(run.path() / "show.mp4");
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ASSERT_TRUE(started) << run.Stderr();
        run.Signal(sig);
        int status = 0;
        ASSERT_TRUE(run.WaitStatus(30, &status)) << "the program did not end";
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
        EXPECT_FALSE(fs::exists(run.path() / "show.mp4"));
        EXPECT_NE(run.Stderr().find("interrupted; the incomplete"), std::string::npos)
            << run.Stderr();
        EXPECT_TRUE(fs::is_empty(run.path() / "tmp")) << "scratch files were left";
    }
}

// A video file that exists is replaced, and the program says so first; one
// that cannot be made stops the capture before anything is drawn.
TEST(DemoRun, VideoTargetIsCheckedAndAReplacedFileIsNamed) {
    if (!testcommon::HaveFfmpeg()) GTEST_SKIP() << "needs ffmpeg";
    DemoDir run;
    run.env = {{"DISPLAY", ""}};
    std::ofstream(run.path() / "show.mp4") << "an older capture";
    ASSERT_EQ(run.Run({"-v", "-capture", "show.mp4", "-from", "7500", "-to", "7600", "-fps", "10",
                       "-size", "160x90"}),
              0)
        << run.Stderr();
    EXPECT_NE(run.Stderr().find("show.mp4 exists; the capture replaces it"), std::string::npos)
        << run.Stderr();
    EXPECT_GT(fs::file_size(run.path() / "show.mp4"), 100u);

    DemoDir refused;
    refused.env = {{"DISPLAY", ""}};
    EXPECT_EQ(refused.Run({"-v", "-capture", "/proc/show.mp4", "-to", "4000"}, 30), 2);
    EXPECT_NE(refused.Stderr().find("cannot write /proc/show.mp4"), std::string::npos)
        << refused.Stderr();
    EXPECT_FALSE(fs::exists(refused.path() / "debug.log")); // nothing started
}

namespace {
// A run of the program with the show's real data beside it.
struct RealShow : DemoDir {
    RealShow() : DemoDir(DemoDir::NONE) {
        fs::copy_file(fs::path(VARLINGS_BINARY_DIR) / "bin" / "data.dat", path() / "data.dat");
    }
};

// The bytes of frames/NNNNNN.png from first to (not including) end.
std::vector<std::string> FrameFiles(const fs::path& dir, int first, int end) {
    std::vector<std::string> files;
    for (int k = first; k < end; ++k) {
        char name[16];
        std::snprintf(name, sizeof name, "%06d.png", k);
        files.push_back(fs::exists(dir / name) ? ReadFile(dir / name) : "");
    }
    return files;
}

// The top-left width x height of the virtual screen as 8-bit R,G,B, top row
// first, as the X server shows it.
std::vector<unsigned char> GrabScreen(int width, int height) {
    std::vector<unsigned char> rgb;
    Display* d = XOpenDisplay(nullptr);
    if (!d) return rgb;
    XImage* image = XGetImage(d, DefaultRootWindow(d), 0, 0, width, height, AllPlanes, ZPixmap);
    if (image) {
        rgb.reserve((size_t)width * height * 3);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                unsigned long p = XGetPixel(image, x, y);
                rgb.push_back((unsigned char)((p & image->red_mask) >> 16));
                rgb.push_back((unsigned char)((p & image->green_mask) >> 8));
                rgb.push_back((unsigned char)(p & image->blue_mask));
            }
        XDestroyImage(image);
    }
    XCloseDisplay(d);
    return rgb;
}
} // namespace

// A capture that starts late shows the same frames as a capture of the whole
// show at its rate: at 2 fps in the end's noise (every frame before it took
// numbers from the random stream: the logo mosaic, the digit rain, the
// rewind), and at 1.5 fps, a step of 666.67 ms, in the digit rain.
TEST(DemoRun, SpanCapturesEqualTheWholeCaptureAtTwoRates) {
    if (!HaveDisplay()) GTEST_SKIP() << "needs an X display";
    struct Case {
        const char *fps, *to, *spanFrom, *spanTo;
        int firstInWhole, count;
    } cases[] = {
        // 3750 + 406 x 500 = 206750
        {"2", "210000", "206750", "208000", 406, 3},
        // The first frame from 105000 on is 3750 + floor(152 x 2000 / 3) = 105083.
        {"3/2", "107000", "105000", "107000", 152, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fps);
        RealShow whole, span;
        ASSERT_EQ(
            whole.Run({"-capture", "frames", "-fps", c.fps, "-to", c.to, "-size", "160x90"}, 280),
            0)
            << whole.Stderr();
        ASSERT_EQ(span.Run({"-capture", "frames", "-fps", c.fps, "-from", c.spanFrom, "-to",
                            c.spanTo, "-size", "160x90"}),
                  0)
            << span.Stderr();
        const auto expected =
            FrameFiles(whole.path() / "frames", c.firstInWhole, c.firstInWhole + c.count);
        const auto got = FrameFiles(span.path() / "frames", 0, c.count + 1);
        EXPECT_TRUE(got.back().empty()) << "the span holds more frames than it should";
        for (int k = 0; k < c.count; ++k) {
            ASSERT_FALSE(expected[k].empty());
            EXPECT_TRUE(got[k] == expected[k]) << "span frame " << k;
        }
        // The noise and the digits change from frame to frame: equal frames
        // are not equal by standing still.
        EXPECT_TRUE(expected[0] != expected[1]);
    }
}

// "-jobs 2" renders the span in two processes and gives the serial capture's
// bytes: PNG frames and audio.wav; for a video the frame count and the music
// at the right place.
TEST(DemoRun, TwoJobsGiveTheSerialCapture) {
    if (!HaveDisplay()) GTEST_SKIP() << "needs an X display";
    {
        RealShow serial, jobs;
        const std::vector<std::string> span = {"-fps", "2",      "-from", "198000",
                                               "-to",  "204000", "-size", "160x90"};
        std::vector<std::string> args = {"-capture", "frames"};
        args.insert(args.end(), span.begin(), span.end());
        ASSERT_EQ(serial.Run(args), 0) << serial.Stderr();
        args.insert(args.end(), {"-jobs", "2"});
        ASSERT_EQ(jobs.Run(args), 0) << jobs.Stderr();
        const auto a = FrameFiles(serial.path() / "frames", 0, 13);
        const auto b = FrameFiles(jobs.path() / "frames", 0, 13);
        // 198250, 198750, ..., 203750: twelve frames.
        EXPECT_TRUE(a[12].empty());
        for (int k = 0; k < 12; ++k) {
            ASSERT_FALSE(a[k].empty()) << k;
            EXPECT_TRUE(a[k] == b[k]) << "frame " << k;
        }
        EXPECT_TRUE(b[12].empty());
        EXPECT_TRUE(ReadFile(serial.path() / "frames" / "audio.wav") ==
                    ReadFile(jobs.path() / "frames" / "audio.wav"));
        EXPECT_FALSE(fs::exists(jobs.path() / "frames.parts"));
        EXPECT_NE(jobs.Stderr().find("joined from 2 parts"), std::string::npos);

        // The same through GNU parallel with three local job slots.
        if (std::system("command -v parallel >/dev/null 2>&1") != 0) {
            ADD_FAILURE() << "GNU parallel is not installed (scripts/install-deps.sh installs it)";
        } else {
            RealShow script;
            std::string command = "cd '" + script.path().string() + "' && VARLINGS='" +
                                  (script.path() / "varlings").string() + "' PARALLEL_JOBS=3 '" +
                                  VARLINGS_SOURCE_DIR + "/scripts/capture-parallel.sh' frames 3";
            for (const std::string& a : span)
                command += " " + a;
            command += " > script.txt 2>&1";
            EXPECT_EQ(std::system(command.c_str()), 0) << ReadFile(script.path() / "script.txt");
            const auto c = FrameFiles(script.path() / "frames", 0, 13);
            for (int k = 0; k < 12; ++k)
                EXPECT_TRUE(a[k] == c[k]) << "frame " << k << " through parallel";
            EXPECT_TRUE(c[12].empty());
            EXPECT_TRUE(ReadFile(serial.path() / "frames" / "audio.wav") ==
                        ReadFile(script.path() / "frames" / "audio.wav"));
            EXPECT_NE(ReadFile(script.path() / "script.txt").find("joined from 3 parts"),
                      std::string::npos);
        }
    }
    if (!testcommon::HaveFfmpeg()) GTEST_SKIP() << "the video part needs ffmpeg and ffprobe";
    const std::vector<unsigned char> music = NoiseMusic(9);
    const std::vector<float> reference = DecodeLeft(music);
    DemoDir run;
    std::ofstream(run.path() / "music.ogg", std::ios::binary)
        .write((const char*)music.data(), (std::streamsize)music.size());
    ASSERT_EQ(run.Run({"-capture", "show.mp4", "-from", "7000", "-to", "10000", "-fps", "30",
                       "-size", "320x180", "-jobs", "2"}),
              0)
        << run.Stderr();
    const std::string file = (run.path() / "show.mp4").string();
    testcommon::Probed p = testcommon::ProbeFile(file);
    ASSERT_EQ(p.streams.size(), 2u);
    EXPECT_EQ(p.streams[0]["nb_read_frames"], "90");
    EXPECT_EQ(p.streams[0]["r_frame_rate"], "30/1");
    EXPECT_NEAR(p.duration, 3.0, 1 / 30.0);
    const std::vector<int16_t> sound = testcommon::DecodeAudio(file);
    EXPECT_NEAR((double)sound.size() / 2, 3.0 * 44100, 44100 / 30.0);
    // The audio is written once over the whole: the music at demo time -
    // 3750 ms, within one frame.
    const Match match = BestMatch(sound, reference, std::lround((7000 - 3750) * 44.1), 2205);
    EXPECT_LE(std::abs(match.lag), 1470) << "audio is " << match.lag << " samples off";
    EXPECT_GT(match.correlation, 0.3);
}

// Bad -jobs, and a part whose process is killed: the message names the
// part, the finished part is kept, nothing is joined, exit code 1; the same
// command then renders only the missing part and joins the whole.
TEST(DemoRun, FailedPartsAreNamedKeptAndResumed) {
    if (!HaveDisplay()) GTEST_SKIP() << "needs an X display";
    {
        DemoDir run;
        for (const char* jobs : {"0", "6"}) {
            EXPECT_EQ(run.Run({"-capture", "frames", "-fps", "1", "-to", "8750", "-jobs", jobs}),
                      1);
            EXPECT_NE(run.Stderr().find("-jobs needs a number of parts from 1 to "
                                        "the span's 5 frames, not " +
                                        std::string(jobs)),
                      std::string::npos)
                << run.Stderr();
        }
    }
    RealShow run;
    const std::vector<std::string> args = {"-capture", "frames",  "-fps",  "4",
                                           "-from",    "3750",    "-to",   "63750",
                                           "-size",    "320x180", "-jobs", "2"};
    run.Start(args);
    // Part 1 is killed once it has written a few frames.
    const fs::path parts = run.path() / "frames.parts";
    bool killed = false;
    for (int i = 0; i < 120 * 50 && !killed; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (!fs::exists(parts / "part-001" / "000002.png")) continue;
        for (const auto& entry : fs::directory_iterator("/proc")) {
            const std::string cmd = ReadFile(entry.path() / "cmdline");
            std::error_code ec;
            if (cmd.find(std::string("-part") + '\0' + "1") == std::string::npos ||
                fs::read_symlink(entry.path() / "exe", ec) != run.path() / "varlings")
                continue;
            killed = kill(std::stoi(entry.path().filename().string()), SIGKILL) == 0;
        }
    }
    ASSERT_TRUE(killed) << "part 1 was over before it could be killed";
    EXPECT_EQ(run.Wait(120), 1);
    EXPECT_NE(run.Stderr().find("part 1 of 2 (frames 120 to 239) was killed by signal 9"),
              std::string::npos)
        << run.Stderr();
    EXPECT_TRUE(fs::exists(parts / "part-000.done"));
    EXPECT_FALSE(fs::exists(parts / "part-001.done"));
    EXPECT_FALSE(fs::exists(run.path() / "frames" / "000000.png"));
    EXPECT_FALSE(fs::exists(run.path() / "frames" / "audio.wav"));

    ASSERT_EQ(run.Run(args, 240), 0) << run.Stderr();
    EXPECT_NE(run.Stderr().find("rendering 1 of 2 parts"), std::string::npos) << run.Stderr();
    RealShow serial;
    ASSERT_EQ(serial.Run({"-capture", "frames", "-fps", "4", "-from", "3750", "-to", "63750",
                          "-size", "320x180"},
                         240),
              0);
    for (int k : {0, 119, 120, 239}) {
        const auto a = FrameFiles(serial.path() / "frames", k, k + 1);
        const auto b = FrameFiles(run.path() / "frames", k, k + 1);
        ASSERT_FALSE(a[0].empty()) << k;
        EXPECT_TRUE(a[0] == b[0]) << "frame " << k;
    }
}

// The player's keys without -debug: Space holds the picture (the digit
// rain, which takes random numbers every frame, stands still too), Page
// Down goes to the next pattern's start, and that frame is the frame a
// capture at 60 fps shows there.
TEST(DemoRun, PauseHoldsThePictureAndASeekShowsTheCapturedFrame) {
    if (!HaveDisplay()) GTEST_SKIP() << "needs an X display";
    RealShow run;
    run.Start({"-v", "-default", "-nosound", "-batch", "-start", "100000"});
    ASSERT_TRUE(run.WaitForLog("main loop: start", 90));
    TapKey(XK_space);
    ASSERT_TRUE(run.WaitForLog("player: paused at demo time", 10));
    // The clock fades out over two seconds after a key.
    std::this_thread::sleep_for(std::chrono::milliseconds(2600));
    const auto still1 = GrabScreen(800, 600);
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    const auto still2 = GrabScreen(800, 600);
    ASSERT_EQ(still1.size(), 800u * 600u * 3u);
    EXPECT_TRUE(still1 == still2) << "the paused picture moved";

    TapKey(XK_Next);
    ASSERT_TRUE(run.WaitForLog("player: seek to demo time 105000", 10));
    std::this_thread::sleep_for(std::chrono::milliseconds(2600));
    const auto seeked = GrabScreen(800, 600);
    EXPECT_TRUE(seeked != still1);
    TapKey(XK_Escape);
    EXPECT_EQ(run.Wait(30), 0) << run.Stderr();
    // Paused frames are drawn again and again: the picture stood still while
    // the loop went on.
    EXPECT_EQ(run.Log().find("player: resumed"), std::string::npos);

    RealShow capture;
    ASSERT_EQ(capture.Run({"-capture", "frames", "-fps", "60", "-from", "105000", "-to", "105001",
                           "-size", "800x600"}),
              0)
        << capture.Stderr();
    const Picture frame = ReadPng(capture.path() / "frames" / "000000.png");
    ASSERT_EQ(frame.width, 800);
    EXPECT_TRUE(frame.rgb == seeked) << "the frame after the seek is not the captured frame";
}
