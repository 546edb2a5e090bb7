// Scene files: the chunked binary form of a 3DVantor scene, its reader and
// writer, the texture step that follows a load and a plain-text geometry
// export. The layout and the rules for untrusted files are described at the
// top of scene_file.cpp.
#pragma once

#include "engine3d/scene.h"

// Element types of a chunk (codes 0..13).
enum {
    SCENE_ELEM_BYTE = 0,
    SCENE_ELEM_UBYTE = 1,
    SCENE_ELEM_WORD = 2,
    SCENE_ELEM_INT = 3,
    SCENE_ELEM_FLOAT = 4,
    SCENE_ELEM_TEXTCOORD = 5,
    SCENE_ELEM_VECTOR = 6,
    SCENE_ELEM_RGBA = 7,
    SCENE_ELEM_STRING = 8,
    SCENE_ELEM_FACE = 9,
    SCENE_ELEM_KEYVECTOR = 10,
    SCENE_ELEM_KEYQUAT = 11,
    SCENE_ELEM_MATRIX = 12,
    SCENE_ELEM_BOOL = 13,
    SCENE_ELEM_TYPES = 14,
};
enum { SCENE_CHUNK_HEADER = 20 };

// Bytes of one element of a type code; 0 for an unknown code.
int SceneElementSize(int type);

// Fills a zeroed scene from the file and builds every derived table and the
// GL buffers (needs a current GL context with the vertex-buffer functions,
// or a stubbed GL binding). Logs "[3dv] load: " and the name first. Returns
// 0; or -1 with the scene zeroed again, the message logged and handed to
// the error callback (error 1 with the name for a missing file, 3 for one
// that cannot be read, error 6
// with a message naming the file and the chunk for a malformed one).
int LoadScene(_3DV_SCENE* scene, const char* file);
// Writes the scene as chunks (version 1.2); creates or truncates the file.
// Every object's edge table (chunk 86) holds `facecount` entries: an object
// without `neighbours` gets them computed from its faces for the file.
// 0, or -1 with error 2 when the file cannot be written.
int SaveScene(const _3DV_SCENE* scene, const char* file);
// The bytes SaveScene writes.
std::string SceneFileBytes(const _3DV_SCENE* scene);
// Writes a whole file beside its name ("NAME.part") and renames it into
// place, so a failed write never leaves a cut file where a good one was.
// 0, or -1 with error 2 (the name).
int SceneWriteWhole(const char* file, const std::string& bytes);

// For every face and edge of a face list, the face across that edge (-1 for
// none): two faces are neighbours on edges that join the same two vertices
// in either direction. `out` holds `count` entries. Version 1.1 files get
// their table this way.
void SceneComputeNeighbours(const _3DV_FACE* faces, int count, _3DV_TRIPLE* out);

// Loads every image the scene names through the texture cache: base
// textures with the material's filter mode (bpp from the image), the frame
// copy for "$framebuffer$.jpg", environment maps and particle sprites with
// filter mode 3. Each path is dir + "/" + name.
void LoadSceneTextures(_3DV_SCENE* scene, const char* dir);
// Releases every texture LoadSceneTextures obtained.
void FreeSceneTextures(_3DV_SCENE* scene);

// Writes base + "v" (per object its name, a line with one blank, then
// "index x y z" per vertex with 4 decimals) and base + "f" (name, blank line,
// "index a b c" per face). 0, or -1 with error 2.
int ExportSceneGeometry(const _3DV_SCENE* scene, const char* base);
