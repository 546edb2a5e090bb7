// Effect projects as text; see effect_text.h.
//
// The text is parsed with toml++, which gives every value its line and
// column; the compiler walks the parsed table and throws the first fault
// it meets as one message. Operators are read by the operator table: a
// kind's name gives its type and what its target indexes, its parameter
// rows give the names, record bytes, storage and ranges of its
// parameters. The binary form is then made by the project writer
// (EffectProjectBytes), and the four kept header values, which that writer
// leaves at 0, are put in afterwards.
//
// Decompiling reads the binary project with a cursor of its own (the
// player's loader also loads every scene and layer file it names, which a
// text conversion needs not do), within the same limits, and writes the
// text in a fixed layout: the header, then one [[operator]] table per
// operator with its kind's meaning as a comment, every parameter with its
// meaning, the bytes the kind does not name when they are not 0, and the
// keys one to a line.
//
// Strings of the binary form are bytes; TOML strings are Unicode. Bytes
// are taken as code points 0..255 both ways (printable ASCII as it is, the
// rest escaped), so names with any bytes survive the round trip and a
// name written with accented letters in an editor is stored as Latin-1.
#include "engine3d/effect_text.h"

#include <strings.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

#include <toml++/toml.h>

#include "engine3d/effect.h"
#include "engine3d/effect_ops.h"
#include "engine3d/scene.h"

namespace {

// Times written as seconds are turned into frames at this rate, so "2.5s" becomes round(2.5 * 30)
// = 75 frames.
constexpr int kFramesPerSecond = 30;
constexpr int kOperatorBytes = 304, kKeyBytes = 24, kStringBytes = 256;
// Easing names in code order: a key's easing code is its index here, 0 to 2.
const char* const kEasings[] = {"linear", "slow_middle", "fast_middle"};

// Thrown by the compiler with a finished message that already starts with file, line and column;
// EffectCompileText catches it and hands the text out.
struct Fault {
    std::string text;
};

// ---- Compiling -----------------------------------------------------------------------

struct Compiler {
    // file names the source in every message; dir is the folder from which scene, layer and music
    // files are looked for.
    std::string file, dir;

    // Gives the "FILE:LINE:COLUMN: " prefix from toml++'s source region, used for compile faults
    // and TOML parse errors alike.
    std::string Where(const toml::source_region& at) const {
        return file + ":" + std::to_string(at.begin.line) + ":" + std::to_string(at.begin.column) +
               ": ";
    }
    // Never returns, so no code after a failed check runs.
    [[noreturn]] void Fail(const toml::node& at, const std::string& what) const {
        throw Fault{Where(at.source()) + what};
    }
    [[noreturn]] void Fail(const toml::table& at, const std::string& what) const {
        throw Fault{Where(at.source()) + what};
    }

    // The keys a table may hold; anything else is named.
    void OnlyKeys(const toml::table& t, const std::set<std::string>& allowed,
                  const std::string& what) const {
        // The first unknown key stops the compile; std::set keeps the expected names sorted in the
        // message.
        for (const auto& [key, value] : t)
            if (!allowed.count(std::string(key.str()))) {
                std::string list;
                for (const std::string& a : allowed)
                    list += (list.empty() ? "" : ", ") + a;
                Fail(value, "unknown key \"" + std::string(key.str()) + "\" in " + what +
                                "; expected one of: " + list);
            }
    }

