// The frame loop's capture steps; see capture.h.
#include "app/capture/capture.h"

#include <string>

#include "app/capture/capture_audio.h"
#include "app/demo.h"
#include "vcap/vcap_record.h"

namespace {
// The one recorder shared by the begin, frame and end steps; its framebuffer field is what
// CaptureRunOffscreen reads.
vcapRecorder g_recorder;

bool WriteMusic(const std::string& path, std::string* error) {
    // Adapts CaptureWriteSpanAudio to the writer the recorder calls, taking the span from
    // g_demo.capture.
    return CaptureWriteSpanAudio(g_demo.capture, "music.ogg", path, error);
}
} // namespace

void CaptureRunBegin() {
    std::string error;
    // With sound off the recorder gets no writer and so writes no audio.
    const vcapAudioWriter music = g_demo.capture.sound ? vcapAudioWriter(WriteMusic) : nullptr;
    if (!vcapRecordBegin(&g_recorder, g_demo.capture, music, &error)) DemoFatal(error);
}

void CaptureRunFrame(long long k) {
    std::string error;
    if (!vcapRecordFrame(&g_recorder, k, &error)) DemoFatal(error);
}

void CaptureRunEnd(long long drawn) {
    std::string error;
    if (!vcapRecordEnd(&g_recorder, drawn, &error)) DemoFatal(error);
    // Runs only after the recorder finished, so a failed part stays undone.
    if (!CapturePartDone(g_demo.capture, &error)) DemoFatal(error);
}

bool CaptureRunOffscreen() {
    // A nonzero framebuffer means frames go off-screen.
    return g_recorder.framebuffer != 0;
}
