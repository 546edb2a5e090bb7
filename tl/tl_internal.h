// What the texture loader's files share among themselves and nobody else
// sees: the process-wide settings, the codec entry points, the record helpers
// every reader uses to allocate levels safely, and the little-endian field
// readers. Readers get the file as (bytes, count) and must never look past
// count; the helpers here are how they keep that promise.
#pragma once

#include "base/sys.h"
#include "tl/tl.h"

#include <cstddef>
#include <cstdint>

// ---- Settings --------------------------------------------------------------

struct txSettings {
    int ddzCompressed = 1;   // option 0
    int verbose = 0;         // option 1
    int quality = 0;         // option 2
    int order = 0;           // option 3
    int flip = 0;            // option 4
    int jpegBaseline = 1;    // option 5
    int jpegProgressive = 1; // option 6
    int jpegOptimize = 100;  // option 7
    int jpegSmoothing = 0;   // option 8
    int jpegQuality = 75;    // option 9
    int pngLevel = 9;        // option 11
    int dxt1 = 0;            // option 0x83F0
    int dxt3 = 0;            // option 0x83F2
    int dxt5 = 0;            // option 0x83F3
};

// The loader's settings; codecs read them, txOptions writes them.
extern txSettings tx_settings;
// The name of the file being loaded, for the readers' first log line.
const char* txCurrentName();
// The alpha-map companion of a file name: "_a" before the ending of the
// file part ("x.jpg" -> "x_a.jpg"), or appended when the file part has no
// ending; cut to 511 characters. The loader looks for it, the JPEG writer
// makes it.
void txAlphaName(const char* name, char out[512]);
// Asked by a reader about colour pixels whose format stores them in the
// order `nativeType` (0 B,G,R; 1 R,G,B): true when the loader is going to
// exchange red and blue, in which case the reader delivers the pixels
// already exchanged and the loader leaves them. The record's `type` still
// names the format's order. Saves a pass over every pixel; an alpha map
// being loaded always arrives in its format's order.
bool txDeliverOrder(int nativeType);
// Log level of the loader's verbose lines: 2 with "debug-tl", else 0.
inline int txLogLevel() {
    return tx_settings.verbose ? 2 : 0;
}
// True when a verbose line would reach the log (for lines written in pieces).
bool txLogVisible();

#define TX_LOG(tag, format, ...) SYS_LOG(txLogLevel(), tag, format, ##__VA_ARGS__)

// The file access functions that go through the virtual file system.
extern txFunctions tx_default_functions;

// Bytes at the start of a file that decide its codec: every detector answers
// from at most this many first bytes (and asks of `count` no more than that
// it reaches that far), so detecting on a file's head gives the answer the
// whole file would.
constexpr int TX_HEAD_BYTES = 4096;

// True when `functions` are the default set, whose open file the loader may
// read in steps with the three functions below.
bool txUsesDefaultFiles(const txFunctions& functions);
// Reads the first min(size, TX_HEAD_BYTES) bytes of the open file into head;
// their count, or -1 with error 3 on a short read.
int txIReadHead(uint8_t head[TX_HEAD_BYTES]);
// What read() hands out (a buffer twice the file's size holding the file),
// for a file whose first `headCount` bytes were already read into head.
// Null with the last error set.
void* txIReadRest(const uint8_t* head, int headCount);
// Reads the open file's next `bytes` bytes into destination; false with
// error 3 when the file ends first.
bool txIReadInto(void* destination, long long bytes);

// ---- Codec entry points ----------------------------------------------------

int txTgaDetect(const uint8_t* bytes, int count);
txBitmap* txTgaRead(const uint8_t* bytes, int count);
int txTgaWrite(const char* name, txBitmap* image);

int txBmpDetect(const uint8_t* bytes, int count);
txBitmap* txBmpRead(const uint8_t* bytes, int count);

int txPngDetect(const uint8_t* bytes, int count);
txBitmap* txPngRead(const uint8_t* bytes, int count);
int txPngWrite(const char* name, txBitmap* image);

int txJpegDetect(const uint8_t* bytes, int count);
txBitmap* txJpegRead(const uint8_t* bytes, int count);
int txJpegWrite(const char* name, txBitmap* image);

int txDdsDetect(const uint8_t* bytes, int count);
txBitmap* txDdsRead(const uint8_t* bytes, int count);

int txDdzDetect(const uint8_t* bytes, int count);
txBitmap* txDdzRead(const uint8_t* bytes, int count);
int txDdzWrite(const char* name, txBitmap* image);

int txPnmDetect(const uint8_t* bytes, int count);
txBitmap* txPnmRead(const uint8_t* bytes, int count);
// Reads a PNM file open in the default file access whose first `headCount`
// bytes are in head, the samples straight from the file into the image.
// False when the header does not fit in the head or anything about it is
// wrong: the loader then reads the file whole and txPnmRead reports it. True
// when *image is the result (a record, or null with the last error set).
bool txPnmReadOpenFile(const uint8_t* head, int headCount, int fileSize, txBitmap** image);
int txPnmWrite(const char* name, txBitmap* image);

int txDicomDetect(const uint8_t* bytes, int count);
txBitmap* txDicomRead(const uint8_t* bytes, int count);

// ---- Record helpers --------------------------------------------------------

// Largest width or height a reader accepts. Larger claims are refused before
// anything is allocated.
constexpr int TX_MAX_SIDE = 1 << 16;

// True when a width x height image is within the pixel budget
// (TX_MAX_PIXELS); false with error 6 and a log line otherwise. Readers ask
// as soon as they know the size, before anything else is checked or made.
bool txPixelBudget(long long width, long long height);

