// Texture loader: the codec table, the loading pipeline and the image record.
//
// txLoad reads the whole file through the installed file access functions,
// asks the codecs of the table below in order whether they recognise the
// first bytes (never the name), and lets the first that does build the
// record. Around that sits the loading policy, applied in a fixed order:
// alpha map from the "name_a.ext" companion (plain images only), channel
// order, top-bottom flip, and the quality setting that halves or quarters
// single-level images (mipmapped DDS/DDZ files drop levels in their readers
// instead). The alpha map itself is loaded by a nested txLoad with the policy
// switched off, so it arrives exactly as stored.
//
// Every level of a record is one tracked block; a record never shares a
// buffer with another, so txFree can release everything it points at.

#include "tl/tl_internal.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <cstdio>
#include <string>
#include <vector>

// ---- Module state ----------------------------------------------------------

txSettings tx_settings;

namespace {

// Codecs are asked in this order, so when more than one detect function accepts the same bytes the
// earlier entry wins. The entry with a null name ends the table; txGetCodec and txDetect both stop
// there, so every real entry needs a name and a detect function.
const txCodec s_codecs[] = {
    {TX_FORMAT_BMP, "zelta!kolbrand's BMP input filter", "Windows bitmap (BMP)", txBmpDetect,
     txBmpRead, nullptr, "-"},
    {TX_FORMAT_PNG, "zelta!kolbrand's PNG filter", "Portable Network Graphics format (PNG)",
     txPngDetect, txPngRead, txPngWrite, "compression level 9"},
    {TX_FORMAT_TGA, "zelta!kolbrand's TGA filter", "Targa (TGA)", txTgaDetect, txTgaRead,
     txTgaWrite, "comment \"Created by zelta!kolbrand's TGA output filter. v0.3\""},
    {TX_FORMAT_JPEG, "zelta!kolbrand's JPEG filter", "JPEG format (JPG)", txJpegDetect, txJpegRead,
     txJpegWrite, "quality 75, optimise 100, progressive 1, baseline 1"},
    {TX_FORMAT_DDS, "zelta!kolbrand's DDS input filter", "Windows DirectDrawSurface (DDS)",
     txDdsDetect, txDdsRead, nullptr, "-"},
    {TX_FORMAT_DDZ, "zelta!kolbrand's ZTX filter", "Z packed DDS (ZTX)", txDdzDetect, txDdzRead,
     txDdzWrite, "-"},
    {TX_FORMAT_PNM, "zelta!kolbrand's PNM filter", "Portable Pixmap (PNM)", txPnmDetect, txPnmRead,
     txPnmWrite, "-"},
    {TX_FORMAT_DICOM, "zelta!kolbrand's DICOM input filter",
     "Digital Imaging and Communications in Medicine (DICOM)", txDicomDetect, txDicomRead, nullptr,
     "-"},
    {0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
};

txFunctions s_functions = tx_default_functions;
const char* s_name = "";       // the name being loaded (the caller's string)
bool s_loadingAlpha = false;   // a nested load of an alpha map is running
bool s_orderDelivered = false; // the reader already gave the wanted channel order
// Set only by txInit from the configuration, one flag each for dxt1, dxt3 and dxt5. While a flag
// is set, txOptions ignores that DXT option, so the configuration keeps its setting at zero
// whatever the application asks for.
bool s_disableDxt[3] = {false, false, false};
// Files the writer of the running txSave created; a failed save removes them,
// so no half-written file is left to pass for an image.
std::vector<std::string> s_created;

// The error left by a failed call, or `fallback` when the call set none.
int txTakeError(int fallback) {
    int code = errGetLastError();
    return code ? code : fallback;
}

} // namespace

// The pointer is the caller's own string, not a copy, so it stays valid only as long as that
// string does. During a nested alpha-map load it names the map until txAddAlphaChannel restores
// it.
const char* txCurrentName() {
    return s_name;
}

// A reader calls this to learn whether to hand over its pixels in the wanted order itself. It
// answers false during an alpha-map load or when the wanted order already equals the file's native
// one. When it answers true it records the fact, so txLoad does not exchange red and blue a second
// time.
bool txDeliverOrder(int nativeType) {
    if (s_loadingAlpha || tx_settings.order == nativeType) return false;
    s_orderDelivered = true;
    return true;
}

// Only the part after the last slash or backslash is searched for the dot, so "tex.d/wall" becomes
// "tex.d/wall_a", while "tex/wall.tga" becomes "tex/wall_a.tga". The prefix printed is the whole
// path up to the dot.
void txAlphaName(const char* name, char out[512]) {
    const char* file = name;
    for (const char* p = name; *p; ++p)
        if (*p == '/' || *p == '\\') file = p + 1;
    const char* dot = strrchr(file, '.');
    if (dot)
        snprintf(out, 512, "%.*s_a.%s", (int)(dot - name), name, dot + 1);
    else
        snprintf(out, 512, "%s_a", name);
}

// Logging shows only when debugging is on, and then only if either the verbose setting or the
// all-switch is set.
bool txLogVisible() {
    return (SYS_DbgGetFlag() & SYS_DBG_ON) && (tx_settings.verbose || SYS_DbgSwitch(SYS_DBG_ALL));
}

// ---- Record helpers --------------------------------------------------------

bool txPixelBudget(long long width, long long height) {
    // Divided, not multiplied: the sides may be anything a header can hold.
    if (width <= 0 || height <= 0 || width <= TX_MAX_PIXELS / height) return true;
    // The test divides rather than multiplies, so it cannot overflow. With a budget of 100, for
    // example, 11 x 9 passes (11 <= 100/9 = 11) but 11 x 10 fails. Sides of zero or less pass
    // here, which leaves them for the caller's own size checks.
    SYS_LOG(SYS_DBG_LEVEL_WARNING, "[TL]",
            " ! %s: %lld x %lld pixels are more than the budget of %lld.\n", txCurrentName(), width,
            height, (long long)TX_MAX_PIXELS);
    errSetLastError(SYS_ERR_RANGE);
    return false;
}

// Returns -1 when a side is out of range or bpp is not a whole number of bytes. For example, 640 x
// 480 at 24 bits gives 640*480*3 = 921600. The product is taken in 64 bits and must stay below
// INT_MAX - 1024.
long long txImageBytes(int width, int height, int bpp) {
    if (width <= 0 || height <= 0 || width > TX_MAX_SIDE || height > TX_MAX_SIDE) return -1;
    if (bpp <= 0 || bpp % 8) return -1;
    long long bytes = (long long)width * height * (bpp / 8);
    if (bytes > INT_MAX - 1024) return -1;
    return bytes;
}

// SYS_MemGet gives cleared memory (txAllocLevelBlock picks SYS_MemGetNoClear when it wants
// otherwise), so every field starts at zero except levels, which is 1.
txBitmap* txNewRecord() {
    auto* image = (txBitmap*)SYS_MemGet(sizeof(txBitmap), "txBitmap");
    if (!image) {
        errSetLastError(SYS_ERR_MEMORY);
        return nullptr;
    }
    image->levels = 1;
    return image;
}

namespace {

// The block is max(bytes, allocate) long but size records only bytes. For example, bytes 16 and
// allocate 64 give a 64-byte block whose level size is 16. The level's old block is released
// first, so after a failed allocation that level is null, not stale.
bool txAllocLevelBlock(txBitmap* image, int level, long long bytes, long long allocate,
                       bool clear) {
    long long total = std::max(bytes, allocate);
    if (level < 0 || level >= TX_MAX_LEVELS || bytes < 0 || total <= 0 || total > INT_MAX) {
        errSetLastError(SYS_ERR_MEMORY);
        return false;
    }
    SYS_MemFree(&image->data[level]);
    image->data[level] = clear ? (uint8_t*)SYS_MemGet(total, "txBitmap level")
                               : (uint8_t*)SYS_MemGetNoClear(total, "txBitmap level");
    if (!image->data[level]) {
        errSetLastError(SYS_ERR_MEMORY);
        return false;
    }
    image->size[level] = (uint32_t)bytes;
    return true;
}

} // namespace

bool txAllocLevel(txBitmap* image, int level, long long bytes, long long allocate) {
    return txAllocLevelBlock(image, level, bytes, allocate, true);
}

bool txAllocLevelNoClear(txBitmap* image, int level, long long bytes) {
    return txAllocLevelBlock(image, level, bytes, 0, false);
}

// A code of 0 keeps whatever error is already set. The code is set again after txFree because
// txFree clears errors on entry. It returns null so a reader can write `return txDiscard(...)`.
txBitmap* txDiscard(txBitmap* image, int code) {
    if (!code) code = errGetLastError();
    if (image) txFree(&image);
    errSetLastError(code);
    return nullptr;
}

// Swaps row r with row rows-1-r through one row-sized work buffer. With 5 rows it swaps 0 with 4
// and 1 with 3, and the middle row stays. With fewer than 2 rows there is nothing to swap.
bool txFlipRows(uint8_t* data, int rows, long long stride) {
    if (rows < 2 || stride <= 0) return true;
    auto* work = (uint8_t*)SYS_MemGet(stride, "txFlip row");
    if (!work) {
        errSetLastError(SYS_ERR_MEMORY);
        return false;
    }
    for (int r = 0; r < rows / 2; ++r) {
        uint8_t* a = data + r * stride;
        uint8_t* b = data + (long long)(rows - 1 - r) * stride;
        memcpy(work, a, stride);
        memcpy(a, b, stride);
        memcpy(b, work, stride);
    }
    SYS_MemFree(&work);
    return true;
}

// An 8-bit image gives 4 with a palette and 3 without (txScale refuses 4), 24 gives 0 and 32 gives
// 2. Any other depth gives -1.
int txSubtypeForBpp(int bpp, bool palette) {
    switch (bpp) {
    case 8:
        return palette ? 4 : 3;
    case 24:
        return 0;
    case 32:
        return 2;
    default:
        return -1;
    }
}

// ---- Public functions: loader ----------------------------------------------

int txInit(txFunctions* functions) {
    // A null functions pointer installs the default whole-file access through the virtual file
    // system. A disable flag in the configuration zeroes that DXT setting here and also blocks
    // later changes through txOptions.
    errClear();
    s_functions = functions ? *functions : tx_default_functions;
    tx_settings.verbose = SYS_CfgGet("debug-tl", 0) ? 1 : 0;
    s_disableDxt[0] = SYS_CfgGet("disable-dxt1", 0) != 0;
    s_disableDxt[1] = SYS_CfgGet("disable-dxt3", 0) != 0;
    s_disableDxt[2] = SYS_CfgGet("disable-dxt5", 0) != 0;
    if (s_disableDxt[0]) tx_settings.dxt1 = 0;
    if (s_disableDxt[1]) tx_settings.dxt3 = 0;
    if (s_disableDxt[2]) tx_settings.dxt5 = 0;
    return 0;
}

// Returns 0 after storing a setting and the current order for TX_OPT_GET_ORDER. Returns -1 with an
// argument error for an unknown option. A DXT option blocked by the configuration still returns 0
// but changes nothing.
int txOptions(int option, int value) {
    errClear();
    switch (option) {
    case TX_OPT_DDZ_COMPRESSED:
        tx_settings.ddzCompressed = value;
        break;
    case TX_OPT_VERBOSE:
        tx_settings.verbose = value;
        break;
    case TX_OPT_QUALITY:
        tx_settings.quality = value;
        SYS_LOG(SYS_DBG_LEVEL_INFO, "[TL]", "Set texture quality: %d\n", value);
        break;
    case TX_OPT_ORDER:
        tx_settings.order = value;
        break;
    case TX_OPT_FLIP:
        tx_settings.flip = value;
        break;
    case TX_OPT_JPEG_BASELINE:
        tx_settings.jpegBaseline = value;
        break;
    case TX_OPT_JPEG_PROGRESSIVE:
        tx_settings.jpegProgressive = value;
        break;
    case TX_OPT_JPEG_OPTIMIZE:
        tx_settings.jpegOptimize = value;
        break;
    case TX_OPT_JPEG_SMOOTHING:
        tx_settings.jpegSmoothing = value;
        break;
    case TX_OPT_JPEG_QUALITY:
        tx_settings.jpegQuality = value;
        break;
    case TX_OPT_PNG_LEVEL:
        tx_settings.pngLevel = value;
        break;
    case TX_OPT_GET_ORDER:
        return tx_settings.order;
    case TX_DXT1:
        if (!s_disableDxt[0]) tx_settings.dxt1 = value;
        break;
    case TX_DXT3:
        if (!s_disableDxt[1]) tx_settings.dxt3 = value;
        break;
    case TX_DXT5:
        if (!s_disableDxt[2]) tx_settings.dxt5 = value;
        break;
    default:
        errSetLastError(SYS_ERR_ARGUMENT);
        return -1;
    }
    return 0;
}

const txCodec* txGetCodecs() {
    return s_codecs;
}

// Returns null for an id that no entry holds, which txSave reports as an unknown format.
const txCodec* txGetCodec(int id) {
    for (const txCodec* c = s_codecs; c->name; ++c)
        if (c->id == id) return c;
    return nullptr;
}

// Declared ahead because txAddAlphaChannel loads the companion map through txLoad itself.
txBitmap* txLoad(const char* name);

namespace {

// The first codec of the table that recognises the bytes, or null.
const txCodec* txDetect(const uint8_t* bytes, int count) {
    // A detect function answers 0 when it recognises the bytes. Only the first bytes are given:
    // the head on the default path, or the whole file otherwise.
    for (const txCodec* c = s_codecs; c->name; ++c)
        if (c->detect(bytes, count) == 0) return c;
    return nullptr;
}

// Ends a load whose file could not be read: closes it and keeps the read's
// error (3 when it set none).
txBitmap* txUnreadable(const char* name) {
    // The read's error is taken before close and set again afterwards, so the caller sees the
    // read's code whatever the close call leaves behind.
    int code = txTakeError(SYS_ERR_READ);
    TX_LOG("[TL]", " ! unable to read texture (%s).\n", name);
    s_functions.close();
    errSetLastError(code);
    return nullptr;
}

// Gives a 24- or 32-bit image the alpha bytes of its companion file, if
// there is one. The map's pixels are matched by index and the copy stays
// inside both buffers whatever their sizes. A missing map leaves no error.
// Returns false only when memory ran out (error 5).
bool txAddAlphaChannel(txBitmap* image) {
    char alphaName[512];
    txAlphaName(s_name, alphaName);
    // The nested txLoad overwrites s_name, so it is saved and restored. s_loadingAlpha makes the
    // nested load return the map before any policy runs, which also keeps it from looking for a
    // map of the map.
    const char* savedName = s_name;
    s_loadingAlpha = true;
    txBitmap* map = txLoad(alphaName);
    s_loadingAlpha = false;
    s_name = savedName;
    // A missing map is not an error of this load, so the nested load's error is dropped.
    errClear();
    if (!map) {
        TX_LOG("[TL]", "alpha map not found.\n");
        return true;
    }
    bool usable = map->type != TX_TYPE_S3TC && map->data[0] && map->bpp >= 8 &&
                  (image->bpp == 24 || image->bpp == 32);
    // A 24-bit image is widened to 32 bits first, so there is a fourth byte to receive alpha.
    // tx24to32 fails here only when memory runs out.
    if (usable && image->bpp == 24 && tx24to32(image) != 0) {
        txFree(&map);
        errSetLastError(SYS_ERR_MEMORY);
        return false;
    }
    if (usable) {
        // The first byte of each map pixel is taken. For example, a 4x4 image widened to 64 bytes
        // holds 16 pixels; with an 8-bit map of 12 bytes, only the first 12 pixels get alpha and
        // the rest keep 255.
        int step = map->bpp == 8 ? 1 : map->bpp == 24 ? 3 : 4;
        long long mapPixels = map->size[0] / step;
        long long pixels = std::min<long long>(image->size[0] / 4, mapPixels);
        uint8_t* dst = image->data[0];
        const uint8_t* src = map->data[0];
        for (long long i = 0; i < pixels; ++i)
            dst[i * 4 + 3] = src[i * step];
        image->subtype = 2;
    }
    txFree(&map);
    errClear();
    return true;
}

} // namespace

txBitmap* txLoad(const char* name) {
    errClear();
    if (!name) {
        errSetLastError(SYS_ERR_ARGUMENT);
        return nullptr;
    }
    s_name = name;
    TX_LOG("[TL]", "Load bitmap: %s\n", name);

    // Opening comes before anything is read, and its own error is kept (not found when it set
    // none).
    if (s_functions.open(name) != 0) {
        int code = txTakeError(SYS_ERR_NOT_FOUND);
        TX_LOG("[TL]", " ! unable to open texture (%s).\n", name);
        errSetLastError(code);
        return nullptr;
    }

    // The default file access is read in steps: the head picks the codec,
    // and a PNM file's samples go straight into the image. Other file access
    // functions hand over the whole file at once.
    int count = 0;
    uint8_t* bytes = nullptr;
    const txCodec* codec = nullptr;
    txBitmap* image = nullptr;
    bool decoded = false;
    // Cleared before any reader runs, because only a reader that calls txDeliverOrder sets it.
    s_orderDelivered = false;
    if (txUsesDefaultFiles(s_functions)) {
        uint8_t head[TX_HEAD_BYTES];
        // The size is clamped to zero, so a negative answer from the file access cannot reach a
        // reader as a count.
        count = std::max(0, s_functions.size());
        const int headCount = txIReadHead(head);
        if (headCount < 0) return txUnreadable(name);
        codec = txDetect(head, headCount);
        if (!codec) {
            s_functions.close();
            errSetLastError(TX_ERR_UNKNOWN);
            return nullptr;
        }
        TX_LOG("[TL]", "type: %s\n", codec->description);
        // When this returns true, the PNM reader has taken the rest of the file itself, and image
        // holds its result or null.
        if (codec->id == TX_FORMAT_PNM) decoded = txPnmReadOpenFile(head, headCount, count, &image);
        if (!decoded) {
            bytes = (uint8_t*)txIReadRest(head, headCount);
            if (!bytes) return txUnreadable(name);
        }
        // Closing comes only after all reading, because on the default path the rest is read from
        // the still-open file.
        s_functions.close();
        if (decoded && !image) {
            int code = txTakeError(TX_ERR_SHORT);
            if (code == SYS_ERR_READ) TX_LOG("[TL]", " ! unable to read texture (%s).\n", name);
            errSetLastError(code);
            return nullptr;
        }
    } else {
        // On this path the whole file comes back in one buffer, and the size is asked only after
        // the read.
        bytes = (uint8_t*)s_functions.read();
        if (!bytes) return txUnreadable(name);
        count = std::max(0, s_functions.size());
        s_functions.close();
        codec = txDetect(bytes, count);
        if (!codec) {
            SYS_MemFree(&bytes);
            errSetLastError(TX_ERR_UNKNOWN);
            return nullptr;
        }
        TX_LOG("[TL]", "type: %s\n", codec->description);
    }

    if (!decoded) {
        image = codec->read(bytes, count);
        SYS_MemFree(&bytes);
    }
    // Captured here because the nested alpha-map load runs txLoad again, and that resets
    // s_orderDelivered.
    const bool orderDelivered = s_orderDelivered; // the alpha map's load resets it
    if (!image) {
        errSetLastError(txTakeError(TX_ERR_SHORT));
        return nullptr;
    }
    image->format = codec->id;
    TX_LOG("[TL]", "size: %dx%d bits: %d\n", image->width, image->height, image->bpp);
    TX_LOG("[TL]", "imagesize: %u\n", image->size[0]);

    // An alpha map is returned exactly as stored. Compressed records skip the whole policy,
    // because their bytes are blocks rather than pixels.
    if (s_loadingAlpha) return image;
    if (image->type == TX_TYPE_S3TC) return image;

    if (!txAddAlphaChannel(image)) return txDiscard(image, SYS_ERR_MEMORY);
    TX_LOG("[TL]", "---\n");

    // Only colour images have a red and a blue to exchange.
    bool colour =
        image->subtype >= 0 && image->subtype <= 2 && (image->bpp == 24 || image->bpp == 32);
    // The wanted order is compared with the record's type, and the swap is skipped when the reader
    // already delivered that order. Its result is not checked, since the colour test already holds
    // what txSwapRB demands.
    if (tx_settings.order != image->type && colour && !orderDelivered) txSwapRB(image);

    if (tx_settings.flip) {
        TX_LOG("[TL]", "Horizontal flipping.\n");
        for (int i = 0; i < image->levels; ++i) {
            // Each level's height halves but never drops below 1. For example, height 256 gives 32
            // rows at level 3. The row stride is taken from the level's size, so it fits whatever
            // depth the level has.
            int h = std::max(1, image->height >> i);
            if (!image->data[i]) continue;
            if (!txFlipRows(image->data[i], h, image->size[i] / h))
                return txDiscard(image, SYS_ERR_MEMORY);
        }
    }

    if (tx_settings.quality != 0 && image->levels == 1) {
        // Quality 1 halves and any other nonzero value quarters, each side at least 1. For
        // example, 512 x 300 at quality 2 becomes 128 x 75.
        int div = tx_settings.quality == 1 ? 2 : 4;
        int w = std::max(1, image->width / div);
        int h = std::max(1, image->height / div);
        if (txScale(image, w, h) != 0) {
            int code = errGetLastError();
            // Only running out of memory fails the load; any other refusal leaves the image at
            // full size and its error is cleared below.
            if (code == SYS_ERR_MEMORY) return txDiscard(image, code);
            // A layout the box filter cannot average (palette indices, 16-bit
            // channels) stays full size.
        }
        errClear();
    }
    return image;
}

int txSave(int format, const char* name, txBitmap* image) {
    errClear();
    const txCodec* codec = txGetCodec(format);
    if (codec) TX_LOG("[TL]", " ! saving with %s\n", codec->name);
    if (!codec || !codec->write) {
        TX_LOG("[TL]", " ! unknown format.\n");
        errSetLastError(TX_ERR_UNKNOWN);
        return -1;
    }
    if (!image) {
        errSetLastError(TX_ERR_NO_IMAGE);
        return -1;
    }
    if (!name) {
        errSetLastError(SYS_ERR_ARGUMENT);
        return -1;
    }
    // Emptied first so that, after a failed write, only files this save created are removed.
    s_created.clear();
    int result = codec->write(name, image);
    if (result != 0) {
        // Fall back to a create error when the writer set none. The created files are removed
        // before the error is set again.
        int code = txTakeError(SYS_ERR_CREATE);
        for (const std::string& created : s_created)
            std::remove(created.c_str());
        TX_LOG("[TL]", " ! returned with error, code: %d\n", code);
        errSetLastError(code);
        return -1;
    }
    return 0;
}

// ---- Public functions: records ---------------------------------------------

int txFree(txBitmap** image) {
    errClear();
    // Fails on a null pointer or a null record. Otherwise every level block, the palette and the
    // record itself are released.
    if (!image || !*image) {
        errSetLastError(SYS_ERR_ARGUMENT);
        return -1;
    }
    txBitmap* p = *image;
    for (int i = 0; i < TX_MAX_LEVELS; ++i)
        SYS_MemFree(&p->data[i]);
    SYS_MemFree(&p->palette);
    SYS_MemFree(image);
    return 0;
}

txBitmap* txDup(txBitmap* image) {
    errClear();
    if (!image) {
        errSetLastError(TX_ERR_NO_IMAGE);
        return nullptr;
    }
    txBitmap* copy = txNewRecord();
    if (!copy) return nullptr;
    *copy = *image;
    copy->palette = nullptr;
    for (int i = 0; i < TX_MAX_LEVELS; ++i)
        copy->data[i] = nullptr;
    for (int i = 0; i < TX_MAX_LEVELS; ++i) {
        if (!image->data[i]) continue;
        // Copy the whole block, which may be larger than the level's size
        // (decoded S3TC levels keep at least 64 bytes).
        int block = SYS_MemSize(image->data[i]);
        if (block < (long long)image->size[i]) block = (int)image->size[i];
        if (!txAllocLevel(copy, i, image->size[i], block)) return txDiscard(copy, SYS_ERR_MEMORY);
        memcpy(copy->data[i], image->data[i], block);
    }
    if (image->palette) {
        // The palette is copied as a fixed 1024-byte block.
        copy->palette = (uint8_t*)SYS_MemGet(1024, "txBitmap palette");
        if (!copy->palette) return txDiscard(copy, SYS_ERR_MEMORY);
        memcpy(copy->palette, image->palette, 1024);
    }
    return copy;
}

txBitmap* txCreateDummy(int kind, int width, int height) {
    errClear();
    // kind chooses the depth and becomes both type and subtype. For example, kind 2 at 4 x 4 gives
    // a cleared 64-byte level at 32 bits.
    static const int bppOfKind[4] = {24, 24, 32, 8};
    if (kind < 0 || kind > 3) {
        errSetLastError(SYS_ERR_ARGUMENT);
        return nullptr;
    }
    long long bytes = txImageBytes(width, height, bppOfKind[kind]);
    if (bytes < 0) {
        errSetLastError(SYS_ERR_ARGUMENT);
        return nullptr;
    }
    txBitmap* image = txNewRecord();
    if (!image) return nullptr;
    image->type = kind;
    image->subtype = kind;
    image->width = width;
    image->height = height;
    image->bpp = bppOfKind[kind];
    if (!txAllocLevel(image, 0, bytes)) return txDiscard(image, SYS_ERR_MEMORY);
    return image;
}

txBitmap* txIntensity(txBitmap* image, int weighted) {
    errClear();
    if (!image || !image->data[0]) {
        errSetLastError(TX_ERR_UNKNOWN);
        return nullptr;
    }
    // Only level 0 is read, and the source is left unchanged. The new 8-bit record keeps the
    // source's type and format.
    if ((image->bpp != 24 && image->bpp != 32) || image->type == TX_TYPE_S3TC) {
        errSetLastError(TX_ERR_DEPTH);
        return nullptr;
    }
    int step = image->bpp / 8;
    long long pixels = image->size[0] / step;
    txBitmap* grey = txNewRecord();
    if (!grey) return nullptr;
    grey->type = image->type;
    grey->subtype = 3;
    grey->format = image->format;
    grey->width = image->width;
    grey->height = image->height;
    grey->bpp = 8;
    if (!txAllocLevel(grey, 0, pixels)) return txDiscard(grey, SYS_ERR_MEMORY);
    const uint8_t* src = image->data[0];
    uint8_t* dst = grey->data[0];
    for (long long i = 0; i < pixels; ++i, src += step) {
        // The weights add up to 256, so the shift makes a weighted mean: (255,255,255) gives
        // 255*256>>8 = 255. The plain mean of (10,20,30) is 20.
        if (weighted)
            dst[i] = (uint8_t)((77 * src[0] + 150 * src[1] + 29 * src[2]) >> 8);
        else
            dst[i] = (uint8_t)((src[0] + src[1] + src[2]) / 3);
    }
    return grey;
}

int txScale(txBitmap* image, int width, int height) {
    errClear();
    if (!image) {
        errSetLastError(TX_ERR_NO_IMAGE);
        return -1;
    }
    SYS_LOG(SYS_DBG_LEVEL_INFO, "[TL]", "!!! --- scale to %dx%d\n", width, height);
    // Enlarging in one or both directions returns 0 with the image unchanged. The size checks come
    // only after this.
    if (width > image->width && height > image->height) {
        SYS_LOG(SYS_DBG_LEVEL_INFO, "[TL]", "!!! Magnify ... please implement me.\n");
        return 0;
    }
    if (width > image->width || height > image->height) {
        SYS_LOG(SYS_DBG_LEVEL_INFO, "[TL]", "!!! Scale ... please implement me.\n");
        return 0;
    }
    if (width <= 0 || height <= 0) {
        errSetLastError(SYS_ERR_ARGUMENT);
        return -1;
    }
    int bpp = image->bpp;
    // Refused: compressed, palette-indexed, other depths, and a level 0 smaller than
    // width*height*bytes. A 16-bit pixel is averaged as two separate bytes.
    if (image->type == TX_TYPE_S3TC || image->subtype == 4 ||
        (bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) || !image->data[0] ||
        image->size[0] < (uint64_t)image->width * image->height * (bpp / 8)) {
        errSetLastError(TX_ERR_DEPTH);
        return -1;
    }
    const int channels = bpp / 8;
    const int srcW = image->width, srcH = image->height;
    long long bytes = (long long)width * height * channels;

    uint8_t* out = (uint8_t*)SYS_MemGet(bytes, "txScale");
    if (!out) {
        errSetLastError(SYS_ERR_MEMORY);
        return -1;
    }
    // Source columns per target column, and one target row of sums: the
    // source rows that fall into one target row are consecutive.
    std::vector<int> column(srcW);
    std::vector<int> perColumn(width, 0);
    for (int x = 0; x < srcW; ++x) {
        // Each source column maps to x*width/srcW. With srcW 5 and width 2, columns 0-2 go to 0
        // and columns 3-4 go to 1, so perColumn is {3, 2}.
        column[x] = (int)((long long)x * width / srcW);
        ++perColumn[column[x]];
    }
    std::vector<uint64_t> sum((size_t)width * channels);
    const uint8_t* src = image->data[0];
    int y = 0;
    for (int ty = 0; ty < height; ++ty) {
        std::fill(sum.begin(), sum.end(), 0);
        int rows = 0;
        // The row mapping y*height/srcH never decreases, so the rows of one target row are
        // consecutive. y therefore carries on from where the previous target row stopped.
        for (; y < srcH && (long long)y * height / srcH == ty; ++y, ++rows) {
            const uint8_t* row = src + (long long)y * srcW * channels;
            for (int x = 0; x < srcW; ++x) {
                uint64_t* acc = &sum[(size_t)column[x] * channels];
                for (int c = 0; c < channels; ++c)
                    acc[c] += row[x * channels + c];
            }
        }
        uint8_t* dst = out + (long long)ty * width * channels;
        for (int tx = 0; tx < width; ++tx) {
            // Each target pixel is the sum over its box divided by rows times columns. The cast
            // truncates, so a mean of 2.6 stores 2.
            float count = (float)rows * (float)perColumn[tx];
            for (int c = 0; c < channels; ++c) {
                float v = count > 0 ? (float)sum[(size_t)tx * channels + c] / count : 0.0f;
                dst[tx * channels + c] = (uint8_t)std::clamp(v, 0.0f, 255.0f);
            }
        }
    }
    // All old levels are released, not just level 0, so no smaller level of the old chain survives
    // next to the new one.
    for (int i = 0; i < TX_MAX_LEVELS; ++i) {
        SYS_MemFree(&image->data[i]);
        image->size[i] = 0;
    }
    // The smaller level 0 no longer heads the old mipmap chain.
    image->levels = 1;
    image->data[0] = out;
    image->size[0] = (uint32_t)bytes;
    image->width = width;
    image->height = height;
    return 0;
}

// ---- Writer helpers --------------------------------------------------------

SYS_File_t* txCreateFile(const char* name, int code) {
    SYS_File_t* file = SYS_FileOpen(name, SYS_FILE_WRITE);
    // Clearing after the open keeps only this function's code. A file that was opened is listed,
    // so a failed txSave removes it.
    errClear();
    if (!file) errSetLastError(code);
    if (file) s_created.push_back(name);
    return file;
}

bool txWriteBytes(SYS_File_t* file, const void* data, long long bytes) {
    const auto* p = (const uint8_t*)data;
    while (bytes > 0) {
        // Written in chunks of at most 1<<30 bytes so each count fits an int. Any nonzero answer
        // from SYS_FileWrite stops the write.
        int chunk = (int)std::min<long long>(bytes, 1 << 30);
        if (SYS_FileWrite(file, p, chunk) != 0) return false;
        p += chunk;
        bytes -= chunk;
    }
    return true;
}

bool txWritePixels(SYS_File_t* file, const uint8_t* data, long long count, int step, bool swap) {
    if (!swap) return txWriteBytes(file, data, count * step);
    // The swapped copy goes through this buffer, so the caller's pixels stay unchanged. 12288
    // bytes divide into whole pixels: 4096 of 3 bytes or 3072 of 4.
    uint8_t work[3 * 4 * 1024];
    const long long perChunk = sizeof(work) / step;
    while (count > 0) {
        long long n = std::min(count, perChunk);
        txCopySwapped(work, data, n, step);
        if (!txWriteBytes(file, work, n * step)) return false;
        data += n * step;
        count -= n;
    }
    return true;
}

// Maps a load error to a sentence for the user. Codes it does not know get the general text.
const char* txLoadErrorText(int code) {
    switch (code) {
    case SYS_ERR_NOT_FOUND:
    case SYS_ERR_UNSUPPORTED:
        return "the file is not there (neither loose nor in the pack)";
    case SYS_ERR_READ:
        return "the file cannot be read to its end (a directory, or cut short)";
    case SYS_ERR_MEMORY:
        return "out of memory";
    case SYS_ERR_RANGE:
        return "the image claims more pixels than the loader's budget of 536870912";
    case SYS_ERR_COMPRESS:
        return "its compressed data is damaged or cut short";
    case TX_ERR_UNKNOWN:
        return "format not recognised (the loader reads TGA, BMP, PNG, JPEG, DDS, DDZ, PNM and "
               "DICOM)";
    case TX_ERR_SHORT:
        return "the file does not hold what its header claims (cut short, or sizes that do not "
               "fit)";
    case TX_ERR_DEPTH:
        return "its bit depth is not supported";
    case TX_ERR_LAYOUT:
        return "its layout is not supported";
    default:
        return "the loader could not read it";
    }
}
