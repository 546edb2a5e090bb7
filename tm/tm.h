// Texture manager: named OpenGL textures for the framework's widgets.
//
// A texture is asked for by name. The first request loads the image file
// through the texture loader, keeps the image in a node of that name and
// uploads it with one of four filter modes; every later request for the same
// name hands out the same texture. An image built in memory can be adopted
// under a name of its own (tmLoadFromBitmap), uploaded again (tmReload),
// replaced (tmReloadFromBitmap), bound, and removed. The demo's scene
// textures do not come here; they use the demo's texture cache.
//
// Filter modes: TM_FILTER_* of tm_upload.h.
//
// The manager calls OpenGL through the framework's table and needs a current
// context on the calling thread; main thread only. Functions clear the last
// error on entry and return 0 or a valid value, or -1 / null with the last
// error set (14 for a name without node). The switch "debug-tm" makes the
// manager verbose.
#pragma once

#include "tl/tl.h"
#include "tm/tm_upload.h"

// One named texture.
typedef struct tmNode {
    char* name;           // the key, owned; compared byte for byte
    unsigned int texture; // OpenGL texture name
    int uploaded;         // 1 once the image is in `texture`
    int count;            // loads of this name
    int mode;             // filter mode
    txBitmap* image;      // the image the texture is made from, owned
} tmNode;

// Reads "debug-tm". Returns 0.
int tmInit();
// The texture of the file `name`, loading and uploading it on the first
// request (the mode of later requests is ignored); -1 with error 5 or 1005.
int tmLoad(const char* name, int mode);
// Makes (or reuses) the node `name` with the image, which the node then
// owns, and uploads it; the texture name, or -1 with error 5.
int tmLoadFromBitmap(const char* name, txBitmap* image, int mode);
// Uploads the node's image again into a new texture; 0, or -1 (14).
int tmReload(const char* name);
// Replaces the node's image (the old one is released) and uploads it; 0, or
// -1 (14).
int tmReloadFromBitmap(const char* name, txBitmap* image);
// Deletes the texture and the node, however often it was loaded; 0, or -1 (14).
int tmUnload(const char* name);
// Enables 2D texturing and binds the node's texture; 0, or -1 (14).
int tmBind(const char* name);
// The node's texture name, or -1 (14).
int tmGetTexture(const char* name);
// The node's image, or null (14).
txBitmap* tmGetBitmap(const char* name);
// The node, or null (14).
tmNode* tmFind(const char* name);
// Uploads the node's image into a newly generated texture by its mode;
// 0, or -1 (10 without a node, 1001 without an image, 1004 for a pixel
// layout OpenGL cannot take).
int tmUpload(tmNode* node);
// Deletes every texture and node (shut-down).
void tmDone();
