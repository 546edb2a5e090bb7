// The capture recorder; see vcap_record.h.
#include "vcap/vcap_record.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/log.h"
#include "gl/gl.h"
#include "tl/tl.h"

namespace {
double Now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool Video(const vcapRecorder* r) {
    return r->options.kind != VCAP_FRAMES;
}

// Removes the two files the recorder may put in the scratch directory, then the directory itself.
// Clearing `scratch` makes a second call do nothing, so Fail and vcapRecordEnd can both reach it.
void RemoveScratch(vcapRecorder* r) {
    if (r->scratch.empty()) return;
    unlink((r->scratch + "/audio.wav").c_str());
    unlink((r->scratch + "/progress.txt").c_str());
    rmdir(r->scratch.c_str());
    r->scratch.clear();
}

// Leaves nothing of a failed capture behind; always false.
bool Fail(vcapRecorder* r, const std::string& message, std::string* error) {
    // A pid above 0 means the encoder was started, so it is stopped and its incomplete file
    // removed before the scratch files go.
    if (r->pipe.pid > 0) vcapPipeAbort(&r->pipe);
    RemoveScratch(r);
    *error = message;
    return false;
}

// The off-screen target is used only when every framebuffer entry point is loaded. One
// depth-stencil renderbuffer serves as both the depth and the stencil attachment. When the driver
// reports the framebuffer incomplete, `framebuffer` is reset to 0 and frames are read from the
// window's back buffer instead.
void OpenTarget(vcapRecorder* r) {
    const int w = r->options.width, h = r->options.height;
    if (glGenFramebuffersEXT && glBindFramebufferEXT && glGenRenderbuffersEXT &&
        glBindRenderbufferEXT && glRenderbufferStorageEXT && glFramebufferRenderbufferEXT &&
        glCheckFramebufferStatusEXT) {
        glGenRenderbuffersEXT(1, &r->colour);
        glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, r->colour);
        glRenderbufferStorageEXT(GL_RENDERBUFFER_EXT, GL_RGBA8, w, h);
        glGenRenderbuffersEXT(1, &r->depth);
        glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, r->depth);
        glRenderbufferStorageEXT(GL_RENDERBUFFER_EXT, GL_DEPTH24_STENCIL8_EXT, w, h);
        glGenFramebuffersEXT(1, &r->framebuffer);
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, r->framebuffer);
        glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT,
                                     GL_RENDERBUFFER_EXT, r->colour);
        glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT,
                                     GL_RENDERBUFFER_EXT, r->depth);
        glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_STENCIL_ATTACHMENT_EXT,
                                     GL_RENDERBUFFER_EXT, r->depth);
        if (glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT) != GL_FRAMEBUFFER_COMPLETE_EXT) {
            glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
            r->framebuffer = 0;
        }
    }
    // One frame of tightly packed RGB, matching the pack alignment of 1 set in vcapRecordFrame;
    // 1280 x 720 gives 2,764,800 bytes.
    const size_t bytes = (size_t)w * h * 3;
    const char* extensions = (const char*)glGetString(GL_EXTENSIONS);
    // Pack buffers need both the entry points and the extension name. Otherwise a single `pixels`
    // frame takes each read directly.
    if (glGenBuffersARB && glBindBufferARB && glBufferDataARB && glMapBufferARB &&
        glUnmapBufferARB && glDeleteBuffersARB && extensions &&
        std::strstr(extensions, "GL_ARB_pixel_buffer_object")) {
        glGenBuffersARB(2, r->packBuffers);
        for (unsigned int buffer : r->packBuffers) {
            glBindBufferARB(GL_PIXEL_PACK_BUFFER_ARB, buffer);
            glBufferDataARB(GL_PIXEL_PACK_BUFFER_ARB, (GLsizeiptrARB)bytes, nullptr,
                            GL_STREAM_READ_ARB);
        }
        glBindBufferARB(GL_PIXEL_PACK_BUFFER_ARB, 0);
    } else {
        r->pixels.resize(bytes);
    }
    // Only PNG output needs a top-down copy; the encoder takes the rows bottom up.
    if (!Video(r)) r->flipped.resize(bytes);
}

