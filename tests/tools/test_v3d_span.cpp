// The viewer's capture span and the frame a playing window wraps to, with
// key frames anywhere in the int32 range and spans the switches give.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "tools/v3d/span.h"

namespace {

struct SpanCase {
    const char* what;
    int first, last;
    bool haveFrom;
    double from;
    bool haveTo;
    double to;
    int fps, fpsDen;
    int fault;
    long long frames;
};

const SpanCase kSpans[] = {
    {"the file's keys 0..90 at 30 fps", 0, 90, false, 0, false, 0, 30, 1, V3D_SPAN_OK, 91},
    {"the same at 2 fps: every 15th frame", 0, 90, false, 0, false, 0, 2, 1, V3D_SPAN_OK, 7},
    {"-from 100 -to 101", 0, 900, true, 100, true, 101, 30, 1, V3D_SPAN_OK, 1},
    {"60000/1001 over 30 frames", 0, 0, true, 0, true, 30, 60000, 1001, V3D_SPAN_OK, 60},
    {"-to before -from", 0, 900, true, 500, true, 400, 30, 1, V3D_SPAN_EMPTY, 0},
    {"-from past the file's last key", 0, 900, true, 2000, false, 0, 30, 1, V3D_SPAN_EMPTY, 0},
    // Keys at -10 and 2147483647: 2^31 frames, far more than a day.
    {"keys across the int32 range", -10, INT_MAX, false, 0, false, 0, 30, 1, V3D_SPAN_TOO_LONG, 0},
    {"the whole int32 range", INT_MIN, INT_MAX, false, 0, false, 0, 1, 1, V3D_SPAN_TOO_LONG, 0},
    {"a day at 30 fps exactly", 0, 2591999, false, 0, false, 0, 30, 1, V3D_SPAN_OK, 2592000},
    {"a day and a frame", 0, 2592000, false, 0, false, 0, 30, 1, V3D_SPAN_TOO_LONG, 0},
    // One frame lasts longer than a day, however short the span.
    {"a frame every 1.5e9 frames of time", 0, 0, true, 0, true, 1e-320, 11, 536870912,
     V3D_SPAN_TOO_LONG, 0},
    {"switches asking for 1e30 frames", 0, 90, true, 0, true, 1e30, 30, 1, V3D_SPAN_TOO_LONG, 0},
};

TEST(V3dSpan, FramesOfACapture) {
    for (const SpanCase& c : kSpans) {
        SCOPED_TRACE(c.what);
        V3dSpan span;
        std::string error;
        const int fault = V3dCaptureSpan(c.first, c.last, c.haveFrom, c.from, c.haveTo, c.to, c.fps,
                                         c.fpsDen, &span, &error);
        EXPECT_EQ(fault, c.fault) << error;
        if (fault == V3D_SPAN_OK) {
            EXPECT_EQ(span.frames, c.frames);
            EXPECT_TRUE(error.empty());
        } else {
            EXPECT_FALSE(error.empty());
        }
    }
}

TEST(V3dSpan, TooLongNamesTheDayAndWhatToGive) {
    V3dSpan span;
    std::string error;
    ASSERT_EQ(V3dCaptureSpan(-10, INT_MAX, false, 0, false, 0, 30, 1, &span, &error),
              V3D_SPAN_TOO_LONG);
    EXPECT_NE(error.find("more than a day"), std::string::npos) << error;
    EXPECT_NE(error.find("give -from and -to"), std::string::npos) << error;
    // Switches that ask for it are told without the hint.
    ASSERT_EQ(V3dCaptureSpan(0, 10, true, 0, true, 1e9, 30, 1, &span, &error), V3D_SPAN_TOO_LONG);
    EXPECT_EQ(error.find("give -from"), std::string::npos) << error;
}

struct WrapCase {
    double frame;
    int first, last;
    double wrapped;
};

TEST(V3dSpan, PlayingFrameWrapsIntoTheKeys) {
    const WrapCase cases[] = {
        {5, 0, 9, 5},
        {10, 0, 9, 0},
        {-1, 0, 9, 9},
        {25.5, 0, 9, 5.5},
        {0, -10, INT_MAX, 0},
        {2147483647.5, -10, INT_MAX, 2147483647.5},
        {2147483648.0, -10, INT_MAX, -10},
        {-11, -10, INT_MAX, INT_MAX},
        {1e300, 0, 9, -1}, // anything inside; checked below
        // A remainder of 1 - 7.5e-9 added to 67108864 rounds up to the next
        // whole frame, one past the only one there is.
        {4697620.9999999925, 67108864, 67108864, 67108864},
    };
    for (const WrapCase& c : cases) {
        SCOPED_TRACE(c.frame);
        const double w = V3dWrapFrame(c.frame, c.first, c.last);
        EXPECT_GE(w, c.first);
        EXPECT_LT(w, (double)c.last + 1);
        if (c.wrapped >= c.first) {
            EXPECT_DOUBLE_EQ(w, c.wrapped);
        }
    }
}

} // namespace
