// Music streaming: a Vorbis stream played through four OpenAL buffers queued
// on one source, kept full by the "ZSS Music Player" thread.
//
// Data flow. The player thread prefills the four buffers with 32768-byte PCM
// fills, queues them and starts the source. It then polls the source about
// every 26 ms (the 25 ms inside SYS_ThreadSelf plus a 1 ms sleep): each
// buffer the source has finished is unqueued, refilled from the decoder and
// queued again, so about 0.74 s of stereo 44100 Hz audio is always waiting.
// The fill function applies pending seeks first (byte seek, then time seek),
// so a seek is heard once the buffers already queued have played. With the
// loop flag a fill that finds the end of the stream rewinds to byte 0 and
// goes on; without it the thread lets the queued audio play out, stops the
// source, sets state 3 and ends by itself. A stream too short to prefill all
// four buffers is not started at all.
//
// Sharing. While the thread runs it alone touches the decoder and queues
// buffers. The main thread only leaves requests in atomic fields (pending
// seeks, loop) and reads the positions the thread publishes after every
// fill; state changes of the stream and the source (pause, resume, restart
// after the source ran dry, the thread's final state) happen under the
// stream's mutex, so a pause and the thread's own restart cannot cross.
//
// A lost device. When the output device goes away while playing (unplugged,
// or its back-end failing), OpenAL stops every source for good. The player
// notices the stopped source, finds the device disconnected, says so once in
// the log and on standard error, and ends as at the end of the stream: the
// show goes on without sound instead of the thread decoding and restarting a
// source that can never play.
//
// Dependencies: OpenAL, the Vorbis layer, base (threads, mutexes, mem, log).

#include "zss/zss.h"

#include "base/sys.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <cstdio>

#include <new>

// ---- Internal helpers ----------------------------------------------------------

// Publishes the decoder's position for ZSS_GetMusicPos / ZSS_GetMusicTime.
static void PublishPosition(ZSS_Music_t* music) {
    music->decoded_pos.store(Vorbis_Tell(music->stream));
    music->decoded_time.store((int)(Vorbis_TimeTell(music->stream) * 1000.0));
}

// The fill function: decodes up to one fill of PCM and uploads it to buffer.
static int _ZSS_MusicFill(ZSS_Music_t* music, unsigned int buffer) {
    if (music->seek_pos_pending.exchange(0)) Vorbis_Seek(music->stream, music->seek_pos.load());
    if (music->seek_time_pending.exchange(0))
        Vorbis_SeekTime(music->stream, music->seek_time.load());

    static_assert(ZSS_MUSIC_FILL_BYTES % 4 == 0, "a fill holds whole mono and stereo frames");
    char area[ZSS_MUSIC_FILL_BYTES];
    int got = 0;
    bool rewound = false;
    for (;;) {
        while (got < ZSS_MUSIC_FILL_BYTES) {
            int n = Vorbis_Read(music->stream, area + got, ZSS_MUSIC_FILL_BYTES - got);
            if (n <= 0) break;
            got += n;
        }
        // One rewind per fill: a stream that yields nothing from its start
        // either must not spin the player forever.
        if (got > 0 || !music->loop.load() || rewound) break;
        Vorbis_Seek(music->stream, 0);
        rewound = true;
    }
    PublishPosition(music);
    if (got == 0) return 0;
    alBufferData(buffer, music->format, area, got, music->stream->rate);
    return got;
}

static int SourceInt(ALuint source, ALenum what) {
    ALint value = 0;
    alGetSourcei(source, what, &value);
    return value;
}

// Takes one finished buffer off the source and, unless the stream has ended,
// refills and requeues it. Returns true when the buffer went back on the queue.
static bool Recycle(ZSS_Music_t* music, bool* ended) {
    ALuint buffer = 0;
    alSourceUnqueueBuffers(music->source, 1, &buffer);
    if (*ended) return false;
    if (music->fill(music, buffer) <= 0) {
        *ended = true;
        return false;
    }
    alSourceQueueBuffers(music->source, 1, &buffer);
    return true;
}

// False once the current context's device reports itself disconnected; a
// device without the disconnect extension is taken to be there.
static bool DeviceConnected() {
    ALCdevice* device = alcGetContextsDevice(alcGetCurrentContext());
    if (!device || !alcIsExtensionPresent(device, "ALC_EXT_disconnect")) return true;
    ALCint connected = 1;
    alcGetIntegerv(device, ALC_CONNECTED, 1, &connected);
    return connected != 0;
}

