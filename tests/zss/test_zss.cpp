// Sound system with real audio: OpenAL Soft's wave writer is the output
// device, so what the player thread queues ends up in a wave file that the
// tests read back and measure (frequency, duration, dropouts, level).

#include "tests/zss/audio_util.h"
#include "zss/zss.h"

#include "base/sys.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <thread>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace zsstest;

// Set by SetUpTestSuite from UseWaveOutput. TearDownTestSuite derives the .conf path from it.
std::string g_wave; // where the wave writer puts the output
std::string g_dir;  // the tests' Ogg files

// Recorded by RecordError and cleared in SetUp. Tests compare them with the code and text that a
// failed open reports.
int g_callback_code = 0;
std::string g_callback_text;
void RecordError(int code, const char* text) {
    g_callback_code = code;
    g_callback_text = text ? text : "";
}

void Sleep(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

class ZssTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // Runs before SYS_BaseInit and before any OpenAL call, so OpenAL Soft finds the
        // wave-writer configuration when it starts.
        g_wave = UseWaveOutput("varlings-zss");
        static char arg0[] = "test_zss";
        static char* argv[] = {arg0, nullptr};
        ASSERT_EQ(SYS_BaseInit(nullptr, 1, argv, nullptr), 0);
        g_dir = TempDir("varlings-zss");
    }
    static void TearDownTestSuite() {
        SYS_BaseDone();
        std::remove(g_wave.c_str());
        // The config path is the wave path with its 4-character .wav suffix replaced by .conf,
        // matching how UseWaveOutput built them.
        std::remove((g_wave.substr(0, g_wave.size() - 4) + ".conf").c_str());
        std::filesystem::remove_all(g_dir);
    }
    void SetUp() override {
        errSetCallback(RecordError);
        g_callback_code = 0;
        g_callback_text.clear();
    }
    void TearDown() override {
        errSetCallback(nullptr);
        // Closes the device even when a test failed early, so the next ZSS_Init starts from a
        // closed device. Output may already have closed it.
        ZSS_Done();
    }

    // Opens the device and a stream of the file; null (with the test failed)
    // when either step fails.
    static ZSS_Music_t* OpenMusic(const std::string& path) {
        // EXPECT is used rather than ASSERT because ASSERT_* works only in functions returning
        // void. Callers check the null result themselves.
        EXPECT_EQ(ZSS_Init(ZSS_MODE_STEREO | ZSS_RATE_44100), 0);
        ZSS_Music_t* music = ZSS_NewMusic(0, path.c_str(), 0);
        EXPECT_NE(music, nullptr) << "last error " << errGetLastError();
        return music;
    }

    // An encoded tone file in the test directory.
    static std::string Tone(const std::string& name, int channels, double seconds,
                            std::vector<double> hz = {440}) {
        std::string path = g_dir + "/" + name;
        // Every tone is encoded at 44100 Hz, the rate the position and time checks count in.
        EXPECT_TRUE(EncodeTone(path, channels, 44100, seconds, hz)) << path;
        return path;
    }

    // Closes the device (which completes the wave file) and reads it.
    static Wave Output() {
        // The wave writer fills in the chunk sizes when the device closes, so the file is read
        // only after ZSS_Done.
        ZSS_Done();
        Wave wave;
        std::string why;
        EXPECT_TRUE(ReadWave(g_wave, &wave, &why)) << why;
        return wave;
    }

    static bool WaitState(ZSS_Music_t* music, int state, double seconds) {
        // Polls the state every 2 ms through WaitFor until it equals state or the time runs out.
        return WaitFor([&] { return ZSS_GetMusicState(music) == state; }, seconds);
    }
};

// Bytes a fill of stereo 16-bit PCM holds, and the time it covers at 44100 Hz.
const int kFill = ZSS_MUSIC_FILL_BYTES;
int FillMs(int start_frames) {
    // A fill covers kFill / 4 stereo 16-bit frames, and the comments below give 8192 frames per
    // fill. So FillMs(8820) = 17012 * 1000 / 44100, truncated to 385.
    return (int)((start_frames + kFill / 4) * 1000.0 / 44100.0);
}

