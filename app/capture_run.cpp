// The frame loop's capture steps; see capture_run.h.
#include "app/capture_run.h"

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/capture.h"
#include "app/capture_audio.h"
#include "app/demo.h"
#include "app/video_pipe.h"
#include "base/sys.h"
#include "gl/gl.h"
#include "tl/tl.h"

namespace {
// State of one capture: GL names that stay 0 when there is no off-screen target, the read-back
// buffer, the PNG flip buffer, the expected frame count and the encoder pipe.
struct CaptureRun {
    unsigned int framebuffer = 0, colour = 0, depth = 0;
    std::vector<uint8_t> pixels, flipped;
    long long frames = 0;
    std::string scratch; // directory of the encoder's audio input and report
    VideoPipe pipe;
};
// Single instance shared by the three steps and by Fail.
CaptureRun g_run;

bool Video() {
    // Every kind other than PNG frames goes through the encoder pipe.
    return g_demo.capture.kind != CAPTURE_FRAMES;
}

void RemoveScratch() {
    // Clearing the path afterwards makes repeat calls, from Fail and from CaptureRunEnd, do
    // nothing.
    if (g_run.scratch.empty()) return;
    unlink((g_run.scratch + "/audio.wav").c_str());
    unlink((g_run.scratch + "/progress.txt").c_str());
    // rmdir removes only an empty directory, so the two files the capture puts there are unlinked
    // first.
    rmdir(g_run.scratch.c_str());
    g_run.scratch.clear();
}

[[noreturn]] void Fail(const std::string& message) {
    // Only a started encoder (pid above 0) is aborted, before its input files go and the program
    // ends.
    if (g_run.pipe.pid > 0) VideoPipeAbort(&g_run.pipe);
    RemoveScratch();
    DemoFatal(message);
}

void OpenTarget(CaptureRun& c) {
    const int w = g_demo.width, h = g_demo.height;
    // Every one of these entry points must be loaded; otherwise framebuffer stays 0 and frames are
    // read from the back buffer.
    if (glGenFramebuffersEXT && glBindFramebufferEXT && glGenRenderbuffersEXT &&
        glBindRenderbufferEXT && glRenderbufferStorageEXT && glFramebufferRenderbufferEXT &&
        glCheckFramebufferStatusEXT) {
        glGenRenderbuffersEXT(1, &c.colour);
        glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, c.colour);
        glRenderbufferStorageEXT(GL_RENDERBUFFER_EXT, GL_RGBA8, w, h);
        glGenRenderbuffersEXT(1, &c.depth);
        glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, c.depth);
        // One depth-stencil renderbuffer is attached as both depth and stencil below.
        glRenderbufferStorageEXT(GL_RENDERBUFFER_EXT, GL_DEPTH24_STENCIL8_EXT, w, h);
        glGenFramebuffersEXT(1, &c.framebuffer);
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, c.framebuffer);
        glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT,
                                     GL_RENDERBUFFER_EXT, c.colour);
        glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT,
                                     GL_RENDERBUFFER_EXT, c.depth);
        glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_STENCIL_ATTACHMENT_EXT,
                                     GL_RENDERBUFFER_EXT, c.depth);
        // An incomplete framebuffer is unbound and its name set to 0, so drawing and reading use
        // the window instead.
        if (glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT) != GL_FRAMEBUFFER_COMPLETE_EXT) {
            glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
            c.framebuffer = 0;
        }
    }
    // Three bytes a pixel, matching the GL_RGB read; 1280 x 720 needs 2764800 bytes.
    c.pixels.resize((size_t)w * h * 3);
    // Only PNG output needs a second buffer to hold the rows turned top down.
    if (!Video()) c.flipped.resize((size_t)w * h * 3);
}

// A private directory for the files only the encoder reads.
std::string MakeScratch() {
    // TMPDIR is used when set and non-empty.
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/varlings-capture-XXXXXX";
    // mkdtemp fills in the X's and creates the directory; an empty result tells the caller it
    // failed.
    if (!mkdtemp(pattern.data())) return "";
    return pattern;
}