    // A string as bytes: code points 0..255 each become one byte.
    std::string Bytes(const toml::node& n, const std::string& what) const {
        const std::string* s = n.as_string() ? &n.as_string()->get() : nullptr;
        if (!s) Fail(n, what + " must be a text in double quotes");
        std::string out;
        // Decodes the UTF-8 that toml++ holds: the lead byte gives the count of continuation bytes
        // and its own payload bits. For "é" (C3 A9): extra is 1, cp starts as 0xC3 & 0x1F = 3,
        // then (3 << 6) | 0x29 = 0xE9, stored as the one byte 0xE9.
        for (size_t i = 0; i < s->size();) {
            const unsigned char c = (unsigned char)(*s)[i];
            uint32_t cp = c;
            int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : 3;
            if (extra) cp = c & (0x3F >> extra);
            for (int k = 1; k <= extra && i + k < s->size(); ++k)
                cp = (cp << 6) | ((unsigned char)(*s)[i + k] & 0x3F);
            i += 1 + extra;
            // A code point above 255 has no one-byte form, so it is refused rather than cut.
            if (cp > 0xFF)
                Fail(n, what + " holds a character beyond the 256 a project file can store");
            out += (char)cp;
        }
        // Counted in stored bytes after decoding: a string field keeps its length in one byte,
        // which Reader::Str reads first, so at most 255.
        if (out.size() > 255) Fail(n, what + " is longer than 255 characters");
        return out;
    }

    int64_t Integer(const toml::node& n, const std::string& what, int64_t lo, int64_t hi) const {
        int64_t v = 0;
        if (const auto* b = n.as_boolean())
            v = b->get() ? 1 : 0;
        else if (const auto* i = n.as_integer())
            v = i->get();
        else
            Fail(n, what + " must be a whole number");
        if (v < lo || v > hi)
            Fail(n, what + " is " + std::to_string(v) + ", outside " + std::to_string(lo) + ".." +
                        std::to_string(hi));
        return v;
    }

    // Whole frames, or a text of seconds ("2.5s").
    int32_t Time(const toml::node& n, const std::string& what) const {
        if (n.as_integer()) return (int32_t)Integer(n, what, INT32_MIN, INT32_MAX);
        const auto* s = n.as_string();
        if (!s)
            Fail(n,
                 what + " must be whole frames (30 a second) or seconds in a text like \"2.5s\"");
        const std::string text = s->get();
        char* end = nullptr;
        const double seconds = std::strtod(text.c_str(), &end);
        // The whole text must be a number followed by exactly "s": "2.5s" passes, while "2.5",
        // "2.5 s", "s", inf and nan fail.
        if (end == text.c_str() || std::strcmp(end, "s") != 0 || !std::isfinite(seconds))
            Fail(n, what + " \"" + text + "\" is not a number of seconds like \"2.5s\"");
        const double frames = std::round(seconds * kFramesPerSecond);
        // Checked after rounding and before the cast, since an out-of-range double cannot be
        // converted to int32.
        if (frames < INT32_MIN || frames > INT32_MAX) Fail(n, what + " is out of range");
        return (int32_t)frames;
    }

    const toml::array& Array(const toml::node& n, const std::string& what) const {
        const toml::array* a = n.as_array();
        if (!a) Fail(n, what + " must be a list in [ ]");
        return *a;
    }