void CloseTarget(vcapRecorder* r) {
    // Runs before the pending frame could be collected again, which is why vcapRecordEnd collects
    // first.
    if (r->packBuffers[0]) glDeleteBuffersARB(2, r->packBuffers);
    r->packBuffers[0] = r->packBuffers[1] = 0;
    if (r->framebuffer) glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
}

// A private directory for the files only the encoder reads.
std::string MakeScratch() {
    // Uses TMPDIR unless it is unset or empty. mkdtemp fills in the XXXXXX in place and creates
    // the directory; "" signals failure.
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/varlings-capture-XXXXXX";
    if (!mkdtemp(pattern.data())) return "";
    return pattern;
}

bool WritePng(vcapRecorder* r, long long k, const uint8_t* rgbBottomUp, std::string* error) {
    const int w = r->options.width, h = r->options.height;
    // Image row y comes from GL row h - 1 - y; with h = 720, image row 0 is GL row 719.
    const size_t stride = (size_t)w * 3;
    for (int y = 0; y < h; ++y) // GL rows run bottom up, image rows top down
        std::copy_n(&rgbBottomUp[(size_t)(h - 1 - y) * stride], stride,
                    &r->flipped[(size_t)y * stride]);
    txBitmap image{};
    image.type = TX_TYPE_RGB;
    image.subtype = 1;
    image.format = TX_FORMAT_PNG;
    image.width = w;
    image.height = h;
    image.bpp = 24;
    image.levels = 1;
    image.size[0] = (uint32_t)r->flipped.size();
    image.data[0] = r->flipped.data();
    const std::string path = vcapFramePath(r->options, k);
    // txSave returns nonzero on failure; Fail then stops any encoder and removes the scratch
    // directory.
    if (txSave(TX_FORMAT_PNG, path.c_str(), &image) != 0)
        return Fail(r, "Unable to write " + path + ".", error);
    return true;
}

// Writes frame k, read back, as a PNG or into the encoder's pipe.
bool Deliver(vcapRecorder* r, long long k, const uint8_t* rgbBottomUp, std::string* error) {
    // The write time includes any wait while the pipe is full. Progress counts k + 1 frames done
    // out of `frames`.
    const double start = Now();
    if (!Video(r)) {
        if (!WritePng(r, k, rgbBottomUp, error)) return false;
    } else if (!vcapPipeWrite(&r->pipe, rgbBottomUp, error)) {
        return Fail(r, *error, error);
    }
    r->times.write += Now() - start;
    ++r->times.frames;
    vcapProgress(k + 1, r->frames);
    return true;
}

// Takes the pending frame out of its pack buffer and writes it.
bool Collect(vcapRecorder* r, std::string* error) {
    // `pending` is cleared first, so a failed collect is never retried. Mapping buffer k & 1 waits
    // for frame k's read to finish, and that wait counts as read-back.
    const long long k = r->pending;
    r->pending = -1;
    const double start = Now();
    glBindBufferARB(GL_PIXEL_PACK_BUFFER_ARB, r->packBuffers[k & 1]);
    const uint8_t* rgb = (const uint8_t*)glMapBufferARB(GL_PIXEL_PACK_BUFFER_ARB, GL_READ_ONLY_ARB);
    r->times.readBack += Now() - start;
    bool ok = rgb && Deliver(r, k, rgb, error);
    if (rgb) glUnmapBufferARB(GL_PIXEL_PACK_BUFFER_ARB);
    glBindBufferARB(GL_PIXEL_PACK_BUFFER_ARB, 0);
    // The buffer is unmapped and unbound before Fail, which leaves nothing bound.
    if (!rgb) ok = Fail(r, "Unable to read back frame " + std::to_string(k) + ".", error);
    return ok;
}
} // namespace

