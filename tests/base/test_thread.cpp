// Timer (on a virtual clock), sleeping, mutexes and threads with their
// cooperative stop.

#include "test_core_util.h"

#include <atomic>
#include <thread>

using testcore::CoreTest;
using testcore::readFile;

namespace {

// ---- Timer ----------------------------------------------------------------------

long long g_now = 0;
// Tests move time by hand through g_now, in milliseconds: adding 1234 makes the timer read 1234.
long long virtualClock() {
    return g_now;
}

class TimerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        g_now = 1000000;
        // The clock is set before the reset, so the reset's starting point is taken from the
        // virtual clock.
        SYS_TimerSetClock(virtualClock);
        SYS_TimerReset();
        // SYS_TimerPause toggles, as PausedTimeDoesNotCount shows, so a pause left over from
        // another test is undone here.
        if (paused()) SYS_TimerPause();
    }
    // Null hands the timer back to the real clock for later suites.
    void TearDown() override { SYS_TimerSetClock(nullptr); }
    // Whether the timer is paused: a paused timer does not follow the clock.
    static bool paused() {
        // The probe moves the clock by 1 ms and then moves it back, so it leaves no trace on later
        // readings.
        int before = SYS_TimerGet();
        g_now += 1;
        bool frozen = SYS_TimerGet() == before;
        g_now -= 1;
        return frozen;
    }
};

TEST_F(TimerTest, CountsFromTheReset) {
    g_now += 1234;
    EXPECT_EQ(SYS_TimerGet(), 1234);
    SYS_TimerReset();
    EXPECT_EQ(SYS_TimerGet(), 0);
    g_now += 5;
    EXPECT_EQ(SYS_TimerGet(), 5);
}

TEST_F(TimerTest, NegativeAdjustmentMovesForward) {
    g_now += 100;
    // SetAdjust returns the running total, and a negative total adds to the reading. Trace: 100 -
    // (-1000) = 1100, then total -1500 gives 1600, then -1500 + 600 = -900 gives 1000.
    EXPECT_EQ(SYS_TimerSetAdjust(-1000), -1000);
    EXPECT_EQ(SYS_TimerGet(), 1100);
    EXPECT_EQ(SYS_TimerSetAdjust(-500), -1500);
    EXPECT_EQ(SYS_TimerGet(), 1600);
    EXPECT_EQ(SYS_TimerSetAdjust(600), -900);
    EXPECT_EQ(SYS_TimerGet(), 1000);
}

TEST_F(TimerTest, NeverBelowZeroAndResetsInstead) {
    // The reading would be 0 - 1000. It is held at 0, and the timer restarts with the adjustment
    // cleared, so 10 ms later it reads 10 and the total is 0.
    SYS_TimerSetAdjust(1000);
    EXPECT_EQ(SYS_TimerGet(), 0);
    g_now += 10;
    EXPECT_EQ(SYS_TimerGet(), 10) << "the reading below 0 reset the timer, adjustment included";
    EXPECT_EQ(SYS_TimerSetAdjust(0), 0);
}

TEST_F(TimerTest, PausedTimeDoesNotCount) {
    // 300 ms count before the pause, the 500 ms while paused do not, and 200 more after resuming
    // give 500 against 1000 on the clock.
    g_now += 300;
    SYS_TimerPause();
    g_now += 500;
    EXPECT_EQ(SYS_TimerGet(), 300) << "frozen while paused";
    SYS_TimerPause();
    EXPECT_EQ(SYS_TimerGet(), 300);
    g_now += 200;
    EXPECT_EQ(SYS_TimerGet(), 500) << "500 ms behind the clock";
}

TEST_F(TimerTest, AdjustingWhilePaused) {
    SYS_TimerPause();
    g_now += 100;
    // The adjustment applies while paused: 0 - (-2000) = 2000, and counting resumes from there.
    SYS_TimerSetAdjust(-2000);
    EXPECT_EQ(SYS_TimerGet(), 2000);
    SYS_TimerPause();
    g_now += 1;
    EXPECT_EQ(SYS_TimerGet(), 2001);
}

TEST(RealTimerTest, FollowsTheMonotonicClockAndSleeps) {
    SYS_TimerSetClock(nullptr);
    // SYS_TimerNow reads the clock directly and is not affected by reset or pause.
    long long start = SYS_TimerNow();
    SYS_TimerReset();
    SYS_Sleep(60);
    int elapsed = SYS_TimerGet();
    // Only lower bounds are checked, because a sleep can last longer than asked.
    EXPECT_GE(elapsed, 60);
    EXPECT_GE(SYS_TimerNow() - start, 60);
    // Zero and negative durations are accepted.
    SYS_Sleep(0);
    SYS_Sleep(-5);
}

