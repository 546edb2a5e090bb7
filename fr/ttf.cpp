// The TTF font handler: faces and text rendering on FreeType 2.
//
// A face is made from the file bytes the face record holds (face index 0)
// with the Unicode character map selected. Rendering a text prepares every
// glyph first (load, render to an 8-bit coverage bitmap, kerning against
// the previous glyph) and only then draws, so a glyph that cannot be
// rendered leaves the image untouched.
//
// Placement: the reported width is the sum of the glyphs' advances; kerning
// moves the glyphs but is not counted. The height is twice the tallest
// bitmap minus the smallest non-zero top bearing, and the vertical
// alignment uses a line box derived from the face's bounding box at the
// pixel size the OS/2 table's Windows metrics give. The first glyph starts
// exactly at the start column; each later glyph adds its kerning and left
// bearing to the pen. Coverage is blended into the image's first three bytes
// with the colour and scaled by the colour's opacity; a fourth byte
// accumulates coverage as alpha. Pixels outside the image are skipped.
//
// Texts are decoded to code points by their encoding: the ISO 8859 parts
// through the base library's converter, UTF-8 and UCS-2 here.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/sys.h"
#include "fr/fr_internal.h"

namespace {

FT_Library s_library = nullptr;

// What each prepared glyph costs besides its bitmap (its record here and
// FreeType's), counted against FR_GLYPH_BUDGET.
constexpr size_t kGlyphShare = 256;

// One prepared glyph.
struct Glyph {
    FT_Glyph glyph = nullptr; // the bitmap glyph, released after drawing
    int left = 0, top = 0;
    int rows = 0, width = 0, pitch = 0;
    int advance = 0;
    int kerning = 0;
    const unsigned char* bits = nullptr;
};

#define TTF_LOG(format, ...) FR_LOG("[fr][ttf]", "ttf", format, ##__VA_ARGS__)

// Pixels per em of the line box for a character size.
int calc_ppem_for_height(FT_Face face, int size) {
    int d = static_cast<int>(size * 0.7654320987654321) + 1;
    if (d == 0) d = 16;
    if (d < 0) return -d;
    const TT_OS2* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    if (!os2) {
        TTF_LOG(" ! Warning: pOS2 table is NULL.\n");
        return 1;
    }
    int divisor = os2->usWinAscent + os2->usWinDescent;
    if (divisor == 0) {
        const TT_HoriHeader* hori =
            static_cast<TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA));
        if (!hori) {
            TTF_LOG(" ! Warning: pHori table is NULL.\n");
            return 1;
        }
        divisor = hori->Ascender - hori->Descender;
    }
    if (divisor == 0) return 1;
    return face->units_per_EM * d / divisor;
}

int LineBoxHeight(FT_Face face, int size) {
    const double ppem = calc_ppem_for_height(face, size);
    const double em = face->units_per_EM ? face->units_per_EM : 1;
    // A face's tables are the font file's word: a tiny divisor above can
    // make these far larger than any image, so they are held to that.
    auto whole = [](double v) { return static_cast<int>(std::clamp(v, -1e7, 1e7)); };
    return whole(face->bbox.yMax / em * ppem + 1) - whole(face->bbox.yMin / em * ppem - 1) + 5;
}

// UTF-8 to code points; a malformed or cut sequence gives U+FFFD and
// decoding goes on with the next byte.
void DecodeUtf8(const unsigned char* s, std::vector<uint32_t>* out) {
    while (*s) {
        const unsigned char c = *s;
        int extra = c < 0x80             ? 0
                    : (c & 0xE0) == 0xC0 ? 1
                    : (c & 0xF0) == 0xE0 ? 2
                    : (c & 0xF8) == 0xF0 ? 3
                                         : -1;
        uint32_t code = extra == 0 ? c : extra == 1 ? c & 0x1F : extra == 2 ? c & 0x0F : c & 0x07;
        bool ok = extra >= 0;
        for (int i = 1; ok && i <= extra; ++i) {
            if ((s[i] & 0xC0) != 0x80)
                ok = false;
            else
                code = code << 6 | (s[i] & 0x3F);
        }
        static const uint32_t kMin[4] = {0, 0x80, 0x800, 0x10000};
        if (ok && (code < kMin[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)))
            ok = false;
        out->push_back(ok ? code : 0xFFFD);
        s += ok ? extra + 1 : 1;
    }
}

// The text's code points by the font's encoding; false with the last error
// set when the converter fails.
bool Decode(int encoding, const char* text, std::vector<uint32_t>* out) {
    const unsigned char* s = reinterpret_cast<const unsigned char*>(text);
    if (encoding == FR_ENC_UTF8) {
        DecodeUtf8(s, out);
        return true;
    }
    if (encoding == FR_ENC_UCS2) {
        for (; s[0] || s[1]; s += 2)
            out->push_back(static_cast<uint32_t>(s[0] << 8 | s[1]));
        return true;
    }
    const int n = static_cast<int>(std::strlen(text));
    std::vector<unsigned char> units(2 * n + 1, 0);
    int bytes = 0;
    if (SYS_IConvToUCS(encoding, SYS_UCS2, text, n, units.data(), &bytes) != 0) return false;
    for (int i = 0; i + 1 < bytes; i += 2)
        out->push_back(static_cast<uint32_t>(units[i] << 8 | units[i + 1]));
    return true;
}

