// The texture cache; see texcache.h.
//
// Every texture goes the same way: the texture loader reads the file into an
// image record (S3TC blocks stay compressed when the capability record says
// the driver takes the format), the image is fitted to the largest size the
// driver accepts, and one upload routine turns it into GL levels by the
// filter mode. LoadTexture and ReloadAllTextures share that routine, so a
// texture made again after a lost context is the texture made the first time.
// The hand-over to the driver (filters, S3TC blocks, pixel levels) is
// tm_upload's, the same the framework's texture manager uses.
//
// Pixel formats: three channels upload as RGB, colour with alpha as RGBA, one
// luminance channel as LUMINANCE; palette images are expanded to RGB through
// their palette first, since GL has no use for bare indices. Rows are tightly
// packed in the image record, so uploads run with an unpack alignment of 1.
#include "texcache/texcache.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "base/errcontext.h"
#include "base/sys.h"
#include "gl/gl.h"
#include "tl/tl.h"
#include "tm/tm_upload.h"

// ---- Module state ----------------------------------------------------------

namespace {

txNode g_table[TEXTURE_TABLE_SIZE];

// Upload serials, parallel to the table: a number no earlier upload had,
// so whoever keeps facts about a texture's pixels can tell a texture made
// again under a reused GL name from the one it looked at.
uint32_t g_serials[TEXTURE_TABLE_SIZE] = {};
uint32_t g_lastSerial = 0;

void ResetEntry(txNode& e) {
    std::snprintf(e.name, sizeof e.name, "%s", "empty");
    e.glname = 0;
    e.uploaded = false;
    e.isfree = true;
    e.mode = TM_FILTER_TRILINEAR;
    e.refs = 0;
    e.bpp = 0;
}

// The table starts out free, so a load before the first InitTextures finds
// room instead of failing.
const bool g_tableReady = [] {
    for (txNode& e : g_table)
        ResetEntry(e);
    return true;
}();

bool Live(const txNode& e) {
    return !e.isfree && e.uploaded;
}

// ---- Internal helpers ------------------------------------------------------

// Tells the texture loader which S3TC formats may stay compressed.
void PassCompressionFlags() {
    txOptions(TX_DXT1, GL_Caps.dxt1);
    txOptions(TX_DXT3, GL_Caps.dxt3);
    txOptions(TX_DXT5, GL_Caps.dxt5);
}

// Replaces a palette image by three-channel pixels in R,G,B order. The
// palette is stored in the byte order of the file's codec: B,G,R for type 0,
// R,G,B otherwise.
bool ExpandPalette(txBitmap* image) {
    const int count = image->width * image->height;
    uint8_t* rgb = (uint8_t*)SYS_MemGet((size_t)count * 3, "texture palette expansion");
    if (!rgb) return false;
    const bool bgr = image->type == TX_TYPE_BGR;
    for (int i = 0; i < count; ++i) {
        const uint8_t* entry = image->palette + image->data[0][i] * 4;
        rgb[i * 3 + 0] = entry[bgr ? 2 : 0];
        rgb[i * 3 + 1] = entry[1];
        rgb[i * 3 + 2] = entry[bgr ? 0 : 2];
    }
    SYS_MemFree(&image->data[0]);
    for (int level = 1; level < image->levels && level < TX_MAX_LEVELS; ++level)
        SYS_MemFree(&image->data[level]);
    image->data[0] = rgb;
    image->size[0] = (uint32_t)count * 3;
    image->levels = 1;
    image->bpp = 24;
    image->subtype = 0;
    SYS_MemFree(&image->palette);
    return true;
}

// GL pixel format of an uncompressed image, 0 for a layout GL cannot take.
GLenum PixelFormat(txBitmap* image) {
    switch (image->subtype) {
    case 0:
    case 1:
        return image->bpp == 24 ? GL_RGB : 0;
    case 2:
        return image->bpp == 32 ? GL_RGBA : 0;
    case 3:
        return image->bpp == 8 ? GL_LUMINANCE : 0;
    case 4:
        if (image->bpp != 8 || !image->palette || !ExpandPalette(image)) return 0;
        return GL_RGB;
    default:
        if (image->bpp == 24) return GL_RGB;
        if (image->bpp == 32) return GL_RGBA;
        if (image->bpp == 8) return GL_LUMINANCE;
        return 0;
    }
}

// Uploads the image into the bound texture by the filter mode: one level for
// the nearest and linear modes, mipmaps (the image's own, or built) for the
// mipmapped ones. Any other mode sets no filter and uploads nothing. False when the image's
// layout has no GL format.
bool Upload(txBitmap* image, int mode) {
    if (!tmFilterHasMode(mode)) return true;
    tmSetFilters(&GL_TABLE, mode);
    if (image->type == TX_TYPE_S3TC) {
        tmUploadBlocks(&GL_TABLE, image, glCompressedTexImage2DARB, nullptr, nullptr);
        return true;
    }
    const GLenum format = PixelFormat(image);
    if (!format) return false;
    tmUploadPixels(&GL_TABLE, &GLU_TABLE, image, format, mode);
    return true;
}

// Shrinks an image larger than the driver's maximum texture size, with the
// two log lines that say so. Compressed blocks cannot be resampled and are
// left to the driver.
void FitToMaximum(txBitmap* image, const char* name) {
    const int limit = GL_Caps.max_texture_size;
    if (limit <= 0 || image->type == TX_TYPE_S3TC) return;
    if (image->width <= limit && image->height <= limit) return;
    const int w = image->width < limit ? image->width : limit;
    const int h = image->height < limit ? image->height : limit;
    SYS_LogLine((std::string(" - scaling down ") + name).c_str());
    SYS_LogLine(("   - " + std::to_string(image->width) + "x" + std::to_string(image->height) +
                 " -> " + std::to_string(w) + "x" + std::to_string(h))
                    .c_str());
    txScale(image, w, h);
}

// Makes a new GL texture for the entry from the image; the old texture
// name, if any, is the caller's to delete first.
bool MakeTexture(txNode& e, txBitmap* image) {
    GLuint name = 0;
    glGenTextures(1, &name);
    e.glname = (int32_t)name;
    glBindTexture(GL_TEXTURE_2D, name);
    e.bpp = image->bpp;
    if (!Upload(image, e.mode)) return false;
    e.uploaded = true;
    g_serials[&e - g_table] = ++g_lastSerial;
    return true;
}

// The design's message, and on the next line why and who asked for it.
[[noreturn]] void LoaderError(const char* name, const std::string& reason) {
    const std::string who = errContextText();
    errFatal((std::string("Error occoured ! Texture Loader Error. ( ") + name + " )\n" + reason +
              (who.empty() ? "" : "; " + who) + ".")
                 .c_str());
}

} // namespace

