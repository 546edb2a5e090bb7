// DDS reader and the S3TC block decoder shared with the DDZ codec.
//
// A DDS file here is the 128-byte DirectDraw surface header followed by the
// S3TC blocks of every mipmap level, largest first. The reader either keeps
// the blocks (when the graphics card was said to take the format, so they go
// to GL untouched) or decodes each level to R,G,B(,A) pixels. With the
// texture quality set, mipmapped files drop their largest levels instead of
// being box-filtered: the smaller levels are already there.
//
// The decoder widens the 5:6:5 end colours by shifting alone (white comes out
// as 248, 252, 248), mixes the in-between colours with rounding, and follows
// the DXT1 rule that a block whose first colour is not the larger one has a
// transparent black fourth colour.

#include "tl/tl_internal.h"

#include <algorithm>
#include <cstring>

// ---- S3TC ------------------------------------------------------------------

long long txS3tcLevelBytes(int width, int height, int blockBytes) {
    // Blocks cover 4x4 pixels, so each side rounds up and never drops below one block; a 10x3 DXT1
    // level is 3 x 1 blocks of 8 bytes, 24 bytes.
    long long bw = std::max(1, (width + 3) / 4);
    long long bh = std::max(1, (height + 3) / 4);
    return bw * bh * blockBytes;
}

// DXT1 blocks hold colour only; DXT3 and DXT5 add an 8-byte alpha block in front. A zero return is
// what the readers refuse as an unsupported depth.
int txS3tcBlockBytes(uint32_t fourcc) {
    if (fourcc == txFourcc("DXT1")) return 8;
    if (fourcc == txFourcc("DXT3") || fourcc == txFourcc("DXT5")) return 16;
    return 0;
}

int txS3tcFormat(uint32_t fourcc) {
    if (fourcc == txFourcc("DXT1")) return TX_DXT1;
    if (fourcc == txFourcc("DXT3")) return TX_DXT3;
    if (fourcc == txFourcc("DXT5")) return TX_DXT5;
    return 0;
}

// Decides whether blocks stay compressed for GL, from the per-format flag in tx_settings; an
// unrecognised code answers false.
bool txS3tcAccepted(uint32_t fourcc) {
    switch (txS3tcFormat(fourcc)) {
    case TX_DXT1:
        return tx_settings.dxt1 != 0;
    case TX_DXT3:
        return tx_settings.dxt3 != 0;
    case TX_DXT5:
        return tx_settings.dxt5 != 0;
    default:
        return false;
    }
}

namespace {

// The four colours of a colour block as R,G,B,A.
void txS3tcPalette(const uint8_t* block, bool dxt1, uint8_t colours[4][4]) {
    // The two end colours are compared as raw 16-bit values, and that comparison alone picks the
    // DXT1 mode.
    const unsigned c0 = txU16(block), c1 = txU16(block + 2);
    auto widen = [](unsigned c, uint8_t* out) {
        // Widening by shift alone means the top value 31 becomes 248 and 63 becomes 252.
        out[0] = (uint8_t)(((c >> 11) & 31) << 3);
        out[1] = (uint8_t)(((c >> 5) & 63) << 2);
        out[2] = (uint8_t)((c & 31) << 3);
        out[3] = 255;
    };
    widen(c0, colours[0]);
    widen(c1, colours[1]);
    for (int k = 0; k < 3; ++k) {
        const int a = colours[0][k], b = colours[1][k];
        // Four-colour mode, always used for DXT3 and DXT5: with ends 248 and 0 the in-between
        // values are (496+1)/3 = 165 and (248+1)/3 = 83.
        if (!dxt1 || c0 > c1) {
            colours[2][k] = (uint8_t)((2 * a + b + 1) / 3);
            colours[3][k] = (uint8_t)((a + 2 * b + 1) / 3);
        } else {
            // DXT1 three-colour mode: the midpoint, (248+0)/2 = 124, and a black fourth colour.
            colours[2][k] = (uint8_t)((a + b) / 2);
            colours[3][k] = 0;
        }
    }
    colours[2][3] = 255;
    // This alpha is only read for DXT1 output with four bytes per pixel; DXT3 and DXT5 take alpha
    // from their own block.
    colours[3][3] = (!dxt1 || c0 > c1) ? 255 : 0;
}

// The sixteen alpha values of a DXT3 or DXT5 alpha block, row by row.
void txS3tcAlpha(const uint8_t* block, bool dxt5, uint8_t alpha[16]) {
    // DXT3 stores 4 bits per pixel, low nibble first; multiplying by 17 maps 15 to 255.
    if (!dxt5) {
        for (int i = 0; i < 16; ++i)
            alpha[i] = (uint8_t)(((block[i / 2] >> (4 * (i & 1))) & 15) * 17);
        return;
    }
    const int a0 = block[0], a1 = block[1];
    uint8_t values[8] = {(uint8_t)a0, (uint8_t)a1};
    // Eight-value mode: with ends 255 and 0 the first interpolated value is (6*255+3)/7 = 219.
    if (a0 > a1) {
        for (int k = 1; k <= 6; ++k)
            values[k + 1] = (uint8_t)(((7 - k) * a0 + k * a1 + 3) / 7);
    } else {
        // Six-value mode, with 0 and 255 given as the last two entries.
        for (int k = 1; k <= 4; ++k)
            values[k + 1] = (uint8_t)(((5 - k) * a0 + k * a1 + 2) / 5);
        values[6] = 0;
        values[7] = 255;
    }
    // The 48 index bits are little-endian, and pixel i uses bits 3i to 3i+2.
    uint64_t bits = 0;
    for (int i = 0; i < 6; ++i)
        bits |= (uint64_t)block[2 + i] << (8 * i);
    for (int i = 0; i < 16; ++i)
        alpha[i] = values[(bits >> (3 * i)) & 7];
}

} // namespace

