// The capture span's audio; see capture_audio.h.
#include "app/capture_audio.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/timeline.h"
#include "base/sys.h"
#include "zss/vorbis.h"

namespace {
// The decoded sample of channel c at frame i, silence outside the music.
int16_t SampleAt(const int16_t* pcm, long long frames, int channels, long long i, int c) {
    // Frames before or after the decoded music read as zero, so a span reaching outside the music
    // gets silence and pcm is never indexed out of range.
    if (i < 0 || i >= frames) return 0;
    // A mono source feeds its single channel to every output channel.
    return pcm[i * channels + (channels == 1 ? 0 : c)];
}
} // namespace

long long CaptureMusicStart(int from) {
    // (from - 3750) ms * 44.1 samples per ms, to the nearest sample.
    const long long ms = (long long)from - DEMO_START;
    // Adding 500 before dividing by 1000 rounds to the nearest sample for non-negative ms; at a
    // rate of 44100, ms = 1 gives (44100 + 500) / 1000 = 44.
    return (ms * VCAP_AUDIO_RATE + 500) / 1000;
}

std::vector<int16_t> CaptureResampleSpan(const int16_t* pcm, long long frames, int channels,
                                         int rate, long long start, long long count) {
    // Zero-filled, interleaved, count frames of VCAP_AUDIO_CHANNELS samples each.
    std::vector<int16_t> out((size_t)count * VCAP_AUDIO_CHANNELS, 0);
    for (long long j = 0; j < count; ++j) {
        const long long m = start + j; // output sample of the whole music
        for (int c = 0; c < VCAP_AUDIO_CHANNELS; ++c) {
            int16_t v;
            if (rate == VCAP_AUDIO_RATE) {
                // Equal rates copy samples directly with no interpolation.
                v = SampleAt(pcm, frames, channels, m, c);
            } else {
                // Source position m * rate / 44100, split into whole frame and fraction.
                const long long scaled = m * rate;
                const long long i = scaled / VCAP_AUDIO_RATE;
                const double f = (double)(scaled % VCAP_AUDIO_RATE) / (double)VCAP_AUDIO_RATE;
                const double a = SampleAt(pcm, frames, channels, i, c);
                const double b = SampleAt(pcm, frames, channels, i + 1, c);
                // Linear interpolation between neighbouring source frames; with a 48000 source and
                // a 44100 output rate, m = 100 gives scaled = 4800000, i = 108, f = 37200 / 44100
                // ≈ 0.84.
                v = (int16_t)std::lround(a + (b - a) * f);
            }
            out[(size_t)j * VCAP_AUDIO_CHANNELS + c] = v;
        }
    }
    return out;
}

bool CaptureWriteSpanAudio(const CaptureOptions& options, const char* music,
                           const std::string& path, std::string* error) {
    Vorbis_t* stream = Vorbis_Open(music);
    if (!stream) {
        *error = std::string("Unable to load music. (") + music + " cannot be decoded)";
        return false;
    }
    // Read before the stream is closed, since they are needed after it.
    const int size = stream->size, channels = stream->channels, rate = stream->rate;
    int length = 0;
    // An empty stream is not decoded: length stays 0, pcm is empty and the span comes out as
    // silence.
    void* decoded = size > 0 ? Vorbis_Decode(stream, &length) : nullptr;
    Vorbis_Close(stream);
    if (size > 0 && !decoded) {
        *error = std::string("Unable to load music. (") + music + " cannot be decoded)";
        return false;
    }
    // The decoder hands out little-endian bytes; make them samples.
    std::vector<int16_t> pcm((size_t)length / 2);
    const unsigned char* bytes = static_cast<const unsigned char*>(decoded);
    for (size_t i = 0; i < pcm.size(); ++i)
        pcm[i] = (int16_t)(uint16_t)(bytes[2 * i] | bytes[2 * i + 1] << 8);
    SYS_MemFree(&decoded);
    // Whole frames across all source channels.
    const long long frames = (long long)pcm.size() / channels;
    const std::vector<int16_t> span =
        CaptureResampleSpan(pcm.data(), frames, channels, rate, CaptureMusicStart(options.from),
                            vcapAudioSample(options, vcapFrameCount(options)));
    return vcapWriteWav(path, span, error);
}
