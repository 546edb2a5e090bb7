// Test helpers for the sound system (see audio_util.h).

#include "tests/zss/audio_util.h"

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>
#include <unistd.h>

#include "tests/common/ogg_encode.h"
#include "tests/common/scratch.h"

#if defined(__SANITIZE_THREAD__)
// OpenAL Soft is not built for ThreadSanitizer: its mixer thread and the
// calls into it synchronise through atomics the sanitizer cannot see, so the
// copies it makes inside the library show up as races between its own
// threads. Reports from our code are unaffected.
extern "C" __attribute__((visibility("default"))) const char* __tsan_default_suppressions() {
    // Each line of the returned text is one suppression rule; this one silences any report whose
    // stack passes through libopenal.so.1.
    return "called_from_lib:libopenal.so.1\n";
}
#endif

namespace zsstest {

namespace {

// Reads four bytes at p as a little-endian 32-bit value. The top byte is cast first, so the shift
// by 24 is done on an unsigned value rather than an int.
uint32_t U32(const unsigned char* p) {
    return p[0] | p[1] << 8 | p[2] << 16 | (uint32_t)p[3] << 24;
}
// Reads two bytes at p as a little-endian 16-bit value. Callers cast the result to int16_t where
// the field is signed.
uint16_t U16(const unsigned char* p) {
    return (uint16_t)(p[0] | p[1] << 8);
}

} // namespace

bool EncodeOgg(const std::string& path, int channels, int rate, int frames,
               const std::function<float(int, int)>& sample) {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) return false;
    // The lambda returns false on a short write. ok holds the encoder's overall result.
    const bool ok = testcommon::EncodeVorbis(
        channels, rate, 0.5f, 1234, frames, sample, [out](const unsigned char* bytes, long size) {
            return std::fwrite(bytes, 1, (size_t)size, out) == (size_t)size;
        });
    // fclose runs even when encoding failed, so the file is always closed. Its result counts
    // because buffered bytes are only flushed there.
    return std::fclose(out) == 0 && ok;
}

bool EncodeTone(const std::string& path, int channels, int rate, double seconds,
                std::vector<double> hz) {
    // Frames are rounded, not truncated: 1.5 s at 44100 Hz gives 66150 frames, and 88200 / 44100.0
    // gives exactly 88200.
    int frames = (int)std::lround(seconds * rate);
    return EncodeOgg(path, channels, rate, frames, [&](int frame, int channel) {
        // Channels past the end of hz reuse its last entry, so hz {440} on 2 channels plays 440 Hz
        // on both.
        double f = hz[(size_t)channel < hz.size() ? channel : hz.size() - 1];
        // frame / rate is the time in seconds, and the amplitude 0.5 keeps samples well inside
        // [-1, 1].
        return (float)(0.5 * std::sin(2.0 * M_PI * f * frame / rate));
    });
}

std::string UseWaveOutput(const std::string& stem) {
    // The process id keeps concurrently running test programs from sharing a config or wave file.
    // The .conf and .wav names share one base, so the config path can be derived from the returned
    // wave path.
    std::string base = "/tmp/" + stem + "-" + std::to_string(getpid());
    std::string conf = base + ".conf", wave = base + ".wav";
    std::ofstream out(conf);
    out << "[general]\ndrivers=wave\nchannels=stereo\nsample-type=int16\n"
        << "[wave]\nfile=" << wave << "\n";
    out.close();
    // The third argument 1 overwrites any value already in the environment.
    setenv("ALSOFT_CONF", conf.c_str(), 1);
    setenv("ALSOFT_DRIVERS", "wave", 1);
    return wave;
}

