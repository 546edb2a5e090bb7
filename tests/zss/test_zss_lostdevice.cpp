// The output device going away while the music plays: OpenAL Soft's wave
// writer writes into /dev/full, fails on its first write and reports the
// device disconnected, as a pulled-out sound card does. The player must end
// (state "ended", the thread gone) and say so once, and the program must go
// on: nothing hangs, nothing spins on a source that can never play again.

#include "tests/zss/audio_util.h"
#include "zss/zss.h"

#include "base/sys.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

using namespace zsstest;

TEST(ZssLostDevice, MusicEndsAndTheProgramGoesOnWithoutSound) {
    const std::string conf = "/tmp/varlings-zss-lost-" + std::to_string(getpid()) + ".conf";
    std::ofstream(conf) << "[general]\ndrivers=wave\nchannels=stereo\nsample-type=int16\n"
                        << "[wave]\nfile=/dev/full\n";
    setenv("ALSOFT_CONF", conf.c_str(), 1);
    setenv("ALSOFT_DRIVERS", "wave", 1);
    static char arg0[] = "test_zss_lostdevice";
    static char* argv[] = {arg0, nullptr};
    ASSERT_EQ(SYS_BaseInit(nullptr, 1, argv, nullptr), 0);
    const std::string dir = TempDir("varlings-zss-lost");
    const std::string tone = dir + "/tone.ogg";
    ASSERT_TRUE(EncodeTone(tone, 2, 44100, 3.0, {440, 660}));

    ASSERT_EQ(ZSS_Init(ZSS_MODE_STEREO | ZSS_RATE_44100), 0);
    ZSS_Music_t* music = ZSS_NewMusic(0, tone.c_str(), 0);
    ASSERT_NE(music, nullptr);
    // Looping: without the lost device the stream would never end.
    ZSS_SetMusicLoop(music, 1);
    ASSERT_EQ(ZSS_PlayMusic(music), 0);
    EXPECT_TRUE(WaitFor([&] { return music->state.load() == ZSS_MUSIC_ENDED; }, 10.0))
        << "state " << music->state.load();
    EXPECT_EQ(music->running.load(), 0);
    EXPECT_EQ(ZSS_FreeMusic(music), 0);
    EXPECT_EQ(ZSS_Done(), 0);
    SYS_BaseDone();
    std::remove(conf.c_str());
    std::filesystem::remove_all(dir);
}

} // namespace
