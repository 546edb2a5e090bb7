// The demo window on the test X server: the create-window procedure in both
// display modes, the event handler fed by real input, the message and error
// boxes (interactive and batch), and the start-table entries on machines
// without a display, libGL or libGLU.
#include <gtest/gtest.h>
// gtest before Xlib: Xlib's None macro would break gtest's headers.
#include <X11/Xatom.h>
#include <X11/keysym.h>
#include <signal.h>
#include <sys/wait.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "app/demo_window.h"
#include "app/registry.h"
#include "gl/glx.h"
#include "tests/wm/wm_test_util.h"

namespace {

using wmtest::PumpUntil;

// Fixture for tests on the test X server. SetUp undoes whatever an earlier test in the same
// process left behind: a set quit flag, a remembered key, batch mode or an installed set-up. It
// also records the log position, so later ReadLog and LogLines calls see only what this test
// wrote.
class DemoWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        wmtest::StartBase();
        mark = wmtest::LogMark();
        DemoSetQuitFlag(0);
        DemoClearLastKey();
        DemoSetBatch(0);
        DemoSetSetup(nullptr);
    }
    // The window is closed before wmDone. wmDone runs only when StartUnits ran, so a test that
    // never started the window manager does not tear it down.
    void TearDown() override {
        DemoCloseWindow();
        if (started) wmDone();
    }
    // Slots 1-3 as the program runs them.
    void StartUnits() {
        DemoWmInit();
        DemoGLInit();
        DemoGLUInit();
        // TearDown reads this flag to decide whether wmDone is needed.
        started = true;
    }
    size_t mark = 0;
    bool started = false;
    // A second client on the same display. It presses keys, moves the pointer, clicks and reads
    // back window geometry and visibility, so input reaches the demo window through the server as
    // real input would.
    wmtest::User user;
};

// Each row gives the desktop size, window size and full-screen flag, followed by the expected
// corner. For example, (1920 - 1024) / 2 = 448 and (1080 - 576) / 2 = 252. On an 800 wide desktop,
// (800 - 1024) / 2 gives -112, because integer division truncates toward zero. Any non-zero
// full-screen flag, -1 or 1, puts the window at the origin.
TEST(DemoWindowPlacement, CentredWhenWindowedAtOriginInFullScreen) {
    struct Case {
        int desktopW, desktopH, w, h, fullscreen, x, y;
    };
    const Case cases[] = {
        {1920, 1080, 1024, 576, 0, 448, 252}, {1366, 768, 1024, 576, 0, 171, 96},
        {1025, 577, 1024, 576, 0, 0, 0},    // halves round down
        {800, 600, 1024, 576, 0, -112, 12}, // a window wider than the desktop: toward zero
        {1920, 1080, 800, 600, -1, 0, 0},     {1920, 1080, 800, 600, 1, 0, 0},
    };
    for (const Case& c : cases) {
        // Both start at 99, so a path that leaves them unwritten fails instead of passing on a
        // zero.
        int x = 99, y = 99;
        DemoWindowPosition(c.desktopW, c.desktopH, c.w, c.h, c.fullscreen, &x, &y);
        EXPECT_EQ(x, c.x) << c.desktopW << "x" << c.desktopH << " " << c.w << "x" << c.h;
        EXPECT_EQ(y, c.y) << c.desktopW << "x" << c.desktopH << " " << c.w << "x" << c.h;
    }
}

