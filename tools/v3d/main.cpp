// v3d: the viewer of 3DVantor scene files and effect projects, for people
// who make scenes and projects and want to see them without writing a
// program around the engine.
//
//   v3d info FILE                      what the scene or project holds
//   v3d import MODEL -o SCENE.3dv      a model into a scene file (import.h)
//   v3d compile P.toml -o P.zex        a project's text form into its binary
//   v3d decompile P.zex -o P.toml      and back (text.h)
//   v3d FILE [--watch]                 plays it in a window
//   v3d FILE -t FRAME -o OUT.png       one frame into a PNG
//   v3d FILE -capture OUT.mp4|DIR [-from F] [-to F] [-fps N[/D]]
//                                      frames into a video file or PNGs
//   v3d FILE -export BASE              a scene's geometry as text
//   v3d PROJECT.zex -bench N [-noshadows] [-noflares]
//                                      ms per frame of a project
//
// FILE is a scene file, or an effect project when its name ends in ".zex"
// (or ".toml", its text form, which names its music too)
// (show.h says how each is loaded and drawn). Both play at 30 frames per
// second; times on the command line are in those frames. In the window,
// Escape (or the close box) quits and Space pauses and resumes; for a scene
// Left and Right step one frame, for a project they seek one second; Page
// Up and Page Down seek ten seconds. With --watch the viewer reloads when
// the file, a config file, or a scene or layer file of the project changes
// on disk (saying which file changed), and stays at the same time. The
// window asks for a stencil buffer, as shadowed scenes need one.
//
// A capture draws frame k at time from + k x 30 x D / N while that is below
// `to`, whatever the drawing costs, so two captures of the same span give
// the same frames. They go through the framework's recorder (vcap/): into
// a video file by the ffmpeg program when the name ends in .mp4, .mkv or
// .webm, else as numbered PNGs into a directory. With -music the music
// (which starts at frame 0) goes with them, muxed into the video file or
// as audio.wav beside the frames, sample for sample as the show's capture
// does it: frame n ends at sample round(n x 44100 x D / N) of the span.
// In the window the music plays through the sound system in step with the
// frames (see WindowMusic).
//
// Exit codes: 0 done; 1 a file that cannot be loaded, an output that cannot
// be written, or no display (the message on standard error); 2 a command
// line that cannot be understood.

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/sys.h"
#include "base/version.h"
#include "engine3d/effect.h"
#include "engine3d/framecopy.h"
#include "engine3d/scene_file.h"
#include "gl/gl.h"
#include "texcache/texcache.h"
#include "tl/tl.h"
#include "tools/common/tool.h"
#include "tools/v3d/import.h"
#include "tools/v3d/show.h"
#include "tools/v3d/span.h"
#include "tools/v3d/text.h"
#include "vcap/vcap.h"
#include "vcap/vcap_audio.h"
#include "vcap/vcap_record.h"
#include "wm/wm.h"
#include "zss/vorbis.h"
#include "zss/zss.h"

