// Scene file reader and writer.
//
// A scene file is a plain sequence of chunks without a file header. Each
// chunk is a 20-byte header, little-endian:
//
//   0  "Z!"            marker
//   2  u8 type         element type 0..13, fixes the element size
//   3  u8 id           which field of the scene the payload fills
//   4  i32 count       elements in the payload
//   8  i32 size        payload bytes, count x element size
//   12 i32 packed      0: payload stored as is (the only form there is)
//   16 i32 index       material, object or light index, else 0
//
// followed by the payload, the raw image of the target field. One table
// (kChunks) says for every id which record and field it fills, its element
// type, and whether it is a scalar, a whole table ("array") or one of the
// two count chunks that create the material and object tables; the reader
// and the writer both work from it, so a field cannot be read one way and
// written another.
//
// Bytes between chunks are skipped four at a time. The header's size says
// where a chunk ends: a chunk whose id has no field (0, 85, 100..255) is
// skipped by it whatever its element type, and a chunk whose size is not
// count x element size logs "Chunk size corruption !" and is read on with
// that size (a table takes size / element size entries, a field at most its
// own size, a shorter payload filling its first bytes). Everything else in a
// file is untrusted and checked before it is used: a chunk is refused when
// its payload runs past the end of the file, when its size is negative,
// when a chunk with a field has an unknown element type or claims a packed
// payload, when a material or object chunk comes before its count chunk or
// names an index at or beyond the count, when a light index is outside
// 0..7, or when a count is above the static bounds of the model. After the
// last chunk every table must hold exactly the entries its count field
// says, every face and strip index must name a vertex, every neighbour a
// face and every object's material an existing one. A refused file leaves
// the scene zeroed, with one message naming the file and the chunk.
//
// After reading, the loader derives what the renderer and the shadow pass
// need: camera ease offsets, face normals and centres, the neighbour table
// for version 1.1 files (found through a map of edges, so large meshes do
// not cost a comparison of every pair of faces), the shadow-volume tables
// and the GL buffers of every object.
#include "engine3d/scene_file.h"

#include <algorithm>
#include <cinttypes>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <map>
#include <unordered_map>
#include <vector>

#include "base/error.h"
#include "base/file.h"
#include "base/log.h"
#include "base/mem.h"
#include "engine3d/scene_check.h"
#include "gl/gl.h"