// Blocks are read left to right and top to bottom, and out must hold width x height pixels. Edge
// blocks are clipped by the breaks, but the block pointer still advances past them.
void txS3tcDecode(uint32_t fourcc, const uint8_t* blocks, int width, int height, uint8_t* out,
                  int bytesPerPixel) {
    const int format = txS3tcFormat(fourcc);
    const bool dxt1 = format == TX_DXT1;
    const int blockBytes = dxt1 ? 8 : 16;
    const int bw = std::max(1, (width + 3) / 4), bh = std::max(1, (height + 3) / 4);
    for (int by = 0; by < bh; ++by) {
        for (int bx = 0; bx < bw; ++bx, blocks += blockBytes) {
            // In DXT3 and DXT5 the colour block follows the 8-byte alpha block.
            const uint8_t* colourBlock = dxt1 ? blocks : blocks + 8;
            uint8_t colours[4][4];
            uint8_t alpha[16];
            txS3tcPalette(colourBlock, dxt1, colours);
            if (!dxt1) txS3tcAlpha(blocks, format == TX_DXT5, alpha);
            // Two bits per pixel, pixel i at bits 2i and 2i+1, row by row within the block.
            const uint32_t indices = txU32(colourBlock + 4);
            for (int py = 0; py < 4; ++py) {
                const int y = by * 4 + py;
                if (y >= height) break;
                for (int px = 0; px < 4; ++px) {
                    const int x = bx * 4 + px;
                    if (x >= width) break;
                    const int i = py * 4 + px;
                    const uint8_t* c = colours[(indices >> (2 * i)) & 3];
                    // The offset is computed in long long so that large levels cannot overflow
                    // int.
                    uint8_t* p = out + ((long long)y * width + x) * bytesPerPixel;
                    p[0] = c[0];
                    p[1] = c[1];
                    p[2] = c[2];
                    // With three bytes per pixel alpha is dropped, including DXT1 transparency.
                    if (bytesPerPixel == 4) p[3] = dxt1 ? c[3] : alpha[i];
                }
            }
        }
    }
}

const char* txS3tcName(uint32_t fourcc) {
    switch (txS3tcFormat(fourcc)) {
    case TX_DXT1:
        return "DXT1";
    case TX_DXT3:
        return "DXT3";
    case TX_DXT5:
        return "DXT5";
    default:
        return "unknown";
    }
}

// Counts the levels while either side is still nonzero, capped by the claim and TX_MAX_LEVELS:
// 256x64 gives 9 levels. Quality 1 drops one level and quality 2 drops two, but the drop always
// leaves at least one level.
txS3tcChain txS3tcPlan(int width, int height, long long claimed) {
    txS3tcChain chain = {0, 0};
    const long long most = std::min<long long>(claimed, TX_MAX_LEVELS);
    while (chain.levels < most && ((width >> chain.levels) || (height >> chain.levels)))
        ++chain.levels;
    if (chain.levels > 1 && tx_settings.quality == 1) chain.drop = 1;
    if (chain.levels > 1 && tx_settings.quality == 2) chain.drop = 2;
    chain.drop = std::min(chain.drop, chain.levels - 1);
    return chain;
}

// The record describes the first kept level, so its size is the original size reduced by
// chain.drop, and levels counts only the kept ones.
txBitmap* txS3tcRecord(uint32_t fourcc, int width, int height, txS3tcChain chain, bool keep) {
    txBitmap* image = txNewRecord();
    if (!image) return nullptr;
    const bool dxt1 = txS3tcFormat(fourcc) == TX_DXT1;
    image->fourcc = fourcc;
    image->bpp = dxt1 ? 24 : 32;
    image->type = keep ? TX_TYPE_S3TC : TX_TYPE_RGB;
    // Kept blocks carry the GL format; decoded pixels get subtype 0 (three channels) or 2 (colour
    // and alpha).
    image->subtype = keep ? txS3tcFormat(fourcc) : (dxt1 ? 0 : 2);
    image->width = txS3tcSide(width, chain.drop);
    image->height = txS3tcSide(height, chain.drop);
    image->levels = chain.levels - chain.drop;
    return image;
}

