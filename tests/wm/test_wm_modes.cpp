// Display modes, screen saver and the exit guard on the test X server.
//
// The virtual server offers a single RandR mode (its screen size) and cannot
// be given others, so switching to another size is always refused there;
// asking for the desktop's size with other bits still goes through RandR
// (the screen keeps its depth), which lets the switch-and-restore path run,
// including its restore on exit and on a terminating signal.
#include <gtest/gtest.h>
// gtest before Xlib: Xlib's None macro would break gtest's headers.
#include <X11/extensions/Xrandr.h>
#include <signal.h>

#include <cstdlib>

#include "tests/wm/wm_test_util.h"

namespace {

class WmModesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!wmtest::VirtualScreen())
            GTEST_SKIP() << "switches display modes: run under scripts/with-display.sh with "
                            "VARLINGS_FORCE_XVFB=1";
        wmtest::StartBase();
        mark = wmtest::LogMark();
        ASSERT_EQ(wmInit(), 0);
    }
    void TearDown() override {
        if (wmtest::VirtualScreen()) wmDone();
    }
    size_t mark = 0;
    wmtest::User user;
};

struct RandrMode {
    int width, height;
};

// The primary output's modes as the server itself lists them.
std::vector<RandrMode> ServerModes(Display* dpy) {
    std::vector<RandrMode> out;
    Window root = DefaultRootWindow(dpy);
    XRRScreenResources* res = XRRGetScreenResourcesCurrent(dpy, root);
    if (!res) return out;
    RROutput output = XRRGetOutputPrimary(dpy, root);
    if (!output && res->noutput) output = res->outputs[0];
    XRROutputInfo* info = XRRGetOutputInfo(dpy, res, output);
    for (int i = 0; info && i < info->nmode; ++i)
        for (int m = 0; m < res->nmode; ++m)
            if (res->modes[m].id == info->modes[i])
                out.push_back({static_cast<int>(res->modes[m].width),
                               static_cast<int>(res->modes[m].height)});
    if (info) XRRFreeOutputInfo(info);
    XRRFreeScreenResources(res);
    return out;
}

TEST_F(WmModesTest, ModeListIsTheServersList) {
    std::vector<RandrMode> expected = ServerModes(user.dpy);
    ASSERT_FALSE(expected.empty());
    SYS_List_t* list = wmGetVideoModes();
    ASSERT_NE(list, nullptr);
    size_t i = 0;
    for (SYS_List_t* node = list; node; node = node->next, ++i) {
        WmVideoMode* mode = static_cast<WmVideoMode*>(node->data);
        ASSERT_LT(i, expected.size());
        EXPECT_EQ(mode->width, expected[i].width);
        EXPECT_EQ(mode->height, expected[i].height);
        EXPECT_EQ(mode->bits, 32);
        EXPECT_GE(mode->hz, 0.0f);
    }
    EXPECT_EQ(i, expected.size());
    for (SYS_List_t* node = list; node; node = node->next)
        SYS_MemFree(&node->data);
    SYS_ListRemove(list);
}

TEST_F(WmModesTest, DesktopModeIsLoggedAndAskingForItChangesNothing) {
    EXPECT_EQ(wmtest::LogLines("[wm][dm][dm.cpp:", mark).size(), 1u);
    EXPECT_EQ(wmtest::LogLines("] Screen size: 1920x1080 ", mark).size(), 1u);
    const int w = static_cast<int>(wmOptions(nullptr, WMOPT_DESKTOP_WIDTH, 0));
    const int h = static_cast<int>(wmOptions(nullptr, WMOPT_DESKTOP_HEIGHT, 0));
    const int bits = static_cast<int>(wmOptions(nullptr, WMOPT_DESKTOP_BITS, 0));
    const float hz = static_cast<float>(wmOptions(nullptr, WMOPT_DESKTOP_HZ, 0));
    const size_t before = wmtest::LogMark();
    EXPECT_EQ(wmSetVideoMode(w, h, bits, hz), 0);
    EXPECT_EQ(dmModeChanged(), 0);
    EXPECT_TRUE(wmtest::LogLines("switch to", before).empty());
    dmDone();
    EXPECT_TRUE(wmtest::LogLines("desktop mode restored", before).empty());
}

