// The scene or effect project v3d shows; see show.h.
//
// A project's text form (".toml") is compiled first (engine3d/effect_text.h)
// into a scratch binary file that the player loads and that is removed at
// once; a fault in the text is the loader's message like any other, with
// the file, line and column. The text is watched, not the scratch file.
//
// A scene file is loaded with the engine's loader, the config file applied
// (before the textures, so the images it names are the ones loaded; what it
// cannot read is warned about on standard error) and its textures read
// from the scene's own directory; it is drawn with RenderScene. A project's scenes and layer files
// are read from "data" and their textures from "textures" beside the project file, or from the
// project's own directory where those folders do not exist (the layout of
// the sample project); it is drawn with PlayEffectProject.
//
// Watching compares each file's modification time and size with what the
// last load saw: the scene and its config file, or the project, every scene
// file and every layer file it names. Polling (rather than inotify) keeps
// working when an editor replaces a file by renaming a new one over it and
// when a watched file does not exist yet. A reload releases everything and
// loads anew, so scenes shared through the player's cache are read again
// too; what a broken scene, project or layer file says is handed back
// instead of ending the run (an image that cannot be loaded still ends it,
// as the texture cache's failures always do).
#include "tools/v3d/show.h"

#include <strings.h>
#include <sys/stat.h>

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "base/errcontext.h"
#include "base/sys.h"
#include "engine3d/effect_ops.h"
#include "engine3d/effect_text.h"
#include "engine3d/render.h"
#include "engine3d/scene_config.h"
#include "engine3d/scene_file.h"
#include "gl/gl.h"

