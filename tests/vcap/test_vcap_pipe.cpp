// The encoder pipe: what ffmpeg is asked to do, frames through a real ffmpeg
// read back from the file, and the ways a capture can end incomplete.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "vcap/vcap_pipe.h"
#include "tests/common/media_probe.h"
#include "tests/common/scratch.h"

namespace {
using testcommon::HaveFfmpeg;

bool Exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// The value after the first occurrence of a switch, "" without one.
std::string After(const std::vector<std::string>& args, const std::string& word) {
    auto at = std::find(args.begin(), args.end(), word);
    return at == args.end() || at + 1 == args.end() ? "" : *(at + 1);
}

// A frame as OpenGL reads it back: rows bottom up. The top half (the last
// rows read) is red, the bottom half blue, with green rising per frame.
std::vector<uint8_t> Frame(int w, int h, int k) {
    std::vector<uint8_t> rgb((size_t)w * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &rgb[((size_t)y * w + x) * 3];
            const bool top = y >= h / 2; // GL row y counts from the bottom
            p[0] = top ? 220 : 20;
            p[1] = (uint8_t)(k * 20);
            p[2] = top ? 20 : 220;
        }
    return rgb;
}

class VideoPipeTest : public ::testing::Test {
  protected:
    void SetUp() override { dir_ = testcommon::MakeTempDir("varlings-pipe"); }
    void TearDown() override { testcommon::RemoveTree(dir_); }

    vcapOptions Options(const std::string& name) {
        vcapOptions o;
        o.enabled = true;
        o.target = dir_ + "/" + name;
        o.kind = vcapKindOf(name);
        o.width = 64;
        o.height = 48;
        o.fps = 25;
        o.from = 3750;
        o.to = 3750 + 400; // ten frames
        return o;
    }
    // Writes the span's audio (a quiet tone) and returns its path.
    std::string Audio(const vcapOptions& o) {
        const long long n = vcapAudioSample(o, vcapFrameCount(o));
        std::vector<int16_t> stereo((size_t)n * 2);
        for (size_t i = 0; i < stereo.size(); ++i)
            stereo[i] = (int16_t)((i / 2) % 100 * 40);
        std::string error, path = dir_ + "/audio.wav";
        EXPECT_TRUE(vcapWriteWav(path, stereo, &error)) << error;
        return path;
    }
    std::string dir_;
};
} // namespace

TEST(VideoPipeReport, LastFrameCountOfTheReport) {
    struct Case {
        const char* report;
        long long frames;
    } cases[] = {
        {"", -1},
        {"fps=0.0\nprogress=continue\n", -1},
        {"frame=12\nfps=3\nprogress=continue\nframe=40\nprogress=end\n", 40},
        {"frame=7\nframe=\n", 7},
        {"dup_frames=0\nframe=0\n", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.report);
        EXPECT_EQ(vcapPipeReportedFrames(c.report), c.frames);
    }
}

