// PNG codec on libpng.
//
// Reading runs libpng over the file already in memory through a custom read
// function that refuses to go past the file's end (a file cut short fails
// with error 1002 instead of decoding garbage). Samples come out as stored,
// R,G,B(,A) top row first (type 1); samples narrower than a byte are widened
// to one byte each (grey is scaled to 0-255, palette indices keep their
// value) so that every record holds whole bytes per pixel. 16-bit samples
// stay 16-bit, big-endian as in the file, with subtype -1. libpng's errors
// jump back to the reader, which releases what it made and names the cause:
// 1002 for a file cut short, 5 when memory ran out, 8 for damaged data.
//
// Writing takes three-channel, colour-and-alpha and grey records, 8 bits per
// sample, with the compression level of loader option 11.

#include "tl/tl_internal.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>

namespace {

struct PngSource {
    const uint8_t* bytes;
    long long count;
    long long pos;
    bool truncated;
    bool outOfMemory;
};

void txPngReadData(png_structp png, png_bytep out, png_size_t length) {
    auto* src = (PngSource*)png_get_io_ptr(png);
    if ((long long)length > src->count - src->pos) {
        src->truncated = true;
        png_error(png, "file cut short");
    }
    memcpy(out, src->bytes + src->pos, length);
    src->pos += (long long)length;
}

void txPngWarning(png_structp, png_const_charp) {}

void txPngError(png_structp png, png_const_charp message) {
    TX_LOG("[TL][png]", " ! %s\n", message);
    // libpng says "Out of memory" (and we say "out of memory") when an
    // allocation fails; every other error is about the file's contents.
    // The reader passes its source as the error pointer; the writer passes none.
    auto* src = (PngSource*)png_get_error_ptr(png);
    if (src && strcasestr(message, "out of memory")) src->outOfMemory = true;
    png_longjmp(png, 1);
}

void txPngWriteData(png_structp png, png_bytep data, png_size_t length) {
    auto* file = (SYS_File_t*)png_get_io_ptr(png);
    if (!txWriteBytes(file, data, (long long)length)) png_error(png, "write failed");
}

void txPngFlush(png_structp) {}

// True when every chunk's length fits what is left of the file. libpng takes
// a chunk's buffer before it reads the chunk, so a few bytes claiming a 2 GiB
// text chunk would make it allocate (and touch) that much before it noticed
// the file ends; with the whole file in memory the claim is checked first.
bool txPngChunksFit(const uint8_t* b, long long count) {
    long long pos = 8;
    while (count - pos >= 8) {
        const long long length =
            (long long)b[pos] << 24 | b[pos + 1] << 16 | b[pos + 2] << 8 | b[pos + 3];
        if (length > count - pos - 12) return false;
        if (!memcmp(b + pos + 4, "IEND", 4)) return true;
        pos += 12 + length;
    }
    return false;
}

} // namespace

int txPngDetect(const uint8_t* b, int count) {
    return count >= 4 && b[0] == 0x89 && b[1] == 'P' && b[2] == 'N' && b[3] == 'G' ? 0 : -1;
}