// Each row feeds one event and checks the return value (always 0), the quit flag (-1 once set),
// the last key code and the last mouse position.
TEST(DemoEvents, HandlerKeepsQuitFlagKeyAndMouse) {
    struct Case {
        const char* what;
        WmEvent event;
        int quit, key, mouseX, mouseY;
    };
    auto key = [](int action, int code) {
        WmEvent e{};
        e.kind = WMEV_KEY;
        e.key_action = action;
        e.key_code = code;
        return e;
    };
    auto mouse = [](int x, int y) {
        WmEvent e{};
        e.kind = WMEV_MOUSE;
        e.mouse_x = x;
        e.mouse_y = y;
        return e;
    };
    auto win = [](int action) {
        WmEvent e{};
        e.kind = WMEV_WINDOW;
        e.window_action = action;
        return e;
    };
    // This event carries a key code but an unknown kind, and its row expects the last key to stay
    // 0. That proves the handler checks the kind before it reads the code.
    WmEvent negative{};
    negative.kind = -1;
    negative.key_code = 1;
    const Case cases[] = {
        {"a key remembers its code", key(WM_KEY_DOWN, WMKEY_A), 0, WMKEY_A, 0, 0},
        {"a release too", key(WM_KEY_UP, WMKEY_RIGHT), 0, WMKEY_RIGHT, 0, 0},
        {"Escape pressed quits", key(WM_KEY_DOWN, WMKEY_ESCAPE), -1, 1, 0, 0},
        {"Escape released quits", key(WM_KEY_UP, WMKEY_ESCAPE), -1, 1, 0, 0},
        {"mouse position", mouse(17, 23), 0, 0, 17, 23},
        {"close box quits", win(WM_WINDOW_CLOSE), -1, 0, 0, 0},
        {"negative kind is ignored", negative, 0, 0, 0, 0},
    };
    // Before each row the state is reset. The mouse position is reset by passing a mouse event at
    // (0, 0) through the handler itself, so a row's expected zeros mean untouched.
    for (const Case& c : cases) {
        DemoSetQuitFlag(0);
        DemoClearLastKey();
        WmEvent reset = mouse(0, 0);
        DemoEventHandler(&reset);
        WmEvent e = c.event;
        EXPECT_EQ(DemoEventHandler(&e), 0) << c.what;
        EXPECT_EQ(DemoQuitFlag(), c.quit) << c.what;
        EXPECT_EQ(DemoLastKey(), c.key) << c.what;
        int x = -1, y = -1;
        DemoLastMouse(&x, &y);
        EXPECT_EQ(x, c.mouseX) << c.what;
        EXPECT_EQ(y, c.mouseY) << c.what;
    }
    // Once set, the quit flag stays set whatever comes next.
    DemoSetQuitFlag(0);
    // Escape and then B: the quit flag is sticky, while the last key follows the newest event.
    WmEvent esc = key(WM_KEY_DOWN, WMKEY_ESCAPE), other = key(WM_KEY_DOWN, WMKEY_B);
    DemoEventHandler(&esc);
    DemoEventHandler(&other);
    EXPECT_EQ(DemoQuitFlag(), -1);
    EXPECT_EQ(DemoLastKey(), WMKEY_B);
}

TEST_F(DemoWindowTest, SetupDefaultsFollowTheWindowedSwitch) {
    // SetUp never removes switches, and later tests add -windowed, which then stays for the rest
    // of the process.
    ASSERT_FALSE(SYS_CfgGet("windowed", 0)) << "run this test in a process without -windowed";
    int w = 0, h = 0, full = 0, vsync = 0;
    // With no switch the defaults are 800 x 600 full screen (-1). With the switch they become 1024
    // x 576 windowed (0).
    EXPECT_EQ(DemoSetupDefaults(&w, &h, &full, &vsync), 0);
    EXPECT_EQ(w, 800);
    EXPECT_EQ(h, 600);
    EXPECT_EQ(full, -1);
    SYS_CfgAdd("-WINDOWED"); // switches ignore letter case
    EXPECT_EQ(DemoSetupDefaults(&w, &h, &full, &vsync), 0);
    EXPECT_EQ(w, 1024);
    EXPECT_EQ(h, 576);
    EXPECT_EQ(full, 0);
}