bool txS3tcStoreLevel(txBitmap* image, txS3tcChain chain, int level, const uint8_t* blocks,
                      int width, int height, bool keep) {
    // Dropped levels succeed without storing anything, and level chain.drop lands in slot 0.
    if (level < chain.drop) return true;
    const int slot = level - chain.drop;
    // Kept blocks are copied verbatim at their exact block size.
    if (keep) {
        const long long bytes = txS3tcLevelBytes(width, height, txS3tcBlockBytes(image->fourcc));
        if (!txAllocLevel(image, slot, bytes)) return false;
        memcpy(image->data[slot], blocks, bytes);
        return true;
    }
    const long long bytes = txImageBytes(width, height, image->bpp);
    // A negative size means the level is too large to hold as pixels.
    if (bytes < 0) {
        errSetLastError(TX_ERR_SHORT);
        return false;
    }
    if (image->bpp == 24) {
        SYS_LOG(SYS_DBG_LEVEL_INFO, "[TL][dds]", "wxh %dx%d\n", width, height);
        SYS_LOG(SYS_DBG_LEVEL_INFO, "[TL][dds]", "d: %d\n", image->bpp / 8);
    }
    if (!txAllocLevel(image, slot, bytes, 64)) return false;
    txS3tcDecode(image->fourcc, blocks, width, height, image->data[slot], image->bpp / 8);
    return true;
}

// ---- DDS reader ------------------------------------------------------------

int txDdsDetect(const uint8_t* b, int count) {
    return count >= 4 && !memcmp(b, "DDS ", 4) ? 0 : -1;
}

txBitmap* txDdsRead(const uint8_t* b, int count) {
    TX_LOG("[TL][dds]", "DDS: %s\n", txCurrentName());
    // The 128 header bytes include the "DDS " magic.
    if (count < 128) return txDiscard(nullptr, TX_ERR_SHORT);
    const uint32_t rawHeight = txU32(b + 12), rawWidth = txU32(b + 16);
    const uint32_t fourcc = txU32(b + 84);
    // A mipmap count of 0 counts as one level.
    const uint32_t mipmaps = std::max<uint32_t>(1, txU32(b + 28));
    const int blockBytes = txS3tcBlockBytes(fourcc);
    TX_LOG("[TL][dds]", " size: %dx%d bits: %d (%s)\n", (int)rawWidth, (int)rawHeight,
           blockBytes == 8 ? 24 : 32, txS3tcName(fourcc));
    TX_LOG("[TL][dds]", " mipmap level: %d\n", (int)mipmaps);
    TX_LOG("[TL][dds]", " size: %d\n", count - 128);
    if (!blockBytes) return txDiscard(nullptr, TX_ERR_DEPTH);
    if (!txPixelBudget(rawWidth, rawHeight)) return txDiscard(nullptr, 0);
    // Zero sides are refused, which keeps txS3tcPlan from finding no levels.
    if (rawWidth == 0 || rawHeight == 0 || rawWidth > TX_MAX_SIDE || rawHeight > TX_MAX_SIDE)
        return txDiscard(nullptr, TX_ERR_SHORT);
    const int width = (int)rawWidth, height = (int)rawHeight;
    const txS3tcChain chain = txS3tcPlan(width, height, mipmaps);
    const bool keep = txS3tcAccepted(fourcc);
    TX_LOG("[TL][dds]", " decode: %s\n", keep ? "no" : "yes");

    // Every level must be in the file before anything is allocated.
    long long offset = 128;
    // The sum includes the dropped levels, because they lie in the file ahead of the kept ones.
    for (int i = 0; i < chain.levels; ++i)
        offset += txS3tcLevelBytes(txS3tcSide(width, i), txS3tcSide(height, i), blockBytes);
    if (offset > count) return txDiscard(nullptr, TX_ERR_SHORT);

    txBitmap* image = txS3tcRecord(fourcc, width, height, chain, keep);
    if (!image) return nullptr;
    offset = 128;
    // The second pass walks the same offsets; dropped levels are skipped by the store step but
    // still advance the offset.
    for (int i = 0; i < chain.levels; ++i) {
        const int w = txS3tcSide(width, i), h = txS3tcSide(height, i);
        if (!txS3tcStoreLevel(image, chain, i, b + offset, w, h, keep)) return txDiscard(image, 0);
        offset += txS3tcLevelBytes(w, h, blockBytes);
    }
    return image;
}
