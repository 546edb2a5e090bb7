// Plain images for ztx: any record the texture loader gives, described in
// words and turned into one the writers take.
//
// The writers take 8-bit samples in three layouts: colour (B,G,R), colour
// and alpha (B,G,R,A) and grey. The loader hands out more than that: palette
// indices with their palette, 16-bit samples (PNG keeps them big-endian as
// in the file), grey with alpha, 5:5:5 TGA pixels, and S3TC blocks. Those
// are widened or narrowed here to the nearest writer layout, level 0 only
// (the writers write one level): palette entries looked up, 16-bit samples
// rounded to 8 bits, grey with alpha spread to B,G,R,A, 5-bit channels
// widened. S3TC files are loaded decoded when they are to be converted, so
// their blocks never reach this point.
#pragma once

#include <string>

#include "tl/tl.h"

// What a PNG file's header says of its samples: bits per sample (1-16) and
// colour type (0 grey, 2 RGB, 3 palette, 4 grey and alpha, 6 RGBA); both -1
// when the file is not a readable PNG.
struct PngHeader {
    int depth = -1;
    int colourType = -1;
};
PngHeader ReadPngHeader(const char* path);

// The layout in words: "DXT1 (S3TC), 7 mipmap levels", "palette, 16 colours
// used", "RGB, 16 bits per channel", "grey, 8 bits", ...
std::string DescribeLayout(const txBitmap* image, const PngHeader& png);

// Turns level 0 of the record into B,G,R / B,G,R,A / grey with 8-bit samples
// (type 0, subtype 0, 2 or 3) and drops the other levels. Records already in
// such a layout are left alone. Returns false (record unchanged) for a layout
// it does not know or when memory runs out.
bool MakePlain(txBitmap* image, const PngHeader& png);
