// Demo clock arithmetic; see timeline.h.
#include "app/timeline.h"

#include <cmath>
#include <cstdio>

// The row truncates the remainder divided by 117.1875; T = 11000 gives pattern 1, remainder 3500,
// 3500 / 117.1875 = 29.87, so row 29.
DemoTime DemoTimeAt(int T) {
    DemoTime t;
    t.T = T;
    t.pattern = T / DEMO_PATTERN_LENGTH;
    t.row = (int)((double)(T % DEMO_PATTERN_LENGTH) / DEMO_ROW_LENGTH);
    return t;
}

int LetterboxHeight(int width) {
    // Width 1366 gives 1366 / 16 * 9 = 768.375, rounded to 768.
    return (int)std::nearbyint((double)width / 16.0 * 9.0);
}

Viewport LetterboxViewport(int width, int height) {
    int h = LetterboxHeight(width);
    return {0, (height - h) / 2, width, h};
}

void FrameRate::Frame(int T) {
    ++frames;
    // A clock that ran backwards makes the difference negative, so no update happens then. Twelve
    // frames over 200 ms give 12 / 200 * 1000 = 60.00.
    if (T - lastUpdate >= DEMO_FPS_INTERVAL) {
        double rate = (double)frames / (double)(T - lastUpdate) * 1000.0;
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%2.2f", rate);
        text = buffer;
        lastUpdate = T;
        frames = 0;
    }
}

std::string FrameRate::Line() const {
    return "FPS : [" + text + "]";
}

std::string DebugLine(int T, const std::string& fpsLine, int row, int pattern) {
    // T / 40 counts 40 ms steps, 25 a second.
    return std::to_string(T) + " frame : " + std::to_string(T / 40) + " " + fpsLine + " " +
           std::to_string(row) + " / " + std::to_string(pattern);
}

DebugKeyAction DebugKeyFor(int key) {
    switch (key) {
    case DEMO_KEY_RIGHT:
        return {true, false, -1000};
    case DEMO_KEY_LEFT:
        return {true, false, 1000};
    case DEMO_KEY_PAGE_DOWN:
        return {true, false, -7500};
    case DEMO_KEY_PAGE_UP:
        return {true, false, 7500};
    case DEMO_KEY_HOME:
        return {true, true, 0};
    default:
        return {false, false, 0};
    }
}