TEST_F(DemoWindowTest, WindowedDemoWindowIsCentredWithBlackBuffers) {
    // The switch is added only when absent, because it persists across tests in the process.
    if (!SYS_CfgGet("windowed", 0)) SYS_CfgAdd("-windowed");
    StartUnits();
    int w = 800, h = 600, full = 0;
    // The 800 x 600 passed in is overwritten: with no set-up installed, the windowed defaults are
    // written back through the three pointers.
    DemoCreateWindow("varlings", &w, &h, &full);
    WmWindow* window = DemoWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(w, 1024);
    EXPECT_EQ(h, 576);
    EXPECT_EQ(full, 0);
    int x, y, gw, gh;
    // The geometry is read from the server, not from the window record, so the placement check
    // covers what was actually mapped.
    ASSERT_TRUE(user.Geometry(window->hwnd, &x, &y, &gw, &gh));
    // Centred on the screen: (448, 252) on the 1920 x 1080 test screen.
    EXPECT_EQ(x, (DisplayWidth(user.dpy, DefaultScreen(user.dpy)) - 1024) / 2);
    EXPECT_EQ(y, (DisplayHeight(user.dpy, DefaultScreen(user.dpy)) - 576) / 2);
    EXPECT_EQ(gw, 1024);
    EXPECT_EQ(gh, 576);
    EXPECT_TRUE(user.Viewable(window->hwnd));
    char* name = nullptr;
    ASSERT_TRUE(XFetchName(user.dpy, window->hwnd, &name));
    EXPECT_STREQ(name, "varlings");
    XFree(name);
    EXPECT_EQ(window->style, 0x90CE0000u & ~0x00040000u); // decorated, fixed size
    EXPECT_EQ(window->cursor_hidden, 0);

    // The extension check ran with the window's context current.
    EXPECT_GT(GL_Caps.max_texture_size, 0);
    EXPECT_NE(glGenBuffersARB, nullptr);
    // The buffers were cleared to black and swapped: what is drawn is black.
    unsigned char pixel[4] = {9, 9, 9, 9};
    // Both buffers are read at a point inside the 1024 x 576 client area. The pixel starts at 9s,
    // so a read that writes nothing fails. Alpha is left out of the sum.
    glReadBuffer(GL_FRONT);
    glReadPixels(500, 300, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(pixel[0] + pixel[1] + pixel[2], 0);
    glReadBuffer(GL_BACK);
    glReadPixels(500, 300, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(pixel[0] + pixel[1] + pixel[2], 0);

    // Each line is searched for after the previous match, so the loop checks order as well as
    // presence. The appended newline requires each text to end its log line.
    const std::vector<std::string> order = {"creatwindow", "creatwindow2", " - set view mode.",
                                            "[gl] --- check extensions:"};
    std::string log = wmtest::ReadLog(mark);
    size_t at = 0;
    for (const std::string& line : order) {
        at = log.find(line + "\n", at);
        ASSERT_NE(at, std::string::npos) << line;
    }
    EXPECT_TRUE(wmtest::LogLines("switch to", mark).empty()); // windowed: no mode change
}

// Input travels through the X server, so each check pumps events until the handler's effect
// appears, rather than testing once.
TEST_F(DemoWindowTest, RealInputReachesTheHandler) {
    if (!SYS_CfgGet("windowed", 0)) SYS_CfgAdd("-windowed");
    StartUnits();
    int w = 0, h = 0, full = 0;
    DemoCreateWindow("varlings", &w, &h, &full);
    WmWindow* window = DemoWindow();
    ASSERT_NE(window, nullptr);
    user.Focus(window->hwnd);

    user.Key(XK_Right, true);
    ASSERT_TRUE(PumpUntil([] { return DemoLastKey() == WMKEY_RIGHT; }));
    user.Key(XK_Right, false);
    EXPECT_EQ(DemoQuitFlag(), 0);
    int wx = 0, wy = 0, ww = 0, wh = 0;
    ASSERT_TRUE(user.Geometry(window->hwnd, &wx, &wy, &ww, &wh));
    // The handler stores the position relative to the window, so a move to the window's corner
    // plus (30, 40) must read back as 30, 40.
    user.Move(wx + 30, wy + 40);
    ASSERT_TRUE(PumpUntil([] {
        int x, y;
        DemoLastMouse(&x, &y);
        return x == 30 && y == 40;
    }));

    // A resize resets the viewport to the whole new client area.
    XResizeWindow(user.dpy, window->hwnd, 640, 360);
    // XSync makes sure the resize request reaches the server before pumping begins.
    XSync(user.dpy, False);
    GLint viewport[4] = {};
    // The viewport is re-read inside the predicate, since the resize reaches the handler only as
    // an event.
    ASSERT_TRUE(PumpUntil([&] {
        glGetIntegerv(GL_VIEWPORT, viewport);
        return viewport[2] == 640;
    }));
    EXPECT_EQ(viewport[0], 0);
    EXPECT_EQ(viewport[1], 0);
    EXPECT_EQ(viewport[3], 360);

    // Escape: quit flag and key code on the press already.
    user.Focus(window->hwnd);
    user.Key(XK_Escape, true);
    ASSERT_TRUE(PumpUntil([] { return DemoQuitFlag() == -1; }));
    EXPECT_EQ(DemoLastKey(), WMKEY_ESCAPE);
    // The flag and key are cleared between press and release, so the release alone must set both
    // again.
    DemoSetQuitFlag(0);
    DemoClearLastKey();
    user.Key(XK_Escape, false);
    ASSERT_TRUE(PumpUntil([] { return DemoQuitFlag() == -1; }));
    EXPECT_EQ(DemoLastKey(), WMKEY_ESCAPE);

    // The close box quits and the window stays until DemoCloseWindow.
    DemoSetQuitFlag(0);
    user.CloseBox(window->hwnd);
    ASSERT_TRUE(PumpUntil([] { return DemoQuitFlag() == -1; }));
    EXPECT_TRUE(user.Viewable(window->hwnd));
    // The handle is saved because the window record is gone after DemoCloseWindow.
    const Window handle = window->hwnd;
    DemoCloseWindow();
    EXPECT_EQ(DemoWindow(), nullptr);
    XWindowAttributes a;
    XSync(user.dpy, False);
    // A silent error handler is installed, because querying a destroyed window raises BadWindow,
    // which Xlib's default handler treats as fatal. The failed query is the proof that the window
    // was destroyed.
    auto previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    EXPECT_FALSE(XGetWindowAttributes(user.dpy, handle, &a));
    XSetErrorHandler(previous);
}

// A set-up that chose 800 x 600 full screen (what "default" gives).
int FullScreenSetup(int* w, int* h, int* full, int* vsync) {
    *w = 800;
    *h = 600;
    *full = -1;
    *vsync = 0;
    // Zero means the set-up finished with a choice. LeftSetup below returns 1 instead.
    return 0;
}

// Needs the virtual screen, since creating the window really attempts a mode switch. There the 800
// x 600 request is refused, so the window keeps the display's mode and sits borderless at the
// origin.
TEST_F(DemoWindowTest, FullScreenDemoWindowOnADisplayThatKeepsItsMode) {
    if (!wmtest::VirtualScreen())
        GTEST_SKIP() << "switches display modes: run under scripts/with-display.sh with "
                        "VARLINGS_FORCE_XVFB=1";
    StartUnits();
    DemoSetSetup(FullScreenSetup);
    // Taken before creation: a full-screen window leaves the counter 4 lower.
    const int cursor = wmCursorCounter();
    int w = 0, h = 0, full = 0;
    DemoCreateWindow("varlings", &w, &h, &full);
    WmWindow* window = DemoWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(w, 800);
    EXPECT_EQ(h, 600);
    EXPECT_EQ(full, -1);
    // The virtual display has no 800 x 600 mode: the switch is refused and
    // the show gets a borderless window of its size at the origin.
    EXPECT_EQ(wmtest::LogLines("] switch to 800x600 (0.00Hz) 32 bits", mark).size(), 1u);
    EXPECT_EQ(wmtest::LogLines("unable to switch to requested mode.", mark).size(), 1u);
    EXPECT_EQ(dmModeChanged(), 0);
    int x, y, gw, gh;
    // Geometry and visibility are polled together until both hold.
    ASSERT_TRUE(PumpUntil([&] {
        return user.Geometry(window->hwnd, &x, &y, &gw, &gh) && user.Viewable(window->hwnd);
    }));
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(gw, 800);
    EXPECT_EQ(gh, 600);
    // None of the decoration bits expected of a windowed demo window remain.
    EXPECT_EQ(window->style & 0x90CE0000u, 0u);
    EXPECT_EQ(window->borderless, 1);
    EXPECT_EQ(window->fullscreen, 1);
    EXPECT_EQ(wmCursorCounter(), cursor - 4);
    EXPECT_EQ(wmtest::LogLines("full screen kept at 800x600 on a 1920x1080 display.", mark).size(),
              1u);
}

// A set-up that reports being left: DemoCreateWindow ends the process with code 0 instead of
// returning.
int LeftSetup(int*, int*, int*, int*) {
    return 1;
}

void CreateAfterLeftSetup() {
    DemoSetSetup(LeftSetup);
    int size[3] = {0, 0, 0};
    // If DemoCreateWindow returned, the std::exit(7) after it would end the child with 7, failing
    // the exit-code match.
    DemoCreateWindow("varlings", &size[0], &size[1], &size[2]);
}

TEST_F(DemoWindowTest, LeavingTheSetupEndsWithCodeZero) {
    // The threadsafe style re-runs the test binary for the child instead of forking this process
    // with its X connection and GL state.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            CreateAfterLeftSetup();
            std::exit(7); // never reached
        },
        ::testing::ExitedWithCode(0), "");
}