// Bytes of a width x height image at bpp bits per pixel, or -1 when the
// sizes are not positive, too large, or the count does not fit a tracked
// block (an int).
long long txImageBytes(int width, int height, int bpp);

// A new empty record (levels 1), or null with error 5.
txBitmap* txNewRecord();
// Gives level `level` a zero-filled buffer of `bytes` (at least `bytes`
// allocated, `size` set to `bytes`). False with error 5 on failure.
bool txAllocLevel(txBitmap* image, int level, long long bytes, long long allocate = 0);
// The same with the buffer's contents left as they come, for a reader that
// writes every byte of the level before anyone may look at it.
bool txAllocLevelNoClear(txBitmap* image, int level, long long bytes);
// Releases a partly built record; always returns null so readers can
// `return txDiscard(image, code)`. The last error becomes code, or stays
// what it was when code is 0.
txBitmap* txDiscard(txBitmap* image, int code);

// Sets the last error and returns -1, for writers' early exits.
inline int txFail(int code) {
    errSetLastError(code);
    return -1;
}

// Top-bottom flip of one buffer of `rows` rows of `stride` bytes; false
// (error 5) when no work row can be had.
bool txFlipRows(uint8_t* data, int rows, long long stride);

// Exchanges byte 0 and 2 of every pixel of `count` pixels `step` bytes apart.
void txSwapPixels(uint8_t* data, long long count, int step);
// Copies `count` pixels of `step` bytes from src to dst with bytes 0 and 2 exchanged.
void txCopySwapped(uint8_t* dst, const uint8_t* src, long long count, int step);

// Opens name for writing (created or truncated on disk); null with `code`
// as the last error when it cannot be created. A txSave that fails removes
// the files its writer created this way.
SYS_File_t* txCreateFile(const char* name, int code);
// Writes all bytes; false when the file took fewer.
bool txWriteBytes(SYS_File_t* file, const void* data, long long bytes);
// Writes `count` pixels of `step` bytes, with bytes 0 and 2 of every pixel
// exchanged on the way when `swap` is set (the image itself is not touched).
bool txWritePixels(SYS_File_t* file, const uint8_t* data, long long count, int step, bool swap);

// Subtype of a record with bpp bits: 8 -> 3 (4 with a palette), 24 -> 0,
// 32 -> 2, else -1.
int txSubtypeForBpp(int bpp, bool palette);

// ---- Little-endian fields --------------------------------------------------

inline uint16_t txU16(const uint8_t* p) {
    return (uint16_t)(p[0] | (p[1] << 8));
}
inline uint32_t txU32(const uint8_t* p) {
    return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}
inline void txPut16(uint8_t* p, uint32_t v) {
    p[0] = (uint8_t)v;
    p[1] = (uint8_t)(v >> 8);
}
inline void txPut32(uint8_t* p, uint32_t v) {
    txPut16(p, v);
    txPut16(p + 2, v >> 16);
}

// ---- S3TC ------------------------------------------------------------------

// Blocks bytes of a w x h level (ceil(w/4) x ceil(h/4) blocks, at least 1 x 1).
long long txS3tcLevelBytes(int width, int height, int blockBytes);
// Block size of a DXT code: 8 for "DXT1", 16 for "DXT3"/"DXT5", 0 otherwise.
int txS3tcBlockBytes(uint32_t fourcc);
// GL format of a DXT code (0x83F0, 0x83F2, 0x83F3), 0 otherwise.
int txS3tcFormat(uint32_t fourcc);
// Whether the graphics card was said to take that DXT code.
bool txS3tcAccepted(uint32_t fourcc);
// Decodes one level's blocks (txS3tcLevelBytes of them) into R,G,B(,A)
// pixels, bpp/8 bytes each, writing only pixels inside the level.
void txS3tcDecode(uint32_t fourcc, const uint8_t* blocks, int width, int height, uint8_t* out,
                  int bytesPerPixel);
// The name of a DXT code for the log: "DXT1", "DXT3", "DXT5" or "unknown".
const char* txS3tcName(uint32_t fourcc);

// The mipmap chain of an S3TC file whose level 0 is width x height and which
// claims `claimed` levels: how many exist (while either side is still at
// least 1, at most TX_MAX_LEVELS) and how many of the largest the texture
// quality drops (quality 1 one, quality 2 two, never the last).
struct txS3tcChain {
    int levels;
    int drop;
};
txS3tcChain txS3tcPlan(int width, int height, long long claimed);
// Width or height of level i, at least 1.
inline int txS3tcSide(int side, int level) {
    return side >> level ? side >> level : 1;
}
// A new record for the kept levels of such a file: S3TC blocks (type 5,
// subtype the GL format) when `keep`, else decoded pixels (type 1, subtype 0
// for DXT1 and 2 for DXT3/DXT5). Null with error 5.
txBitmap* txS3tcRecord(uint32_t fourcc, int width, int height, txS3tcChain chain, bool keep);
// Stores file level `level` (its blocks at `blocks`) into the record made by
// txS3tcRecord: a copy of the blocks, or the pixels decoded into a buffer of
// max(64, w x h x bpp/8) bytes. Levels the quality drops are skipped. False
// with the last error set.
bool txS3tcStoreLevel(txBitmap* image, txS3tcChain chain, int level, const uint8_t* blocks,
                      int width, int height, bool keep);

inline uint32_t txFourcc(const char* code) {
    return txU32((const uint8_t*)code);
}