// One poll of the player. Returns 1 when a buffer was finished, 0 when none
// was, -1 when the stream has ended and everything queued has been heard, or
// the device is gone.
static int Service(ZSS_Music_t* music, bool* ended) {
    // The whole poll holds the stream's mutex: a seek from the main thread
    // (ZSS_SeekMusicNow) refills the buffers itself and must not cross it.
    SYS_MutexLock(music->mutex);
    int processed = SourceInt(music->source, AL_BUFFERS_PROCESSED);
    int fresh = 0;
    for (int i = 0; i < processed; ++i)
        if (Recycle(music, ended)) ++fresh;

    int result = processed > 0 ? 1 : 0;
    if (SourceInt(music->source, AL_SOURCE_STATE) == AL_STOPPED && !DeviceConnected()) {
        SYS_LOG(SYS_DBG_LEVEL_WARNING, "[zss][mus]",
                " ! the audio device is gone; the music stops: %s\n", music->name);
        std::fprintf(stderr, "[zss] the audio device is gone; the show goes on without sound.\n");
        result = -1;
    } else if (SourceInt(music->source, AL_SOURCE_STATE) == AL_STOPPED) {
        // The source ran dry (the thread was starved, or the end was reached).
        // A stopped source counts every queued buffer as finished and would
        // replay the whole queue on restart, so the buffers it stopped on are
        // taken off first; the ones just refilled in this poll stay in order.
        int stale = SourceInt(music->source, AL_BUFFERS_QUEUED) - fresh;
        for (int i = 0; i < stale; ++i)
            if (Recycle(music, ended)) ++fresh;
        if (fresh > 0)
            alSourcePlay(music->source);
        else if (*ended)
            result = -1;
    }
    SYS_MutexUnlock(music->mutex);
    return result;
}

// Stops the source and takes every buffer off it.
static void ClearSource(ZSS_Music_t* music) {
    alSourceStop(music->source);
    int queued = SourceInt(music->source, AL_BUFFERS_QUEUED);
    for (int i = 0; i < queued; ++i) {
        ALuint buffer = 0;
        alSourceUnqueueBuffers(music->source, 1, &buffer);
    }
}

// The player thread's body.
static void _ZSS_MusicPlayer(void* argument) {
    ZSS_Music_t* music = static_cast<ZSS_Music_t*>(argument);
    SYS_LOG(SYS_DBG_LEVEL_INFO, "[zss][mus]", "[_ZSS_MusicPlayer] start playing...\n");

    int filled = 0;
    while (filled < ZSS_MUSIC_BUFFERS && music->fill(music, music->buffers[filled]) > 0)
        ++filled;
    if (filled == ZSS_MUSIC_BUFFERS) {
        SYS_LOG(SYS_DBG_LEVEL_INFO, "[zss][mus]", "[_ZSS_MusicPlayer] prefilled buffers: %d\n",
                filled);
        SYS_MutexLock(music->mutex);
        alSourceQueueBuffers(music->source, ZSS_MUSIC_BUFFERS, music->buffers);
        alSourcePlay(music->source);
        music->prefilled.store(1);
        SYS_MutexUnlock(music->mutex);

        bool ended = false;
        while (!SYS_ThreadExit(SYS_ThreadSelf())) {
            int polled = Service(music, &ended);
            if (polled < 0) break;
            if (polled == 0) SYS_Sleep(1);
        }
    }

    SYS_MutexLock(music->mutex);
    music->prefilled.store(0);
    ClearSource(music);
    music->state.store(ZSS_MUSIC_ENDED);
    music->running.store(0);
    SYS_MutexUnlock(music->mutex);
    SYS_LOG(SYS_DBG_LEVEL_INFO, "[zss][mus]", "[_ZSS_MusicPlayer] stop playing...\n");
    SYS_ThreadExit(nullptr);
}

// Stops the player thread (waiting for it) and forgets it. A stream without a
// thread goes through the same call, which reports the null thread as error 10.
static void StopThread(ZSS_Music_t* music) {
    SYS_ThreadKill(music->thread);
    music->thread = nullptr;
    music->running.store(0);
    music->state.store(ZSS_MUSIC_STOPPED);
}

static void DestroyRecord(ZSS_Music_t** music) {
    SYS_MemFree(&(*music)->name);
    (*music)->~ZSS_Music_t();
    SYS_MemFree(music);
}

// ---- Public functions ----------------------------------------------------------