// ---- Error box -----------------------------------------------------------------------

void ProbeExit() {
    // Written to stderr so the death test's pattern shows that the exit table ran, and that it ran
    // after the message.
    std::fprintf(stderr, "exit table ran\n");
}

// The pattern anchors all of stderr: the message, then the exit entry's output, nothing more, and
// exit code 1. The log checks run afterwards in the parent, on lines the child wrote.
TEST_F(DemoWindowTest, ErrorBoxInBatchPrintsRunsTheExitTableAndEndsWithOne) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            DemoSetBatch(1);
            DemoAddExit("probe ...", 7, ProbeExit);
            DemoErrorBox("Something broke.");
        },
        ::testing::ExitedWithCode(1), "^Something broke\\.\nexit table ran\n$");
    EXPECT_EQ(wmtest::LogLines("Something broke.", mark).size(), 1u);
    EXPECT_EQ(wmtest::LogLines("[exit] call : probe ...", mark).size(), 1u);

    // The "batch" switch alone is enough, and the text is cut to 255 characters.
    EXPECT_EXIT(
        {
            SYS_CfgAdd("-batch");
            DemoErrorBox(std::string(300, 'x').c_str());
        },
        ::testing::ExitedWithCode(1), "^x{255}\n$");
}

// Without DISPLAY, and not in batch mode, there is nothing to show a box on. The text goes to
// stderr and the process exits 1 at once instead of waiting.
TEST_F(DemoWindowTest, ErrorBoxWithoutADisplayDoesNotWait) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            unsetenv("DISPLAY");
            DemoErrorBox("Nothing to show on.");
        },
        ::testing::ExitedWithCode(1), "^Nothing to show on\\.\n$");
}