namespace {

const char kUsage[] =
    "usage: v3d info FILE\n"
    "       v3d import MODEL -o SCENE.3dv [-scale S] [-up y|z] [-timeout S] [-time]\n"
    "       v3d compile PROJECT.toml -o PROJECT.zex\n"
    "       v3d decompile PROJECT.zex -o PROJECT.toml\n"
    "       v3d FILE [--watch] [-music FILE.ogg] [-config FILE.cfg] [-size WxH] [-bg RRGGBB]\n"
    "                [-v | -c]\n"
    "       v3d FILE -t FRAME -o OUT.png [-config FILE.cfg] [-size WxH] [-bg RRGGBB]\n"
    "       v3d FILE -capture OUT.mp4|DIR [-from FRAME] [-to FRAME] [-fps N[/D]] [-size WxH]\n"
    "                [-quality fast|good|best] [-music FILE.ogg]\n"
    "       v3d FILE -export BASE\n"
    "       v3d PROJECT.zex -bench N [-noshadows] [-noflares] [-size WxH]\n"
    "       v3d --help | --version\n"
    "\n"
    "FILE is a scene file, or an effect project when its name ends in .zex (binary)\n"
    "or .toml (text; see docs/FORMATS.md).\n"
    "info             what the scene or project holds\n"
    "import MODEL     a model (OBJ, glTF, GLB, FBX, COLLADA, 3DS, PLY, STL and more)\n"
    "                 into a scene file with its textures beside it; -scale S\n"
    "                 multiplies positions, -up names the model's up axis (y),\n"
    "                 -timeout S stops the reading of a model after S seconds\n"
    "                 (120), -time adds the time and peak memory taken\n"
    "-t FRAME         the frame to draw (time in frames, 30 a second)\n"
    "-o OUT.png       the picture to write\n"
    "-capture OUT     a video file (.mp4, .mkv, .webm; needs ffmpeg), or a\n"
    "                 directory of frames 000000.png, 000001.png, ...\n"
    "-from FRAME      first frame of a capture, in frames (default the first)\n"
    "-to FRAME        a capture stops before this frame (default after the last)\n"
    "-fps N[/D]       frames per second of a capture (default 30: every frame once)\n"
    "-quality Q       how hard a video file's encoder works: fast, good (default)\n"
    "                 or best\n"
    "--watch          reload when the file or one it names changes on disk\n"
    "-music FILE.ogg  music (Ogg Vorbis) that starts at frame 0: played in step\n"
    "                 in the window, muxed into a capture\n"
    "-config FILE     a scene config file applied to the scene before its textures load\n"
    "-size WxH        window and picture size (default 1280x720)\n"
    "-bg RRGGBB       background colour (default 000000)\n"
    "-export BASE     write a scene's geometry to BASEv and BASEf\n"
    "-v, -c           write debug.log into the starting directory (-c: echo it)\n"
    "-bench N         play N frames of a project and print ms per frame\n"
    "-noshadows       with -bench: draw without stencil shadows\n"
    "-noflares        with -bench: draw without lens flares\n"
    "\n"
    "Without -t the file plays in a window at 30 frames per second: Escape\n"
    "quits, Space pauses, Left and Right step one frame (a project: seek one\n"
    "second), Page Up and Page Down seek ten seconds.\n"
    "Without an X display, info and -export need none, and -t, -capture and\n"
    "-bench draw off-screen (EGL).\n"
    "Exit codes: 0 done, 1 bad file or no display, 2 bad usage.\n";

constexpr float kFramesPerSecond = 30.0f;

struct Options {
    bool info = false, watch = false, noShadows = false, noFlares = false;
    std::string file, out, config, exportBase, capture, music;
    bool haveTime = false, haveFrom = false, haveTo = false;
    float time = 0, from = 0, to = 0;
    int fps = 30, fpsDen = 1;
    bool haveQuality = false;
    vcapQuality quality = VCAP_QUALITY_GOOD;
    int bench = 0;
    ToolPicture picture;
};

float FrameValue(const char* text) {
    float v = 0;
    if (!ToolParseFloat(text, &v) || !std::isfinite(v))
        ToolUsage(std::string("\"") + text + "\" is not a frame");
    return v;
}

// The tool's own words; anything else starting with "-" belongs to the
// framework's switches and is left to it. What goes only with one mode or
// one kind of file is checked once everything is read.
Options ParseCommandLine(int argc, char** argv) {
    Options o;
    int first = 1;
    if (argc > 1 && std::string(argv[1]) == "info") {
        o.info = true;
        first = 2;
    }
    for (int i = first; i < argc; ++i) {
        const std::string word = argv[i];
        if (word == "-t") {
            o.time = FrameValue(ToolValue(argc, argv, &i));
            o.haveTime = true;
        } else if (word == "-o") {
            o.out = ToolValue(argc, argv, &i);
        } else if (word == "-music") {
            o.music = ToolValue(argc, argv, &i);
        } else if (word == "-config") {
            o.config = ToolValue(argc, argv, &i);
        } else if (word == "-export") {
            o.exportBase = ToolValue(argc, argv, &i);
        } else if (word == "-capture") {
            o.capture = ToolValue(argc, argv, &i);
        } else if (word == "-from") {
            o.from = FrameValue(ToolValue(argc, argv, &i));
            o.haveFrom = true;
        } else if (word == "-to") {
            o.to = FrameValue(ToolValue(argc, argv, &i));
            o.haveTo = true;
        } else if (word == "-fps") {
            const char* v = ToolValue(argc, argv, &i);
            if (!vcapParseRate(v, &o.fps, &o.fpsDen))
                ToolUsage(std::string("\"") + v + "\" is not a frame rate like 30 or 60000/1001");
        } else if (word == "-quality") {
            const char* v = ToolValue(argc, argv, &i);
            if (!vcapParseQuality(v, &o.quality))
                ToolUsage(std::string("\"") + v + "\" is not a quality: fast, good or best");
            o.haveQuality = true;
        } else if (word == "--watch" || word == "-watch") {
            o.watch = true;
        } else if (word == "-bench") {
            const char* v = ToolValue(argc, argv, &i);
            o.bench = std::atoi(v);
            if (o.bench <= 0) ToolUsage(std::string("\"") + v + "\" is not a frame count");
        } else if (word == "-noshadows") {
            o.noShadows = true;
        } else if (word == "-noflares") {
            o.noFlares = true;
        } else if (ToolCommonSwitch(argc, argv, &i, &o.picture)) {
            continue;
        } else if (o.file.empty()) {
            o.file = word;
        } else {
            ToolUsage("more than one file: " + o.file + " and " + word);
        }
    }
    if (o.file.empty()) ToolUsage("no scene file given");
    const bool project = V3dIsProjectFile(o.file);
    if (o.haveTime != !o.out.empty()) ToolUsage("-t FRAME and -o OUT.png go together");
    const int modes = (int)o.haveTime + (int)!o.capture.empty() + (int)!o.exportBase.empty() +
                      (int)(o.bench > 0) + (int)o.info;
    if (modes > 1) ToolUsage("info, -t, -capture, -export and -bench go one at a time");
    if (o.info && (!o.config.empty() || o.watch)) ToolUsage("info takes only the scene file");
    if ((o.haveFrom || o.haveTo || o.fps != 30 || o.fpsDen != 1 || o.haveQuality) &&
        o.capture.empty())
        ToolUsage("-from, -to, -fps and -quality go with -capture");
    if (o.haveFrom && o.haveTo && o.to <= o.from) ToolUsage("-to must lie after -from");
    if (o.watch && modes > 0) ToolUsage("--watch goes with the window only");
    if (!o.music.empty() && (o.haveTime || !o.exportBase.empty() || o.bench > 0 || o.info))
        ToolUsage("-music goes with the window or -capture");
    if (project && (!o.config.empty() || !o.exportBase.empty()))
        ToolUsage("-config and -export are for scene files, not effect projects");
    if (!project && (o.bench > 0 || o.noShadows || o.noFlares))
        ToolUsage("-bench, -noshadows and -noflares are for effect projects (.zex)");
    if ((o.noShadows || o.noFlares) && o.bench == 0)
        ToolUsage("-noshadows and -noflares go with -bench");
    return o;
}

// A scene file begins with a chunk and every chunk with "Z!": anything else
// is some other file given by mistake, said so before the loader would
// report a byte deep inside it. A file that cannot be opened is left to the
// loader's own message.
void CheckSceneFile(const std::string& file) {
    unsigned char head[8] = {};
    FILE* f = std::fopen(file.c_str(), "rb");
    if (!f) return;
    const size_t got = std::fread(head, 1, sizeof head, f);
    std::fclose(f);
    if (got >= 2 && head[0] == 'Z' && head[1] == '!') return;
    static const struct {
        const char* magic;
        size_t length;
        const char* kind;
    } kKnown[] = {{"\x89PNG", 4, "a PNG image"}, {"\xFF\xD8\xFF", 3, "a JPEG image"},
                  {"DDS ", 4, "a DDS image"},    {"BM", 2, "a BMP image"},
                  {"ZTPK", 4, "a pack file"},    {"OggS", 4, "an Ogg file"}};
    std::string what = got == 0 ? "it is empty" : "it does not begin with a chunk (\"Z!\")";
    for (const auto& k : kKnown)
        if (got >= k.length && std::memcmp(head, k.magic, k.length) == 0)
            what = std::string("it is ") + k.kind;
    ToolFail(file + " is not a scene file: " + what +
             " (v3d shows scene files and effect projects, .zex)");
}

// ---- Window -------------------------------------------------------------------------

// True when the run plays in the window (no other mode asked for).
bool modesWindow(const Options& o) {
    return !o.info && !o.haveTime && o.capture.empty() && o.exportBase.empty() && o.bench == 0;
}

struct Player {
    bool quit = false, paused = false;
    float seek = 0; // frames to move by, from the keys
    float step = 1; // frames of Left and Right
    int width = 0, height = 0;
};
Player g_player;

int OnEvent(WmEvent* e) {
    if (e->kind == WMEV_WINDOW && e->window_action == WM_WINDOW_CLOSE) g_player.quit = true;
    if (e->kind == WMEV_WINDOW && e->window_action == WM_WINDOW_SIZE) {
        g_player.width = e->window_width;
        g_player.height = e->window_height;
    }
    if (e->kind != WMEV_KEY || e->key_action != WM_KEY_DOWN) return 0;
    switch (e->key_code) {
    case WMKEY_ESCAPE:
        g_player.quit = true;
        break;
    case WMKEY_SPACE:
        g_player.paused = !g_player.paused;
        break;
    case WMKEY_LEFT:
        g_player.seek -= g_player.step;
        break;
    case WMKEY_RIGHT:
        g_player.seek += g_player.step;
        break;
    case WMKEY_PAGE_UP:
        g_player.seek -= 10 * kFramesPerSecond;
        break;
    case WMKEY_PAGE_DOWN:
        g_player.seek += 10 * kFramesPerSecond;
        break;
    default:
        break;
    }
    return 0;
}

// The music of the window, kept on the frame clock: it starts at the frame
// the window starts at, and wherever the time jumps (a key, the loop back
// to the first frame, the end of a pause) it is stopped, set to the time of
// the frame and started again, so what is heard never lags behind by the
// buffers the player had queued. A pause stops it.
struct WindowMusic {
    ZSS_Music_t* music = nullptr;
    bool device = false;

