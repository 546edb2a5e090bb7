// Music of a capture's span, decoded offline as it is written, so the
// whole music is never held in memory.
//
// A capture plays nothing through the sound device. Its audio is a music
// file decoded through the virtual file system a piece at a time, brought
// to 44100 Hz stereo 16-bit PCM and cut to the span: the caller says which
// sample of the music (at 44100 Hz) the span starts at, and the span is
// exactly vcapAudioSample(options, vcapFrameCount(options)) samples long,
// so frame n ends at sample round(n x 44100 x D / N). Music that ends early
// is followed by silence, and so is a span that starts before the music.
//
// The span is written as a RIFF WAVE file (vcapWavWriter) while it is
// resampled; it is both the audio.wav beside PNG frames and the audio input
// the video encoder reads.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "vcap/vcap.h"

// `count` stereo frames at 44100 Hz from decoded PCM (`frames` frames of
// `channels` interleaved channels at `rate` Hz), starting at output sample
// `start`: mono is doubled, other rates are resampled linearly, and samples
// past the music's end (or before its start) are silence.
std::vector<int16_t> vcapResampleSpan(const int16_t* pcm, long long frames, int channels, int rate,
                                      long long start, long long count);

// Decodes the named music file and writes the span's audio, starting at
// music sample `start` (44100 Hz), to path; false with a one-line reason
// in *error ("Unable to load music. (NAME cannot be decoded)").
bool vcapWriteMusicSpan(const vcapOptions& options, const char* music, long long start,
                        const std::string& path, std::string* error);