// ---- Public functions ------------------------------------------------------

void InitTextures() {
    for (txNode& e : g_table)
        ResetEntry(e);
}

int LoadTexture(const char* name, int mode) {
    if (!name) name = "";
    PassCompressionFlags();

    int result = 0;
    for (txNode& e : g_table) {
        if (Live(e) && e.mode == mode && std::strcmp(e.name, name) == 0) {
            result = e.glname;
            e.refs++;
        }
    }
    if (result) return result;

    txNode* entry = nullptr;
    for (txNode& e : g_table) {
        if (e.isfree) {
            entry = &e;
            break;
        }
    }
    // Every entry taken: there is nowhere to keep the texture, and going on
    // without it would hand out texture 0 as if it were the image.
    if (!entry)
        errFatal((std::string("Error occoured ! Texture table full. ( ") + name + " )").c_str());

    std::snprintf(entry->name, sizeof entry->name, "%s", name);
    entry->isfree = false;
    entry->uploaded = false;
    entry->mode = mode;
    entry->refs = 1;

    errClear();
    txBitmap* image = txLoad(name);
    if (!image) LoaderError(name, txLoadErrorText(errGetLastError()));
    FitToMaximum(image, name);
    const int width = image->width, height = image->height;
    const bool made = MakeTexture(*entry, image);
    txFree(&image);
    if (!made)
        LoaderError(name, "the GL driver cannot make a texture of it (" + std::to_string(width) +
                              " x " + std::to_string(height) + ")");
    return entry->glname;
}

void ReleaseTexture(int glname) {
    for (txNode& e : g_table) {
        if (e.glname != glname || !Live(e)) continue;
        if (--e.refs <= 0) {
            GLuint name = (GLuint)e.glname;
            glDeleteTextures(1, &name);
            e.isfree = true;
            e.uploaded = false;
        }
    }
}

uint32_t TextureSerial(int glname) {
    if (glname == 0) return 0;
    for (const txNode& e : g_table)
        if (e.glname == glname && Live(e)) return g_serials[&e - g_table];
    return 0;
}

int TextureBpp(int glname) {
    int bpp = 0;
    for (const txNode& e : g_table)
        if (e.glname == glname && Live(e)) bpp = e.bpp;
    return bpp;
}

void ReleaseAllTextures() {
    for (txNode& e : g_table) {
        if (Live(e)) {
            GLuint name = (GLuint)e.glname;
            glDeleteTextures(1, &name);
        }
        ResetEntry(e);
    }
}

void ReloadAllTextures() {
    PassCompressionFlags();
    for (txNode& e : g_table) {
        if (!Live(e)) continue;
        txBitmap* image = txLoad(e.name);
        if (!image) {
            SYS_LogLine("Error occoured ! Texture Loader Error. (NIL RETURN VALUE)");
            continue;
        }
        FitToMaximum(image, e.name);
        GLuint old = (GLuint)e.glname;
        glDeleteTextures(1, &old);
        if (!MakeTexture(e, image))
            SYS_LogLine(
                (std::string("Error occoured ! Texture Loader Error. ( ") + e.name + " )").c_str());
        txFree(&image);
    }
}

void DumpTextures(const char* name) {
    SYS_File_t* file = SYS_FileOpen(name, SYS_FILE_WRITE | SYS_FILE_TEXT);
    if (!file) return;
    SYS_FilePutStr(file, "zelta!kolbrand texture management system\n");
    SYS_FilePutStr(file, " \n");
    for (const txNode& e : g_table) {
        if (e.isfree) continue;
        SYS_FilePutStr(file, "%s OpenGL ref.:%d uploaded:%s type:%d reqs.:%d\n", e.name, e.glname,
                       e.uploaded ? "TRUE" : "FALSE", e.mode, e.refs);
    }
    SYS_FileClose(file);
}

const txNode* TextureEntry(int index) {
    return index >= 0 && index < TEXTURE_TABLE_SIZE ? &g_table[index] : nullptr;
}
