// Model import; see scene_import.h.
//
// The library reads the model with its real-time preset (triangulation,
// smooth normals where the model has none, identical vertices joined,
// degenerate and invalid data found, meshes sorted by primitive type, large
// meshes split below the engine's table limit) and its own validation of
// what it built. Then the node tree is walked once, iteratively and with a
// bound on its depth: each placed mesh becomes an object whose vertices are
// the mesh's under the node's global transform (the file's rest transforms,
// not a frame of the animation), turned into Z-up and scaled.
//
// Animation: a node that moves, or whose ancestor moves, gets one position
// key per distinct frame of the key times of those nodes' channels. The key
// is how far the object's centre has moved from where the rest transform
// puts it, since the engine adds a track's value to the baked vertices. The
// node's global rotation at each key is kept in the rotation track, which
// the engine carries but does not play; a node whose rotation or scale
// changes is named in a warning. Channel keys are evaluated with a binary
// search (linear between position and scale keys, spherical between
// rotations) and clamp at both ends.
//
// Textures: a material's diffuse (or base colour) texture is looked for as
// an embedded picture first, then as a file beside the model (by its path,
// then by its bare name). A picture the texture loader recognises and reads
// is copied byte for byte under a plain file name; an embedded uncompressed
// picture is written as a 32-bit TGA. A picture that cannot be found or
// read is named in a warning and the material is drawn untextured.
// The library's texture coordinates count v up from the picture's bottom
// row; the texture loader keeps the file's first (top) row at v = 0, so v
// is turned over.
#include "engine3d/scene_import.h"

#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <unordered_map>

#include <assimp/Importer.hpp>
#include <assimp/material.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include "base/mem.h"
#include "engine3d/scene_file.h"
#include "tl/tl.h"

namespace {

// A library tick t becomes frame t / ticksPerSecond * 30, rounded; at 25 ticks per second, tick 50
// becomes frame 60.
constexpr float kFramesPerSecond = 30.0f;
constexpr float kPi = 3.14159265358979f;
// Counted from the root at depth 0; Run refuses a node deeper than this rather than following it.
constexpr int kMaxDepth = 1000;                   // node tree depth
constexpr int kMaxNodes = 1000000;                // nodes of the tree
// Given to the library's split step for both vertices and triangles, so one library mesh may
// arrive as several meshes and so as several objects.
constexpr int kMeshLimit = 500000;                // vertices and faces of one mesh after splitting
constexpr double kMaxFrame = 1.0e8;               // key times beyond this many frames are refused
// Set as both the soft and the hard RLIMIT_AS in the child only, so a read that needs more fails
// in the child and the caller reports it.
constexpr rlim_t kImportMemory = (rlim_t)8 << 30; // address space of the reading process

// ---- What the scene is built from -------------------------------------------------

struct ObjectData {
    // One entry per library mesh vertex, already under the node's rest transform and in scene
    // axes; index i here is vertex i of the mesh, which is what the faces name.
    std::vector<_3DV_VECTOR> v, n;
    // Empty when the mesh has no first texture-coordinate set; the same holds for colors. Object
    // then gives the object null pointers.
    std::vector<_3DV_TEXTCOORD> uv;
    std::vector<_3DV_RGB> colors;
    // Triangles only, keeping the mesh's own vertex indices.
    std::vector<_3DV_FACE> f;
    // One entry per face, from SceneComputeNeighbours, so the object's edge table has facecount
    // entries.
    std::vector<_3DV_TRIPLE> neighbours;
    // One key per frame from KeyTimes for a moving node, empty otherwise; a position is the offset
    // of the object's centre from its rest place.
    std::vector<_3DV_KEYVECTOR> positions;
    // Same frames as positions; each holds the node's global rotation as w, x, y, z.
    std::vector<_3DV_KEYQUAT> rotations;
};

// A picture the scene names: where its bytes come from and the name it
// gets beside the scene.
struct TextureOut {
    std::string name;  // as the scene refers to it
    std::string bytes; // what is written
};

// Owns every table the finished scene points into: the _3DV_ structs keep raw pointers into these
// containers' buffers.
struct Imported {
    _3DV_SCENE scene{};
    std::vector<_3DV_MATERIAL> materials;
    std::vector<_3DV_OBJECT> objects;
    // A deque, so pushing a new object's data leaves the buffers of earlier objects where their
    // pointers expect them.
    std::deque<ObjectData> data;
    std::vector<_3DV_KEYVECTOR> eye, target;
    // A deque for the same reason: each moving light's positionkeys points into one element.
    std::deque<std::vector<_3DV_KEYVECTOR>> lightKeys;
    // Pictures to write beside the scene; the scene itself only names them.
    std::vector<TextureOut> textures;

