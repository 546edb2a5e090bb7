// The millisecond timer that drives the demo, and sleeping.
//
// The timer counts milliseconds since its last reset, less an adjustment:
// the demo's debug keys move the clock by changing the adjustment (a negative
// one moves it forward), and time spent paused is added to the adjustment so
// that it does not count. The timer never reads below 0: a reading that would
// be negative resets it instead. While paused it reads the value it had when
// the pause began.
//
// Every reading goes through one clock function: the monotonic system clock
// by default, or a virtual clock installed with SYS_TimerSetClock by capture
// runs and tests, which then control time exactly.

#include "base/time.h"

#include "base/time.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <mutex>
#include <time.h>

// ---- Module state -------------------------------------------------------------

namespace {

std::atomic<SYS_TimerClock_t> s_clock{nullptr};

std::mutex s_lock; // the demo reads the timer on one thread; this keeps others safe
long long s_base = 0;
long long s_adjust = 0;
long long s_pauseStart = 0;
bool s_paused = false;

long long MonotonicMs() {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (long long)ts.tv_sec * 1000 + ts.tv_nsec / 1000000;
}

// Caller holds s_lock.
void ResetLocked(long long now) {
    s_base = now;
    s_adjust = 0;
    if (s_paused) s_pauseStart = now;
}

} // namespace

// ---- Public functions -------------------------------------------------------------

long long SYS_TimerNow() {
    SYS_TimerClock_t clock = s_clock.load();
    return clock ? clock() : MonotonicMs();
}

void SYS_TimerSetClock(SYS_TimerClock_t clock) {
    s_clock.store(clock);
}

void SYS_TimerReset() {
    long long now = SYS_TimerNow();
    std::lock_guard<std::mutex> lock(s_lock);
    ResetLocked(now);
}

int SYS_TimerGet() {
    long long now = SYS_TimerNow();
    std::lock_guard<std::mutex> lock(s_lock);
    long long current = (s_paused ? s_pauseStart : now) - s_base - s_adjust;
    if (current < 0) {
        ResetLocked(now);
        return 0;
    }
    return current > INT_MAX ? INT_MAX : (int)current;
}

int SYS_TimerSetAdjust(int milliseconds) {
    std::lock_guard<std::mutex> lock(s_lock);
    s_adjust += milliseconds;
    return (int)s_adjust;
}

void SYS_TimerPause() {
    long long now = SYS_TimerNow();
    std::lock_guard<std::mutex> lock(s_lock);
    if (!s_paused) {
        s_pauseStart = now;
    } else {
        s_adjust += now - s_pauseStart;
    }
    s_paused = !s_paused;
}

void SYS_Sleep(int milliseconds) {
    if (milliseconds <= 0) return;
    struct timespec rest = {milliseconds / 1000, (long)(milliseconds % 1000) * 1000000L};
    while (nanosleep(&rest, &rest) != 0 && errno == EINTR) {
    }
}