namespace {

// ---- Loading ----------------------------------------------------------------------

std::string* g_reloadError = nullptr;

// Error callback while reloading: keeps the first message.
void RecordError(int code, const char* text) {
    if (!g_reloadError || !g_reloadError->empty()) return;
    char message[1024];
    *g_reloadError = errMessage(code, text, message, sizeof message);
}

// "data" or "textures" beside the project, else the project's directory.
std::string ProjectFolder(const std::string& dir, const char* name) {
    struct stat st;
    const std::string sub = dir + "/" + name;
    return stat(sub.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? sub : dir;
}

// A project's text compiled into a scratch binary file; its name, or ""
// when the text is refused (the message handed to the error callback).
std::string CompileText(V3dShow* show) {
    EffectText text;
    std::string error;
    if (EffectCompileFile(show->file, &text, &error) != 0) {
        errSetLastErrorEx(SYS_ERR_RANGE, error.c_str());
        return "";
    }
    show->music = text.music;
    const char* tmp = std::getenv("TMPDIR");
    std::string path = std::string(tmp && *tmp ? tmp : "/tmp") + "/v3d-project-XXXXXX";
    const int fd = mkstemp(path.data());
    const bool ok =
        fd >= 0 && write(fd, text.bytes.data(), text.bytes.size()) == (ssize_t)text.bytes.size();
    if (fd >= 0) close(fd);
    if (!ok) {
        if (fd >= 0) std::remove(path.c_str());
        errSetLastErrorEx(SYS_ERR_CREATE, path.c_str());
        return "";
    }
    return path;
}

// Loads without ending the run; false when a loader refused a file.
bool TryLoad(V3dShow* show, bool withTextures) {
    if (show->project) {
        const std::string dir = ToolDirectoryOf(show->file);
        SetEffectPaths(ProjectFolder(dir, "data").c_str(), ProjectFolder(dir, "textures").c_str());
        show->watched = {show->file};
        const bool text = EffectIsTextFile(show->file);
        const std::string binary = text ? CompileText(show) : show->file;
        if (binary.empty()) return false;
        std::vector<std::string> sources;
        if (EffectProjectFiles(binary.c_str(), &sources) == 0)
            show->watched.insert(show->watched.end(), sources.begin(), sources.end());
        const bool loaded = LoadEffectProject(&show->effect, binary.c_str()) == 0;
        if (text) std::remove(binary.c_str());
        return loaded;
    }
    show->watched = {show->file};
    if (!show->config.empty()) show->watched.push_back(show->config);
    if (LoadScene(&show->scene, show->file.c_str()) != 0) return false;
    if (!withTextures) return true;
    // The config comes first: the textures it names are the ones loaded.
    if (!show->config.empty()) {
        std::vector<std::string> warnings;
        const int read = ReadSceneConfig(&show->scene, show->config.c_str(), &warnings);
        for (const std::string& w : warnings)
            std::fprintf(stderr, "v3d: warning: %s\n", w.c_str());
        if (read != 0) return false;
    }
    {
        const ErrContext asked("scene file " + show->file);
        LoadSceneTextures(&show->scene, ToolDirectoryOf(show->file).c_str());
    }
    return true;
}

std::pair<long long, long long> Stamp(const std::string& path) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return {-1, -1};
    return {(long long)st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec,
            (long long)st.st_size};
}

void TakeStamps(V3dShow* show) {
    show->stamps.clear();
    for (const std::string& path : show->watched)
        show->stamps.push_back(Stamp(path));
}

// ---- Information ----------------------------------------------------------------------

// First and last key frame of every track of the scene.
void SceneFrameRange(const _3DV_SCENE& s, int* first, int* last) {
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

// The operator's parameters by name, one line ("    red=14 green=16 ...").
void PrintParams(const EffectOpKind& kind, const ZEX_Operator& op) {
    if (kind.paramcount == 0) return;
    std::printf("   ");
    for (int k = 0; k < kind.paramcount; ++k)
        std::printf(" %s=%d", kind.params[k].name, EffectGetParam(op, kind.params[k]));
    std::printf("\n");
}

int ProjectLastFrame(const ZEX_Project& p) {
    int last = 0;
    for (int i = 0; i < p.operatorcount; ++i) {
        int32_t a, b;
        EffectOperatorWindow(p.operators[i], &a, &b);
        last = std::max(last, (int)b);
    }
    return last;
}

void PrintSceneInfo(const _3DV_SCENE& s) {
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
        if (m.flaresize > 0) std::printf(" flare=%.1f", m.flaresize);
        std::printf("\n");
    }
    std::printf("objects: %d\n", s.objectcount);
    for (int i = 0; i < s.objectcount; ++i) {
        const _3DV_OBJECT& o = s.objects[i];
        std::printf("  %d %s vertices=%d faces=%d material=%d pass=%d%s%s%s%s\n", i,
                    SceneString(o.name).c_str(), o.vertexcount, o.facecount, o.material, o.passno,
                    o.positionkeycount ? " animated" : "", o.fogenabled ? " fog" : "",
                    o.castshadow ? " shadow" : "", o.particle.newparticle > 0 ? " particles" : "");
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
    SceneFrameRange(s, &first, &last);
    std::printf("frames: %d..%d\n", first, last);
}

// Warnings about an operator that cannot do what it says; their number.
int PrintWarnings(const ZEX_Project& p, const ZEX_Operator& op, const EffectOpKind* kind) {
    int warnings = 0;
    auto warn = [&](const std::string& text) {
        std::printf("    warning: %s\n", text.c_str());
        ++warnings;
    };
    if (!kind) warn("the player does not know this type; it does nothing");
    if (op.keycount == 0) warn("no keys: never active");
    for (int k = 0; k < op.keycount; ++k)
        if (op.keys[k].end < op.keys[k].start)
            warn("key " + std::to_string(k) + " ends before it starts: never active");
    if (!kind) return warnings;
    for (int k = 0; k < kind->paramcount; ++k) {
        const EffectParam& param = kind->params[k];
        const int value = EffectGetParam(op, param);
        if (value < param.min || value > param.max)
            warn(std::string(param.name) + " " + std::to_string(value) + " is outside " +
                 std::to_string(param.min) + ".." + std::to_string(param.max) +
                 ": the player gives it no meaning");
    }
    if (op.type == EFFECT_OP_OBJECT_ROTATION && EffectByte(op, EFFECT_P_ROTATION_ALL) != 1) {
        const int object = EffectWord(op, EFFECT_P_ROTATION_OBJECT);
        if (object >= p.scenes[op.target].objectcount)
            warn("object " + std::to_string(object) + " is not in scene " +
                 std::to_string(op.target));
    }
    const int needs = kind->highestobject + 1;
    if (needs > 0 && p.scenecount > 0 && p.scenes[0].objectcount < needs)
        warn("scene 0 has " + std::to_string(p.scenes[0].objectcount) +
             " objects; this type uses object " + std::to_string(needs - 1));
    return warnings;
}

void PrintProjectInfo(const ZEX_Project& p) {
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
        const EffectOpKind* kind = EffectFindKind(op.type);
        std::printf("  %d %s type=%d (%s) target=%d frames=%d..%d keys=%d\n", i,
                    SceneString(op.name).c_str(), op.type, kind ? kind->name : "unknown", op.target,
                    a, b, op.keycount);
        if (kind) PrintParams(*kind, op);
        warnings += PrintWarnings(p, op, kind);
    }
    std::printf("frames: 0..%d\nwarnings: %d\n", ProjectLastFrame(p), warnings);
}

} // namespace