    // Takes the buffers' addresses at the time of the call, so it belongs after the last push into
    // materials, objects, eye and target; a later push could move a buffer away from the stored
    // pointer.
    const _3DV_SCENE& Finish() {
        scene.materialcount = (int32_t)materials.size();
        scene.materials = materials.data();
        scene.objectcount = (int32_t)objects.size();
        scene.objects = objects.data();
        scene.campositioncount = (int32_t)eye.size();
        scene.campositions = eye.data();
        scene.camtargetcount = (int32_t)target.size();
        scene.camtargets = target.data();
        return scene;
    }
};

// Why an import stops: the message, thrown from deep in the walk.
struct Refusal {
    std::string text;
};

// Throwing lets a check deep inside Object, KeyTimes, Camera or Lights end the whole import; Build
// catches it and puts the model's name in front.
[[noreturn]] void Refuse(const std::string& text) {
    throw Refusal{text};
}

std::string NameOf(const aiString& s, const std::string& fallback) {
    // Cut to MAXLEN - 1 characters so the name fits a scene string; an empty library name gets the
    // fallback, such as "mesh3".
    const std::string name(s.C_Str(), std::min<size_t>(s.length, MAXLEN - 1));
    return name.empty() ? fallback : name;
}

bool Finite(const aiVector3D& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

bool FiniteMatrix(const aiMatrix4x4& m) {
    // The sixteen floats a1 to d4 lie one after another, so they are scanned as an array.
    const float* p = &m.a1;
    for (int i = 0; i < 16; ++i)
        if (!std::isfinite(p[i])) return false;
    return true;
}

// ---- Animation ------------------------------------------------------------------------

template <typename Key> size_t Segment(const Key* keys, unsigned count, double t) {
    // First key later than t (keys in time order; other orders still give
    // an index inside the table).
    size_t lo = 0, hi = count;
    // With key times 0, 10 and 20: t = 5 ends with lo = 1, t = 10 with lo = 2 (a key at exactly t
    // counts as earlier), t = -1 with 0 and t = 30 with 3.
    while (lo < hi) {
        const size_t mid = (lo + hi) / 2;
        if (keys[mid].mTime <= t)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

// The value of a key track at time t: the rest value without keys, the first
// or last key outside them, else `blend` between the two keys around t.
template <typename Key, typename Value, typename Blend>
Value KeyAt(const Key* keys, unsigned count, double t, const Value& rest, Blend blend) {
    // A track with no keys, or a null table, keeps the rest value, so a channel that animates only
    // position leaves the node's own rotation and scale.
    if (count == 0 || !keys) return rest;
    const size_t i = Segment(keys, count, t);
    // Before the first key and after the last the value holds still; nothing is extrapolated.
    if (i == 0) return keys[0].mValue;
    if (i >= count) return keys[count - 1].mValue;
    const Key &a = keys[i - 1], &b = keys[i];
    const double span = b.mTime - a.mTime;
    // u is how far t lies from a to b: keys at 0 and 10 with t = 5 give u = 0.5. Two keys at the
    // same time give span 0 and u = 0, the earlier key's value.
    return blend(a.mValue, b.mValue, span > 0 ? (float)((t - a.mTime) / span) : 0.0f);
}

aiVector3D VectorAt(const aiVectorKey* keys, unsigned count, double t, const aiVector3D& rest) {
    // Straight linear blend, used for both position and scale tracks.
    return KeyAt(keys, count, t, rest,
                 [](const aiVector3D& a, const aiVector3D& b, float u) { return a + (b - a) * u; });
}

aiQuaternion QuatAt(const aiQuatKey* keys, unsigned count, double t, const aiQuaternion& rest) {
    return KeyAt(keys, count, t, rest, [](const aiQuaternion& a, const aiQuaternion& b, float u) {
        aiQuaternion out;
        aiQuaternion::Interpolate(out, a, b, u);
        // Normalised so a matrix built from the result carries no scale of its own.
        return out.Normalize();
    });
}

// Carries one import from the library's scene into an Imported. Run fills parent and channels
// first; every transform, key-time and movement query reads those maps, so objects, camera and
// lights are built only after Run's tree walk.
struct Walk {
    const aiScene* scene = nullptr;
    SceneImportOptions options;
    // Owned by the caller; counts, frame range and warnings go straight into it.
    SceneImportReport* report = nullptr;
    std::string model; // for messages
    // Directory that texture paths from materials are looked up under.
    std::string modelDir;
    bool writeTextures = true;
    // Child to parent, filled during Run's walk; the root has no entry, which is where the upward
    // loops of Global, KeyTimes and Moves stop.
    std::unordered_map<const aiNode*, const aiNode*> parent;
    // Keyed by node name: every node with that name reads the same channel, and a second channel
    // for a name is dropped by emplace.
    std::unordered_map<std::string, const aiNodeAnim*> channels; // of the first animation
    // Replaced by the animation's own rate when that is finite and positive.
    double ticksPerSecond = 25;
    Imported out;
    // So a material named by many meshes is converted once and shares one scene index.
    std::map<unsigned, int> materialIndex; // library material -> scene material
    std::set<std::string> objectNames, textureNames;
    // Remembers failures too, as an empty name, so a missing or unreadable picture is read and
    // warned about once.
    std::map<std::string, std::string> textureBySource; // source -> name given
    std::set<std::string> warned;
    std::vector<std::string> turning; // nodes that turn or scale in the animation

    void Warn(const std::string& text) {
        // A warning text already given is dropped, so a problem repeated across meshes is reported
        // once.
        if (warned.insert(text).second) report->warnings.push_back(text);
    }

    // ---- Axes -----------------------------------------------------------------------

    _3DV_VECTOR Point(const aiVector3D& p) const {
        // Scale first, then the turn from Y-up to Z-up: with scale 2, model point (1, 2, 3)
        // becomes (2, -6, 4).
        const aiVector3D s = p * options.scale;
        if (options.upZ) return {s.x, s.y, s.z};
        return {s.x, 0.0f - s.z, s.y}; // no negative zero
    }
    _3DV_VECTOR Direction(const aiVector3D& d) const {
        // The same turn as Point without the scale, for normals and light directions, which must
        // stay unit length.
        if (options.upZ) return {d.x, d.y, d.z};
        return {d.x, 0.0f - d.z, d.y};
    }

    // ---- Transforms -----------------------------------------------------------------

    aiMatrix4x4 Local(const aiNode* node, double t) const {
        // No channel for the node, or t < 0, gives the node's rest matrix; otherwise the rest
        // matrix is split into scale, rotation and position so each track replaces only its own
        // part.
        const auto c = channels.find(node->mName.C_Str());
        if (c == channels.end() || t < 0) return node->mTransformation;
        const aiNodeAnim* ch = c->second;
        aiVector3D scaling, position;
        aiQuaternion rotation;
        node->mTransformation.Decompose(scaling, rotation, position);
        position = VectorAt(ch->mPositionKeys, ch->mNumPositionKeys, t, position);
        rotation = QuatAt(ch->mRotationKeys, ch->mNumRotationKeys, t, rotation);
        scaling = VectorAt(ch->mScalingKeys, ch->mNumScalingKeys, t, scaling);
        // Rebuilt from the three parts: scale, then rotation, then translation.
        return aiMatrix4x4(scaling, rotation, position);
    }

    // The node's global transform at tick t, or its rest transform for t < 0.
    aiMatrix4x4 Global(const aiNode* node, double t) const {
        // Built from the node upward, each step putting the parent's local matrix on the left,
        // which gives root * ... * parent * node. Before Run fills the parent map only the node's
        // own matrix would be used.
        aiMatrix4x4 m;
        for (const aiNode* n = node; n; n = Parent(n))
            m = Local(n, t) * m;
        return m;
    }

    const aiNode* Parent(const aiNode* node) const {
        const auto p = parent.find(node);
        return p == parent.end() ? nullptr : p->second;
    }

    // Frames at which the node or one of its ancestors has a key, in ticks.
    std::vector<double> KeyTimes(const aiNode* node) const {
        // Keyed by rounded frame, so ticks that land on the same frame make one key; emplace keeps
        // the first tick seen, walking the node's own channel before its ancestors' and position
        // keys before rotation and scale. At 25 ticks per second, ticks 24.8 and 25 both round to
        // frame 30.
        std::map<long long, double> frames;
        for (const aiNode* n = node; n; n = Parent(n)) {
            const auto c = channels.find(n->mName.C_Str());
            if (c == channels.end()) continue;
            const aiNodeAnim* ch = c->second;
            auto take = [&](double tick) {
                // Same formula as Frame, so the ticks returned give distinct frame numbers there.
                const double frame = tick / ticksPerSecond * kFramesPerSecond;
                if (!std::isfinite(frame) || std::fabs(frame) > kMaxFrame)
                    Refuse("node \"" + NameOf(n->mName, "?") + "\": a key at tick " +
                           std::to_string(tick) + " lies outside the frames a track holds");
                frames.emplace(std::llround(frame), tick);
            };
            for (unsigned k = 0; ch->mPositionKeys && k < ch->mNumPositionKeys; ++k)
                take(ch->mPositionKeys[k].mTime);
            for (unsigned k = 0; ch->mRotationKeys && k < ch->mNumRotationKeys; ++k)
                take(ch->mRotationKeys[k].mTime);
            for (unsigned k = 0; ch->mScalingKeys && k < ch->mNumScalingKeys; ++k)
                take(ch->mScalingKeys[k].mTime);
            // Checked after each channel, so the limit applies to the running total over the node
            // and the ancestors walked so far.
            if (frames.size() > SCENE_MAX_TABLE)
                Refuse("node \"" + NameOf(node->mName, "?") + "\": its animation has more than " +
                       std::to_string(SCENE_MAX_TABLE) + " keys");
        }
        // The map is ordered by frame, so the ticks come out in time order.
        std::vector<double> ticks;
        for (const auto& f : frames)
            ticks.push_back(f.second);
        return ticks;
    }

    int32_t Frame(double tick) const {
        return (int32_t)std::llround(tick / ticksPerSecond * kFramesPerSecond);
    }

    void TakeFrame(int32_t frame) {
        // The first frame seen sets both ends; after that they only widen. The animated flag tells
        // this first call apart from a report whose range is already 0 to 0.
        if (report->firstFrame == 0 && report->lastFrame == 0 && !animated) {
            report->firstFrame = report->lastFrame = frame;
        } else {
            report->firstFrame = std::min(report->firstFrame, frame);
            report->lastFrame = std::max(report->lastFrame, frame);
        }
        animated = true;
    }
    bool animated = false;

    // ---- Materials and textures -------------------------------------------------------

    static _3DV_RGB Colour(const aiMaterial* m, const char* key, unsigned type, unsigned index,
                           _3DV_RGB fallback) {
        // A missing key gives the fallback; each channel is held to 0..1, a non-finite one becomes
        // 0, and alpha is dropped.
        aiColor4D c;
        if (m->Get(key, type, index, c) != AI_SUCCESS) return fallback;
        auto clamp = [](float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f; };
        return {clamp(c.r), clamp(c.g), clamp(c.b)};
    }

    // A plain file name for a picture: letters, digits, '.', '-' and '_'
    // only, not taken yet, at most 200 characters.
    std::string FreeTextureName(std::string base) {
        // Other characters become '_', so "my tex.png" gives "my_tex.png"; an empty name or one
        // starting with '.' gets "texture" in front, so ".png" becomes "texture.png".
        for (char& c : base)
            if (!std::isalnum((unsigned char)c) && c != '.' && c != '-' && c != '_') c = '_';
        if (base.empty() || base[0] == '.') base = "texture" + base;
        // Keeps the last 200 characters, so the extension survives the cut.
        if (base.size() > 200) base = base.substr(base.size() - 200);
        std::string name = base;
        const size_t dot = base.rfind('.');
        const std::string stem = dot == std::string::npos ? base : base.substr(0, dot);
        const std::string ext = dot == std::string::npos ? "" : base.substr(dot);
        // A taken name gets a number before its extension: the second "my_tex.png" becomes
        // "my_tex_2.png", the third "my_tex_3.png".
        for (int k = 2; textureNames.count(name); ++k)
            name = stem + "_" + std::to_string(k) + ext;
        textureNames.insert(name);
        return name;
    }

    // True when the texture loader reads the bytes.
    static bool Readable(const std::string& bytes) {
        // The codecs take an int length, so larger inputs are turned down before the cast.
        if (bytes.empty() || bytes.size() > (size_t)INT32_MAX) return false;
        const uint8_t* p = (const uint8_t*)bytes.data();
        // The first codec whose detect returns 0 decides: if its read fails, no later codec is
        // tried.
        for (const txCodec* c = txGetCodecs(); c && c->name; ++c) {
            if (!c->detect || !c->read || c->detect(p, (int)bytes.size()) != 0) continue;
            txBitmap* image = c->read(p, (int)bytes.size());
            if (!image) return false;
            // The decoded image only proves the bytes load and is freed at once; the bytes are
            // written unchanged.
            txFree(&image);
            return true;
        }
        return false;
    }

    // The 18-byte header carries width and height as little-endian 16-bit values, and each texel
    // goes out as blue, green, red, alpha, the order the TGA format stores.
    static std::string Tga(const aiTexture* t) {
        std::string b(18, '\0');
        b[2] = 2; // uncompressed true colour
        b[12] = (char)(t->mWidth & 255);
        b[13] = (char)(t->mWidth >> 8);
        b[14] = (char)(t->mHeight & 255);
        b[15] = (char)(t->mHeight >> 8);
        b[16] = 32;
        b[17] = 0x28; // 8 alpha bits, first row at the top
        // Texels run row by row from pcData, and the descriptor byte keeps row 0 at the top.
        for (size_t i = 0; i < (size_t)t->mWidth * t->mHeight; ++i) {
            const aiTexel& x = t->pcData[i];
            b += (char)x.b;
            b += (char)x.g;
            b += (char)x.r;
            b += (char)x.a;
        }
        return b;
    }

    static bool ReadFile(const std::string& path, std::string* bytes) {
        struct stat st;
        // Only regular files are read; a directory or device of that name counts as not found.
        if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
        std::ifstream in(path, std::ios::binary);
        if (!in) return false;
        bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        // Reaching end of file sets failbit, not badbit, so a complete read returns true.
        return !in.bad();
    }

    // The name the scene gives the material's picture, or "" when it has
    // none the engine can use.
    std::string Texture(const aiMaterial* m, const std::string& material) {
        // Diffuse first, base colour only when no diffuse texture is set; only texture index 0 is
        // used.
        aiString path;
        if (m->GetTexture(aiTextureType_DIFFUSE, 0, &path) != AI_SUCCESS &&
            m->GetTexture(aiTextureType_BASE_COLOR, 0, &path) != AI_SUCCESS)
            return "";
        const std::string source = path.C_Str();
        if (source.empty()) return "";
        const auto known = textureBySource.find(source);
        if (known != textureBySource.end()) return known->second;
        std::string bytes, base;
        // A path that names no embedded picture gives null and is looked up on disk instead.
        const aiTexture* embedded = scene->GetEmbeddedTexture(path.C_Str());
        if (embedded) {
            const std::string hint(
                embedded->achFormatHint,
                strnlen(embedded->achFormatHint, sizeof embedded->achFormatHint));
            if (!embedded->pcData) {
                Warn("material \"" + material + "\": its embedded texture holds no picture");
            } else if (embedded->mHeight == 0) {
                bytes.assign((const char*)embedded->pcData, embedded->mWidth);
                // Named after the scene, so scene "house" with a png hint gives
                // "house_texture.png"; FreeTextureName numbers later ones "house_texture_2.png"
                // and so on.
                base = options.sceneName + "_texture." + (hint.empty() ? "img" : hint);
            } else if (embedded->mWidth <= 65536 && embedded->mHeight <= 65536 &&
                       (size_t)embedded->mWidth * embedded->mHeight <= (1u << 26)) {
                bytes = Tga(embedded);
                base = options.sceneName + "_texture.tga";
            }
        } else {
            std::string rel = source;
            // Backslash paths are turned into slashes before the bare name is split off.
            std::replace(rel.begin(), rel.end(), '\\', '/');
            const size_t slash = rel.rfind('/');
            base = slash == std::string::npos ? rel : rel.substr(slash + 1);
            // First the path as given (absolute, or relative to the model), then the bare name
            // beside the model: maps\wood.jpg tries DIR/maps/wood.jpg, then DIR/wood.jpg.
            const std::string tries[] = {rel[0] == '/' ? rel : modelDir + "/" + rel,
                                         modelDir + "/" + base};
            bool found = false;
            // The first path that reads wins; later ones are not tried.
            for (const std::string& p : tries)
                if (!found && ReadFile(p, &bytes)) found = true;
            if (!found) {
                Warn("material \"" + material + "\": texture " + source +
                     " not found beside the model; drawn without it");
                textureBySource[source] = "";
                return "";
            }
        }
        if (!Readable(bytes)) {
            // An empty file found on disk is dropped without a warning; an embedded picture always
            // gets one.
            if (!bytes.empty() || embedded)
                Warn("material \"" + material + "\": texture " + source +
                     " is not a picture the texture loader reads; drawn without it");
            textureBySource[source] = "";
            return "";
        }
        // Only a picture that decodes gets a name and is queued for writing.
        const std::string name = FreeTextureName(base);
        out.textures.push_back({name, std::move(bytes)});
        textureBySource[source] = name;
        return name;
    }

    // Converts a library material the first time a mesh names it and returns its scene index; an
    // index the model lacks, or a table past SCENE_MAX_MATERIALS, ends the import.
    int Material(unsigned index) {
        const auto known = materialIndex.find(index);
        if (known != materialIndex.end()) return known->second;
        if (index >= scene->mNumMaterials || !scene->mMaterials[index])
            Refuse("material " + std::to_string(index) +
                   " is named by a mesh but not in the model");
        if (out.materials.size() >= SCENE_MAX_MATERIALS)
            Refuse("the model has more than " + std::to_string(SCENE_MAX_MATERIALS) +
                   " materials, the most a scene holds");
        const aiMaterial* m = scene->mMaterials[index];
        aiString libraryName;
        m->Get(AI_MATKEY_NAME, libraryName);
        const std::string name = NameOf(libraryName, "material" + std::to_string(index));
        _3DV_MATERIAL mat{};
        SetSceneString(&mat.name, name);
        // Diffuse falls back to light grey, 0.8, when the material gives none.
        mat.diffuse = Colour(m, AI_MATKEY_COLOR_DIFFUSE, {0.8f, 0.8f, 0.8f});
        aiColor4D base;
        // A material with a base colour but no diffuse colour takes the base colour instead.
        if (m->Get(AI_MATKEY_BASE_COLOR, base) == AI_SUCCESS &&
            m->Get(AI_MATKEY_COLOR_DIFFUSE, base) != AI_SUCCESS)
            mat.diffuse = Colour(m, AI_MATKEY_BASE_COLOR, mat.diffuse);
        // Missing ambient is a fifth of the diffuse: diffuse (0.8, 0.5, 0) gives ambient (0.16,
        // 0.1, 0).
        mat.ambient = Colour(m, AI_MATKEY_COLOR_AMBIENT,
                             {mat.diffuse.r * 0.2f, mat.diffuse.g * 0.2f, mat.diffuse.b * 0.2f});
        mat.specular = Colour(m, AI_MATKEY_COLOR_SPECULAR, {0, 0, 0});
        float shine = 0;
        if (m->Get(AI_MATKEY_SHININESS, shine) != AI_SUCCESS || !std::isfinite(shine)) shine = 0;
        // Shininess is held to 0..128 and its fraction dropped: 40.7 becomes 40.
        mat.shine = (int32_t)std::clamp(shine, 0.0f, 128.0f);
        float opacity = 1;
        if (m->Get(AI_MATKEY_OPACITY, opacity) != AI_SUCCESS || !std::isfinite(opacity))
            opacity = 1;
        opacity = std::clamp(opacity, 0.0f, 1.0f);
        mat.constantalpha = opacity;
        // Opacity 0.25 gives constantalpha 0.25, transparency 0.75 and blend mode 2; an opaque
        // material keeps transparency and blend at 0 from the zeroed struct.
        if (opacity < 1) {
            mat.transparency = 1 - opacity;
            mat.blend = 2;
        }
        // Fixed values for what the library's materials do not carry: no tiling, 24 bpp, filter
        // mode 3, lit, white environment colour.
        mat.utile = mat.vtile = 1;
        mat.bpp = 24;
        mat.magtype = 3;
        mat.receivelight = 1;
        mat.envcolor = {1, 1, 1};
        mat.envalpha = 1;
        // Done last, so a texture warning can name the material; a picture that fails leaves the
        // material untextured rather than ending the import.
        const std::string texture = Texture(m, name);
        if (!texture.empty()) {
            SetSceneString(&mat.texturename, texture);
            mat.textured = 1;
        }
        out.materials.push_back(mat);
        // Cached so later meshes with the same library material reuse this index.
        materialIndex[index] = (int)out.materials.size() - 1;
        return (int)out.materials.size() - 1;
    }

    // ---- Objects ----------------------------------------------------------------------

    std::string FreeObjectName(std::string name) {
        // Names over 240 characters are cut with a warning; a name already used gets "#2", "#3"
        // and so on, so two nodes called "Cube" become "Cube" and "Cube#2".
        if (name.size() > 240) {
            Warn("name \"" + name + "\" is longer than a scene name; cut to 240 characters");
            name.resize(240);
        }
        std::string unique = name;
        for (int k = 2; objectNames.count(unique); ++k)
            unique = name + "#" + std::to_string(k);
        objectNames.insert(unique);
        return unique;
    }

    // Turns one mesh placed by a node into one scene object. A bad mesh index, a face naming a
    // missing vertex, too many vertices, faces or objects, or a non-finite transform ends the
    // import; a mesh with no vertices or no triangles makes no object. moves says whether the node
    // or an ancestor has a channel.
    void Object(const aiNode* node, unsigned meshIndex, bool moves) {
        if (meshIndex >= scene->mNumMeshes || !scene->mMeshes[meshIndex])
            Refuse("node \"" + NameOf(node->mName, "?") + "\" places mesh " +
                   std::to_string(meshIndex) + ", which the model does not hold");
        const aiMesh* mesh = scene->mMeshes[meshIndex];
        const std::string nodeName = NameOf(node->mName, "node");
        const std::string meshName = NameOf(mesh->mName, "mesh" + std::to_string(meshIndex));
        const std::string where = "mesh \"" + meshName + "\"";
        // Such a mesh is left out without a warning and adds nothing to the report.
        if (!mesh->mVertices || mesh->mNumVertices == 0 || !mesh->mFaces) return;
        if (mesh->mNumBones > 0)
            Warn(where + ": skinned to " + std::to_string(mesh->mNumBones) +
                 " bones; the scene holds it in its rest pose");
        if (mesh->mNumAnimMeshes > 0)
            Warn(where + ": " + std::to_string(mesh->mNumAnimMeshes) +
                 " morph targets are not held by the scene");
        if (mesh->GetNumUVChannels() > 1)
            Warn(where + ": texture coordinate sets after the first are not used");
        if (mesh->mNumVertices > SCENE_MAX_TABLE || mesh->mNumFaces > SCENE_MAX_TABLE)
            Refuse(where + ": " + std::to_string(mesh->mNumVertices) + " vertices and " +
                   std::to_string(mesh->mNumFaces) + " faces; an object holds at most " +
                   std::to_string(SCENE_MAX_TABLE) + " of each");

        ObjectData d;
        int skipped = 0;
        for (unsigned i = 0; i < mesh->mNumFaces; ++i) {
            const aiFace& f = mesh->mFaces[i];
            // Points and lines, index counts other than 3, are counted and left out; polygons
            // arrive here already split into triangles by the preset.
            if (f.mNumIndices != 3 || !f.mIndices) {
                ++skipped;
                continue;
            }
            for (int k = 0; k < 3; ++k)
                if (f.mIndices[k] >= mesh->mNumVertices)
                    Refuse(where + ": face " + std::to_string(i) + " names vertex " +
                           std::to_string(f.mIndices[k]) + " of " +
                           std::to_string(mesh->mNumVertices));
            d.f.push_back({(int32_t)f.mIndices[0], (int32_t)f.mIndices[1], (int32_t)f.mIndices[2]});
        }
        if (skipped)
            Warn(where + ": " + std::to_string(skipped) +
                 " points or lines are left out (a scene holds triangles)");
        // With every face skipped there is nothing to draw, so no object is made.
        if (d.f.empty()) return;
        // Checked only for meshes that become objects, so left-out meshes do not count toward the
        // limit.
        if (out.objects.size() >= SCENE_MAX_OBJECTS)
            Refuse("the model places more than " + std::to_string(SCENE_MAX_OBJECTS) +
                   " meshes, the most objects a scene holds (at node \"" + nodeName + "\")");

        // The rest transform, t = -1: the baked vertices hold the file's rest pose, and animation
        // only adds offsets to it.
        const aiMatrix4x4 g = Global(node, -1);
        if (!FiniteMatrix(g)) Refuse("node \"" + nodeName + "\": its transform is not finite");
        // Normals use the inverse transpose of the upper 3x3, which keeps them perpendicular to
        // surfaces under uneven scale; translation plays no part.
        aiMatrix3x3 normalMatrix(g);
        normalMatrix.Inverse().Transpose();
        d.v.resize(mesh->mNumVertices);
        d.n.resize(mesh->mNumVertices);
        for (unsigned i = 0; i < mesh->mNumVertices; ++i) {
            const aiVector3D p = g * mesh->mVertices[i];
            if (!Finite(p))
                Refuse(where + ": vertex " + std::to_string(i) + " is not a finite number");
            d.v[i] = Point(p);
            aiVector3D n = mesh->mNormals ? normalMatrix * mesh->mNormals[i] : aiVector3D(0, 0, 1);
            // A zero or non-finite normal is replaced by model +Z before normalising and the axis
            // turn.
            if (!Finite(n) || n.SquareLength() <= 0) n = aiVector3D(0, 0, 1);
            d.n[i] = Direction(n.Normalize());
        }
        if (!mesh->mNormals)
            for (_3DV_VECTOR& n : d.n)
                n = {0, 0, 1};
        // Only the first coordinate set is used; v is turned over for the texture loader, so v =
        // 0.25 becomes 0.75, and a non-finite pair becomes (0, 0).
        if (mesh->mTextureCoords[0]) {
            d.uv.resize(mesh->mNumVertices);
            for (unsigned i = 0; i < mesh->mNumVertices; ++i) {
                const aiVector3D& t = mesh->mTextureCoords[0][i];
                const bool ok = std::isfinite(t.x) && std::isfinite(t.y);
                d.uv[i] = {ok ? t.x : 0, ok ? 1 - t.y : 0};
            }
        }
        if (mesh->mColors[0]) {
            d.colors.resize(mesh->mNumVertices);
            for (unsigned i = 0; i < mesh->mNumVertices; ++i) {
                const aiColor4D& c = mesh->mColors[0][i];
                auto clamp = [](float v) {
                    return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f;
                };
                // Alpha is dropped and each channel held to 0..1, a non-finite one as 0.
                d.colors[i] = {clamp(c.r), clamp(c.g), clamp(c.b)};
            }
        }
        // Sized to the face count, one neighbour triple per face.
        d.neighbours.resize(d.f.size());
        SceneComputeNeighbours(d.f.data(), (int)d.f.size(), d.neighbours.data());

        _3DV_OBJECT o{};
        // A node with one mesh, or whose name equals the mesh's, gives the node name; otherwise
        // "node.mesh", such as "Car.Wheel".
        SetSceneString(&o.name, FreeObjectName(nodeName == meshName || node->mNumMeshes == 1
                                                   ? nodeName
                                                   : nodeName + "." + meshName));
        o.material = Material(mesh->mMaterialIndex);
        o.vertexcount = (int32_t)d.v.size();
        o.facecount = (int32_t)d.f.size();
        o.hasnormals = 1;
        o.hasuv = d.uv.empty() ? 0 : 1;
        o.hascolors = d.colors.empty() ? 0 : 1;
        o.visible = 1;
        o.backfacecull = 0; // models often have open or mixed windings
        // Identity matrix: the node's transform is already baked into the vertices.
        o.matrix.m[0][0] = o.matrix.m[1][1] = o.matrix.m[2][2] = o.matrix.m[3][3] = 1;
        // Centre of the bounding box, in the model's own coordinates and in the scene's.
        aiVector3D lo = mesh->mVertices[0], hi = lo;
        // The box is taken in the mesh's own coordinates and only its centre is transformed, so
        // under a rotated node the pivot is the moved local centre, not the centre of the rotated
        // box.
        for (unsigned i = 0; i < mesh->mNumVertices; ++i) {
            const aiVector3D& p = mesh->mVertices[i];
            lo = aiVector3D(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
            hi = aiVector3D(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
        }
        const aiVector3D centre = (lo + hi) * 0.5f;
        // Rest place of that centre in scene axes; it becomes the pivot and the origin every
        // position key is measured from.
        const _3DV_VECTOR rest = Point(g * centre);
        o.pivot = rest;
        if (moves) {
            bool turns = false;
            aiVector3D restScale, restPos;
            aiQuaternion restRot;
            g.Decompose(restScale, restRot, restPos);
            // One key per distinct frame of this node's and its ancestors' channels, in time
            // order.
            for (double tick : KeyTimes(node)) {
                const aiMatrix4x4 m = Global(node, tick);
                const _3DV_VECTOR p = Point(m * centre);
                const int32_t frame = Frame(tick);
                if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
                    Refuse("node \"" + nodeName + "\": its animation leaves the finite numbers");
                // If the centre rests at (1, 0, 0) and sits at (1, 2, 0) at frame 30, the key is
                // {30, 0, 2, 0}.
                d.positions.push_back({frame, p.x - rest.x, p.y - rest.y, p.z - rest.z});
                aiVector3D s, pos;
                aiQuaternion r;
                m.Decompose(s, r, pos);
                d.rotations.push_back({frame, {r.w, r.x, r.y, r.z}});
                // The absolute dot product is 1 for the same rotation and treats q and -q alike;
                // below 0.9999, or a scale change beyond 1e-4 of the rest scale's length, marks
                // the node as turning, which only leads to a warning.
                const float dot = std::fabs(r.w * restRot.w + r.x * restRot.x + r.y * restRot.y +
                                            r.z * restRot.z);
                if (dot < 0.9999f || (s - restScale).Length() > 1e-4f * restScale.Length())
                    turns = true;
                TakeFrame(frame);
            }
            if (turns) turning.push_back(nodeName);
            // Counts are set only for a moving node; a still node keeps zero counts and null key
            // pointers.
            o.positionkeycount = (int32_t)d.positions.size();
            o.rotationkeycount = (int32_t)d.rotations.size();
        }
        // Totals over objects: a mesh placed by two nodes counts twice.
        report->faces += o.facecount;
        report->vertices += o.vertexcount;
        // Moved into the deque first, so the pointers below come from the element that stays put,
        // not from the local d.
        out.data.push_back(std::move(d));
        ObjectData& kept = out.data.back();
        o.vertices = kept.v.data();
        o.normals = kept.n.data();
        o.uvs = kept.uv.empty() ? nullptr : kept.uv.data();
        o.colors = kept.colors.empty() ? nullptr : kept.colors.data();
        // Both face pointers share one table.
        o.faces = o.origfaces = kept.f.data();
        o.neighbours = kept.neighbours.data();
        o.positionkeys = kept.positions.empty() ? nullptr : kept.positions.data();
        o.rotationkeys = kept.rotations.empty() ? nullptr : kept.rotations.data();
        // The object's pointers stay valid as out.objects grows, since they point into the deque,
        // not into this vector.
        out.objects.push_back(o);
    }

    // ---- Camera and lights ------------------------------------------------------------

    const aiNode* FindNode(const aiString& name) const {
        // The first node of that name in the tree; cameras and lights are tied to their nodes by
        // name.
        return scene->mRootNode ? scene->mRootNode->FindNode(name) : nullptr;
    }

    // True when the node or any ancestor has a channel, even one whose keys change nothing.
    bool Moves(const aiNode* node) const {
        for (const aiNode* n = node; n; n = Parent(n))
            if (channels.count(n->mName.C_Str())) return true;
        return false;
    }

    // Sets the scene's one camera from the model's first camera, or builds one that frames lo..hi
    // when the model has none or its camera has no node.
    void Camera(const _3DV_VECTOR& lo, const _3DV_VECTOR& hi) {
        const _3DV_VECTOR c = {(lo.x + hi.x) / 2, (lo.y + hi.y) / 2, (lo.z + hi.z) / 2};
        // Half the box diagonal, at least 0.001: a box from (0, 0, 0) to (2, 2, 1) has diagonal 3
        // and r = 1.5.
        const float r = std::max(1e-3f, std::sqrt((hi.x - lo.x) * (hi.x - lo.x) +
                                                  (hi.y - lo.y) * (hi.y - lo.y) +
                                                  (hi.z - lo.z) * (hi.z - lo.z)) /
                                            2);
        _3DV_SCENE& s = out.scene;
        const aiCamera* cam =
            scene->mNumCameras > 0 && scene->mCameras ? scene->mCameras[0] : nullptr;
        const aiNode* node = cam ? FindNode(cam->mName) : nullptr;
        if (scene->mNumCameras > 1)
            Warn(std::to_string(scene->mNumCameras - 1) +
                 " cameras after the first are left out (a scene has one camera)");
        if (cam && !node) Warn("camera \"" + NameOf(cam->mName, "?") + "\" has no node; left out");
        if (!cam || !node) {
            report->cameraAdded = true;
            // 45 degrees, near r / 100, far 20 r; for that box, centre (1, 1, 0.5) and r = 1.5,
            // the eye sits at (2.8, -2.6, 2.0), looking at the centre.
            s.camerafov = 45 * kPi / 180;
            s.cameranear = r * 0.01f;
            s.camerafar = r * 20;
            out.eye.push_back({0, c.x + r * 1.2f, c.y - r * 2.4f, c.z + r * 1.0f});
            out.target.push_back({0, c.x, c.y, c.z});
            return;
        }
        report->cameras = 1;
        const float aspect =
            cam->mAspect > 0 && std::isfinite(cam->mAspect) ? cam->mAspect : 16.0f / 9.0f;
        const float half = std::isfinite(cam->mHorizontalFOV) && cam->mHorizontalFOV > 0 &&
                                   cam->mHorizontalFOV < kPi / 2
                               ? cam->mHorizontalFOV
                               : kPi / 8;
        // The library's angle is half the horizontal field; it becomes the full vertical angle.
        // Half 45 degrees at 16:9: tan 1 / 1.778 = 0.5625, atan 0.512, doubled 1.025 radians,
        // about 58.7 degrees. A half angle outside (0, 90 degrees) falls back to 22.5 degrees.
        s.camerafov = 2 * std::atan(std::tan(half) / aspect);
        const float nearPlane = cam->mClipPlaneNear * options.scale,
                    farPlane = cam->mClipPlaneFar * options.scale;
        // Clip planes are scaled like points; a non-finite or non-positive near gives r / 100, and
        // a far not beyond near gives 20 r.
        s.cameranear = std::isfinite(nearPlane) && nearPlane > 0 ? nearPlane : r * 0.01f;
        s.camerafar = std::isfinite(farPlane) && farPlane > s.cameranear ? farPlane : r * 20;
        aiVector3D look = cam->mLookAt;
        // A missing or zero look direction is taken as -Z in camera space.
        if (!Finite(look) || look.SquareLength() <= 0) look = aiVector3D(0, 0, -1);
        look.Normalize();
        // The target lies along the look direction; dividing by scale cancels the scale Point
        // applies, so with r = 1.5 and scale 0.01 it is 150 model units out before the node's
        // transform.
        auto place = [&](double tick, int32_t frame) {
            const aiMatrix4x4 m = Global(node, tick);
            const aiVector3D eye = m * cam->mPosition;
            const aiVector3D at =
                m * (cam->mPosition + look * (r / std::max(options.scale, 1e-6f)));
            if (!Finite(eye) || !Finite(at))
                Refuse("camera \"" + NameOf(cam->mName, "?") + "\": its place is not finite");
            const _3DV_VECTOR e = Point(eye), a = Point(at);
            out.eye.push_back({frame, e.x, e.y, e.z});
            out.target.push_back({frame, a.x, a.y, a.z});
        };
        // A still camera gets one key at frame 0 from its rest transform; a moving one gets a key
        // per frame from KeyTimes.
        if (!Moves(node)) {
            place(-1, 0);
            return;
        }
        for (double tick : KeyTimes(node)) {
            place(tick, Frame(tick));
            TakeFrame(Frame(tick));
        }
    }

    // Fills the light slots from the model's lights in order, refusing more than SCENE_LIGHTS;
    // lights without a node are left out and the others packed into the first slots.
    void Lights(const _3DV_VECTOR& lo, const _3DV_VECTOR& hi) {
        const _3DV_VECTOR c = {(lo.x + hi.x) / 2, (lo.y + hi.y) / 2, (lo.z + hi.z) / 2};
        const float r = std::max(1e-3f, std::sqrt((hi.x - lo.x) * (hi.x - lo.x) +
                                                  (hi.y - lo.y) * (hi.y - lo.y) +
                                                  (hi.z - lo.z) * (hi.z - lo.z)) /
                                            2);
        _3DV_SCENE& s = out.scene;
        if (scene->mNumLights > SCENE_LIGHTS)
            Refuse("the model has " + std::to_string(scene->mNumLights) +
                   " lights; a scene holds " + std::to_string(SCENE_LIGHTS));
        int used = 0;
        for (unsigned i = 0; scene->mLights && i < scene->mNumLights; ++i) {
            const aiLight* light = scene->mLights[i];
            if (!light) continue;
            const std::string name = NameOf(light->mName, "light" + std::to_string(i));
            const aiNode* node = FindNode(light->mName);
            if (!node) {
                Warn("light \"" + name + "\" has no node; left out");
                continue;
            }
            _3DV_LIGHT& l = s.lights[used++];
            SetSceneString(&l.name, name.substr(0, 255));
            l.enabled = 1;
            auto colour = [](const aiColor3D& v) -> _3DV_RGB {
                float r = std::isfinite(v.r) ? std::max(v.r, 0.0f) : 0;
                float g = std::isfinite(v.g) ? std::max(v.g, 0.0f) : 0;
                float b = std::isfinite(v.b) ? std::max(v.b, 0.0f) : 0;
                const float top = std::max({r, g, b});
                // Scaled so the brightest channel is at most 1, keeping the hue: (2, 1, 0) becomes
                // (1, 0.5, 0).
                if (top > 1) r /= top, g /= top, b /= top;
                return {r, g, b};
            };
            l.ambient = colour(light->mColorAmbient);
            l.diffuse = colour(light->mColorDiffuse);
            l.specular = colour(light->mColorSpecular);
            // An ambient light acts only through its ambient term, which takes its diffuse colour.
            if (light->mType == aiLightSource_AMBIENT) {
                l.ambient = l.diffuse;
                l.diffuse = l.specular = {0, 0, 0};
            }
            auto position = [&](double tick) -> _3DV_VECTOR {
                const aiMatrix4x4 m = Global(node, tick);
                // A directional light is placed 4 r back along its direction from the scene
                // centre. With the Y-up turn, direction (0, -1, 0) becomes (0, 0, -1), so the
                // light sits 4 r above the centre.
                if (light->mType == aiLightSource_DIRECTIONAL) {
                    aiVector3D d = aiMatrix3x3(m) * light->mDirection;
                    if (!Finite(d) || d.SquareLength() <= 0) d = aiVector3D(0, -1, 0);
                    const _3DV_VECTOR dir = Direction(d.Normalize());
                    return {c.x - dir.x * r * 4, c.y - dir.y * r * 4, c.z - dir.z * r * 4};
                }
                const aiVector3D p = m * light->mPosition;
                if (!Finite(p)) Refuse("light \"" + name + "\": its place is not finite");
                return Point(p);
            };
            // The rest place, kept in pos even when keys follow.
            l.pos = position(-1);
            if (Moves(node)) {
                std::vector<_3DV_KEYVECTOR> keys;
                for (double tick : KeyTimes(node)) {
                    const _3DV_VECTOR p = position(tick);
                    // Unlike object keys, light keys hold absolute places, not offsets from rest.
                    keys.push_back({Frame(tick), p.x, p.y, p.z});
                    TakeFrame(Frame(tick));
                }
                out.lightKeys.push_back(std::move(keys));
                // Taken from the deque's back after the push, so the pointer stays valid as later
                // lights are added.
                l.positionkeycount = (int32_t)out.lightKeys.back().size();
                l.positionkeys = out.lightKeys.back().data();
            }
        }
        report->lights = used;
        // With no usable light a white light is added at centre + (2 r, -3 r, 4 r), with ambient
        // 0.25.
        if (used == 0) {
            report->lightAdded = true;
            _3DV_LIGHT& l = s.lights[used++];
            SetSceneString(&l.name, "light");
            l.enabled = 1;
            l.pos = {c.x + r * 2, c.y - r * 3, c.z + r * 4};
            l.ambient = {0.25f, 0.25f, 0.25f};
            l.diffuse = {1, 1, 1};
            l.specular = {1, 1, 1};
        }
        // Unused slots keep enabled at 0 from the zeroed scene and are named from the first free
        // index, such as "off1", "off2".
        for (int i = used; i < SCENE_LIGHTS; ++i)
            SetSceneString(&s.lights[i].name, "off" + std::to_string(i));
    }

    // ---- The whole model --------------------------------------------------------------

    void Run() {
        // Keeps the first animation's channels, walks the node tree to fill the parent map, makes
        // objects in tree order, then sets camera, lights and report counts from the box of all
        // vertices.
        if (!scene || !scene->mRootNode) Refuse("the model has no node tree");
        if (scene->mNumAnimations > 0 && scene->mAnimations && scene->mAnimations[0]) {
            const aiAnimation* a = scene->mAnimations[0];
            if (scene->mNumAnimations > 1)
                Warn(std::to_string(scene->mNumAnimations - 1) + " animations after the first (\"" +
                     NameOf(a->mName, "unnamed") + "\") are left out");
            if (std::isfinite(a->mTicksPerSecond) && a->mTicksPerSecond > 0)
                ticksPerSecond = a->mTicksPerSecond;
            // Null channel entries are skipped; a second channel for the same node name is
            // dropped.
            for (unsigned i = 0; a->mChannels && i < a->mNumChannels; ++i)
                if (a->mChannels[i])
                    channels.emplace(a->mChannels[i]->mNodeName.C_Str(), a->mChannels[i]);
            if (a->mNumMorphMeshChannels > 0 || a->mNumMeshChannels > 0)
                Warn("mesh animation (morphs and vertex keys) is not held by the scene");
        }
        // The tree, parents first, depth and size bounded, each node once.
        std::vector<std::pair<const aiNode*, int>> stack = {{scene->mRootNode, 0}};
        std::vector<const aiNode*> order;
        std::set<const aiNode*> seen;
        // An explicit stack instead of recursion, so a deep tree cannot overflow the call stack;
        // children are pushed last first, so they pop in their own order, parents before children.
        while (!stack.empty()) {
            const auto [node, depth] = stack.back();
            stack.pop_back();
            // A node reached twice, through a shared child or a loop back to an ancestor, ends the
            // import, so the walk always ends.
            if (!seen.insert(node).second)
                Refuse("node \"" + NameOf(node->mName, "?") + "\" appears twice in the tree");
            if (depth > kMaxDepth)
                Refuse("the node tree is deeper than " + std::to_string(kMaxDepth) + " at node \"" +
                       NameOf(node->mName, "?") + "\"");
            if ((int)seen.size() > kMaxNodes)
                Refuse("the model has more than " + std::to_string(kMaxNodes) + " nodes");
            order.push_back(node);
            for (unsigned i = node->mNumChildren; node->mChildren && i-- > 0;) {
                if (!node->mChildren[i]) continue;
                // Recorded as the child is pushed, so its parent link exists before the child is
                // handled.
                parent[node->mChildren[i]] = node;
                stack.push_back({node->mChildren[i], depth + 1});
            }
        }
        // Objects are made only after the whole tree is walked, since Global and Moves follow
        // every ancestor link.
        for (const aiNode* node : order) {
            const bool moves = Moves(node);
            for (unsigned i = 0; node->mMeshes && i < node->mNumMeshes; ++i)
                Object(node, node->mMeshes[i], moves);
        }
        if (out.objects.empty()) Refuse("the model holds no triangles");
        // Eight turning nodes give "a", "b", "c", "d", "e", "f" and 2 more.
        if (!turning.empty()) {
            // One line for all of them, naming the first few.
            std::string names;
            for (size_t i = 0; i < turning.size() && i < 6; ++i)
                names += (i ? ", \"" : "\"") + turning[i] + "\"";
            if (turning.size() > 6) names += " and " + std::to_string(turning.size() - 6) + " more";
            Warn((turning.size() == 1 ? "node " : "nodes ") + names +
                 (turning.size() == 1 ? ": turns or scales" : ": turn or scale") +
                 " in the animation; the scene plays movement only");
        }

        // At least one object exists here and every object has a vertex, so the first vertex
        // starts the box.
        _3DV_VECTOR lo = out.data.front().v.front(), hi = lo;
        for (const ObjectData& d : out.data)
            for (const _3DV_VECTOR& v : d.v) {
                lo = {std::min(lo.x, v.x), std::min(lo.y, v.y), std::min(lo.z, v.z)};
                hi = {std::max(hi.x, v.x), std::max(hi.y, v.y), std::max(hi.z, v.z)};
            }
        SetSceneString(&out.scene.name, options.sceneName);
        out.scene.versionmajor = 1;
        out.scene.versionminor = 2;
        out.scene.lightscale = 1;
        // Camera before lights; the draw distance then follows the camera's far plane.
        Camera(lo, hi);
        Lights(lo, hi);
        out.scene.drawdistance = out.scene.camerafar;
        report->objects = (int)out.objects.size();
        report->materials = (int)out.materials.size();
        report->textures = (int)out.textures.size();
    }
};

// The library's real-time max-quality preset with the tangent-space step taken out.
const unsigned kSteps = aiProcessPreset_TargetRealtime_MaxQuality & ~aiProcess_CalcTangentSpace;

void Configure(Assimp::Importer& importer) {
    // Read by the preset's large-mesh split step.
    importer.SetPropertyInteger(AI_CONFIG_PP_SLM_VERTEX_LIMIT, kMeshLimit);
    importer.SetPropertyInteger(AI_CONFIG_PP_SLM_TRIANGLE_LIMIT, kMeshLimit);
}

// Runs the walk and turns a refusal or running out of memory into "MODEL: text"; other exceptions
// pass to the caller.
int Build(Walk& walk, std::string* error) {
    try {
        walk.Run();
    } catch (const Refusal& r) {
        *error = walk.model + ": " + r.text;
        return -1;
    } catch (const std::bad_alloc&) {
        *error = walk.model + ": out of memory";
        return -1;
    }
    return 0;
}

std::string DirectoryOf(const std::string& path) {
    // "a/b.obj" gives "a", "/b.obj" gives "/", and a bare "b.obj" gives ".".
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool WriteWhole(const std::string& path, const std::string& bytes) {
    return SceneWriteWhole(path.c_str(), bytes) == 0;
}

// ---- Reading in a child process ----------------------------------------------------------

// What the reading process hands back through its pipe: a status, the
// message, the report, the scene's bytes and the pictures, each length
// prefixed.
struct Wire {
    // Integers go out as 8 bytes, low byte first; a string is its length, then its bytes: "ok" is
    // 02 00 00 00 00 00 00 00, then o, k.
    std::string bytes;
    void U64(uint64_t v) {
        for (int i = 0; i < 8; ++i)
            bytes += (char)(v >> (8 * i));
    }
    void Str(const std::string& s) {
        U64(s.size());
        bytes += s;
    }
};

struct Unwire {
    // Reads back what Wire wrote; once a read runs short, ok stays false and later reads give 0 or
    // "".
    const std::string& bytes;
    size_t at = 0;
    bool ok = true;
    uint64_t U64() {
        // Bytes left, worked out so that a position past the end gives 0 instead of wrapping.
        if (bytes.size() - std::min(at, bytes.size()) < 8) {
            ok = false;
            return 0;
        }
        uint64_t v = 0;
        for (int i = 0; i < 8; ++i)
            v |= (uint64_t)(uint8_t)bytes[at + i] << (8 * i);
        at += 8;
        return v;
    }
    std::string Str() {
        const uint64_t n = U64();
        // A length beyond what remains fails instead of reading past the end.
        if (!ok || n > bytes.size() - at) {
            ok = false;
            return "";
        }
        std::string s = bytes.substr(at, n);
        at += n;
        return s;
    }
};

// Reads and builds in this process: 0 with the scene's bytes and pictures,
// or -1 with the message.
int ReadModel(const std::string& name, const SceneImportOptions& options, SceneImportReport* report,
              std::string* sceneBytes, std::vector<TextureOut>* textures, std::string* error) {
    // The importer owns the aiScene; the walk and SceneFileBytes run while it lives, and only
    // copies leave this function.
    Assimp::Importer importer;
    Configure(importer);
    const aiScene* scene = importer.ReadFile(name, kSteps);
    if (!scene) {
        *error = name + ": the model cannot be read (" + importer.GetErrorString() + ")";
        return -1;
    }
    Walk walk;
    walk.scene = scene;
    walk.options = options;
    walk.report = report;
    walk.model = name;
    walk.modelDir = DirectoryOf(name);
    // A refusal returns -1 here with the message already in error.
    if (Build(walk, error) != 0) return -1;
    *sceneBytes = SceneFileBytes(&walk.out.Finish());
    *textures = std::move(walk.out.textures);
    return 0;
}

// Writes the whole result in the order TakeResult reads it, so the two must change together.
void SendResult(int fd, int status, const std::string& error, const SceneImportReport& r,
                const std::string& scene, const std::vector<TextureOut>& textures) {
    Wire w;
    w.U64((uint64_t)status);
    w.Str(error);
    for (int v : {r.objects, r.faces, r.vertices, r.materials, r.textures, r.cameras, r.lights,
                  (int)r.cameraAdded, (int)r.lightAdded, r.firstFrame, r.lastFrame})
        w.U64((uint64_t)(int64_t)v);
    w.U64(r.warnings.size());
    for (const std::string& text : r.warnings)
        w.Str(text);
    w.Str(scene);
    w.U64(textures.size());
    for (const TextureOut& t : textures) {
        w.Str(t.name);
        w.Str(t.bytes);
    }
    // Loops over partial writes and retries on EINTR; any other failure stops, and the parent then
    // finds a short message and reports the read as failed.
    for (size_t done = 0; done < w.bytes.size();) {
        const ssize_t n = write(fd, w.bytes.data() + done, w.bytes.size() - done);
        if (n <= 0 && errno != EINTR) return;
        if (n > 0) done += (size_t)n;
    }
}

// True only when every field was present and no bytes are left over.
bool TakeResult(const std::string& bytes, int* status, std::string* error, SceneImportReport* r,
                std::string* scene, std::vector<TextureOut>* textures) {
    Unwire u{bytes};
    *status = (int)u.U64();
    *error = u.Str();
    // Same order as SendResult's first seven numbers.
    int* fields[] = {&r->objects,  &r->faces,   &r->vertices, &r->materials,
                     &r->textures, &r->cameras, &r->lights};
    for (int* f : fields)
        *f = (int)(int64_t)u.U64();
    r->cameraAdded = u.U64() != 0;
    r->lightAdded = u.U64() != 0;
    r->firstFrame = (int)(int64_t)u.U64();
    r->lastFrame = (int)(int64_t)u.U64();
    const uint64_t warnings = u.U64();
    for (uint64_t i = 0; u.ok && i < warnings; ++i)
        r->warnings.push_back(u.Str());
    *scene = u.Str();
    const uint64_t count = u.U64();
    for (uint64_t i = 0; u.ok && i < count; ++i) {
        TextureOut t;
        t.name = u.Str();
        t.bytes = u.Str();
        textures->push_back(std::move(t));
    }
    return u.ok && u.at == bytes.size();
}

} // namespace

// Reads the model in a child under a time limit, then writes the pictures and the scene file; 0,
// or -1 with error set. The report is reset first.
int ImportScene(const char* model, const char* outFile, const SceneImportOptions& options,
                SceneImportReport* report, std::string* error) {
    *report = SceneImportReport{};
    const std::string name = model ? model : "";
    struct stat st;
    if (stat(name.c_str(), &st) != 0) {
        *error = name + ": no such file";
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        *error = name + ": not a file";
        return -1;
    }
    // The library reads the model in a child process: a file that makes it
    // crash, loop or eat all memory ends that process, not this one, and is
    // reported by name.
    int ends[2];
    // The child writes its result into ends[1] and the parent reads ends[0].
    if (pipe(ends) != 0) {
        *error = name + ": cannot start reading (" + std::strerror(errno) + ")";
        return -1;
    }
    // Flushed before fork so text buffered in stdio is not written out by both processes.
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child < 0) {
        close(ends[0]);
        close(ends[1]);
        *error = name + ": cannot start reading (" + std::strerror(errno) + ")";
        return -1;
    }
    if (child == 0) {
        close(ends[0]);
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
        // Address-space limit for the child; left off in sanitizer builds.
        const struct rlimit memory = {kImportMemory, kImportMemory};
        setrlimit(RLIMIT_AS, &memory);
#endif
        SceneImportReport r;
        std::string scene, why;
        std::vector<TextureOut> textures;
        int status = -1;
        try {
            status = ReadModel(name, options, &r, &scene, &textures, &why);
        } catch (const std::bad_alloc&) {
            why = name + ": reading it takes more memory than an import may use";
        } catch (const std::exception& e) {
            why = name + ": the model cannot be read (" + e.what() + ")";
        }
        // Sent even on failure, so the parent can tell a refused model, status -1 with a message,
        // from a reader that died without a complete message.
        SendResult(ends[1], status, why, r, scene, textures);
        // _exit skips exit handlers and the stdio flushing of state copied from the parent.
        _exit(0);
    }
    // Closing the parent's copy of the write end lets read return 0 once the child has finished or
    // died.
    close(ends[1]);
    std::string bytes;
    bool late = false;
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::seconds(std::max(1, options.readSeconds));
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        if (left <= 0) {
            late = true;
            break;
        }
        struct pollfd p = {ends[0], POLLIN, 0};
        // Waits at most a second at a time, recomputing what is left before the deadline.
        const int ready = poll(&p, 1, (int)std::min<long long>(left, 1000));
        if (ready < 0 && errno != EINTR) break;
        if (ready <= 0) continue;
        char buffer[65536];
        const ssize_t n = read(ends[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        // 0 is end of file: the child has closed its end.
        if (n <= 0) break;
        bytes.append(buffer, (size_t)n);
    }
    close(ends[0]);
    // Only a child past the deadline is killed; waitpid then reaps it in every case.
    if (late) kill(child, SIGKILL);
    int wstatus = 0;
    while (waitpid(child, &wstatus, 0) < 0 && errno == EINTR) {
    }
    if (late) {
        *error = name + ": the import library did not finish reading it in " +
                 std::to_string(std::max(1, options.readSeconds)) +
                 " seconds; the file is damaged or not a model";
        return -1;
    }
    int status = -1;
    std::string scene;
    std::vector<TextureOut> textures;
    // A child that did not exit with 0, for example one ended by a signal, or whose message does
    // not parse exactly, is reported as a failed read with the report cleared.
    if (!WIFEXITED(wstatus) || WEXITSTATUS(wstatus) != 0 ||
        !TakeResult(bytes, &status, error, report, &scene, &textures)) {
        *report = SceneImportReport{};
        *error = name + ": the import library failed while reading it" +
                 (WIFSIGNALED(wstatus) ? " (signal " + std::to_string(WTERMSIG(wstatus)) + ")"
                                       : std::string()) +
                 "; the file is damaged or not a model";
        return -1;
    }
    // A refusal from the walk: error already holds the child's message.
    if (status != 0) return -1;

    // Pictures first, the scene last; on a failure everything written goes.
    std::vector<std::string> written;
    for (const TextureOut& t : textures) {
        // Each picture goes to textureDir under its generated name through the same
        // write-and-rename as the scene.
        const std::string path = options.textureDir + "/" + t.name;
        if (!WriteWhole(path, t.bytes)) {
            for (const std::string& w : written)
                std::remove(w.c_str());
            *error = "cannot write " + path;
            return -1;
        }
        written.push_back(path);
    }
    if (SceneWriteWhole(outFile, scene) != 0) {
        for (const std::string& w : written)
            std::remove(w.c_str());
        *error = std::string("cannot write ") + outFile;
        return -1;
    }
    return 0;
}

// Checks that a model in memory imports and gives a scene the writer accepts, without a child
// process, time limit or files; hint goes to the library as its format hint, and default options
// are used.
int ImportSceneFromMemory(const void* bytes, size_t size, const char* hint,
                          SceneImportReport* report, std::string* error) {
    *report = SceneImportReport{};
    Assimp::Importer importer;
    Configure(importer);
    const aiScene* scene = importer.ReadFileFromMemory(bytes, size, kSteps, hint ? hint : "");
    if (!scene) {
        *error = std::string("model: the model cannot be read (") + importer.GetErrorString() + ")";
        return -1;
    }
    Walk walk;
    walk.scene = scene;
    walk.report = report;
    walk.model = "model";
    // Texture paths that name no embedded picture are looked up under this directory.
    walk.modelDir = "/nonexistent";
    if (Build(walk, error) != 0) return -1;
    // The bytes the scene writer would write, through the scene's own checks.
    (void)SceneFileBytes(&walk.out.Finish());
    return 0;
}
