// The capture span's audio; see capture_audio.h.
#include "app/capture/capture_audio.h"

#include "app/timeline.h"
#include "vcap/vcap_audio.h"

long long CaptureMusicStart(int from) {
    // (from - 3750) ms * 44.1 samples per ms, to the nearest sample.
    const long long ms = (long long)from - DEMO_START;
    // Adding 500 before dividing by 1000 rounds to the nearest sample: from 4000 is 250 ms, or
    // 11025 samples.
    return (ms * VCAP_AUDIO_RATE + 500) / 1000;
}

std::vector<int16_t> CaptureResampleSpan(const int16_t* pcm, long long frames, int channels,
                                         int rate, long long start, long long count) {
    return vcapResampleSpan(pcm, frames, channels, rate, start, count);
}

bool CaptureWriteSpanAudio(const CaptureOptions& options, const char* music,
                           const std::string& path, std::string* error) {
    // The span's audio starts at the demo time vcapFrameTime gives for frame 0, not at
    // options.from itself.
    return vcapWriteMusicSpan(options, music, CaptureMusicStart(vcapFrameTime(options, 0)), path,
                              error);
}
