// Video pipe: frames of a capture encoded by the ffmpeg program.
//
// The encoder runs as a child process. Its standard input is a pipe that
// takes raw RGB frames exactly as OpenGL reads them back (rows bottom up,
// three bytes a pixel, no padding), so a frame costs one write and no copy;
// ffmpeg flips and converts them itself. Its second input is the span's
// audio as a WAVE file written beforehand (capture_audio.h). Both are mapped
// into one file: H.264 and AAC for MP4 and Matroska, VP9 and Opus for WebM.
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
// The writer allocates nothing per frame: a later pipeline can hand it
// frames from pixel buffers it reads back while the next frame is drawn.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/capture.h"

// An open encoder process.
struct VideoPipe {
    pid_t pid = -1;
    int fd = -1;              // write end of the frame pipe
    long long frameBytes = 0; // bytes of one raw frame
    long long frames = 0;     // frames the file is bounded to
    long long sent = 0;       // frames written whole into the pipe
    std::string target;       // the video file
    std::string progressPath; // ffmpeg's progress report
};

// The absolute path of the "ffmpeg" program on PATH, or "" when there is none.
std::string VideoPipeFindEncoder();

// The encoder's argument list (without the program name) for a capture
// with its audio in `audioPath`.
std::vector<std::string> VideoPipeArguments(const CaptureOptions& options,
                                            const std::string& audioPath,
                                            const std::string& progressPath);

// Starts `encoder` for the capture; false with a one-line reason in *error.
bool VideoPipeOpen(VideoPipe* pipe, const std::string& encoder, const CaptureOptions& options,
                   long long frames, const std::string& audioPath, const std::string& progressPath,
                   std::string* error);
// Writes one frame of frameBytes bytes; false with a reason when the encoder
// has stopped taking frames.
bool VideoPipeWrite(VideoPipe* pipe, const uint8_t* rgbBottomUp, std::string* error);
// Ends the input, waits for the encoder and checks its status and frame
// count; false with a reason (and the file removed) when the file is not
// complete.
bool VideoPipeClose(VideoPipe* pipe, std::string* error);
// Stops the encoder at once and removes the incomplete file.
void VideoPipeAbort(VideoPipe* pipe);

// The last "frame=N" of an ffmpeg progress report, or -1 when it holds none.
long long VideoPipeReportedFrames(const std::string& report);