TEST_F(ZssTest, InitChecksTheModeAndConfiguresTheContext) {
    struct Case {
        int mode;
        int result;
        int error;
        int rate;
    };
    // Each case is {mode, result, last error, device rate}. The refused modes must leave no
    // current context.
    const Case cases[] = {
        {0x203, 0, 0, 44100}, {0x101, 0, 0, 11025}, {0x204, 0, 0, 48000}, {0x303, -1, 10, 0},
        {0x003, -1, 10, 0},   {0x200, -1, 10, 0},   {0x207, -1, 10, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode 0x" << std::hex << c.mode);
        // Cleared each round, so an accepted mode is checked for error 0 even after a refusal.
        errClear();
        ASSERT_EQ(ZSS_Init(c.mode), c.result);
        EXPECT_EQ(errGetLastError(), c.error);
        if (c.result == 0) {
            ALCcontext* context = alcGetCurrentContext();
            ASSERT_NE(context, nullptr);
            ALCint rate = 0;
            alcGetIntegerv(alcGetContextsDevice(context), ALC_FREQUENCY, 1, &rate);
            EXPECT_EQ(rate, c.rate);
        } else {
            EXPECT_EQ(alcGetCurrentContext(), nullptr);
        }
        // ZSS_Done returns 0 whether or not the init before it succeeded.
        EXPECT_EQ(ZSS_Done(), 0);
        EXPECT_EQ(alcGetCurrentContext(), nullptr);
    }

    // A second start while the device is open is refused and keeps the first.
    ASSERT_EQ(ZSS_Init(ZSS_MODE_STEREO | ZSS_RATE_44100), 0);
    ALCcontext* first = alcGetCurrentContext();
    EXPECT_EQ(ZSS_Init(ZSS_MODE_STEREO | ZSS_RATE_44100), -1);
    EXPECT_EQ(errGetLastError(), 10);
    EXPECT_EQ(alcGetCurrentContext(), first);
}

TEST_F(ZssTest, StereoToneComesOutWholeAtItsFrequencies) {
    std::string path = Tone("stereo.ogg", 2, 1.5, {440, 660});
    ZSS_Music_t* music = OpenMusic(path);
    ASSERT_NE(music, nullptr);
    EXPECT_EQ(music->format, 0x1103);
    EXPECT_EQ(ZSS_GetMusicState(music), 0);
    EXPECT_EQ(ZSS_GetMusicLoop(music), 0);

    ASSERT_EQ(ZSS_PlayMusic(music), 0);
    // State 1 right after PlayMusic. This test later sees 3 once the stream has played out, and 0
    // after the stop.
    EXPECT_EQ(ZSS_GetMusicState(music), 1);
    // Without loop the player ends by itself once the stream has played out.
    ASSERT_TRUE(WaitState(music, 3, 5.0)) << ZSS_GetMusicState(music);
    // 1.5 s at 44100 Hz is 66150 frames of 4 bytes.
    EXPECT_EQ(ZSS_GetMusicPos(music), 66150 * 4);
    EXPECT_EQ(ZSS_StopMusic(music), 0);
    EXPECT_EQ(ZSS_GetMusicState(music), 0);
    EXPECT_EQ(ZSS_FreeMusic(music), 0);

    Wave wave = Output();
    ASSERT_EQ(wave.channels, 2);
    Span loud = LoudSpan(wave, 0.1f);
    ASSERT_GE(loud.first, 0) << "nothing was heard";
    // The tail still queued at the end of the stream is played, not dropped.
    EXPECT_NEAR(loud.seconds(wave.rate), 1.5, 0.06);
    // rate / 20 frames (50 ms, 2205 at 44100 Hz) are trimmed from each end, so the onset and
    // cutoff stay out of the crossing count.
    int from = loud.first + wave.rate / 20, to = loud.last - wave.rate / 20;
    EXPECT_NEAR(ToneFrequency(wave, 0, from, to), 440.0, 2.0);
    EXPECT_NEAR(ToneFrequency(wave, 1, from, to), 660.0, 2.0);
    // The 0.5-amplitude tone has an RMS far above 0.05. A result under 10 ms allows at most one
    // quiet 5 ms window.
    EXPECT_LT(LongestDropoutMs(wave, loud.first, loud.last, 0.05), 10.0);
}

TEST_F(ZssTest, MonoStreamPlaysOnBothOutputChannels) {
    // A mono fill holds 16384 frames: 2 s is more than four fills.
    std::string path = Tone("mono.ogg", 1, 2.0);
    ZSS_Music_t* music = OpenMusic(path);
    ASSERT_NE(music, nullptr);
    EXPECT_EQ(music->format, 0x1101);
    ASSERT_EQ(ZSS_PlayMusic(music), 0);
    ASSERT_TRUE(WaitState(music, 3, 5.0));
    // 2 s of mono is 88200 frames of 2 bytes.
    EXPECT_EQ(ZSS_GetMusicPos(music), 88200 * 2);
    ZSS_FreeMusic(music);

    Wave wave = Output();
    Span loud = LoudSpan(wave, 0.1f);
    ASSERT_GE(loud.first, 0) << "nothing was heard";
    EXPECT_NEAR(loud.seconds(wave.rate), 2.0, 0.06);
    int from = loud.first + wave.rate / 20, to = loud.last - wave.rate / 20;
    // The output file is stereo, so the mono tone must appear on each output channel.
    for (int channel = 0; channel < wave.channels; ++channel)
        EXPECT_NEAR(ToneFrequency(wave, channel, from, to), 440.0, 2.0) << channel;
}

TEST_F(ZssTest, RefusedStreams) {
    std::string six = g_dir + "/six.ogg";
    // 22050 Hz: libvorbisenc's 5.1 set-up for 44100 and 48000 Hz leaks a block,
    // which the leak checker of sanitizer builds would report against us.
    ASSERT_TRUE(EncodeTone(six, 6, 22050, 0.3, {440}));
    std::string text = g_dir + "/text.ogg";
    // Plain text under an .ogg name.
    std::ofstream(text) << "not a Vorbis stream\n";
    std::string missing_dir = g_dir + "/empty";
    // An empty directory, used as the working directory so the relative name music.ogg has no
    // file.
    ASSERT_EQ(mkdir(missing_dir.c_str(), 0700), 0);

    ASSERT_EQ(ZSS_Init(ZSS_MODE_STEREO | ZSS_RATE_44100), 0);
    struct Case {
        const char* what;
        int kind;
        std::string name;
        int from_memory;
        int error;
        int callback; // code the error callback receives, 0 for none
    };
    // Each case is {label, kind, name, from memory, last error, callback code}. Only the missing
    // file reaches the callback, which receives the name as passed.
    const Case cases[] = {
        {"six channels", 0, six, 0, 10, 0},
        {"kind other than a file", 1, text, 0, 10, 0},
        {"from memory", 0, six, 1, 16, 0},
        {"not Vorbis", 0, text, 0, 1, 0},
        {"missing music.ogg", 0, "music.ogg", 0, 1, 11},
    };
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(chdir(missing_dir.c_str()), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Reset per case, so a callback from an earlier case is not counted.
        g_callback_code = 0;
        EXPECT_EQ(ZSS_NewMusic(c.kind, c.name.c_str(), c.from_memory), nullptr);
        EXPECT_EQ(errGetLastError(), c.error);
        EXPECT_EQ(g_callback_code, c.callback);
        if (c.callback) {
            EXPECT_EQ(g_callback_text, "music.ogg");
        }
    }
    // A null name is refused with 10 as well.
    EXPECT_EQ(ZSS_NewMusic(0, nullptr, 0), nullptr);
    EXPECT_EQ(errGetLastError(), 10);
    // The working directory is restored before the device is closed, so later tests run in the
    // original directory.
    ASSERT_EQ(chdir(cwd), 0);

    // Without an open device no stream is made.
    ZSS_Done();
    std::string ok = Tone("ok.ogg", 2, 0.2);
    EXPECT_EQ(ZSS_NewMusic(0, ok.c_str(), 0), nullptr);
    EXPECT_EQ(errGetLastError(), 10);
}

TEST_F(ZssTest, LoopRestartsAtTheEndWithoutStopping) {
    std::string path = Tone("loop.ogg", 2, 0.8);
    ZSS_Music_t* music = OpenMusic(path);
    ASSERT_NE(music, nullptr);
    ASSERT_EQ(ZSS_SetMusicLoop(music, 1), 0);
    EXPECT_EQ(ZSS_GetMusicLoop(music), 1);
    ASSERT_EQ(ZSS_PlayMusic(music), 0);

    // wraps counts each time the reported time goes down, which happens when the decoder returns
    // to the start.
    int wraps = 0, last = 0;
    bool stayed_playing = true;
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(2500);
    // 2.5 s of polling every 2 ms covers about three plays of the 0.8 s tone.
    while (std::chrono::steady_clock::now() < until) {
        int now = ZSS_GetMusicTime(music);
        if (now < last) ++wraps;
        last = now;
        if (ZSS_GetMusicState(music) != 1) stayed_playing = false;
        Sleep(2);
    }
    EXPECT_TRUE(stayed_playing);
    EXPECT_GE(wraps, 2) << "the decoder went back to the start at each end";
    EXPECT_EQ(ZSS_StopMusic(music), 0);
    EXPECT_EQ(ZSS_GetMusicState(music), 0);
    ZSS_FreeMusic(music);

    Wave wave = Output();
    Span loud = LoudSpan(wave, 0.1f);
    ASSERT_GE(loud.first, 0) << "nothing was heard";
    // The tone must last more than 2.2 s of the 2.5 s, with no dropout at the restarts.
    EXPECT_GT(loud.seconds(wave.rate), 2.2);
    EXPECT_LT(LongestDropoutMs(wave, loud.first, loud.last, 0.05), 10.0);
    EXPECT_NEAR(ToneFrequency(wave, 0, loud.first, loud.last), 440.0, 2.0);
}

TEST_F(ZssTest, StreamTooShortForFourFillsNeverStarts) {
    // Four stereo fills hold 32768 frames; 0.5 s has fewer than three, 0.6 s
    // fills the fourth in part.
    struct Case {
        double seconds;
        bool heard;
    };
    const Case cases[] = {{0.5, false}, {0.6, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        std::string path = Tone("short.ogg", 2, c.seconds);
        ZSS_Music_t* music = OpenMusic(path);
        ASSERT_NE(music, nullptr);
        ASSERT_EQ(ZSS_PlayMusic(music), 0);
        EXPECT_TRUE(WaitState(music, 3, 3.0));
        // The decoder reaches the end in both cases, even when nothing is heard: 0.5 s gives 22050
        // * 4 = 88200 bytes.
        EXPECT_EQ(ZSS_GetMusicPos(music), (int)std::lround(c.seconds * 44100) * 4);
        if (!c.heard) Sleep(200); // let anything wrongly queued reach the output
        ZSS_FreeMusic(music);

        Wave wave = Output();
        Span loud = LoudSpan(wave, 0.1f);
        if (c.heard) {
            // 0.06 s of tolerance around the stream's length.
            EXPECT_NEAR(loud.seconds(wave.rate), c.seconds, 0.06);
        } else {
            EXPECT_EQ(loud.first, -1) << "heard " << loud.seconds(wave.rate) << " s";
        }
    }
}

TEST_F(ZssTest, SeeksMoveTheDecoderAtTheNextFill) {
    std::string path = Tone("seek.ogg", 2, 3.0);
    ZSS_Music_t* music = OpenMusic(path);
    ASSERT_NE(music, nullptr);

    // Requested while stopped: pending until the player's first fill.
    ASSERT_EQ(ZSS_SetMusicTime(music, 1000), 0);
    // The pending seek does not move the reported time until the player applies it.
    EXPECT_EQ(ZSS_GetMusicTime(music), 0);
    ASSERT_EQ(ZSS_PlayMusic(music), 0);
    ASSERT_TRUE(WaitFor([&] { return ZSS_GetMusicPos(music) != 0; }, 1.0));
    EXPECT_GE(ZSS_GetMusicPos(music), (44100 + kFill / 4) * 4) << "the first fill started at 1 s";
    // Waits until four fills from 1 s have been decoded, (44100 + 32768) * 4 bytes, before the
    // seek cases start.
    ASSERT_TRUE(
        WaitFor([&] { return ZSS_GetMusicPos(music) >= (44100 + 4 * kFill / 4) * 4; }, 1.0));

    struct Request {
        bool by_time;
        int value; // milliseconds or bytes
    };
    struct Case {
        const char* what;
        std::vector<Request> requests; // issued back to back
        int expect_frames;             // where the first fill after them starts
    };
    // expect_frames is where the next fill starts: 200 ms is 8820 frames, 300 ms is 13230, 400 ms
    // is 17640, and byte 176400 is frame 44100. Of two requests only the last counts, and a time
    // seek issued after a byte seek wins.
    const Case cases[] = {
        {"time seek back", {{true, 200}}, 8820},
        {"time seek to 0 rewinds", {{true, 0}}, 0},
        {"byte seek", {{false, 176400}}, 44100},
        {"a later request replaces an earlier one", {{true, 1500}, {true, 300}}, 13230},
        {"byte then time: the time seek is applied last", {{false, 0}, {true, 400}}, 17640},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const Request& r : c.requests)
            ASSERT_EQ(
                r.by_time ? ZSS_SetMusicTime(music, r.value) : ZSS_SetMusicPos(music, r.value), 0);
        // After that one fill, the position is kFill / 4 frames past the seek point; for 200 ms,
        // (8820 + 8192) * 4 = 68048 bytes.
        int expect_pos = (c.expect_frames + kFill / 4) * 4;
        EXPECT_TRUE(WaitFor([&] { return ZSS_GetMusicPos(music) == expect_pos; }, 1.5))
            << "position " << ZSS_GetMusicPos(music) << ", expected " << expect_pos;
        int time = ZSS_GetMusicTime(music);
        // The reported time must lie between the end of the first fill and the end of the second:
        // for 200 ms, from 385 to 571 ms.
        EXPECT_GE(time, FillMs(c.expect_frames));
        EXPECT_LE(time, FillMs(c.expect_frames + kFill / 4));
        // A seek leaves the player in state 1.
        EXPECT_EQ(ZSS_GetMusicState(music), 1);
    }
    ZSS_StopMusic(music);
    ZSS_FreeMusic(music);
}

// A seek "now" drops what was queued and refills from the new place before
// it returns, on the sample nearest the time; a paused stream stays paused
// there until it is resumed.
TEST_F(ZssTest, SeekNowRefillsAtOnceOnTheSampleAndKeepsAPause) {
    std::string path = Tone("seeknow.ogg", 2, 3.0);
    ZSS_Music_t* music = OpenMusic(path);
    ASSERT_NE(music, nullptr);
    ASSERT_EQ(ZSS_PlayMusic(music), 0);
    // Waits until four fills have been decoded before the immediate seeks.
    ASSERT_TRUE(WaitFor([&] { return ZSS_GetMusicPos(music) >= 4 * kFill; }, 2.0));

    const int queued = ZSS_MUSIC_BUFFERS * kFill / 4; // frames of four fills
    struct Case {
        int ms, sample; // round(ms * 44.1)
    } cases[] = {{1000, 44100}, {7, 309}, {0, 0}, {2001, 88244}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ms);
        ASSERT_EQ(ZSS_SeekMusicNow(music, c.ms), 0);
        // Already decoded from there when the call returns.
        EXPECT_EQ(ZSS_GetMusicPos(music), (c.sample + queued) * 4);
    }

    // Samples the position, waits 500 ms, and reports whether it stayed the same.
    auto holds = [&] {
        int before = ZSS_GetMusicPos(music);
        Sleep(500);
        return ZSS_GetMusicPos(music) == before;
    };
    ASSERT_EQ(ZSS_PauseMusic(music), 0);
    Sleep(100);
    // 500 ms is frame 22050; the four fills are decoded from there while the stream stays paused.
    ASSERT_EQ(ZSS_SeekMusicNow(music, 500), 0);
    EXPECT_EQ(ZSS_GetMusicPos(music), (22050 + queued) * 4);
    EXPECT_TRUE(holds()) << "the seek resumed a paused stream";
    // A second PauseMusic resumes the stream, as the pause test below also shows.
    ASSERT_EQ(ZSS_PauseMusic(music), 0);
    EXPECT_TRUE(WaitFor([&] { return ZSS_GetMusicPos(music) > (22050 + queued) * 4; }, 1.0))
        << "not resumed";

    // A negative time is refused with 10. A null stream returns -1.
    EXPECT_EQ(ZSS_SeekMusicNow(music, -1), -1);
    EXPECT_EQ(errGetLastError(), 10);
    EXPECT_EQ(ZSS_SeekMusicNow(nullptr, 0), -1);
    ZSS_StopMusic(music);
    ZSS_FreeMusic(music);
}

