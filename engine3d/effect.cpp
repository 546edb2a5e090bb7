// The effect-project loader and player.
//
// Loading reads the whole file into memory and walks it with a cursor that
// refuses to read past the end, so a cut-short file at any length is a
// message, never a stray read. Counts are limited to the 101 entries the
// format's arrays hold, operator targets must name a scene or layer file of
// the project, buffer numbers must name one of the four buffer textures,
// and the scene cache holds 256 distinct files; a project beyond that is
// refused. Operator types the player does not know are loaded and do
// nothing, with a line in the log.
//
// Playing visits the operators in table order and, for each, its active
// keys in order. The procedural effects (ring, grid, tunnel, star field)
// draw with the matrices the previous scene draw left, so they share the
// scene's camera. Full-screen passes use identity matrices and one quad in
// normalised device coordinates. The two programs of the shader passes are
// built here: the first is a blur whose radius is SIZE, the second a glow
// that adds the picture's bright parts, scaled by SIZE, onto itself.
#include "engine3d/effect.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/errcontext.h"
#include "base/sys.h"
#include "engine3d/effect_ops.h"
#include "engine3d/flare.h"
#include "engine3d/particles.h"
#include "engine3d/render.h"
#include "engine3d/scene_file.h"
#include "engine3d/shadow.h"
#include "gl/gl.h"

// The four buffer textures that copy operators write into and quad and shader passes read from;
// InitEffectPlayer recreates each at the window's size on every call, deleting the previous
// texture first.
uint32_t effectbuffers[EFFECT_BUFFERS] = {};
// Player-wide switches: shadows need both this and the operator's shadow flag, while flares follow
// this alone for every scene draw.
bool effectshadows = true, effectflares = true;

