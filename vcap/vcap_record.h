// Capture recorder: where a capture's frames are drawn, how they are read
// back and where they go.
//
// vcapRecordBegin opens the capture target: an off-screen framebuffer of the
// capture size when the driver has framebuffer objects (so the frames do not
// depend on what the window system does with the window), the window's back
// buffer otherwise. It writes the span's audio through the caller's writer,
// when there is one, and for a video file starts the encoder (vcap_pipe.h).
// vcapRecordFrame reads frame k back and writes it as a PNG or into the
// encoder's pipe, and reports progress on standard error. vcapRecordEnd
// finishes the file and checks that it holds every frame.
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

struct vcapRecorder {
    vcapOptions options;
    unsigned int framebuffer = 0, colour = 0, depth = 0; // 0: the window's back buffer
    std::vector<uint8_t> pixels, flipped;
    long long frames = 0; // frames of the span
    std::string scratch;  // directory of the encoder's audio input and report
    vcapPipe pipe;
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