void ReleaseGlyphs(std::vector<Glyph>& glyphs) {
    for (Glyph& g : glyphs)
        if (g.glyph) FT_Done_Glyph(g.glyph);
}

// Loads and renders one glyph; false when FreeType fails.
bool Prepare(FT_Face face, FT_UInt index, Glyph* g) {
    if (FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_NO_HINTING) != 0) return false;
    FT_GlyphSlot slot = face->glyph;
    if (slot->format != FT_GLYPH_FORMAT_BITMAP && FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0)
        return false;
    FT_Glyph glyph = nullptr;
    if (FT_Get_Glyph(slot, &glyph) != 0) return false;
    if (FT_Glyph_To_Bitmap(&glyph, FT_RENDER_MODE_NORMAL, nullptr, 1) != 0) {
        FT_Done_Glyph(glyph);
        return false;
    }
    FT_BitmapGlyph bitmap = reinterpret_cast<FT_BitmapGlyph>(glyph);
    g->glyph = glyph;
    g->left = bitmap->left;
    g->top = bitmap->top;
    g->rows = static_cast<int>(bitmap->bitmap.rows);
    g->width = static_cast<int>(bitmap->bitmap.width);
    g->pitch = bitmap->bitmap.pitch;
    g->bits = bitmap->bitmap.buffer;
    g->advance = static_cast<int>(slot->advance.x >> 6);
    return true;
}

// Blends one glyph's coverage into the image at (x, y), skipping pixels
// outside it. Only 8-bit coverage bitmaps are drawn. Byte 0 of every pixel
// takes the ink; bytes 1 and 2 only in 3- and 4-byte pixels, the alpha
// only in 4-byte ones; the bytes of other depths stay as they are.
void Blend(const Glyph& g, txBitmap* image, int x, int y, uint32_t color) {
    const int bytes = image->bpp / 8;
    const int opacity = color & 0xFF;
    const int c0 = (color >> 24) & 0xFF, c1 = (color >> 16) & 0xFF, c2 = (color >> 8) & 0xFF;
    uint8_t* data = image->data[0];
    if (!data || !g.bits || g.pitch < 0) return;
    for (int row = 0; row < g.rows; ++row) {
        const int py = y + row;
        if (py < 0 || py >= image->height) continue;
        for (int col = 0; col < g.width; ++col) {
            const int px = x + col;
            if (px < 0 || px >= image->width) continue;
            const int coverage = g.bits[row * g.pitch + col];
            if (!coverage) continue;
            const int n = coverage * opacity / 255;
            uint8_t* p = data + (static_cast<size_t>(py) * image->width + px) * bytes;
            p[0] = static_cast<uint8_t>((c0 * n + p[0] * (255 - n)) / 255);
            if (bytes == 3 || bytes == 4) {
                p[1] = static_cast<uint8_t>((c1 * n + p[1] * (255 - n)) / 255);
                p[2] = static_cast<uint8_t>((c2 * n + p[2] * (255 - n)) / 255);
            }
            if (bytes == 4) p[3] = static_cast<uint8_t>((p[3] * (255 - n) + n * 255) / 255);
        }
    }
}

} // namespace

int FR_Init(void) {
    if (s_library) return 0;
    if (FT_Init_FreeType(&s_library) != 0) {
        s_library = nullptr;
        errSetLastError(FR_ERR_LIBRARY);
        return -1;
    }
    return 0;
}

int FR_Done(void) {
    return 0;
}

int FR_AddFontFace(FtFace* record) {
    errClear();
    FT_Face face = nullptr;
    if (!record || !s_library ||
        FT_New_Memory_Face(s_library, record->data, record->size, 0, &face) != 0) {
        errSetLastError(FR_ERR_ARGUMENT);
        return -1;
    }
    record->face = face;
    record->bold = (face->style_flags & FT_STYLE_FLAG_BOLD) ? 1 : 0;
    record->italic = (face->style_flags & FT_STYLE_FLAG_ITALIC) ? 1 : 0;
    record->scalable = FT_IS_SCALABLE(face) ? 1 : 0;
    record->kerning = FT_HAS_KERNING(face) ? 1 : 0;
    TTF_LOG("New font: '%s' (b: %d i: %d s: %d k: %d)\n", record->name, record->bold,
            record->italic, record->scalable, record->kerning);
    if (FT_IS_FIXED_WIDTH(face)) TTF_LOG(" ! added font is fixed width\n");
    TTF_LOG(" - encodings:\n");
    for (int i = 0; i < face->num_charmaps; ++i) {
        const FT_Encoding tag = face->charmaps[i]->encoding;
        char text[4];
        std::memcpy(text, &tag, 4);
        TTF_LOG("   - %.4s\n", text);
    }
    FT_Select_Charmap(face, FT_ENCODING_UNICODE);
    record->renderer = FR_Render;
    return 0;
}