TEST(VideoPipeArguments, NoLimitThatCutsAStreamAndTheCodecsOfEachContainer) {
    struct Case {
        const char* target;
        const char* video;
        const char* audio;
    } cases[] = {{"/o/a.mp4", "libx264", "aac"},
                 {"/o/a.mkv", "libx264", "aac"},
                 {"/o/a.webm", "libvpx-vp9", "libopus"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        vcapOptions o;
        o.target = c.target;
        o.kind = vcapKindOf(c.target);
        o.fps = 60000;
        o.fpsDen = 1001;
        o.width = 1280;
        o.height = 720;
        std::vector<std::string> args = vcapPipeArguments(o, "/t/a.wav", "/t/p.txt");
        EXPECT_EQ(After(args, "-c:v"), c.video);
        // Without sound: the picture alone, and nothing that asks for a second input.
        std::vector<std::string> silent = vcapPipeArguments(o, "", "/t/p.txt");
        EXPECT_EQ(After(silent, "-c:v"), c.video);
        EXPECT_EQ(std::count(silent.begin(), silent.end(), "-i"), 1);
        EXPECT_EQ(std::count(silent.begin(), silent.end(), "-c:a"), 0);
        EXPECT_EQ(std::count(silent.begin(), silent.end(), "1:a:0"), 0);
        EXPECT_EQ(silent.back(), c.target);
        EXPECT_EQ(After(args, "-c:a"), c.audio);
        EXPECT_EQ(After(args, "-framerate"), "60000/1001");
        EXPECT_EQ(After(args, "-video_size"), "1280x720");
        EXPECT_EQ(After(args, "-progress"), "/t/p.txt");
        EXPECT_EQ(std::count(args.begin(), args.end(), "-i"), 2);
        EXPECT_EQ(std::count(args.begin(), args.end(), "/t/a.wav"), 1);
        // Ending at the shorter stream drops the last frames; a frame limit
        // cuts the audio still on its way.
        EXPECT_EQ(std::count(args.begin(), args.end(), "-shortest"), 0);
        EXPECT_EQ(std::count(args.begin(), args.end(), "-frames:v"), 0);
        EXPECT_EQ(args.back(), c.target);
    }
}

TEST(VideoPipeArguments, TheQualityChoosesHowHardTheEncoderWorks) {
    // Each codec's settings per quality; "good" is what a capture gives
    // without the switch.
    struct Case {
        const char* target;
        vcapQuality quality;
        const char* word;  // the switch that carries the effort
        const char* value; // its value
        const char* crf;
    } cases[] = {
        {"/o/a.mp4", VCAP_QUALITY_FAST, "-preset", "ultrafast", "18"},
        {"/o/a.mp4", VCAP_QUALITY_GOOD, "-preset", "veryfast", "18"},
        {"/o/a.mkv", VCAP_QUALITY_BEST, "-preset", "slow", "16"},
        {"/o/a.webm", VCAP_QUALITY_FAST, "-deadline", "realtime", "28"},
        {"/o/a.webm", VCAP_QUALITY_GOOD, "-cpu-used", "2", "24"},
        {"/o/a.webm", VCAP_QUALITY_BEST, "-cpu-used", "0", "20"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.target) + " " + c.value);
        vcapOptions o;
        o.target = c.target;
        o.kind = vcapKindOf(c.target);
        o.quality = c.quality;
        const std::vector<std::string> args = vcapPipeArguments(o, "", "/t/p.txt");
        EXPECT_EQ(After(args, c.word), c.value);
        EXPECT_EQ(After(args, "-crf"), c.crf);
    }
    vcapQuality q = VCAP_QUALITY_FAST;
    EXPECT_TRUE(vcapParseQuality("BEST", &q));
    EXPECT_EQ(q, VCAP_QUALITY_BEST);
    EXPECT_FALSE(vcapParseQuality("", &q));
    EXPECT_FALSE(vcapParseQuality(nullptr, &q));
    EXPECT_EQ(q, VCAP_QUALITY_BEST);
}