txBitmap* txPngRead(const uint8_t* b, int count) {
    TX_LOG("[TL][png]", "PNG: %s\n", txCurrentName());
    if (count < 8 || !txPngChunksFit(b, count)) return txDiscard(nullptr, TX_ERR_SHORT);
    PngSource source = {b, count, 8, false, false};
    png_structp png =
        png_create_read_struct(PNG_LIBPNG_VER_STRING, &source, txPngError, txPngWarning);
    if (!png) return txDiscard(nullptr, SYS_ERR_MEMORY);
    png_infop info = png_create_info_struct(png);
    png_infop endInfo = png_create_info_struct(png);
    txBitmap* volatile image = nullptr;
    png_bytep* volatile rows = nullptr;
    if (!info || !endInfo) {
        png_destroy_read_struct(&png, &info, &endInfo);
        return txDiscard(nullptr, SYS_ERR_MEMORY);
    }
    if (setjmp(png_jmpbuf(png))) {
        txBitmap* partial = image;
        png_bytep* rowTable = rows;
        SYS_MemFree(&rowTable);
        png_destroy_read_struct(&png, &info, &endInfo);
        return txDiscard(partial, source.truncated     ? (int)TX_ERR_SHORT
                                  : source.outOfMemory ? (int)SYS_ERR_MEMORY
                                                       : (int)SYS_ERR_COMPRESS);
    }
    // libpng's own bounds besides the chunk check above: no ancillary chunk
    // (nor what a compressed one inflates to) above 8 MiB, no more than 1000
    // ancillary chunks, and no side above the longest the loader accepts. The
    // pixel budget below bounds the image itself.
    png_set_chunk_malloc_max(png, 8 << 20);
    png_set_chunk_cache_max(png, 1000);
    png_set_user_limits(png, 1u << 16, 1u << 16);
    png_set_read_fn(png, &source, txPngReadData);
    png_set_sig_bytes(png, 8);
    png_read_info(png, info);

    png_uint_32 width = 0, height = 0;
    int depth = 0, colourType = 0;
    png_get_IHDR(png, info, &width, &height, &depth, &colourType, nullptr, nullptr, nullptr);
    if (!txPixelBudget(width, height)) {
        png_destroy_read_struct(&png, &info, &endInfo);
        return txDiscard(nullptr, 0);
    }
    if (depth < 8) {
        if (colourType == PNG_COLOR_TYPE_GRAY) png_set_expand_gray_1_2_4_to_8(png);
        png_set_packing(png);
        depth = 8;
    }
    if (depth == 8 &&
        (colourType == PNG_COLOR_TYPE_RGB || colourType == PNG_COLOR_TYPE_RGB_ALPHA) &&
        txDeliverOrder(TX_TYPE_RGB))
        png_set_bgr(png);
    png_read_update_info(png, info);
    const int channels = png_get_channels(png, info);
    const int bpp = channels * depth;
    const long long bytes = txImageBytes((int)std::min<png_uint_32>(width, 1u << 30),
                                         (int)std::min<png_uint_32>(height, 1u << 30), bpp);
    const long long rowBytes = (long long)png_get_rowbytes(png, info);
    // A zlib stream inflates at most about 1032 times; a header that claims
    // more than the file could hold is refused before anything is allocated.
    if (bytes < 0 || rowBytes * height != bytes ||
        (long long)(rowBytes + 1) * height > (long long)count * 1032 + 1024) {
        png_destroy_read_struct(&png, &info, &endInfo);
        return txDiscard(nullptr, TX_ERR_SHORT);
    }
    TX_LOG("[TL][png]", " size: %dx%d bits: %d\n", (int)width, (int)height, bpp);

    image = txNewRecord();
    if (!image) png_error(png, "out of memory");
    image->type = TX_TYPE_RGB;
    image->width = (int)width;
    image->height = (int)height;
    image->bpp = bpp;
    image->subtype = depth == 8 ? txSubtypeForBpp(bpp, colourType == PNG_COLOR_TYPE_PALETTE) : -1;
    if (!txAllocLevel(image, 0, bytes)) png_error(png, "out of memory");
    if (colourType == PNG_COLOR_TYPE_PALETTE) {
        image->palette = (uint8_t*)SYS_MemGet(1024, "txBitmap palette");
        if (!image->palette) png_error(png, "out of memory");
        png_colorp entries = nullptr;
        int entryCount = 0;
        if (png_get_PLTE(png, info, &entries, &entryCount) == PNG_INFO_PLTE) {
            for (int i = 0; i < entryCount && i < 256; ++i) {
                image->palette[i * 4 + 0] = entries[i].red;
                image->palette[i * 4 + 1] = entries[i].green;
                image->palette[i * 4 + 2] = entries[i].blue;
            }
        }
    }
    rows = (png_bytep*)SYS_MemGet(sizeof(png_bytep) * height, "txPng rows");
    if (!rows) png_error(png, "out of memory");
    for (png_uint_32 y = 0; y < height; ++y)
        rows[y] = image->data[0] + y * rowBytes;
    png_read_image(png, rows);
    png_read_end(png, endInfo);

    png_bytep* rowTable = rows;
    SYS_MemFree(&rowTable);
    png_destroy_read_struct(&png, &info, &endInfo);
    return image;
}

int txPngWrite(const char* name, txBitmap* image) {
    const int subtype = image->subtype;
    if (image->type < 0 || image->type > 2 || subtype < 0 || subtype > 3)
        return txFail(TX_ERR_LAYOUT);
    const int bpp = subtype == 2 ? 32 : subtype == 3 ? 8 : 24;
    const long long bytes = txImageBytes(image->width, image->height, bpp);
    if (image->bpp != bpp || bytes < 0 || !image->data[0] || image->size[0] < bytes)
        return txFail(TX_ERR_LAYOUT);
    TX_LOG("[TL][png]", "PNG write: %s\n", name);
    TX_LOG("[TL][png]", " size: %dx%d %dbits\n", image->width, image->height, bpp);
    TX_LOG("[TL][png]", " type: %d subtype: %d\n", image->type, subtype);

    SYS_File_t* file = txCreateFile(name, SYS_ERR_CREATE);
    if (!file) return -1;
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, txPngError, txPngWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    png_bytep* volatile rows = nullptr;
    if (!png || !info) {
        png_destroy_write_struct(&png, &info);
        SYS_FileClose(file);
        return txFail(SYS_ERR_MEMORY);
    }
    if (setjmp(png_jmpbuf(png))) {
        png_bytep* rowTable = rows;
        SYS_MemFree(&rowTable);
        png_destroy_write_struct(&png, &info);
        SYS_FileClose(file);
        return txFail(SYS_ERR_MEMORY);
    }
    png_set_write_fn(png, file, txPngWriteData, txPngFlush);
    png_set_compression_level(png, std::clamp(tx_settings.pngLevel, 0, 9));
    static const int kColourType[4] = {PNG_COLOR_TYPE_RGB, PNG_COLOR_TYPE_RGB,
                                       PNG_COLOR_TYPE_RGB_ALPHA, PNG_COLOR_TYPE_GRAY};
    png_set_IHDR(png, info, image->width, image->height, 8, kColourType[subtype],
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // Subtypes 0 and 2 hold B,G,R(,A).
    if (subtype == 0 || subtype == 2) png_set_bgr(png);
    rows = (png_bytep*)SYS_MemGet(sizeof(png_bytep) * image->height, "txPng rows");
    if (!rows) png_error(png, "out of memory");
    const long long stride = (long long)image->width * (bpp / 8);
    for (int y = 0; y < image->height; ++y)
        rows[y] = image->data[0] + y * stride;
    png_write_image(png, rows);
    png_write_end(png, nullptr);

    png_bytep* rowTable = rows;
    SYS_MemFree(&rowTable);
    png_destroy_write_struct(&png, &info);
    // What is still buffered is written at the close: a full disk shows there.
    if (SYS_FileClose(file) != 0) return txFail(SYS_ERR_CREATE);
    return 0;
}