namespace {

// Single-precision pi, used for every degree-to-radian step and angle loop below.
constexpr float kPi = 3.14159265358979f;
// Record sizes on disk: an operator is type 4 + target 4 + params 32 + skipped 4 + key count 4 +
// name 256 = 304 bytes; a key is start 4 + end 4 + easing byte with 3 pad bytes + three values of
// 4 = 24 bytes; a string is a fixed 256-byte field.
constexpr int kOperatorBytes = 304, kKeyBytes = 24, kPathBytes = 256;
// Indices into Player::programs, passed to ShaderPass by the blur and glow operators.
constexpr int kBlurProgram = 0, kGlowProgram = 1;

// All state the loader and the drawing steps share: paths for loading, the window size and its
// scale against the 1024 x 768 design space, textures and programs built once, the random star
// field, and the scene cache that owns loaded scene records.
struct Player {
    // Relative folders joined in front of the project's file names and texture names;
    // SetEffectPaths replaces them.
    std::string datadir = "data", texturedir = "textures";
    int width = 1024, height = 768;
    // Window size divided by 1024 and 768, so a value written for the design space maps onto the
    // real window; 1280 wide gives sx = 1.25.
    float sx = 1, sy = 1;
    GLuint noise[EFFECT_NOISE] = {};
    GLuint small[4] = {};
    // Star positions, drawn once by InitEffectPlayer as Random(5000) - 3000 for each axis.
    std::vector<int32_t> rx, ry, rz; // -3000..1999
    // Star brightnesses, 0.5 + Random(1000) / 2000, so 0.5 for a draw of 0 and 0.9995 for 999.
    std::vector<float> rw;           // 0.5 .. 0.9995
    // Zero when the GL lacks program objects; ShaderPass then draws the buffer unshaded.
    GLhandleARB programs[2] = {};    // kBlurProgram, kGlowProgram
    // The scene cache: file path -> the record loaded first under it.
    std::vector<std::pair<std::string, _3DV_SCENE*>> cache;
};
// The one player instance; loading, playing and freeing all act on it, so its paths and size must
// be set before a project is loaded.
Player g_player;

// ---- Shader programs ---------------------------------------------------------

const char kVertex[] = "void main() { gl_TexCoord[0] = gl_MultiTexCoord0;"
                       " gl_FrontColor = gl_Color; gl_Position = ftransform(); }";
// Averages a 5 x 5 grid of samples spaced SIZE * 0.005 apart; SIZE 1 spreads them over 0.02 of the
// texture on each axis.
const char kBlur[] =
    "uniform sampler2D texture; uniform float SIZE;\n"
    "void main() { vec2 t = gl_TexCoord[0].st; float d = SIZE * 0.01; vec4 c = vec4(0.0);\n"
    " for (int i = -2; i <= 2; i++) for (int j = -2; j <= 2; j++)\n"
    "  c += texture2D(texture, t + vec2(float(i), float(j)) * d * 0.5);\n"
    " gl_FragColor = c / 25.0 * gl_Color; }";
const char kGlow[] = "uniform sampler2D texture; uniform float SIZE;\n"
                     "void main() { vec4 c = texture2D(texture, gl_TexCoord[0].st);\n"
                     " vec4 b = max(c - vec4(0.5), vec4(0.0)) * 2.0;\n"
                     " gl_FragColor = (c + b * SIZE) * gl_Color; }";

// Builds a program from the shared vertex shader and the given fragment source; compile and link
// results go unread, so the returned handle is used whatever they were.
GLhandleARB BuildProgram(const char* fragment) {
    // Without the program-object entry point there is no shader support; 0 tells ShaderPass to
    // fall back.
    if (!glCreateProgramObjectARB) return 0;
    auto shader = [](GLenum kind, const char* src) {
        GLhandleARB s = glCreateShaderObjectARB(kind);
        glShaderSourceARB(s, 1, &src, nullptr);
        glCompileShaderARB(s);
        return s;
    };
    GLhandleARB p = glCreateProgramObjectARB();
    glAttachObjectARB(p, shader(GL_VERTEX_SHADER_ARB, kVertex));
    glAttachObjectARB(p, shader(GL_FRAGMENT_SHADER_ARB, fragment));
    glLinkProgramARB(p);
    return p;
}

// ---- Tables -------------------------------------------------------------------

GLuint MakeTexture(int w, int h, GLenum format, const void* data, GLenum wrap) {
    // Creates a linear-filtered 2D texture with the given wrap mode; with data null the storage is
    // allocated but left undefined, as for the buffers and small textures.
    GLuint id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    glTexImage2D(GL_TEXTURE_2D, 0, (GLint)format, w, h, 0, format, GL_UNSIGNED_BYTE, data);
    return id;
}

// An integer in 0..n-1: rand() scaled into [0, 1) and multiplied by n, so Random(41) - 20 covers
// -20..20. The stream is rand()'s own, so every caller shares and advances it.
int Random(int n) {
    return (int)((double)std::rand() / ((double)RAND_MAX + 1.0) * n);
}

// ---- File reading ---------------------------------------------------------------

struct Cursor {
    // The whole file, held by reference: the cursor must not outlive the vector handed to it.
    const std::vector<uint8_t>& bytes;
    size_t pos = 0;
    std::string file, error;
    // Checks that n more bytes remain and records only the first problem, so a later failure
    // cannot hide the original cause.
    bool Need(size_t n, const char* what) {
        // pos never passes size because every read is preceded by a Need of its full length, so
        // this subtraction cannot wrap.
        if (bytes.size() - pos >= n) return true;
        if (error.empty())
            error = "effect project " + file + ": cut short at byte " +
                    std::to_string(bytes.size()) + " (" + what + " needs " + std::to_string(n) +
                    " bytes at byte " + std::to_string(pos) + ")";
        return false;
    }
    // Little-endian 32-bit read: bytes 01 02 00 00 give 513. The caller must have checked room
    // with Need.
    int32_t I32() {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v |= (uint32_t)bytes[pos + i] << (8 * i);
        pos += 4;
        return (int32_t)v;
    }
    // Copies the fixed 256-byte string field raw; SceneString later turns it into text.
    void Str(_3DV_STRING* s) {
        std::memcpy(s, &bytes[pos], kPathBytes);
        pos += kPathBytes;
    }
    // Keeps the first message only, like Need, and returns false so callers can write return
    // c.Fail(...).
    bool Fail(const std::string& problem) {
        if (error.empty()) error = "effect project " + file + ": " + problem;
        return false;
    }
};

// The file name of a path: the text after the last "\" (or "/").
std::string BaseName(const _3DV_STRING& s) {
    // Both separators count, so "a\b/c.3dv" gives "c.3dv"; a path with neither is returned whole.
    const std::string text = SceneString(s);
    const size_t cut = text.find_last_of("\\/");
    return cut == std::string::npos ? text : text.substr(cut + 1);
}

// "scene entry 2 ('forge.3dv') of effect project FILE", for the messages
// of whatever the entry leads to.
std::string EntryOf(const Cursor& c, const char* kind, int i, const std::string& name) {
    return std::string(kind) + " entry " + std::to_string(i) +
           (name.empty() ? " (empty)" : " ('" + name + "')") + " of effect project " + c.file;
}

// Fills the project's scene table, one entry per name, from the cache when the same path was
// loaded before and from disk otherwise; the project gets a struct copy, while the cache keeps the
// record it owns until FreeEffectScenes.
bool LoadScenes(ZEX_Project* p, const std::vector<std::string>& names, Cursor& c) {
    for (int i = 0; i < p->scenecount; ++i) {
        const std::string path = g_player.datadir + "/" + names[i];
        const ErrContext entry(EntryOf(c, "scene", i, names[i]));
        // Linear search by full path, so two projects naming the same file share one loaded
        // record.
        auto hit = std::find_if(g_player.cache.begin(), g_player.cache.end(),
                                [&](const auto& e) { return e.first == path; });
        if (hit != g_player.cache.end()) {
            // A cached hit copies the stored record; textures and particles were set up on the
            // first load and are not repeated.
            p->scenes[i] = *hit->second;
            SYS_LogLine(("[CACHE] cached load " + names[i]).c_str());
            continue;
        }
        // Only new files count against the limit; repeated names are satisfied above without
        // growing the cache.
        if ((int)g_player.cache.size() >= EFFECT_CACHE_SIZE)
            return c.Fail("scene " + names[i] + ": the scene cache is full (" +
                          std::to_string(EFFECT_CACHE_SIZE) + " files)");
        // A new record is owned by the cache from push_back on; on load failure it is released
        // here before returning.
        _3DV_SCENE* owned = (_3DV_SCENE*)SYS_MemGet(sizeof(_3DV_SCENE), "effect scene");
        if (!owned) return c.Fail("out of memory");
        // LoadScene reports success with 0; any other result aborts the whole project load.
        if (LoadScene(owned, path.c_str()) != 0) {
            SYS_MemFree(&owned);
            return c.Fail("scene " + names[i] + " cannot be loaded");
        }
        const ErrContext scene("scene file " + path);
        LoadSceneTextures(owned, g_player.texturedir.c_str());
        CreateParticles(owned, 5000);
        // Textures and 5000 particles are prepared before the record is cached, so every later hit
        // copies a fully prepared scene.
        g_player.cache.push_back({path, owned});
        p->scenes[i] = *owned;
    }
    return true;
}

// Loads each layer file straight into the project's table; unlike scenes these are not cached, and
// FreeEffectProject releases each with ife_Free.
bool LoadInterfaces(ZEX_Project* p, const std::vector<std::string>& names, Cursor& c) {
    for (int i = 0; i < p->interfacecount; ++i) {
        const std::string path = g_player.datadir + "/" + names[i];
        char error[512] = {};
        const ErrContext entry(EntryOf(c, "layer file", i, names[i]));
        // The loader writes its reason into the local buffer, which is folded into the project's
        // error message.
        if (ife_TryLoad(&p->interfaces[i], path.c_str(), g_player.texturedir.c_str(), error,
                        sizeof error) != 0)
            return c.Fail("layer file " + names[i] + ": " + error);
    }
    return true;
}

// Checks an operator's target, its buffer numbers and the scene or layer
// file it uses against the project.
bool CheckOperator(const ZEX_Project* p, int i, Cursor& c) {
    // Run once per operator after the tables exist but before any file is loaded, so a bad
    // reference fails fast without disk work.
    const ZEX_Operator& op = p->operators[i];
    const std::string where =
        "operator " + std::to_string(i) + " (type " + std::to_string(op.type) + ")";
    // Unknown types pass the check and are kept; PlayEffectProject skips their run step.
    const EffectOpKind* kind = EffectFindKind(op.type);
    if (!kind) {
        SYS_LogLine(("[ZEX] " + where + ": unknown type, does nothing").c_str());
        return true;
    }
    // A scene-targeting kind needs target in 0..scenecount-1; with 3 scenes, target 3 or -1 is
    // refused.
    if (kind->target == EFFECT_TARGET_SCENE && (op.target < 0 || op.target >= p->scenecount))
        return c.Fail(where + ": target " + std::to_string(op.target) + " is outside the " +
                      std::to_string(p->scenecount) + " scenes");
    if (kind->target == EFFECT_TARGET_INTERFACE &&
        (op.target < 0 || op.target >= p->interfacecount))
        return c.Fail(where + ": target " + std::to_string(op.target) + " is outside the " +
                      std::to_string(p->interfacecount) + " layer files");
    // Only parameters typed as buffers are checked; other parameter values are used as they stand
    // by the run steps.
    for (int k = 0; k < kind->paramcount; ++k) {
        const EffectParam& param = kind->params[k];
        const int buffer = EffectGetParam(op, param);
        if (param.type == EFFECT_PARAM_BUFFER && buffer >= EFFECT_BUFFERS)
            return c.Fail(where + ": buffer " + std::to_string(buffer) + " is not one of the " +
                          std::to_string(EFFECT_BUFFERS) + " buffers");
    }
    // Kinds whose usesfirst names scenes or layer files read entry 0 of that table, so an empty
    // table is refused here.
    if (kind->usesfirst == EFFECT_TARGET_SCENE && p->scenecount < 1)
        return c.Fail(where + ": the project has no scene");
    if (kind->usesfirst == EFFECT_TARGET_INTERFACE && p->interfacecount < 1)
        return c.Fail(where + ": the project has no layer file");
    return true;
}

// Items 1 to 7: the name, the kept values, the counts (checked) and the
// file names of the scenes and layer files.
bool ParseHeader(ZEX_Project* p, Cursor& c, std::vector<std::string>* scenes,
                 std::vector<std::string>* interfaces) {
    // 284 bytes: the 256-byte name, 16 bytes of kept values and the three counts.
    if (!c.Need(256 + 16 + 12, "the header")) return false;
    c.Str(&p->name);
    // Four 32-bit words kept in the project and not interpreted here; EffectProjectBytes writes
    // them as zero.
    for (int32_t& k : p->kept)
        k = c.I32();
    p->scenecount = c.I32();
    p->interfacecount = c.I32();
    p->operatorcount = c.I32();
    // Captures the counts just read so one loop can range-check all three with matching messages.
    const struct {
        const char* what;
        int32_t count;
    } counts[] = {{"scene count", p->scenecount},
                  {"layer file count", p->interfacecount},
                  {"operator count", p->operatorcount}};
    for (const auto& n : counts)
        if (n.count < 0 || n.count > EFFECT_MAX_TABLE)
            return c.Fail(std::string(n.what) + " " + std::to_string(n.count) + " is outside 0.." +
                          std::to_string(EFFECT_MAX_TABLE));
    // Paths follow the header back to back, scenes first then layer files; with 2 scenes and 1
    // layer file, i = 0 and 1 go to scenes and i = 2 to interfaces.
    for (int i = 0; i < p->scenecount + p->interfacecount; ++i) {
        if (!c.Need(kPathBytes, "a path")) return false;
        _3DV_STRING s;
        c.Str(&s);
        (i < p->scenecount ? scenes : interfaces)->push_back(BaseName(s));
    }
    return true;
}

// File order: header, operator records, then every operator's keys in operator order. All reading
// finishes before tables are allocated, operators checked, and files loaded last.
bool Parse(ZEX_Project* p, Cursor& c) {
    std::vector<std::string> scenes, interfaces;
    if (!ParseHeader(p, c, &scenes, &interfaces)) return false;
    // A zero count leaves the table null; free and play loops test the pointer before indexing.
    p->operators =
        p->operatorcount > 0
            ? (ZEX_Operator*)SYS_MemGet(sizeof(ZEX_Operator) * p->operatorcount, "effect operators")
            : nullptr;
    if (p->operatorcount > 0 && !p->operators) return c.Fail("out of memory");
    // Keys are not interleaved with operators, so all operator records are read first and key
    // counts validated before any key storage is sized.
    for (int i = 0; i < p->operatorcount; ++i) {
        if (!c.Need(kOperatorBytes, "an operator")) return false;
        ZEX_Operator& op = p->operators[i];
        op.type = c.I32();
        op.target = c.I32();
        // Raw 32-byte parameter block, read later through EffectWord, EffectByte and
        // EffectGetParam; the 4 bytes after it are skipped.
        std::memcpy(op.params, &c.bytes[c.pos], 32);
        c.pos += 32 + 4;
        op.keycount = c.I32();
        c.Str(&op.name);
        op.keys = nullptr;
        // keys is nulled before the check so a failure here leaves nothing for FreeEffectProject
        // to release for this operator.
        if (op.keycount < 0 || op.keycount > EFFECT_MAX_TABLE)
            return c.Fail("operator " + std::to_string(i) + ": key count " +
                          std::to_string(op.keycount) + " is outside 0.." +
                          std::to_string(EFFECT_MAX_TABLE));
    }
    // Second pass: each operator's keys follow in order, so the sum of key counts times 24 bytes
    // must remain.
    for (int i = 0; i < p->operatorcount; ++i) {
        ZEX_Operator& op = p->operators[i];
        if (op.keycount == 0) continue;
        op.keys = (ZEX_Key*)SYS_MemGet(sizeof(ZEX_Key) * op.keycount, "effect keys");
        if (!op.keys) return c.Fail("out of memory");
        for (int k = 0; k < op.keycount; ++k) {
            if (!c.Need(kKeyBytes, "a key")) return false;
            ZEX_Key& key = op.keys[k];
            key.start = c.I32();
            key.end = c.I32();
            // Only the low byte holds the easing; the three after it are padding.
            key.easing = c.bytes[c.pos];
            c.pos += 4;
            key.value0 = c.I32();
            key.value1 = c.I32();
            key.value2 = c.I32();
        }
    }
    // Extra bytes after the last key are tolerated and only logged.
    if (c.pos != c.bytes.size())
        SYS_LogLine(("[ZEX] " + c.file + ": " + std::to_string(c.bytes.size() - c.pos) +
                     " bytes after the last key ignored")
                        .c_str());
    // Tables are zeroed by neither this call nor the loads; each slot is filled by LoadScenes or
    // LoadInterfaces before use.
    p->scenes = p->scenecount > 0 ? (_3DV_SCENE*)SYS_MemGet(sizeof(_3DV_SCENE) * p->scenecount,
                                                            "effect scene table")
                                  : nullptr;
    p->interfaces = p->interfacecount > 0
                        ? (ife_interface*)SYS_MemGet(sizeof(ife_interface) * p->interfacecount,
                                                     "effect interface table")
                        : nullptr;
    if ((p->scenecount > 0 && !p->scenes) || (p->interfacecount > 0 && !p->interfaces))
        return c.Fail("out of memory");
    // Operators are checked against the counts before any scene or layer file is opened.
    for (int i = 0; i < p->operatorcount; ++i)
        if (!CheckOperator(p, i, c)) return false;
    // Scenes load first; if they fail, layer files are never opened, and LoadEffectProject frees
    // whatever was allocated.
    return LoadScenes(p, scenes, c) && LoadInterfaces(p, interfaces, c);
}

// ---- Drawing helpers --------------------------------------------------------------

void Identity() {
    // Resets texture, projection and modelview matrices and leaves modelview current, so a pass
    // drawn next uses raw normalised device coordinates.
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

// Covers the viewport from -1 to 1 with texture coordinates 0 to 1, mapping the whole texture
// once.
void FullScreenQuad() {
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex2f(-1, -1);
    glTexCoord2f(1, 0);
    glVertex2f(1, -1);
    glTexCoord2f(1, 1);
    glVertex2f(1, 1);
    glTexCoord2f(0, 1);
    glVertex2f(-1, 1);
    glEnd();
}

// Turns off the states a scene draw may leave on, so full-screen passes are not depth-rejected,
// culled, lit, fogged or alpha-tested.
void FlatState() {
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_LIGHTING);
    glDisable(GL_FOG);
    glDisable(GL_ALPHA_TEST);
}

// A rectangle of the 1024 x 768 space scaled by f and the window, clipped
// to the window so no value of a file asks for more than it has.
void Rect(const ZEX_Operator& op, float f, int* x, int* y, int* w, int* h) {
    *x = EffectWord(op, EFFECT_P_RECT_X);
    *y = EffectWord(op, EFFECT_P_RECT_Y);
    *w = (int)std::lround(f * EffectWord(op, EFFECT_P_RECT_WIDTH) * g_player.sx);
    *h = (int)std::lround(f * EffectWord(op, EFFECT_P_RECT_HEIGHT) * g_player.sy);
}

// Clears the frame, then redraws it as the chosen buffer seen through a program, with SIZE set to
// f.
void ShaderPass(int program, int buffer, float f) {
    const GLhandleARB prog = g_player.programs[program];
    // The frame is cleared because the pass replaces it entirely with the processed buffer.
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    Identity();
    FlatState();
    glDisable(GL_BLEND);
    // Units 1 to 3 are switched off so only unit 0, holding the buffer, feeds the draw.
    for (int unit = 3; unit >= 1; --unit) {
        glActiveTextureARB(GL_TEXTURE0_ARB + unit);
        glDisable(GL_TEXTURE_2D);
    }
    glActiveTextureARB(GL_TEXTURE0_ARB);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, effectbuffers[buffer]);
    // With no program the buffer is drawn plain, keeping the frame usable on hardware without
    // shaders.
    if (prog) {
        glUseProgramObjectARB(prog);
        glUniform1fARB(glGetUniformLocationARB(prog, "SIZE"), f);
        glUniform1iARB(glGetUniformLocationARB(prog, "texture"), 0);
    }
    // White vertex colour so gl_Color in the fragment shader leaves the result unscaled.
    glColor3f(1, 1, 1);
    FullScreenQuad();
    if (prog) glUseProgramObjectARB(0);
}

