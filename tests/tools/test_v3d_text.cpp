// Effect projects as text, through the v3d program: the round trip of the
// sample project is byte for byte, a project written by hand plays, faults
// in the text name file, line and column and write nothing, and a watched
// text project reloads on an edit and survives a broken one.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "base/sys.h"
#include "tests/common/scratch.h"
#include "tl/tl.h"

namespace {

const std::string kScenes = std::string(VARLINGS_BINARY_DIR) + "/bin/scenes";

struct ToolRun {
    int code;
    std::string output;
};

ToolRun RunV3d(const std::string& arguments) {
    const std::string log = "/tmp/varlings-v3d-text-" + std::to_string(getpid()) + ".out";
    const int status =
        std::system((std::string(V3D_PATH) + " " + arguments + " >" + log + " 2>&1").c_str());
    ToolRun r{WIFEXITED(status) ? WEXITSTATUS(status) : -1, testcommon::ReadFile(log)};
    std::remove(log.c_str());
    return r;
}

// A layer file: one plain rectangle over the left half, orange, at every time.
const char kHalf[] = "1\n0\nwhite.tga\nhalf\n-\n1\n0\n"
                     "0 320 360 0 0 640 720 242 106 27 255\n";

// Written from docs/FORMATS.md alone: clear to blue, then the layer file.
const char kHandWritten[] = R"(name = "by hand"
layers = ["half.ife"]

[[operator]]
name = "sky"
kind = "clear"
red = 0
green = 0
blue = 255
colour = true
depth = true
accumulation = false
stencil = false
keys = [ { start = 0, end = "2s", values = [1000, 1000, 1000] } ]

[[operator]]
name = "card"
kind = "layer_render"
target = "half.ife"
keys = [
  { start = 0, end = 30, values = [0, 0, 0] },
  { start = 30, end = 60, easing = "slow_middle", values = [0, 0, 0] },
]
)";

class V3dText : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        const char* argv[] = {"test"};
        SYS_BaseInit(nullptr, 1, (char**)argv, nullptr);
        txInit(nullptr);
        txOptions(TX_OPT_ORDER, TX_TYPE_RGB);
    }
    void SetUp() override {
        ASSERT_TRUE(testcommon::WriteFile(dir / "half.ife", kHalf));
        ASSERT_TRUE(testcommon::WriteFile(dir / "show.toml", kHandWritten));
    }
    testcommon::TempDir dir{"varlings-v3d-text"};
};

// The sample project the content program writes: its text compiles back to
// the same bytes, and the text names kinds and targets by name.
TEST_F(V3dText, RoundTripOfTheSampleProjectIsByteForByte) {
    const std::string zex = kScenes + "/reborn.zex";
    // Beside the project, so its scenes and layer files are found.
    const std::string text = kScenes + "/reborn-roundtrip.toml";
    const std::string again = dir / "reborn.zex";
    const ToolRun down = RunV3d("decompile " + zex + " -o " + text);
    ASSERT_EQ(down.code, 0) << down.output;
    const ToolRun up = RunV3d("compile " + text + " -o " + again);
    const std::string written = testcommon::ReadFile(text);
    std::remove(text.c_str());
    ASSERT_EQ(up.code, 0) << up.output;
    const std::string original = testcommon::ReadFile(zex);
    ASSERT_FALSE(original.empty());
    EXPECT_TRUE(testcommon::ReadFile(again) == original) << "compiled text differs from reborn.zex";
    EXPECT_NE(written.find("kind = \"scene_render\""), std::string::npos) << written;
    EXPECT_NE(written.find("target = \"forge.3dv\""), std::string::npos) << written;
}

// Clear to blue, the layer file's orange rectangle on the left half.
TEST_F(V3dText, HandWrittenProjectPlays) {
    const ToolRun r =
        RunV3d(dir / "show.toml" + " -t 45 -o " + (dir / "frame.png") + " -size 64x36");
    ASSERT_EQ(r.code, 0) << r.output;
    txBitmap* image = txLoad((dir / "frame.png").c_str());
    ASSERT_NE(image, nullptr);
    const int step = image->bpp / 8;
    auto at = [&](int x, int y, int c) { return (int)image->data[0][(y * 64 + x) * step + c]; };
    EXPECT_GT(at(10, 18, 0), 200); // left: orange
    EXPECT_LT(at(10, 18, 2), 80);
    EXPECT_LT(at(54, 18, 0), 40); // right: blue
    EXPECT_GT(at(54, 18, 2), 200);
    txFree(&image);
    const ToolRun info = RunV3d("info " + (dir / "show.toml"));
    EXPECT_EQ(info.code, 0) << info.output;
    EXPECT_NE(info.output.find("operators: 2"), std::string::npos) << info.output;
}

