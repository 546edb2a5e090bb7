// The capture span's audio: where the span starts in the music, the
// conversion to 44100 Hz stereo, and the WAVE file other programs read.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "app/capture/capture_audio.h"
#include "base/sys.h"
#include "tests/common/ogg_encode.h"
#include "tests/common/scratch.h"
#include "zss/vorbis.h"

namespace {
// Reads a little-endian 32-bit value at byte offset at. The top byte is widened to uint32_t before
// the shift by 24, so a byte of 0x80 or more is not shifted through a signed int. For example, the
// bytes 0C 00 00 00 give 12.
uint32_t U32(const std::string& b, size_t at) {
    return (unsigned char)b[at] | (unsigned char)b[at + 1] << 8 | (unsigned char)b[at + 2] << 16 |
           (uint32_t)(unsigned char)b[at + 3] << 24;
}
uint16_t U16(const std::string& b, size_t at) {
    return (uint16_t)((unsigned char)b[at] | (unsigned char)b[at + 1] << 8);
}
} // namespace

// The expected samples are (from − 3750) × 44.1 with halves rounded up. For example, from 3755
// gives 5 ms × 44.1 = 220.5, which is expected as 221.
TEST(CaptureAudio, SpanStartsAtTheMusicTimeOfItsFirstFrame) {
    struct Case {
        int from;
        long long sample;
    } cases[] = {{3750, 0},          // the music starts with the clock
                 {7500, 165375},     // a pattern start: 3.75 s in
                 {3751, 44},         // 44.1
                 {3755, 221},        // 220.5 rounds up
                 {210000, 9095625}}; // the show's end
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        EXPECT_EQ(CaptureMusicStart(c.from), c.sample);
    }
}

TEST(CaptureAudio, StereoAt44100IsCutAndPaddedWithSilence) {
    // Ten stereo frames: left 100 + i, right -100 - i.
    std::vector<int16_t> pcm;
    for (int i = 0; i < 10; ++i) {
        pcm.push_back((int16_t)(100 + i));
        pcm.push_back((int16_t)(-100 - i));
    }
    // This asks for 5 frames starting at frame 7 of a 10-frame input. Frames 7, 8 and 9 are
    // copied, and the two frames past the input's end come back as silence.
    std::vector<int16_t> span = CaptureResampleSpan(pcm.data(), 10, 2, 44100, 7, 5);
    EXPECT_EQ(span, (std::vector<int16_t>{107, -107, 108, -108, 109, -109, 0, 0, 0, 0}));
    EXPECT_TRUE(CaptureResampleSpan(pcm.data(), 10, 2, 44100, 3, 0).empty());
}

TEST(CaptureAudio, MonoIsDoubledAndOtherRatesResampled) {
    std::vector<int16_t> mono = {0, 1000, 2000, -2000};
    // 22050 Hz: every other output sample falls between two input samples.
    std::vector<int16_t> span = CaptureResampleSpan(mono.data(), 4, 1, 22050, 0, 8);
    // Output frame k sits at input position k/2. Frame 5 lies halfway between 2000 and −2000,
    // which gives 0. Frame 7 lies halfway between −2000 and the silence past the end, which gives
    // −1000.
    EXPECT_EQ(span, (std::vector<int16_t>{0, 0, 500, 500, 1000, 1000, 1500, 1500, 2000, 2000, 0, 0,
                                          -2000, -2000, -1000, -1000}));
    // Starting mid-way through the span keeps the same positions.
    std::vector<int16_t> later = CaptureResampleSpan(mono.data(), 4, 1, 22050, 3, 2);
    // Positions are counted from the start of the music, not the span. Output frame 3 is still
    // input position 1.5, which gives 1500.
    EXPECT_EQ(later, (std::vector<int16_t>{1500, 1500, 2000, 2000}));
    // 88200 Hz: every second input sample.
    std::vector<int16_t> fast = {10, 11, 20, 21, 30, 31};
    // Output frame k reads input frame 2k. Frame 3 would read input frame 6, which lies past the
    // end, so it is silent.
    EXPECT_EQ(CaptureResampleSpan(fast.data(), 6, 1, 88200, 0, 4),
              (std::vector<int16_t>{10, 10, 20, 20, 30, 30, 0, 0}));
}