void WritePng(CaptureRun& c, long long k) {
    const int w = g_demo.width, h = g_demo.height;
    const size_t stride = (size_t)w * 3;
    // For h = 720, image row 0 comes from GL row 719.
    for (int y = 0; y < h; ++y) // GL rows run bottom up, image rows top down
        std::copy_n(&c.pixels[(size_t)(h - 1 - y) * stride], stride,
                    &c.flipped[(size_t)y * stride]);
    txBitmap image{};
    image.type = TX_TYPE_RGB;
    image.subtype = 1;
    image.format = TX_FORMAT_PNG;
    image.width = w;
    image.height = h;
    image.bpp = 24;
    image.levels = 1;
    image.size[0] = (uint32_t)c.flipped.size();
    image.data[0] = c.flipped.data();
    const std::string path = CaptureFramePath(g_demo.capture, k);
    // A nonzero result from txSave is a failure.
    if (txSave(TX_FORMAT_PNG, path.c_str(), &image) != 0) Fail("Unable to write " + path + ".");
}
} // namespace

void CaptureRunBegin() {
    const CaptureOptions& options = g_demo.capture;
    // Counted once, for the progress line and the final check.
    g_run.frames = CaptureFrameCount(options);
    OpenTarget(g_run);
    std::string error;
    if (!Video()) {
        // The writer's strongest compression costs more than drawing a frame;
        // a light level keeps the files lossless and the capture quick.
        txOptions(TX_OPT_PNG_LEVEL, 3);
        // PNG captures put the audio beside the frames; a video's goes to the scratch directory
        // for the encoder alone.
        if (!CaptureWriteSpanAudio(options, "music.ogg", CaptureWavPath(options), &error))
            Fail(error);
        return;
    }
    g_run.scratch = MakeScratch();
    if (g_run.scratch.empty()) Fail("Unable to make a temporary directory for the capture.");
    const std::string audio = g_run.scratch + "/audio.wav";
    if (!CaptureWriteSpanAudio(options, "music.ogg", audio, &error)) Fail(error);
    // The encoder gets the frame count, the audio to mux and a progress file in the scratch
    // directory.
    if (!VideoPipeOpen(&g_run.pipe, options.encoder, options, g_run.frames, audio,
                       g_run.scratch + "/progress.txt", &error))
        Fail(error);
}

void CaptureRunFrame(long long k) {
    const int w = g_demo.width, h = g_demo.height;
    // The off-screen framebuffer stays bound from OpenTarget; without it the frame is still in the
    // back buffer, as it is not yet presented.
    if (!g_run.framebuffer) glReadBuffer(GL_BACK);
    // Rows are packed without padding to match the stride of w * 3; a width of 1366 gives
    // 4098-byte rows, not a multiple of 4.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, g_run.pixels.data());
    std::string error;
    if (!Video())
        WritePng(g_run, k);
    else if (!VideoPipeWrite(&g_run.pipe, g_run.pixels.data(), &error))
        Fail(error);
    // k + 1 frames are done once frame k is sent.
    CaptureProgress(k + 1, g_run.frames);
}

void CaptureRunEnd(long long drawn) {
    // Unbinding returns later drawing to the window.
    if (g_run.framebuffer) glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    // A loop that stopped early fails, and Fail aborts the encoder before any video is complete.
    if (drawn < g_run.frames) {
        Fail("The capture stopped after " + std::to_string(drawn) + " of " +
             std::to_string(g_run.frames) + " frames" +
             (Video() ? "; " + g_demo.capture.target + " was not written." : "."));
    }
    // PNG captures have nothing left to finish.
    if (!Video()) return;
    std::string error;
    // A failed close means the encoder did not produce the target.
    if (!VideoPipeClose(&g_run.pipe, &error))
        Fail(error + "; " + g_demo.capture.target + " was not written.");
    // Removed only once the encoder finished with its inputs.
    RemoveScratch();
}
