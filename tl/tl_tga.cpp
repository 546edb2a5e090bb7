// TGA codec: uncompressed true-colour, colour-mapped and grey Targa files.
//
// Reading takes the 18-byte header, skips the identification text, and
// copies the pixels as stored (B,G,R(,A) for colour), taking the rows
// bottom up when the file keeps its origin at the bottom left so that the
// top row comes first. Colour-mapped files are expanded through their map
// to 24-bit B,G,R pixels, the same order as every other TGA, so a record of
// type 0 holds B,G,R. (When the loader wants R,G,B the pixels are exchanged
// on the way instead of in a second pass.) Run-length files are not
// recognised.
//
// Writing produces a true-colour (type 2) or grey (type 3) file with a
// top-left origin and our identification comment.

#include "tl/tl_internal.h"

#include <cstring>
#include <utility>

namespace {

const char kComment[] = "Created by zelta!kolbrand's TGA output filter. v0.3";

// One colour-map entry of `entryBits` bits as B,G,R.
void txTgaMapEntry(const uint8_t* p, int entryBits, uint8_t bgr[3]) {
    if (entryBits == 24 || entryBits == 32) {
        bgr[0] = p[0];
        bgr[1] = p[1];
        bgr[2] = p[2];
        return;
    }
    // 15/16 bits: A1 R5 G5 B5, little-endian.
    unsigned v = txU16(p);
    bgr[0] = (uint8_t)((v & 31) << 3);
    bgr[1] = (uint8_t)(((v >> 5) & 31) << 3);
    bgr[2] = (uint8_t)(((v >> 10) & 31) << 3);
}

} // namespace

int txTgaDetect(const uint8_t* b, int count) {
    if (count < 8) return -1;
    static const uint8_t trueColour[7] = {0, 2, 0, 0, 0, 0, 0};
    static const uint8_t mapped[5] = {1, 1, 0, 0, 0};
    static const uint8_t grey[7] = {0, 3, 0, 0, 0, 0, 0};
    if (!memcmp(b + 1, trueColour, 7) || !memcmp(b + 1, mapped, 5) || !memcmp(b + 1, grey, 7))
        return 0;
    return -1;
}

txBitmap* txTgaRead(const uint8_t* b, int count) {
    TX_LOG("[TL][tga]", "TGA: %s\n", txCurrentName());
    if (count < 18) return txDiscard(nullptr, TX_ERR_SHORT);
    const int idLength = b[0];
    const bool mapped = b[1] == 1;
    const int mapLength = txU16(b + 5);
    const int entryBits = b[7];
    const int width = txU16(b + 12);
    const int height = txU16(b + 14);
    const int bpp = b[16];
    const bool topLeft = (b[17] & 0x20) != 0;
    long long offset = 18 + idLength;

    if (mapped) {
        if (bpp != 8 || (entryBits != 15 && entryBits != 16 && entryBits != 24 && entryBits != 32))
            return txDiscard(nullptr, TX_ERR_DEPTH);
    } else if (bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) {
        return txDiscard(nullptr, TX_ERR_DEPTH);
    }
    if (!txPixelBudget(width, height)) return txDiscard(nullptr, 0);
    long long pixelBytes = txImageBytes(width, height, bpp);
    if (pixelBytes < 0) return txDiscard(nullptr, TX_ERR_SHORT);
    const uint8_t* map = b + offset;
    const int entryBytes = (entryBits + 7) / 8;
    if (mapped) offset += (long long)mapLength * entryBytes;
    if (offset + pixelBytes > count) return txDiscard(nullptr, TX_ERR_SHORT);
    const uint8_t* pixels = b + offset;

    txBitmap* image = txNewRecord();
    if (!image) return nullptr;
    image->type = TX_TYPE_BGR;
    image->width = width;
    image->height = height;

    // Rows are taken in the order that puts the top row first, and colour
    // comes out in the order the loader wants.
    auto fileRow = [&](int r) { return topLeft ? r : height - 1 - r; };
    if (mapped) {
        // Indices past the map's end read as black.
        uint8_t palette[256][3] = {};
        for (int i = 0; i < 256 && i < mapLength; ++i)
            txTgaMapEntry(map + i * entryBytes, entryBits, palette[i]);
        if (txDeliverOrder(TX_TYPE_BGR))
            for (auto& entry : palette)
                std::swap(entry[0], entry[2]);
        image->bpp = 24;
        image->subtype = 0;
        if (!txAllocLevel(image, 0, pixelBytes * 3)) return txDiscard(image, SYS_ERR_MEMORY);
        uint8_t* dst = image->data[0];
        for (int r = 0; r < height; ++r) {
            const uint8_t* row = pixels + (long long)fileRow(r) * width;
            for (int x = 0; x < width; ++x, dst += 3)
                memcpy(dst, palette[row[x]], 3);
        }
    } else {
        image->bpp = bpp;
        image->subtype = txSubtypeForBpp(bpp, false);
        if (!txAllocLevel(image, 0, pixelBytes)) return txDiscard(image, SYS_ERR_MEMORY);
        const int step = bpp / 8;
        const bool swap = (bpp == 24 || bpp == 32) && txDeliverOrder(TX_TYPE_BGR);
        const long long stride = (long long)width * step;
        if (topLeft && !swap) {
            memcpy(image->data[0], pixels, pixelBytes);
        } else {
            for (int r = 0; r < height; ++r) {
                uint8_t* dst = image->data[0] + r * stride;
                const uint8_t* src = pixels + fileRow(r) * stride;
                if (swap)
                    txCopySwapped(dst, src, width, step);
                else
                    memcpy(dst, src, stride);
            }
        }
    }
    return image;
}

