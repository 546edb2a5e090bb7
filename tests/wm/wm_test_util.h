// Helpers for tests that open real windows on the test X server: starting the
// base library with its log in a file of the test's own, a second X
// connection that plays the user (XTest input, geometry, properties), and a
// pump that runs wmProcessMessages until the expected events have arrived.
#pragma once

#include <cstring>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/sys.h"
#include "tests/common/process_log.h"
#include "wm/wm.h"

namespace wmtest {

// The log file of this test process; a death-test child (which runs the
// program again) inherits the parent's through the environment and appends
// to it, so the parent can read what the child logged.
inline std::string LogPath() {
    static const std::string path =
        testcommon::ProcessLogPath("VARLINGS_WINDOW_TEST_LOG", "varlings-window-test");
    return path;
}

// Starts the base library once per process with the log on (file only) in
// LogPath(), plus any further command-line words. The base library is never
// shut down between tests: tests that read the log take a mark first.
inline void StartBase(std::vector<std::string> words = {}) {
    static bool started = false;
    if (started) return;
    started = true;
    testcommon::StartBaseLogged("window-test", LogPath(), words);
}

inline std::string ReadFile(const std::string& path) {
    return testcommon::ReadFile(path);
}

// The log written since `mark` (a size returned by LogMark).
inline size_t LogMark() {
    return ReadFile(LogPath()).size();
}
inline std::string ReadLog(size_t mark = 0) {
    return testcommon::ReadSince(LogPath(), mark);
}

// Lines of the log since `mark` that contain `part`.
inline std::vector<std::string> LogLines(const std::string& part, size_t mark = 0) {
    std::vector<std::string> out;
    std::istringstream in(ReadLog(mark));
    for (std::string line; std::getline(in, line);)
        if (line.find(part) != std::string::npos) out.push_back(line);
    return out;
}

// Runs wmProcessMessages until done() holds or the time is up.
inline bool PumpUntil(const std::function<bool()>& done, int milliseconds = 3000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (std::chrono::steady_clock::now() < end) {
        wmProcessMessages();
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    wmProcessMessages();
    return done();
}

// Runs wmProcessMessages for a while (to let stray events arrive).
inline void PumpFor(int milliseconds) {
    PumpUntil([] { return false; }, milliseconds);
}

// The user's side: its own connection to the same server.
struct User {
    Display* dpy = XOpenDisplay(nullptr);
    ~User() {
        if (dpy) XCloseDisplay(dpy);
    }
    void Key(KeySym sym, bool press) {
        XTestFakeKeyEvent(dpy, XKeysymToKeycode(dpy, sym), press ? True : False, CurrentTime);
        XSync(dpy, False);
    }
    void Tap(KeySym sym) {
        Key(sym, true);
        Key(sym, false);
    }
    void Move(int x, int y) {
        XTestFakeMotionEvent(dpy, DefaultScreen(dpy), x, y, CurrentTime);
        XSync(dpy, False);
    }
    void Button(unsigned button, bool press) {
        XTestFakeButtonEvent(dpy, button, press ? True : False, CurrentTime);
        XSync(dpy, False);
    }
    void Focus(Window w) {
        XSetInputFocus(dpy, w, RevertToParent, CurrentTime);
        XSync(dpy, False);
    }
    // Client-area position on the screen and size.
    bool Geometry(Window w, int* x, int* y, int* width, int* height) {
        XWindowAttributes a;
        if (!XGetWindowAttributes(dpy, w, &a)) return false;
        Window child;
        XTranslateCoordinates(dpy, w, DefaultRootWindow(dpy), 0, 0, x, y, &child);
        *width = a.width;
        *height = a.height;
        return true;
    }
    // A click on the close box, as a window manager sends it.
    void CloseBox(Window w) {
        XEvent ev;
        std::memset(&ev, 0, sizeof ev);
        ev.xclient.type = ClientMessage;
        ev.xclient.window = w;
        ev.xclient.message_type = XInternAtom(dpy, "WM_PROTOCOLS", False);
        ev.xclient.format = 32;
        ev.xclient.data.l[0] = static_cast<long>(XInternAtom(dpy, "WM_DELETE_WINDOW", False));
        ev.xclient.data.l[1] = CurrentTime;
        XSendEvent(dpy, w, False, NoEventMask, &ev);
        XSync(dpy, False);
    }
    bool Viewable(Window w) {
        XWindowAttributes a;
        return XGetWindowAttributes(dpy, w, &a) && a.map_state == IsViewable;
    }
};

// True on the virtual server scripts/with-display.sh starts (a 1920 x 1080
// screen whose only RandR mode is its size). Tests that switch display modes
// run only there, never on a developer's real monitor.
bool VirtualScreen();

} // namespace wmtest

#include <X11/extensions/Xrandr.h>

inline bool wmtest::VirtualScreen() {
    User user;
    if (!user.dpy) return false;
    const int screen = DefaultScreen(user.dpy);
    if (DisplayWidth(user.dpy, screen) != 1920 || DisplayHeight(user.dpy, screen) != 1080)
        return false;
    XRRScreenResources* res = XRRGetScreenResourcesCurrent(user.dpy, DefaultRootWindow(user.dpy));
    if (!res) return false;
    const bool single = res->nmode == 1;
    XRRFreeScreenResources(res);
    return single;
}