TEST_F(ZssTest, PauseHoldsTheStreamAndPlayOrPauseResumesIt) {
    std::string path = Tone("pause.ogg", 2, 3.0);
    ZSS_Music_t* music = OpenMusic(path);
    ASSERT_NE(music, nullptr);
    ASSERT_EQ(ZSS_SetMusicLoop(music, 1), 0);
    ASSERT_EQ(ZSS_PlayMusic(music), 0);
    ASSERT_TRUE(WaitFor([&] { return ZSS_GetMusicPos(music) > 4 * kFill; }, 2.0));

    auto holds = [&] {
        Sleep(100); // a refill already under way may still land
        int before = ZSS_GetMusicPos(music);
        Sleep(500); // more than two fills' worth of playing time
        return ZSS_GetMusicPos(music) == before;
    };
    // True once the position changes within 1 s.
    auto advances = [&] {
        int before = ZSS_GetMusicPos(music);
        return WaitFor([&] { return ZSS_GetMusicPos(music) != before; }, 1.0);
    };

    ASSERT_EQ(ZSS_PauseMusic(music), 0);
    // The state reads 2 both after the pausing call and after the resuming one.
    EXPECT_EQ(ZSS_GetMusicState(music), 2);
    EXPECT_TRUE(holds()) << "paused";
    ASSERT_EQ(ZSS_PauseMusic(music), 0); // a second pause starts it again
    EXPECT_EQ(ZSS_GetMusicState(music), 2);
    EXPECT_TRUE(advances()) << "resumed by pause";
    ASSERT_EQ(ZSS_PauseMusic(music), 0);
    EXPECT_TRUE(holds()) << "paused again";
    int paused_at = ZSS_GetMusicPos(music);
    ASSERT_EQ(ZSS_PlayMusic(music), 0); // resumes the same player
    EXPECT_EQ(ZSS_GetMusicState(music), 1);
    // The audio already queued plays on; a fresh player would have refilled
    // all four buffers at once.
    Sleep(120);
    EXPECT_LT(ZSS_GetMusicPos(music) - paused_at, 3 * kFill);
    EXPECT_TRUE(advances()) << "resumed by play";

    ZSS_StopMusic(music);
    ZSS_FreeMusic(music);
    Wave wave = Output();
    Span loud = LoudSpan(wave, 0.1f);
    ASSERT_GE(loud.first, 0);
    // Two pauses of about 0.6 s each show as dropouts in the tone.
    EXPECT_GT(LongestDropoutMs(wave, loud.first, loud.last, 0.05), 400.0);
}

