// varlings: start-up, loading, the show, and the end.
//
// The order is fixed: module start-ups (base library, registry slots, error
// callback, texture cache), the start table, the pack "data.dat" in the data
// directory (beside the program, else the installed share/varlings), the demo window, the debug
// switch, the texture-loader options, asset loading behind the loading screen, the music, the clock
// reset, the main loop, and the normal end (music off, window closed, exit code 0; the exit table
// runs only on the fatal paths, which end with code 1).
//
// The start-up changes into the data directory so that loose data files
// there are found. Paths the command line gives are
// therefore made absolute against the starting directory first: the capture
// directory here, the log and the memory report by the base library, which
// starts before the change.
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/capture/capture.h"
#include "app/demo.h"
#include "app/demo_window.h"
#include "app/dialog.h"
#include "app/error.h"
#include "app/loading.h"
#include "app/mainloop.h"
#include "app/player.h"
#include "app/registry.h"
#include "app/scenes/scenes.h"
#include "base/sys.h"
#include "base/version.h"
#include "gl/gl.h"
#include "texcache/texcache.h"
#include "tl/tl.h"
#include "vcap/vcap_pipe.h"
#include "wm/wm.h"
#include "zss/zss.h"

namespace {
const char kUsage[] =
    "usage: varlings [-default] [-windowed] [-nosound] [-debug] [-batch] [-start MS] [-v | -c]\n"
    "       varlings -capture OUT [-fps N | -fps N/D] [-from MS] [-to MS] [-size WxH]\n"
    "                [-quality fast|good|best] [-jobs N [-part I | -join]]\n"
    "       varlings --help | --version\n"
    "\n"
    "Plays the 210-second show, full screen or in a window; Escape ends it.\n"
    "Space pauses, Left/Right seek 5 s, Page Up/Down a pattern, Home restarts.\n"
    "  -default      skip the set-up dialog and take its defaults\n"
    "  -windowed     a centred 1024x576 window instead of full screen\n"
    "  -nosound      play without the sound system\n"
    "  -debug        status line; Right/Left, Page Down/Up and Home move the clock\n"
    "  -batch        never wait for a person: messages go to standard error\n"
    "  -start MS     begin the show at demo time MS (3750 to 209999)\n"
    "  -v            write debug.log into the starting directory\n"
    "  -c            the same, echoed to standard output\n"
    "  -debug-all    every module's debug lines in the log (with -v or -c)\n"
    "  -capture OUT  render the show into OUT, then exit: a video file with its\n"
    "                music when OUT ends in .mp4, .mkv or .webm (through ffmpeg),\n"
    "                else a directory of numbered PNG frames and audio.wav\n"
    "  -fps N[/D]    frames per second of a capture, e.g. 30 or 60000/1001\n"
    "                (default 60)\n"
    "  -from MS      a capture's frames from there on, in milliseconds (default\n"
    "                3750); at any rate they are the frames of the whole show at\n"
    "                that rate\n"
    "  -to MS        demo time in milliseconds where the capture stops\n"
    "                (default 210000)\n"
    "A capture needs no X display: without one it is drawn off-screen (EGL).\n"
    "Ctrl+C ends a capture and removes an unfinished video file.\n"
    "  -size WxH     frame size of a capture (default 1280x720)\n"
    "  -quality Q    how hard a video file's encoder works: fast (larger file),\n"
    "                good (the default) or best (smaller, sharper, slower)\n"
    "  -jobs N       render the capture as N parts in N processes, then join them\n"
    "  -part I       with -jobs: render part I (0 to N-1) alone\n"
    "  -join         with -jobs: join the finished parts\n"
    "Switches start with \"-\" or \"/\"; letter case does not matter.\n";

bool HelpAsked(int argc, char** argv) {
    for (int i = 1; i < argc; i++)
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-help") == 0) return true;
    return false;
}

// Checks a capture's target before anything starts: the directory of frames
// is made, a video file's directory must be writable and the encoder must be
// there. Returns false after one line on standard error; a missing encoder
// ends the program with code 1 at once.
bool PrepareCapture(CaptureOptions* capture) {
    if (char* absolute = SYS_PathAbsolute(capture->target.c_str())) {
        capture->target = absolute;
        SYS_MemFree(&absolute);
    }
    const size_t slash = capture->target.rfind('/');
    const std::string directory = capture->kind == VCAP_FRAMES ? capture->target
                                  : slash == 0                 ? std::string("/")
                                                               : capture->target.substr(0, slash);
    if (capture->kind == VCAP_FRAMES) {
        SYS_MkDir(directory.c_str());
    } else {
        capture->encoder = vcapPipeFindEncoder();
        if (capture->encoder.empty()) {
            std::fprintf(stderr, "varlings: ffmpeg not found; a video capture needs it "
                                 "(install the package \"ffmpeg\": apt-get install ffmpeg)\n");
            std::exit(1);
        }
    }
    struct stat st;
    if (stat(directory.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) ||
        access(directory.c_str(), W_OK) != 0) {
        std::fprintf(stderr, "varlings: cannot write into %s\n", directory.c_str());
        return false;
    }
    // A part writes into OUT.parts/ and leaves OUT to whoever joins: only
    // that process looks at OUT, or parts started together would trip over
    // each other's probe file.
    if (capture->kind != VCAP_FRAMES && capture->part < 0) {
        bool replaced = false;
        std::string error;
        if (!vcapCheckVideoTarget(*capture, &replaced, &error)) {
            std::fprintf(stderr, "varlings: %s\n", error.c_str());
            return false;
        }
        if (replaced)
            std::fprintf(stderr, "varlings: %s exists; the capture replaces it\n",
                         capture->target.c_str());
    }
    return true;
}

// Mounts "data.dat" beside the program. Without the pack every asset is read
// as a loose file; a pack that is there but cannot be read is fatal, rather
// than every asset being reported missing one after the other.
void MountPack() {
    // Beside the program first, else the installed data folder.
    const std::string pack = std::string(PasSystemDir()) + "data.dat";
    const bool mounted = SYS_FilePackOpen(pack.c_str()) == 0;
    const bool present = access(pack.c_str(), F_OK) == 0;
    errClear();
    if (!mounted && present)
        DemoErrorBox("Damaged data: data.dat cannot be read, its header or catalog is damaged or "
                     "cut short.");
}

void TextureLoaderInit() {
    txInit(nullptr);
}
void Nothing() {}

// Module start-ups, in their fixed order.
void ModuleStartups(int argc, char** argv) {
    PasBaseInit(argc, argv);
    if (g_demo.capture.enabled) {
        // A capture never waits for a person.
        if (!SYS_CfgGet("default", 0)) SYS_CfgAdd("-default");
        if (!SYS_CfgGet("batch", 0)) SYS_CfgAdd("-batch");
        DemoSetBatch(1);
        // Nobody looks at a capture's window: without a display it is drawn
        // off-screen.
        wmOptions(nullptr, WMOPT_OFFSCREEN, WM_OFFSCREEN_NO_DISPLAY);
    }
    DemoWindowModuleStart(); // slot 1
    DemoGLModuleStart();     // slot 2
    DemoGLUModuleStart();    // slot 3
    DemoAddInit("Texture loader ...", 4, TextureLoaderInit);
    DemoAddExit("Uninit texture loader ...", 4, Nothing);
    DemoErrorModuleStart();
    InitTextures();
    // The 3D scene engine is not part of this program; it has no defaults to set.
}

// The set-up step of the create-window procedure: the set-up's choices,
// kept for the main loop; a capture asks for a window of its own size.
int Setup(int* width, int* height, int* fullscreen, int* vsync) {
    int result = SetupDialogProc(width, height, fullscreen, vsync);
    if (g_demo.capture.enabled) {
        *width = g_demo.capture.width;
        *height = g_demo.capture.height;
        *fullscreen = 0;
        *vsync = 0;
    }
    g_demo.vsync = *vsync;
    return result;
}

void OpenWindow() {
    g_demo.width = 800;
    g_demo.height = 600;
    g_demo.fullScreen = 0;
    DemoSetSetup(Setup);
    DemoCreateWindow("varlings", &g_demo.width, &g_demo.height, &g_demo.fullScreen);
    // A capture plays no sound: its audio is written apart from the show.
    // "nosound" is the set-up's "no sound" box on the command line.
    if (g_demo.capture.enabled || SYS_CfgGet("nosound", 0) || SetupGetResults()->soundOff)
        g_demo.soundOff = 1;
    g_demo.textureQuality = SetupGetResults()->textureQuality;
}

void StartMusic() {
    if (g_demo.soundOff) return;
    // The way round it: the dialog's box where the viewer saw the dialog.
    if (ZSS_Init(ZSS_MODE_STEREO | ZSS_RATE_44100) != 0)
        DemoErrorBox(SetupDialogShown()
                         ? "Unable to initialise sound system. Tick \"no sound\" in the set-up "
                           "dialog, or start with -nosound, to play the show without sound."
                         : "Unable to initialise sound system. "
                           "Start with -nosound to play the show without sound.");
    g_music = ZSS_NewMusic(0, "music.ogg", 0);
    if (!g_music) DemoErrorBox("Unable to load music.");
    ZSS_PlayMusic(g_music);
}

void StopMusic() {
    if (!g_music) return;
    ZSS_StopMusic(g_music);
    ZSS_FreeMusic(g_music);
    g_music = nullptr;
    ZSS_Done();
}
// A capture in parts (capture/capture.h): the process that starts the parts
// and joins them draws nothing itself; a part turns into its own capture.
// False when the program ends here, with the exit code in g_partsExit.
int g_partsExit = 0;
bool RunCaptureParts(int argc, char** argv) {
    CaptureOptions& capture = g_demo.capture;
    if (!capture.enabled || capture.jobs < 0) return true;
    if (capture.part >= 0) {
        if (CapturePartSetUp(&capture)) return true;
        g_partsExit = 0; // done before
        return false;
    }
    if (!capture.join && CaptureRunParts(argc, argv, capture) != 0) {
        g_partsExit = 1;
        return false;
    }
    // The join reads the music, from the pack like the show.
    PasBaseInit(argc, argv);
    MountPack();
    g_partsExit = CaptureJoinParts(capture);
    return false;
}

// Mesa's software rasterizer draws on threads of its own, as many as the
// variable LP_NUM_THREADS says. Without a GPU they draw every pixel of the
// show, so they get every core the machine has online unless the user set
// the number. Must run before the GL library is loaded.
void SoftwareGLOnEveryCore() {
    const long cores = sysconf(_SC_NPROCESSORS_ONLN);
    if (cores > 1) setenv("LP_NUM_THREADS", std::to_string(cores).c_str(), 0);
}
} // namespace

