// The texture cache: one GL texture per (image file name, filter
// mode), handed out with a reference count so that the timeline, the layer
// files and the 3D scenes can ask for the same image as often as they like
// and cause one upload.
//
// The cache is a fixed table of TEXTURE_TABLE_SIZE entries. LoadTexture looks
// the pair up; a miss takes the first free entry, loads the image through the
// texture loader, scales it down to the driver's maximum texture size, and
// uploads it with the filters of the mode (S3TC blocks as they are when the
// driver takes them). ReleaseTexture counts a reference down and deletes the
// texture with the last one. A file that cannot be loaded, and a table with
// no free entry left, end the program through the base library's fatal path
// (errFatal), which the application shows its own way.
//
// Filter modes are the texture manager's TM_FILTER_* (also the `magtype` of
// scene materials).
//
// Main thread only, with the GL context that owns the textures current.
#pragma once

#include <cstdint>

#include "tm/tm_upload.h"

enum { TEXTURE_TABLE_SIZE = 1001 };

// One table entry.
typedef struct txNode {
    char name[256]; // file name as requested; "empty" in a free entry
    int32_t glname; // GL texture name, 0 when none
    bool uploaded;  // the texture exists in GL
    bool isfree;    // the entry is available
    int32_t mode;   // filter mode (TM_FILTER_TRILINEAR in a free entry)
    int32_t refs;   // outstanding requests
    int32_t bpp;    // bits per pixel of the loaded image
} txNode;

// Sets every entry free; GL textures are not deleted.
void InitTextures();
// The GL texture of (name, mode), loading and uploading it on the first
// request; every call counts one reference. Fatal when the image cannot be
// loaded or the table is full.
int LoadTexture(const char* name, int mode);
// Counts one reference of the texture down; the last one deletes it.
void ReleaseTexture(int glname);
// A number given to the texture when it was uploaded, which no other upload
// shares: a texture deleted and made again, even under the same GL name,
// has a new one. 0 when the cache holds no such texture.
uint32_t TextureSerial(int glname);
// Bits per pixel of the image behind the texture, 0 when the cache has no
// entry for it.
int TextureBpp(int glname);
// Deletes every uploaded texture and frees every entry.
void ReleaseAllTextures();
// Loads every uploaded texture again from its file into a new GL texture
// (after the context was lost); an entry whose file no longer loads keeps its
// old texture and the failure is logged.
void ReloadAllTextures();
// Writes the table as text to the file.
void DumpTextures(const char* name);
// Read access to the table (tests and tools); null outside 0..1000.
const txNode* TextureEntry(int index);
