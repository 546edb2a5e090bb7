// v3d with music: a project whose frame turns white at a marker frame and a
// song that starts a tone at the same moment, captured into a video file and
// into PNG frames with audio.wav. The picture and the sound are read back
// with ffmpeg: the first white frame and the first loud sample must meet
// within one frame, and the audio of the span holds exactly the samples the
// frames end at.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <signal.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine3d/effect.h"
#include "tests/common/media_probe.h"
#include "tests/common/ogg_encode.h"
#include "tests/common/scratch.h"

namespace {

constexpr int kRate = 44100;
constexpr int kMarkerFrame = 60; // 2 s at 30 frames a second
constexpr double kPi = 3.14159265358979;

struct ToolRun {
    int code;
    std::string output;
};

ToolRun RunV3d(const std::string& arguments) {
    const std::string log = "/tmp/varlings-v3d-music-" + std::to_string(getpid()) + ".out";
    const int status =
        std::system((std::string(V3D_PATH) + " " + arguments + " >" + log + " 2>&1").c_str());
    ToolRun r{WIFEXITED(status) ? WEXITSTATUS(status) : -1, testcommon::ReadFile(log)};
    std::remove(log.c_str());
    return r;
}

class V3dMusic : public ::testing::Test {
  protected:
    void SetUp() override {
        // Silence, then from the marker's time on a loud 1 kHz tone.
        std::string ogg;
        const int start = kMarkerFrame * kRate / 30;
        ASSERT_TRUE(testcommon::EncodeVorbis(
            2, kRate, 0.4f, 7, 6 * kRate,
            [&](int frame, int) {
                return frame < start ? 0.0f
                                     : 0.8f * (float)std::sin(2 * kPi * 1000 * frame / kRate);
            },
            [&](const unsigned char* bytes, long size) {
                ogg.append((const char*)bytes, (size_t)size);
                return true;
            }));
        ASSERT_TRUE(testcommon::WriteFile(dir / "song.ogg", ogg));

        // One operator: clear to white from the marker frame on.
        ZEX_Key key{kMarkerFrame, 300, 0, 1000, 1000, 1000};
        ZEX_Operator flash{};
        flash.type = 1000;
        flash.params[0] = flash.params[1] = flash.params[2] = 255;
        flash.params[3] = 1;
        flash.keys = &key;
        flash.keycount = 1;
        ASSERT_TRUE(testcommon::WriteFile(
            dir / "flash.zex", EffectProjectBytes("flash", nullptr, 0, nullptr, 0, &flash, 1)));
    }

    // Index of the first frame whose middle pixel is white in frames of w x h.
    static long FirstWhiteFrame(const std::string& rgb, int w, int h) {
        const size_t frame = (size_t)w * h * 3;
        for (size_t k = 0; (k + 1) * frame <= rgb.size(); ++k) {
            const size_t middle = k * frame + ((size_t)(h / 2) * w + w / 2) * 3;
            if ((unsigned char)rgb[middle] > 200) return (long)k;
        }
        return -1;
    }
    // Index of the first stereo sample louder than a quarter of full scale.
    static long FirstLoudSample(const std::vector<int16_t>& stereo) {
        for (size_t i = 0; i < stereo.size(); ++i)
            if (std::abs(stereo[i]) > 8000) return (long)(i / 2);
        return -1;
    }

