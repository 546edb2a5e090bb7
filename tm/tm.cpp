// Texture manager; see tm.h.
//
// Nodes live in one list, newest first, and are found by a linear search on
// the name: the widget system keeps a few dozen textures, and asks by name
// rarely (when a widget set is built). A node owns its name and its image;
// the image stays after the upload so the texture can be made again after
// the context was lost (tmReload) without touching the file.
//
// Uploads all go through tmUpload: the old texture name is deleted, a new one
// generated and bound, the filters of the mode and clamp wrapping set, and
// the image handed over as S3TC blocks level by level, as its own mipmap
// levels, or as one level that is either uploaded alone (modes 0 and 1) or
// turned into mipmaps (tm_upload.cpp, shared with the demo's texture cache,
// does the hand-over to the driver). The pixel format follows the image's channel layout;
// a layout whose bytes per pixel do not match its depth is taken by its
// depth instead, so the driver never reads past the image's pixels, and
// palette images go up as their expanded colours.
#define VARLINGS_GL_FRAMEWORK
#include "tm/tm.h"

#include <cstring>

#include "base/sys.h"
#include "gl/gl.h"
#include "tm/tm_upload.h"

// ---- Module state ----------------------------------------------------------

namespace {

// Error code of a file the texture loader could not turn into an image.
constexpr int kLoadFailed = 1005;

SYS_List_t* s_nodes = nullptr;
int s_verbose = 0;

#define TM_LOG(format, ...) SYS_LOG(SYS_DBG_LEVEL_INFO, "[TM]", format, ##__VA_ARGS__)
#define TM_VERBOSE(format, ...)                                                                    \
    do {                                                                                           \
        if (s_verbose) TM_LOG(format, ##__VA_ARGS__);                                              \
    } while (0)

// ---- Internal helpers ------------------------------------------------------

tmNode* Find(const char* name) {
    if (!name) return nullptr;
    for (SYS_List_t* item = s_nodes; item; item = item->next) {
        tmNode* node = (tmNode*)item->data;
        if (std::strcmp(node->name, name) == 0) return node;
    }
    return nullptr;
}

// A new node with a copy of the name, not yet in the list; null when memory
// runs out.
tmNode* NewNode(const char* name) {
    tmNode* node = (tmNode*)SYS_MemGet(sizeof(tmNode), "tmNode");
    if (!node) return nullptr;
    node->name = SYS_StrDup(name);
    if (!node->name) SYS_MemFree(&node);
    return node;
}

void FreeNode(tmNode* node) {
    if (node->uploaded) glDeleteTextures(1, &node->texture);
    if (node->image) txFree(&node->image);
    SYS_MemFree(&node->name);
    SYS_MemFree(&node);
}

// Puts the node at the front of the list; false when the list item cannot
// be made (the list is left as it was).
bool Link(tmNode* node) {
    SYS_List_t* first = SYS_ListAddFirst(s_nodes, node);
    if (!first) return false;
    s_nodes = first;
    return true;
}

// Pixel format of an uncompressed image, 0 when OpenGL cannot take it.
GLenum PixelFormat(const txBitmap* image) {
    GLenum byLayout;
    switch (image->subtype) {
    case 0:
        byLayout = GL_RGB;
        break;
    case 1:
        byLayout = GL_BGR;
        break;
    case 3:
        byLayout = GL_LUMINANCE;
        break;
    default:
        byLayout = GL_RGBA;
        break;
    }
    const int bytes = byLayout == GL_LUMINANCE ? 1 : byLayout == GL_RGBA ? 4 : 3;
    if (bytes * 8 == image->bpp) return byLayout;
    switch (image->bpp) {
    case 8:
        return GL_LUMINANCE;
    case 16:
        return GL_LUMINANCE_ALPHA;
    case 24:
        return GL_RGB;
    case 32:
        return GL_RGBA;
    default:
        return 0;
    }
}

// Palette indices become three-channel pixels in the palette's byte order
// (B,G,R for type 0, R,G,B otherwise), uploaded as such.
GLenum ExpandPalette(txBitmap* image) {
    const int count = image->width * image->height;
    uint8_t* pixels = (uint8_t*)SYS_MemGet((size_t)count * 3, "tm palette expansion");
    if (!pixels) return 0;
    for (int i = 0; i < count; ++i)
        std::memcpy(pixels + i * 3, image->palette + image->data[0][i] * 4, 3);
    for (int level = 0; level < image->levels && level < TX_MAX_LEVELS; ++level)
        SYS_MemFree(&image->data[level]);
    SYS_MemFree(&image->palette);
    image->data[0] = pixels;
    image->size[0] = (uint32_t)count * 3;
    image->levels = 1;
    image->bpp = 24;
    image->subtype = image->type == TX_TYPE_BGR ? 1 : 0;
    return image->subtype == 1 ? GL_BGR : GL_RGB;
}

// The compressed upload of the framework table, resolved through the
// context when the library's export table did not have it.
PFNGLCOMPRESSEDTEXIMAGE2DARBPROC CompressedUpload() {
    if (!glCompressedTexImage2DARB)
        GL_TABLE.pglCompressedTexImage2DARB =
            (PFNGLCOMPRESSEDTEXIMAGE2DARBPROC)GL_GetProcAddress("glCompressedTexImage2DARB");
    return GL_TABLE.pglCompressedTexImage2DARB;
}

void ReportBlockError(GLenum error, void* context) {
    TM_LOG("Texture upload error: %d (0x%04x)\n", (int)error, (unsigned)error);
    TM_LOG(" - node's name: %s\n", ((const tmNode*)context)->name);
}

// The node of that name, or null with error 14.
tmNode* Named(const char* name) {
    tmNode* node = Find(name);
    if (!node) errSetLastError(SYS_ERR_NO_ITEM);
    return node;
}

// The node owns its image: one it held before is released, unless the
// caller hands the same record in again.
void Adopt(tmNode* node, txBitmap* image) {
    if (node->image && node->image != image) txFree(&node->image);
    node->image = image;
}

// Deletes the node's texture, if it has one, and uploads its image anew.
void Reupload(tmNode* node) {
    glEnable(GL_TEXTURE_2D);
    if (node->uploaded) {
        glDeleteTextures(1, &node->texture);
        node->texture = 0;
        node->uploaded = 0;
    }
    tmUpload(node);
}

} // namespace

// ---- Public functions ------------------------------------------------------

int tmInit() {
    errClear();
    s_verbose = SYS_CfgGet("debug-tm", 0) ? 1 : 0;
    return 0;
}

int tmUpload(tmNode* node) {
    errClear();
    if (!node) {
        errSetLastError(SYS_ERR_ARGUMENT);
        return -1;
    }
    txBitmap* image = node->image;
    if (!image) {
        errSetLastError(TX_ERR_NO_IMAGE);
        return -1;
    }
    glEnable(GL_TEXTURE_2D);
    if (node->texture) glDeleteTextures(1, &node->texture);
    node->uploaded = 0;
    glGenTextures(1, &node->texture);
    glBindTexture(GL_TEXTURE_2D, node->texture);
    TM_VERBOSE("Upload texture: %s\n", node->name);

    tmSetFilters(&GL_TABLE, node->mode);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);

