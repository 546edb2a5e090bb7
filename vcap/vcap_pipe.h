// Video pipe: frames of a capture encoded by the ffmpeg program.
//
// The encoder runs as a child process. Its standard input is a pipe that
// takes raw RGB frames exactly as OpenGL reads them back (rows bottom up,
// three bytes a pixel, no padding), so a frame costs one write and no copy;
// ffmpeg flips and converts them itself. Its second input, when the capture
// has sound, is the span's audio as a WAVE file written beforehand
// (vcapWriteWav). Both are mapped into one file: H.264 and AAC for MP4 and
// Matroska, VP9 and Opus for WebM. Without sound the file holds the picture
// alone.
//
// The file is bounded by its inputs: the pipe carries exactly the frame count
// given at the start, and the audio file exactly the samples of those frames,
// so no output limit is set (ending at the shorter stream would drop frames,
// a frame limit would cut the audio still in flight). At the close the pipe
// writer checks that ffmpeg ended with status 0 and that it encoded every
// frame it was sent, counting from ffmpeg's own progress report; anything
// else is a failed capture and the incomplete file is removed. So is a file
// whose capture ends any other way while the encoder runs (the pipe is
// ended at process exit).
//
// The writer allocates nothing per frame and may be called from any one
// thread at a time: the recorder (vcap_record.h) hands it frames from a
// thread of its own while the next frame is drawn.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "vcap/vcap.h"

// An open encoder process.
struct vcapPipe {
    pid_t pid = -1;
    int fd = -1;              // write end of the frame pipe
    long long frameBytes = 0; // bytes of one raw frame
    long long frames = 0;     // frames the file is bounded to
    long long sent = 0;       // frames written whole into the pipe
    std::string target;       // the video file
    std::string progressPath; // ffmpeg's progress report
};

// The absolute path of the "ffmpeg" program on PATH, or "" when there is none.
std::string vcapPipeFindEncoder();

// The encoder's argument list (without the program name) for a capture
// with its audio in `audioPath`, or with no sound when that is "".
std::vector<std::string> vcapPipeArguments(const vcapOptions& options, const std::string& audioPath,
                                           const std::string& progressPath);

// Starts `encoder` for the capture (audioPath "" for none); false with a
// one-line reason in *error.
bool vcapPipeOpen(vcapPipe* pipe, const std::string& encoder, const vcapOptions& options,
                  long long frames, const std::string& audioPath, const std::string& progressPath,
                  std::string* error);
// Writes one frame of frameBytes bytes; false with a reason when the encoder
// has stopped taking frames.
bool vcapPipeWrite(vcapPipe* pipe, const uint8_t* rgbBottomUp, std::string* error);
// Ends the input, waits for the encoder and checks its status and frame
// count; false with a reason (and the file removed) when the file is not
// complete.
bool vcapPipeClose(vcapPipe* pipe, std::string* error);
// Stops the encoder at once and removes the incomplete file.
void vcapPipeAbort(vcapPipe* pipe);

// The last "frame=N" of an ffmpeg progress report, or -1 when it holds none.
long long vcapPipeReportedFrames(const std::string& report);