TEST_F(ZssTest, PlayerRestartsASourceThatRanDry) {
    std::string path = Tone("starve.ogg", 2, 3.0);
    ZSS_Music_t* music = OpenMusic(path);
    ASSERT_NE(music, nullptr);
    ASSERT_EQ(ZSS_SetMusicLoop(music, 1), 0);
    ASSERT_EQ(ZSS_PlayMusic(music), 0);
    ASSERT_TRUE(WaitFor([&] { return ZSS_GetMusicPos(music) > 4 * kFill; }, 2.0));

    // Holding the stream's mutex starves the player for longer than the
    // 0.74 s it keeps queued, so the source runs out and stops.
    auto start = std::chrono::steady_clock::now();
    SYS_MutexLock(music->mutex);
    Sleep(1000);
    SYS_MutexUnlock(music->mutex);
    Sleep(1000);
    // played is the wall time since the lock was taken, about 2 s; the loud span must cover nearly
    // all of it.
    double played = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The player is still in state 1 after the source ran dry.
    EXPECT_EQ(ZSS_GetMusicState(music), 1);
    ZSS_StopMusic(music);
    ZSS_FreeMusic(music);

    Wave wave = Output();
    Span loud = LoudSpan(wave, 0.1f);
    ASSERT_GE(loud.first, 0);
    // With 0.74 s queued and the lock held for 1 s, the expected gap is about 0.26 s, well over
    // 150 ms.
    EXPECT_GT(LongestDropoutMs(wave, loud.first, loud.last, 0.05), 150.0) << "no starvation";
    // Sound resumed after the dropout and ran until the stop.
    EXPECT_GT(loud.seconds(wave.rate), played - 0.3);
}

