// Capture: rendering the show on a virtual clock, into a video file with its
// music or into numbered PNG frames.
//
// "varlings -capture OUT" runs the same start-up, loading and frame loop as
// a normal run, except that the timer reads a virtual clock which the loop
// advances by exactly one frame step before each frame, instead of the
// system's millisecond clock. With a frame rate of fps / fpsDen the show's
// frame grid puts frame g at demo time 3750 + floor(g * 1000 * fpsDen / fps);
// a capture holds the grid frames from `from` to below `to`. Before its first
// frame a capture runs the scenes' random steps of the grid frames it skips,
// without drawing, so every frame is the same as in a capture of the whole
// show at that rate. Nothing in a frame depends on wall-clock time, so two
// captures of the same frames give the same pictures.
//
// OUT ending in ".mp4", ".mkv" or ".webm" is a video file: the frames go as
// raw RGB through a pipe into the ffmpeg program (vcap/vcap_pipe.h), and the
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

#include "app/demo.h"

// Reads "-capture OUT", "-fps N" or "-fps N/D", "-from MS", "-to MS", "-size
// WxH", "-jobs N", "-part I" and "-join" (switch names without regard to letter case, with "-" or
// "/"). The rate, range and size are checked whenever they are given; a video file needs an even
// width and height. Returns true, or false with a one-line message in *error.
bool ParseCaptureOptions(int argc, char** argv, CaptureOptions* options, std::string* error);

// ---- The capture steps of the frame loop --------------------------------------------
//
// The demo's recorder (vcap/vcap_record.h) with the show's music as its
// sound. CaptureRunBegin opens the target and writes the span's audio,
// CaptureRunFrame reads frame k back and sends it, CaptureRunEnd finishes the
// file and checks that it holds every frame. Every failure is fatal: a
// message on standard error and exit code 1, with no incomplete video file
// left behind.

// Call after loading, before the first frame.
void CaptureRunBegin();
// Call after frame k is drawn, before it is presented.
void CaptureRunFrame(long long k);
// Call after the loop, with the number of frames drawn.
void CaptureRunEnd(long long drawn);
// True while the frames are drawn off-screen: the window then shows nothing
// of them, and presenting it would only cost time.
bool CaptureRunOffscreen();

// ---- Parts --------------------------------------------------------------------------
//
// A capture split into parts: several processes (or machines) render pieces
// of one span, and a join makes the file a single process would have made.
//
//   varlings -capture OUT -jobs N ...          N processes here, then the join
//   varlings -capture OUT -jobs N -part I ...  renders part I alone (0 .. N-1)
//   varlings -capture OUT -jobs N -join ...    joins the finished parts
//
// The span's F frames are cut into N runs of consecutive frames, part I
// holding frames floor(I F / N) to floor((I + 1) F / N) - 1. Every part is
// an ordinary capture of its own span on the show's frame grid, so its
// frames are the same bytes as the same frames of the whole capture. The
// parts live in "OUT.parts/": "part-002/" of PNG frames, or "part-002.mp4"
// (".mkv", ".webm" as OUT) of picture alone, each its own encode and so starting
// on a key frame. A part that finished writes "part-002.done" naming its
// frames, rate and size; running the same command again renders only the
// parts without a matching one.
//
// The join checks that every part is done, then for PNG frames renames them
// into OUT with their numbers in the whole and writes the span's audio.wav
// once; for a video it writes the span's audio once, joins the parts with
// ffmpeg's concat demuxer without re-encoding the picture, encodes the
// audio beside it, counts the frames of the result with ffprobe and only
// then gives it the name OUT. After a join the parts folder is removed.
//
// Failures say which part (and its frames) and leave the finished parts in
// place for a resume, with no joined file; the exit code is then 1.
// The frames [*first, *end) of part `part` of `jobs` in a span of `frames`.
void CapturePartFrames(long long frames, int jobs, int part, long long* first, long long* end);
// "OUT.parts"
std::string CapturePartsDir(const CaptureOptions& options);

// Checks -jobs, -part and -join against the span: 1 to F parts, a part from
// 0 to N - 1, -part and -join only with -jobs and not together. True, or
// false with a one-line message naming the switch.
bool CaptureCheckParts(const CaptureOptions& options, std::string* error);

// Turns the options of "-part I" into those of the part's own capture
// (target, span, no sound). Returns false when the part is already done:
// there is nothing to render.
bool CapturePartSetUp(CaptureOptions* options);
// Marks the part of the options as done (after its capture is complete).
bool CapturePartDone(const CaptureOptions& options, std::string* error);

// Renders every part that is not done, each in its own process (this
// program with "-part I"), all at once. Returns 0 when every part is done,
// or 1 after a message on standard error naming each part that failed.
int CaptureRunParts(int argc, char** argv, const CaptureOptions& options);
// The join (it reads the music, so the pack must be mounted). Returns the
// exit code: 0 with OUT complete, 1 after a message on standard error.
int CaptureJoinParts(const CaptureOptions& options);
