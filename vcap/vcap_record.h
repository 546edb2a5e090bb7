// Capture recorder: where a capture's frames are drawn, how they are read
// back and where they go.
//
// vcapRecordBegin opens the capture target: an off-screen framebuffer of the
// capture size when the driver has framebuffer objects (so the frames do not
// depend on what the window system does with the window), the window's back
// buffer otherwise. It writes the span's audio through the caller's writer,
// when there is one, and for a video file starts the encoder (vcap_pipe.h).
// vcapRecordFrame reads frame k back and hands it on as a PNG or into the
// encoder's pipe, and reports progress on standard error. vcapRecordEnd
// finishes the file and checks that it holds every frame.
//
// The read-back overlaps the drawing. Where the driver has pixel buffer
// objects, frame k is read into one of two pack buffers and the read is
// flushed to the driver without waiting for it; the frame handed on in that
// call is frame k - 1, from the other buffer, whose read has long finished.
// So the driver (whose rasterizer runs on threads of its own) finishes
// frame k and its read while the program writes frame k - 1 and starts to
// build frame k + 1, and the encoder works on the other core at the other
// end of the pipe. Nothing is allocated per frame: two pack buffers and one
// frame of memory for the whole capture. The last frame is handed on by
// vcapRecordEnd. Without pack buffers each frame is read and handed on at
// once. The frames are the same bytes either way.
//
// The recorder counts where a frame's time goes: drawing (between two
// calls), reading back (issuing the read and taking the finished frame out
// of its buffer) and writing (the PNG file, or the pipe, which waits when
// the encoder is behind). vcapRecordEnd writes the averages into the log.
//
// Every failure returns false with a one-line message and leaves nothing
// behind: the encoder is stopped, its scratch files and an incomplete video
// file are removed. The caller ends the capture with that message.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "vcap/vcap.h"
#include "vcap/vcap_pipe.h"

// Writes the span's audio (44100 Hz stereo WAVE, vcapWriteWav) into the
// given path; false with a one-line reason.
typedef std::function<bool(const std::string& path, std::string* error)> vcapAudioWriter;

// Where a capture's time went, in seconds, over `frames` frames.
struct vcapRecordTimes {
    double draw = 0, readBack = 0, write = 0;
    long long frames = 0;
};

struct vcapRecorder {
    vcapOptions options;
    unsigned int framebuffer = 0, colour = 0, depth = 0; // 0: the window's back buffer
    unsigned int packBuffers[2] = {0, 0};                // 0: read straight into `pixels`
    std::vector<uint8_t> pixels, flipped;
    long long frames = 0;   // frames of the span
    long long pending = -1; // frame whose read is still in a pack buffer
    std::string scratch;    // directory of the encoder's audio input and report
    vcapPipe pipe;
    vcapRecordTimes times;
    double mark = 0; // when the last call returned, for the drawing time
};

// Call with the GL context current, after loading and before the first
// frame; `audio` may be empty for a capture without sound. False with a
// message in *error.
bool vcapRecordBegin(vcapRecorder* recorder, const vcapOptions& options,
                     const vcapAudioWriter& audio, std::string* error);
// Call after frame k is drawn, before it is presented.
bool vcapRecordFrame(vcapRecorder* recorder, long long k, std::string* error);
// Call after the last frame with the number of frames drawn; false when
// that is short of the span or the file is not complete.
bool vcapRecordEnd(vcapRecorder* recorder, long long drawn, std::string* error);
// "capture: 600 frames; a frame: drawing 20.1 ms, read-back 1.2 ms, writing
// 3.4 ms"
std::string vcapRecordTimesText(const vcapRecordTimes& times);