    if (image->type == TX_TYPE_S3TC) {
        tmUploadBlocks(&GL_TABLE, image, CompressedUpload(), ReportBlockError, node);
        node->uploaded = 1;
        return 0;
    }

    GLenum format = image->subtype == 4 && image->bpp == 8 && image->palette ? ExpandPalette(image)
                                                                             : PixelFormat(image);
    if (!format) {
        TM_LOG("Texture upload error: %d bits per pixel\n", image->bpp);
        TM_LOG(" - node's name: %s\n", node->name);
        errSetLastError(TX_ERR_DEPTH);
        return -1;
    }
    tmUploadPixels(&GL_TABLE, &GLU_TABLE, image, format, node->mode);
    node->uploaded = 1;
    return 0;
}

int tmLoad(const char* name, int mode) {
    errClear();
    if (!name) {
        errSetLastError(SYS_ERR_ARGUMENT);
        return -1;
    }
    tmNode* node = Find(name);
    if (node) {
        if (!node->uploaded) tmUpload(node);
        node->count++;
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, node->texture);
        TM_VERBOSE("Load texture from cache: %s\n", name);
        errClear();
        return (int)node->texture;
    }

    node = NewNode(name);
    if (!node) {
        errSetLastError(SYS_ERR_MEMORY);
        return -1;
    }
    TM_VERBOSE(" ! New node: %s\n", name);
    node->count = 1;
    node->mode = mode;
    node->image = txLoad(name);
    if (!node->image) {
        TM_LOG(" ! texture loading error: %d\n", errGetLastError());
        FreeNode(node);
        errSetLastError(kLoadFailed);
        return -1;
    }
    tmUpload(node);
    if (!Link(node)) {
        FreeNode(node);
        errSetLastError(SYS_ERR_MEMORY);
        return -1;
    }
    errClear();
    return (int)node->texture;
}