    // Opens the sound device and the stream; without a device the window
    // plays on silently, with a line saying so.
    void Open(const std::string& file) {
        if (file.empty()) return;
        if (ZSS_Init(ZSS_MODE_STEREO | ZSS_RATE_44100) != 0) {
            std::fprintf(stderr, "v3d: no sound device; playing without music\n");
            return;
        }
        device = true;
        music = ZSS_NewMusic(0, file.c_str(), 0);
        if (!music) ToolFail("cannot play " + file + ": not an Ogg Vorbis file");
    }
    void Seek(float frame, bool paused) {
        if (!music) return;
        ZSS_StopMusic(music);
        ZSS_SetMusicTime(music, (int)std::lround(std::max(0.0f, frame) * 1000 / kFramesPerSecond));
        if (!paused) ZSS_PlayMusic(music);
    }
    void Close() {
        if (music) ZSS_FreeMusic(music);
        music = nullptr;
        if (device) ZSS_Done();
        device = false;
    }
};

// Plays from the first to the last frame and starts over. A scene steps one
// frame with Left and Right and pauses there; a project seeks a second and
// plays on. Watching polls the files a few times a second.
void Play(V3dShow* show, const Options& o, WmWindow* window) {
    g_player.width = o.picture.width;
    g_player.height = o.picture.height;
    g_player.step = show->project ? kFramesPerSecond : 1;
    wmOptions(window, WMOPT_EVENT_CALLBACK, (intptr_t)OnEvent);
    int first = 0, last = 0;
    V3dFrameRange(*show, &first, &last);
    double frame = (double)first;
    WindowMusic music;
    music.Open(o.music);
    music.Seek((float)frame, false);
    bool wasPaused = false;
    int before = SYS_TimerGet(), polled = before;
    while (!g_player.quit) {
        const int now = SYS_TimerGet();
        if (!g_player.paused) frame += (double)(now - before) * kFramesPerSecond / 1000.0;
        before = now;
        if (g_player.seek != 0 && !show->project) g_player.paused = true;
        bool jumped = g_player.seek != 0 || g_player.paused != wasPaused;
        wasPaused = g_player.paused;
        frame += g_player.seek;
        g_player.seek = 0;
        if (o.watch && now - polled >= 250) {
            polled = now;
            std::vector<std::string> changed;
            if (V3dChanged(show, &changed)) {
                std::string names;
                for (const std::string& name : changed)
                    names += (names.empty() ? "" : ", ") + name;
                std::string error;
                if (V3dReload(show, &error))
                    std::fprintf(stderr, "v3d: %s changed; reloaded\n", names.c_str());
                else
                    std::fprintf(stderr, "v3d: %s changed; %s; showing nothing until it is fixed\n",
                                 names.c_str(), error.c_str());
                V3dFrameRange(*show, &first, &last);
            }
        }
        // A show that failed to reload keeps its time for the next try.
        if (show->loaded) {
            const double wrapped = V3dWrapFrame(frame, first, last);
            if (wrapped != frame) jumped = true;
            frame = wrapped;
        }
        if (jumped) music.Seek((float)frame, g_player.paused);
        V3dDraw(show, o.picture, g_player.width, g_player.height, (float)frame);
        wmSwapBuffers(window);
        wmProcessMessages();
        GL_CheckErrors();
    }
    music.Close();
}

// ---- Frames into files --------------------------------------------------------------

void Bench(V3dShow* show, const Options& o, WmWindow* window) {
    int first = 0, last = 0;
    V3dFrameRange(*show, &first, &last);
    last = std::max(last, 1);
    glFinish();
    const int start = SYS_TimerGet();
    for (int i = 0; i < o.bench; ++i) {
        V3dDraw(show, o.picture, o.picture.width, o.picture.height,
                (float)((long long)i * last / o.bench));
        wmSwapBuffers(window);
    }
    glFinish();
    const int ms = SYS_TimerGet() - start;
    std::printf("%d frames at %dx%d, shadows %s, flares %s: %.1f ms a frame\n", o.bench,
                o.picture.width, o.picture.height, o.noShadows ? "off" : "on",
                o.noFlares ? "off" : "on", (double)ms / o.bench);
}

// A directory that exists (made here when it does not) and takes files.
void CaptureDirectory(const std::string& dir) {
    struct stat st;
    if (stat(dir.c_str(), &st) != 0 && mkdir(dir.c_str(), 0755) != 0)
        ToolFail("cannot write into " + dir + " (" + std::strerror(errno) + ")");
    if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) ||
        access(dir.c_str(), W_OK | X_OK) != 0)
        ToolFail("cannot write into " + dir);
}