void CopyToBuffer(int buffer, int x, int y, int w, int h) {
    // Clips the rectangle to the window's right and top edges; at width 1024, x 900 and w 200 give
    // w 124.
    w = std::min(w, g_player.width - std::max(x, 0));
    h = std::min(h, g_player.height - std::max(y, 0));
    // A rectangle wholly outside the window or of no size copies nothing and leaves the buffer as
    // it was.
    if (w <= 0 || h <= 0) return;
    glBindTexture(GL_TEXTURE_2D, effectbuffers[buffer]);
    // Reallocates the buffer texture at the copied size, so its dimensions follow the last copy.
    glCopyTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, x, y, w, h, 0);
}

// Null when the scene index or object index is out of range or the scene has no objects, so
// effects naming fixed objects do nothing on scenes that lack them.
_3DV_OBJECT* SceneObject(ZEX_Project* p, int scene, int object) {
    if (scene < 0 || scene >= p->scenecount) return nullptr;
    _3DV_SCENE& s = p->scenes[scene];
    if (!s.objects || object < 0 || object >= s.objectcount) return nullptr;
    return &s.objects[object];
}

void Ring(ZEX_Project* p, float f) {
    // Textured with the first layer of layer file 0, or texture 0 when that file has no layers.
    const ife_interface& ife = p->interfaces[0];
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, ife.layer_count > 0 && ife.layers ? ife.layers[0].texture : 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_LIGHTING);
    glDisable(GL_CULL_FACE);
    glBegin(GL_QUADS);
    // 181 quads of a flat band between radii 60 and 90 at z = -10, each spanning two degrees.
    for (int i = 0; i <= 180; ++i) {
        const float a0 = 2.0f * i * kPi / 180, a1 = (2.0f * i + 2) * kPi / 180;
        // Brightness rises from 0 at i = 0 to 1 at i = 90 and back to 0 at 180, darkening the
        // ring's ends.
        const float grey = std::sin(i * kPi / 180);
        // Each quad takes a 0.002-wide strip of u, offset by f, so as f rises the texture slides
        // along the ring.
        const float u0 = 1 - (0.002f * i + (-0.15f - f)), u1 = u0 + 0.002f;
        glColor3f(grey, grey, grey);
        glTexCoord2f(u0, 1);
        glVertex3f(90 * std::cos(a0), 90 * std::sin(a0), -10);
        glTexCoord2f(u1, 1);
        glVertex3f(90 * std::cos(a1), 90 * std::sin(a1), -10);
        glTexCoord2f(u1, 0);
        glVertex3f(60 * std::cos(a1), 60 * std::sin(a1), -10);
        glTexCoord2f(u0, 0);
        glVertex3f(60 * std::cos(a0), 60 * std::sin(a0), -10);
    }
    glEnd();
}

