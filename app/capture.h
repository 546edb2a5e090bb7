// Capture: rendering the show on a virtual clock, into a video file with its
// music or into numbered PNG frames.
//
// "varlings -capture OUT" runs the same start-up, loading and frame loop as
// a normal run, except that the timer reads a virtual clock which the loop
// advances by exactly one frame step before each frame, instead of the
// system's millisecond clock. With a frame rate of fps / fpsDen, frame k
// shows demo time from + floor(k * 1000 * fpsDen / fps) while that is below
// `to`. Nothing in a frame depends on wall-clock time, so two captures of the
// same frames give the same pictures.
//
// OUT ending in ".mp4", ".mkv" or ".webm" is a video file: the frames go as
// raw RGB through a pipe into the ffmpeg program (video_pipe.h), and the
// music of the same span, decoded offline (capture_audio.h), is muxed beside
// them. Any other OUT is a directory of NNNNNN.png frames with an audio.wav
// of the span. Video and audio are tied sample for sample: frame n ends at
// sample round(n * 44100 * fpsDen / fps) of the span's audio, so the two
// cannot drift apart however long the capture runs.
//
// A capture implies "default" and "batch" (no dialog, no box that waits),
// plays no sound through the device, skips the loading screen's sleeps, and
// reports progress on standard error: a bar with the elapsed and remaining
// time when that is a terminal, plain lines otherwise.
#pragma once

#include <string>

// What a capture writes.
enum CaptureKind {
    CAPTURE_FRAMES = 0, // PNG frames and audio.wav in a directory
    CAPTURE_MP4 = 1,    // H.264 and AAC in MP4
    CAPTURE_MKV = 2,    // H.264 and AAC in Matroska
    CAPTURE_WEBM = 3,   // VP9 and Opus in WebM
};

// Sampling rate of every capture's audio; the audio is always stereo.
enum { CAPTURE_AUDIO_RATE = 44100, CAPTURE_AUDIO_CHANNELS = 2 };

struct CaptureOptions {
    bool enabled = false;
    std::string target; // the directory or video file; absolute once main has resolved it
    CaptureKind kind = CAPTURE_FRAMES;
    int fps = 60; // the frame rate is fps / fpsDen frames per second
    int fpsDen = 1;
    int from = 3750;
    int to = 210000;
    int width = 1280;
    int height = 720;
    std::string encoder; // absolute path of ffmpeg for a video file, found at start-up
};

// Reads "-capture OUT", "-fps N" or "-fps N/D", "-from MS", "-to MS", "-size
// WxH" (switch names without regard to letter case, with "-" or "/"). The
// rate, range and size are checked whenever they are given; a video file
// needs an even width and height. Returns true, or false with a one-line
// message in *error.
bool ParseCaptureOptions(int argc, char** argv, CaptureOptions* options, std::string* error);

// The kind of target a name asks for: a video kind by its ending (without
// regard to letter case), CAPTURE_FRAMES otherwise.
CaptureKind CaptureKindOf(const std::string& target);

// Demo time of frame k: from + floor(k * 1000 * fpsDen / fps).
int CaptureFrameTime(const CaptureOptions& options, long long k);
// Number of frames whose time is below `to`.
long long CaptureFrameCount(const CaptureOptions& options);
// The sample of the span's audio at which frame n ends (and frame n + 1
// begins): round(n * 44100 * fpsDen / fps). The span's audio is
// CaptureAudioSample(options, CaptureFrameCount(options)) samples long.
long long CaptureAudioSample(const CaptureOptions& options, long long n);
// "DIR/000042.png"
std::string CaptureFramePath(const CaptureOptions& options, long long k);
// "DIR/audio.wav"
std::string CaptureWavPath(const CaptureOptions& options);

// The virtual clock: installs it as the timer's clock (SYS_TimerSetClock) at
// 0 ms; CaptureClockSet moves it.
void CaptureClockInstall();
void CaptureClockSet(long long ms);
long long CaptureClockNow();

// "1:05" or "1:02:03" for a count of seconds.
std::string CaptureClockText(long long seconds);
// One progress line: "capture [####    ] 120/600 frames, 0:12 elapsed, 0:48
// left" (bar only when width > 0; the time left once a frame is done).
std::string CaptureProgressText(long long done, long long total, double elapsedSeconds, int width);
// Progress on standard error, once per frame written; the elapsed time is
// counted from the first call of a capture (done == 1).
void CaptureProgress(long long done, long long total);
