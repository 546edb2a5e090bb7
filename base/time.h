// The millisecond clock that drives the demo: a timer that can be reset,
// adjusted and paused, sleeping, and a replaceable clock source.
#pragma once

// Millisecond timer.
void SYS_TimerReset();
int SYS_TimerGet();
int SYS_TimerSetAdjust(int milliseconds);
void SYS_TimerPause();
void SYS_Sleep(int milliseconds);

// The clock the timer reads, in milliseconds. Null restores the system's
// monotonic clock. Capture runs and tests install a virtual clock here.
typedef long long (*SYS_TimerClock_t)();
void SYS_TimerSetClock(SYS_TimerClock_t clock);
long long SYS_TimerNow();