    // Where the player reads a scene or layer file named in the project:
    // "data" beside the project when that folder exists, else beside it.
    std::string DataPath(const std::string& name) const {
        // Only the bare file name is kept: "models/ship.3dv" in project folder p is looked for as
        // p/data/ship.3dv, or p/ship.3dv when p/data is not a folder.
        const size_t cut = name.find_last_of("\\/");
        const std::string base = cut == std::string::npos ? name : name.substr(cut + 1);
        struct stat st;
        const std::string data = dir + "/data";
        if (stat(data.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return data + "/" + base;
        return dir + "/" + base;
    }

    // Each listed file must be a regular file at its DataPath; the names go on into the binary as
    // written, not the paths that were looked up.
    std::vector<std::string> Files(const toml::node& n, const char* what) const {
        std::vector<std::string> out;
        const toml::array& list = Array(n, std::string(what) + " files");
        if (list.size() > EFFECT_MAX_TABLE)
            Fail(n, std::to_string(list.size()) + " " + what + " files are more than " +
                        std::to_string(EFFECT_MAX_TABLE));
        for (const toml::node& item : list) {
            const std::string name = Bytes(item, std::string(what) + " file");
            const std::string path = DataPath(name);
            struct stat st;
            if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
                Fail(item, std::string(what) + " file \"" + name +
                               "\" does not exist (looked for " + path + ")");
            out.push_back(name);
        }
        return out;
    }

    // The index of the scene or layer file a target names.
    int32_t Target(const toml::node& n, const std::vector<std::string>& list,
                   const char* what) const {
        // A number is an index into the list, 0..size-1; with an empty list the upper bound is -1,
        // so every number fails.
        if (n.as_integer())
            return (int32_t)Integer(n, std::string("target (a ") + what + " number)", 0,
                                    (int64_t)list.size() - 1);
        const std::string name = Bytes(n, "target");
        int found = -1;
        // A name matches an entry by its whole text or by the entry's bare file name. With
        // "a/ship.3dv" and "b/ship.3dv" listed, "ship.3dv" matches both and fails, while
        // "b/ship.3dv" or 1 picks the second.
        for (size_t i = 0; i < list.size(); ++i) {
            const size_t cut = list[i].find_last_of("\\/");
            const std::string base = cut == std::string::npos ? list[i] : list[i].substr(cut + 1);
            if (list[i] != name && base != name) continue;
            if (found >= 0)
                Fail(n, "target \"" + name + "\" names more than one " + what +
                            "; give its number (0 for the first)");
            found = (int)i;
        }
        if (found < 0)
            Fail(n, "target \"" + name + "\" is not one of the project's " + what + " files");
        return found;
    }

    // Fills one key from an inline table; start, end and values are required, and easing stays 0
    // (linear) when it is left out.
    void Key(const toml::node& n, ZEX_Key* key, int index) const {
        const toml::table* t = n.as_table();
        const std::string what = "key " + std::to_string(index);
        if (!t) Fail(n, what + " must be a table like { start = 0, end = 30, values = [0, 0, 0] }");
        OnlyKeys(*t, {"start", "end", "easing", "values"}, what);
        for (const char* need : {"start", "end", "values"})
            if (!t->contains(need)) Fail(*t, what + " has no " + need);
        key->start = Time(*t->get("start"), what + " start");
        key->end = Time(*t->get("end"), what + " end");
        key->easing = 0;
        // Easing is a name from kEasings or any code 0..255 as a number, so codes without a name
        // survive the round trip.
        if (const toml::node* e = t->get("easing")) {
            if (const auto* s = e->as_string()) {
                int code = -1;
                for (int k = 0; k < 3; ++k)
                    if (s->get() == kEasings[k]) code = k;
                if (code < 0)
                    Fail(*e, "easing \"" + s->get() +
                                 "\" is not one of linear, slow_middle, fast_middle");
                key->easing = (uint8_t)code;
            } else {
                key->easing = (uint8_t)Integer(*e, what + " easing", 0, 255);
            }
        }
        const toml::array& values = Array(*t->get("values"), what + " values");
        if (values.size() != 3)
            Fail(*t->get("values"), what + " needs three values (start, middle, end), not " +
                                        std::to_string(values.size()));
        key->value0 = (int32_t)Integer(*values.get(0), what + " value", INT32_MIN, INT32_MAX);
        key->value1 = (int32_t)Integer(*values.get(1), what + " value", INT32_MIN, INT32_MAX);
        key->value2 = (int32_t)Integer(*values.get(2), what + " value", INT32_MIN, INT32_MAX);
        // Checked only after every field is read, so a key with a bad field reports that field
        // first; a key may end on the frame it starts.
        if (key->end < key->start)
            Fail(*t->get("end"), what + " ends (frame " + std::to_string(key->end) +
                                     ") before it starts (frame " + std::to_string(key->start) +
                                     ")");
    }

    // Fills one operator record and its keys from one [[operator]] table; index only numbers the
    // operator in messages, and keys must arrive empty so that its size becomes the key count.
    void Operator(const toml::table& t, int index, const std::vector<std::string>& scenes,
                  const std::vector<std::string>& layers, ZEX_Operator* op,
                  std::vector<ZEX_Key>* keys) const {
        const std::string what = "operator " + std::to_string(index);
        const EffectOpKind* kind = nullptr;
        // Either kind (a name from the operator table) or type (a raw number) chooses the
        // operator, never both; a type with a known kind gets that kind's checks, an unknown type
        // gets none.
        if (const toml::node* k = t.get("kind")) {
            const std::string name = Bytes(*k, "kind");
            kind = EffectFindKindByName(name.c_str());
            if (!kind) {
                std::string list;
                for (int i = 0; i < effectOpKindCount; ++i)
                    list += std::string(i ? ", " : "") + effectOpKinds[i].name;
                Fail(*k, "unknown operator kind \"" + name + "\"; the kinds are: " + list);
            }
            if (t.contains("type")) Fail(*t.get("type"), what + " has both a kind and a type");
            op->type = kind->type;
        } else if (const toml::node* y = t.get("type")) {
            op->type = (int32_t)Integer(*y, "type", INT32_MIN, INT32_MAX);
            kind = EffectFindKind(op->type);
        } else {
            Fail(t, what + " has no kind");
        }
        // The keys a table may hold are the fixed ones plus every parameter name of the kind's
        // row.
        std::set<std::string> allowed = {"name", "kind", "type", "target", "keys", "bytes"};
        for (int p = 0; kind && p < kind->paramcount; ++p)
            allowed.insert(kind->params[p].name);
        OnlyKeys(t, allowed, what + (kind ? " (" + std::string(kind->name) + ")" : ""));
        if (const toml::node* n = t.get("name")) SetSceneString(&op->name, Bytes(*n, "name"));

        const EffectTarget target = kind ? kind->target : EFFECT_TARGET_NONE;
        const toml::node* tn = t.get("target");
        // A kind whose target indexes scenes or layer files must have one; a kind without a
        // target, or an unknown type, takes any whole number as it is.
        if (target != EFFECT_TARGET_NONE && !tn)
            Fail(t, what + " (" + kind->name + ") needs a target: one of the project's " +
                        (target == EFFECT_TARGET_SCENE ? "scenes" : "layer files"));
        if (target == EFFECT_TARGET_SCENE)
            op->target = Target(*tn, scenes, "scene");
        else if (target == EFFECT_TARGET_INTERFACE)
            op->target = Target(*tn, layers, "layer");
        else if (tn)
            op->target = (int32_t)Integer(*tn, "target", INT32_MIN, INT32_MAX);

        // Raw bytes go in before the named parameters, so a named parameter that covers the same
        // byte wins.
        if (const toml::node* b = t.get("bytes")) {
            const toml::table* raw = b->as_table();
            if (!raw) Fail(*b, "bytes must be a table like { 20 = 3 }");
            for (const auto& [key, value] : *raw) {
                char* end = nullptr;
                // Keys are parsed as decimal; anything after the digits, as in "20a", fails, as
                // does a number outside EFFECT_P_FIRST..EFFECT_P_LAST. The params index is byte -
                // EFFECT_P_FIRST.
                const long byte = std::strtol(std::string(key.str()).c_str(), &end, 10);
                if (*end || byte < EFFECT_P_FIRST || byte > EFFECT_P_LAST)
                    Fail(value, "bytes: \"" + std::string(key.str()) + "\" is not a byte number " +
                                    std::to_string(EFFECT_P_FIRST) + ".." +
                                    std::to_string(EFFECT_P_LAST));
                op->params[byte - EFFECT_P_FIRST] =
                    (uint8_t)Integer(value, "byte " + std::to_string(byte), 0, 255);
            }
        }
        // Every parameter of the kind must be given; each is checked against its row's min and max
        // before EffectSetParam writes it into the record.
        for (int p = 0; kind && p < kind->paramcount; ++p) {
            const EffectParam& param = kind->params[p];
            const toml::node* v = t.get(param.name);
            if (!v)
                Fail(t, what + " (" + kind->name + ") has no " + param.name + " (" + param.meaning +
                            ")");
            EffectSetParam(op, param, (int)Integer(*v, param.name, param.min, param.max));
        }

        // keys is required, though it may be an empty list.
        const toml::node* kn = t.get("keys");
        if (!kn) Fail(t, what + " has no keys");
        const toml::array& list = Array(*kn, "keys");
        if (list.size() > EFFECT_MAX_TABLE)
            Fail(*kn, std::to_string(list.size()) + " keys are more than " +
                          std::to_string(EFFECT_MAX_TABLE));
        for (size_t k = 0; k < list.size(); ++k) {
            ZEX_Key key{};
            Key(*list.get(k), &key, (int)k);
            // Starts must not decrease: equal starts pass, so keys may begin together or overlap.
            if (k > 0 && key.start < keys->back().start)
                Fail(*list.get(k),
                     "key " + std::to_string(k) + " starts (frame " + std::to_string(key.start) +
                         ") before key " + std::to_string(k - 1) + " (frame " +
                         std::to_string(keys->back().start) + "); keys go in time order");
            keys->push_back(key);
        }
        op->keycount = (int32_t)keys->size();
    }

    // Reads the header fields, file lists, music and kept values, then the operators, and builds
    // the binary form only when all of them pass.
    void Compile(const toml::table& root, EffectText* out) const {
        OnlyKeys(root, {"name", "music", "scenes", "layers", "kept", "operator"}, "the project");
        std::string name;
        if (const toml::node* n = root.get("name")) name = Bytes(*n, "name");
        std::vector<std::string> scenes, layers;
        // The scene and layer lists are read before the operators, whose targets are looked up in
        // them.
        if (const toml::node* n = root.get("scenes")) scenes = Files(*n, "scene");
        if (const toml::node* n = root.get("layers")) layers = Files(*n, "layer");
        if (const toml::node* n = root.get("music")) {
            const auto* s = n->as_string();
            if (!s) Fail(*n, "music must be a text in double quotes");
            std::string path = s->get();
            // A music path not starting with '/' is taken from the project's folder, not from
            // "data"; the path found goes into out->music, and the binary form is built without
            // it.
            if (path.empty() || path[0] != '/') path = dir + "/" + path;
            struct stat st;
            if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
                Fail(*n,
                     "music file \"" + s->get() + "\" does not exist (looked for " + path + ")");
            out->music = path;
        }
        int32_t kept[4] = {0, 0, 0, 0};
        if (const toml::node* n = root.get("kept")) {
            const toml::array& list = Array(*n, "kept");
            if (list.size() != 4) Fail(*n, "kept needs four numbers");
            for (int i = 0; i < 4; ++i)
                kept[i] = (int32_t)Integer(*list.get(i), "kept", INT32_MIN, INT32_MAX);
        }
        std::vector<ZEX_Operator> ops;
        std::vector<std::vector<ZEX_Key>> keys;
        if (const toml::node* n = root.get("operator")) {
            const toml::array* list = n->as_array();
            // is_array_of_tables keeps the as_table() below from being null; a single [operator]
            // table or a list of other values fails here.
            if (!list || !list->is_array_of_tables())
                Fail(*n, "operators are tables, each headed [[operator]]");
            if (list->size() > EFFECT_MAX_TABLE)
                Fail(*n, std::to_string(list->size()) + " operators are more than " +
                             std::to_string(EFFECT_MAX_TABLE));
            ops.resize(list->size());
            keys.resize(list->size());
            for (size_t i = 0; i < list->size(); ++i)
                Operator(*list->get(i)->as_table(), (int)i, scenes, layers, &ops[i], &keys[i]);
        }
        // The key pointers are taken only after every key vector is complete, once push_back can
        // no longer move their storage.
        for (size_t i = 0; i < ops.size(); ++i)
            ops[i].keys = keys[i].data();
        out->bytes = EffectProjectBytes(name, scenes.data(), (int)scenes.size(), layers.data(),
                                        (int)layers.size(), ops.data(), (int)ops.size());
        // The kept values go little-endian into the 16 bytes right after the 256-byte name field;
        // 258, for example, becomes 02 01 00 00.
        for (int i = 0; i < 4; ++i)
            for (int b = 0; b < 4; ++b)
                out->bytes[kStringBytes + 4 * i + b] = (char)((uint32_t)kept[i] >> (8 * b));
    }
};

// ---- Decompiling ------------------------------------------------------------------------

struct Reader {
    // The binary project, with at as the cursor; callers check Need before each run of I32 and Str
    // calls, which read without checks of their own.
    const std::string& bytes;
    size_t at = 0;
    // True when n bytes remain after the cursor; min keeps the subtraction from wrapping once at
    // has passed the end.
    bool Need(size_t n) const { return n <= bytes.size() - std::min(at, bytes.size()); }
    // Four bytes, little-endian.
    int32_t I32() {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v |= (uint32_t)(uint8_t)bytes[at + i] << (8 * i);
        at += 4;
        return (int32_t)v;
    }
    std::string Str() {
        // A length byte, then the text; the cursor always moves a whole 256-byte field, whatever
        // the length.
        const size_t n = (uint8_t)bytes[at];
        std::string s = bytes.substr(at + 1, n);
        at += kStringBytes;
        return s;
    }
};

// A TOML basic string of the bytes (each byte one code point).
std::string Quote(const std::string& bytes) {
    std::string out = "\"";
    for (unsigned char c : bytes) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += (char)c;
        } else if (c >= 0x20 && c < 0x7F) {
            out += (char)c;
        } else {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\u%04X", c);
            out += esc;
        }
    }
    return out + "\"";
}

std::string BaseName(const std::string& path) {
    const size_t cut = path.find_last_of("\\/");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

// How a target is written: the entry's bare file name, else its whole
// name, when the compiler finds exactly this entry by it (it takes an
// entry whose whole or bare name matches); else its number.
std::string TargetText(const std::vector<std::string>& list, int32_t index) {
    // An index outside the list has no name, so it is written as a number.
    if (index < 0 || index >= (int32_t)list.size()) return std::to_string(index);
    // The bare name is tried first, then the whole name; each is counted against every entry the
    // way Target matches and is used only when exactly one entry matches. For ["a/ship.3dv",
    // "b/ship.3dv"] at index 1, "ship.3dv" matches 2 and "b/ship.3dv" matches 1, so the whole name
    // is written.
    for (const std::string& name : {BaseName(list[(size_t)index]), list[(size_t)index]}) {
        int found = 0;
        for (const std::string& entry : list)
            found += entry == name || BaseName(entry) == name;
        if (found == 1) return Quote(name);
    }
    // Neither name is unique, as when the same name is listed twice, so the number is written.
    return std::to_string(index);
}

} // namespace

// Returns 0, or -1 with only the first fault in *error; out is reset first, so nothing from an
// earlier compile stays in it.
int EffectCompileText(const std::string& text, const std::string& file, EffectText* out,
                      std::string* error) {
    *out = EffectText{};
    Compiler c;
    c.file = file;
    const size_t cut = file.rfind('/');
    // The folder of file: "a/b.toml" gives "a", "/b.toml" gives "/", and "b.toml" gives ".".
    c.dir = cut == std::string::npos ? "." : cut == 0 ? "/" : file.substr(0, cut);
    try {
        // toml++ throws parse_error on a syntax error, reported below with the same
        // FILE:LINE:COLUMN prefix as a compile fault.
        const toml::table root = toml::parse(text, file);
        c.Compile(root, out);
    } catch (const toml::parse_error& e) {
        *error = c.Where(e.source()) + std::string(e.description());
        return -1;
    } catch (const Fault& f) {
        *error = f.text;
        return -1;
    }
    return 0;
}

int EffectCompileFile(const std::string& file, EffectText* out, std::string* error) {
    std::ifstream in(file, std::ios::binary);
    struct stat st;
    // The stream and stat must both succeed and name a regular file; a folder gets the same
    // "cannot be read".
    if (!in || stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        *error = file + ": cannot be read";
        return -1;
    }
    // The whole file is read as bytes; file is passed on for messages and for the folder in which
    // files are looked for.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return EffectCompileText(text, file, out, error);
}

int EffectDecompile(const std::string& bytes, const std::string& file, std::string* text,
                    std::string* error) {
    Reader r{bytes};
    // Every fault returns -1 through here with "FILE: " in front; *text is written only on
    // success.
    auto fail = [&](const std::string& what) {
        *error = file + ": " + what;
        return -1;
    };
    // 256 name bytes, 16 for the four kept values and 12 for the three counts.
    if (!r.Need(kStringBytes + 16 + 12)) return fail("the file ends inside the header");
    const std::string name = r.Str();
    int32_t kept[4];
    for (int32_t& k : kept)
        k = r.I32();
    const int32_t counts[3] = {r.I32(), r.I32(), r.I32()};
    const char* const countNames[3] = {"scene", "layer file", "operator"};
    // The counts are checked before any allocation or size arithmetic, so each lies in
    // 0..EFFECT_MAX_TABLE.
    for (int i = 0; i < 3; ++i)
        if (counts[i] < 0 || counts[i] > EFFECT_MAX_TABLE)
            return fail(std::string(countNames[i]) + " count " + std::to_string(counts[i]) +
                        " is outside 0.." + std::to_string(EFFECT_MAX_TABLE));
    std::vector<std::string> scenes, layers;
    // One check covers every file name, since each takes a whole 256-byte field.
    if (!r.Need((size_t)(counts[0] + counts[1]) * kStringBytes))
        return fail("the file ends inside the file names");
    for (int i = 0; i < counts[0]; ++i)
        scenes.push_back(r.Str());
    for (int i = 0; i < counts[1]; ++i)
        layers.push_back(r.Str());
    std::vector<ZEX_Operator> ops((size_t)counts[2]);
    // All operator records come before any key, so they are checked and read first.
    if (!r.Need((size_t)counts[2] * kOperatorBytes))
        return fail("the file ends inside the operators");
    for (ZEX_Operator& op : ops) {
        op.type = r.I32();
        op.target = r.I32();
        // The 32 parameter bytes are copied raw, and the 4 bytes after them are skipped unread.
        std::memcpy(op.params, bytes.data() + r.at, 32);
        r.at += 32 + 4;
        op.keycount = r.I32();
        SetSceneString(&op.name, r.Str());
        // Checked before any key is read, since the key count sizes the Need check for that
        // operator's keys.
        if (op.keycount < 0 || op.keycount > EFFECT_MAX_TABLE)
            return fail("operator \"" + SceneString(op.name) + "\": key count " +
                        std::to_string(op.keycount) + " is outside 0.." +
                        std::to_string(EFFECT_MAX_TABLE));
    }
    std::vector<std::vector<ZEX_Key>> keys(ops.size());
    // Keys follow in operator order, keycount records of 24 bytes for each operator.
    for (size_t i = 0; i < ops.size(); ++i) {
        if (!r.Need((size_t)ops[i].keycount * kKeyBytes))
            return fail("the file ends inside the keys of operator " + std::to_string(i));
        for (int k = 0; k < ops[i].keycount; ++k) {
            ZEX_Key key{};
            key.start = r.I32();
            key.end = r.I32();
            // Easing is one byte of a four-byte slot; the other three are not read.
            key.easing = (uint8_t)bytes[r.at];
            r.at += 4;
            key.value0 = r.I32();
            key.value1 = r.I32();
            key.value2 = r.I32();
            keys[i].push_back(key);
        }
    }

    std::ostringstream t;
    const size_t cut = file.find_last_of('/');
    const std::string base = cut == std::string::npos ? file : file.substr(cut + 1);
    t << "# Effect project, the text form of " << base << ".\n"
      << "# v3d plays it as it is; \"v3d compile FILE.toml -o FILE.zex\" makes the binary form.\n"
      << "# Times are frames (30 a second) or seconds (\"2.5s\"); docs/FORMATS.md has the rest.\n\n"
      << "name = " << Quote(name) << "\n";
    // kept is written only when not all four are 0, since compiling without it gives zeros.
    if (kept[0] || kept[1] || kept[2] || kept[3])
        t << "kept = [" << kept[0] << ", " << kept[1] << ", " << kept[2] << ", " << kept[3]
          << "]\n";
    // Each item goes on its own line with a trailing comma, which TOML arrays allow; an empty list
    // is written as [].
    auto list = [&](const char* key, const std::vector<std::string>& items) {
        t << key << " = [";
        for (size_t i = 0; i < items.size(); ++i)
            t << "\n  " << Quote(items[i]) << ",";
        t << (items.empty() ? "]\n" : "\n]\n");
    };
    list("scenes", scenes);
    list("layers", layers);
    for (size_t i = 0; i < ops.size(); ++i) {
        const ZEX_Operator& op = ops[i];
        const EffectOpKind* kind = EffectFindKind(op.type);
        t << "\n[[operator]]\n";
        if (kind) t << "# " << kind->meaning << "\n";
        t << "name = " << Quote(SceneString(op.name)) << "\n";
        if (kind)
            t << "kind = " << Quote(kind->name) << "\n";
        else
            t << "type = " << op.type << "  # not a kind the player knows: it does nothing\n";
        // A target is written by name only for kinds that index scenes or layer files; for other
        // kinds a nonzero value is kept as a number with a note, and 0 is left out.
        const EffectTarget target = kind ? kind->target : EFFECT_TARGET_NONE;
        if (target == EFFECT_TARGET_SCENE)
            t << "target = " << TargetText(scenes, op.target) << "\n";
        else if (target == EFFECT_TARGET_INTERFACE)
            t << "target = " << TargetText(layers, op.target) << "\n";
        else if (op.target != 0)
            t << "target = " << op.target << "  # not read by this kind\n";
        // Marks which of the 32 parameter bytes the kind's rows already write, so that only the
        // others go into bytes.
        bool named[32] = {};
        for (int p = 0; kind && p < kind->paramcount; ++p) {
            const EffectParam& param = kind->params[p];
            const int v = EffectGetParam(op, param);
            named[param.byte - EFFECT_P_FIRST] = true;
            // A word parameter covers its own byte and the next, unless it sits on the last byte.
            if (param.type == EFFECT_PARAM_WORD && param.byte < EFFECT_P_LAST)
                named[param.byte + 1 - EFFECT_P_FIRST] = true;
            t << param.name << " = ";
            // A flag holding 0 or 1 is written true or false; any other value is written as a
            // number, which Integer still reads back.
            if (param.type == EFFECT_PARAM_FLAG && (v == 0 || v == 1))
                t << (v ? "true" : "false");
            else
                t << v;
            t << "  # " << param.meaning << "\n";
        }
        std::string raw;
        // Only unnamed bytes that are not 0 are written, by the record's byte numbers, as { 20 =
        // 3, 21 = 7 }.
        for (int b = 0; b < 32; ++b)
            if (!named[b] && op.params[b] != 0)
                raw += (raw.empty() ? "" : ", ") + std::to_string(b + EFFECT_P_FIRST) + " = " +
                       std::to_string(op.params[b]);
        if (!raw.empty()) t << "bytes = { " << raw << " }\n";
        t << "keys = [";
        for (const ZEX_Key& k : keys[i]) {
            t << "\n  { start = " << k.start << ", end = " << k.end;
            // Easing 0 is left out, as the compile default; 1 and 2 are written by name and 3..255
            // as numbers.
            if (k.easing != 0)
                t << ", easing = "
                  << (k.easing < 3 ? Quote(kEasings[k.easing]) : std::to_string(k.easing));
            t << ", values = [" << k.value0 << ", " << k.value1 << ", " << k.value2 << "] },";
        }
        t << (keys[i].empty() ? "]\n" : "\n]\n");
    }
    *text = t.str();
    return 0;
}

bool EffectIsTextFile(const std::string& file) {
    // At least one character must come before ".toml", so ".toml" alone is false; letter case is
    // ignored, so "A.TOML" is true.
    return file.size() > 5 && strcasecmp(file.c_str() + file.size() - 5, ".toml") == 0;
}
