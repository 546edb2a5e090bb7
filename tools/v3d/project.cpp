// v3d's effect-project mode: files ending in ".zex" are played instead of
// shown as scenes.
//
//   v3d info PROJECT.zex                  scenes, layer files and operators
//                                         with their time windows, and
//                                         warnings about operators that
//                                         cannot do anything
//   v3d PROJECT.zex [-size WxH]           plays the project in a window
//   v3d PROJECT.zex -t FRAME -o OUT.png   one frame into a PNG
//   v3d PROJECT.zex -bench N [-noshadows] [-noflares]
//                                         plays N frames as fast as it can
//                                         and prints the milliseconds a
//                                         frame took
//
// The project's scenes and layer files are read from "data" and their
// textures from "textures" beside the project file; where those folders do
// not exist, from the project's own directory. Projects have no rate
// of their own; like scenes they play at 30 frames per second, from frame 0
// to the last key of any operator, and start over. In the window Escape
// quits, Space pauses, Left and Right seek one second, Page Up and Page
// Down ten.
#include "tools/v3d/project.h"

#include <algorithm>
#include <cmath>
#include <strings.h>
#include <sys/stat.h>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/sys.h"
#include "engine3d/effect.h"
#include "engine3d/framecopy.h"
#include "engine3d/render.h"
#include "gl/gl.h"
#include "texcache/texcache.h"
#include "tl/tl.h"
#include "tools/common/tool.h"
#include "wm/wm.h"

namespace {

constexpr float kFramesPerSecond = 30.0f;

struct ProjectOptions {
    bool info = false, haveTime = false, noShadows = false, noFlares = false;
    std::string file, out;
    float time = 0;
    int bench = 0;
    ToolPicture picture;
};

ProjectOptions Parse(int argc, char** argv) {
    ProjectOptions o;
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
            ToolUsage("more than one project file: " + o.file + " and " + word);
        }
    }
    if (o.haveTime != !o.out.empty()) ToolUsage("-t FRAME and -o OUT.png go together");
    return o;
}

int LastFrame(const ZEX_Project& p) {
    int last = 0;
    for (int i = 0; i < p.operatorcount; ++i) {
        int32_t a, b;
        EffectOperatorWindow(p.operators[i], &a, &b);
        last = std::max(last, (int)b);
    }
    return last;
}

void PrintInfo(const ZEX_Project& p) {
    std::printf("project: %s\n", SceneString(p.name).c_str());
    std::printf("scenes: %d\n", p.scenecount);
    for (int i = 0; i < p.scenecount; ++i)
        std::printf("  %d %s objects=%d\n", i, SceneString(p.scenes[i].name).c_str(),
                    p.scenes[i].objectcount);
    std::printf("layer files: %d\n", p.interfacecount);
    for (int i = 0; i < p.interfacecount; ++i)
        std::printf("  %d layers=%d\n", i, p.interfaces[i].layer_count);
    std::printf("operators: %d\n", p.operatorcount);
    int warnings = 0;
    for (int i = 0; i < p.operatorcount; ++i) {
        const ZEX_Operator& op = p.operators[i];
        int32_t a, b;
        EffectOperatorWindow(op, &a, &b);
        const char* name = EffectOperatorName(op.type);
        std::printf("  %d %s type=%d (%s) target=%d frames=%d..%d keys=%d\n", i,
                    SceneString(op.name).c_str(), op.type, *name ? name : "unknown", op.target, a,
                    b, op.keycount);
        auto warn = [&](const std::string& text) {
            std::printf("    warning: %s\n", text.c_str());
            ++warnings;
        };
        if (!*name) warn("the player does not know this type; it does nothing");
        if (op.keycount == 0) warn("no keys: never active");
        for (int k = 0; k < op.keycount; ++k)
            if (op.keys[k].end < op.keys[k].start)
                warn("key " + std::to_string(k) + " ends before it starts: never active");
        if (op.type == 6 && op.params[3] != 1) {
            const int object = op.params[0] + 256 * op.params[1];
            if (object >= p.scenes[op.target].objectcount)
                warn("object " + std::to_string(object) + " is not in scene " +
                     std::to_string(op.target));
        }
        if (op.type == 6 && op.params[2] > 2) warn("axis code above 2 changes nothing");
        const int needs = op.type == 4006 ? 100 : op.type == 4001 ? 115 : op.type == 4004 ? 5 : 0;
        if (needs && p.scenecount > 0 && p.scenes[0].objectcount < needs)
            warn("scene 0 has " + std::to_string(p.scenes[0].objectcount) +
                 " objects; this type uses object " + std::to_string(needs - 1));
    }
    std::printf("frames: 0..%d\nwarnings: %d\n", LastFrame(p), warnings);
}

