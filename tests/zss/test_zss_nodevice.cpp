// Sound system on a machine without audio output: OpenAL Soft is given no
// backend it knows, so no device can be opened. Everything must fail at once
// with an error, never hang, and leave nothing open.

#include "zss/zss.h"

#include "base/sys.h"

#include <AL/alc.h>
#include <gtest/gtest.h>

#include <cstdlib>

namespace {

class NoDeviceTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // Before the first OpenAL call of the process: OpenAL Soft reads its
        // driver list once.
        setenv("ALSOFT_DRIVERS", "no-such-backend", 1);
        setenv("ALSOFT_CONF", "/nonexistent/alsoft.conf", 1);
        static char arg0[] = "test_zss_nodevice";
        static char* argv[] = {arg0, nullptr};
        ASSERT_EQ(SYS_BaseInit(nullptr, 1, argv, nullptr), 0);
    }
    static void TearDownTestSuite() { SYS_BaseDone(); }
};

TEST_F(NoDeviceTest, InitFailsAndEverythingAfterItFailsCleanly) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE(attempt);
        EXPECT_EQ(ZSS_Init(ZSS_MODE_STEREO | ZSS_RATE_44100), -1);
        EXPECT_EQ(errGetLastError(), ZSS_ERR_DEVICE);
        EXPECT_EQ(alcGetCurrentContext(), nullptr);
        EXPECT_EQ(ZSS_NewMusic(0, "music.ogg", 0), nullptr);
        EXPECT_EQ(errGetLastError(), 10);
        EXPECT_EQ(ZSS_Done(), 0);
    }
}

} // namespace