// What the recorder needs to know before the window opens: the kind of
// target, the size, the rate and, for a video file, the encoder. A video
// capture without ffmpeg ends here, before anything is drawn.
vcapOptions CaptureTarget(const Options& o) {
    vcapOptions v;
    v.enabled = true;
    v.target = o.capture;
    v.kind = vcapKindOf(o.capture);
    v.fps = o.fps;
    v.fpsDen = o.fpsDen;
    v.quality = o.quality;
    v.width = o.picture.width;
    v.height = o.picture.height;
    if (v.kind == VCAP_FRAMES) return v;
    v.encoder = vcapPipeFindEncoder();
    if (v.encoder.empty())
        ToolFail("ffmpeg not found; a video capture needs it (Debian package ffmpeg), or give a "
                 "directory for PNG frames");
    std::string error;
    v.to = 1; // a span, for the check of the size
    if (!vcapCheckOptions(v, &error)) ToolUsage(error);
    bool replaced = false;
    if (!vcapCheckVideoTarget(v, &replaced, &error)) ToolFail(error);
    if (replaced)
        std::fprintf(stderr, "v3d: %s exists; the capture replaces it\n", v.target.c_str());
    return v;
}

// A frame outside a project's operators shows nothing of it: say so, and
// where the project lies, instead of writing an empty picture without a word.
void WarnOutsideProject(const V3dShow& show, float frame) {
    if (!show.project) return;
    int first = 0, last = 0;
    V3dFrameRange(show, &first, &last);
    if (frame >= (float)first && frame <= (float)last) return;
    std::fprintf(stderr,
                 "v3d: warning: frame %g lies outside the project, which runs from frame %d to "
                 "%d (%.1f s at 30 frames a second); the picture shows only the background\n",
                 (double)frame, first, last, (last + 1) / 30.0);
}

