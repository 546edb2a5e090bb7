// Capture: rendering the show to numbered PNG frames on a virtual clock.
//
// "varlings -capture DIR" runs the same start-up, loading and frame loop as
// a normal run, except that the timer reads a virtual clock which the loop
// advances by exactly one frame step before each frame, instead of the
// system's millisecond clock. Frame k shows demo time from + floor(k * 1000
// / fps) while that is below `to`; after drawing, the back buffer is read and
// written as DIR/NNNNNN.png. Nothing in a frame depends on wall-clock time,
// so two captures of the same frames are byte-identical.
//
// A capture implies "default" and "batch" (no dialog, no box that waits),
// plays no sound, skips the loading screen's sleeps, and reports progress on
// standard error: a bar when that is a terminal, plain lines otherwise.
#pragma once

#include <string>

struct CaptureOptions {
    bool enabled = false;
    std::string dir; // absolute once ResolveCapturePaths has run
    int fps = 60;
    int from = 3750;
    int to = 210000;
    int width = 1280;
    int height = 720;
};

// Reads "-capture DIR", "-fps N", "-from MS", "-to MS", "-size WxH" (switch
// names without regard to letter case, with "-" or "/"). The rate, range and
// size are checked whenever they are given. Returns true, or false with a
// one-line message in *error.
bool ParseCaptureOptions(int argc, char** argv, CaptureOptions* options, std::string* error);

// Demo time of frame k: from + floor(k * 1000 / fps).
int CaptureFrameTime(const CaptureOptions& options, long long k);
// Number of frames whose time is below `to`.
long long CaptureFrameCount(const CaptureOptions& options);
// "DIR/000042.png"
std::string CaptureFramePath(const CaptureOptions& options, long long k);

// The virtual clock: installs it as the timer's clock (SYS_TimerSetClock) at
// 0 ms; CaptureClockSet moves it.
void CaptureClockInstall();
void CaptureClockSet(long long ms);
long long CaptureClockNow();

// Progress on standard error, once per frame written.
void CaptureProgress(long long done, long long total);