void Additive() {
    glDisable(GL_TEXTURE_2D);
    FlatState();
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
}

void Grid(float f) {
    Additive();
    glBegin(GL_LINES);
    // 101 positions from -4000 to 4000 in steps of 80 on the floor plane y = -170; each line runs
    // from an edge at 4000 to the centre line in two halves per axis.
    for (int i = 0; i <= 100; ++i) {
        const float c = -4000.0f + 80.0f * i;
        for (int axis = 0; axis < 2; ++axis)
            for (int half = -1; half <= 1; half += 2) {
                // From black at the border to grey f on the central axis.
                glColor3f(0, 0, 0);
                if (axis == 0)
                    glVertex3f(c, -170, 4000.0f * half);
                else
                    glVertex3f(4000.0f * half, -170, c);
                glColor3f(f, f, f);
                if (axis == 0)
                    glVertex3f(c, -170, 0);
                else
                    glVertex3f(0, -170, c);
            }
    }
    glEnd();
}

void Tunnel(ZEX_Project* p, float v, float f) {
    // Stores the fraction in the shared render state before drawing anything.
    g_3dv.drawfraction = f;
    Additive();
    // Lightning: jagged lines from each of its objects of scene 0 towards
    // the tunnel's axis.
    glLineWidth(1);
    // Objects missing from scene 0 are skipped by SceneObject, so lightning draws only for those
    // present.
    for (int o = EFFECT_LIGHTNING_FIRST; o <= EFFECT_LIGHTNING_LAST; ++o) {
        const _3DV_OBJECT* obj = SceneObject(p, 0, o);
        if (!obj) continue;
        const _3DV_VECTOR a = SceneObjectPlace(*obj, v);
        glColor3f(0.6f, 0.6f, 0.8f);
        glBegin(GL_LINE_STRIP);
        for (int k = 0; k <= 8; ++k) {
            // Nine points run from the object's place towards the axis; the two ends get no
            // sideways jitter, inner points up to 20 units in x and y.
            const float u = k / 8.0f, j = (k == 0 || k == 8) ? 0.0f : (float)(Random(41) - 20);
            glVertex3f(a.x * (1 - u) + j, a.y * (1 - u) + j, a.z + (Random(41) - 20) * 0.5f);
        }
        glEnd();
    }
    // The same lines are drawn twice with additive blending: thin and brighter, then wide and
    // faint, giving a soft halo.
    const float widths[2] = {1, 5}, greys[2] = {0.3f, 0.1f};
    for (int pass = 0; pass < 2; ++pass) {
        glLineWidth(widths[pass]);
        glColor3f(greys[pass], greys[pass], greys[pass]);
        glBegin(GL_LINES);
        for (int j = -10; j <= 10; ++j) {
            // 21 rings of radius 140, 20 units apart, shifted along z by v / 50, so the tunnel
            // slides as the key value grows.
            const float z = v / 50 + 20.0f * j;
            for (int s = 0; s < 36; ++s) {
                const float a0 = s * 10 * kPi / 180, a1 = (s + 1) * 10 * kPi / 180;
                glVertex3f(140 * std::cos(a0), 140 * std::sin(a0), z);
                glVertex3f(140 * std::cos(a1), 140 * std::sin(a1), z);
                // Lengthwise links join each ring to the next; the last ring has none, as no ring
                // lies beyond it.
                if (j < 10) {
                    glVertex3f(140 * std::cos(a0), 140 * std::sin(a0), z);
                    glVertex3f(140 * std::cos(a0), 140 * std::sin(a0), z + 20);
                }
            }
        }
        glEnd();
    }
    glLineWidth(1);
}

