// v3d: the viewer of 3DVantor scene files, for people who make scenes and
// want to see them without writing a program around the engine.
//
//   v3d info FILE                      what the scene holds
//   v3d FILE [-config F.cfg] [-size WxH] [-bg RRGGBB]
//                                      plays the animation in a window
//   v3d FILE -t FRAME -o OUT.png [-config F.cfg] [-size WxH] [-bg RRGGBB]
//                                      renders one frame into a PNG
//   v3d FILE -export BASE              writes BASEv and BASEf (geometry)
//
// The scene is loaded with the engine's loader, its textures from the
// directory of the scene file, a config file applied when one is given, and
// drawn with RenderScene over a cleared frame (black unless -bg says
// otherwise). Scenes carry key frames but no rate of their own; the viewer
// plays them at 30 frames per second from the first to the last key of any
// track and starts over. In the window, Escape (or the close box) quits,
// Space pauses and resumes, Left and Right step one frame (and pause). The
// window asks for a stencil buffer, as shadowed scenes need one.
//
// Exit codes: 0 done; 1 a scene, config or texture that cannot be loaded,
// an output that cannot be written, or no display (the message on standard
// error); 2 a command line that cannot be understood.

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/sys.h"
#include "base/version.h"
#include "engine3d/framecopy.h"
#include "engine3d/render.h"
#include "engine3d/scene_config.h"
#include "engine3d/scene_file.h"
#include "gl/gl.h"
#include "texcache/texcache.h"
#include "tl/tl.h"
#include "tools/common/tool.h"
#include "tools/v3d/project.h"
#include "wm/wm.h"

namespace {

const char kUsage[] =
    "usage: v3d info FILE\n"
    "       v3d FILE [-config FILE.cfg] [-size WxH] [-bg RRGGBB] [-v | -c]\n"
    "       v3d FILE -t FRAME -o OUT.png [-config FILE.cfg] [-size WxH] [-bg RRGGBB] [-v | -c]\n"
    "       v3d FILE -export BASE\n"
    "       v3d PROJECT.zex [-size WxH] [-t FRAME -o OUT.png | -bench N [-noshadows] [-noflares]]\n"
    "       v3d --help | --version\n"
    "\n"
    "info             what the scene (or effect project) holds\n"
    "-t FRAME         the frame to draw (scene time in frames)\n"
    "-o OUT.png       the picture to write\n"
    "-config FILE     a scene config file applied after loading\n"
    "-size WxH        window and picture size (default 1280x720)\n"
    "-bg RRGGBB       background colour (default 000000)\n"
    "-export BASE     write the geometry to BASEv and BASEf\n"
    "-v, -c           write debug.log into the starting directory (-c: echo it)\n"
    "-bench N         play N frames of a project and print ms per frame\n"
    "-noshadows       with -bench: draw without stencil shadows\n"
    "-noflares        with -bench: draw without lens flares\n"
    "\n"
    "Without -t the scene plays in a window at 30 frames per second: Escape\n"
    "quits, Space pauses, Left and Right step one frame. A project (.zex) plays\n"
    "the same way; Left and Right seek one second, Page Up and Down ten.\n"
    "Exit codes: 0 done, 1 bad file or no display, 2 bad usage.\n";

constexpr float kFramesPerSecond = 30.0f;

struct Options {
    bool info = false;
    std::string file, out, config, exportBase;
    bool haveTime = false;
    float time = 0;
    ToolPicture picture;
};

// The tool's own words; anything else starting with "-" belongs to the
// framework's switches and is left to it.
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
            const char* v = ToolValue(argc, argv, &i);
            if (!ToolParseFloat(v, &o.time)) ToolUsage(std::string("\"") + v + "\" is not a frame");
            o.haveTime = true;
        } else if (word == "-o") {
            o.out = ToolValue(argc, argv, &i);
        } else if (word == "-config") {
            o.config = ToolValue(argc, argv, &i);
        } else if (word == "-export") {
            o.exportBase = ToolValue(argc, argv, &i);
        } else if (ToolCommonSwitch(argc, argv, &i, &o.picture)) {
            continue;
        } else if (o.file.empty()) {
            o.file = word;
        } else {
            ToolUsage("more than one scene file: " + o.file + " and " + word);
        }
    }
    if (o.file.empty()) ToolUsage("no scene file given");
    if (o.haveTime != !o.out.empty()) ToolUsage("-t FRAME and -o OUT.png go together");
    if (o.info && (o.haveTime || !o.exportBase.empty() || !o.config.empty()))
        ToolUsage("info takes only the scene file");
    return o;
}

// ---- What the scene holds -------------------------------------------------------------

// First and last key frame of every track of the scene.
void FrameRange(const _3DV_SCENE& s, int* first, int* last) {
    *first = INT_MAX;
    *last = INT_MIN;
    auto take = [&](const _3DV_KEYVECTOR* keys, int count) {
        for (int k = 0; keys && k < count; ++k) {
            *first = std::min(*first, keys[k].frame);
            *last = std::max(*last, keys[k].frame);
        }
    };
    take(s.campositions, s.campositioncount);
    take(s.camtargets, s.camtargetcount);
    for (int i = 0; i < s.objectcount; ++i)
        take(s.objects[i].positionkeys, s.objects[i].positionkeycount);
    for (const _3DV_LIGHT& l : s.lights)
        take(l.positionkeys, l.positionkeycount);
    if (*first > *last) *first = *last = 0;
}