namespace {

// ---- The chunk table -------------------------------------------------------------

enum Owner : uint8_t { kScene, kMaterial, kObject, kLight };
enum Kind : uint8_t { kScalar, kArray, kTable };

struct ChunkDef {
    uint8_t id;
    uint8_t type;
    Owner owner;
    Kind kind;
    size_t offset;     // of the field inside its record
    const char* label; // arrays: memory label (starts with a blank)
};

#define SC(id, type, field)                                                                        \
    { id, type, kScene, kScalar, offsetof(_3DV_SCENE, field), nullptr }
#define SA(id, type, field, label)                                                                 \
    { id, type, kScene, kArray, offsetof(_3DV_SCENE, field), label }
#define MC(id, type, field)                                                                        \
    { id, type, kMaterial, kScalar, offsetof(_3DV_MATERIAL, field), nullptr }
#define OC(id, type, field)                                                                        \
    { id, type, kObject, kScalar, offsetof(_3DV_OBJECT, field), nullptr }
#define OA(id, type, field, label)                                                                 \
    { id, type, kObject, kArray, offsetof(_3DV_OBJECT, field), label }
#define LC(id, type, field)                                                                        \
    { id, type, kLight, kScalar, offsetof(_3DV_LIGHT, field), nullptr }
#define LA(id, type, field, label)                                                                 \
    { id, type, kLight, kArray, offsetof(_3DV_LIGHT, field), label }

const ChunkDef kChunks[] = {
    SC(1, SCENE_ELEM_UBYTE, versionmajor),
    SC(2, SCENE_ELEM_UBYTE, versionminor),
    SC(3, SCENE_ELEM_STRING, name),
    SC(4, SCENE_ELEM_INT, spare),
    {5, SCENE_ELEM_INT, kScene, kTable, offsetof(_3DV_SCENE, materialcount), " materials"},
    {6, SCENE_ELEM_INT, kScene, kTable, offsetof(_3DV_SCENE, objectcount), " objects"},
    SC(7, SCENE_ELEM_FLOAT, camerafov),
    SC(8, SCENE_ELEM_FLOAT, cameranear),
    SC(9, SCENE_ELEM_FLOAT, camerafar),
    SC(10, SCENE_ELEM_INT, campositioncount),
    SC(11, SCENE_ELEM_INT, camtargetcount),
    MC(12, SCENE_ELEM_STRING, name),
    MC(13, SCENE_ELEM_STRING, texturename),
    MC(14, SCENE_ELEM_STRING, envmaptexture),
    MC(15, SCENE_ELEM_FLOAT, transparency),
    MC(16, SCENE_ELEM_FLOAT, utile),
    MC(17, SCENE_ELEM_FLOAT, vtile),
    MC(18, SCENE_ELEM_FLOAT, alphatest),
    MC(19, SCENE_ELEM_FLOAT, constantalpha),
    MC(20, SCENE_ELEM_FLOAT, flaresize),
    MC(21, SCENE_ELEM_INT, magtype),
    MC(22, SCENE_ELEM_INT, shine),
    MC(23, SCENE_ELEM_BOOL, envmap),
    MC(24, SCENE_ELEM_BOOL, receivelight),
    MC(25, SCENE_ELEM_BOOL, textured),
    MC(26, SCENE_ELEM_UBYTE, depthtest),
    MC(27, SCENE_ELEM_UBYTE, blend),
    MC(28, SCENE_ELEM_UBYTE, texturewrap),
    MC(29, SCENE_ELEM_UBYTE, bpp),
    MC(30, SCENE_ELEM_VECTOR, ambient),
    MC(31, SCENE_ELEM_VECTOR, diffuse),
    MC(32, SCENE_ELEM_VECTOR, specular),
    OC(33, SCENE_ELEM_STRING, name),
    OC(34, SCENE_ELEM_INT, vertexcount),
    OC(35, SCENE_ELEM_INT, facecount),
    OC(36, SCENE_ELEM_INT, material),
    OC(37, SCENE_ELEM_INT, positionkeycount),
    OC(38, SCENE_ELEM_INT, rotationkeycount),
    OC(39, SCENE_ELEM_INT, scalekeycount),
    OC(40, SCENE_ELEM_INT, stripcount),
    OC(41, SCENE_ELEM_INT, passno),
    OC(42, SCENE_ELEM_BOOL, hasuv),
    OC(43, SCENE_ELEM_BOOL, hascolors),
    OC(44, SCENE_ELEM_BOOL, hasnormals),
    OC(45, SCENE_ELEM_BOOL, visible),
    OC(46, SCENE_ELEM_BOOL, backfacecull),
    OC(47, SCENE_ELEM_UBYTE, rendermode),
    OC(48, SCENE_ELEM_MATRIX, matrix),
    OC(49, SCENE_ELEM_VECTOR, pivot),
    OA(50, SCENE_ELEM_WORD, strip, " triangle strip"),
    OA(51, SCENE_ELEM_VECTOR, vertices, " vertex vectors"),
    OA(52, SCENE_ELEM_FACE, faces, " face list"),
    OA(53, SCENE_ELEM_VECTOR, colors, " vertex color list"),
    OA(54, SCENE_ELEM_TEXTCOORD, uvs, " UV coordinates"),
    OA(55, SCENE_ELEM_VECTOR, normals, " vertex normals"),
    OA(56, SCENE_ELEM_KEYVECTOR, positionkeys, " position vectors"),
    OA(57, SCENE_ELEM_KEYQUAT, rotationkeys, " rotation quats"),
    OA(58, SCENE_ELEM_KEYVECTOR, scalekeys, " scale vectors"),
    OC(59, SCENE_ELEM_STRING, particle.particletexture),
    OC(60, SCENE_ELEM_INT, particle.newparticle),
    OC(61, SCENE_ELEM_FLOAT, particle.power),
    OC(62, SCENE_ELEM_FLOAT, particle.deltapower),
    OC(63, SCENE_ELEM_FLOAT, particle.size),
    OC(64, SCENE_ELEM_BOOL, particle.particleenabled),
    OC(65, SCENE_ELEM_UBYTE, particle.colorattrib),
    OC(66, SCENE_ELEM_VECTOR, particle.deltavector),
    OC(67, SCENE_ELEM_VECTOR, particle.deltavectorspread),
    OC(68, SCENE_ELEM_VECTOR, particle.color),
    OC(69, SCENE_ELEM_VECTOR, particle.colorspread),
    SA(70, SCENE_ELEM_KEYVECTOR, campositions, " camera positions"),
    SA(71, SCENE_ELEM_KEYVECTOR, camtargets, " camera target positions"),
    LC(72, SCENE_ELEM_STRING, name),
    LC(73, SCENE_ELEM_INT, positionkeycount),
    LC(74, SCENE_ELEM_BOOL, enabled),
    LC(75, SCENE_ELEM_VECTOR, pos),
    LC(76, SCENE_ELEM_VECTOR, ambient),
    LC(77, SCENE_ELEM_VECTOR, diffuse),
    LC(78, SCENE_ELEM_VECTOR, specular),
    LA(79, SCENE_ELEM_KEYVECTOR, positionkeys, " light positions"),
    OC(80, SCENE_ELEM_BOOL, flag80),
    OC(81, SCENE_ELEM_BOOL, flag81),
    MC(82, SCENE_ELEM_UBYTE, depthfunc),
    OC(83, SCENE_ELEM_UBYTE, distancecull),
    SC(84, SCENE_ELEM_FLOAT, drawdistance),
    OA(86, SCENE_ELEM_FACE, neighbours, " connectivity list"),
    SC(87, SCENE_ELEM_INT, chunkcount),
    OC(88, SCENE_ELEM_BOOL, castshadow),
    OC(89, SCENE_ELEM_BOOL, scalelight),
    SC(90, SCENE_ELEM_FLOAT, lightscale),
    OC(91, SCENE_ELEM_VECTOR, texturescroll),
    MC(92, SCENE_ELEM_FLOAT, envalpha),
    MC(93, SCENE_ELEM_VECTOR, envcolor),
    MC(94, SCENE_ELEM_BOOL, envblend),
    OC(95, SCENE_ELEM_BOOL, fogenabled),
    OC(96, SCENE_ELEM_UBYTE, fogmode),
    OC(97, SCENE_ELEM_VECTOR, fog),
    OC(98, SCENE_ELEM_RGBA, fogcolor),
    OA(99, SCENE_ELEM_FACE, origfaces, " orignal face list"),
};

#undef SC
#undef SA
#undef MC
#undef OC
#undef OA
#undef LC
#undef LA

const int kElementSize[SCENE_ELEM_TYPES] = {1, 1, 2, 4, 4, 8, 12, 16, 256, 12, 16, 20, 64, 1};

const ChunkDef* FindChunk(int id) {
    static const ChunkDef* byId[256] = {};
    static bool built = false;
    if (!built) {
        for (const ChunkDef& d : kChunks)
            byId[d.id] = &d;
        built = true;
    }
    return id >= 0 && id < 256 ? byId[id] : nullptr;
}

// The record a chunk of this owner writes into.
uint8_t* Target(_3DV_SCENE* scene, const ChunkDef& d, int index) {
    switch (d.owner) {
    case kMaterial:
        return (uint8_t*)&scene->materials[index] + d.offset;
    case kObject:
        return (uint8_t*)&scene->objects[index] + d.offset;
    case kLight:
        return (uint8_t*)&scene->lights[index] + d.offset;
    default:
        return (uint8_t*)scene + d.offset;
    }
}
const uint8_t* Target(const _3DV_SCENE* scene, const ChunkDef& d, int index) {
    return Target(const_cast<_3DV_SCENE*>(scene), d, index);
}

int32_t ReadI32(const uint8_t* p) {
    return (int32_t)((uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 |
                     (uint32_t)p[3] << 24);
}

void LogLine(const std::string& text) {
    SYS_DbgLog((text + "\n").c_str());
}

// ---- Reading -------------------------------------------------------------------

// One load in progress: the file's bytes, where the reader stands, and the
// entry count of every table a chunk filled (checked against the count
// fields once the last chunk is in).
struct Reader {
    _3DV_SCENE* scene;
    std::string file;
    std::vector<uint8_t> bytes;
    size_t pos = 0;
    int chunkNumber = 0; // 1-based number of the chunk being applied
    int chunkId = -1;
    size_t chunkStart = 0;
    bool haveMaterials = false, haveObjects = false;
    std::map<std::tuple<int, int, int>, int64_t> entries; // (owner, index, id) -> count
    std::string error;

    bool Fail(const std::string& problem) {
        if (error.empty()) {
            char where[96];
            if (chunkId >= 0)
                std::snprintf(where, sizeof where, "chunk %d (id %d at byte %zu)", chunkNumber,
                              chunkId, chunkStart);
            else
                std::snprintf(where, sizeof where, "byte %zu", pos);
            error = "scene file " + file + ": " + where + ": " + problem;
        }
        return false;
    }
    // A fault found after the last chunk, about one record.
    bool FailAfter(const std::string& what, int id, const std::string& problem) {
        if (error.empty())
            error = "scene file " + file + ": " + what + " (chunk " + std::to_string(id) +
                    "): " + problem;
        return false;
    }
    int64_t Entries(Owner owner, int index, int id) const {
        auto it = entries.find({owner, index, id});
        return it == entries.end() ? 0 : it->second;
    }
};

std::string Quoted(const _3DV_STRING& s) {
    return "'" + SceneString(s) + "'";
}

// Memory label of a table: the scene name, for per-object and per-light
// tables a blank and the element's name, then the table's own label.
std::string TableLabel(const _3DV_SCENE* scene, const ChunkDef& d, int index) {
    std::string label = SceneString(scene->name);
    if (d.owner == kObject) label += " " + SceneString(scene->objects[index].name);
    if (d.owner == kLight) label += " " + SceneString(scene->lights[index].name);
    return label + d.label;
}

// Creates the material or object table of a count chunk; a second count
// chunk replaces the table that was there.
bool ApplyTableCount(Reader& r, const ChunkDef& d, int32_t count) {
    _3DV_SCENE* s = r.scene;
    const bool materials = d.id == 5;
    const int limit = materials ? SCENE_MAX_MATERIALS : SCENE_MAX_OBJECTS;
    if (count < 0 || count > limit)
        return r.Fail(std::string(materials ? "material" : "object") + " count " +
                      std::to_string(count) + " is outside 0.." + std::to_string(limit));
    if (materials) {
        SYS_MemFree(&s->materials);
        s->materialcount = count;
        s->materials = (_3DV_MATERIAL*)SYS_MemGet(sizeof(_3DV_MATERIAL) * count,
                                                  (SceneString(s->name) + d.label).c_str());
        r.haveMaterials = true;
        if (count > 0 && !s->materials) return r.Fail("out of memory for the material table");
    } else {
        for (int i = 0; s->objects && i < s->objectcount; ++i)
            FreeSceneObjectTables(&s->objects[i]);
        SYS_MemFree(&s->objects);
        s->objectcount = count;
        s->objects = (_3DV_OBJECT*)SYS_MemGet(sizeof(_3DV_OBJECT) * count,
                                              (SceneString(s->name) + d.label).c_str());
        r.haveObjects = true;
        if (count > 0 && !s->objects) return r.Fail("out of memory for the object table");
        for (auto it = r.entries.begin(); it != r.entries.end();)
            it = std::get<0>(it->first) == kObject ? r.entries.erase(it) : std::next(it);
    }
    return true;
}

bool CheckIndex(Reader& r, const ChunkDef& d, int32_t index) {
    if (d.owner == kMaterial) {
        if (!r.haveMaterials) return r.Fail("material chunk before the material count (id 5)");
        if (index < 0 || index >= r.scene->materialcount)
            return r.Fail("material index " + std::to_string(index) + " is outside the " +
                          std::to_string(r.scene->materialcount) + " materials");
    } else if (d.owner == kObject) {
        if (!r.haveObjects) return r.Fail("object chunk before the object count (id 6)");
        if (index < 0 || index >= r.scene->objectcount)
            return r.Fail("object index " + std::to_string(index) + " is outside the " +
                          std::to_string(r.scene->objectcount) + " objects");
    } else if (d.owner == kLight) {
        if (index < 0 || index >= SCENE_LIGHTS)
            return r.Fail("light index " + std::to_string(index) + " is outside 0..7");
    }
    return true;
}

bool ApplyChunk(Reader& r, const ChunkDef& d, int32_t index, const uint8_t* payload, int32_t size) {
    if (d.owner == kScene) index = 0;
    if (!CheckIndex(r, d, index)) return false;
    const int elementSize = kElementSize[d.type];
    if (d.kind != kArray) {
        // A field takes at most its own size; a shorter payload fills its
        // first bytes and leaves the rest as it was.
        const size_t bytes = (size_t)std::min(size, elementSize);
        uint8_t* field = Target(r.scene, d, index);
        if (d.kind == kTable) {
            uint8_t count[4];
            std::memcpy(count, field, 4);
            std::memcpy(count, payload, bytes);
            return ApplyTableCount(r, d, ReadI32(count));
        }
        std::memcpy(field, payload, bytes);
        return true;
    }
    // A table holds the whole entries of the payload; bytes of a last,
    // partial entry are kept in the block but never counted.
    const int64_t count = size / elementSize;
    if (count > SCENE_MAX_TABLE)
        return r.Fail(std::to_string(count) + " entries are more than " +
                      std::to_string(SCENE_MAX_TABLE));
    void** field = (void**)Target(r.scene, d, index);
    SYS_MemFree(field);
    if (size > 0) {
        *field = SYS_MemGet(size, TableLabel(r.scene, d, index).c_str());
        if (!*field) return r.Fail("out of memory for " + std::to_string(size) + " bytes");
        std::memcpy(*field, payload, (size_t)size);
    }
    r.entries[{d.owner, index, d.id}] = count;
    return true;
}

bool ReadChunks(Reader& r) {
    const std::vector<uint8_t>& b = r.bytes;
    while (r.pos < b.size()) {
        r.chunkId = -1;
        const size_t left = b.size() - r.pos;
        if (left < 4) return r.Fail("the file ends in " + std::to_string(left) + " stray bytes");
        if (b[r.pos] != 'Z' || b[r.pos + 1] != '!') {
            r.pos += 4;
            continue;
        }
        r.chunkNumber++;
        r.chunkStart = r.pos;
        r.chunkId = b[r.pos + 3];
        if (left < SCENE_CHUNK_HEADER) return r.Fail("the file ends inside the chunk header");
        const uint8_t* h = &b[r.pos];
        const int type = h[2];
        const int32_t count = ReadI32(h + 4), size = ReadI32(h + 8), packed = ReadI32(h + 12),
                      index = ReadI32(h + 16);
        // The header's size is what the chunk occupies; whatever else the
        // header says, nothing is read past it or past the file.
        if (size < 0) return r.Fail("negative payload size " + std::to_string(size));
        if ((size_t)size > left - SCENE_CHUNK_HEADER)
            return r.Fail("the payload of " + std::to_string(size) + " bytes runs past the end (" +
                          std::to_string(left - SCENE_CHUNK_HEADER) + " bytes left)");
        const ChunkDef* d = FindChunk(r.chunkId);
        if (d) {
            if (type >= SCENE_ELEM_TYPES)
                return r.Fail("element type " + std::to_string(type) + " is unknown");
            if ((int64_t)count * kElementSize[type] != size) LogLine("Chunk size corruption !");
            if (packed != 0)
                return r.Fail("packed payload (packed size " + std::to_string(packed) +
                              ") cannot be read");
            if (!ApplyChunk(r, *d, index, h + SCENE_CHUNK_HEADER, size)) return false;
        }
        r.pos += SCENE_CHUNK_HEADER + (size_t)size;
    }
    r.chunkId = -1;
    return true;
}

// ---- Checks after the last chunk --------------------------------------------------

// A table must hold exactly `count` entries (none when count is 0).
bool CheckTable(Reader& r, Owner owner, int index, int id, int64_t count, const std::string& what) {
    if (count < 0) return r.FailAfter(what, id, "negative count " + std::to_string(count));
    const int64_t have = r.Entries(owner, index, id);
    if (have != count)
        return r.FailAfter(what, id,
                           "holds " + std::to_string(have) + " entries, its count says " +
                               std::to_string(count));
    return true;
}

bool CheckFaces(Reader& r, const std::string& what, int id, const _3DV_FACE* faces, int count,
                int vertexcount) {
    for (int f = 0; faces && f < count; ++f) {
        const int32_t v[3] = {faces[f].a, faces[f].b, faces[f].c};
        for (int32_t i : v)
            if (i < 0 || i >= vertexcount)
                return r.FailAfter(what, id,
                                   "face " + std::to_string(f) + " names vertex " +
                                       std::to_string(i) + " of " + std::to_string(vertexcount));
    }
    return true;
}

bool CheckObject(Reader& r, int i) {
    const _3DV_OBJECT& o = r.scene->objects[i];
    const std::string what = "object " + std::to_string(i) + " " + Quoted(o.name);
    const int64_t faceTables = r.Entries(kObject, i, 99), nbTables = r.Entries(kObject, i, 86);
    if (!CheckTable(r, kObject, i, 51, o.vertexcount, what) ||
        !CheckTable(r, kObject, i, 52, o.facecount, what) ||
        !CheckTable(r, kObject, i, 50, o.stripcount, what) ||
        !CheckTable(r, kObject, i, 56, o.positionkeycount, what) ||
        !CheckTable(r, kObject, i, 57, o.rotationkeycount, what) ||
        !CheckTable(r, kObject, i, 58, o.scalekeycount, what) ||
        (o.hascolors && !CheckTable(r, kObject, i, 53, o.vertexcount, what)) ||
        (o.hasuv && !CheckTable(r, kObject, i, 54, o.vertexcount, what)) ||
        (o.hasnormals && !CheckTable(r, kObject, i, 55, o.vertexcount, what)) ||
        (faceTables && !CheckTable(r, kObject, i, 99, o.facecount, what)) ||
        (nbTables && !CheckTable(r, kObject, i, 86, o.facecount, what)))
        return false;
    if (o.material < 0 || o.material >= r.scene->materialcount)
        return r.FailAfter(what, 36,
                           "material " + std::to_string(o.material) + " of " +
                               std::to_string(r.scene->materialcount));
    if (!CheckFaces(r, what, 52, o.faces, o.facecount, o.vertexcount)) return false;
    for (int k = 0; o.strip && k < o.stripcount; ++k)
        if (o.strip[k] >= o.vertexcount)
            return r.FailAfter(what, 50,
                               "strip entry " + std::to_string(k) + " names vertex " +
                                   std::to_string(o.strip[k]) + " of " +
                                   std::to_string(o.vertexcount));
    for (int f = 0; o.neighbours && f < o.facecount; ++f)
        for (int32_t n : o.neighbours[f].v)
            if (n < -1 || n >= o.facecount)
                return r.FailAfter(what, 86,
                                   "face " + std::to_string(f) + " names neighbour " +
                                       std::to_string(n) + " of " + std::to_string(o.facecount));
    return true;
}

bool CheckScene(Reader& r) {
    _3DV_SCENE* s = r.scene;
    if (!CheckTable(r, kScene, 0, 70, s->campositioncount, "camera") ||
        !CheckTable(r, kScene, 0, 71, s->camtargetcount, "camera"))
        return false;
    for (int l = 0; l < SCENE_LIGHTS; ++l)
        if (!CheckTable(r, kLight, l, 79, s->lights[l].positionkeycount,
                        "light " + std::to_string(l) + " " + Quoted(s->lights[l].name)))
            return false;
    for (int i = 0; i < s->objectcount; ++i)
        if (!CheckObject(r, i)) return false;
    // The shadow tables take 144 bytes per face of the whole scene.
    int64_t faces = 0;
    for (int i = 0; i < s->objectcount; ++i)
        faces += s->objects[i].facecount;
    if (faces * 144 > INT_MAX)
        return r.FailAfter("scene", 35,
                           std::to_string(faces) + " faces need more shadow-table memory than "
                                                   "one block can hold");
    return true;
}

// ---- Derived data ----------------------------------------------------------------

_3DV_VECTOR Sub(_3DV_VECTOR a, _3DV_VECTOR b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

int32_t Corner(const _3DV_FACE& f, int k) {
    return k == 0 ? f.a : k == 1 ? f.b : f.c;
}

uint64_t EdgeKey(int32_t a, int32_t b) {
    if (a > b) std::swap(a, b);
    return (uint64_t)(uint32_t)a << 32 | (uint32_t)b;
}

} // namespace

// For every face and edge, the face across that edge (-1 for none). The
// result is that of comparing every pair of faces f < g in order: an edge of
// f still without a neighbour takes the first later face g that shares it,
// and g's matching edges take f. Only the faces that share an edge are ever
// looked at.
void SceneComputeNeighbours(const _3DV_FACE* faces, int count, _3DV_TRIPLE* out) {
    std::unordered_map<uint64_t, std::vector<int32_t>> byEdge;
    byEdge.reserve((size_t)count * 2);
    for (int f = 0; f < count; ++f) {
        out[f].v[0] = out[f].v[1] = out[f].v[2] = -1;
        for (int k = 0; k < 3; ++k) {
            std::vector<int32_t>& list =
                byEdge[EdgeKey(Corner(faces[f], k), Corner(faces[f], (k + 1) % 3))];
            if (list.empty() || list.back() != f) list.push_back(f);
        }
    }
    auto same = [&](int f, int e, int g, int h) {
        return EdgeKey(Corner(faces[f], e), Corner(faces[f], (e + 1) % 3)) ==
               EdgeKey(Corner(faces[g], h), Corner(faces[g], (h + 1) % 3));
    };
    for (int f = 0; f < count; ++f) {
        for (;;) {
            // The first later face that shares one of f's open edges.
            int32_t g = INT32_MAX;
            for (int e = 0; e < 3; ++e) {
                if (out[f].v[e] != -1) continue;
                const std::vector<int32_t>& list =
                    byEdge[EdgeKey(Corner(faces[f], e), Corner(faces[f], (e + 1) % 3))];
                auto it = std::upper_bound(list.begin(), list.end(), f);
                if (it != list.end()) g = std::min(g, *it);
            }
            if (g == INT32_MAX) break;
            for (int e = 0; e < 3; ++e)
                for (int h = 0; h < 3; ++h)
                    if (out[f].v[e] == -1 && same(f, e, g, h)) {
                        out[f].v[e] = g;
                        out[g].v[h] = f;
                    }
        }
    }
}

namespace {

template <typename T> T* Table(int64_t count, const std::string& label) {
    return count > 0 ? (T*)SYS_MemGet(sizeof(T) * count, label.c_str()) : nullptr;
}

bool DeriveCameraEase(Reader& r) {
    _3DV_SCENE* s = r.scene;
    if (s->campositioncount <= 0 || s->camtargetcount <= 0) return true;
    const std::string name = SceneString(s->name);
    s->campositionease = Table<_3DV_VECTOR>(s->campositioncount, name + " camera position ease");
    s->camtargetease = Table<_3DV_VECTOR>(s->camtargetcount, name + " camera target ease");
    if (!s->campositionease || !s->camtargetease) return r.FailAfter("camera", 70, "out of memory");
    SceneCameraEase(s->campositions, s->campositioncount, s->campositionease);
    SceneCameraEase(s->camtargets, s->camtargetcount, s->camtargetease);
    return true;
}

bool DeriveFaceTables(Reader& r) {
    _3DV_SCENE* s = r.scene;
    const bool oldFile = s->versionmajor == 1 && s->versionminor < 2;
    for (int i = 0; i < s->objectcount; ++i) {
        _3DV_OBJECT& o = s->objects[i];
        s->maxfacecount = std::max(s->maxfacecount, o.facecount);
        s->maxpassno = std::max(s->maxpassno, o.passno);
        o.rotation = {0, 0, 0};
        const std::string label = SceneString(s->name) + " " + SceneString(o.name);
        o.lightvisible = Table<_3DV_BOOL>(o.facecount, label + " light visible");
        o.contour = Table<_3DV_EDGEFLAGS>(o.facecount, label + " contour");
        o.facecentres = Table<_3DV_VECTOR>(o.facecount, label + " face centres");
        o.facenormals = Table<_3DV_VECTOR>(o.facecount, label + " face normals");
        if (o.facecount > 0 && (!o.lightvisible || !o.contour || !o.facecentres || !o.facenormals))
            return r.FailAfter("object " + std::to_string(i), 35, "out of memory");
        for (int f = 0; f < o.facecount; ++f) {
            const _3DV_VECTOR &A = o.vertices[o.faces[f].a], &B = o.vertices[o.faces[f].b],
                              &C = o.vertices[o.faces[f].c];
            const _3DV_VECTOR u = Sub(A, B), v = Sub(C, B);
            _3DV_VECTOR n = {u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
            const float len = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
            if (len > 0) n = {n.x / len, n.y / len, n.z / len};
            o.facenormals[f] = n;
            o.facecentres[f] = {(A.x + B.x + C.x) / 3, (A.y + B.y + C.y) / 3,
                                (A.z + B.z + C.z) / 3};
        }
        if (oldFile) {
            SYS_MemFree(&o.neighbours);
            o.neighbours = Table<_3DV_TRIPLE>(o.facecount, label + " connectivity list");
            if (o.facecount > 0 && !o.neighbours)
                return r.FailAfter("object " + std::to_string(i), 86, "out of memory");
            if (o.neighbours)
                SceneComputeNeighbours(o.origfaces ? o.origfaces : o.faces, o.facecount,
                                       o.neighbours);
        }
    }
    return true;
}

// A new GL buffer with data (none when bytes is 0 or data is null).
int32_t MakeBuffer(GLenum target, const void* data, int64_t bytes, GLenum usage) {
    GLuint id = 0;
    glGenBuffersARB(1, &id);
    glBindBufferARB(target, id);
    if (bytes > 0 && data) glBufferDataARB(target, (GLsizeiptrARB)bytes, data, usage);
    glBindBufferARB(target, 0);
    return (int32_t)id;
}

bool DeriveShadowTables(Reader& r) {
    _3DV_SCENE* s = r.scene;
    int64_t faces = 0;
    for (int i = 0; i < s->objectcount; ++i)
        faces += s->objects[i].facecount;
    const std::string name = SceneString(s->name);
    s->volumevertices = Table<_3DV_VECTOR>(faces * 12, name + " shadow volume vertices");
    s->volumeindices = Table<_3DV_TRIPLE>(faces * 6, name + " shadow volume indices");
    if (faces > 0 && (!s->volumevertices || !s->volumeindices))
        return r.FailAfter("scene", 35, "out of memory for the shadow tables");
    for (int64_t q = 0; q < faces * 3; ++q) {
        const int32_t c = (int32_t)(4 * q);
        s->volumeindices[2 * q] = {{c, c + 1, c + 2}};
        s->volumeindices[2 * q + 1] = {{c + 2, c + 3, c}};
    }
    s->volumeindexbuffer =
        MakeBuffer(GL_ELEMENT_ARRAY_BUFFER_ARB, s->volumeindices, faces * 72, GL_DYNAMIC_DRAW_ARB);
    s->volumevertexbuffer = MakeBuffer(GL_ARRAY_BUFFER_ARB, nullptr, 0, GL_DYNAMIC_DRAW_ARB);
    s->volumelength = 1000.0f;
    return true;
}

void DeriveObjectBuffers(_3DV_SCENE* s) {
    for (int i = 0; i < s->objectcount; ++i) {
        _3DV_OBJECT& o = s->objects[i];
        const bool textured = s->materials[o.material].textured;
        o.vertexbuffer = MakeBuffer(GL_ARRAY_BUFFER_ARB, o.vertices, (int64_t)o.vertexcount * 12,
                                    GL_STATIC_DRAW_ARB);
        o.indexbuffer = MakeBuffer(GL_ELEMENT_ARRAY_BUFFER_ARB, o.faces, (int64_t)o.facecount * 12,
                                   GL_STATIC_DRAW_ARB);
        o.normalbuffer = MakeBuffer(GL_ARRAY_BUFFER_ARB, o.hasnormals ? o.normals : nullptr,
                                    (int64_t)o.vertexcount * 12, GL_STATIC_DRAW_ARB);
        o.uvbuffer = MakeBuffer(GL_ARRAY_BUFFER_ARB, o.hasuv && textured ? o.uvs : nullptr,
                                (int64_t)o.vertexcount * 8, GL_STATIC_DRAW_ARB);
    }
}

// ---- Writing ---------------------------------------------------------------------

// Ids written for the scene, each material, each object, each light, in
// order; the conditional arrays of objects and lights follow their lists.
const uint8_t kSceneIds[] = {87, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 84, 90};
const uint8_t kMaterialIds[] = {12, 13, 14, 15, 16, 17, 18, 19, 20, 92, 93, 94, 21,
                                22, 23, 24, 25, 26, 82, 27, 28, 29, 30, 31, 32};
const uint8_t kObjectIds[] = {33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46,
                              88, 89, 83, 47, 48, 49, 91, 95, 96, 97, 98, 59, 60, 61,
                              62, 63, 64, 65, 66, 67, 68, 69, 50, 51, 52, 99, 86};
const uint8_t kLightIds[] = {72, 73, 74, 75, 76, 77, 78};

struct Writer {
    const _3DV_SCENE* scene;
    std::string bytes;
    int chunks = 0;

    void I32(int32_t v) {
        const uint8_t b[4] = {(uint8_t)v, (uint8_t)(v >> 8), (uint8_t)(v >> 16),
                              (uint8_t)(v >> 24)};
        bytes.append((const char*)b, 4);
    }
    void Chunk(int type, int id, int32_t count, int32_t index, const void* payload) {
        const int32_t size = count * kElementSize[type];
        bytes += "Z!";
        bytes += (char)type;
        bytes += (char)id;
        I32(count);
        I32(size);
        I32(0);
        I32(index);
        if (size > 0) bytes.append((const char*)payload, (size_t)size);
        chunks++;
    }
    // One chunk of the table; arrays carry `count` entries.
    void Field(int id, int index, int32_t count = 1) {
        const ChunkDef& d = *FindChunk(id);
        const uint8_t* field = Target(scene, d, index);
        if (d.kind == kArray) {
            const void* table = *(void* const*)field;
            Chunk(d.type, id, table ? count : 0, d.owner == kScene ? 0 : index, table);
        } else {
            Chunk(d.type, id, 1, d.owner == kScene ? 0 : index, field);
        }
    }
};

// Entries of an object's array chunk, from the count field that goes with it.
int32_t ObjectArrayCount(const _3DV_OBJECT& o, int id) {
    switch (id) {
    case 50:
        return o.stripcount;
    case 51:
    case 53:
    case 54:
    case 55:
        return o.vertexcount;
    case 56:
        return o.positionkeycount;
    case 57:
        return o.rotationkeycount;
    case 58:
        return o.scalekeycount;
    default:
        return o.facecount;
    }
}

} // namespace

int SceneElementSize(int type) {
    return type >= 0 && type < SCENE_ELEM_TYPES ? kElementSize[type] : 0;
}

int LoadScene(_3DV_SCENE* scene, const char* file) {
    if (!file) file = "";
    LogLine(std::string("[3dv] load: ") + file);
    errClear();
    Reader r;
    r.scene = scene;
    r.file = file;
    // Scene files are plain disk files, never packed.
    if (SYS_FileReadWholeDisk(file, &r.bytes) != 0) {
        const int code = errGetLastError();
        LogLine(std::string("File (") + file + ") not found.");
        errSetLastErrorEx(code, file);
        return -1;
    }
    if (!glGenBuffersARB || !glBindBufferARB || !glBufferDataARB) {
        r.error = "scene file " + r.file + ": no GL vertex-buffer functions to load it into";
    } else if (ReadChunks(r) && CheckScene(r) && SceneCheckValues(scene, r.file, &r.error) &&
               DeriveCameraEase(r) && DeriveFaceTables(r) && DeriveShadowTables(r)) {
        for (int i = 0; i < scene->materialcount; ++i)
            scene->materials[i].bpp = 24;
        DeriveObjectBuffers(scene);
        return 0;
    }
    FreeScene(scene);
    LogLine("[3dv] " + r.error);
    errSetLastErrorEx(SYS_ERR_RANGE, r.error.c_str());
    return -1;
}

std::string SceneFileBytes(const _3DV_SCENE* scene) {
    Writer w;
    w.scene = scene;
    // Chunk 87 holds the number of chunks this call writes; it is known
    // before writing, so count first.
    int32_t chunks =
        (int32_t)(std::size(kSceneIds) + scene->materialcount * std::size(kMaterialIds) +
                  scene->objectcount * std::size(kObjectIds) + SCENE_LIGHTS * std::size(kLightIds));
    for (int i = 0; scene->objects && i < scene->objectcount; ++i) {
        const _3DV_OBJECT& o = scene->objects[i];
        chunks += (o.hascolors != 0) + (o.hasuv != 0) + (o.hasnormals != 0) +
                  (o.positionkeycount > 0) + (o.rotationkeycount > 0) + (o.scalekeycount > 0);
    }
    chunks += (scene->campositioncount > 0) + (scene->camtargetcount > 0);
    for (const _3DV_LIGHT& l : scene->lights)
        chunks += l.positionkeycount > 0;

    const uint8_t version[2] = {1, 2};
    for (uint8_t id : kSceneIds) {
        if (id == 87)
            w.Chunk(SCENE_ELEM_INT, 87, 1, 0, &chunks);
        else if (id == 1 || id == 2)
            w.Chunk(SCENE_ELEM_UBYTE, id, 1, 0, &version[id - 1]);
        else
            w.Field(id, 0);
    }
    for (int i = 0; scene->materials && i < scene->materialcount; ++i)
        for (uint8_t id : kMaterialIds)
            w.Field(id, i);
    for (int i = 0; scene->objects && i < scene->objectcount; ++i) {
        const _3DV_OBJECT& o = scene->objects[i];
        // The edge table goes with every object: one made in memory without
        // it gets it computed from its faces, so the shadow pass has it
        // when the file is read back.
        std::vector<_3DV_TRIPLE> neighbours;
        const _3DV_FACE* faces = o.origfaces ? o.origfaces : o.faces;
        if (!o.neighbours && faces && o.facecount > 0) {
            neighbours.resize((size_t)o.facecount);
            SceneComputeNeighbours(faces, o.facecount, neighbours.data());
        }
        for (uint8_t id : kObjectIds) {
            if (id == 86 && !neighbours.empty())
                w.Chunk(SCENE_ELEM_FACE, 86, o.facecount, i, neighbours.data());
            else
                w.Field(id, i, ObjectArrayCount(o, id));
        }
        const bool more[] = {o.hascolors != 0,       o.hasuv != 0,           o.hasnormals != 0,
                             o.positionkeycount > 0, o.rotationkeycount > 0, o.scalekeycount > 0};
        for (int k = 0; k < 6; ++k)
            if (more[k]) w.Field(53 + k, i, ObjectArrayCount(o, 53 + k));
    }
    if (scene->campositioncount > 0) w.Field(70, 0, scene->campositioncount);
    if (scene->camtargetcount > 0) w.Field(71, 0, scene->camtargetcount);
    for (int l = 0; l < SCENE_LIGHTS; ++l) {
        for (uint8_t id : kLightIds)
            w.Field(id, l);
        if (scene->lights[l].positionkeycount > 0)
            w.Field(79, l, scene->lights[l].positionkeycount);
    }
    return w.bytes;
}

int SceneWriteWhole(const char* file, const std::string& bytes) {
    errClear();
    const std::string name = file ? file : "";
    const std::string part = name + ".part";
    FILE* f = name.empty() ? nullptr : std::fopen(part.c_str(), "wb");
    bool ok = f && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    if (f && std::fclose(f) != 0) ok = false;
    if (ok && std::rename(part.c_str(), name.c_str()) != 0) ok = false;
    if (!ok) {
        if (f) std::remove(part.c_str());
        errSetLastErrorEx(SYS_ERR_CREATE, name.c_str());
        return -1;
    }
    return 0;
}

int SaveScene(const _3DV_SCENE* scene, const char* file) {
    return SceneWriteWhole(file, SceneFileBytes(scene));
}

int ExportSceneGeometry(const _3DV_SCENE* scene, const char* base) {
    const std::string name = base ? base : "";
    std::string v, f;
    char line[160];
    for (int i = 0; scene->objects && i < scene->objectcount; ++i) {
        const _3DV_OBJECT& o = scene->objects[i];
        const std::string head = SceneString(o.name) + "\n \n";
        v += head;
        f += head;
        for (int k = 0; o.vertices && k < o.vertexcount; ++k) {
            std::snprintf(line, sizeof line, "%d %.4f %.4f %.4f\n", k, o.vertices[k].x,
                          o.vertices[k].y, o.vertices[k].z);
            v += line;
        }
        for (int k = 0; o.faces && k < o.facecount; ++k) {
            std::snprintf(line, sizeof line, "%d %" PRId32 " %" PRId32 " %" PRId32 "\n", k,
                          o.faces[k].a, o.faces[k].b, o.faces[k].c);
            f += line;
        }
    }
    if (SceneWriteWhole((name + "v").c_str(), v) != 0) return -1;
    return SceneWriteWhole((name + "f").c_str(), f);
}
