// BMP reader: uncompressed Windows bitmaps of 8, 24 and 32 bits.
//
// The pixels start where the file header's data offset says (after the info
// header and the colour table, whatever the info header's version), rows are
// stored bottom-up unless the height is negative, and every row is padded to
// a multiple of 4 bytes. The record gets the rows top first and tightly
// packed, bytes as stored (B,G,R(,A)). An 8-bit file that lists the colours
// it uses brings its colour table along as the palette. Run-length and
// embedded JPEG/PNG bitmaps are refused.

#include "tl/tl_internal.h"

#include <algorithm>
#include <climits>
#include <cstring>

int txBmpDetect(const uint8_t* b, int count) {
    return count >= 2 && b[0] == 'B' && b[1] == 'M' ? 0 : -1;
}

txBitmap* txBmpRead(const uint8_t* b, int count) {
    TX_LOG("[TL][bmp]", "BMP: %s\n", txCurrentName());
    if (count < 54) return txDiscard(nullptr, TX_ERR_SHORT);
    const uint32_t dataOffset = txU32(b + 10);
    const uint32_t infoSize = txU32(b + 14);
    const int width = (int)txU32(b + 18);
    const int rawHeight = (int)txU32(b + 22);
    const int bpp = txU16(b + 28);
    const uint32_t compression = txU32(b + 30);
    const uint32_t colorsUsed = txU32(b + 46);
    if (bpp < 8 || bpp == 16) return txDiscard(nullptr, TX_ERR_DEPTH);
    if (bpp != 8 && bpp != 24 && bpp != 32) return txDiscard(nullptr, TX_ERR_DEPTH);
    // 0 plain, 3 and 6 bit fields (plain pixels with masks); the rest are
    // compressed encodings whose bytes are not pixels.
    if (compression != 0 && compression != 3 && compression != 6)
        return txDiscard(nullptr, TX_ERR_DEPTH);
    const bool topDown = rawHeight < 0;
    const int height = rawHeight == INT_MIN ? 0 : (topDown ? -rawHeight : rawHeight);
    if (!txPixelBudget(width, height)) return txDiscard(nullptr, 0);
    const long long bytes = txImageBytes(width, height, bpp);
    if (bytes < 0) return txDiscard(nullptr, TX_ERR_SHORT);

    TX_LOG("[TL][bmp]", " size: %dx%d bits: %d\n", width, height, bpp);
    TX_LOG("[TL][bmp]", " clr used: %d\n", (int)colorsUsed);
    TX_LOG("[TL][bmp]", " compression: %d\n", (int)compression);
    TX_LOG("[TL][bmp]", " imagesize[0]: %lu\n", (unsigned long)bytes);

    const long long rowBytes = (long long)width * (bpp / 8);
    const long long stride = ((long long)width * bpp + 31) / 32 * 4;
    const long long tableStart = 14LL + infoSize;
    if (infoSize < 40 || dataOffset < tableStart || dataOffset > (uint32_t)count ||
        stride * height > count - (long long)dataOffset)
        return txDiscard(nullptr, TX_ERR_SHORT);

    txBitmap* image = txNewRecord();
    if (!image) return nullptr;
    image->type = TX_TYPE_BGR;
    image->width = width;
    image->height = height;
    image->bpp = bpp;
    image->subtype = txSubtypeForBpp(bpp, colorsUsed != 0);
    if (bpp == 8 && colorsUsed != 0) {
        image->palette = (uint8_t*)SYS_MemGet(1024, "txBitmap palette");
        if (!image->palette) return txDiscard(image, SYS_ERR_MEMORY);
        long long tableBytes = std::min<long long>(1024, dataOffset - tableStart);
        memcpy(image->palette, b + tableStart, tableBytes);
    }
    if (!txAllocLevel(image, 0, bytes)) return txDiscard(image, SYS_ERR_MEMORY);
    const uint8_t* src = b + dataOffset;
    uint8_t* dst = image->data[0];
    const bool swap = bpp != 8 && txDeliverOrder(TX_TYPE_BGR);
    for (int r = 0; r < height; ++r) {
        int fileRow = topDown ? r : height - 1 - r;
        if (swap)
            txCopySwapped(dst + r * rowBytes, src + fileRow * stride, width, bpp / 8);
        else
            memcpy(dst + r * rowBytes, src + fileRow * stride, rowBytes);
    }
    return image;
}