void Stars() {
    glDisable(GL_TEXTURE_2D);
    FlatState();
    glBegin(GL_POINTS);
    // Relies on InitEffectPlayer having filled rx, ry, rz and rw with EFFECT_RANDOM entries.
    for (int k = 0; k < EFFECT_RANDOM; ++k) {
        const float w = g_player.rw[k];
        glColor3f(w, w, w);
        glVertex3f((float)g_player.rx[k], (float)g_player.ry[k], (float)g_player.rz[k]);
    }
    glEnd();
}

// The value as a fraction: most kinds read v / 1000.
float Fraction(int32_t v) {
    // 750 gives 0.75, 1000 gives 1.
    return v / 1000.0f;
}

// A parameter colour (red, green, blue bytes) times f.
void ParamColour(const ZEX_Operator& op, float f, float rgb[3]) {
    // Each channel byte over 255 times f: a red byte of 255 at f 0.5 gives 0.5.
    const int bytes[3] = {EFFECT_P_RED, EFFECT_P_GREEN, EFFECT_P_BLUE};
    for (int i = 0; i < 3; ++i)
        rgb[i] = EffectByte(op, bytes[i]) / 255.0f * f;
}

bool Flag(const ZEX_Operator& op, int byte) {
    // Only a byte equal to exactly 1 counts as set; 2 or 255 read as off.
    return EffectByte(op, byte) == 1;
}

} // namespace

// ---- The steps of each kind (reached through the table of effect_ops.cpp) ---------

void EffectRunViewport(ZEX_Project*, const ZEX_Operator& op, int32_t v) {
    int x, y, w, h;
    Rect(op, Fraction(v), &x, &y, &w, &h);
    // Negative sizes are raised to 0, since glViewport refuses a negative width or height.
    glViewport(x, y, std::max(w, 0), std::max(h, 0));
}