// copy still holds the block's address after the first release, so the second call releases the
// same block again.
void ReleaseTwice() {
    void* block = SYS_MemGet(16, "released twice");
    void* copy = block;
    SYS_MemFree(&block);
    SYS_MemFree(&copy);
}

TEST_F(DemoWindowTest, MemoryManagersFatalBoxIsOurs) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // With "debug-dfree" a bad release ends the program through the message
    // box the window module installed (it prints the bare text; the base
    // library's own stand-in would print the caption in front).
    EXPECT_EXIT(
        {
            DemoSetBatch(1);
            DemoWindowModuleStart();
            SYS_CfgAdd("-debug-dfree");
            SYS_MemInit();
            ReleaseTwice();
        },
        ::testing::ExitedWithCode(1), "^Memory handler already released, or corrupted\\.\n$");
}

// Start-table entries on machines that lack something.
TEST_F(DemoWindowTest, MissingPiecesEndThroughTheErrorBox) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Registers all three modules and runs the start table with no display. The window manager
    // entry fails through the error box, and the exit table still calls the GL unit's uninit,
    // which the log check after confirms.
    EXPECT_EXIT(
        {
            DemoWindowModuleStart();
            DemoGLModuleStart();
            DemoGLUModuleStart();
            unsetenv("DISPLAY");
            DemoRunInits();
        },
        ::testing::ExitedWithCode(1),
        "^WM initialization error\\.\nno X display is set; a window needs one: .*xvfb-run .*\n$");
    EXPECT_EQ(wmtest::LogLines("[exit] call : Uninit GL unit ...", mark).size(), 1u);
    // A display nobody serves refuses the connection: the same message, no wait.
    EXPECT_EXIT(
        {
            setenv("DISPLAY", ":1999", 1);
            DemoWmInit();
        },
        ::testing::ExitedWithCode(1),
        "^WM initialization error\\.\nthe X display \":1999\" cannot be opened .*xvfb-run .*\n$");
    EXPECT_EQ(wmtest::LogLines("[exit] call : Uninit window manager ...", mark).size(), 1u);

    // The others on a machine with a display, in a run that must not wait.
    EXPECT_EXIT(
        {
            DemoSetBatch(1);
            GL_SetLibraryNames("libGL-not-there.so.1", nullptr);
            DemoWmInit();
        },
        ::testing::ExitedWithCode(1),
        "^WM initialization error\\.\nlibGL-not-there\\.so\\.1 cannot be loaded: no OpenGL driver "
        "is installed\n$");
    // The same missing libGL, this time met by the GL init entry, which ends with its own shorter
    // text.
    EXPECT_EXIT(
        {
            DemoSetBatch(1);
            GL_SetLibraryNames("libGL-not-there.so.1", nullptr);
            DemoGLInit();
        },
        ::testing::ExitedWithCode(1), "^OpenGL lib not found\\.\n$");
    // Only the GLU name is replaced here, so the window and GL libraries load as usual before the
    // GLU entry fails.
    EXPECT_EXIT(
        {
            DemoSetBatch(1);
            GL_SetLibraryNames(nullptr, "libGLU-not-there.so.1");
            DemoGLUInit();
        },
        ::testing::ExitedWithCode(1),
        "^Sorry, OpenGL Utils lib not loaded\\. Please check your configuraion\\.\n$");
}