TEST_F(VideoPipeTest, EveryFrameReachesTheFileRightWayUp) {
    if (!HaveFfmpeg()) GTEST_SKIP() << "needs ffmpeg and ffprobe";
    struct Case {
        const char* name;
        const char* video;
        const char* audio; // null: a capture without sound
        const char* rate;  // sampling rate the container's audio keeps
    } cases[] = {{"a.mp4", "h264", "aac", "44100"},
                 {"a.mkv", "h264", "aac", "44100"},
                 {"a.webm", "vp9", "opus", "48000"},
                 {"silent.mp4", "h264", nullptr, nullptr},
                 {"silent.webm", "vp9", nullptr, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vcapOptions o = Options(c.name);
        const long long frames = vcapFrameCount(o);
        ASSERT_EQ(frames, 10);
        vcapPipe pipe;
        std::string error;
        ASSERT_TRUE(vcapPipeOpen(&pipe, vcapPipeFindEncoder(), o, frames, c.audio ? Audio(o) : "",
                                 dir_ + "/progress.txt", &error))
            << error;
        for (int k = 0; k < frames; ++k) {
            std::vector<uint8_t> f = Frame(o.width, o.height, k);
            ASSERT_TRUE(vcapPipeWrite(&pipe, f.data(), &error)) << error;
        }
        ASSERT_TRUE(vcapPipeClose(&pipe, &error)) << error;

        testcommon::Probed p = testcommon::ProbeFile(o.target);
        ASSERT_EQ(p.streams.size(), c.audio ? 2u : 1u);
        EXPECT_EQ(p.streams[0]["codec_name"], c.video);
        EXPECT_EQ(p.streams[0]["width"], "64");
        EXPECT_EQ(p.streams[0]["height"], "48");
        EXPECT_EQ(p.streams[0]["r_frame_rate"], "25/1");
        EXPECT_EQ(p.streams[0]["nb_read_frames"], "10");
        // The file runs the whole span (both streams where there are two), to
        // within a frame.
        EXPECT_NEAR(p.duration, 0.4, 0.04 + 0.001);
        if (c.audio) {
            EXPECT_EQ(p.streams[1]["codec_name"], c.audio);
            EXPECT_EQ(p.streams[1]["sample_rate"], c.rate);
            EXPECT_EQ(p.streams[1]["channels"], "2");
            const std::vector<int16_t> sound = testcommon::DecodeAudio(o.target);
            // Matroska keeps the AAC encoder's 1024 priming samples and its last
            // block whole (and starts the picture that much later).
            EXPECT_GE((double)sound.size() / 2, 17640 - 1764);
            EXPECT_LE((double)sound.size() / 2, 17640 + 2048);
        }

        // Decoded, the red half is at the top and green rises frame by frame.
        std::string rgb = testcommon::DecodeVideo(o.target);
        const size_t frameBytes = 64 * 48 * 3;
        ASSERT_EQ(rgb.size(), 10 * frameBytes);
        for (int k = 0; k < 10; ++k) {
            const unsigned char* top =
                (const unsigned char*)&rgb[k * frameBytes + (5 * 64 + 32) * 3];
            const unsigned char* bottom =
                (const unsigned char*)&rgb[k * frameBytes + (40 * 64 + 32) * 3];
            EXPECT_NEAR(top[0], 220, 12) << k;
            EXPECT_NEAR(top[2], 20, 12) << k;
            EXPECT_NEAR(bottom[0], 20, 12) << k;
            EXPECT_NEAR(bottom[2], 220, 12) << k;
            EXPECT_NEAR(top[1], k * 20, 12) << k;
        }
    }
}

TEST_F(VideoPipeTest, FewerFramesThanPromisedLeaveNoFile) {
    if (!HaveFfmpeg()) GTEST_SKIP() << "needs ffmpeg and ffprobe";
    vcapOptions o = Options("short.mp4");
    vcapPipe pipe;
    std::string error;
    ASSERT_TRUE(vcapPipeOpen(&pipe, vcapPipeFindEncoder(), o, vcapFrameCount(o), Audio(o),
                             dir_ + "/progress.txt", &error))
        << error;
    for (int k = 0; k < 7; ++k) {
        std::vector<uint8_t> f = Frame(o.width, o.height, k);
        ASSERT_TRUE(vcapPipeWrite(&pipe, f.data(), &error)) << error;
    }
    EXPECT_FALSE(vcapPipeClose(&pipe, &error));
    EXPECT_NE(error.find("7 of 10 frames"), std::string::npos) << error;
    EXPECT_FALSE(Exists(o.target));
}

TEST_F(VideoPipeTest, AFailingEncoderIsAFailedCapture) {
    // An "encoder" that reads a little and fails: the writer must see the
    // broken pipe or the exit code, never report success.
    const std::string fake = dir_ + "/ffmpeg";
    ASSERT_TRUE(testcommon::WriteFile(fake, "#!/bin/sh\nhead -c 100 >/dev/null\nexit 3\n"));
    chmod(fake.c_str(), 0755);
    vcapOptions o = Options("fail.mp4");
    ASSERT_TRUE(testcommon::WriteFile(o.target, "old"));
    vcapPipe pipe;
    std::string error;
    ASSERT_TRUE(
        vcapPipeOpen(&pipe, fake, o, 10, dir_ + "/none.wav", dir_ + "/progress.txt", &error))
        << error;
    bool refused = false;
    for (int k = 0; k < 10 && !refused; ++k) {
        std::vector<uint8_t> f = Frame(o.width, o.height, k);
        refused = !vcapPipeWrite(&pipe, f.data(), &error);
    }
    std::string closing;
    EXPECT_FALSE(vcapPipeClose(&pipe, &closing));
    EXPECT_NE(closing.find("exit code 3"), std::string::npos) << closing;
    EXPECT_FALSE(Exists(o.target));
}

TEST(VideoPipeEncoder, FoundOnPathOrNotAtAll) {
    const std::string dir = testcommon::MakeTempDir("varlings-path");
    const std::string old = getenv("PATH") ? getenv("PATH") : "";
    setenv("PATH", (dir + ":/nonexistent").c_str(), 1);
    EXPECT_EQ(vcapPipeFindEncoder(), "");
    // Present but not executable: not an encoder.
    ASSERT_TRUE(testcommon::WriteFile(dir + "/ffmpeg", "#!/bin/sh\n"));
    chmod((dir + "/ffmpeg").c_str(), 0644);
    EXPECT_EQ(vcapPipeFindEncoder(), "");
    chmod((dir + "/ffmpeg").c_str(), 0755);
    EXPECT_EQ(vcapPipeFindEncoder(), dir + "/ffmpeg");
    setenv("PATH", old.c_str(), 1);
    testcommon::RemoveTree(dir);
}
