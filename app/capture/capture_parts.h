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
// parts live in "OUT.parts/": "part-002/" of PNG frames, or "part-002.mkv"
// (".webm" for WebM) of picture alone, each its own encode and so starting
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
#pragma once

#include <string>

#include "app/capture/capture.h"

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