// Six samples are three stereo frames. The file is a 44-byte header plus 12 data bytes, and the
// RIFF size counts everything after its first 8 bytes, so 36 + 12.
TEST(CaptureAudio, WaveFileHoldsThePcmAsWritten) {
    const std::string dir = testcommon::MakeTempDir("varlings-wav");
    const std::string path = dir + "/a.wav";
    std::vector<int16_t> stereo = {1, -1, 256, -32768, 32767, 0};
    std::string error;
    ASSERT_TRUE(vcapWriteWav(path, stereo, &error)) << error;
    const std::string b = testcommon::ReadFile(path);
    ASSERT_EQ(b.size(), 44u + 12u);
    EXPECT_EQ(b.substr(0, 4), "RIFF");
    EXPECT_EQ(U32(b, 4), 36u + 12u);
    EXPECT_EQ(b.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(U32(b, 16), 16u);
    EXPECT_EQ(U16(b, 20), 1); // PCM
    EXPECT_EQ(U16(b, 22), 2); // channels
    EXPECT_EQ(U32(b, 24), 44100u);
    EXPECT_EQ(U32(b, 28), 44100u * 4);
    EXPECT_EQ(U16(b, 32), 4);
    EXPECT_EQ(U16(b, 34), 16);
    EXPECT_EQ(b.substr(36, 4), "data");
    EXPECT_EQ(U32(b, 40), 12u);
    // The samples are stored little-endian. For example, −32768 is stored as 00 80 and 32767 as FF
    // 7F.
    EXPECT_EQ(b.substr(44), std::string("\x01\x00\xff\xff\x00\x01\x00\x80\xff\x7f\x00\x00", 12));

    // Writing into a folder that does not exist fails, and the error names the path.
    EXPECT_FALSE(vcapWriteWav(dir + "/missing/a.wav", stereo, &error));
    EXPECT_NE(error.find("missing/a.wav"), std::string::npos) << error;
    testcommon::RemoveTree(dir);
}

namespace {
// Writes an Ogg Vorbis file of a different tone on each channel.
bool WriteTone(const std::string& path, int channels, int rate, int frames) {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) return false;
    const bool ok = testcommon::EncodeVorbis(
        channels, rate, 0.4f, 77, frames,
        [rate](int frame, int channel) {
            // The left channel gets 330 Hz and each further channel 110 Hz more, each at 0.6 of
            // full scale.
            return (float)(0.6 * std::sin(2.0 * M_PI * (330 + 110 * channel) * frame / rate));
        },
        [out](const unsigned char* bytes, long size) {
            // A chunk counts as written only if every byte of it reached the file.
            return std::fwrite(bytes, 1, (size_t)size, out) == (size_t)size;
        });
    // The file is closed even when encoding failed. The encoder's result is checked only after
    // fclose.
    return std::fclose(out) == 0 && ok;
}

// The span as the whole decoded music, cut and resampled in memory.
std::vector<int16_t> WholeDecodeSpan(const std::string& music, const CaptureOptions& options) {
    Vorbis_t* stream = Vorbis_Open(music.c_str());
    if (!stream) return {};
    int length = 0;
    void* pcm = Vorbis_Decode(stream, &length);
    // The channel count and rate are read before Vorbis_Close, because the stream is not used
    // after closing.
    const int channels = stream->channels, rate = stream->rate;
    Vorbis_Close(stream);
    std::vector<int16_t> span = CaptureResampleSpan(
        static_cast<const int16_t*>(pcm), length / 2 / channels, channels, rate,
        CaptureMusicStart(options.from), vcapAudioSample(options, vcapFrameCount(options)));
    SYS_MemFree(&pcm);
    return span;
}
} // namespace