bool ReadWave(const std::string& path, Wave* wave, std::string* why) {
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)),
                                     std::istreambuf_iterator<char>());
    // A missing or unreadable file gives an empty vector and fails here, with 0 bytes in the
    // reason.
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
        std::memcmp(bytes.data() + 8, "WAVE", 4) != 0) {
        *why = "not a RIFF/WAVE file (" + std::to_string(bytes.size()) + " bytes)";
        return false;
    }
    int tag = 0, bits = 0;
    // Chunks start after the 12-byte RIFF header. Each has a 4-byte id and a 4-byte little-endian
    // size before its body.
    size_t pos = 12;
    while (pos + 8 <= bytes.size()) {
        const unsigned char* chunk = bytes.data() + pos;
        size_t size = U32(chunk + 4);
        size_t body = pos + 8;
        // The writer fills the sizes in when the device closes; until then
        // the data chunk runs to the end of the file.
        if (size > bytes.size() - body) size = bytes.size() - body;
        // A fmt chunk shorter than 16 bytes is skipped, and channels keeps its previous value.
        if (std::memcmp(chunk, "fmt ", 4) == 0 && size >= 16) {
            tag = U16(chunk + 8);
            wave->channels = U16(chunk + 10);
            wave->rate = (int)U32(chunk + 12);
            bits = U16(chunk + 22);
            if (tag == 0xFFFE && size >= 40) tag = U16(chunk + 32); // sub-format GUID
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            // tag, bits and channels persist across iterations, so this passes only when an
            // earlier fmt chunk set them, or when the Wave passed in already had channels set.
            if (wave->channels <= 0) {
                *why = "data chunk before a usable fmt chunk";
                return false;
            }
            const unsigned char* p = bytes.data() + body;
            wave->samples.clear();
            // Dividing by 32768 maps -32768 to -1.0 and 32767 to just under 1.0.
            if (tag == 1 && bits == 16) {
                for (size_t i = 0; i + 2 <= size; i += 2)
                    wave->samples.push_back((int16_t)U16(p + i) / 32768.0f);
            } else if (tag == 3 && bits == 32) {
                // Float samples are copied bit for bit from the word. memcpy avoids reading a
                // uint32_t through a float pointer.
                for (size_t i = 0; i + 4 <= size; i += 4) {
                    uint32_t word = U32(p + i);
                    float value;
                    std::memcpy(&value, &word, 4);
                    wave->samples.push_back(value);
                }
            } else {
                *why =
                    "unsupported sample format " + std::to_string(tag) + "/" + std::to_string(bits);
                return false;
            }
            // Only the first data chunk is read; anything after it is ignored.
            return true;
        }
        // Odd-sized bodies are padded to an even length. A 17-byte chunk at 12 therefore moves pos
        // to 12 + 8 + 17 + 1 = 38.
        pos = body + size + (size & 1);
    }
    *why = "no data chunk";
    return false;
}

Span LoudSpan(const Wave& wave, float threshold) {
    Span span;
    // The break moves on after the first channel over the threshold, so each frame is tested once.
    // last ends at the final loud frame.
    for (int f = 0; f < wave.frames(); ++f) {
        for (int c = 0; c < wave.channels; ++c) {
            if (std::fabs(wave.at(f, c)) >= threshold) {
                if (span.first < 0) span.first = f;
                span.last = f;
                break;
            }
        }
    }
    return span;
}

double ToneFrequency(const Wave& wave, int channel, int first, int last) {
    int rising = 0, first_cross = -1, last_cross = -1;
    // Only rising crossings count, one per period. Starting at first + 1 lets each frame be
    // compared with the one before it.
    for (int f = first + 1; f < last; ++f) {
        if (wave.at(f - 1, channel) < 0.0f && wave.at(f, channel) >= 0.0f) {
            if (first_cross < 0) first_cross = f;
            last_cross = f;
            ++rising;
        }
    }
    if (rising < 2) return 0.0;
    // The first and last crossings enclose rising - 1 whole periods. At 44100 Hz, 10 crossings 902
    // frames apart give 9 * 44100 / 902 ≈ 440.0 Hz. Fewer than two crossings return 0.0.
    return (rising - 1) * (double)wave.rate / (last_cross - first_cross);
}

double LongestDropoutMs(const Wave& wave, int first, int last, double rms) {
    // rate / 200 is 5 ms of frames, truncated: 220 at 44100 Hz.
    int window = wave.rate / 200;
    int run = 0, longest = 0;
    // Only whole windows are measured; a tail shorter than one window before last is skipped.
    for (int start = first; start + window <= last; start += window) {
        double sum = 0.0;
        for (int f = start; f < start + window; ++f)
            for (int c = 0; c < wave.channels; ++c)
                sum += (double)wave.at(f, c) * wave.at(f, c);
        // RMS over every sample of every channel in the window, compared with the threshold.
        bool quiet = std::sqrt(sum / (window * wave.channels)) < rms;
        run = quiet ? run + 1 : 0;
        if (run > longest) longest = run;
    }
    // Each window counts as 5 ms, so three quiet windows in a row give 15.0 and no quiet window
    // gives 0.0.
    return longest * 5.0;
}

bool WaitFor(const std::function<bool()>& done, double seconds) {
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    // done is checked before the deadline, so a condition that is already true returns true even
    // when seconds is 0.
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

std::string TempDir(const std::string& stem) {
    return testcommon::MakeTempDir(stem);
}

} // namespace zsstest