void EffectRunObjectRotation(ZEX_Project* p, const ZEX_Operator& op, int32_t v) {
    const int axis = EffectByte(op, EFFECT_P_ROTATION_AXIS);
    // Sets the chosen axis of either every object or only the one the parameter names; the target
    // scene was checked by CheckOperator.
    for (int i = 0; i < p->scenes[op.target].objectcount; ++i) {
        if (!Flag(op, EFFECT_P_ROTATION_ALL) && i != EffectWord(op, EFFECT_P_ROTATION_OBJECT))
            continue;
        _3DV_VECTOR& r = p->scenes[op.target].objects[i].rotation;
        (axis == EFFECT_AXIS_X ? r.x : axis == EFFECT_AXIS_Y ? r.y : r.z) = (float)v;
    }
}

void EffectRunFieldOfView(ZEX_Project* p, const ZEX_Operator& op, int32_t v) {
    // Degrees to radians: 90 gives about 1.5708.
    p->scenes[op.target].camerafov = v * kPi / 180;
}

void EffectRunClear(ZEX_Project*, const ZEX_Operator& op, int32_t v) {
    const float f = Fraction(v);
    float rgb[3];
    ParamColour(op, f, rgb);
    // The clear alpha is f itself, unlike the colour channels which are the byte colour times f.
    glClearColor(rgb[0], rgb[1], rgb[2], f);
    GLbitfield mask = 0;
    if (Flag(op, EFFECT_P_CLEAR_COLOUR)) mask |= GL_COLOR_BUFFER_BIT;
    if (Flag(op, EFFECT_P_CLEAR_DEPTH)) mask |= GL_DEPTH_BUFFER_BIT;
    if (Flag(op, EFFECT_P_CLEAR_ACCUMULATION)) mask |= GL_ACCUM_BUFFER_BIT;
    if (Flag(op, EFFECT_P_CLEAR_STENCIL)) mask |= GL_STENCIL_BUFFER_BIT;
    if (mask) glClear(mask);
}

void EffectRunScene(ZEX_Project* p, const ZEX_Operator& op, int32_t v) {
    // Flares are the player's setting, not the operator's: they are
    // measured against the depth of the scene draw, so the frame keeps
    // what earlier operators drew. The scene's camera is set first, as
    // the measuring pass used to leave it: the shadowed draw places its
    // lights before its own camera, under these matrices.
    _3DV_SCENE* s = &p->scenes[op.target];
    // Sampled once so every step below agrees on whether flares are hidden, measured and drawn in
    // this call.
    const bool flares = effectflares;
    if (flares) {
        HideFlares(s);
        FlareCamera(s, (float)v);
    }
    if (effectshadows && Flag(op, EFFECT_P_SCENE_SHADOWS)) {
        RenderSceneShadowed(s, SceneLightPosition(s, 0, (float)v), (float)v,
                            flares ? MeasureFlaresInDepth : nullptr);
    } else {
        RenderScene(s, (float)v);
        if (flares) MeasureFlaresInDepth(s, (float)v);
    }
    // Particles need an identity texture matrix and no lighting; modelview is left as the scene
    // set it so particles share its camera.
    if (Flag(op, EFFECT_P_SCENE_PARTICLES)) {
        glMatrixMode(GL_TEXTURE);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glDisable(GL_LIGHTING);
        RenderParticles(s, (float)v);
    }
    // Drawn last, after particles, using the depth measurements taken during the draw.
    if (flares) DrawFlares(s, (float)v);
}

void EffectRunLayer(ZEX_Project* p, const ZEX_Operator& op, int32_t v) {
    ife_Draw(&p->interfaces[op.target], (float)v);
}

void EffectRunNoise(ZEX_Project*, const ZEX_Operator&, int32_t v) {
    const float f = Fraction(v);
    Identity();
    FlatState();
    glEnable(GL_TEXTURE_2D);
    // Picks one of the noise textures at random each call, so the grain changes from frame to
    // frame.
    glBindTexture(GL_TEXTURE_2D, g_player.noise[Random(EFFECT_NOISE - 1)]);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    glColor3f(f, f, f);
    FullScreenQuad();
}

void EffectRunBufferQuad(ZEX_Project*, const ZEX_Operator& op, int32_t v) {
    Identity();
    FlatState();
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, effectbuffers[EffectByte(op, EFFECT_P_QUAD_BUFFER)]);
    float rgb[3];
    ParamColour(op, Fraction(v), rgb);
    glColor3f(rgb[0], rgb[1], rgb[2]);
    // Add sums colours, screen lightens through GL_ONE_MINUS_SRC_COLOR, and any other value
    // replaces the frame.
    const int blend = EffectByte(op, EFFECT_P_QUAD_BLEND);
    if (blend == EFFECT_BLEND_ADD) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE);
    } else if (blend == EFFECT_BLEND_SCREEN) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_COLOR, GL_ONE_MINUS_SRC_COLOR);
    } else {
        glDisable(GL_BLEND);
    }
    FullScreenQuad();
}

void EffectRunBlurPass(ZEX_Project*, const ZEX_Operator& op, int32_t v) {
    ShaderPass(kBlurProgram, EffectByte(op, EFFECT_P_PASS_BUFFER), Fraction(v));
}

void EffectRunGlowPass(ZEX_Project*, const ZEX_Operator& op, int32_t v) {
    ShaderPass(kGlowProgram, EffectByte(op, EFFECT_P_PASS_BUFFER), Fraction(v));
}

void EffectRunBlurGlowPass(ZEX_Project*, const ZEX_Operator& op, int32_t v) {
    const float f = Fraction(v);
    // Blurs the chosen buffer into the frame, copies that frame into buffer 0, then glows buffer
    // 0, so the glow works on the blurred picture; buffer 0's earlier contents are overwritten.
    ShaderPass(kBlurProgram, EffectByte(op, EFFECT_P_PASS_BUFFER), f);
    // 1024 * sx and 768 * sy give back the window size, so the whole frame is copied.
    CopyToBuffer(0, 0, 0, (int)std::lround(1024 * g_player.sx),
                 (int)std::lround(768 * g_player.sy));
    ShaderPass(kGlowProgram, 0, f);
}

void EffectRunCopyToBuffer(ZEX_Project*, const ZEX_Operator& op, int32_t v) {
    int x, y, w, h;
    Rect(op, Fraction(v), &x, &y, &w, &h);
    CopyToBuffer(EffectByte(op, EFFECT_P_COPY_BUFFER), x, y, w, h);
}

