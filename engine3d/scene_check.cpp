// The number checks of a loaded scene; see scene_check.h.
#include "engine3d/scene_check.h"

#include <cmath>
#include <cstdio>

#include "base/log.h"

namespace {

// Warn prints only this many lines for one scene; SceneCheckValues then prints the rest as a
// single count, so 30 problems give 24 lines and "6 more warnings".
constexpr int kMostWarnings = 24; // lines a scene gets, then a count of the rest

bool Finite(float v) {
    return std::isfinite(v);
}
bool Finite(const _3DV_VECTOR& v) {
    return Finite(v.x) && Finite(v.y) && Finite(v.z);
}
bool Finite(const _3DV_RGB& c) {
    return Finite(c.r) && Finite(c.g) && Finite(c.b);
}
bool Finite(const _3DV_RGBA& c) {
    return Finite(c.r) && Finite(c.g) && Finite(c.b) && Finite(c.a);
}
bool Finite(const _3DV_FOGPARAM& f) {
    return Finite(f.density) && Finite(f.start) && Finite(f.end);
}
bool Finite(const _3DV_TEXTCOORD& t) {
    return Finite(t.u) && Finite(t.v);
}
// Only the coordinates are checked; the int32 frame cannot be anything but finite, and the same
// holds for the quaternion keys below.
bool Finite(const _3DV_KEYVECTOR& k) {
    return Finite(k.x) && Finite(k.y) && Finite(k.z);
}
bool Finite(const _3DV_KEYQUAT& k) {
    return Finite(k.q[0]) && Finite(k.q[1]) && Finite(k.q[2]) && Finite(k.q[3]);
}

// Index of the first entry that is not finite, -1 when all are.
template <typename T> int FirstBad(const T* table, int count) {
    for (int i = 0; table && i < count; ++i)
        if (!Finite(table[i])) return i;
    return -1;
}

// For example, material 3 named glass becomes "material 3 'glass'", the prefix of every warning
// about it.
std::string Named(const char* kind, int index, const _3DV_STRING& name) {
    return std::string(kind) + " " + std::to_string(index) + " '" + SceneString(name) + "'";
}

struct Checker {
    std::string file;
    int warnings = 0;
    void Warn(const std::string& what, const char* field, int chunk, const std::string& problem) {
        // The counter keeps rising past the limit so that the closing summary can report how many
        // lines were held back.
        if (++warnings > kMostWarnings) return;
        SceneWarn("scene file " + file + ": " + what + " " + field + " (chunk " +
                  std::to_string(chunk) + "): " + problem);
    }
    // A value that is not finite: warned about, kept.
    template <typename T>
    void Value(const std::string& what, const char* field, int chunk, const T& value) {
        // The value is left as it is; only the fatal camera checks and the two fixes below change
        // the outcome.
        if (!Finite(value)) Warn(what, field, chunk, "not a finite number");
    }
    template <typename T>
    void Table(const std::string& what, const char* field, int chunk, const char* entry,
               const T* table, int count) {
        // Only the first bad entry of a table is named, so one table yields at most one warning.
        const int bad = FirstBad(table, count);
        if (bad >= 0)
            Warn(what, field, chunk,
                 std::string(entry) + " " + std::to_string(bad) + " is not a finite number");
    }
};

} // namespace

void SceneWarn(const std::string& text) {
    SYS_DbgLog(("[3dv] warning: " + text + "\n").c_str());
    std::fprintf(stderr, "warning: %s\n", text.c_str());
}

// Clamps into 0..kSceneMaxNewParticles, so -5 becomes 0 and a count above the bound becomes the
// bound.
int32_t SceneBoundNewParticles(int32_t count) {
    return count < 0 ? 0 : count > kSceneMaxNewParticles ? kSceneMaxNewParticles : count;
}

