// Layer file loader: ".ife" text in, ife_interface records out.
//
// The file is read whole through the virtual file system and consumed one
// logical line at a time by ife_ReadLine: lines whose first column holds "#"
// are comments and skipped, every other line is written to the log as read
// (so a log shows exactly what was parsed), trimmed of blanks and control
// characters at both ends and cut to 255 characters. The header gives the
// layer count and a second value; each layer then gives its texture name,
// two free texts, its key count, its blend mode and one line per key.
//
// Texture names are turned into GL textures while loading: "white.tga" is a
// plain rectangle, "RT", "GLOW" and "BUF0.JPG" to "BUF7.JPG" take the
// off-screen and buffer textures as they are at that moment, other "BUF"
// names get none, and everything else is asked of the texture cache with
// trilinear filtering. Whatever the name, the texture bound afterwards is set
// to clamp at its edges, so layers never bleed their opposite border.
//
// A layer file is data somebody wrote by hand, so every way it can be wrong
// ends the program with a message instead of being drawn from garbage: a
// missing file (the file system's "File not found: "), a line that should be
// an integer ("\"TEXT\" is an invalid integer"), a key field that is not a
// number, a count beyond the record's bounds, and a file that ends before
// the lines it announced. Every message after the first names the file and
// the line. The parse itself reports its first fault to ife_TryLoad, which
// releases what was read; ife_Load hands the fault to the base library's
// fatal path (errFatal), so the application decides how the message is
// shown, and tools and tests can read untrusted files without dying.
// The records are allocated through the application allocator ("[pas]"), so
// the memory report shows them as the layer file's.
#include "layers/ife.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/errcontext.h"
#include "base/sys.h"
#include "gl/gl.h"
#include "texcache/texcache.h"

int ife_buffer_textures[9] = {};
int ife_render_target_texture = 0;
int ife_glow_texture = 0;