    testcommon::TempDir dir{"varlings-v3d-music"};
};

// The marker is heard within one frame of being seen, from the start of the
// project and from a span that starts later (the song is cut to match).
TEST_F(V3dMusic, CapturedVideoHasTheMusicInStep) {
    ASSERT_TRUE(testcommon::HaveFfmpeg());
    for (int from : {0, 25}) {
        SCOPED_TRACE("from frame " + std::to_string(from));
        const std::string video = dir / ("flash" + std::to_string(from) + ".mp4");
        const ToolRun r =
            RunV3d(dir / "flash.zex" + " -music " + (dir / "song.ogg") + " -capture " + video +
                   " -from " + std::to_string(from) + " -to 120 -size 64x36");
        ASSERT_EQ(r.code, 0) << r.output;
        const testcommon::Probed probed = testcommon::ProbeFile(video);
        ASSERT_EQ(probed.streams.size(), 2u);
        const long seen = FirstWhiteFrame(testcommon::DecodeVideo(video), 64, 36);
        const long heard = FirstLoudSample(testcommon::DecodeAudio(video));
        ASSERT_EQ(seen, kMarkerFrame - from);
        ASSERT_GE(heard, 0);
        const double apart = std::fabs((double)heard / kRate - (double)seen / 30);
        std::printf("marker seen at frame %ld (%.4f s), heard at sample %ld (%.4f s)\n", seen,
                    seen / 30.0, heard, (double)heard / kRate);
        EXPECT_LT(apart, 1.0 / 30) << "heard at sample " << heard << ", seen at frame " << seen;
    }
}

// Frames into a directory: audio.wav beside them holds exactly the span's
// samples (frame n ends at round(n x 44100 x D / N)), with the tone starting
// at the marker's sample, here at a rate of 24000/1001.
TEST_F(V3dMusic, FramesGetTheSpanAudioSampleForSample) {
    const std::string frames = dir / "frames";
    const ToolRun r = RunV3d(dir / "flash.zex" + " -music " + (dir / "song.ogg") + " -capture " +
                             frames + " -from 45 -to 75 -fps 24000/1001 -size 32x18");
    ASSERT_EQ(r.code, 0) << r.output;
    const std::string wav = testcommon::ReadFile(frames + "/audio.wav");
    ASSERT_GT(wav.size(), 44u);
    // Frames at 45 + k x 30 x 1001 / 24000 below 75: k = 0..23, 24 frames.
    long count = 0;
    while (access((frames + "/" + std::string(6 - std::to_string(count).size(), '0') +
                   std::to_string(count) + ".png")
                      .c_str(),
                  F_OK) == 0)
        ++count;
    ASSERT_EQ(count, 24);
    const long long samples = std::llround(24.0 * kRate * 1001 / 24000);
    EXPECT_EQ((long long)(wav.size() - 44) / 4, samples);
    std::vector<int16_t> stereo((wav.size() - 44) / 2);
    for (size_t i = 0; i < stereo.size(); ++i)
        stereo[i] = (int16_t)(uint16_t)((unsigned char)wav[44 + 2 * i] |
                                        (unsigned char)wav[45 + 2 * i] << 8);
    // The span starts at frame 45 (1.5 s); the tone at 2 s, 0.5 s into it.
    const long heard = FirstLoudSample(stereo);
    EXPECT_NEAR(heard, kRate / 2, 441) << "more than 10 ms away";
}

// The window plays the song through the sound system from frame 0 on: with
// OpenAL's wave-file output in place of a sound device, the tone is heard
// two seconds (the marker's time) after the output starts.
TEST_F(V3dMusic, WindowPlaysTheMusicFromTheFirstFrame) {
    const std::string wav = dir / "heard.wav";
    ASSERT_TRUE(
        testcommon::WriteFile(dir / ".alsoftrc", "drivers = wave\n[wave]\nfile = " + wav + "\n"));
    const pid_t pid = fork();
    if (pid == 0) {
        setenv("HOME", dir.path.c_str(), 1);
        const std::string command = "exec " + std::string(V3D_PATH) + " " + (dir / "flash.zex") +
                                    " -music " + (dir / "song.ogg") + " -size 64x36 >" +
                                    (dir / "window.log") + " 2>&1";
        execl("/bin/sh", "sh", "-c", command.c_str(), (char*)nullptr);
        _exit(127);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(3500));
    const bool running = waitpid(pid, nullptr, WNOHANG) == 0;
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    ASSERT_TRUE(running) << testcommon::ReadFile(dir / "window.log");
    // RIFF header: the format chunk says how the samples are stored; the
    // data runs to the end of the file (the program was stopped while
    // writing, so the chunk's own size may not be filled in).
    const std::string bytes = testcommon::ReadFile(wav);
    ASSERT_GT(bytes.size(), 44u) << testcommon::ReadFile(dir / "window.log");
    auto u16 = [&](size_t at) {
        return (int)(uint8_t)bytes[at] | (int)(uint8_t)bytes[at + 1] << 8;
    };
    auto u32 = [&](size_t at) { return (uint32_t)u16(at) | (uint32_t)u16(at + 2) << 16; };
    int format = 0, channels = 0, bits = 0;
    uint32_t rate = 0;
    size_t data = 0;
    for (size_t at = 12; at + 8 <= bytes.size();) {
        const std::string id = bytes.substr(at, 4);
        const uint32_t size = u32(at + 4);
        if (id == "fmt ") {
            format = u16(at + 8);
            channels = u16(at + 10);
            rate = u32(at + 12);
            bits = u16(at + 22);
            // An extensible format names the real one in its sub-format.
            if (format == 0xFFFE && size >= 40) format = u16(at + 8 + 24);
        }
        if (id == "data") {
            data = at + 8;
            break;
        }
        at += 8 + size;
    }
    ASSERT_GT(data, 0u);
    ASSERT_GT(channels, 0);
    ASSERT_GT(rate, 0u);
    const size_t frame = (size_t)channels * bits / 8;
    long onset = -1;
    for (size_t i = 0; data + (i + 1) * frame <= bytes.size() && onset < 0; ++i) {
        const size_t at = data + i * frame;
        double v = 0;
        if (format == 3 && bits == 32) {
            float f;
            std::memcpy(&f, bytes.data() + at, 4);
            v = f;
        } else if (bits == 16) {
            v = (int16_t)u16(at) / 32768.0;
        } else if (bits == 8) {
            v = ((uint8_t)bytes[at] - 128) / 128.0;
        }
        if (std::fabs(v) > 0.25) onset = (long)i;
    }
    ASSERT_GE(onset, 0) << "the tone was never heard";
    const double seconds = (double)onset / rate;
    std::printf("window: tone heard %.3f s after the output started (the marker is at 2 s)\n",
                seconds);
    EXPECT_GT(seconds, 1.8);
    EXPECT_LT(seconds, 2.5);
}

TEST_F(V3dMusic, BadMusicIsRefused) {
    ASSERT_TRUE(testcommon::WriteFile(dir / "noise.ogg", "not an ogg file at all"));
    const ToolRun bad =
        RunV3d(dir / "flash.zex" + " -music " + (dir / "noise.ogg") + " -capture " + (dir / "x"));
    EXPECT_EQ(bad.code, 1) << bad.output;
    EXPECT_NE(bad.output.find("noise.ogg"), std::string::npos) << bad.output;
    EXPECT_NE(access((dir / "x").c_str(), F_OK), 0) << "nothing is captured";
    const ToolRun missing = RunV3d(dir / "flash.zex" + " -music " + (dir / "none.ogg"));
    EXPECT_EQ(missing.code, 1) << missing.output;
    EXPECT_EQ(
        RunV3d(dir / "flash.zex" + " -music " + (dir / "song.ogg") + " -t 1 -o " + (dir / "a.png"))
            .code,
        2);
}

} // namespace
