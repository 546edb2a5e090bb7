// Input to the test X server, and waiting for a child program: pieces of
// the tests that run a program in a window and press its keys.
//
// Keys go through XTest with the pointer moved over the window first, since
// without a window manager the keyboard follows the pointer. Include this
// after the test framework: Xlib's macros (None, Bool) clash with it.
#pragma once

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <thread>

namespace testcommon {

// Moves the pointer to (x, y) on the screen, then presses and releases key.
inline void TapKey(KeySym key, int x, int y) {
    Display* d = XOpenDisplay(nullptr);
    ASSERT_NE(d, nullptr);
    XTestFakeMotionEvent(d, -1, x, y, 0);
    const KeyCode code = XKeysymToKeycode(d, key);
    XTestFakeKeyEvent(d, code, True, 0);
    XFlush(d);
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    XTestFakeKeyEvent(d, code, False, 0);
    XFlush(d);
    XCloseDisplay(d);
}

// The child's exit code once it ends within the time; -1 when it ended by
// a signal or had to be killed at the end of the time.
inline int WaitForChild(pid_t pid, int seconds) {
    for (int i = 0; i < seconds * 50; ++i) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return -1;
}

} // namespace testcommon
