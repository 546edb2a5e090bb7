// Shared pieces of the layer and texture tests: the base library with its
// log in a file of the test's own, one real window with a current GL context
// on the test X server, scratch directories, hand-made TGA pictures, and
// pixel read-back.
//
// Fatal paths end the process through the demo's error box or error
// callback; tests run them in death-test children with batch mode on, so
// the message goes to standard error instead of waiting for a click.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "texcache/texcache.h"
#include "base/sys.h"
#include "gl/gl.h"
#include "tl/tl.h"
#include "tests/common/process_log.h"
#include "wm/wm.h"

namespace layerstest {

inline std::string ReadFile(const std::string& path) {
    return testcommon::ReadFile(path);
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
    EXPECT_TRUE(testcommon::WriteFile(path, bytes)) << path;
}

// The log of this process; a death-test child re-run for "threadsafe" death
// tests finds the parent's file through the environment and appends to it.
inline std::string LogPath() {
    static const std::string path =
        testcommon::ProcessLogPath("VARLINGS_LAYERS_TEST_LOG", "varlings-layers-test");
    return path;
}

// An application's error callback as a framework user without the demo
// writes it: a failure about a named file is the end of the program, with
// the base library's message for it.
inline void FatalOnError(int code, const char* text) {
    char message[1024];
    errFatal(errMessage(code, text, message, sizeof message));
}

// Starts the base library once per process, the log on (file only), file
// errors fatal through the framework's own fatal path (no demo involved).
// The channel order is R,G,B as the demo sets it.
inline void StartBase(std::vector<std::string> words = {}) {
    static bool started = false;
    if (started) return;
    started = true;
    testcommon::StartBaseLogged("layers-test", LogPath(), words);
    errSetCallback(FatalOnError);
    txInit(nullptr);
    txOptions(TX_OPT_ORDER, 1);
}

inline size_t LogMark() {
    return ReadFile(LogPath()).size();
}
inline std::string LogSince(size_t mark) {
    return testcommon::ReadSince(LogPath(), mark);
}

// Size of the test window; layer space (1280 x 720) maps onto it.
constexpr int kWidth = 320, kHeight = 180;

// One window with a current context for the whole process, every GL table
// loaded, the viewport on the whole window.
inline void StartGL() {
    static bool started = false;
    StartBase();
    if (started) return;
    started = true;
    ASSERT_EQ(wmInit(), 0) << "no display";
    WmWindow* window = wmNewWindow(0, 0, kWidth, kHeight);
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(wmShowWindow(window), 0);
    ASSERT_EQ(GL_LoadAll(), 0);
    glViewport(0, 0, kWidth, kHeight);
}

// A fresh directory, removed with the object.
struct TempDir : testcommon::TempDir {
    TempDir() : testcommon::TempDir("varlings-layers") {}
};

struct RGB {
    int r, g, b;
};

// An uncompressed TGA, top row first, 24 or 32 bits; pixel(x, y) gives the
// colour with y counted from the top row (alpha 255 for 32 bits).
inline std::string Tga(int width, int height, const std::function<RGB(int, int)>& pixel,
                       int bits = 24) {
    std::string t(18, '\0');
    t[2] = 2;
    t[12] = (char)(width & 255);
    t[13] = (char)(width >> 8);
    t[14] = (char)(height & 255);
    t[15] = (char)(height >> 8);
    t[16] = (char)bits;
    t[17] = 0x20;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            RGB c = pixel(x, y);
            t += (char)c.b;
            t += (char)c.g;
            t += (char)c.r;
            if (bits == 32) t += (char)255;
        }
    return t;
}

inline std::string FlatTga(int width, int height, RGB colour, int bits = 24) {
    return Tga(
        width, height, [colour](int, int) { return colour; }, bits);
}

// The frame's pixel at window coordinates (x, y), y counted from the bottom.
inline RGB Pixel(int x, int y) {
    glFinish();
    unsigned char p[4] = {};
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    return {p[0], p[1], p[2]};
}

inline void ClearTo(RGB c) {
    glDisable(GL_SCISSOR_TEST);
    glClearColor(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

inline std::ostream& operator<<(std::ostream& out, const RGB& c) {
    return out << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

// Colours equal within `tolerance` per channel.
inline ::testing::AssertionResult RgbNear(RGB actual, double r, double g, double b,
                                          double tolerance) {
    if (std::abs(actual.r - r) <= tolerance && std::abs(actual.g - g) <= tolerance &&
        std::abs(actual.b - b) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "colour " << actual << ", expected (" << r << ", " << g
                                         << ", " << b << ") within " << tolerance;
}

} // namespace layerstest

#define EXPECT_RGB_NEAR(actual, r, g, b, tolerance)                                                \
    EXPECT_TRUE(layerstest::RgbNear((actual), (r), (g), (b), (tolerance)))
