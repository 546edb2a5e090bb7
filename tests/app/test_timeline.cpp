// Demo clock arithmetic: patterns and rows at their edges, the rewind
// mapping, the letterbox, the frame-rate text and the debug keys.
#include <gtest/gtest.h>

#include "app/timeline.h"

TEST(Timeline, PatternAndRowAtTheEdges) {
    struct Case {
        int T, pattern, row;
    } cases[] = {
        {3750, 0, 32},    {7499, 0, 63},   {7500, 1, 0},     {7617, 1, 0},     {7618, 1, 1},
        {0, 0, 0},        {117, 0, 0},     {118, 0, 1},      {187499, 24, 63}, {187500, 25, 0},
        {194999, 25, 63}, {195000, 26, 0}, {209999, 27, 63}, {210000, 28, 0},  {30000, 4, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.T);
        DemoTime t = DemoTimeAt(c.T);
        EXPECT_EQ(t.pattern, c.pattern);
        EXPECT_EQ(t.row, c.row);
    }
    EXPECT_EQ(DemoTimeFromTimer(0), 3750);
}

TEST(Timeline, RewindReplaysTheShowBackwards) {
    EXPECT_EQ(RewindTime(187500), 187500); // the rewind starts where the show is
    EXPECT_EQ(RewindTime(195000), 0);      // and would end at the very start
    EXPECT_EQ(RewindTime(194999), 25);
    EXPECT_EQ(RewindTime(191250), 93750); // half-way: half of the show
    // 25 times speed: one millisecond of the rewind is 25 of the show.
    EXPECT_EQ(RewindTime(190000) - RewindTime(190001), 25);
    // After its first millisecond every rewound time of pattern 25 lies in
    // patterns 0 to 24; at exactly 187500 it is still the rewind itself.
    EXPECT_EQ(DemoTimeAt(RewindTime(187500)).pattern, 25);
    for (int T = 187501; T < 195000; T += 7) {
        int p = DemoTimeAt(RewindTime(T)).pattern;
        ASSERT_GE(p, 0);
        ASSERT_LE(p, 24);
    }
}

TEST(Timeline, LetterboxIsCentredSixteenByNine) {
    struct Case {
        int w, h, y, bandH;
    } cases[] = {{1280, 720, 0, 720}, {800, 600, 75, 450},    {1024, 576, 0, 576},
                 {1366, 768, 0, 768}, {1280, 1024, 152, 720}, {1920, 1200, 60, 1080}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.w);
        Viewport v = LetterboxViewport(c.w, c.h);
        EXPECT_EQ(v.x, 0);
        EXPECT_EQ(v.y, c.y);
        EXPECT_EQ(v.w, c.w);
        EXPECT_EQ(v.h, c.bandH);
    }
}

TEST(Timeline, FrameRateUpdatesEvery200MsAndHoldsDuringTheRewind) {
    FrameRate fps;
    EXPECT_EQ(fps.Line(), "FPS : [0]");
    // 20 ms frames from 3750: the first frame updates against the start (0),
    // then every tenth frame gives 10 frames per 200 ms.
    for (int T = 3750; T <= 4150; T += 20)
        fps.Frame(T);
    EXPECT_EQ(fps.Line(), "FPS : [50.00]");
    EXPECT_EQ(fps.lastUpdate, 4150);
    // Frames of 25 ms up to the rewind: 8 frames per 200 ms.
    for (int T = 187300; T <= 187500; T += 25)
        fps.Frame(T);
    EXPECT_EQ(fps.text, "40.00");
    // The rewind runs T backwards: the text holds.
    for (int T = 187000; T > 1000; T -= 5000)
        fps.Frame(T);
    EXPECT_EQ(fps.text, "40.00");
    EXPECT_EQ(fps.lastUpdate, 187500);

    FrameRate slow;
    slow.lastUpdate = 1000;
    slow.Frame(3000); // one frame in two seconds
    EXPECT_EQ(slow.text, "0.50");
    FrameRate fast;
    for (int i = 0; i < 1000; ++i)
        fast.Frame(i < 999 ? 0 : 200);
    EXPECT_EQ(fast.text, "5000.00");
}

TEST(Timeline, DebugLineFormat) {
    EXPECT_EQ(DebugLine(3750, "FPS : [59.94]", 32, 0), "3750 frame : 93 FPS : [59.94] 32 / 0");
    EXPECT_EQ(DebugLine(187500, "FPS : [0]", 0, 25), "187500 frame : 4687 FPS : [0] 0 / 25");
}

TEST(Timeline, DebugKeysMoveTheTimer) {
    struct Case {
        int key;
        bool handled, reset;
        int adjust;
    } cases[] = {{100, true, false, -1000}, {98, true, false, 1000}, {54, true, false, -7500},
                 {33, true, false, 7500},   {32, true, true, 0},     {1, false, false, 0},
                 {99, false, false, 0},     {101, false, false, 0},  {0, false, false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        DebugKeyAction a = DebugKeyFor(c.key);
        EXPECT_EQ(a.handled, c.handled);
        EXPECT_EQ(a.reset, c.reset);
        EXPECT_EQ(a.adjust, c.adjust);
    }
}