bool V3dIsProjectFile(const std::string& file) {
    return EffectIsTextFile(file) ||
           (file.size() > 4 && strcasecmp(file.c_str() + file.size() - 4, ".zex") == 0);
}

void V3dLoad(V3dShow* show, bool withTextures) {
    // The tool's error handlers end the run with the loader's message.
    if (!TryLoad(show, withTextures)) ToolFail("cannot load " + show->file);
    show->loaded = true;
    TakeStamps(show);
}

void V3dFree(V3dShow* show) {
    if (show->project) {
        FreeEffectProject(&show->effect);
        FreeEffectScenes();
    } else {
        FreeSceneTextures(&show->scene);
        FreeScene(&show->scene);
    }
    show->loaded = false;
}

bool V3dChanged(V3dShow* show, std::vector<std::string>* which) {
    bool changed = false;
    for (size_t i = 0; i < show->watched.size(); ++i) {
        const std::pair<long long, long long> now = Stamp(show->watched[i]);
        if (i < show->stamps.size() && now == show->stamps[i]) continue;
        changed = true;
        if (which) which->push_back(show->watched[i]);
    }
    if (changed) TakeStamps(show);
    return changed;
}

bool V3dReload(V3dShow* show, std::string* error) {
    V3dFree(show);
    error->clear();
    g_reloadError = error;
    const errCallback_t before = errSetCallback(RecordError);
    show->loaded = TryLoad(show, true);
    errSetCallback(before);
    g_reloadError = nullptr;
    TakeStamps(show);
    if (!show->loaded) {
        if (error->empty()) *error = "cannot load " + show->file;
        V3dFree(show);
    }
    return show->loaded;
}

void V3dFrameRange(const V3dShow& show, int* first, int* last) {
    *first = *last = 0;
    if (!show.loaded) return;
    if (show.project)
        *last = ProjectLastFrame(show.effect);
    else
        SceneFrameRange(show.scene, first, last);
}

void V3dDraw(V3dShow* show, const ToolPicture& picture, int width, int height, float t) {
    glViewport(0, 0, width, height);
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glClearColor(picture.bg[0] / 255.0f, picture.bg[1] / 255.0f, picture.bg[2] / 255.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    if (!show->loaded) return;
    if (show->project)
        PlayEffectProject(&show->effect, t);
    else
        RenderScene(&show->scene, t);
}

void V3dPrintInfo(const V3dShow& show) {
    if (show.project)
        PrintProjectInfo(show.effect);
    else
        PrintSceneInfo(show.scene);
}
