// Texture loader: image files in, image records out.
//
// An image file is read whole through a small set of file access functions
// (by default the virtual file system), its format is recognised from its
// first bytes by asking the codecs of a fixed table in order, and the codec
// that answers turns the bytes into a txBitmap. The loader then applies the
// process-wide policy: an optional alpha map from a companion file
// ("name_a.ext"), the wanted channel order, an optional top-bottom flip and
// the texture quality that halves or quarters every image. S3TC images (DDS,
// and our own DDZ container) stay compressed when the graphics card takes
// the format, and are decoded to plain pixels otherwise.
//
// Every record comes from the tracked allocator and belongs to whoever
// received it; txFree releases it. Functions clear the last error on entry
// and return 0 or a valid pointer, or -1 / null with the last error set.
// The loader keeps process-wide state and is used from the main thread only.
#pragma once

#include <cstdint>

// ---- Types -----------------------------------------------------------------

// Most mipmap levels a record can hold.
#define TX_MAX_LEVELS 13

// Most pixels (width x height of level 0) an image file may claim: 2^29, twice
// the largest texture GL drivers take (16384 x 16384), and at most 2 GiB of
// 32-bit pixels. Readers refuse larger claims with error 6 before they
// allocate or decode anything.
#define TX_MAX_PIXELS (1LL << 29)

// The image record. Pixels are stored row by row, top row first, rows tightly
// packed, bpp/8 bytes per pixel. Level i is (width>>i) x (height>>i), each at
// least 1.
typedef struct txBitmap {
    int type;        // 0 bytes B,G,R(,A); 1 bytes R,G,B(,A); 5 S3TC blocks
                     // (txCreateDummy stores its kind 0-3 here)
    int subtype;     // 0 three channels; 1 three channels R,G,B; 2 colour and
                     // alpha; 3 luminance; 4 palette indices; -1 anything else;
                     // S3TC: GL format 0x83F0 (DXT1), 0x83F2 (DXT3), 0x83F3 (DXT5)
    int format;      // id of the codec that read the file (TX_FORMAT_*)
    uint32_t fourcc; // DDS/DDZ pixel-format code ("DXT1" as little-endian u32)
    int width;       // pixels of level 0
    int height;
    int bpp;          // 8, 24, 32 (others as a codec found them); S3TC: 24 DXT1, 32 DXT3/5
    int levels;       // mipmap levels held, 1 for ordinary images
    uint8_t* palette; // 256 entries of 4 bytes, or null
    uint32_t size[TX_MAX_LEVELS]; // byte size of each level's data
    uint8_t* data[TX_MAX_LEVELS]; // each level's pixels or blocks, level 0 first
} txBitmap;

// Codec ids (the `format` field and the first argument of txSave).
enum {
    TX_FORMAT_TGA = 0,
    TX_FORMAT_JPEG = 1,
    TX_FORMAT_BMP = 2,
    TX_FORMAT_PNG = 3,
    TX_FORMAT_DDS = 4,
    TX_FORMAT_DDZ = 5,
    TX_FORMAT_PNM = 6,
    TX_FORMAT_DICOM = 7,
};

// Values of `type`.
enum { TX_TYPE_BGR = 0, TX_TYPE_RGB = 1, TX_TYPE_S3TC = 5 };

// S3TC formats: the OpenGL internal formats, also used as txOptions options.
enum { TX_DXT1 = 0x83F0, TX_DXT3 = 0x83F2, TX_DXT5 = 0x83F3 };

// Loader options (txOptions).
enum {
    TX_OPT_DDZ_COMPRESSED = 0,   // DDZ images may stay compressed (1)
    TX_OPT_VERBOSE = 1,          // verbose logging ("debug-tl")
    TX_OPT_QUALITY = 2,          // 0 full size, 1 half, other values a quarter (0)
    TX_OPT_ORDER = 3,            // wanted channel order, a `type` value 0 or 1 (0)
    TX_OPT_FLIP = 4,             // flip images top to bottom after loading (0)
    TX_OPT_JPEG_BASELINE = 5,    // JPEG writer: force baseline tables (1)
    TX_OPT_JPEG_PROGRESSIVE = 6, // JPEG writer: progressive (1)
    TX_OPT_JPEG_OPTIMIZE = 7,    // JPEG writer: optimise entropy coding (100)
    TX_OPT_JPEG_SMOOTHING = 8,   // JPEG writer: smoothing factor (0)
    TX_OPT_JPEG_QUALITY = 9,     // JPEG writer: quality, clamped to 0-100 (75)
    TX_OPT_PNG_LEVEL = 11,       // PNG writer: compression level (9)
    TX_OPT_GET_ORDER = 12,       // returns the wanted channel order
};