ZSS_Music_t* ZSS_NewMusic(int kind, const char* name, int from_memory) {
    errClear();
    if (from_memory) {
        SYS_LOG(SYS_DBG_LEVEL_INFO, "[zss][mus]",
                " ! Sorry, loading from memory not implemented.\n");
        errSetLastError(SYS_ERR_NOT_IMPLEMENTED);
        return nullptr;
    }
    if (kind != 0 || !name || !alcGetCurrentContext()) {
        errSetLastError(SYS_ERR_ARGUMENT);
        return nullptr;
    }

    Vorbis_t* stream = Vorbis_Open(name);
    if (!stream) {
        int error = errGetLastError();
        SYS_LOG(SYS_DBG_LEVEL_INFO, "[zss][mus]",
                " ! error when tried to loading vorbis file: %s -> %d\n", name, error);
        errSetLastError(error);
        return nullptr;
    }
    if (stream->channels < 1 || stream->channels > 2) {
        SYS_LOG(SYS_DBG_LEVEL_INFO, "[zss][mus]", "[ZSS_NewMusic] too many channels (%d)...\n",
                stream->channels);
        Vorbis_Close(stream);
        errSetLastError(SYS_ERR_ARGUMENT);
        return nullptr;
    }

    void* block = SYS_MemGet(sizeof(ZSS_Music_t), "ZSS_NewMusic");
    if (!block) {
        Vorbis_Close(stream);
        errSetLastError(SYS_ERR_MEMORY);
        return nullptr;
    }
    ZSS_Music_t* music = new (block) ZSS_Music_t();
    music->name = SYS_StrDup(name);
    music->mutex = SYS_MutexCreate();
    if (!music->name || !music->mutex) {
        SYS_MutexDestroy(music->mutex);
        Vorbis_Close(stream);
        DestroyRecord(&music);
        errSetLastError(SYS_ERR_MEMORY);
        return nullptr;
    }

    alGetError();
    alGenBuffers(ZSS_MUSIC_BUFFERS, music->buffers);
    if (alGetError() != AL_NO_ERROR) {
        SYS_MutexDestroy(music->mutex);
        Vorbis_Close(stream);
        DestroyRecord(&music);
        errSetLastError(SYS_ERR_MEMORY);
        return nullptr;
    }
    alGenSources(1, &music->source);
    if (alGetError() != AL_NO_ERROR) {
        alDeleteBuffers(ZSS_MUSIC_BUFFERS, music->buffers);
        SYS_MutexDestroy(music->mutex);
        Vorbis_Close(stream);
        DestroyRecord(&music);
        errSetLastError(SYS_ERR_MEMORY);
        return nullptr;
    }

    music->kind = kind;
    music->format = stream->channels == 1 ? ZSS_FORMAT_MONO16 : ZSS_FORMAT_STEREO16;
    music->stream = stream;
    music->fill = _ZSS_MusicFill;
    music->state.store(ZSS_MUSIC_STOPPED);
    PublishPosition(music);
    return music;
}

int ZSS_PlayMusic(ZSS_Music_t* music) {
    errClear();
    if (!music) {
        errSetLastError(SYS_ERR_ARGUMENT);
        return -1;
    }
    SYS_MutexLock(music->mutex);
    int state = music->state.load();
    if (state == ZSS_MUSIC_PLAYING) {
        SYS_MutexUnlock(music->mutex);
        return 0;
    }
    if (music->running.load()) {
        // Paused with its player still running: resume instead of starting a
        // second player on the same source.
        music->state.store(ZSS_MUSIC_PLAYING);
        if (SourceInt(music->source, AL_SOURCE_STATE) == AL_PAUSED) alSourcePlay(music->source);
        SYS_MutexUnlock(music->mutex);
        return 0;
    }
    SYS_MutexUnlock(music->mutex);

    // A player that ended by itself is collected before the next one starts.
    if (music->thread) {
        SYS_ThreadKill(music->thread);
        music->thread = nullptr;
    }
    music->state.store(ZSS_MUSIC_PLAYING);
    music->running.store(1);
    music->thread = SYS_ThreadCreate(_ZSS_MusicPlayer, music, 2, "ZSS Music Player");
    if (!music->thread) {
        music->running.store(0);
        music->state.store(ZSS_MUSIC_STOPPED);
        errSetLastError(SYS_ERR_MEMORY);
        return -1;
    }
    return 0;
}

int ZSS_StopMusic(ZSS_Music_t* music) {
    errClear();
    if (!music) {
        errSetLastError(SYS_ERR_ARGUMENT);
        return -1;
    }
    StopThread(music);
    return 0;
}

int ZSS_PauseMusic(ZSS_Music_t* music) {
    errClear();
    if (!music) {
        errSetLastError(SYS_ERR_ARGUMENT);
        return -1;
    }
    SYS_MutexLock(music->mutex);
    music->state.store(ZSS_MUSIC_PAUSED);
    if (SourceInt(music->source, AL_SOURCE_STATE) == AL_PLAYING)
        alSourcePause(music->source);
    else
        alSourcePlay(music->source);
    SYS_MutexUnlock(music->mutex);
    return 0;
}