TEST_F(ZssTest, EndedStreamPlaysAgainFromAPendingSeekAtTheNewGain) {
    std::string path = Tone("again.ogg", 2, 0.8);
    ZSS_Music_t* music = OpenMusic(path);
    ASSERT_NE(music, nullptr);
    EXPECT_FLOAT_EQ(ZSS_GetMusicVolume(music), 1.0f);
    ASSERT_EQ(ZSS_PlayMusic(music), 0);
    ASSERT_TRUE(WaitState(music, 3, 4.0));

    // Paused after its end, then played: a new player starts from the end,
    // finds nothing left to play and ends at once.
    ASSERT_EQ(ZSS_PauseMusic(music), 0);
    EXPECT_EQ(ZSS_GetMusicState(music), 2);
    ASSERT_EQ(ZSS_PlayMusic(music), 0);
    ASSERT_TRUE(WaitState(music, 3, 1.0));
    // Leaves a silent gap between the two bursts, which the split search below looks for.
    Sleep(300);

    ASSERT_EQ(ZSS_SetMusicVolume(music, 0.5f), 0);
    // A pending seek to the start, applied at the new player's first fill.
    ASSERT_EQ(ZSS_SetMusicTime(music, 0), 0);
    ASSERT_EQ(ZSS_PlayMusic(music), 0);
    EXPECT_EQ(ZSS_GetMusicState(music), 1);
    ASSERT_TRUE(WaitState(music, 3, 4.0));
    ZSS_StopMusic(music);
    ZSS_FreeMusic(music);

    // Two bursts of 0.8 s; the second at half the level of the first.
    Wave wave = Output();
    // The lower threshold 0.05 still catches the half-level burst, whose peak is about 0.25.
    Span all = LoudSpan(wave, 0.05f);
    ASSERT_GE(all.first, 0);
    int split = -1;
    // 10 ms windows (441 frames at 44100 Hz). The first window inside the loud span whose peak on
    // channel 0 stays under 0.01 marks the gap.
    int window = wave.rate / 100;
    for (int f = all.first; f + window < all.last && split < 0; f += window) {
        float peak = 0.0f;
        for (int i = f; i < f + window; ++i)
            peak = std::max(peak, std::fabs(wave.at(i, 0)));
        if (peak < 0.01f) split = f;
    }
    // split stays -1 when no quiet window was found.
    ASSERT_GT(split, 0) << "one burst only";
    auto peak_of = [&](int first, int last) {
        float peak = 0.0f;
        for (int f = first; f < last; ++f)
            peak = std::max(peak, std::fabs(wave.at(f, 0)));
        return peak;
    };
    // The second range ends at all.last + 1 because peak_of excludes its end.
    float first = peak_of(all.first, split), second = peak_of(split, all.last + 1);
    ASSERT_GT(first, 0.2f);
    EXPECT_NEAR(second / first, 0.5, 0.05);
    // Covers both bursts and the gap between them. 0.5 s of slack allows for the time before the
    // second player starts.
    EXPECT_NEAR(all.seconds(wave.rate), 0.8 + 0.3 + 0.8, 0.5);
}