int txTgaWrite(const char* name, txBitmap* image) {
    SYS_LOG(SYS_DBG_LEVEL_INFO, "[TL][tga]", "%s: %d\n", "smp->type", image->type);
    SYS_LOG(SYS_DBG_LEVEL_INFO, "[TL][tga]", "%s: %d\n", "smp->subtype", image->subtype);
    if (image->type != 0 && image->type != 1) return txFail(TX_ERR_LAYOUT);
    int fileType;
    bool swap = false;
    switch (image->subtype) {
    case 0:
    case 2:
        fileType = 2;
        break;
    case 1:
        fileType = 2;
        swap = true;
        break;
    case 3:
        fileType = 3;
        break;
    default:
        return txFail(TX_ERR_LAYOUT);
    }
    const int bpp = image->bpp;
    bool depthFits = fileType == 3 ? bpp == 8 : (bpp == 24 || bpp == 32);
    long long bytes = txImageBytes(image->width, image->height, bpp);
    if (!depthFits || bytes < 0 || image->width > 0xFFFF || image->height > 0xFFFF ||
        !image->data[0] || image->size[0] < bytes)
        return txFail(TX_ERR_LAYOUT);

    TX_LOG("[TL][tga]", "filename (write): %s\n", name);
    TX_LOG("[TL][tga]", " size: %dx%d\n", image->width, image->height);
    TX_LOG("[TL][tga]", " bits: %d\n", bpp);
    TX_LOG("[TL][tga]", " imagesize[0]: %u\n", image->size[0]);
    TX_LOG("[TL][tga]", " comment: %s\n", kComment);

    uint8_t header[18] = {};
    header[0] = (uint8_t)strlen(kComment);
    header[2] = (uint8_t)fileType;
    txPut16(header + 12, image->width);
    txPut16(header + 14, image->height);
    header[16] = (uint8_t)bpp;
    header[17] = 0x20;

    SYS_File_t* file = txCreateFile(name, SYS_ERR_CREATE);
    if (!file) return -1;
    bool ok = txWriteBytes(file, header, sizeof header) &&
              txWriteBytes(file, kComment, strlen(kComment)) &&
              txWritePixels(file, image->data[0], bytes / (bpp / 8), bpp / 8, swap);
    // What is still buffered is written at the close: a full disk shows there.
    ok = SYS_FileClose(file) == 0 && ok;
    if (!ok) return txFail(SYS_ERR_CREATE);
    return 0;
}