// ---- Interactive box -----------------------------------------------------------------------

// The top-level window of process `pid` named `caption`, or 0.
Window FindBox(Display* dpy, pid_t pid, const char* caption) {
    // Scans only the direct children of the root. A window matches when its _NET_WM_PID is one
    // CARDINAL equal to pid and its name equals caption. Xlib returns format-32 data as longs,
    // hence the long read.
    Atom pidAtom = XInternAtom(dpy, "_NET_WM_PID", False);
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    Window found = 0;
    if (!XQueryTree(dpy, DefaultRootWindow(dpy), &root, &parent, &children, &count)) return 0;
    // The loop stops at the first match. Each property and name is freed whether or not it
    // matched.
    for (unsigned i = 0; i < count && !found; ++i) {
        Atom type;
        int format;
        unsigned long n, after;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(dpy, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format,
                               &n, &after, &data) == Success &&
            data && n == 1 && *reinterpret_cast<long*>(data) == pid) {
            char* name = nullptr;
            if (XFetchName(dpy, children[i], &name) && name && std::strcmp(name, caption) == 0)
                found = children[i];
            if (name) XFree(name);
        }
        if (data) XFree(data);
    }
    if (children) XFree(children);
    return found;
}

// Waits for the child for up to `ms`; kills it when it is still there.
int WaitChild(pid_t pid, int ms) {
    // Polls every 10 ms without blocking. A child ended by a signal reports 128. One still running
    // after ms is killed and reaped, and the call returns -1.
    for (int waited = 0; waited < ms; waited += 10) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
        usleep(10000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return -1;
}

// For each way of closing, a forked child shows the box and exits 0 only if wmMessageBox returned
// 0. The parent finds the box by pid and caption, checks that it stays open and is centred, closes
// it as a user would, and expects exit 0 within 5 seconds.
TEST(DemoMessageBoxInteractive, WaitsUntilClosedByEnterEscapeOrTheButton) {
    enum How { ENTER, ESCAPE, BUTTON, CLOSE_BOX };
    for (How how : {ENTER, ESCAPE, BUTTON, CLOSE_BOX}) {
        SCOPED_TRACE(how);
        wmtest::User user;
        ASSERT_NE(user.dpy, nullptr);
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            _exit(wmMessageBox("Please close me.\nSecond line.", "Error!") == 0 ? 0 : 3);
        }
        Window box = 0;
        // Waits up to 5 seconds for the box to exist and be viewable, since the child creates and
        // maps it asynchronously.
        for (int waited = 0; waited < 5000 && !(box && user.Viewable(box)); waited += 10) {
            box = FindBox(user.dpy, pid, "Error!");
            usleep(10000);
        }
        ASSERT_NE(box, 0u);
        // Still open while nobody answers.
        usleep(200000);
        // With WNOHANG, a return of 0 means the child is still running.
        ASSERT_EQ(waitpid(pid, nullptr, WNOHANG), 0);

        int x, y, w, h;
        ASSERT_TRUE(user.Geometry(box, &x, &y, &w, &h));
        // Centred on the screen.
        EXPECT_EQ(x, (DisplayWidth(user.dpy, DefaultScreen(user.dpy)) - w) / 2);
        EXPECT_EQ(y, (DisplayHeight(user.dpy, DefaultScreen(user.dpy)) - h) / 2);
        switch (how) {
        case ENTER:
            user.Focus(box);
            user.Tap(XK_Return);
            break;
        case ESCAPE:
            user.Focus(box);
            user.Tap(XK_Escape);
            break;
        case BUTTON:
            // A click beside the button does nothing; on it, it closes.
            user.Move(x + 3, y + 3);
            user.Button(Button1, true);
            user.Button(Button1, false);
            // The pause lets the stray click be processed before checking that the child is still
            // there.
            usleep(100000);
            EXPECT_EQ(waitpid(pid, nullptr, WNOHANG), 0);
            // Aims at the horizontal middle, 29 pixels above the bottom edge. For a box 120 high,
            // that is y + 91.
            user.Move(x + w / 2, y + h - 16 - 13);
            user.Button(Button1, true);
            user.Button(Button1, false);
            break;
        case CLOSE_BOX: {
            user.CloseBox(box);
            break;
        }
        }
        EXPECT_EQ(WaitChild(pid, 5000), 0);
    }
}

} // namespace