TEST_F(ZssTest, VolumeOutsideZeroToOneIsRefused) {
    std::string path = Tone("volume.ogg", 2, 0.2);
    ZSS_Music_t* music = OpenMusic(path);
    ASSERT_NE(music, nullptr);
    ASSERT_EQ(ZSS_SetMusicVolume(music, 0.25f), 0);
    // The accepted gains come first, so the 10 left by a refusal is never checked against a later
    // 0. NaN fails both comparisons and counts as refused.
    const float gains[] = {0.0f, 1.0f, 0.6f, 1.5f, -0.1f, std::numeric_limits<float>::quiet_NaN()};
    float current = 0.25f;
    for (float gain : gains) {
        SCOPED_TRACE(gain);
        bool valid = gain >= 0.0f && gain <= 1.0f;
        EXPECT_EQ(ZSS_SetMusicVolume(music, gain), valid ? 0 : -1);
        EXPECT_EQ(errGetLastError(), valid ? 0 : 10);
        if (valid) current = gain;
        // A refused gain leaves the previous gain in place.
        EXPECT_FLOAT_EQ(ZSS_GetMusicVolume(music), current);
    }
    ZSS_FreeMusic(music);
}

TEST_F(ZssTest, StoppingAStreamThatNeverPlayed) {
    std::string path = Tone("idle.ogg", 2, 0.2);
    ZSS_Music_t* music = OpenMusic(path);
    ASSERT_NE(music, nullptr);
    EXPECT_EQ(ZSS_StopMusic(music), 0);
    EXPECT_EQ(errGetLastError(), 10) << "the kill of the absent player thread";
    EXPECT_EQ(ZSS_GetMusicState(music), 0);
    // No player thread was ever created.
    EXPECT_EQ(music->thread, nullptr);
    EXPECT_EQ(ZSS_FreeMusic(music), 0);
}