int main(int argc, char** argv) {
    if (SYS_VersionSwitch(argc, argv, "varlings")) return 0;
    if (HelpAsked(argc, argv)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    std::string error;
    if (ParseCaptureOptions(argc, argv, &g_demo.capture, &error) &&
        !CaptureCheckParts(g_demo.capture, &error)) {
        std::fprintf(stderr, "varlings: %s\n", error.c_str());
        return 1;
    }
    if (!error.empty() || !ParseCaptureOptions(argc, argv, &g_demo.capture, &error) ||
        !ParsePlayerStart(argc, argv, &g_demo.start, &error)) {
        std::fprintf(stderr, "varlings: %s\n", error.c_str());
        return 2;
    }
    // A capture's span is -from and -to; a -start it would pass over is a
    // mistake worth a word, not a switch to drop.
    if (g_demo.capture.enabled && g_demo.start != DEMO_START) {
        std::fprintf(stderr, "varlings: -start is for playing; a capture begins at -from\n");
        return 2;
    }
    // A write past a file-size limit fails like a full disk (and the capture
    // says so) instead of the signal ending the program without a word.
    signal(SIGXFSZ, SIG_IGN);
    if (g_demo.capture.enabled && !PrepareCapture(&g_demo.capture)) return 2;
    if (!RunCaptureParts(argc, argv)) return g_partsExit;

    SoftwareGLOnEveryCore();
    ModuleStartups(argc, argv);
    DemoRunInits();

    MountPack();

    OpenWindow();
    g_demo.debug = SYS_CfgGet("debug", 0) ? 1 : 0;
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    txOptions(TX_OPT_ORDER, 1);
    txOptions(TX_OPT_QUALITY, g_demo.textureQuality);
    InitTextures();

    LoadAssets();
    PrepareScenes();
    StartMusic();
    if (g_demo.capture.enabled) vcapClockInstall();
    SYS_TimerReset();
    RunMainLoop();

    StopMusic();
    DemoCloseWindow();
    if (g_demo.capture.enabled) SYS_TimerSetClock(nullptr);
    std::fflush(stdout);
    return 0;
}