// ---- Mutexes ----------------------------------------------------------------------

TEST(MutexTest, SerialisesAndReenters) {
    SYS_Thread_Mutex_p m = SYS_MutexCreate();
    ASSERT_NE(m, nullptr);
    // The mutex is a tracked block, so it appears in SYS_MemSize.
    EXPECT_GT(SYS_MemSize(m), 0) << "a tracked block";
    long counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 20000; ++i) {
                SYS_MutexLock(m);
                // A second lock by the holder does not block, and it takes two unlocks to release
                // the mutex.
                SYS_MutexLock(m); // the holder may enter again
                // Reading and writing in two steps means lost updates would leave the total below
                // 80000 if locking did not serialise the threads.
                long v = counter;
                counter = v + 1;
                SYS_MutexUnlock(m);
                SYS_MutexUnlock(m);
            }
        });
    for (auto& t : threads)
        t.join();
    // 4 threads times 20000 increments.
    EXPECT_EQ(counter, 80000);
    EXPECT_EQ(SYS_MutexDestroy(m), 0);
    // Null mutex calls do nothing and return 0.
    EXPECT_EQ(SYS_MutexLock(nullptr), 0);
    EXPECT_EQ(SYS_MutexUnlock(nullptr), 0);
    EXPECT_EQ(SYS_MutexDestroy(nullptr), 0);
}

// ---- Threads ----------------------------------------------------------------------

class ThreadTest : public CoreTest {
  protected:
    void SetUp() override {
        CoreTest::SetUp();
        startLog({"prog", "-v"});
    }
    std::string log() { return readFile(path("debug.log")); }
};

// Fields are atomics because the body writes them and the test thread reads them. sawStop stays -1
// until the body sees a stop request.
struct Worker {
    std::atomic<int> polls{0};
    std::atomic<int> sawStop{-1};
    std::atomic<bool> started{false};
};

// A well-behaved body: polls its stop request and leaves through SYS_ThreadExit.
void cooperativeBody(void* arg) {
    auto* w = (Worker*)arg;
    w->started = true;
    for (;;) {
        // The body polls its own record each pass. SYS_ThreadExit with a record reports a stop
        // request. With null it ends the calling thread, so sawStop must remain 1.
        SYS_Thread_p self = SYS_ThreadSelf();
        ++w->polls;
        if (SYS_ThreadExit(self)) {
            w->sawStop = 1;
            SYS_ThreadExit(nullptr);
            w->sawStop = 99; // never reached
        }
    }
}