bool vcapRecordBegin(vcapRecorder* r, const vcapOptions& options, const vcapAudioWriter& audio,
                     std::string* error) {
    r->options = options;
    // The span's frame count is set before anything else, because the pipe bounds the file to it
    // and vcapRecordEnd checks against it.
    r->frames = vcapFrameCount(options);
    OpenTarget(r);
    if (!Video(r)) {
        // The writer's strongest compression costs more than drawing a frame;
        // a light level keeps the files lossless and the capture quick.
        txOptions(TX_OPT_PNG_LEVEL, 3);
        // For PNG frames the audio goes to its own path beside the frames, and no scratch
        // directory is made.
        if (audio && !audio(vcapWavPath(options), error)) return Fail(r, *error, error);
        return true;
    }
    r->scratch = MakeScratch();
    if (r->scratch.empty())
        return Fail(r, "Unable to make a temporary directory for the capture.", error);
    // The audio file must exist before the encoder starts, since the encoder reads it as its
    // second input; "" means a capture without sound.
    const std::string wav = audio ? r->scratch + "/audio.wav" : "";
    if (audio && !audio(wav, error)) return Fail(r, *error, error);
    if (!vcapPipeOpen(&r->pipe, options.encoder, options, r->frames, wav,
                      r->scratch + "/progress.txt", error))
        return Fail(r, *error, error);
    return true;
}

bool vcapRecordFrame(vcapRecorder* r, long long k, std::string* error) {
    const int w = r->options.width, h = r->options.height;
    const double start = Now();
    // Drawing time is the gap since the previous call returned. Frame 0 has no previous call, so
    // it adds nothing.
    if (k > 0) r->times.draw += start - r->mark;
    if (!r->framebuffer) glReadBuffer(GL_BACK);
    // Rows are unpadded; with w = 1366 a row is 4098 bytes, not a multiple of 4.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    bool ok;
    // Trace: frame 0 reads into buffer 0 and hands on nothing, leaving pending = 0. Frame 1 reads
    // into buffer 1 and hands on frame 0 from buffer 0, leaving pending = 1. vcapRecordEnd hands
    // on the last frame.
    if (r->packBuffers[0]) {
        // Frame k goes into its pack buffer and the driver starts on it; the
        // frame before it is ready by now.
        glBindBufferARB(GL_PIXEL_PACK_BUFFER_ARB, r->packBuffers[k & 1]);
        glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, nullptr);
        glBindBufferARB(GL_PIXEL_PACK_BUFFER_ARB, 0);
        glFlush();
        r->times.readBack += Now() - start;
        ok = r->pending < 0 || Collect(r, error);
        r->pending = k;
    } else {
        glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, r->pixels.data());
        r->times.readBack += Now() - start;
        ok = Deliver(r, k, r->pixels.data(), error);
    }
    // `mark` is taken after the write, so time spent delivering is never counted as drawing.
    r->mark = Now();
    return ok;
}

bool vcapRecordEnd(vcapRecorder* r, long long drawn, std::string* error) {
    // A failed Collect has already run Fail, so returning false is enough.
    const bool collected = r->pending < 0 || Collect(r, error);
    CloseTarget(r);
    if (!collected) return false;
    // A short capture fails even though its frames were written; for video, Fail aborts the
    // encoder and its file.
    if (drawn < r->frames) {
        return Fail(r,
                    "The capture stopped after " + std::to_string(drawn) + " of " +
                        std::to_string(r->frames) + " frames" +
                        (Video(r) ? "; " + r->options.target + " was not written." : "."),
                    error);
    }
    SYS_LOG(SYS_DBG_LEVEL_INFO, "[cap]", "%s\n", vcapRecordTimesText(r->times).c_str());
    if (!Video(r)) return true;
    if (!vcapPipeClose(&r->pipe, error))
        return Fail(r, *error + "; " + r->options.target + " was not written.", error);
    // Scratch files are removed only after the encoder has exited and no longer reads them.
    RemoveScratch(r);
    return true;
}

std::string vcapRecordTimesText(const vcapRecordTimes& t) {
    // Dividing by 1 when there are no frames avoids dividing by zero. For example, 600 frames with
    // 12.06 s of drawing give 20.1 ms per frame.
    const double n = t.frames > 0 ? (double)t.frames : 1;
    char text[160];
    std::snprintf(text, sizeof text,
                  "capture: %lld frames; a frame: drawing %.1f ms, read-back %.1f ms, writing "
                  "%.1f ms",
                  t.frames, t.draw * 1000 / n, t.readBack * 1000 / n, t.write * 1000 / n);
    return text;
}
