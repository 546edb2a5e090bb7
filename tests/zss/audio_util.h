// Test helpers for the sound system: Ogg Vorbis files made with libvorbisenc,
// OpenAL Soft's wave writer as the output device, and a reader and a few
// measurements for the wave file it writes.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace zsstest {

// Encodes `frames` PCM frames to an Ogg Vorbis file; sample(frame, channel)
// gives values in [-1, 1]. Returns false when the encoder refuses the setup.
bool EncodeOgg(const std::string& path, int channels, int rate, int frames,
               const std::function<float(int frame, int channel)>& sample);

// A sine tone of `hz` at amplitude 0.5 on every channel; channel c plays
// hz[c] (the last entry repeats).
bool EncodeTone(const std::string& path, int channels, int rate, double seconds,
                std::vector<double> hz);

// Points OpenAL Soft at its wave writer for this process: writes a config
// file and sets ALSOFT_CONF / ALSOFT_DRIVERS. Must run before the first
// OpenAL call of the process. Returns the wave file's path.
std::string UseWaveOutput(const std::string& stem);

// A decoded wave file: interleaved samples scaled to [-1, 1].
struct Wave {
    int channels = 0;
    int rate = 0;
    std::vector<float> samples;
    int frames() const { return channels ? (int)(samples.size() / channels) : 0; }
    float at(int frame, int channel) const { return samples[(size_t)frame * channels + channel]; }
};

// Reads a PCM (16-bit) or float (32-bit) wave file, plain or extensible.
// Returns false with a reason in *why.
bool ReadWave(const std::string& path, Wave* wave, std::string* why);

// Frames [first, last] that hold sound: the first and last frame whose
// magnitude on any channel reaches `threshold`. first = -1 when silent.
struct Span {
    int first = -1;
    int last = -1;
    double seconds(int rate) const { return first < 0 ? 0.0 : (last - first + 1) / (double)rate; }
};
Span LoudSpan(const Wave& wave, float threshold);

// Frequency of one channel over frames [first, last), from rising zero crossings.
double ToneFrequency(const Wave& wave, int channel, int first, int last);

// The longest run, in milliseconds, of 5 ms windows inside [first, last)
// whose RMS over all channels stays below `rms`: a dropout in a steady tone.
double LongestDropoutMs(const Wave& wave, int first, int last, double rms);

// Polls `done` every 2 ms until it is true or `seconds` have passed.
bool WaitFor(const std::function<bool()>& done, double seconds);

// A fresh directory under /tmp for one test program's files.
std::string TempDir(const std::string& stem);

} // namespace zsstest