// Each fault: exit 1, one message "FILE:LINE:COLUMN: ..." naming the right
// line and what is wrong, and no output file.
TEST_F(V3dText, FaultsNameTheLineAndWriteNothing) {
    const std::string good = kHandWritten;
    auto replaced = [&](const std::string& from, const std::string& to) {
        std::string text = good;
        const size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return text.replace(at, from.size(), to);
    };
    const struct {
        std::string text;
        int line;
        std::string says;
    } cases[] = {
        {replaced("kind = \"clear\"", "kind = \"glitter\""), 6,
         "unknown operator kind \"glitter\""},
        {replaced("blue = 255\n", ""), 4, "has no blue"},
        {replaced("blue = 255", "blue = 300"), 9, "outside 0..255"},
        {replaced("{ start = 0, end = 30", "{ start = 40, end = 50"), 22, "keys go in time order"},
        {replaced("{ start = 0, end = 30", "{ start = 40, end = 30"), 21, "before it starts"},
        {replaced("half.ife\"]", "gone.ife\"]"), 2, "does not exist"},
        {replaced("target = \"half.ife\"", "target = \"other.ife\""), 19,
         "not one of the project's"},
        {replaced("name = \"sky\"", "name = \"sky"), 5, ""},
        {replaced("keys = [ {", "keyz = [ {"), 14, "unknown key \"keyz\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.says);
        ASSERT_TRUE(testcommon::WriteFile(dir / "bad.toml", c.text));
        const std::string out = dir / "bad.zex";
        const ToolRun r = RunV3d("compile " + (dir / "bad.toml") + " -o " + out);
        EXPECT_EQ(r.code, 1) << r.output;
        const std::string where = "v3d: " + (dir / "bad.toml") + ":" + std::to_string(c.line) + ":";
        EXPECT_EQ(r.output.rfind(where, 0), 0u) << r.output;
        EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
        EXPECT_EQ(access(out.c_str(), F_OK), -1);
        EXPECT_EQ(access((out + ".part").c_str(), F_OK), -1);
        // Played directly, the same message.
        const ToolRun played = RunV3d((dir / "bad.toml") + " -t 0 -o " + (dir / "bad.png"));
        EXPECT_EQ(played.code, 1);
        EXPECT_NE(played.output.find(where), std::string::npos) << played.output;
    }
}

// A watched text project: an edit is reloaded, a broken edit is named with
// its line and the window stays open until the text is mended.
TEST_F(V3dText, WatchedTextReloadsAndSurvivesABrokenEdit) {
    const std::string log = dir / "watch.log";
    const pid_t pid = fork();
    if (pid == 0) {
        const std::string command = std::string(V3D_PATH) + " " + (dir / "show.toml") +
                                    " --watch -size 64x36 >" + log + " 2>&1";
        execl("/bin/sh", "sh", "-c", ("exec " + command).c_str(), (char*)nullptr);
        _exit(127);
    }
    auto pause = [] { std::this_thread::sleep_for(std::chrono::milliseconds(1500)); };
    auto running = [&] { return waitpid(pid, nullptr, WNOHANG) == 0; };
    pause();
    ASSERT_TRUE(running()) << testcommon::ReadFile(log);
    std::string broken = kHandWritten;
    broken.replace(broken.find("kind = \"clear\""), 14, "kind = \"glitter\"");
    ASSERT_TRUE(testcommon::WriteFile(dir / "show.toml", broken));
    pause();
    EXPECT_TRUE(running());
    std::string mended = kHandWritten;
    mended.replace(mended.find("blue = 255"), 10, "blue = 128");
    ASSERT_TRUE(testcommon::WriteFile(dir / "show.toml", mended));
    pause();
    EXPECT_TRUE(running());
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    const std::string said = testcommon::ReadFile(log);
    EXPECT_NE(said.find("show.toml:6:8: unknown operator kind \"glitter\""), std::string::npos)
        << said;
    EXPECT_NE(said.find("showing nothing until it is fixed"), std::string::npos) << said;
    EXPECT_NE(said.find("changed; reloaded"), std::string::npos) << said;
}

} // namespace