// Frame k shows time from + k x 30 x D / N (frames) while that is below
// `to`. The recorder counts its span in milliseconds; it is given one that
// holds the same number of frames at the same rate.
void Capture(V3dShow* show, const Options& o, vcapOptions target) {
    int first = 0, last = 0;
    V3dFrameRange(*show, &first, &last);
    V3dSpan span;
    std::string why;
    const int fault = V3dCaptureSpan(first, last, o.haveFrom, o.from, o.haveTo, o.to, o.fps,
                                     o.fpsDen, &span, &why);
    // A span the file's keys made too long is the file's fault; one the
    // switches made, the command line's.
    if (fault == V3D_SPAN_TOO_LONG && (!o.haveFrom || !o.haveTo)) ToolFail(show->file + ": " + why);
    if (fault != V3D_SPAN_OK) ToolUsage(why);
    const double from = span.from, step = span.step;
    const long long frames = span.frames;
    target.from = 0;
    target.to = (int)(frames * 1000LL * o.fpsDen / o.fps);
    if (target.kind == VCAP_FRAMES) CaptureDirectory(o.capture);
    vcapRecorder recorder;
    std::string error;
    // The music starts at frame 0: the span's audio starts at the music's
    // sample round(from / 30 x 44100), and frame n of the capture ends at
    // sample round(n x 44100 x D / N) of the span.
    vcapAudioWriter audio;
    if (!o.music.empty()) {
        const long long start = std::llround(from * (double)VCAP_AUDIO_RATE / kFramesPerSecond);
        const std::string music = o.music;
        audio = [target, music, start](const std::string& path, std::string* why) {
            return vcapWriteMusicSpan(target, music.c_str(), start, path, why);
        };
    }
    if (!vcapRecordBegin(&recorder, target, audio, &error)) ToolFail(error);
    for (long long k = 0; k < frames; ++k) {
        V3dDraw(show, o.picture, o.picture.width, o.picture.height,
                (float)(from + (double)k * step));
        if (!vcapRecordFrame(&recorder, k, &error)) ToolFail(error);
        wmProcessMessages();
    }
    if (!vcapRecordEnd(&recorder, frames, &error)) ToolFail(error);
}

} // namespace

