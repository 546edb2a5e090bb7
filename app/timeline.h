// The demo clock and its arithmetic.
//
// The show is 210 seconds of demo time T (milliseconds). The timer counts
// from the moment the music starts, and T is the timer value plus 3750, so
// the show opens 3.75 s into its first pattern. T is cut into 28 patterns of
// 7.5 s (one scene or part of one each) and every pattern into 64 rows of
// 117.1875 ms, the rows of the music. Pattern 25 is the rewind: it replays
// the first 187.5 s backwards at 25 times speed through T' = 4875000 - 25 T.
// Everything a frame shows is a function of T (and of the random tables made
// at load time), so a jump of the clock shows the target at once.
#pragma once

#include <string>

enum {
    DEMO_PATTERN_LENGTH = 7500, // ms per pattern
    DEMO_START = 3750,          // demo time at timer 0
    DEMO_END = 210000,          // the loop ends after the first frame at or past it
    DEMO_REWIND_PATTERN = 25,   // 187500 to 195000
    DEMO_FPS_INTERVAL = 200,    // ms of demo time between frame-rate updates
};
constexpr double DEMO_ROW_LENGTH = 117.1875; // 7500 / 64

// Demo time at which pattern p starts; scenes name their moments by it.
constexpr int DemoPatternStart(int p) {
    return DEMO_PATTERN_LENGTH * p;
}

struct DemoTime {
    int T;       // demo time, ms
    int pattern; // T div 7500
    int row;     // trunc((T mod 7500) / 117.1875), 0..63
};

// Pattern and row for a demo time.
DemoTime DemoTimeAt(int T);
// Demo time for a timer value (timer + 3750).
inline int DemoTimeFromTimer(int timer) {
    return timer + DEMO_START;
}
// The rewound time shown during pattern 25: 4875000 - 25 T.
inline int RewindTime(int T) {
    return 4875000 - 25 * T;
}
// Height of the 16:9 band for a window width: round(width / 16 * 9).
int LetterboxHeight(int width);
// The band's viewport (x, y, w, h) inside a window, centred vertically.
struct Viewport {
    int x, y, w, h;
};
Viewport LetterboxViewport(int width, int height);

// Frame-rate counter: counts frames and every 200 ms of demo time turns
// them into a rate with two decimals. Demo time running backwards (the
// rewind) leaves the text as it was until T passes the last update again.
struct FrameRate {
    int frames = 0;
    int lastUpdate = 0;
    std::string text = "0";
    // Counts one frame at demo time T.
    void Frame(int T);
    // "FPS : [" + text + "]"
    std::string Line() const;
};

// The debug line: T " frame : " T/40 " " fps-line " " row " / " pattern.
std::string DebugLine(int T, const std::string& fpsLine, int row, int pattern);

// The debug keys (window-manager key codes).
enum {
    DEMO_KEY_ESCAPE = 1,
    DEMO_KEY_HOME = 32,
    DEMO_KEY_PAGE_UP = 33,
    DEMO_KEY_PAGE_DOWN = 54,
    DEMO_KEY_LEFT = 98,
    DEMO_KEY_RIGHT = 100,
};
// What a debug key does to the timer: the adjustment in ms (negative moves
// forward), or reset for Home. Keys without an action give handled = false.
struct DebugKeyAction {
    bool handled;
    bool reset;
    int adjust;
};
DebugKeyAction DebugKeyFor(int key);