void PrintInfo(const _3DV_SCENE& s) {
    std::printf("scene: %s\nversion: %d.%d\n", SceneString(s.name).c_str(), s.versionmajor,
                s.versionminor);
    std::printf("materials: %d\n", s.materialcount);
    for (int i = 0; i < s.materialcount; ++i) {
        const _3DV_MATERIAL& m = s.materials[i];
        std::printf("  %d %s", i, SceneString(m.name).c_str());
        if (m.textured) std::printf(" texture=%s", SceneString(m.texturename).c_str());
        if (m.envmap) std::printf(" envmap=%s", SceneString(m.envmaptexture).c_str());
        if (m.blend) std::printf(" blend=%d", m.blend);
        if (m.alphatest != 0) std::printf(" alphatest=%.4f", m.alphatest);
        std::printf("\n");
    }
    std::printf("objects: %d\n", s.objectcount);
    for (int i = 0; i < s.objectcount; ++i) {
        const _3DV_OBJECT& o = s.objects[i];
        std::printf("  %d %s vertices=%d faces=%d material=%d pass=%d%s%s\n", i,
                    SceneString(o.name).c_str(), o.vertexcount, o.facecount, o.material, o.passno,
                    o.positionkeycount ? " animated" : "", o.fogenabled ? " fog" : "");
    }
    int lights = 0;
    for (const _3DV_LIGHT& l : s.lights)
        lights += l.enabled ? 1 : 0;
    std::printf("lights: %d enabled\n", lights);
    for (int i = 0; i < SCENE_LIGHTS; ++i) {
        const _3DV_LIGHT& l = s.lights[i];
        if (!l.enabled) continue;
        std::printf("  %d %s%s\n", i, SceneString(l.name).c_str(),
                    l.positionkeycount ? " animated" : "");
    }
    std::printf("camera: %d position keys, %d target keys\n", s.campositioncount, s.camtargetcount);
    int first = 0, last = 0;
    FrameRange(s, &first, &last);
    std::printf("frames: %d..%d\n", first, last);
}

// ---- Drawing -------------------------------------------------------------------------

void DrawFrame(_3DV_SCENE* scene, const Options& o, int width, int height, float t) {
    glViewport(0, 0, width, height);
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glClearColor(o.picture.bg[0] / 255.0f, o.picture.bg[1] / 255.0f, o.picture.bg[2] / 255.0f,
                 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    RenderScene(scene, t);
}

struct Player {
    bool quit = false, paused = false;
    int step = 0;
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
        g_player.paused = true;
        g_player.step -= 1;
        break;
    case WMKEY_RIGHT:
        g_player.paused = true;
        g_player.step += 1;
        break;
    default:
        break;
    }
    return 0;
}

void Play(_3DV_SCENE* scene, const Options& o, WmWindow* window) {
    int first = 0, last = 0;
    FrameRange(*scene, &first, &last);
    const float span = (float)(last - first) + 1.0f;
    g_player.width = o.picture.width;
    g_player.height = o.picture.height;
    wmOptions(window, WMOPT_EVENT_CALLBACK, (intptr_t)OnEvent);
    float frame = (float)first;
    int before = SYS_TimerGet();
    while (!g_player.quit) {
        const int now = SYS_TimerGet();
        if (!g_player.paused) frame += (float)(now - before) * kFramesPerSecond / 1000.0f;
        before = now;
        frame += (float)g_player.step;
        g_player.step = 0;
        while (frame > (float)last)
            frame -= span;
        while (frame < (float)first)
            frame += span;
        DrawFrame(scene, o, g_player.width, g_player.height, frame);
        wmSwapBuffers(window);
        wmProcessMessages();
        GL_CheckErrors();
    }
}

} // namespace

int main(int argc, char** argv) {
    if (SYS_VersionSwitch(argc, argv, "v3d")) return 0;
    ToolSetName("v3d", kUsage);
    if (V3dIsProject(argc, argv)) return V3dProjectMain(argc, argv);
    Options o = ParseCommandLine(argc, argv);
    const std::string file = ToolAbsolute(o.file), out = ToolAbsolute(o.out),
                      config = ToolAbsolute(o.config), exportBase = ToolAbsolute(o.exportBase);

    SYS_CPU_t* cpu = nullptr;
    SYS_BaseInit(nullptr, argc, argv, &cpu);
    // Every fatal message goes to standard error and ends the run with code
    // 1; nothing waits for a click.
    ToolInstallErrorHandlers();
    txInit(nullptr);
    txOptions(TX_OPT_ORDER, 1);

    WmWindow* window = ToolOpenWindow("v3d", o.picture.width, o.picture.height, 8);
    InitTextures();
    glViewport(0, 0, o.picture.width, o.picture.height);
    CreateFrameCopies();

    // Load failures end the run through the error callback with the
    // loader's message.
    _3DV_SCENE scene{};
    LoadScene(&scene, file.c_str());

    if (o.info) {
        PrintInfo(scene);
    } else if (!o.exportBase.empty()) {
        if (ExportSceneGeometry(&scene, exportBase.c_str()) != 0)
            ToolFail("cannot write " + exportBase + "v and " + exportBase + "f");
    } else {
        LoadSceneTextures(&scene, ToolDirectoryOf(file).c_str());
        if (!o.config.empty()) ReadSceneConfig(&scene, config.c_str());
        if (o.haveTime) {
            DrawFrame(&scene, o, o.picture.width, o.picture.height, o.time);
            ToolSaveFrame(out, o.picture.width, o.picture.height);
        } else {
            Play(&scene, o, window);
        }
        FreeSceneTextures(&scene);
    }
    FreeScene(&scene);
    FreeFrameCopies();
    ReleaseAllTextures();
    wmDeleteWindow(window);
    wmDone();
    SYS_BaseDone();
    return 0;
}