namespace {

// Bounds of the record arrays (index ranges 0..1000 and 0..10000).
constexpr int kMaxLayers = 1001;
constexpr int kMaxKeys = 10001;
// Longest line kept as read, and longest line kept after trimming.
constexpr size_t kRawLine = 511;
constexpr size_t kLine = 255;

// ---- Line reader -----------------------------------------------------------

struct LineReader {
    std::string name; // the file, for messages
    std::string text; // the whole file
    size_t pos = 0;
    int line = 0; // number of the last line taken, counted from 1
};

// The first fault of a file; carries the whole message out of the parse.
struct LoadFault {
    std::string message;
};

[[noreturn]] void Fail(const LineReader& r, const std::string& what) {
    throw LoadFault{r.name + ", line " + std::to_string(r.line) + ": " + what};
}

// Reads the next line that is not a comment into out (trimmed, at most 255
// characters). The end of the file here means lines are missing.
void ife_ReadLine(LineReader& r, char out[kLine + 1]) {
    std::string raw;
    do {
        if (r.pos >= r.text.size()) {
            r.line++;
            Fail(r, "the file ends before all its layers and keys are read.");
        }
        size_t end = r.text.find('\n', r.pos);
        if (end == std::string::npos) end = r.text.size();
        raw.assign(r.text, r.pos, end - r.pos);
        r.pos = end + 1;
        r.line++;
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    } while (!raw.empty() && raw[0] == '#');

    if (raw.size() > kRawLine) raw.resize(kRawLine);
    SYS_LogLine(raw.c_str());

    size_t first = 0, last = raw.size();
    while (first < last && (unsigned char)raw[first] <= 32)
        first++;
    while (last > first && (unsigned char)raw[last - 1] <= 32)
        last--;
    size_t length = last - first < kLine ? last - first : kLine;
    std::memcpy(out, raw.data() + first, length);
    out[length] = 0;
}

// A whole line as a decimal integer (optional sign, digits, 32 bits).
int ReadInteger(LineReader& r) {
    char line[kLine + 1];
    ife_ReadLine(r, line);
    const char* p = line;
    if (*p == '+' || *p == '-') p++;
    bool digits = *p != 0;
    for (const char* q = p; *q; ++q)
        if (*q < '0' || *q > '9') digits = false;
    errno = 0;
    long long value = digits ? std::strtoll(line, nullptr, 10) : 0;
    if (!digits || errno == ERANGE || value < INT32_MIN || value > INT32_MAX)
        Fail(r, std::string("\"") + line + "\" is an invalid integer.");
    return (int)value;
}

// ---- Key lines -------------------------------------------------------------

// Field n (from 1) of a key line: the text between the (n-1)-th and the n-th
// blank. Two blanks in a row make an empty field; tabs belong to the field.
std::string ife_Field(const char* line, int n) {
    const char* start = line;
    for (int i = 1; i < n; ++i) {
        const char* blank = std::strchr(start, ' ');
        if (!blank) return std::string();
        start = blank + 1;
    }
    const char* end = std::strchr(start, ' ');
    return end ? std::string(start, end) : std::string(start);
}

// A field as a number; an empty field reads as 0.
double FieldValue(const LineReader& r, const char* line, int n) {
    std::string field = ife_Field(line, n);
    if (field.empty()) return 0.0;
    char* end = nullptr;
    errno = 0;
    double value = std::strtod(field.c_str(), &end);
    if (*end != 0 || errno == ERANGE || !std::isfinite(value))
        Fail(r, "\"" + field + "\" in field " + std::to_string(n) + " is not a number.");
    return value;
}

// A field rounded to the nearest integer (ties to even).
int32_t RoundedField(const LineReader& r, const char* line, int n) {
    double value = std::nearbyint(FieldValue(r, line, n));
    if (value < INT32_MIN || value > INT32_MAX)
        Fail(r,
             "\"" + ife_Field(line, n) + "\" in field " + std::to_string(n) + " is out of range.");
    return (int32_t)value;
}

void ReadKey(LineReader& r, ife_keys* key) {
    char line[kLine + 1];
    ife_ReadLine(r, line);
    key->time = RoundedField(r, line, 1);
    key->x = (float)FieldValue(r, line, 2);
    key->y = (float)FieldValue(r, line, 3);
    key->interpolation = (uint8_t)RoundedField(r, line, 4);
    key->angle = (float)FieldValue(r, line, 5);
    key->width = (float)FieldValue(r, line, 6);
    key->height = (float)FieldValue(r, line, 7);
    key->red = (float)FieldValue(r, line, 8);
    key->green = (float)FieldValue(r, line, 9);
    key->blue = (float)FieldValue(r, line, 10);
    key->alpha = (float)FieldValue(r, line, 11);
}

// ---- Textures --------------------------------------------------------------

int ResolveTexture(const char* name, const char* prefix) {
    if (std::strcmp(name, "white.tga") == 0) return 0;
    if (std::strcmp(name, "RT") == 0) return ife_render_target_texture;
    if (std::strcmp(name, "GLOW") == 0) return ife_glow_texture;
    if (std::strncmp(name, "BUF", 3) == 0) {
        if (name[3] >= '0' && name[3] <= '7' && std::strcmp(name + 4, ".JPG") == 0)
            return ife_buffer_textures[1 + name[3] - '0'];
        return 0;
    }
    std::string path = prefix && *prefix ? std::string(prefix) + "/" + name : std::string(name);
    return LoadTexture(path.c_str(), TM_FILTER_TRILINEAR);
}

std::string ReadWholeFile(const char* name) {
    int size = 0;
    char* data = (char*)SYS_FileReadWhole(name, SYS_FILE_TEXT, &size, "layer file");
    // A name no handler holds was reported to the error callback, which ends
    // the program; any other failure lands here.
    if (!data) throw LoadFault{std::string("Unable to open ") + name};
    std::string text(data, (size_t)size);
    SYS_MemFree(&data);
    return text;
}

template <typename T> T* Allocate(const LineReader& r, int count, const char* info) {
    if (count <= 0) return nullptr;
    T* block = (T*)PasMemGet((int)(sizeof(T) * count), info);
    if (!block) Fail(r, "out of memory.");
    return block;
}

// Reads the header and every layer; the layer count is set as soon as the
// array exists, so a fault part-way leaves a record ife_Free can release.
void ReadLayers(ife_interface* ife, LineReader& r, const char* prefix) {
    const int layer_count = ReadInteger(r);
    if (layer_count > kMaxLayers)
        Fail(r, std::to_string(layer_count) + " layers are more than " +
                    std::to_string(kMaxLayers) + ".");
    ife->header2 = ReadInteger(r);
    ife->layers = Allocate<ife_layer>(r, layer_count, "Interface layers");
    ife->layer_count = layer_count;

    for (int i = 0; i < layer_count; ++i) {
        ife_layer& layer = ife->layers[i];
        ife_ReadLine(r, layer.texture_name);
        const int textureLine = r.line;
        ife_ReadLine(r, layer.text2);
        {
            // A picture that cannot be loaded names this file and line.
            const ErrContext asked("layer file " + r.name + ", line " +
                                   std::to_string(textureLine));
            layer.texture = ResolveTexture(layer.texture_name, prefix);
        }
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        ife_ReadLine(r, layer.text3);
        const int key_count = ReadInteger(r);
        if (key_count > kMaxKeys)
            Fail(r, std::to_string(key_count) + " keys are more than " + std::to_string(kMaxKeys) +
                        ".");
        layer.blend = (uint8_t)ReadInteger(r);
        layer.keys = Allocate<ife_keys>(r, key_count, "Animation keys for interface");
        layer.key_count = key_count;
        for (int k = 0; k < key_count; ++k)
            ReadKey(r, &layer.keys[k]);
    }
}

} // namespace

// ---- Public functions ------------------------------------------------------

int ife_TryLoad(ife_interface* ife, const char* name, const char* prefix, char* error,
                int error_size) {
    if (!name) name = "";
    SYS_LogLine((std::string("[ife] load: ") + name).c_str());
    *ife = ife_interface{};
    try {
        LineReader r;
        r.name = name;
        r.text = ReadWholeFile(name);
        ReadLayers(ife, r, prefix);
    } catch (const LoadFault& fault) {
        ife_Free(ife);
        *ife = ife_interface{};
        if (error && error_size > 0)
            std::snprintf(error, (size_t)error_size, "%s", fault.message.c_str());
        return -1;
    }
    return 0;
}

void ife_Load(ife_interface* ife, const char* name, const char* prefix) {
    char error[512];
    if (ife_TryLoad(ife, name, prefix, error, sizeof error) != 0) errFatal(error);
}

void ife_Free(ife_interface* ife) {
    if (!ife || ife->layer_count <= 0) return;
    for (int i = 0; i < ife->layer_count; ++i) {
        ife_layer& layer = ife->layers[i];
        ReleaseTexture(layer.texture);
        PasMemFree((void**)&layer.keys);
    }
    PasMemFree((void**)&ife->layers);
    ife->layer_count = 0;
}