TEST_F(ZssTest, LogFollowsTheStreamsLife) {
    std::string log = g_dir + "/zss.log";
    std::remove(log.c_str());
    // Log output goes to this file while SYS_DBG_ON is set.
    ASSERT_EQ(SYS_DbgLogFile(log.c_str()), 0);
    SYS_DbgSetFlag(SYS_DBG_ON);

    std::string six = g_dir + "/six-log.ogg";
    ASSERT_TRUE(EncodeTone(six, 6, 22050, 0.3, {440}));
    std::string path = Tone("logged.ogg", 2, 0.8);
    std::string missing = g_dir + "/missing.ogg";
    ASSERT_EQ(ZSS_Init(ZSS_MODE_STEREO | ZSS_RATE_44100), 0);
    // The four opens run in the order the expected lines list them: from memory, missing file, six
    // channels, then the one that succeeds.
    EXPECT_EQ(ZSS_NewMusic(0, path.c_str(), 1), nullptr);
    EXPECT_EQ(ZSS_NewMusic(0, missing.c_str(), 0), nullptr);
    EXPECT_EQ(ZSS_NewMusic(0, six.c_str(), 0), nullptr);
    ZSS_Music_t* music = ZSS_NewMusic(0, path.c_str(), 0);
    ASSERT_NE(music, nullptr);
    ASSERT_EQ(ZSS_PlayMusic(music), 0);
    EXPECT_TRUE(WaitState(music, 3, 4.0));
    ZSS_FreeMusic(music);
    ZSS_Done();
    // Logging is turned off before the file is read.
    SYS_DbgSetFlag(0);

    std::ifstream in(log);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // In this order, each on a line of its own.
    const std::string expected[] = {
        "[zss][zss.cpp:*:ZSS_Init()] initialize...",
        "[zss][zss.cpp:*:ZSS_Init()]  - ALC version: 1.1",
        "[zss][zss.cpp:*:ZSS_Init()]  - AL speed of sound: 343.30",
        "[zss][mus][zss_music.cpp:*:ZSS_NewMusic()]  ! Sorry, loading from memory not implemented.",
        "[zss][mus][zss_music.cpp:*:ZSS_NewMusic()]  ! error when tried to loading vorbis file: " +
            missing + " -> 1",
        "[vorbis][vorbis.cpp:*:Vorbis_Open()]  - channels: 6",
        "[zss][mus][zss_music.cpp:*:ZSS_NewMusic()] [ZSS_NewMusic] too many channels (6)...",
        "[vorbis][vorbis.cpp:*:Vorbis_Open()] stream: " + path,
        "[vorbis][vorbis.cpp:*:Vorbis_Open()]  - channels: 2",
        "[vorbis][vorbis.cpp:*:Vorbis_Open()]  - rate: 44100Hz",
        "[vorbis][vorbis.cpp:*:Vorbis_Open()]  - size: 141120 bytes",
        "[zss][mus][zss_music.cpp:*:_ZSS_MusicPlayer()] [_ZSS_MusicPlayer] start playing...",
        "[zss][mus][zss_music.cpp:*:_ZSS_MusicPlayer()] [_ZSS_MusicPlayer] prefilled buffers: 4",
        "[zss][mus][zss_music.cpp:*:_ZSS_MusicPlayer()] [_ZSS_MusicPlayer] stop playing...",
        "[zss][mus][zss_music.cpp:*:ZSS_FreeMusic()] [ZSS_FreeMusic] freeing: " + path,
    };
    // from moves past each match, so the lines must appear in this order; other lines may come
    // between them.
    size_t from = 0;
    for (const std::string& line : expected) {
        SCOPED_TRACE(line);
        // "*" stands for the source line number.
        size_t star = line.find('*');
        // tail ends with a newline, so each expected text must end its line.
        std::string head = line.substr(0, star), tail = line.substr(star + 1) + "\n";
        size_t at = text.find(head, from);
        // A match needs at least one digit between head and tail, as in "[zss][zss.cpp:" then
        // "123" then ":ZSS_Init()] initialize...". Otherwise the search moves on to the next
        // occurrence of head.
        while (at != std::string::npos) {
            size_t digits = at + head.size();
            size_t end = text.find_first_not_of("0123456789", digits);
            if (end > digits && text.compare(end, tail.size(), tail) == 0) break;
            at = text.find(head, at + 1);
        }
        ASSERT_NE(at, std::string::npos) << "log:\n" << text;
        // Searching on from at + 1 still keeps the order, since the next line can only match after
        // this line's start.
        from = at + 1;
    }
}