TEST_F(WmModesTest, ModeTheDisplayLacksIsRefused) {
    const size_t before = wmtest::LogMark();
    errClear();
    EXPECT_EQ(wmSetVideoMode(800, 600, 32, 0.0f), -1);
    EXPECT_EQ(errGetLastError(), WM_ERR_MODE);
    EXPECT_EQ(dmModeChanged(), 0);
    EXPECT_EQ(wmtest::LogLines("] switch to 800x600 (0.00Hz) 32 bits", before).size(), 1u);
    EXPECT_EQ(wmtest::LogLines("]  ! unable to switch to requested mode.", before).size(), 1u);
    // A rate the desktop's size is not offered at is refused too, and the
    // rate is asked for in whole Hz.
    EXPECT_EQ(wmSetVideoMode(1920, 1080, 32, 59.94f), -1);
    EXPECT_EQ(wmtest::LogLines("] switch to 1920x1080 (59.94Hz) 32 bits", before).size(), 1u);
    int w = 0, h = 0, x, y;
    ASSERT_TRUE(user.Geometry(DefaultRootWindow(user.dpy), &x, &y, &w, &h));
    EXPECT_EQ(w, 1920);
    EXPECT_EQ(h, 1080);
}

TEST_F(WmModesTest, SwitchThroughRandrIsRestoredByDmDone) {
    const size_t before = wmtest::LogMark();
    EXPECT_EQ(wmSetVideoMode(1920, 1080, 24, 0.0f), 0);
    EXPECT_EQ(dmModeChanged(), 1);
    EXPECT_EQ(wmtest::LogLines("24 bits requested, the screen keeps its 32.", before).size(), 1u);
    dmDone();
    EXPECT_EQ(dmModeChanged(), 0);
    EXPECT_EQ(wmtest::LogLines("[wm][dm][x11_dm.cpp:", before).size(), 2u);
    EXPECT_EQ(wmtest::LogLines("] desktop mode restored.", before).size(), 1u);
    // Nothing is left to restore a second time.
    dmDone();
    EXPECT_EQ(wmtest::LogLines("] desktop mode restored.", before).size(), 1u);
    std::vector<RandrMode> modes = ServerModes(user.dpy);
    ASSERT_FALSE(modes.empty());
    EXPECT_EQ(modes[0].width, 1920);
}

using WmModesDeathTest = WmModesTest;

TEST_F(WmModesDeathTest, ChangedModeIsRestoredOnTerminatingSignals) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        EXPECT_EXIT(
            {
                wmSetVideoMode(1920, 1080, 24, 0.0f);
                raise(sig);
                std::exit(0); // never reached
            },
            ::testing::KilledBySignal(sig), "desktop mode restored \\(signal [0-9]+\\)")
            << "signal " << sig;
    }
}

TEST_F(WmModesDeathTest, ChangedModeIsRestoredAtExit) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const size_t before = wmtest::LogMark();
    EXPECT_EXIT(
        {
            wmSetVideoMode(1920, 1080, 24, 0.0f);
            std::exit(3);
        },
        ::testing::ExitedWithCode(3), "");
    EXPECT_EQ(wmtest::LogLines("] desktop mode restored.", before).size(), 1u);
}

TEST_F(WmModesDeathTest, UnchangedModeLeavesNothingForTheExit) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const size_t before = wmtest::LogMark();
    EXPECT_EXIT(
        {
            wmSetVideoMode(800, 600, 32, 0.0f);
            raise(SIGTERM);
        },
        ::testing::KilledBySignal(SIGTERM), "^$");
    EXPECT_TRUE(wmtest::LogLines("desktop mode restored", before).empty());
}

TEST_F(WmModesTest, ScreenSaverAndPowerOffAreQueriedAndSwitched) {
    // The server's screen-saver state does not show a client's suspension,
    // so the module's own account in the log is what can be checked here.
    EXPECT_EQ(wmtest::LogLines("] ScreenSaver: 1 (1)", mark).size(), 1u);
    EXPECT_EQ(wmtest::LogLines("] DPMS: 0 (0)", mark).size(), 1u); // the virtual server has no DPMS
    EXPECT_EQ(wmtest::LogLines("] ScreenSaver & DPMS disabled.", mark).size(), 1u);
    const size_t before = wmtest::LogMark();
    dpmsEnable(1);
    EXPECT_EQ(wmtest::LogLines("] ScreenSaver & DPMS enabled.", before).size(), 1u);
    EXPECT_EQ(dpmsDone(), 0);
}

} // namespace