int tmLoadFromBitmap(const char* name, txBitmap* image, int mode) {
    errClear();
    if (!name) {
        errSetLastError(SYS_ERR_ARGUMENT);
        return -1;
    }
    tmNode* node = Find(name);
    TM_VERBOSE("New node from bitmap: %s\n", name);
    if (!node) {
        node = NewNode(name);
        if (!node || !Link(node)) {
            if (node) FreeNode(node);
            errSetLastError(SYS_ERR_MEMORY);
            return -1;
        }
    }
    node->count++;
    Adopt(node, image);
    node->mode = mode;
    tmUpload(node);
    errClear();
    return (int)node->texture;
}

int tmReload(const char* name) {
    errClear();
    tmNode* node = Named(name);
    if (!node) return -1;
    TM_VERBOSE("Reload texture: %s\n", name);
    Reupload(node);
    errClear();
    return 0;
}

int tmReloadFromBitmap(const char* name, txBitmap* image) {
    errClear();
    tmNode* node = Named(name);
    if (!node) return -1;
    TM_VERBOSE("Reload texture from bitmap: %s\n", name);
    glDisable(GL_TEXTURE_2D);
    Adopt(node, image);
    Reupload(node);
    errClear();
    return 0;
}

int tmUnload(const char* name) {
    errClear();
    tmNode* node = Named(name);
    if (!node) return -1;
    TM_VERBOSE("Remove texture: '%s'\n", name);
    s_nodes = SYS_ListDelItem(s_nodes, node);
    FreeNode(node);
    errClear();
    return 0;
}

int tmBind(const char* name) {
    errClear();
    tmNode* node = Named(name);
    if (!node) return -1;
    if (node->uploaded) {
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, node->texture);
    }
    return 0;
}

int tmGetTexture(const char* name) {
    errClear();
    tmNode* node = Named(name);
    if (!node) return -1;
    return (int)node->texture;
}

txBitmap* tmGetBitmap(const char* name) {
    errClear();
    tmNode* node = Named(name);
    if (!node) return nullptr;
    return node->image;
}

tmNode* tmFind(const char* name) {
    errClear();
    return Named(name);
}

void tmDone() {
    if (s_nodes) TM_VERBOSE("Delete all loaded textures:\n");
    for (SYS_List_t* item = s_nodes; item; item = item->next) {
        tmNode* node = (tmNode*)item->data;
        TM_VERBOSE(" - '%s'\n", node->name);
        FreeNode(node);
    }
    if (s_nodes) SYS_ListRemove(s_nodes);
    s_nodes = nullptr;
}