int FR_Render(FtFont* font, txBitmap* image, const char* text, int* width, int* height) {
    errClear();
    if (!font || !font->face || !font->face->face || !image || !text) {
        errSetLastError(FR_ERR_ARGUMENT);
        return -1;
    }
    const int bytes = image->bpp / 8;
    const size_t needed = static_cast<size_t>(image->width > 0 ? image->width : 0) *
                          static_cast<size_t>(image->height > 0 ? image->height : 0) *
                          static_cast<size_t>(bytes > 0 ? bytes : 0);
    // Any depth of whole bytes; the pixels must all be there.
    if (image->type > 3 || image->subtype > 3 || bytes < 1 || image->bpp % 8 != 0 ||
        (needed && (!image->data[0] || image->size[0] < needed))) {
        errSetLastError(FR_ERR_LAYOUT);
        return -1;
    }
    TTF_LOG(" - rendering: %s...\n", text);
    FT_Face face = static_cast<FT_Face>(font->face->face);
    if (font->face->scalable)
        FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(font->size) * 64, 0, 0);
    else
        TTF_LOG("!!!! WARNING : unable to set font size.\n");
    const int lineBox = LineBoxHeight(face, font->size);

    std::vector<uint32_t> codes;
    if (!Decode(font->encoding, text, &codes)) return -1;

    std::vector<Glyph> glyphs(codes.size());
    int textWidth = 0, maxRows = 0, minTop = INT_MAX;
    size_t spent = 0; // of FR_GLYPH_BUDGET
    FT_UInt previous = 0;
    for (size_t j = 0; j < codes.size(); ++j) {
        Glyph& g = glyphs[j];
        const FT_UInt index = FT_Get_Char_Index(face, codes[j]);
        if (!Prepare(face, index, &g)) {
            TTF_LOG(" ! FT_Render_Glyph 0x%04x (char '%c') failed.\n", codes[j],
                    j < std::strlen(text) ? text[j] : '?');
            ReleaseGlyphs(glyphs);
            errSetLastError(FR_ERR_ARGUMENT);
            return -1;
        }
        spent += kGlyphShare + static_cast<size_t>(g.rows) * static_cast<size_t>(std::abs(g.pitch));
        if (spent > FR_GLYPH_BUDGET) {
            TTF_LOG(" ! text too large: more than %d bytes of glyphs at size %d.\n",
                    static_cast<int>(FR_GLYPH_BUDGET), font->size);
            ReleaseGlyphs(glyphs);
            errSetLastError(FR_ERR_MEMORY);
            return -1;
        }
        if (font->face->kerning && j > 0 && codes[j] != 0) {
            FT_Vector delta = {0, 0};
            FT_Get_Kerning(face, previous, index, FT_KERNING_DEFAULT, &delta);
            g.kerning = static_cast<int>((delta.x + 32) >> 6);
        }
        previous = index;
        textWidth += g.advance;
        if (g.rows > maxRows) maxRows = g.rows;
        if (g.top != 0 && g.top < minTop) minTop = g.top;
    }
    // Without a visible glyph there is no height to speak of.
    const int textHeight = minTop == INT_MAX ? 0 : 2 * maxRows - minTop;
    TTF_LOG(" - bitmap size: %dx%d, top: %d\n", textWidth, textHeight, minTop);
    if (width) *width = textWidth;
    if (height) *height = textHeight;

    int x0 = font->x, y0 = font->y;
    switch (font->halign) {
    case FR_ALIGN_LEFT:
        x0 = 0;
        break;
    case FR_ALIGN_RIGHT:
        x0 = image->width - textWidth;
        break;
    case FR_ALIGN_CENTER:
        x0 = (image->width - textWidth) / 2;
        break;
    default:
        break;
    }
    switch (font->valign) {
    case FR_VALIGN_CENTER:
        y0 = (image->height - lineBox) / 2;
        break;
    case FR_VALIGN_TOP:
        y0 = 0;
        break;
    case FR_VALIGN_BOTTOM:
        y0 = image->height - lineBox;
        break;
    default:
        break;
    }

    int pen = 0;
    for (size_t j = 0; j < glyphs.size(); ++j) {
        const Glyph& g = glyphs[j];
        if (j > 0) pen += g.kerning + g.left;
        Blend(g, image, x0 + pen, y0 + maxRows - g.top, font->color);
        pen += g.advance - g.left;
    }
    ReleaseGlyphs(glyphs);
    return 0;
}
