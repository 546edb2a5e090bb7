// The viewer's arithmetic of time; see span.h.
#include "tools/v3d/span.h"

#include <cmath>
#include <cstdio>

namespace {

std::string Number(double v) {
    char text[64];
    std::snprintf(text, sizeof text, "%.10g", v);
    return text;
}

} // namespace

int V3dCaptureSpan(int first, int last, bool haveFrom, double from, bool haveTo, double to, int fps,
                   int fpsDen, V3dSpan* span, std::string* error) {
    *span = V3dSpan{};
    const bool byFile = !haveFrom || !haveTo;
    if (fps <= 0 || fpsDen <= 0 || !std::isfinite(from) || !std::isfinite(to)) {
        *error = "the capture's rate or span is not a number";
        return V3D_SPAN_EMPTY;
    }
    span->from = haveFrom ? from : (double)first;
    span->to = haveTo ? to : (double)last + 1.0;
    span->step = 30.0 * fpsDen / fps;
    if (!(span->to > span->from)) {
        *error = "-to " + Number(span->to) + " leaves no frame after -from " + Number(span->from);
        return V3D_SPAN_EMPTY;
    }
    // Frame k is taken while from + k x step < to. The count comes from the
    // quotient and is then set exactly by the same sum the capture uses, so
    // rounding cannot add or drop a frame at the end.
    const double most = std::floor(kV3dCaptureSeconds * fps / fpsDen);
    auto tooLong = [&](double frames) {
        *error = "the capture from frame " + Number(span->from) + " to frame " + Number(span->to) +
                 " takes " + Number(frames) + " frames, more than a day (" + Number(most) +
                 " frames at " + std::to_string(fps) +
                 (fpsDen != 1 ? "/" + std::to_string(fpsDen) : "") + " a second)" +
                 (byFile ? "; give -from and -to" : "");
        return V3D_SPAN_TOO_LONG;
    };
    const double estimate = std::ceil((span->to - span->from) / span->step);
    if (!(estimate <= most)) return tooLong(estimate);
    long long n = (long long)estimate;
    while (n > 0 && span->from + (double)(n - 1) * span->step >= span->to)
        --n;
    while (span->from + (double)n * span->step < span->to)
        ++n;
    // The quotient can round a frame away (or underflow to 0 for a span far
    // shorter than one frame); the count itself decides.
    if ((double)n > most) return tooLong((double)n);
    span->frames = n;
    return V3D_SPAN_OK;
}

double V3dWrapFrame(double frame, int first, int last) {
    if (!std::isfinite(frame)) return (double)first;
    const double length = (double)last - (double)first + 1.0;
    if (!(length > 0)) return (double)first;
    double t = std::fmod(frame - (double)first, length);
    if (t < 0) t += length;
    // A remainder just below the length can round up to it, in t itself or
    // once the first frame is added: that is the first frame again.
    const double wrapped = (double)first + t;
    return t >= length || wrapped >= (double)last + 1.0 ? (double)first : wrapped;
}