int ZSS_FreeMusic(ZSS_Music_t* music) {
    errClear();
    if (!music) {
        errSetLastError(SYS_ERR_ARGUMENT);
        return -1;
    }
    SYS_LOG(SYS_DBG_LEVEL_INFO, "[zss][mus]", "[ZSS_FreeMusic] freeing: %s\n", music->name);
    StopThread(music);
    ClearSource(music);
    alDeleteSources(1, &music->source);
    alDeleteBuffers(ZSS_MUSIC_BUFFERS, music->buffers);
    Vorbis_Close(music->stream);
    SYS_MutexDestroy(music->mutex);
    DestroyRecord(&music);
    return 0;
}

int ZSS_GetMusicPos(ZSS_Music_t* music) {
    errClear();
    if (!music) {
        errSetLastError(SYS_ERR_ARGUMENT);
        return -1;
    }
    return music->decoded_pos.load();
}

int ZSS_GetMusicTime(ZSS_Music_t* music) {
    errClear();
    if (!music) {
        errSetLastError(SYS_ERR_ARGUMENT);
        return -1;
    }
    return music->decoded_time.load();
}

int ZSS_SetMusicPos(ZSS_Music_t* music, int bytes) {
    errClear();
    if (!music) {
        errSetLastError(SYS_ERR_ARGUMENT);
        return -1;
    }
    music->seek_pos.store(bytes);
    music->seek_pos_pending.store(1);
    return 0;
}

int ZSS_SetMusicTime(ZSS_Music_t* music, int milliseconds) {
    errClear();
    if (!music) {
        errSetLastError(SYS_ERR_ARGUMENT);
        return -1;
    }
    music->seek_time.store(milliseconds);
    music->seek_time_pending.store(1);
    return 0;
}

int ZSS_SeekMusicNow(ZSS_Music_t* music, int milliseconds) {
    errClear();
    if (!music || milliseconds < 0) {
        errSetLastError(SYS_ERR_ARGUMENT);
        return -1;
    }
    const int channels = music->stream->channels, rate = music->stream->rate;
    const long long sample = ((long long)milliseconds * rate + 500) / 1000;
    const int bytes = (int)(sample * channels * 2);
    // A player still filling its first buffers is waited for (a fraction of
    // a second), so the music does not start with what it held before.
    for (int waited = 0; waited < 1000 && music->running.load() && !music->prefilled.load();
         ++waited)
        SYS_Sleep(1);
    SYS_MutexLock(music->mutex);
    if (!music->prefilled.load()) {
        SYS_MutexUnlock(music->mutex);
        music->seek_time_pending.store(0);
        return ZSS_SetMusicPos(music, bytes);
    }
    // The player is between polls (it polls under the mutex): take the
    // queued audio off, decode from the new place and queue it again.
    const int was = SourceInt(music->source, AL_SOURCE_STATE);
    ClearSource(music);
    music->seek_pos_pending.store(0);
    music->seek_time_pending.store(0);
    Vorbis_Seek(music->stream, bytes);
    int queued = 0;
    for (; queued < ZSS_MUSIC_BUFFERS; ++queued)
        if (music->fill(music, music->buffers[queued]) <= 0) break;
    if (queued > 0) alSourceQueueBuffers(music->source, queued, music->buffers);
    // A paused source waits at its start (AL_INITIAL, not "ran dry"), so the
    // player leaves it alone until it is resumed.
    if (was == AL_PLAYING && queued > 0)
        alSourcePlay(music->source);
    else
        alSourceRewind(music->source);
    SYS_MutexUnlock(music->mutex);
    return 0;
}

int ZSS_GetMusicState(ZSS_Music_t* music) {
    errClear();
    if (!music) {
        errSetLastError(SYS_ERR_ARGUMENT);
        return -1;
    }
    return music->state.load();
}

int ZSS_SetMusicLoop(ZSS_Music_t* music, int loop) {
    errClear();
    if (!music) {
        errSetLastError(SYS_ERR_ARGUMENT);
        return -1;
    }
    music->loop.store(loop ? 1 : 0);
    return 0;
}

int ZSS_GetMusicLoop(ZSS_Music_t* music) {
    errClear();
    if (!music) {
        errSetLastError(SYS_ERR_ARGUMENT);
        return -1;
    }
    return music->loop.load();
}

int ZSS_SetMusicVolume(ZSS_Music_t* music, float gain) {
    errClear();
    // The negated test also refuses NaN.
    if (!music || !(gain >= 0.0f && gain <= 1.0f)) {
        errSetLastError(SYS_ERR_ARGUMENT);
        return -1;
    }
    alSourcef(music->source, AL_GAIN, gain);
    return 0;
}

float ZSS_GetMusicVolume(ZSS_Music_t* music) {
    errClear();
    if (!music) {
        errSetLastError(SYS_ERR_ARGUMENT);
        return -1.0f;
    }
    ALfloat gain = 0.0f;
    alGetSourcef(music->source, AL_GAIN, &gain);
    return gain;
}