void EffectRunSparks(ZEX_Project* p, const ZEX_Operator&, int32_t v) {
    // Each call re-rolls each object's switch: on with chance 1 in 40 while v is non-zero, always
    // off at 0, so sparks flicker.
    for (int id : {EFFECT_SPARKS_A, EFFECT_SPARKS_B, EFFECT_SPARKS_C})
        if (_3DV_OBJECT* o = SceneObject(p, 0, id))
            o->particle.particleenabled = v != 0 && Random(40) == 20;
}

void EffectRunRing(ZEX_Project* p, const ZEX_Operator&, int32_t v) {
    Ring(p, Fraction(v));
}

void EffectRunGrid(ZEX_Project*, const ZEX_Operator&, int32_t v) {
    Grid(Fraction(v));
}

void EffectRunTunnel(ZEX_Project* p, const ZEX_Operator&, int32_t v) {
    Tunnel(p, (float)v, Fraction(v));
}

void EffectRunStars(ZEX_Project*, const ZEX_Operator&, int32_t) {
    Stars();
}

void EffectRunParticleBurst(ZEX_Project* p, const ZEX_Operator&, int32_t v) {
    if (_3DV_OBJECT* o = SceneObject(p, 0, EFFECT_BURST_OBJECT)) {
        // While v is positive the object is hidden and its particles shown; at 0 or below the
        // reverse.
        o->particle.particleenabled = v > 0;
        o->visible = !(v > 0);
    }
}

namespace {

// The whole project file (projects are plain disk files, never packed);
// false with the message logged and handed to the error callback, with the
// reader's code (SYS_ERR_NOT_FOUND or SYS_ERR_READ), when it cannot be read.
bool ReadProjectFile(const char* file, std::vector<uint8_t>* bytes) {
    // Zero means the whole file was read into bytes.
    if (SYS_FileReadWholeDisk(file, bytes) == 0) return true;
    const int code = errGetLastError();
    // Both codes read "File not found: NAME.", so the report names the file only.
    const std::string name = std::string("effect project ") + file;
    SYS_LogLine((name + ": cannot be opened").c_str());
    errSetLastErrorEx(code, name.c_str());
    return false;
}

} // namespace

// ---- Public ------------------------------------------------------------------------

void SetEffectPaths(const char* datadir, const char* texturedir) {
    // A null argument restores the default folder rather than leaving the previous one.
    g_player.datadir = datadir ? datadir : "data";
    g_player.texturedir = texturedir ? texturedir : "textures";
}

void InitEffectPlayer(int width, int height) {
    // Sizes below 1 become 1 so sx and sy stay positive.
    g_player.width = std::max(width, 1);
    g_player.height = std::max(height, 1);
    g_player.sx = g_player.width / 1024.0f;
    g_player.sy = g_player.height / 768.0f;
    // Noise, small textures and programs are made only on the first call; later calls only rebuild
    // the size-dependent buffers, stars and cache list.
    if (!g_player.noise[0]) {
        std::vector<uint8_t> texels(256 * 256);
        for (GLuint& id : g_player.noise) {
            for (uint8_t& b : texels)
                b = (uint8_t)Random(256);
            id = MakeTexture(256, 256, GL_LUMINANCE, texels.data(), GL_REPEAT);
        }
        for (GLuint& id : g_player.small)
            id = MakeTexture(256, 256, GL_RGB, nullptr, GL_CLAMP_TO_EDGE);
        g_player.programs[kBlurProgram] = BuildProgram(kBlur);
        g_player.programs[kGlowProgram] = BuildProgram(kGlow);
    }
    // Buffers depend on the window size, so each call drops the old textures and makes new ones at
    // width x height.
    for (uint32_t& id : effectbuffers) {
        if (id) glDeleteTextures(1, &id);
        id = MakeTexture(g_player.width, g_player.height, GL_RGB, nullptr, GL_CLAMP_TO_EDGE);
    }
    g_player.rx.resize(EFFECT_RANDOM);
    g_player.ry.resize(EFFECT_RANDOM);
    g_player.rz.resize(EFFECT_RANDOM);
    g_player.rw.resize(EFFECT_RANDOM);
    // Draws all star positions and weights from the shared rand() stream.
    for (int k = 0; k < EFFECT_RANDOM; ++k) {
        g_player.rx[k] = Random(5000) - 3000;
        g_player.ry[k] = Random(5000) - 3000;
        g_player.rz[k] = Random(5000) - 3000;
        g_player.rw[k] = 0.5f + Random(1000) / 2000.0f;
    }
    // Empties the cache list; records it held are released only through FreeEffectScenes.
    g_player.cache.clear();
}

int LoadEffectProject(ZEX_Project* p, const char* file) {
    *p = ZEX_Project{};
    // Logged before reading, so a failed read still leaves the attempted name in the log.
    SYS_LogLine((std::string("[ZEX] load: ") + file).c_str());
    std::vector<uint8_t> bytes;
    if (!ReadProjectFile(file, &bytes)) return -1;
    // The cursor starts at byte 0 with no error; Parse stops at the first recorded problem.
    Cursor c{bytes, 0, file, ""};
    if (Parse(p, c)) return 0;
    // A failed parse frees any tables, keys and layer files it had made and resets the project, so
    // the caller never holds a half-loaded one.
    FreeEffectProject(p);
    SYS_LogLine(c.error.c_str());
    errSetLastErrorEx(SYS_ERR_RANGE, c.error.c_str());
    return -1;
}

int EffectProjectFiles(const char* file, std::vector<std::string>* paths) {
    paths->clear();
    std::vector<uint8_t> bytes;
    if (!ReadProjectFile(file, &bytes)) return -1;
    Cursor c{bytes, 0, file, ""};
    // Only the header is parsed, so this lists the files a project needs without loading scenes,
    // layer files or operators.
    ZEX_Project header{};
    std::vector<std::string> scenes, interfaces;
    if (!ParseHeader(&header, c, &scenes, &interfaces)) {
        errSetLastErrorEx(SYS_ERR_RANGE, c.error.c_str());
        return -1;
    }
    for (const std::string& name : scenes)
        paths->push_back(g_player.datadir + "/" + name);
    for (const std::string& name : interfaces)
        paths->push_back(g_player.datadir + "/" + name);
    return 0;
}

