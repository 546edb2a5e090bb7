// The recorder on the real driver: every frame drawn reaches its own PNG or
// its own place in the video, right way up, through the read-back that lags
// a frame behind; a capture that ends short leaves no video file.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/sys.h"
#include "gl/gl.h"
#include "tests/common/media_probe.h"
#include "tests/common/scratch.h"
#include "tl/tl.h"
#include "vcap/vcap_record.h"
#include "wm/wm.h"

namespace {
// Options spreads kFrames over a span of kFrames * 100 at 10 frames a second, and the video test
// expects exactly kFrames frames from it.
constexpr int kWidth = 64, kHeight = 48, kFrames = 5;

bool Exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// Frame k: the bottom half blue, the top half red, green rising with k.
void DrawFrame(int k) {
    // k * 40 stays at most 160 for the five frames, so each green level is exactly representable
    // as a byte; for example, k = 3 clears to 120/255 and the tests expect green 120.
    const float green = (float)(k * 40) / 255.0f;
    // The scissor limits each glClear to one half. Without it, the second clear would paint the
    // whole window red.
    glEnable(GL_SCISSOR_TEST);
    // GL rows count from the bottom, so rows 0 to 23 are the blue half, and after the top-down
    // read they become the bottom of the picture.
    glScissor(0, 0, kWidth, kHeight / 2);
    glClearColor(20 / 255.0f, green, 220 / 255.0f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glScissor(0, kHeight / 2, kWidth, kHeight - kHeight / 2);
    glClearColor(220 / 255.0f, green, 20 / 255.0f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // Turned off again so that nothing drawn or read afterwards is clipped to the last half.
    glDisable(GL_SCISSOR_TEST);
}

// RGB rows top down, read with libpng; empty when the file is no PNG.
std::vector<uint8_t> ReadPng(const std::string& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    // A file of any other size comes back empty, so the caller's size assertion fails instead of
    // indexing past the pixels.
    if (image.width != kWidth || image.height != kHeight ||
        !png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr))
        return {};
    return rgb;
}

class Recorder : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // These are static so the strings handed over as argv stay valid after this function
        // returns.
        static char name[] = "vcap-test";
        static char* argv[] = {name};
        SYS_CPU_t* cpu = nullptr;
        SYS_BaseInit(nullptr, 1, argv, &cpu);
        txInit(nullptr);
        // If any step fails, window stays null, and SetUp then skips every test in the suite.
        if (wmInit() != 0) return;
        window = wmNewWindow(0, 0, kWidth, kHeight);
        if (!window || wmShowWindow(window) != 0 || GL_LoadAll() != 0) {
            window = nullptr;
            return;
        }
        GL_CheckExtensions();
    }
    void SetUp() override {
        // The test is skipped before dir_ is set, which is why TearDown checks for an empty dir_.
        if (!window) GTEST_SKIP() << "needs an X display with GL";
        dir_ = testcommon::MakeTempDir("varlings-record");
    }
    void TearDown() override {
        if (!dir_.empty()) testcommon::RemoveTree(dir_);
    }
    vcapOptions Options(const std::string& name) {
        vcapOptions o;
        o.enabled = true;
        o.target = dir_ + "/" + name;
        o.kind = vcapKindOf(name);
        o.fps = 10;
        o.from = 0;
        o.to = kFrames * 100;
        o.width = kWidth;
        o.height = kHeight;
        // This may be empty when ffmpeg is not on PATH. The PNG test does not need an encoder.
        o.encoder = vcapPipeFindEncoder();
        return o;
    }
    // Draws `drawn` frames through a recorder; the result of its end.
    bool Record(const vcapOptions& o, int drawn, std::string* error) {
        vcapRecorder recorder;
        if (!vcapRecordBegin(&recorder, o, nullptr, error)) return false;
        for (int k = 0; k < drawn; ++k) {
            DrawFrame(k);
            // Each frame is handed to the recorder after it is drawn and before the buffers swap.
            if (!vcapRecordFrame(&recorder, k, error)) return false;
            wmSwapBuffers(window);
        }
        // The end call receives the number of frames actually drawn. The short-capture test passes
        // 3 against a span of 5 and expects this call to fail.
        return vcapRecordEnd(&recorder, drawn, error);
    }
    static WmWindow* window;
    std::string dir_;
};
WmWindow* Recorder::window = nullptr;
} // namespace