TEST_F(ZssTest, NullStreamIsAnArgumentError) {
    // Each entry pairs a label with a call on a null stream. The float from ZSS_GetMusicVolume is
    // cast to int so it fits the same -1 check.
    const std::pair<const char*, std::function<int()>> calls[] = {
        {"play", [] { return ZSS_PlayMusic(nullptr); }},
        {"stop", [] { return ZSS_StopMusic(nullptr); }},
        {"pause", [] { return ZSS_PauseMusic(nullptr); }},
        {"free", [] { return ZSS_FreeMusic(nullptr); }},
        {"get pos", [] { return ZSS_GetMusicPos(nullptr); }},
        {"get time", [] { return ZSS_GetMusicTime(nullptr); }},
        {"set pos", [] { return ZSS_SetMusicPos(nullptr, 0); }},
        {"set time", [] { return ZSS_SetMusicTime(nullptr, 0); }},
        {"state", [] { return ZSS_GetMusicState(nullptr); }},
        {"set loop", [] { return ZSS_SetMusicLoop(nullptr, 1); }},
        {"get loop", [] { return ZSS_GetMusicLoop(nullptr); }},
        {"set volume", [] { return ZSS_SetMusicVolume(nullptr, 0.5f); }},
        {"get volume", [] { return (int)ZSS_GetMusicVolume(nullptr); }},
    };
    for (const auto& [what, call] : calls) {
        SCOPED_TRACE(what);
        // Cleared each round, so each 10 comes from that round's call.
        errClear();
        EXPECT_EQ(call(), -1);
        EXPECT_EQ(errGetLastError(), 10);
    }
}

} // namespace
