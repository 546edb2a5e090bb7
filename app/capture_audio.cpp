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
void Put16(std::vector<unsigned char>& b, uint32_t v) {
    b.push_back((unsigned char)(v & 0xff));
    b.push_back((unsigned char)(v >> 8));
}
void Put32(std::vector<unsigned char>& b, uint32_t v) {
    Put16(b, v & 0xffff);
    Put16(b, v >> 16);
}

// The decoded sample of channel c at frame i, silence outside the music.
int16_t SampleAt(const int16_t* pcm, long long frames, int channels, long long i, int c) {
    if (i < 0 || i >= frames) return 0;
    return pcm[i * channels + (channels == 1 ? 0 : c)];
}
} // namespace

long long CaptureMusicStart(int from) {
    // (from - 3750) ms * 44.1 samples per ms, to the nearest sample.
    const long long ms = (long long)from - DEMO_START;
    return (ms * CAPTURE_AUDIO_RATE + 500) / 1000;
}

std::vector<int16_t> CaptureResampleSpan(const int16_t* pcm, long long frames, int channels,
                                         int rate, long long start, long long count) {
    std::vector<int16_t> out((size_t)count * CAPTURE_AUDIO_CHANNELS, 0);
    for (long long j = 0; j < count; ++j) {
        const long long m = start + j; // output sample of the whole music
        for (int c = 0; c < CAPTURE_AUDIO_CHANNELS; ++c) {
            int16_t v;
            if (rate == CAPTURE_AUDIO_RATE) {
                v = SampleAt(pcm, frames, channels, m, c);
            } else {
                // Source position m * rate / 44100, split into whole frame and fraction.
                const long long scaled = m * rate;
                const long long i = scaled / CAPTURE_AUDIO_RATE;
                const double f = (double)(scaled % CAPTURE_AUDIO_RATE) / (double)CAPTURE_AUDIO_RATE;
                const double a = SampleAt(pcm, frames, channels, i, c);
                const double b = SampleAt(pcm, frames, channels, i + 1, c);
                v = (int16_t)std::lround(a + (b - a) * f);
            }
            out[(size_t)j * CAPTURE_AUDIO_CHANNELS + c] = v;
        }
    }
    return out;
}

bool CaptureWriteWav(const std::string& path, const std::vector<int16_t>& stereo,
                     std::string* error) {
    const unsigned long long dataBytes = stereo.size() * 2ULL;
    if (dataBytes > 0xFFFFFFFFULL - 36) {
        *error = "the audio of the span is too long for a WAVE file";
        return false;
    }
    const int blockAlign = CAPTURE_AUDIO_CHANNELS * 2;
    std::vector<unsigned char> head;
    head.insert(head.end(), {'R', 'I', 'F', 'F'});
    Put32(head, (uint32_t)(36 + dataBytes));
    head.insert(head.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    Put32(head, 16);
    Put16(head, 1); // PCM
    Put16(head, CAPTURE_AUDIO_CHANNELS);
    Put32(head, CAPTURE_AUDIO_RATE);
    Put32(head, CAPTURE_AUDIO_RATE * blockAlign);
    Put16(head, blockAlign);
    Put16(head, 16);
    head.insert(head.end(), {'d', 'a', 't', 'a'});
    Put32(head, (uint32_t)dataBytes);

    // Samples are written little-endian whatever the processor's order.
    std::vector<unsigned char> body(dataBytes);
    for (size_t i = 0; i < stereo.size(); ++i) {
        body[2 * i] = (unsigned char)((uint16_t)stereo[i] & 0xff);
        body[2 * i + 1] = (unsigned char)((uint16_t)stereo[i] >> 8);
    }
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        *error = "Unable to write " + path + " (" + std::strerror(errno) + ").";
        return false;
    }
    bool ok = std::fwrite(head.data(), 1, head.size(), f) == head.size() &&
              std::fwrite(body.data(), 1, body.size(), f) == body.size();
    ok = (std::fclose(f) == 0) && ok;
    if (!ok) {
        // A cut-short file would pass for the span's audio: none is left.
        *error = "Unable to write " + path + " (" + std::strerror(errno) + ").";
        std::remove(path.c_str());
    }
    return ok;
}

bool CaptureWriteSpanAudio(const CaptureOptions& options, const char* music,
                           const std::string& path, std::string* error) {
    Vorbis_t* stream = Vorbis_Open(music);
    if (!stream) {
        *error = std::string("Unable to load music. (") + music + " cannot be decoded)";
        return false;
    }
    const int size = stream->size, channels = stream->channels, rate = stream->rate;
    int length = 0;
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
    const long long frames = (long long)pcm.size() / channels;
    const std::vector<int16_t> span =
        CaptureResampleSpan(pcm.data(), frames, channels, rate, CaptureMusicStart(options.from),
                            CaptureAudioSample(options, CaptureFrameCount(options)));
    return CaptureWriteWav(path, span, error);
}
