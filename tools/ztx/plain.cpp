// Plain images for ztx; see plain.h.
#include "tools/ztx/plain.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "base/sys.h"

namespace {

enum { PNG_GREY = 0, PNG_RGB = 2, PNG_PALETTE = 3, PNG_GREY_ALPHA = 4, PNG_RGBA = 6 };

// How the samples of a record that no writer takes are laid out.
struct Source {
    int channels = 0;     // 1 grey, 2 grey and alpha, 3 R,G,B, 4 R,G,B,A
    int bytes = 1;        // bytes per sample: 1, or 2 big-endian
    bool palette = false; // 8-bit indices into the record's palette
    bool tga555 = false;  // 16-bit little-endian A1 R5 G5 B5 pixels
};

// The source layout of a record that needs converting; channels 0 when it
// is already plain or unknown.
Source SourceOf(const txBitmap* image, const PngHeader& png) {
    // A Source left at its defaults has channels 0, and every early return that leaves it so tells
    // the callers there is nothing to convert.
    Source s;
    if (image->type == TX_TYPE_S3TC) return s;
    // Indexed records with a palette come out as three channels. Each 8-bit index is later looked
    // up in the palette.
    if (image->subtype == 4 && image->bpp == 8 && image->palette) {
        s.channels = 3;
        s.palette = true;
        return s;
    }
    // Subtypes 0 to 3 already match a writer layout, so this test must come after the palette case
    // and before the PNG header is consulted.
    if (image->subtype >= 0 && image->subtype <= 3) return s; // writers take these
    if (image->format == TX_FORMAT_PNG && png.depth > 0) {
        const int channels = png.colourType == PNG_GREY         ? 1
                             : png.colourType == PNG_GREY_ALPHA ? 2
                             : png.colourType == PNG_RGB        ? 3
                             : png.colourType == PNG_RGBA       ? 4
                                                                : 0;
        const int bytes = png.depth == 16 ? 2 : 1;
        // The record's bpp must agree with the header. For example, RGBA at depth 16 needs 4*2*8 =
        // 64. If the two disagree, channels stays 0.
        if (channels && image->bpp == channels * bytes * 8) {
            s.channels = channels;
            s.bytes = bytes;
        }
        return s;
    }
    if (image->format == TX_FORMAT_TGA && image->bpp == 16) {
        s.channels = 3;
        s.tga555 = true;
    }
    return s;
}

// Copies the top bits of a 5-bit value into the freed low bits, so the range 0 to 31 spans 0 to
// 255. For example, 31 gives 248|7 = 255 and 16 gives 128|4 = 132.
uint8_t Widen5(unsigned v) {
    return (uint8_t)(v << 3 | v >> 2);
}

// Sample c of pixel p as 8 bits (16-bit samples rounded).
uint8_t Sample(const uint8_t* data, const Source& s, long long p, int c) {
    // Samples are packed per pixel. For 16-bit RGB, pixel 2, channel 1, the offset is (2*3+1)*2 =
    // 14.
    const uint8_t* at = data + (p * s.channels + c) * s.bytes;
    if (s.bytes == 1) return at[0];
    const unsigned v = (unsigned)at[0] << 8 | at[1];
    // Rounds a 16-bit value to the nearest 8-bit one. 65535 gives 255, and 257 gives
    // (65535+32767)/65535 = 1. The product stays below 2^24, so it fits in unsigned.
    return (uint8_t)((v * 255 + 32767) / 65535);
}

} // namespace

PngHeader ReadPngHeader(const char* path) {
    PngHeader h;
    unsigned char b[26];
    FILE* f = std::fopen(path, "rb");
    if (!f) return h;
    // The first 26 bytes hold the 8-byte signature, the IHDR length and tag, width and height,
    // then the depth at byte 24 and the colour type at byte 25. A shorter file keeps both fields
    // at -1.
    const bool whole = std::fread(b, 1, sizeof b, f) == sizeof b;
    std::fclose(f);
    static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (!whole || std::memcmp(b, kSignature, 8) != 0 || std::memcmp(b + 12, "IHDR", 4) != 0)
        return h;
    h.depth = b[24];
    h.colourType = b[25];
    return h;
}