// Error codes of the texture loader.
enum {
    TX_ERR_UNKNOWN = 1000,  // no codec recognises the file, or no writer for the format
    TX_ERR_NO_IMAGE = 1001, // no image given
    TX_ERR_SHORT = 1002,    // the file is too short for (or inconsistent with) its header
    TX_ERR_NO_ALPHA = 1003, // alpha map not found (cleared again by the loader)
    TX_ERR_DEPTH = 1004,    // bit depth not supported
    TX_ERR_LAYOUT = 1005,   // image layout not supported by the writer
};

// Why a load failed, in words for the user, for the code txLoad left (the
// texture loader's and the base library's file codes); never null.
const char* txLoadErrorText(int code);

// File access used by the loader, in this order: open(name) -> 0 on success;
// read() -> a new tracked buffer holding the whole open file (the caller
// releases it); size() -> the open file's byte count; close(); exist(name)
// (kept, not consulted by the loader).
typedef struct txFunctions {
    int (*open)(const char* name);
    void* (*read)();
    int (*size)();
    void (*close)();
    int (*exist)(const char* name);
} txFunctions;

// One codec of the loader's table. detect answers 0 when it recognises the
// bytes (it never looks past `count`); read returns a new record (format left
// for the loader) or null with the last error set; write is null for
// read-only codecs.
typedef struct txCodec {
    int id;
    const char* name;
    const char* description;
    int (*detect)(const uint8_t* bytes, int count);
    txBitmap* (*read)(const uint8_t* bytes, int count);
    int (*write)(const char* name, txBitmap* image);
    const char* settings; // what the codec's writer takes from the options, for listings
} txCodec;

// ---- Loader ----------------------------------------------------------------

// Installs the file access functions (null: the virtual file system) and
// reads "debug-tl", "disable-dxt1", "disable-dxt3", "disable-dxt5". Returns 0.
int txInit(txFunctions* functions);
// Loads an image file; a new record, or null with the last error set.
txBitmap* txLoad(const char* name);
// Writes the image with the codec of that id; 0, or -1.
int txSave(int format, const char* name, txBitmap* image);
// Sets a loader option (option 12 returns the wanted channel order); 0, or
// -1 and error 10 for an unknown option.
int txOptions(int option, int value);
// The codec table in search order, ending with an entry whose name is null.
const txCodec* txGetCodecs();
// The first codec with that id, or null.
const txCodec* txGetCodec(int id);

// ---- Records ---------------------------------------------------------------

// Releases every level, the palette and the record and sets *image to null;
// 0, or -1 and error 10 for a null argument or variable.
int txFree(txBitmap** image);
// A new record with the same fields and its own copies of every level and
// the palette; null with error 1001 (no image) or 5.
txBitmap* txDup(txBitmap* image);
// A new zero-filled image of kind 0/1 (24 bits), 2 (32 bits) or 3 (8 bits);
// type and subtype = kind. Null with error 10 for other kinds or sizes.
txBitmap* txCreateDummy(int kind, int width, int height);
// A new 8-bit image with the brightness of a 24- or 32-bit image (weighted:
// (77 R + 150 G + 29 B) >> 8, else the plain average of the first three bytes).
txBitmap* txIntensity(txBitmap* image, int weighted);
// Shrinks the image to width x height with a box filter; magnifying leaves it
// unchanged. 0, or -1 with the last error set.
int txScale(txBitmap* image, int width, int height);

// ---- Converters (every level replaced in place; 0, or -1) ------------------

// 32 -> 24 bits, dropping the fourth byte; other depths: nothing done.
int tx32to24(txBitmap* image);
// 24 -> 32 bits, appending 255; other depths: nothing done.
int tx24to32(txBitmap* image);
// 24 (or 32) -> 8 bits, keeping the byte at `offset` (0-2) of every pixel.
int tx24to8(txBitmap* image, int offset);
// 8 -> 24 bits, repeating the byte three times.
int tx8to24(txBitmap* image);
// Exchanges the first and third byte of every pixel of every level; error
// 1000 below 24 bits.
int txSwapRB(txBitmap* image);
