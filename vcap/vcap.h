// Video capture: a program's frames drawn on a virtual clock and written
// into a video file with the ffmpeg program or into numbered PNG frames.
//
// A capture covers the span [from, to) of the program's own time in
// milliseconds at a frame rate of fps / fpsDen. Its frames lie on a grid
// that starts at `origin` (the span's start unless the program sets one):
// grid frame g shows time origin + floor(g * 1000 * fpsDen / fps), and the
// capture holds the grid frames whose time lies in [from, to). A span of a
// longer capture at the same rate therefore shows exactly that capture's
// frames, even when the frame step is not a whole number of ms. The
// program reads its timer from the virtual clock of this module
// (vcapClockInstall), which its loop moves to each frame's time before it
// draws, so nothing in a frame depends on wall-clock time and two captures
// of the same frames give the same pictures.
//
// A target ending in ".mp4", ".mkv" or ".webm" is a video file: the frames
// go as raw RGB through a pipe into ffmpeg (vcap_pipe.h), with an optional
// audio track beside them. Any other target is a directory of NNNNNN.png
// frames, with an optional audio.wav of the span. Audio is always 44100 Hz
// stereo 16-bit and tied to the frames sample for sample: frame n ends at
// sample round(n * 44100 * fpsDen / fps) of the span, so picture and sound
// cannot drift apart however long the capture runs.
//
// This header holds what every capture shares: its options and the checks
// of their values, the arithmetic of frames and samples, the names of the
// files, the WAVE writer, the virtual clock and the progress line on
// standard error. The frame read-back and the writers that take the frames
// are in vcap_record.h.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// What a capture writes.
enum vcapKind {
    VCAP_FRAMES = 0, // PNG frames (and audio.wav) in a directory
    VCAP_MP4 = 1,    // H.264 and AAC in MP4
    VCAP_MKV = 2,    // H.264 and AAC in Matroska
    VCAP_WEBM = 3,   // VP9 and Opus in WebM
};

// Sampling rate of every capture's audio; the audio is always stereo.
enum { VCAP_AUDIO_RATE = 44100, VCAP_AUDIO_CHANNELS = 2 };

// How hard the encoder of a video file works: "fast" for a quick look
// (larger files), "good" (the default) keeps pace with the renderer on two
// cores, "best" for an archive (smaller files at a higher quality, several
// times the encoding time).
enum vcapQuality { VCAP_QUALITY_FAST, VCAP_QUALITY_GOOD, VCAP_QUALITY_BEST };
// "fast", "good" or "best" (any letter case); false for anything else.
bool vcapParseQuality(const char* text, vcapQuality* quality);

struct vcapOptions {
    bool enabled = false;
    std::string target; // the directory or video file
    vcapKind kind = VCAP_FRAMES;
    int fps = 60; // the frame rate is fps / fpsDen frames per second
    int fpsDen = 1;
    int from = 0; // span of the program's time in ms, `to` excluded
    int to = 0;
    int origin = -1; // time of the grid's frame 0; below 0: `from`
    int width = 1280;
    int height = 720;
    std::string encoder; // absolute path of ffmpeg for a video file
    vcapQuality quality = VCAP_QUALITY_GOOD;
};

// ---- Options ----------------------------------------------------------

// The kind of target a name asks for: a video kind by its ending (without
// regard to letter case), VCAP_FRAMES otherwise.
vcapKind vcapKindOf(const std::string& target);
// A whole decimal number from low to high; false for anything else.
bool vcapParseNumber(const char* text, long long low, long long high, int* out);
// "N" or "N/D", a rate from 1 to 1000 frames per second; false otherwise.
bool vcapParseRate(const char* text, int* num, int* den);
// "WxH" with both sides from 16 to 8192; false otherwise.
bool vcapParseSize(const char* text, int* width, int* height);
// Checks what the values mean together: `to` not before `from`, at least
// one frame and an even width and height for a video file. True, or false
// with a one-line message naming the switch in *error.
bool vcapCheckOptions(const vcapOptions& options, std::string* error);

// Checks, before anything is drawn, that a video file can be written where
// the target names it (the file is made and removed again when it did not
// exist). *replaced is set when a file is already there: the capture will
// write over it, and the caller says so. True, or false with "cannot write
// FILE (reason)" in *error. Frame directories are checked by their caller.
bool vcapCheckVideoTarget(const vcapOptions& options, bool* replaced, std::string* error);

// ---- Frames, samples and files -----------------------------------------

// Time of the grid's frame g: origin + floor(g * 1000 * fpsDen / fps).
int vcapGridTime(const vcapOptions& options, long long g);
// The grid frame the capture begins with: the first whose time is not
// before `from`.
long long vcapFirstGridFrame(const vcapOptions& options);
// Time of the capture's frame k (grid frame first + k).
int vcapFrameTime(const vcapOptions& options, long long k);
// Number of frames whose time lies in [from, to).
long long vcapFrameCount(const vcapOptions& options);
// The sample of the span's audio at which frame n ends (and frame n + 1
// begins): round(n * 44100 * fpsDen / fps). The span's audio is
// vcapAudioSample(options, vcapFrameCount(options)) samples long.
long long vcapAudioSample(const vcapOptions& options, long long n);
// "DIR/000042.png"
std::string vcapFramePath(const vcapOptions& options, long long k);
// "DIR/audio.wav"
std::string vcapWavPath(const vcapOptions& options);

// Writes interleaved 44100 Hz stereo samples as a WAVE file (PCM, 16 bits);
// false with a one-line reason in *error, and no file left behind.
bool vcapWriteWav(const std::string& path, const std::vector<int16_t>& stereo, std::string* error);

// The same file written piece by piece, so a long span never has to be held
// in memory: Open announces the number of interleaved samples, Write adds
// them in order, Close checks that exactly that many came. A writer that is
// destroyed without a successful Close removes its file, so a cut-short file
// never passes for the span's audio. Every failure gives a one-line reason.
class vcapWavWriter {
  public:
    vcapWavWriter() = default;
    vcapWavWriter(const vcapWavWriter&) = delete;
    vcapWavWriter& operator=(const vcapWavWriter&) = delete;
    ~vcapWavWriter();

    bool Open(const std::string& path, unsigned long long samples, std::string* error);
    bool Write(const int16_t* samples, size_t count, std::string* error);
    bool Close(std::string* error);

  private:
    bool Fail(std::string* error, const std::string& reason);

    std::FILE* file_ = nullptr;
    std::string path_;
    unsigned long long announced_ = 0, written_ = 0;
    std::vector<unsigned char> bytes_; // one piece in file order, reused
};

// ---- Virtual clock ------------------------------------------------------

// Installs the virtual clock as the timer's clock (SYS_TimerSetClock) at
// 0 ms; vcapClockSet moves it.
void vcapClockInstall();
void vcapClockSet(long long ms);
long long vcapClockNow();

// ---- Progress -------------------------------------------------------------

// "1:05" or "1:02:03" for a count of seconds.
std::string vcapClockText(long long seconds);
// One progress line: "capture [####    ] 120/600 frames, 0:12 elapsed, 0:48
// left" (bar only when width > 0; the time left once a frame is done).
std::string vcapProgressText(long long done, long long total, double elapsedSeconds, int width);
// Progress on standard error, once per frame written; the elapsed time is
// counted from the first call of a capture (done == 1). A bar redrawn in
// place on a terminal, a plain line every 5 % otherwise.
void vcapProgress(long long done, long long total);
