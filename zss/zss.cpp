// Sound system device: the one OpenAL device and context of the process.
//
// ZSS_Init turns the caller's mode word into context attributes (sampling
// rate, how many mono and stereo sources), opens the platform's default
// output device (OpenAL Soft picks its backend; tests point it at the wave
// writer), creates the context and makes it current for the whole process,
// so the player thread's OpenAL calls land on it too. Both steps are checked:
// a machine without audio output gets an error here, which the application
// turns into "Unable to initialise sound system.", instead of silent streams.
// The device and library description is then written to the log.
//
// Dependencies: OpenAL, base (log, last error).

#include "zss/zss.h"

#include "base/sys.h"

#include <AL/al.h>
#include <AL/alc.h>

// ---- Module state -------------------------------------------------------------

static ALCdevice* zss_device = nullptr;
static ALCcontext* zss_context = nullptr;

// ---- Helpers -------------------------------------------------------------------

static const char* OrEmpty(const char* text) {
    return text ? text : "";
}

// ---- Public functions ----------------------------------------------------------

int ZSS_Init(int mode) {
    errClear();
    SYS_LOG(SYS_DBG_LEVEL_INFO, "[zss]", "initialize...\n");

    static const int rates[] = {11025, 22050, 44100, 48000, 88200, 96000};
    const int kind = mode & 0xff00;
    const int code = mode & 0xff;
    if ((kind != ZSS_MODE_MONO && kind != ZSS_MODE_STEREO) || code < ZSS_RATE_11025 ||
        code > ZSS_RATE_96000 || (mode & ~0xffff) || zss_device) {
        errSetLastError(SYS_ERR_ARGUMENT);
        return -1;
    }
    // clang-format off
    const ALCint attributes[] = {
        ALC_FREQUENCY,      rates[code - 1],
        ALC_MONO_SOURCES,   kind == ZSS_MODE_MONO ? 1 : 0,
        ALC_STEREO_SOURCES, kind == ZSS_MODE_STEREO ? 1 : 0,
        ALC_SYNC,           0,
        0,
    };
    // clang-format on

    zss_device = alcOpenDevice(nullptr);
    if (!zss_device) {
        SYS_LOG(SYS_DBG_LEVEL_INFO, "[zss]", " ! unable to open the audio device.\n");
        errSetLastError(ZSS_ERR_DEVICE);
        return -1;
    }
    zss_context = alcCreateContext(zss_device, attributes);
    if (!zss_context || !alcMakeContextCurrent(zss_context)) {
        SYS_LOG(SYS_DBG_LEVEL_INFO, "[zss]", " ! unable to create the audio context.\n");
        if (zss_context) alcDestroyContext(zss_context);
        alcCloseDevice(zss_device);
        zss_context = nullptr;
        zss_device = nullptr;
        errSetLastError(ZSS_ERR_CONTEXT);
        return -1;
    }
    // The device and library description, for the log.
    SYS_LOG(SYS_DBG_LEVEL_INFO, "[zss]", " - default device: %s\n",
            OrEmpty(alcGetString(nullptr, ALC_DEFAULT_DEVICE_SPECIFIER)));
    const char* specifier = alcGetString(zss_device, ALC_DEVICE_SPECIFIER);
    if (specifier && *specifier)
        SYS_LOG(SYS_DBG_LEVEL_INFO, "[zss]", " - device specifier: %s\n", specifier);
    ALCint major = 0, minor = 0;
    alcGetIntegerv(zss_device, ALC_MAJOR_VERSION, 1, &major);
    alcGetIntegerv(zss_device, ALC_MINOR_VERSION, 1, &minor);
    SYS_LOG(SYS_DBG_LEVEL_INFO, "[zss]", " - ALC version: %d.%d\n", major, minor);
    SYS_LOG(SYS_DBG_LEVEL_INFO, "[zss]", " - ALC extensions: %s\n",
            OrEmpty(alcGetString(zss_device, ALC_EXTENSIONS)));
    SYS_LOG(SYS_DBG_LEVEL_INFO, "[zss]", " - AL vendor: %s\n", OrEmpty(alGetString(AL_VENDOR)));
    SYS_LOG(SYS_DBG_LEVEL_INFO, "[zss]", " - AL version: %s\n", OrEmpty(alGetString(AL_VERSION)));
    SYS_LOG(SYS_DBG_LEVEL_INFO, "[zss]", " - AL renderer: %s\n", OrEmpty(alGetString(AL_RENDERER)));
    SYS_LOG(SYS_DBG_LEVEL_INFO, "[zss]", " - AL extensions: %s\n",
            OrEmpty(alGetString(AL_EXTENSIONS)));
    SYS_LOG(SYS_DBG_LEVEL_INFO, "[zss]", " - AL speed of sound: %.2f\n",
            (double)alGetFloat(AL_SPEED_OF_SOUND));
    return 0;
}

int ZSS_Done() {
    errClear();
    if (zss_context) {
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(zss_context);
        zss_context = nullptr;
    }
    if (zss_device) {
        alcCloseDevice(zss_device);
        zss_device = nullptr;
    }
    return 0;
}
