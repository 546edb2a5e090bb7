// Font renderer: one line of text drawn into an image record with a chosen
// face, size, colour and alignment, and the size the text takes.
//
// A face is a font file read whole through the virtual file system and
// registered under its path, once per process; font objects (FtFont) name a
// face by that path and carry the character size, the encoding of the texts
// they are given, the colour and the alignment. Faces are parsed by font
// handlers from a fixed table; the only handler, "TTF", rasterises with
// FreeType 2. The widget system renders its labels and buttons through here
// and turns the images into textures.
//
// Encodings: 1 ISO-8859-1, 2 ISO-8859-2, 20 UTF-8 and 30 UCS-2. UCS-2 texts
// are big-endian 16-bit units ending at a zero unit (the char pointer is
// read as bytes); the others end at their first zero byte. Malformed UTF-8
// sequences become U+FFFD.
//
// Results follow the framework's rule: errClear on entry, 0 or a pointer on
// success, -1 or null with the last error set. Main thread only. The switch
// "debug-fr" (read by ftInit) makes the module verbose.
#pragma once

#include <cstdint>

#include "tl/tl.h"

// ---- Records -------------------------------------------------------------------

typedef struct FtFont_s FtFont;

// Renders text with the font into the image; reports the text's width and
// height (either pointer may be null). 0, or -1 with the last error set.
typedef int (*FtRenderProc)(FtFont* font, txBitmap* image, const char* text, int* width,
                            int* height);

// A loaded font file.
typedef struct FtFace_s {
    char* name; // the path it was registered under, byte for byte
    int bold;   // style flags of the face
    int italic;
    int scalable;          // outline font
    int kerning;           // has kerning data
    unsigned char* data;   // the whole file, owned ("font buffer")
    int size;              // its length in bytes
    FtRenderProc renderer; // set by the handler that accepted the face
    void* face;            // the rasteriser's face handle
} FtFace;

enum {
    FR_ENC_ISO_8859_1 = 1,
    FR_ENC_ISO_8859_2 = 2,
    FR_ENC_UTF8 = 20,
    FR_ENC_UCS2 = 30,
};
enum { FR_ALIGN_LEFT = 0, FR_ALIGN_RIGHT = 1, FR_ALIGN_CENTER = 2 };
enum { FR_VALIGN_CENTER = 2, FR_VALIGN_TOP = 3, FR_VALIGN_BOTTOM = 4 };

// A font object: the face it draws with and how. Made by ftNewFont, released
// by ftFreeFont; freeing a font never releases its face.
struct FtFont_s {
    FtFace* face;    // null until ftSetFont found the face
    int encoding;    // FR_ENC_*
    uint32_t color;  // bits 24-31, 16-23, 8-15: pixel bytes 0, 1, 2; bits 0-7: opacity
    int halign;      // FR_ALIGN_*, other values: explicit x
    int valign;      // FR_VALIGN_*, other values: explicit y
    int x, y;        // explicit start position
    char* face_name; // the name given to ftSetFont, owned
    int size;        // character size in pixels (10)
    int weight;      // stored only
    int italic;      // stored only
};

// Error codes used by this module (the base library's and the loader's).
enum {
    FR_ERR_MEMORY = 5,
    FR_ERR_ARGUMENT = 10,
    FR_ERR_UNSUPPORTED = 11,
    FR_ERR_LIBRARY = 13,
    FR_ERR_NO_FACE = 14,
    FR_ERR_LAYOUT = 1005,
};

// The largest character size ftSetFont takes, in pixels: a glyph this size
// is already taller than any text image the widget system makes.
enum { FR_MAX_SIZE = 1024 };

// ---- Module --------------------------------------------------------------------

// Reads "debug-fr" and starts every handler; 0, or -1 (13 when FreeType
// cannot start).
int ftInit(void);
// Stops the handlers and releases every face; 0.
int ftDone(void);

// ---- Faces ---------------------------------------------------------------------

// The face registered under exactly that name, or null (14).
FtFace* ftFindFace(const char* name);
// Registers a face made from data (which passes to the face on success);
// 0 when accepted or already registered, -1 (11) when no handler takes it.
int ftLoadFace(const char* name, unsigned char* data, int size);
// Reads the file through the virtual file system and registers it under its
// path; 0 (also when registered before), or -1 with the file's error or 11.
int ftLoadFaceFile(const char* path);

// ---- Fonts ---------------------------------------------------------------------

// A new font of size 10; null with 10 for an unknown encoding, 5 without memory.
FtFont* ftNewFont(int encoding, uint32_t color, int halign, int valign);
// Releases the font (not its face); 0, or -1 (10) for null.
int ftFreeFont(FtFont* font);
// Chooses the face registered under `name` and the size; -1 (14) when there
// is none, and the font is then without a face. A size outside 0 to
// FR_MAX_SIZE changes nothing: -1 (10).
int ftSetFont(FtFont* font, const char* name, int size, int weight, int italic);
// Setters; 0, or -1 (10) for a null font or a value out of range.
int ftSetEncoding(FtFont* font, int encoding);
int ftSetHAlign(FtFont* font, int align);
int ftSetVAlign(FtFont* font, int align);
int ftSetPosition(FtFont* font, int x, int y); // both alignments become explicit
int ftSetColor(FtFont* font, uint32_t color);
int ftSetWeight(FtFont* font, int weight);
int ftSetItalic(FtFont* font, int italic);

// Draws the text into the image (type and subtype at most 3, any whole
// number of bytes per pixel: the coverage blends into byte 0, with 3 or 4
// bytes also into bytes 1 and 2, with 4 into the alpha in byte 3). An empty
// text draws nothing, reports nothing and returns 0. Glyph pixels that fall
// outside the image are not drawn. The reported width is the sum of the
// advances (kerning not counted); a text without any visible glyph reports
// height 0. 0, or -1 (10 for null arguments, 11 without a face, 1005 for an
// image layout it cannot draw into, 5 for a text whose glyphs would take
// more than FR_GLYPH_BUDGET bytes).
int ftRender(FtFont* font, txBitmap* image, const char* text, int* width, int* height);

// Bytes the prepared glyphs of one text may take (their bitmaps and a fixed
// share for each glyph's record): what bounds the time and memory one call
// spends, whatever the text and the size.
enum { FR_GLYPH_BUDGET = 32 << 20 };

// ---- The TTF handler ---------------------------------------------------------------

// Makes the rasteriser face of a face record; 0, or -1 (10).
int FR_AddFontFace(FtFace* face);
// The TTF renderer (see ftRender).
int FR_Render(FtFont* font, txBitmap* image, const char* text, int* width, int* height);
