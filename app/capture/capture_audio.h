// Capture audio: the music of a capture's span, decoded offline as it is
// written, so the whole music is never held in memory.
//
// A capture plays nothing through the sound device. Its audio is the music
// file decoded through the virtual file system (so "music.ogg" may come
// from the pack) a piece at a time, brought to 44100 Hz stereo 16-bit PCM, and cut to the
// span: the music starts with the demo clock, so demo time T is music time
// T - 3750 ms, and the span's first sample is music sample round((T0 -
// 3750) * 44.1) for the time T0 of its first frame. The span is exactly vcapAudioSample(options,
// frame count) samples long; music that ends early is followed by silence.
//
// The span is written as a RIFF WAVE file (vcapWavWriter) while it is
// resampled; it is both the audio.wav beside PNG frames and the audio input
// the video encoder reads.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/capture/capture.h"

// Music sample (at 44100 Hz) at which the span of a capture starting at
// demo time `from` begins.
long long CaptureMusicStart(int from);

// `count` stereo frames at 44100 Hz from decoded PCM (`frames` frames of
// `channels` interleaved channels at `rate` Hz), starting at output sample
// `start`: mono is doubled, other rates are resampled linearly, and samples
// past the music's end are silence.
std::vector<int16_t> CaptureResampleSpan(const int16_t* pcm, long long frames, int channels,
                                         int rate, long long start, long long count);

// Decodes the named music file and writes the capture span's audio to path;
// false with a one-line reason in *error.
bool CaptureWriteSpanAudio(const CaptureOptions& options, const char* music,
                           const std::string& path, std::string* error);