void FreeEffectProject(ZEX_Project* p) {
    // Each operator's keys go first, then the operator table; both loops stop early when the table
    // is null.
    for (int i = 0; p->operators && i < p->operatorcount; ++i)
        SYS_MemFree(&p->operators[i].keys);
    SYS_MemFree(&p->operators);
    for (int i = 0; p->interfaces && i < p->interfacecount; ++i)
        ife_Free(&p->interfaces[i]);
    SYS_MemFree(&p->interfaces);
    // Only the table is freed: the scene records it copied stay owned by the cache.
    SYS_MemFree(&p->scenes);
    *p = ZEX_Project{};
}

void FreeEffectScenes() {
    // Each cached record has its textures and scene data freed before its own memory; the cache is
    // empty afterwards.
    for (auto& e : g_player.cache) {
        FreeSceneTextures(e.second);
        FreeScene(e.second);
        SYS_MemFree(&e.second);
    }
    g_player.cache.clear();
}

float EffectEase(int easing, int half, float a, float b, float u) {
    // Easing 0 is linear: a + u(b - a). Easing values other than 0, 1 and 2 give 0.
    if (easing == 0) return a + u * (b - a);
    if (easing != 1 && easing != 2) return 0;
    // Sine eases out, 1 - cos eases in; easing 1 uses sine on the first half and cosine on the
    // second, easing 2 the reverse. With a 0, b 100 and u 0.5, sine gives 70.71 and cosine 29.29.
    const bool sine = (easing == 1) == (half == 1);
    return sine ? a + (b - a) * std::sin(kPi * u / 2) : a + (b - a) * (1 - std::cos(kPi * u / 2));
}

bool EffectKeyValue(const ZEX_Key& k, float t, int32_t* value) {
    // The key is active when the whole part of t lies in start..end inclusive, so t = 200.7 still
    // hits a key ending at 200.
    const double tt = std::trunc((double)t);
    if (!(k.start <= tt && tt <= k.end)) return false;
    // A random key yields Random(1000) each time it is active, ignoring its other values.
    if (k.value0 == EFFECT_RANDOM_VALUE) {
        *value = Random(1000);
        return true;
    }
    // The midpoint splits the key into two eased halves: value0 to value1, then value1 to value2.
    // For start 100, end 200 and values 0, 1000, 0 linear, t 125 and t 175 both give 500 and t 150
    // gives 1000.
    const float m = ((float)k.start + (float)k.end) / 2;
    float r;
    if (t < k.start)
        r = (float)k.value0;
    else if (t < m)
        r = EffectEase(k.easing, 1, (float)k.value0, (float)k.value1,
                       (t - k.start) / (m - k.start));
    else if (t == m)
        r = (float)k.value1;
    else if (t <= k.end)
        r = EffectEase(k.easing, 2, (float)k.value1, (float)k.value2, (t - m) / (k.end - m));
    else
        r = (float)k.value2;
    *value = (int32_t)std::lround(r);
    return true;
}

void PlayEffectProject(ZEX_Project* p, float t) {
    // Operators run in table order and every active key of an operator runs its step, so two
    // overlapping keys run it twice in one frame.
    for (int i = 0; p->operators && i < p->operatorcount; ++i) {
        const ZEX_Operator& op = p->operators[i];
        const EffectOpKind* kind = EffectFindKind(op.type);
        for (int k = 0; op.keys && k < op.keycount; ++k) {
            // The key's value is taken even for a type that does nothing, so
            // a random key draws from the stream as it always does.
            int32_t v;
            // The value is computed before the kind is tested, as the comment above explains.
            if (EffectKeyValue(op.keys[k], t, &v) && kind) kind->run(p, op, v);
        }
    }
}

void EffectOperatorWindow(const ZEX_Operator& op, int32_t* first, int32_t* last) {
    *first = 0;
    *last = -1;
    // With no keys the window stays 0..-1, an empty range; otherwise it spans the earliest start
    // to the latest end.
    for (int k = 0; op.keys && k < op.keycount; ++k) {
        *first = k == 0 ? op.keys[k].start : std::min(*first, op.keys[k].start);
        *last = k == 0 ? op.keys[k].end : std::max(*last, op.keys[k].end);
    }
}

std::string EffectProjectBytes(const std::string& name, const std::string* scenes, int scenecount,
                               const std::string* interfaces, int interfacecount,
                               const ZEX_Operator* operators, int operatorcount) {
    std::string out;
    // Little-endian, matching Cursor::I32.
    auto i32 = [&out](int32_t v) {
        for (int i = 0; i < 4; ++i)
            out += (char)((uint32_t)v >> (8 * i));
    };
    auto str = [&out](const std::string& text) {
        // A length byte of at most 255 followed by the text, zero-padded to 256; longer text is
        // cut at 255 characters.
        std::string s(kPathBytes, '\0');
        const size_t n = std::min<size_t>(text.size(), 255);
        s[0] = (char)n;
        std::memcpy(&s[1], text.data(), n);
        out += s;
    };
    str(name);
    // Four zero words fill the 16 bytes of kept values the header reserves.
    for (int i = 0; i < 4; ++i)
        i32(0);
    i32(scenecount);
    i32(interfacecount);
    i32(operatorcount);
    for (int i = 0; i < scenecount; ++i)
        str(scenes[i]);
    for (int i = 0; i < interfacecount; ++i)
        str(interfaces[i]);
    for (int i = 0; i < operatorcount; ++i) {
        const ZEX_Operator& op = operators[i];
        i32(op.type);
        i32(op.target);
        out.append((const char*)op.params, 32);
        // Fills the 4 bytes the parser skips after the parameter block.
        i32(0);
        i32(op.keycount);
        str(SceneString(op.name));
    }
    // Keys follow all operator records, in operator order, matching the two passes of Parse.
    for (int i = 0; i < operatorcount; ++i)
        for (int k = 0; k < operators[i].keycount; ++k) {
            const ZEX_Key& key = operators[i].keys[k];
            i32(key.start);
            i32(key.end);
            // Easing as a single byte followed by three zero pad bytes, filling the 4-byte slot
            // the parser reads.
            out += (char)key.easing;
            out += std::string(3, '\0');
            i32(key.value0);
            i32(key.value1);
            i32(key.value2);
        }
    return out;
}
