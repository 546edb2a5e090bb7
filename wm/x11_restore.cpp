// The exit guard: display settings that the show changes and X would keep
// after the process is gone (the display mode, monitor power-off) are put
// back on every way the process ends.
//
// A module that changes such a setting arms a slot with its restore action.
// The first arming opens a connection of the guard's own (so a restore never
// interleaves with a request the main connection was in the middle of when a
// signal arrived), registers an atexit handler (normal end, error box and
// error callback, which all leave through exit) and handles the signals a
// desktop sends to end a program (SIGINT, SIGTERM, SIGHUP, SIGQUIT) and the
// fatal ones (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT) - but only those
// whose disposition is still the default: a program that handles a signal
// itself ends through exit and the atexit handler. After restoring, the
// signal is raised again with its default disposition, so the process ends
// exactly as it would have.
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "wm/x11_internal.h"

namespace {

constexpr int kSlots = 2;
std::atomic<WmRestoreAction> s_actions[kSlots];
Display* s_guardDisplay = nullptr;
bool s_installed = false;
std::atomic<int> s_running{0};
volatile sig_atomic_t s_signal = 0;

const int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int kSignalCount = sizeof kSignals / sizeof kSignals[0];
struct sigaction s_previous[kSignalCount];
bool s_ours[kSignalCount];

// The guard's own connection, or the module's when the guard could not open one.
Display* Target() {
    return s_guardDisplay ? s_guardDisplay : wmDisplayX11();
}

void RunAll() {
    if (s_running.exchange(1)) return; // a signal during the exit run
    for (auto& slot : s_actions) {
        WmRestoreAction action = slot.exchange(nullptr);
        if (action && Target()) action(Target());
    }
    s_running = 0;
}

void OnExit() {
    RunAll();
}

void OnSignal(int sig) {
    s_signal = sig;
    RunAll();
    for (int i = 0; i < kSignalCount; ++i) {
        if (kSignals[i] != sig) continue;
        sigaction(sig, &s_previous[i], nullptr);
        s_ours[i] = false;
    }
    raise(sig);
}

void Install() {
    if (s_installed) return;
    s_installed = true;
    std::atexit(OnExit);
    for (int i = 0; i < kSignalCount; ++i) {
        struct sigaction current;
        if (sigaction(kSignals[i], nullptr, &current) != 0) continue;
        if (current.sa_handler != SIG_DFL || (current.sa_flags & SA_SIGINFO)) continue;
        struct sigaction ours;
        std::memset(&ours, 0, sizeof ours);
        ours.sa_handler = OnSignal;
        sigemptyset(&ours.sa_mask);
        if (sigaction(kSignals[i], &ours, &s_previous[i]) == 0) s_ours[i] = true;
    }
}

} // namespace

void wmGuardArmX11(int slot, WmRestoreAction action) {
    if (slot < 0 || slot >= kSlots) return;
    if (!s_guardDisplay) s_guardDisplay = XOpenDisplay(nullptr);
    s_actions[slot] = action;
    Install();
}

void wmGuardDisarmX11(int slot) {
    if (slot >= 0 && slot < kSlots) s_actions[slot] = nullptr;
}

void wmGuardFireX11(int slot) {
    if (slot < 0 || slot >= kSlots) return;
    WmRestoreAction action = s_actions[slot].exchange(nullptr);
    if (action && Target()) action(Target());
}

void wmGuardRunX11(void) {
    RunAll();
}

int wmInSignalX11(void) {
    return s_signal;
}
