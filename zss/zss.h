// Sound system: one OpenAL device and context, and Ogg Vorbis music streamed
// by a player thread.
//
// ZSS_Init opens the default output device and a context for one source;
// ZSS_NewMusic opens a Vorbis stream through the virtual file system and
// gives it four OpenAL buffers on one source. ZSS_PlayMusic starts the
// "ZSS Music Player" thread, which decodes 32768-byte PCM fills, keeps the
// four buffers queued and refills each one as the source finishes it, polling
// about every 26 ms. The main thread only hands it requests: pending seeks
// (applied at the next fill), the loop flag, pause and gain.
//
// Usage at start-up and shut-down:
//   ZSS_Init(ZSS_MODE_STEREO | ZSS_RATE_44100) != 0 -> "Unable to initialise sound system."
//   m = ZSS_NewMusic(0, "music.ogg", 0); !m -> "Unable to load music."
//   ZSS_PlayMusic(m);  ...  ZSS_StopMusic(m); ZSS_FreeMusic(m); ZSS_Done();
#pragma once

#include "base/thread.h"
#include "zss/vorbis.h"

#include <atomic>

enum {
    ZSS_MUSIC_BUFFERS = 4,        // buffers queued on the source
    ZSS_MUSIC_FILL_BYTES = 32768, // PCM bytes decoded per buffer fill
};

// Stream states.
enum {
    ZSS_MUSIC_STOPPED = 0,
    ZSS_MUSIC_PLAYING = 1,
    ZSS_MUSIC_PAUSED = 2, // paused or resumed by ZSS_PauseMusic
    ZSS_MUSIC_ENDED = 3,  // the player thread ended by itself
};

// OpenAL formats a stream plays with.
enum { ZSS_FORMAT_MONO16 = 0x1101, ZSS_FORMAT_STEREO16 = 0x1103 };

// Mode word of ZSS_Init: one channel kind (bits 8-15) or'ed with one rate
// code (bits 0-7).
enum {
    ZSS_MODE_MONO = 0x100,   // the context holds one mono source
    ZSS_MODE_STEREO = 0x200, // the context holds one stereo source
    ZSS_RATE_11025 = 1,
    ZSS_RATE_22050 = 2,
    ZSS_RATE_44100 = 3,
    ZSS_RATE_48000 = 4,
    ZSS_RATE_88200 = 5,
    ZSS_RATE_96000 = 6,
};

// Error codes of ZSS_Init when the platform has no usable audio output.
enum {
    ZSS_ERR_DEVICE = 1,   // no output device could be opened
    ZSS_ERR_CONTEXT = 11, // the device refused the context
};

struct ZSS_Music_s;
// Decodes the next fill into an OpenAL buffer; returns the byte count, 0 at
// the end of the stream.
typedef int (*ZSS_Fill_t)(struct ZSS_Music_s* music, unsigned int buffer);

// A music stream, made by ZSS_NewMusic and released by ZSS_FreeMusic. Fields
// the main thread and the player thread share are atomic.
typedef struct ZSS_Music_s {
    char* name;                              // owned copy of the file name
    unsigned int buffers[ZSS_MUSIC_BUFFERS]; // OpenAL buffer names
    unsigned int source;                     // OpenAL source name
    std::atomic<int> state;                  // ZSS_MUSIC_*
    int kind;                                // 0: a file
    int format;                              // ZSS_FORMAT_MONO16 or ZSS_FORMAT_STEREO16
    std::atomic<int> loop;                   // 1: restart at the end of the stream
    ZSS_Fill_t fill;
    Vorbis_t* stream;
    std::atomic<int> seek_pos_pending; // byte seek waiting for the next fill
    std::atomic<int> seek_pos;
    std::atomic<int> seek_time_pending; // time seek waiting for the next fill
    std::atomic<int> seek_time;         // milliseconds
    SYS_Thread_p thread;                // the player thread while playing, else null
    std::atomic<int> running;           // 1 until the player thread has finished its work
    SYS_Thread_Mutex_p mutex;           // guards state changes against the player
    std::atomic<int> decoded_pos;       // decoder position after the last fill, bytes
    std::atomic<int> decoded_time;      // the same in milliseconds
    std::atomic<int> prefilled;         // 1 while the player's buffers are on the source
} ZSS_Music_t;
typedef ZSS_Music_t* ZSS_Music_p;

// ---- Device -----------------------------------------------------------------

// Opens the default output device with mode = channel kind | rate code,
// e.g. ZSS_MODE_STEREO | ZSS_RATE_44100. 0, or -1 with error 10 (bad mode or
// already open), ZSS_ERR_DEVICE or ZSS_ERR_CONTEXT.
int ZSS_Init(int mode);
// Destroys the context and closes the device; 0.
int ZSS_Done();

// ---- Music ------------------------------------------------------------------

// A new stopped stream of a Vorbis file (kind 0, not from memory), or null
// with error 16 (from memory), 10 (other kind, more than 2 channels, no
// device), 1 (not found or not Vorbis) or 5 (out of memory).
ZSS_Music_t* ZSS_NewMusic(int kind, const char* name, int from_memory);
// Starts the player thread unless the stream is playing; resumes a paused
// one. 0, or -1 with error 10 (null) or 5 (no thread).
int ZSS_PlayMusic(ZSS_Music_t* music);
// Stops the player thread and waits for it; state 0. 0, or -1 with error 10.
int ZSS_StopMusic(ZSS_Music_t* music);
// Pauses a playing source, else starts it playing; state 2. 0, or -1 with error 10.
int ZSS_PauseMusic(ZSS_Music_t* music);
// Stops the stream and releases it with its buffers, source and decoder.
// 0, or -1 with error 10.
int ZSS_FreeMusic(ZSS_Music_t* music);

// Decoded position in bytes / milliseconds. It counts what has been decoded
// into buffers, up to four fills ahead of what is heard. -1 and error 10 for null.
int ZSS_GetMusicPos(ZSS_Music_t* music);
int ZSS_GetMusicTime(ZSS_Music_t* music);
// Request a seek to a byte position / a time in milliseconds at the next
// fill; a later request before that fill replaces it. 0, or -1 with error 10.
int ZSS_SetMusicPos(ZSS_Music_t* music, int bytes);
int ZSS_SetMusicTime(ZSS_Music_t* music, int milliseconds);
// Moves the music to round(milliseconds x rate / 1000), the sample of that
// time, and drops what was queued, so the new place is heard at once and not
// after the queued buffers. A paused stream stays paused at the new place.
// A player that is still filling its first buffers is waited for; without a
// running player it is a pending seek to that sample. 0, or -1 with
// error 10 (null or a negative time).
int ZSS_SeekMusicNow(ZSS_Music_t* music, int milliseconds);

// The stream's state (ZSS_MUSIC_*); -1 and error 10 for null.
int ZSS_GetMusicState(ZSS_Music_t* music);
// Loop flag (0 or 1). Set: 0, or -1 with error 10. Get: the flag, or -1.
int ZSS_SetMusicLoop(ZSS_Music_t* music, int loop);
int ZSS_GetMusicLoop(ZSS_Music_t* music);
// The source's gain, 0.0-1.0 inclusive. Set: 0, or -1 with error 10 (gain
// unchanged). Get: the gain, or -1 with error 10.
int ZSS_SetMusicVolume(ZSS_Music_t* music, float gain);
float ZSS_GetMusicVolume(ZSS_Music_t* music);
