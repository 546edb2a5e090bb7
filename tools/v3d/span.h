// The viewer's arithmetic of time: the span and frame count of a capture,
// and the frame a playing window shows after the clock and the keys moved
// it. Both take what a file says (key frames anywhere in the int32 range)
// and what the command line says, so neither may overflow or run long on
// any of it.
#pragma once

#include <string>

// Longest capture: a day of frames at the capture's rate.
constexpr double kV3dCaptureSeconds = 86400.0;

struct V3dSpan {
    double from = 0, to = 0; // times in frames (30 a second)
    double step = 1;         // frames of time between two captured frames
    long long frames = 0;    // frame k shows from + k x step, while below to
};

enum { V3D_SPAN_OK = 0, V3D_SPAN_EMPTY = 1, V3D_SPAN_TOO_LONG = 2 };

// The span of a capture at fps / fpsDen frames a second: from -from and -to
// where given, else from the file's first key frame to one after its last.
// V3D_SPAN_OK, or the fault with its reason in *error: no frame lies in the
// span (or the rate or a time is not a number), or it holds more than a day
// of frames.
int V3dCaptureSpan(int first, int last, bool haveFrom, double from, bool haveTo, double to, int fps,
                   int fpsDen, V3dSpan* span, std::string* error);

// A playing frame brought back into first .. last + 1 (the show starts over
// after its last frame), whatever the distance between the two.
double V3dWrapFrame(double frame, int first, int last);