std::string DescribeLayout(const txBitmap* image, const PngHeader& png) {
    char text[128];
    if (image->type == TX_TYPE_S3TC) {
        const char* kind = image->subtype == TX_DXT1   ? "DXT1"
                           : image->subtype == TX_DXT3 ? "DXT3"
                           : image->subtype == TX_DXT5 ? "DXT5"
                                                       : "unknown";
        std::snprintf(text, sizeof text, "%s (S3TC), %d mipmap level%s", kind, image->levels,
                      image->levels == 1 ? "" : "s");
        return text;
    }
    // Counts the distinct indices that pixels actually use. The loop stops at size[0] so that a
    // short buffer is not read past its end.
    if (image->subtype == 4 && image->palette && image->data[0]) {
        bool used[256] = {};
        int count = 0;
        // Width times height is taken in long long so large images do not overflow int.
        const long long pixels = (long long)image->width * image->height;
        for (long long i = 0; i < pixels && i < (long long)image->size[0]; ++i)
            if (!used[image->data[0][i]]) {
                used[image->data[0][i]] = true;
                ++count;
            }
        std::snprintf(text, sizeof text, "palette, %d colour%s used", count, count == 1 ? "" : "s");
        return text;
    }
    const Source s = SourceOf(image, png);
    if (s.tga555) return "RGB 5:5:5, 16 bits per pixel";
    int channels = s.channels, bits = s.bytes * 8;
    if (!channels) {
        switch (image->subtype) {
        case 0:
        case 1:
            channels = 3;
            break;
        case 2:
            channels = 4;
            break;
        case 3:
            channels = 1;
            break;
        default:
            std::snprintf(text, sizeof text, "%d bits per pixel", image->bpp);
            return text;
        }
        // Bits per channel come from bpp. For example, subtype 2 at 32 bpp gives 32/4 = 8.
        bits = image->bpp / channels;
    }
    // Indexed by channel count, 1 to 4. Entry 0 is never used because channels is nonzero here.
    static const char* const kNames[] = {"", "grey", "grey with alpha", "RGB", "RGB with alpha"};
    if (channels == 1)
        std::snprintf(text, sizeof text, "grey, %d bits", bits);
    else
        std::snprintf(text, sizeof text, "%s, %d bits per channel", kNames[channels], bits);
    return text;
}

bool MakePlain(txBitmap* image, const PngHeader& png) {
    const Source s = SourceOf(image, png);
    if (!s.channels) {
        // A record with channels 0 is either already plain, which returns true, or is S3TC or an
        // unknown subtype, which returns false untouched.
        if (image->type == TX_TYPE_S3TC || image->subtype < 0 || image->subtype > 3) return false;
        return true;
    }
    const long long pixels = (long long)image->width * image->height;
    // Input bytes the loop will read: 1 per pixel for palette indices, 2 for 5:5:5 pixels,
    // otherwise channels times bytes.
    const long long need =
        s.palette || s.tga555 ? pixels * (s.tga555 ? 2 : 1) : pixels * s.channels * s.bytes;
    if (!image->data[0] || (long long)image->size[0] < need) return false;
    // Grey stays grey; alpha keeps its channel; everything else is B,G,R.
    const bool alpha = s.channels == 2 || s.channels == 4;
    // Output channels per pixel: 1 for grey, 4 when the source has alpha, else 3.
    const int out = s.channels == 1 ? 1 : alpha ? 4 : 3;
    uint8_t* fresh = (uint8_t*)SYS_MemGet(pixels * out, "txBitmap level");
    if (!fresh) return false;
    const uint8_t* src = image->data[0];
    for (long long p = 0; p < pixels; ++p) {
        uint8_t* d = fresh + p * out;
        if (s.palette) {
            // Palette entries are 4 bytes apart and stored R,G,B, so they are written reversed to
            // give B,G,R.
            const uint8_t* e = image->palette + src[p] * 4; // R,G,B entries
            d[0] = e[2];
            d[1] = e[1];
            d[2] = e[0];
        } else if (s.tga555) {
            // Pixels are little-endian. The low five bits go to B and bits 10 to 14 to R; the top
            // bit is dropped.
            const unsigned v = src[2 * p] | src[2 * p + 1] << 8;
            d[0] = Widen5(v & 31);
            d[1] = Widen5(v >> 5 & 31);
            d[2] = Widen5(v >> 10 & 31);
        } else if (s.channels <= 2) {
            const uint8_t grey = Sample(src, s, p, 0);
            d[0] = grey;
            if (s.channels == 2) {
                d[1] = d[2] = grey;
                d[3] = Sample(src, s, p, 1);
            }
        } else {
            d[0] = Sample(src, s, p, 2);
            d[1] = Sample(src, s, p, 1);
            d[2] = Sample(src, s, p, 0);
            if (s.channels == 4) d[3] = Sample(src, s, p, 3);
        }
    }
    // The old levels and palette are freed only after the new buffer is filled, so every earlier
    // failure leaves the record as it was.
    for (int i = 0; i < TX_MAX_LEVELS; ++i)
        SYS_MemFree(&image->data[i]);
    SYS_MemFree(&image->palette);
    image->data[0] = fresh;
    image->size[0] = (uint32_t)(pixels * out);
    for (int i = 1; i < TX_MAX_LEVELS; ++i)
        image->size[i] = 0;
    image->levels = 1;
    image->type = TX_TYPE_BGR;
    // Subtype 3 marks grey, 2 colour with alpha, and 0 B,G,R.
    image->subtype = out == 1 ? 3 : out == 4 ? 2 : 0;
    image->bpp = out * 8;
    return true;
}
