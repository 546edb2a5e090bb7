// Scene config files.
//
// A config file is plain text, one setting per line of at most 255
// characters (a longer line is cut there). A line starting with "#" is a
// comment. The others are "key=value" for the scene keys camerafov,
// cameranear and camerafar, or "section(name).field=value" for the sections
// material, object and light, which address an element by its name: the
// last one of that name, or element 0 when no name matches. The key is the
// text before the first "=", "(" or "."; the name lies between the first "("
// and the first ")", the field between the first "." and the first "=", the
// value after the first "=". Unknown keys and fields are ignored, as are
// lines without "=".
//
// Values are reals (sign, digits, optional fraction and exponent; anything
// else reads as 0; one beyond a float's range leaves the field as it was,
// with a warning naming the file and line), triples of reals split at ",", flags (exactly "1" is
// true), decimal integers (some kept modulo 256) and texts. A material
// integer that does not parse reads as 0; an object integer that does not
// parse stops the read with an error, leaving what came before applied.
//
// A line that is ignored, or applied in a way its writer may not have meant
// (a value that does not read as its kind, a name no element has, a cut
// line), gives a warning naming the file, the line number and what is
// wrong, in the log and to the caller that asks for them.
//
// One table per section names each field, its kind and where it lives, and
// serves both the reader and the writer. The writer puts reals in fixed
// notation with 4 decimals, documents the codes in comment lines, and
// derives a blend line per material and a pass line per object from the
// texture depth and transparency, so a scene read back with its own file
// draws opaque, transparent and alpha-channel materials in that order.
#include "engine3d/scene_config.h"

#include <cerrno>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/error.h"
#include "base/file.h"
#include "base/log.h"
#include "base/mem.h"
#include "engine3d/scene_check.h"
#include "engine3d/scene_file.h"