TEST_F(Recorder, EveryFrameReachesItsOwnPngRightWayUp) {
    vcapOptions o = Options("frames");
    // This target has no video ending, so the test creates the directory itself, and vcapFramePath
    // names one PNG per frame inside it.
    ASSERT_EQ(mkdir(o.target.c_str(), 0755), 0);
    std::string error;
    ASSERT_TRUE(Record(o, kFrames, &error)) << error;
    for (int k = 0; k < kFrames; ++k) {
        SCOPED_TRACE(k);
        const std::vector<uint8_t> rgb = ReadPng(vcapFramePath(o, k));
        ASSERT_EQ(rgb.size(), (size_t)kWidth * kHeight * 3);
        // Row 2 lies in the red half and row kHeight - 3 = 45 in the blue half. PNG is lossless,
        // so exact equality holds.
        const uint8_t* top = &rgb[(2 * kWidth + 10) * 3];
        const uint8_t* bottom = &rgb[((kHeight - 3) * kWidth + 10) * 3];
        EXPECT_EQ(top[0], 220);
        EXPECT_EQ(top[1], k * 40);
        EXPECT_EQ(top[2], 20);
        EXPECT_EQ(bottom[0], 20);
        EXPECT_EQ(bottom[1], k * 40);
        EXPECT_EQ(bottom[2], 220);
    }
    // The lagging read-back must not leave an extra, sixth PNG behind.
    EXPECT_FALSE(Exists(vcapFramePath(o, kFrames)));
    // No sound was asked for: no audio.wav.
    EXPECT_FALSE(Exists(vcapWavPath(o)));
}

TEST_F(Recorder, EveryFrameReachesTheVideoInOrder) {
    if (!testcommon::HaveFfmpeg()) GTEST_SKIP() << "needs ffmpeg and ffprobe";
    vcapOptions o = Options("silent.mp4");
    std::string error;
    ASSERT_TRUE(Record(o, kFrames, &error)) << error;
    testcommon::Probed p = testcommon::ProbeFile(o.target);
    ASSERT_EQ(p.streams.size(), 1u);
    EXPECT_EQ(p.streams[0]["nb_read_frames"], std::to_string(kFrames));
    const std::string rgb = testcommon::DecodeVideo(o.target);
    const size_t frameBytes = (size_t)kWidth * kHeight * 3;
    ASSERT_EQ(rgb.size(), kFrames * frameBytes);
    for (int k = 0; k < kFrames; ++k) {
        // Rows 5 and 40 of 48 fall in the red and blue halves. The ±12 tolerance absorbs lossy
        // encoding.
        const auto* top = (const unsigned char*)&rgb[k * frameBytes + (5 * kWidth + 32) * 3];
        const auto* bottom = (const unsigned char*)&rgb[k * frameBytes + (40 * kWidth + 32) * 3];
        EXPECT_NEAR(top[0], 220, 12) << k;
        EXPECT_NEAR(bottom[2], 220, 12) << k;
        EXPECT_NEAR(top[1], k * 40, 12) << k;
    }
}

TEST_F(Recorder, AVideoEndedShortIsRemovedWithTheReason) {
    if (!testcommon::HaveFfmpeg()) GTEST_SKIP() << "needs ffmpeg and ffprobe";
    vcapOptions o = Options("short.mp4");
    std::string error;
    EXPECT_FALSE(Record(o, 3, &error));
    // The whole message is compared, including the target path and the frame counts.
    EXPECT_EQ(error, "The capture stopped after 3 of 5 frames; " + o.target + " was not written.");
    EXPECT_FALSE(Exists(o.target));
}