int main(int argc, char** argv) {
    if (SYS_VersionSwitch(argc, argv, "v3d")) return 0;
    ToolSetName("v3d", kUsage);
    if (argc > 1 && std::string(argv[1]) == "import") return V3dImport(argc, argv);
    if (argc > 1 && (std::string(argv[1]) == "compile" || std::string(argv[1]) == "decompile"))
        return V3dConvertProject(argc, argv);
    Options o = ParseCommandLine(argc, argv);
    // Paths are taken before the framework changes directory.
    V3dShow show;
    show.project = V3dIsProjectFile(o.file);
    show.file = ToolAbsolute(o.file);
    show.config = ToolAbsolute(o.config);
    o.out = ToolAbsolute(o.out);
    o.capture = ToolAbsolute(o.capture);
    o.exportBase = ToolAbsolute(o.exportBase);
    o.music = ToolAbsolute(o.music);
    if (!o.out.empty()) ToolCheckOutput(o.out);
    if (!show.project) CheckSceneFile(show.file);

    SYS_CPU_t* cpu = nullptr;
    SYS_BaseInit(nullptr, argc, argv, &cpu);
    // Every fatal message goes to standard error and ends the run with code
    // 1; nothing waits for a click.
    ToolInstallErrorHandlers();
    txInit(nullptr);
    txOptions(TX_OPT_ORDER, 1);

    if (!o.music.empty()) {
        // A music file that cannot be decoded ends the run before a window opens.
        Vorbis_t* probe = Vorbis_Open(o.music.c_str());
        if (!probe) ToolFail("cannot play " + o.music + ": not found or not an Ogg Vorbis file");
        Vorbis_Close(probe);
    }
    const vcapOptions captureTarget = o.capture.empty() ? vcapOptions{} : CaptureTarget(o);
    // What only writes files or prints draws off-screen without a display;
    // what draws nothing (info, export) never needs one.
    const bool drawsNothing = o.info || !o.exportBase.empty();
    const bool writesFiles = o.haveTime || !o.capture.empty() || o.bench > 0;
    WmWindow* window =
        drawsNothing ? ToolOpenQuietWindow("v3d", o.picture.width, o.picture.height, 8)
                     : ToolOpenWindow("v3d", o.picture.width, o.picture.height, 8,
                                      writesFiles ? WM_OFFSCREEN_NO_DISPLAY : WM_OFFSCREEN_NEVER);
    InitTextures();
    glViewport(0, 0, o.picture.width, o.picture.height);
    CreateFrameCopies();
    if (show.project) {
        InitEffectPlayer(o.picture.width, o.picture.height);
        effectshadows = !o.noShadows;
        effectflares = !o.noFlares;
    }

    // A scene's textures are not needed to list it or export its geometry.
    V3dLoad(&show, !(o.info || !o.exportBase.empty()));
    // The music a project's text names, unless the command line names one.
    if (o.music.empty() && !show.music.empty() && (o.capture.size() || modesWindow(o))) {
        Vorbis_t* probe = Vorbis_Open(show.music.c_str());
        if (!probe) ToolFail("cannot play " + show.music + ": not an Ogg Vorbis file");
        Vorbis_Close(probe);
        o.music = show.music;
    }
    if (o.info) {
        V3dPrintInfo(show);
    } else if (!o.exportBase.empty()) {
        if (ExportSceneGeometry(&show.scene, o.exportBase.c_str()) != 0)
            ToolFail("cannot write " + o.exportBase + "v and " + o.exportBase + "f");
    } else if (o.haveTime) {
        WarnOutsideProject(show, o.time);
        V3dDraw(&show, o.picture, o.picture.width, o.picture.height, o.time);
        ToolSaveFrame(o.out, o.picture.width, o.picture.height);
    } else if (!o.capture.empty()) {
        Capture(&show, o, captureTarget);
    } else if (o.bench > 0) {
        Bench(&show, o, window);
    } else {
        Play(&show, o, window);
    }
    V3dFree(&show);
    FreeFrameCopies();
    ReleaseAllTextures();
    if (window) {
        wmDeleteWindow(window);
        wmDone();
    }
    SYS_BaseDone();
    return 0;
}
