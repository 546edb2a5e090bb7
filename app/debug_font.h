// The debug font: a 64 x 64 luminance texture built from a 288-byte glyph
// table (4 x 6 pixel glyphs for the codes 32 to 127), and its text drawer,
// used by the status line of the "debug" switch and by the scenes that print.
//
// The texture is made once during loading; drawing runs on the main thread
// with the demo window's context current.
#pragma once

#include <cstdint>
#include <vector>

// GL texture name made during loading (0 before).
extern unsigned int g_debugFontTexture;

// The debug font's glyph image (64 x 36 one-bit pixels, 8 bytes per row,
// bit 0 leftmost) and its expansion into the 64 x 64 luminance texels.
extern const uint8_t kDebugFontGlyphs[288];
void DebugFontTexels(uint8_t texels[64 * 64]);
// Creates the debug-font texture.
void CreateDebugFontTexture();

enum { TEXT_CELL = 0, TEXT_FREE = 1 };
// Draws text as textured quads with the debug font (the caller binds it).
// Cell mode: a is the text row, b the column of the first character, in
// cells of 0.01 x 0.02 from the top-left corner (-1, 1). Free mode: the
// first character's top-left corner is at (b, a); each character moves 0.01
// right. Codes outside 32..127 draw the blank glyph and still advance.
void DrawText(const char* text, int mode, float a, float b);
// The quads DrawText draws, appended to xy (corner positions) and st
// (texture corners), four corners a character: for drawing many texts with
// one call.
void TextQuads(const char* text, int mode, float a, float b, std::vector<float>* xy,
               std::vector<float>* st);
// The texture rectangle (s0, t0, s1, t1) of a character code's glyph.
void DebugGlyphRect(unsigned char code, float rect[4]);
