// The capture span's audio; see capture_audio.h.
#include "app/capture/capture_audio.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "app/timeline.h"
#include "zss/vorbis.h"

namespace {
// The decoded music as an array already in memory.
struct ArrayMusic {
    const int16_t* pcm;
    long long frames;
    int channels;
    // The decoded sample of channel c at frame i, silence outside the music.
    int16_t At(long long i, int c) {
        if (i < 0 || i >= frames) return 0;
        return pcm[i * channels + (channels == 1 ? 0 : c)];
    }
    void Forget(long long) {}
};

// The decoded music read from the decoder as it is needed. Frames are asked
// for in order (frame i and i + 1 of each output sample, i never going back),
// and the frames before the current sample's i are dropped as more are read,
// so only a short window of them is held, never the whole music. Like the
// music player, a decoding error ends the music there: silence follows.
class StreamedMusic {
  public:
    explicit StreamedMusic(Vorbis_t* stream) : stream_(stream), channels_(stream->channels) {}

    int16_t At(long long i, int c) {
        if (i < 0) return 0;
        while (!ended_ && i >= base_ + Held())
            Read();
        if (i >= base_ + Held()) return 0; // past the music's end
        return window_[(size_t)((i - base_) * channels_ + (channels_ == 1 ? 0 : c))];
    }
    // Frames before i are not asked for again.
    void Forget(long long i) { keepFrom_ = std::max(keepFrom_, i); }

  private:
    long long Held() const { return (long long)window_.size() / channels_; }

    // Frees the forgotten frames once they fill half the window, also while
    // reading up to a span that starts late in the music.
    void Compact() {
        const long long stale = std::min(keepFrom_, base_ + Held()) - base_;
        if (stale <= 0 || stale < Held() / 2) return;
        window_.erase(window_.begin(), window_.begin() + (ptrdiff_t)(stale * channels_));
        base_ += stale;
    }

    void Read() {
        Compact();
        unsigned char bytes[16384];
        const int got = Vorbis_Read(stream_, bytes, (int)sizeof bytes);
        if (got <= 0) {
            ended_ = true;
            return;
        }
        // The decoder hands out little-endian bytes of whole frames.
        for (int k = 0; k + 1 < got; k += 2)
            window_.push_back((int16_t)(uint16_t)(bytes[k] | bytes[k + 1] << 8));
    }

    Vorbis_t* stream_;
    int channels_;
    std::vector<int16_t> window_; // frames from base_ on, interleaved
    long long base_ = 0, keepFrom_ = 0;
    bool ended_ = false;
};

// Produces `count` stereo frames at 44100 Hz from output sample `start` on,
// handing them to sink(samples, n) a piece at a time. False when the sink
// refused a piece.
template <typename Music, typename Sink>
bool Resample(Music& music, int rate, long long start, long long count, Sink sink) {
    int16_t piece[4096 * VCAP_AUDIO_CHANNELS];
    size_t used = 0;
    for (long long j = 0; j < count; ++j) {
        const long long m = start + j; // output sample of the whole music
        // Source position m * rate / 44100, split into whole frame and fraction.
        const long long scaled = m * rate;
        const long long i = rate == VCAP_AUDIO_RATE ? m : scaled / VCAP_AUDIO_RATE;
        const double f = (double)(scaled % VCAP_AUDIO_RATE) / (double)VCAP_AUDIO_RATE;
        music.Forget(i);
        for (int c = 0; c < VCAP_AUDIO_CHANNELS; ++c) {
            int16_t v;
            if (rate == VCAP_AUDIO_RATE) {
                v = music.At(i, c);
            } else {
                const double a = music.At(i, c);
                const double b = music.At(i + 1, c);
                v = (int16_t)std::lround(a + (b - a) * f);
            }
            piece[used++] = v;
        }
        if (used == sizeof piece / sizeof piece[0]) {
            if (!sink(piece, used)) return false;
            used = 0;
        }
    }
    return used == 0 || sink(piece, used);
}
} // namespace

long long CaptureMusicStart(int from) {
    // (from - 3750) ms * 44.1 samples per ms, to the nearest sample.
    const long long ms = (long long)from - DEMO_START;
    return (ms * VCAP_AUDIO_RATE + 500) / 1000;
}

std::vector<int16_t> CaptureResampleSpan(const int16_t* pcm, long long frames, int channels,
                                         int rate, long long start, long long count) {
    std::vector<int16_t> out;
    out.reserve((size_t)count * VCAP_AUDIO_CHANNELS);
    ArrayMusic music{pcm, frames, channels};
    Resample(music, rate, start, count, [&](const int16_t* samples, size_t n) {
        out.insert(out.end(), samples, samples + n);
        return true;
    });
    return out;
}

bool CaptureWriteSpanAudio(const CaptureOptions& options, const char* music,
                           const std::string& path, std::string* error) {
    const std::string broken =
        std::string("Unable to load music. (") + music + " cannot be decoded)";
    Vorbis_t* stream = Vorbis_Open(music);
    if (!stream) {
        *error = broken;
        return false;
    }
    if (stream->channels < 1 || stream->rate < 1) {
        Vorbis_Close(stream);
        *error = broken;
        return false;
    }
    const long long count = vcapAudioSample(options, vcapFrameCount(options));
    vcapWavWriter wav;
    bool ok = wav.Open(path, (unsigned long long)count * VCAP_AUDIO_CHANNELS, error);
    if (ok) {
        StreamedMusic decoded(stream);
        ok = Resample(
                 decoded, stream->rate, CaptureMusicStart(vcapFrameTime(options, 0)), count,
                 [&](const int16_t* samples, size_t n) { return wav.Write(samples, n, error); }) &&
             wav.Close(error);
    }
    Vorbis_Close(stream);
    return ok;
}
