// Capture audio: the music of the show's capture span. The decoding,
// resampling and writing are the recorder's (vcap/vcap_audio.h), shared
// with the tools; what is the show's own is where the span starts in the
// music: the music starts with the demo clock, so demo time T is music
// time T - 3750 ms, and the span's first sample is music sample
// round((T0 - 3750) * 44.1) for the time T0 of its first frame. "music.ogg"
// may come from the pack.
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
