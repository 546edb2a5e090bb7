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