void Frame(ZEX_Project* p, const ProjectOptions& o, float t) {
    glViewport(0, 0, o.picture.width, o.picture.height);
    glDepthMask(GL_TRUE);
    glClearColor(o.picture.bg[0] / 255.0f, o.picture.bg[1] / 255.0f, o.picture.bg[2] / 255.0f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    PlayEffectProject(p, t);
}

struct Keys {
    bool quit = false, paused = false;
    float seek = 0;
};
Keys g_keys;

int OnKey(WmEvent* e) {
    if (e->kind == WMEV_WINDOW && e->window_action == WM_WINDOW_CLOSE) g_keys.quit = true;
    if (e->kind != WMEV_KEY || e->key_action != WM_KEY_DOWN) return 0;
    switch (e->key_code) {
    case WMKEY_ESCAPE:
        g_keys.quit = true;
        break;
    case WMKEY_SPACE:
        g_keys.paused = !g_keys.paused;
        break;
    case WMKEY_LEFT:
        g_keys.seek -= kFramesPerSecond;
        break;
    case WMKEY_RIGHT:
        g_keys.seek += kFramesPerSecond;
        break;
    case WMKEY_PAGE_UP:
        g_keys.seek -= 10 * kFramesPerSecond;
        break;
    case WMKEY_PAGE_DOWN:
        g_keys.seek += 10 * kFramesPerSecond;
        break;
    default:
        break;
    }
    return 0;
}

void Play(ZEX_Project* p, const ProjectOptions& o, WmWindow* window) {
    const float span = (float)LastFrame(*p) + 1;
    wmOptions(window, WMOPT_EVENT_CALLBACK, (intptr_t)OnKey);
    float frame = 0;
    int before = SYS_TimerGet();
    while (!g_keys.quit) {
        const int now = SYS_TimerGet();
        if (!g_keys.paused) frame += (float)(now - before) * kFramesPerSecond / 1000.0f;
        before = now;
        frame += g_keys.seek;
        g_keys.seek = 0;
        frame = std::fmod(frame, span);
        if (frame < 0) frame += span;
        Frame(p, o, frame);
        wmSwapBuffers(window);
        wmProcessMessages();
        GL_CheckErrors();
    }
}

void Bench(ZEX_Project* p, const ProjectOptions& o, WmWindow* window) {
    const int last = std::max(LastFrame(*p), 1);
    glFinish();
    const int start = SYS_TimerGet();
    for (int i = 0; i < o.bench; ++i) {
        Frame(p, o, (float)(i * last / o.bench));
        wmSwapBuffers(window);
    }
    glFinish();
    const int ms = SYS_TimerGet() - start;
    std::printf("%d frames at %dx%d, shadows %s, flares %s: %.1f ms a frame\n", o.bench,
                o.picture.width, o.picture.height, o.noShadows ? "off" : "on",
                o.noFlares ? "off" : "on", (double)ms / o.bench);
}

} // namespace

bool V3dIsProject(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const size_t n = std::strlen(argv[i]);
        if (n > 4 && strcasecmp(argv[i] + n - 4, ".zex") == 0) return true;
    }
    return false;
}

int V3dProjectMain(int argc, char** argv) {
    ProjectOptions o = Parse(argc, argv);
    if (o.file.empty()) ToolUsage("no project file given");
    const std::string file = ToolAbsolute(o.file), out = ToolAbsolute(o.out);
    const std::string dir = ToolDirectoryOf(file);

    SYS_CPU_t* cpu = nullptr;
    SYS_BaseInit(nullptr, argc, argv, &cpu);
    ToolInstallErrorHandlers();
    txInit(nullptr);
    txOptions(TX_OPT_ORDER, 1);
    WmWindow* window = ToolOpenWindow("v3d", o.picture.width, o.picture.height, 8);
    InitTextures();
    glViewport(0, 0, o.picture.width, o.picture.height);
    CreateFrameCopies();
    // "data" and "textures" beside the project, or the project's own
    // directory for a project kept beside its scenes.
    auto folder = [&dir](const char* name) {
        struct stat st;
        const std::string sub = dir + "/" + name;
        return stat(sub.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? sub : dir;
    };
    SetEffectPaths(folder("data").c_str(), folder("textures").c_str());
    InitEffectPlayer(o.picture.width, o.picture.height);
    effectshadows = !o.noShadows;
    effectflares = !o.noFlares;

    // A project that cannot be loaded ends the run through the error
    // callback with the loader's message.
    ZEX_Project project{};
    if (LoadEffectProject(&project, file.c_str()) != 0) ToolFail("cannot load " + file);
    if (o.info)
        PrintInfo(project);
    else if (o.haveTime) {
        Frame(&project, o, o.time);
        ToolSaveFrame(out, o.picture.width, o.picture.height);
    } else if (o.bench > 0)
        Bench(&project, o, window);
    else
        Play(&project, o, window);
    FreeEffectProject(&project);
    FreeEffectScenes();
    FreeFrameCopies();
    ReleaseAllTextures();
    wmDeleteWindow(window);
    wmDone();
    SYS_BaseDone();
    return 0;
}
