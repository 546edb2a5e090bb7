// The capture recorder; see vcap_record.h.
#include "vcap/vcap_record.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "gl/gl.h"
#include "tl/tl.h"

namespace {
bool Video(const vcapRecorder* r) {
    return r->options.kind != VCAP_FRAMES;
}

void RemoveScratch(vcapRecorder* r) {
    if (r->scratch.empty()) return;
    unlink((r->scratch + "/audio.wav").c_str());
    unlink((r->scratch + "/progress.txt").c_str());
    rmdir(r->scratch.c_str());
    r->scratch.clear();
}

// Leaves nothing of a failed capture behind; always false.
bool Fail(vcapRecorder* r, const std::string& message, std::string* error) {
    if (r->pipe.pid > 0) vcapPipeAbort(&r->pipe);
    RemoveScratch(r);
    *error = message;
    return false;
}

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
    r->pixels.resize((size_t)w * h * 3);
    if (!Video(r)) r->flipped.resize((size_t)w * h * 3);
}

// A private directory for the files only the encoder reads.
std::string MakeScratch() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/varlings-capture-XXXXXX";
    if (!mkdtemp(pattern.data())) return "";
    return pattern;
}

bool WritePng(vcapRecorder* r, long long k, std::string* error) {
    const int w = r->options.width, h = r->options.height;
    const size_t stride = (size_t)w * 3;
    for (int y = 0; y < h; ++y) // GL rows run bottom up, image rows top down
        std::copy_n(&r->pixels[(size_t)(h - 1 - y) * stride], stride,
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
    if (txSave(TX_FORMAT_PNG, path.c_str(), &image) != 0)
        return Fail(r, "Unable to write " + path + ".", error);
    return true;
}
} // namespace

bool vcapRecordBegin(vcapRecorder* r, const vcapOptions& options, const vcapAudioWriter& audio,
                     std::string* error) {
    r->options = options;
    r->frames = vcapFrameCount(options);
    OpenTarget(r);
    if (!Video(r)) {
        // The writer's strongest compression costs more than drawing a frame;
        // a light level keeps the files lossless and the capture quick.
        txOptions(TX_OPT_PNG_LEVEL, 3);
        if (audio && !audio(vcapWavPath(options), error)) return Fail(r, *error, error);
        return true;
    }
    r->scratch = MakeScratch();
    if (r->scratch.empty())
        return Fail(r, "Unable to make a temporary directory for the capture.", error);
    const std::string wav = audio ? r->scratch + "/audio.wav" : "";
    if (audio && !audio(wav, error)) return Fail(r, *error, error);
    if (!vcapPipeOpen(&r->pipe, options.encoder, options, r->frames, wav,
                      r->scratch + "/progress.txt", error))
        return Fail(r, *error, error);
    return true;
}

bool vcapRecordFrame(vcapRecorder* r, long long k, std::string* error) {
    const int w = r->options.width, h = r->options.height;
    if (!r->framebuffer) glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, r->pixels.data());
    if (!Video(r)) {
        if (!WritePng(r, k, error)) return false;
    } else if (!vcapPipeWrite(&r->pipe, r->pixels.data(), error)) {
        return Fail(r, *error, error);
    }
    vcapProgress(k + 1, r->frames);
    return true;
}

bool vcapRecordEnd(vcapRecorder* r, long long drawn, std::string* error) {
    if (r->framebuffer) glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    if (drawn < r->frames) {
        return Fail(r,
                    "The capture stopped after " + std::to_string(drawn) + " of " +
                        std::to_string(r->frames) + " frames" +
                        (Video(r) ? "; " + r->options.target + " was not written." : "."),
                    error);
    }
    if (!Video(r)) return true;
    if (!vcapPipeClose(&r->pipe, error))
        return Fail(r, *error + "; " + r->options.target + " was not written.", error);
    RemoveScratch(r);
    return true;
}