TEST_F(ThreadTest, CreateStopAndExit) {
    Worker w;
    SYS_Thread_p t = SYS_ThreadCreate(cooperativeBody, &w, 0, "worker");
    ASSERT_NE(t, nullptr);
    EXPECT_STREQ(t->name, "worker");
    // Waiting for two polls makes sure the body's loop is running before the state is checked.
    while (w.polls < 2)
        SYS_Sleep(5);
    EXPECT_EQ(t->state, SYS_THREAD_RUNNING);
    // With no stop requested, asking about the thread from outside gives 0.
    EXPECT_EQ(SYS_ThreadExit(t), 0);

    // SYS_ThreadKill returns only after the body has left, as the sawStop check right after shows.
    EXPECT_EQ(SYS_ThreadKill(t), 0);
    EXPECT_EQ(w.sawStop, 1);
    std::string text = log();
    EXPECT_NE(text.find("[thread][posix_thread.cpp:"), std::string::npos);
    for (const char* line :
         {"create thread: \"worker\"\n", "thread created: \"worker\" (priority: 0)\n",
          "[SYS_ThreadKill] terminate thread: \"worker\"\n",
          "[SYS_ThreadExit] thread: 'worker' state: 2\n",
          "[SYS_ThreadKill] thread: 'worker' state: 2\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
}

// The body parks on release while the test sets the record's fields by hand to see which ones
// SYS_ThreadExit reports as a stop request.
TEST_F(ThreadTest, ExitReportsAStopRequest) {
    struct Shared {
        std::atomic<SYS_Thread_p> self{nullptr};
        std::atomic<bool> release{false};
    } shared;
    SYS_Thread_p t = SYS_ThreadCreate(
        [](void* arg) {
            auto* s = (Shared*)arg;
            s->self = SYS_ThreadSelf();
            while (!s->release)
                SYS_Sleep(1);
        },
        &shared, 0, "asked");
    ASSERT_NE(t, nullptr);
    while (!shared.self)
        SYS_Sleep(1);
    EXPECT_EQ(shared.self.load(), t) << "SYS_ThreadSelf finds the thread's own record";
    EXPECT_EQ(SYS_ThreadExit(t), 0);
    // A STOPPING state alone counts as a request, and so does the stop flag alone (540).
    t->state = SYS_THREAD_STOPPING;
    EXPECT_EQ(SYS_ThreadExit(t), 1);
    t->state = SYS_THREAD_RUNNING;
    t->stop = 1;
    EXPECT_EQ(SYS_ThreadExit(t), 1);
    // Releasing first lets the body return by itself before the kill.
    shared.release = true;
    EXPECT_EQ(SYS_ThreadKill(t), 0);
}

TEST_F(ThreadTest, KillOfABodyThatReturnedEndsAtOnce) {
    std::atomic<bool> ran{false};
    SYS_Thread_p t =
        SYS_ThreadCreate([](void* arg) { *(std::atomic<bool>*)arg = true; }, &ran, -1, "short");
    ASSERT_NE(t, nullptr);
    // The record reaches SYS_THREAD_ENDED once the body has returned.
    while (t->state != SYS_THREAD_ENDED)
        SYS_Sleep(1);
    EXPECT_TRUE(ran);
    EXPECT_EQ(SYS_ThreadKill(t), 0);
    // Ended before the stop request: the state stayed 2 and no 100 ms wait followed.
    std::string text = log();
    EXPECT_NE(text.find("[SYS_ThreadKill] thread: 'short' state: 2\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("state: 3"), std::string::npos) << text;
}

TEST_F(ThreadTest, PrioritiesAreAcceptedEvenWhenRefused) {
    // For every listed priority, creation must succeed and the body must have run exactly once by
    // the time SYS_ThreadKill returns.
    for (int priority : {-1, 0, 1, 2, 7}) {
        std::atomic<int> ran{0};
        SYS_Thread_p t =
            SYS_ThreadCreate([](void* arg) { ++*(std::atomic<int>*)arg; }, &ran, priority, "prio");
        ASSERT_NE(t, nullptr) << priority;
        EXPECT_EQ(SYS_ThreadKill(t), 0);
        EXPECT_EQ(ran, 1) << priority;
    }
}

TEST_F(ThreadTest, BadArguments) {
    EXPECT_EQ(SYS_ThreadKill(nullptr), -1);
    EXPECT_EQ(errGetLastError(), SYS_ERR_ARGUMENT);
    SYS_Thread_t stranger{};
    // A zeroed record that SYS_ThreadCreate never made is refused.
    EXPECT_EQ(SYS_ThreadKill(&stranger), -1) << "a record that is not in the list";
    EXPECT_EQ(errGetLastError(), SYS_ERR_ARGUMENT);
    EXPECT_EQ(SYS_ThreadCreate(nullptr, nullptr, 0, "none"), nullptr);
    EXPECT_EQ(errGetLastError(), SYS_ERR_ARGUMENT);
}

TEST(ThreadDeathTest, SelfFromAForeignThreadEndsWithCode1) {
    // The threadsafe style runs the child from a fresh start of the test binary, which matters
    // because earlier tests started threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // SYS_ThreadSelf called from a thread not made by SYS_ThreadCreate must end the process with
    // code 1. exit(0) is reached only if it returns.
    EXPECT_EXIT(
        {
            SYS_ThreadSelf();
            exit(0);
        },
        ::testing::ExitedWithCode(1), "");
}

// The child starts two endless threads, then calls SYS_ThreadDone, which logs each thread still
// registered. The log is copied to stderr for the pattern, which expects the later thread first.
// _exit ends the child without running exit handlers.
TEST(ThreadDeathTest, ShutdownNamesThreadsStillRegistered) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The check runs in a child: the thread it leaves behind never ends.
    EXPECT_EXIT(
        {
            char dirName[] = "/tmp/varlings-thread-XXXXXX";
            if (!mkdtemp(dirName) || chdir(dirName) != 0) exit(2);
            testcore::setArgs({"prog", "-v"});
            SYS_DbgInit();
            SYS_ThreadCreate(
                [](void*) {
                    for (;;)
                        SYS_Sleep(1000);
                },
                nullptr, 0, "sleeper");
            SYS_ThreadCreate(
                [](void*) {
                    for (;;)
                        SYS_Sleep(1000);
                },
                nullptr, 0, "dreamer");
            SYS_ThreadDone();
            fprintf(stderr, "%s", readFile("debug.log").c_str());
            unlink("debug.log");
            rmdir(dirName);
            _exit(0);
        },
        ::testing::ExitedWithCode(0),
        "!!! Unterminated thread: \"dreamer\"\n.*!!! Unterminated thread: \"sleeper\"\n");
}

} // namespace