TEST(CaptureAudio, SpanDecodedPieceByPieceEqualsTheWholeMusicDecoded) {
    const std::string dir = testcommon::MakeTempDir("varlings-span");
    struct Case {
        int channels, rate, frames, from, to, fps;
        bool damaged = false; // bytes overwritten near the end of the file
    } cases[] = {
        {2, 44100, 3 * 44100, 3750, 9000, 30},       // runs past the music's end into silence
        {2, 44100, 3 * 44100, 5100, 6000, 60},       // starts mid-way, ends inside the music
        {1, 22050, 2 * 22050, 3750, 7000, 25},       // mono, resampled up
        {2, 48000, 2 * 48000, 4000, 5800, 24},       // resampled down
        {2, 44100, 3 * 44100, 3750, 9000, 30, true}, // decoding stops where the data is bad
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.channels) + " channels at " + std::to_string(c.rate) +
                     ", from " + std::to_string(c.from));
        const std::string music = dir + "/m" + std::to_string(c.rate) + ".ogg";
        ASSERT_TRUE(WriteTone(music, c.channels, c.rate, c.frames));
        // This overwrites 400 bytes starting 85% of the way into the file. Both decoding paths
        // must then stop at the same place.
        if (c.damaged) {
            std::string bytes = testcommon::ReadFile(music);
            for (size_t k = bytes.size() * 85 / 100; k < bytes.size() * 85 / 100 + 400; ++k)
                bytes[k] = (char)0x55;
            std::FILE* f = std::fopen(music.c_str(), "wb");
            ASSERT_NE(f, nullptr);
            std::fwrite(bytes.data(), 1, bytes.size(), f);
            std::fclose(f);
        }
        CaptureOptions options;
        options.from = c.from;
        options.to = c.to;
        options.fps = c.fps;
        const std::vector<int16_t> expected = WholeDecodeSpan(music, options);
        // The span is always stereo, so there are two int16 values per frame.
        ASSERT_EQ(expected.size(), (size_t)vcapAudioSample(options, vcapFrameCount(options)) * 2);

        const std::string wav = dir + "/span.wav";
        std::string error;
        ASSERT_TRUE(CaptureWriteSpanAudio(options, music.c_str(), wav, &error)) << error;
        const std::string b = testcommon::ReadFile(wav);
        // The expected size is the 44-byte header plus 2 bytes per int16 sample.
        ASSERT_EQ(b.size(), 44 + 2 * expected.size());
        EXPECT_EQ(U32(b, 40), 2 * expected.size());
        size_t differ = 0, audible = 0;
        for (size_t i = 0; i < expected.size(); ++i) {
            const int16_t got = (int16_t)U16(b, 44 + 2 * i);
            if (got != expected[i]) ++differ;
            if (std::abs(got) > 1000) ++audible;
        }
        EXPECT_EQ(differ, 0u);
        // Requiring more than a fifth of the samples above 1000 rules out two matching runs of
        // silence.
        EXPECT_GT(audible, expected.size() / 5); // the tone is there, not silence
    }
    testcommon::RemoveTree(dir);
}

// Text that merely starts with "OggS" is not a Vorbis stream. The call must fail with the message
// and create no WAVE file.
TEST(CaptureAudio, MusicThatCannotBeDecodedLeavesNoFile) {
    const std::string dir = testcommon::MakeTempDir("varlings-span");
    const std::string music = dir + "/broken.ogg", wav = dir + "/span.wav";
    std::FILE* f = std::fopen(music.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("OggS but not really a Vorbis stream", f);
    std::fclose(f);
    CaptureOptions options;
    options.from = 3750;
    options.to = 5000;
    options.fps = 30;
    std::string error;
    EXPECT_FALSE(CaptureWriteSpanAudio(options, music.c_str(), wav, &error));
    EXPECT_NE(error.find("Unable to load music."), std::string::npos) << error;
    EXPECT_FALSE(std::ifstream(wav).good());
    testcommon::RemoveTree(dir);
}