// The checks run in two stages. A non-finite camera field or camera key is fatal: *error is set
// and false returned before anything is warned about or changed. After that everything only warns,
// and true is returned; the only edits are a bounded newparticle and a switched-off light.
bool SceneCheckValues(_3DV_SCENE* s, const std::string& file, std::string* error) {
    const struct {
        const char* field;
        int chunk;
        float value;
    } camera[] = {{"camerafov", 7, s->camerafov},
                  {"cameranear", 8, s->cameranear},
                  {"camerafar", 9, s->camerafar}};
    // The fields are tried in the order fov, near, far, and only the first bad one is reported.
    for (const auto& c : camera)
        if (!Finite(c.value)) {
            *error = "scene file " + file + ": " + c.field + " (chunk " + std::to_string(c.chunk) +
                     ") is not a finite number; no frame can be drawn with it";
            return false;
        }
    const struct {
        const char* field;
        int chunk;
        const _3DV_KEYVECTOR* keys;
        int count;
    } tracks[] = {{"campositions", 70, s->campositions, s->campositioncount},
                  {"camtargets", 71, s->camtargets, s->camtargetcount}};
    // A null track table passes here, because FirstBad treats it as all finite.
    for (const auto& t : tracks) {
        const int bad = FirstBad(t.keys, t.count);
        if (bad >= 0) {
            *error = "scene file " + file + ": " + t.field + " (chunk " + std::to_string(t.chunk) +
                     "): key " + std::to_string(bad) +
                     " is not a finite number; no frame can be drawn with it";
            return false;
        }
    }

    // One checker is shared by materials, objects and lights, so the warning limit applies to the
    // whole scene, not to each record.
    Checker c{file};
    c.Value("scene", "drawdistance", 84, s->drawdistance);
    c.Value("scene", "lightscale", 90, s->lightscale);
    for (int i = 0; s->materials && i < s->materialcount; ++i) {
        const _3DV_MATERIAL& m = s->materials[i];
        const std::string what = Named("material", i, m.name);
        const struct {
            const char* field;
            int chunk;
            float value;
        } reals[] = {{"transparency", 15, m.transparency},
                     {"utile", 16, m.utile},
                     {"vtile", 17, m.vtile},
                     {"alphatest", 18, m.alphatest},
                     {"constantalpha", 19, m.constantalpha},
                     {"flaresize", 20, m.flaresize},
                     {"envalpha", 92, m.envalpha}};
        for (const auto& r : reals)
            c.Value(what, r.field, r.chunk, r.value);
        c.Value(what, "ambient", 30, m.ambient);
        c.Value(what, "diffuse", 31, m.diffuse);
        c.Value(what, "specular", 32, m.specular);
        c.Value(what, "envcolor", 93, m.envcolor);
        // The flag is kept; only the missing image name is reported.
        if (m.textured && m.texturename.length == 0)
            c.Warn(what, "texturename", 13, "textured, but no image is named");
        if (m.envmap && m.envmaptexture.length == 0)
            c.Warn(what, "envmaptexture", 14, "an environment map, but no image is named");
    }
    for (int i = 0; s->objects && i < s->objectcount; ++i) {
        _3DV_OBJECT& o = s->objects[i];
        const std::string what = Named("object", i, o.name);
        c.Value(what, "pivot", 49, o.pivot);
        c.Value(what, "texturescroll", 91, o.texturescroll);
        c.Value(what, "fog", 97, o.fog);
        c.Value(what, "fogcolor", 98, o.fogcolor);
        c.Table(what, "vertices", 51, "vertex", o.vertices, o.vertexcount);
        // uvs and normals are measured by vertexcount whether or not hasuv or hasnormals is set; a
        // null table passes.
        c.Table(what, "uvs", 54, "vertex", o.uvs, o.vertexcount);
        c.Table(what, "normals", 55, "vertex", o.normals, o.vertexcount);
        c.Table(what, "positionkeys", 56, "key", o.positionkeys, o.positionkeycount);
        c.Table(what, "rotationkeys", 57, "key", o.rotationkeys, o.rotationkeycount);
        c.Table(what, "scalekeys", 58, "key", o.scalekeys, o.scalekeycount);
        _3DV_PARTICLEDATA& p = o.particle;
        c.Value(what, "power", 61, p.power);
        c.Value(what, "deltapower", 62, p.deltapower);
        c.Value(what, "size", 63, p.size);
        c.Value(what, "deltavector", 66, p.deltavector);
        c.Value(what, "deltavectorspread", 67, p.deltavectorspread);
        c.Value(what, "color", 68, p.color);
        // newparticle is rewritten in place, so every later user sees a count inside the bound.
        const int32_t bounded = SceneBoundNewParticles(p.newparticle);
        if (bounded != p.newparticle) {
            c.Warn(what, "newparticle", 60,
                   std::to_string(p.newparticle) + " particles a step are outside 0.." +
                       std::to_string(kSceneMaxNewParticles) + "; " + std::to_string(bounded) +
                       " are used");
            p.newparticle = bounded;
        }
    }
    // All eight lights are checked, disabled ones too, since the config file may switch them on
    // later.
    for (int i = 0; i < SCENE_LIGHTS; ++i) {
        _3DV_LIGHT& l = s->lights[i];
        const std::string what = Named("light", i, l.name);
        const struct {
            const char* field;
            int chunk;
            bool finite;
        } parts[] = {{"pos", 75, Finite(l.pos)},
                     {"ambient", 76, Finite(l.ambient)},
                     {"diffuse", 77, Finite(l.diffuse)},
                     {"specular", 78, Finite(l.specular)},
                     {"positionkeys", 79, FirstBad(l.positionkeys, l.positionkeycount) < 0}};
        // The first non-finite part switches the light off and ends the loop, so a light gets at
        // most one warning; the text mentions switching off only when the light was on.
        for (const auto& part : parts) {
            if (part.finite) continue;
            c.Warn(what, part.field, part.chunk,
                   l.enabled ? "not a finite number; the light is switched off"
                             : "not a finite number");
            l.enabled = 0;
            break;
        }
    }
    // The number printed counts only the warnings past the limit, not all of them.
    if (c.warnings > kMostWarnings)
        SceneWarn("scene file " + file + ": " + std::to_string(c.warnings - kMostWarnings) +
                  " more warnings");
    return true;
}