namespace {

enum Kind : uint8_t { kReal, kTriple, kFlag, kInt, kByte, kText };

struct Field {
    const char* name;
    Kind kind;
    size_t offset;
};

#define MF(name, kind)                                                                             \
    { #name, kind, offsetof(_3DV_MATERIAL, name) }
#define OF(name, kind)                                                                             \
    { #name, kind, offsetof(_3DV_OBJECT, name) }
#define PF(name, kind)                                                                             \
    { #name, kind, offsetof(_3DV_OBJECT, particle.name) }
#define LF(name, kind)                                                                             \
    { #name, kind, offsetof(_3DV_LIGHT, name) }

const Field kMaterialFields[] = {
    MF(texturename, kText),  MF(envmaptexture, kText), MF(envmap, kFlag),
    MF(transparency, kReal), MF(utile, kReal),         MF(vtile, kReal),
    MF(textured, kFlag),     MF(receivelight, kFlag),  MF(shine, kInt),
    MF(alphatest, kReal),    MF(flaresize, kReal),     MF(magtype, kInt),
    MF(blend, kByte),        MF(texturewrap, kByte),   MF(constantalpha, kReal),
    MF(depthtest, kByte),    MF(ambient, kTriple),     MF(diffuse, kTriple),
    MF(specular, kTriple),
};
const Field kObjectFields[] = {
    OF(material, kInt),
    OF(rendermode, kByte),
    OF(passno, kInt),
    OF(visible, kFlag),
    OF(backfacecull, kFlag),
    PF(particleenabled, kFlag),
    PF(colorattrib, kByte),
    PF(newparticle, kInt),
    PF(particletexture, kText),
    PF(power, kReal),
    PF(size, kReal),
    PF(deltapower, kReal),
    PF(deltavector, kTriple),
    PF(deltavectorspread, kTriple),
    PF(color, kTriple),
    PF(colorspread, kTriple),
};
const Field kLightFields[] = {
    LF(enabled, kFlag),   LF(pos, kTriple),      LF(ambient, kTriple),
    LF(diffuse, kTriple), LF(specular, kTriple),
};

#undef MF
#undef OF
#undef PF
#undef LF

template <size_t N> const Field* FindField(const Field (&table)[N], const std::string& name) {
    for (const Field& f : table)
        if (name == f.name) return &f;
    return nullptr;
}

// ---- Values ---------------------------------------------------------------------

// A decimal number in the usual notation; false (and 0) for anything else.
bool ParseRealChecked(const std::string& text, float* value) {
    *value = 0.0f;
    const char* p = text.c_str();
    const char* q = p;
    if (*q == '+' || *q == '-') ++q;
    bool digits = false;
    while (*q >= '0' && *q <= '9')
        ++q, digits = true;
    if (*q == '.') {
        ++q;
        while (*q >= '0' && *q <= '9')
            ++q, digits = true;
    }
    if (digits && (*q == 'e' || *q == 'E')) {
        const char* e = q + 1;
        if (*e == '+' || *e == '-') ++e;
        if (*e >= '0' && *e <= '9') {
            while (*e >= '0' && *e <= '9')
                ++e;
            q = e;
        }
    }
    if (!digits || *q) return false;
    *value = std::strtof(p, nullptr);
    return true;
}

// Three reals split at ","; `whole` false when a part is missing, extra
// or not a number (such a part reads as 0).
_3DV_VECTOR ParseTriple(const std::string& text, bool* whole) {
    float v[3] = {0, 0, 0};
    size_t start = 0;
    bool ok = true;
    for (int i = 0; i < 3; ++i) {
        size_t comma = text.find(',', start);
        ok = ParseRealChecked(
                 text.substr(start, comma == std::string::npos ? std::string::npos : comma - start),
                 &v[i]) &&
             ok;
        if (comma == std::string::npos) {
            ok = ok && i == 2;
            break;
        }
        if (i == 2) ok = false; // a fourth part
        start = comma + 1;
    }
    *whole = ok;
    return {v[0], v[1], v[2]};
}

// A decimal integer that fits an int32.
bool ParseInteger(const std::string& text, int32_t* value) {
    const char* p = text.c_str();
    const char* q = p + (*p == '+' || *p == '-');
    if (*q < '0' || *q > '9') return false;
    char* end = nullptr;
    errno = 0;
    long long v = std::strtoll(p, &end, 10);
    if (*end || errno == ERANGE || v < INT32_MIN || v > INT32_MAX) return false;
    *value = (int32_t)v;
    return true;
}

// What became of one value.
enum Applied { kStored, kDoubtful, kRefused, kNotFinite };

// Stores one value into a field. kDoubtful: the value did not read as its
// kind and the field took the stand-in (0, false); kRefused: an integer
// that must parse did not, and nothing was stored; kNotFinite: a real beyond
// the range of a float (1e39) was not stored and the field keeps its value.
Applied Apply(uint8_t* record, const Field& f, const std::string& value, bool strictIntegers) {
    uint8_t* at = record + f.offset;
    switch (f.kind) {
    case kReal: {
        float v;
        const bool ok = ParseRealChecked(value, &v);
        if (!std::isfinite(v)) return kNotFinite;
        std::memcpy(at, &v, sizeof v);
        return ok ? kStored : kDoubtful;
    }
    case kTriple: {
        bool ok;
        const _3DV_VECTOR v = ParseTriple(value, &ok);
        if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z)) return kNotFinite;
        std::memcpy(at, &v, sizeof v);
        return ok ? kStored : kDoubtful;
    }
    case kFlag:
        *at = value == "1" ? 1 : 0;
        return value == "0" || value == "1" ? kStored : kDoubtful;
    case kText:
        SetSceneString((_3DV_STRING*)at, value);
        return kStored;
    case kInt:
    case kByte: {
        int32_t v = 0;
        const bool ok = ParseInteger(value, &v);
        if (!ok) {
            if (strictIntegers) return kRefused;
            v = 0;
        }
        if (f.kind == kByte)
            *at = (uint8_t)(v & 255);
        else
            std::memcpy(at, &v, sizeof v);
        return ok ? kStored : kDoubtful;
    }
    }
    return kStored;
}

// What a value of this kind should look like, for a warning.
const char* KindWords(Kind kind) {
    switch (kind) {
    case kReal:
        return "a number; 0 is used";
    case kTriple:
        return "three numbers split by \",\"; a missing or bad part is 0";
    case kFlag:
        return "0 or 1; false is used";
    default:
        return "a decimal integer; 0 is used";
    }
}

std::string Real(float v) {
    char text[64];
    std::snprintf(text, sizeof text, "%.4f", v);
    return text;
}

// The value of a field as the writer puts it.
std::string Format(const uint8_t* record, const Field& f) {
    const uint8_t* at = record + f.offset;
    switch (f.kind) {
    case kReal: {
        float v;
        std::memcpy(&v, at, sizeof v);
        return Real(v);
    }
    case kTriple: {
        _3DV_VECTOR v;
        std::memcpy(&v, at, sizeof v);
        return Real(v.x) + "," + Real(v.y) + "," + Real(v.z);
    }
    case kFlag:
        return *at ? "1" : "0";
    case kText:
        return SceneString(*(const _3DV_STRING*)at);
    case kByte:
        return std::to_string(*at);
    case kInt: {
        int32_t v;
        std::memcpy(&v, at, sizeof v);
        return std::to_string(v);
    }
    }
    return "";
}

// ---- Reading ----------------------------------------------------------------------

// Index of the last element named `name`, 0 when none is (count > 0);
// `found` says whether one was.
template <typename T>
int FindNamed(const T* table, int count, const std::string& name, bool* found) {
    int at = 0;
    *found = false;
    for (int i = 0; i < count; ++i)
        if (SceneString(table[i].name) == name) at = i, *found = true;
    return at;
}

std::string Between(const std::string& line, char open, char close) {
    size_t a = line.find(open);
    if (a == std::string::npos) return "";
    size_t b = line.find(close);
    if (b == std::string::npos || b <= a) return "";
    return line.substr(a + 1, b - a - 1);
}

std::string Q(const std::string& text) {
    return "\"" + text + "\"";
}

// Applies one line; false when it stops the read. What is wrong with a
// line that is ignored, or applied in a way its writer may not have meant,
// is added to `problems` (the line still does what the format says).
bool ApplyLine(_3DV_SCENE* s, const std::string& line, std::vector<std::string>* problems) {
    if (line.empty() || line[0] == '#') return true;
    if (line.find_first_not_of(" \t") == std::string::npos) return true;
    const size_t eq = line.find('=');
    const std::string key = line.substr(0, line.find_first_of("=(."));
    if (eq == std::string::npos) {
        problems->push_back("no \"=\" in the line; it is ignored");
        return true;
    }
    const std::string value = line.substr(eq + 1);
    if (key == "camerafov" || key == "cameranear" || key == "camerafar") {
        float v;
        if (!ParseRealChecked(value, &v))
            problems->push_back(key + " value " + Q(value) + " is not " + KindWords(kReal));
        if (!std::isfinite(v)) {
            problems->push_back(key + " " + Q(value) + " is not a finite number; ignored");
            return true;
        }
        (key == "camerafov"    ? s->camerafov
         : key == "cameranear" ? s->cameranear
                               : s->camerafar) = v;
        return true;
    }
    const std::string name = Between(line, '(', ')'), field = Between(line, '.', '=');
    const Field* f = nullptr;
    uint8_t* record = nullptr;
    bool found = false;
    if (key == "material") {
        f = FindField(kMaterialFields, field);
        if (s->materialcount <= 0 || !s->materials) {
            problems->push_back("the scene has no materials; the line is ignored");
            return true;
        }
        const int i = FindNamed(s->materials, s->materialcount, name, &found);
        record = (uint8_t*)&s->materials[i];
    } else if (key == "object") {
        f = FindField(kObjectFields, field);
        if (s->objectcount <= 0 || !s->objects) {
            problems->push_back("the scene has no objects; the line is ignored");
            return true;
        }
        const int i = FindNamed(s->objects, s->objectcount, name, &found);
        record = (uint8_t*)&s->objects[i];
    } else if (key == "light") {
        f = FindField(kLightFields, field);
        const int i = FindNamed(s->lights, SCENE_LIGHTS, name, &found);
        record = (uint8_t*)&s->lights[i];
    } else {
        problems->push_back("unknown key " + Q(key) + "; the line is ignored");
        return true;
    }
    if (!f) {
        problems->push_back(key + " has no field " + Q(field) + "; the line is ignored");
        return true;
    }
    if (!found)
        problems->push_back("no " + key + " is named " + Q(name) + "; " + key +
                            " 0 takes the line");
    switch (Apply(record, *f, value, key == "object")) {
    case kStored:
        break;
    case kDoubtful:
        problems->push_back(field + " value " + Q(value) + " is not " + KindWords(f->kind));
        break;
    case kNotFinite:
        problems->push_back(field + " " + Q(value) + " is not " +
                            (f->kind == kTriple ? "three finite numbers" : "a finite number") +
                            "; ignored");
        return true;
    case kRefused:
        return false;
    }
    if (key == "object") {
        _3DV_OBJECT& o = *(_3DV_OBJECT*)record;
        const int32_t bounded = SceneBoundNewParticles(o.particle.newparticle);
        if (bounded != o.particle.newparticle) {
            problems->push_back(
                "object " + std::to_string((_3DV_OBJECT*)record - s->objects) + " '" +
                SceneString(o.name) + "': " + std::to_string(o.particle.newparticle) +
                " new particles a step are outside 0.." + std::to_string(kSceneMaxNewParticles) +
                "; " + std::to_string(bounded) + " are used");
            o.particle.newparticle = bounded;
        }
    }
    return true;
}

} // namespace

int ReadSceneConfig(_3DV_SCENE* scene, const char* file, std::vector<std::string>* warnings) {
    errClear();
    // Config files are plain disk files, never packed.
    std::vector<uint8_t> bytes;
    if (SYS_FileReadWholeDisk(file, &bytes) != 0) {
        const int code = file ? errGetLastError() : SYS_ERR_NOT_FOUND;
        SYS_DbgLog((std::string("Config file (") + (file ? file : "") + ") not found.\n").c_str());
        errSetLastErrorEx(code, file ? file : "");
        return -1;
    }
    int result = 0;
    std::string line;
    int lineNumber = 0;
    std::vector<std::string> problems;
    for (size_t at = 0; at < bytes.size();) {
        line.clear();
        bool cut = false;
        for (; at < bytes.size() && bytes[at] != '\n'; ++at) {
            if (line.size() < 255)
                line += (char)bytes[at];
            else if (bytes[at] != '\r')
                cut = true;
        }
        at += at < bytes.size(); // past the line's end
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        problems.clear();
        if (cut) problems.push_back("the line is longer than 255 characters and is cut there");
        const bool go = ApplyLine(scene, line, &problems);
        for (const std::string& problem : problems) {
            const std::string warning =
                std::string(file) + ": line " + std::to_string(lineNumber) + ": " + problem;
            SYS_DbgMessage(SYS_DBG_LEVEL_WARNING, "[3dv] %s\n", warning.c_str());
            if (warnings) warnings->push_back(warning);
        }
        if (!go) {
            const std::string message = std::string("config file ") + file + ": line " +
                                        std::to_string(lineNumber) + ": \"" + line +
                                        "\" does not hold a decimal integer";
            SYS_DbgLog(("[3dv] " + message + "\n").c_str());
            errSetLastErrorEx(SYS_ERR_RANGE, message.c_str());
            result = -1;
            break;
        }
    }
    scene->maxpassno = 0;
    for (int i = 0; scene->objects && i < scene->objectcount; ++i)
        if (scene->objects[i].passno > scene->maxpassno)
            scene->maxpassno = scene->objects[i].passno;
    return result;
}

std::string SceneConfigText(const _3DV_SCENE* s) {
    std::string out;
    auto line = [&](const std::string& text) { out += text + "\n"; };
    auto fields = [&](const std::string& head, const uint8_t* record, const auto& table,
                      std::initializer_list<const char*> names) {
        for (const char* n : names)
            line(head + n + "=" + Format(record, *FindField(table, n)));
    };
    line("# 3DVantor config file");
    line("#");
    line("camerafov=" + Real(s->camerafov));
    line("cameranear=" + Real(s->cameranear));
    line("camerafar=" + Real(s->camerafar));
    line("#");
    line("# Material Info");
    line("# ");
    line("#                  Texture min/mag filters:");
    line("# 0 - NEAREST, 1 - LINEAR, 2 - MIPMAP_NEAREST, 3 - MIPMAP_LINEAR (default)");
    line("# ");
    line("# Depthtest : 0 -R/W ; 1 -R ; 2 -W ; 3 -N/A");
    line("# Alphatest : 0 -N/A ; 0..1 -alpha testing value");
    line("# Blend     : 0 -NO  ; 1 -ONE/ONE ; 2 -ALPHA ; 3 -1-ALPHA");
    line("# ");
    for (int i = 0; s->materials && i < s->materialcount; ++i) {
        const _3DV_MATERIAL& m = s->materials[i];
        const std::string head = "material(" + SceneString(m.name) + ").";
        fields(head, (const uint8_t*)&m, kMaterialFields,
               {"texturename", "transparency", "utile", "vtile", "textured", "ambient", "diffuse",
                "specular", "shine", "envmap", "envmaptexture", "magtype", "receivelight",
                "depthtest", "alphatest", "texturewrap", "constantalpha", "flaresize"});
        if (m.bpp == 24) line(head + (m.transparency > 0 ? "blend=1" : "blend=0"));
        if (m.bpp == 32) line(head + "blend=2");
        line("#");
    }
    line("# Object Info");
    for (int i = 0; s->objects && i < s->objectcount; ++i) {
        const _3DV_OBJECT& o = s->objects[i];
        const std::string head = "object(" + SceneString(o.name) + ").";
        fields(head, (const uint8_t*)&o, kObjectFields,
               {"material", "rendermode", "visible", "particleenabled", "deltavector",
                "deltavectorspread", "color", "colorspread", "colorattrib", "power", "deltapower",
                "newparticle", "particletexture", "size"});
        if (s->materials && o.material >= 0 && o.material < s->materialcount) {
            const _3DV_MATERIAL& m = s->materials[o.material];
            const std::string texture = SceneString(m.texturename);
            if (m.bpp == 24 && !(m.transparency > 0)) {
                line(head + "passno=0");
                line("#standard texture :" + texture);
            } else if (m.bpp == 24) {
                line(head + "passno=1");
                line("#transparent material :" + texture);
            } else if (m.bpp == 32) {
                line(head + "passno=2");
                line("#alpha channel texture :" + texture);
            }
        }
        line(head + "backfacecull=" + (o.backfacecull ? "1" : "0"));
        line("#");
    }
    line("# Light Info");
    for (const _3DV_LIGHT& l : s->lights) {
        fields("light(" + SceneString(l.name) + ").", (const uint8_t*)&l, kLightFields,
               {"enabled", "pos", "ambient", "diffuse", "specular"});
        line("#");
    }
    return out;
}

int WriteSceneConfig(const _3DV_SCENE* scene, const char* file) {
    return SceneWriteWhole(file, SceneConfigText(scene));
}
