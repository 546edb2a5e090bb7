// PNM codec: binary grey (P5) and colour (P6) maps with 8-bit samples.
//
// The header is read line by line: the magic, then "width height", then a
// line that is exactly "255"; lines starting with "#" are comments anywhere
// in it. The samples follow the "255" line directly. Colour files are R,G,B
// on disk and become B,G,R records (type 0), like TGA and BMP.
//
// The samples are stored as the file holds them, so a file the loader opened
// itself is not read whole: its header comes from the first bytes already
// read, and the samples are read from the file straight into the image (then
// turned around in place when B,G,R is wanted). A file given as bytes is
// copied out of them.
//
// Writing is the reverse: "P5" for grey records, "P6" for three-channel ones
// with a one-line comment naming us.

#include "tl/tl_internal.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const char kComment[] = "Created by zelta!kolbrand's PNM output filter";

// The next header line that is not a comment, without its LF; false when the
// file ends before a LF.
bool txPnmLine(const uint8_t* b, int count, long long& pos, std::string& line) {
    for (;;) {
        const void* lf = pos < count ? memchr(b + pos, '\n', count - pos) : nullptr;
        if (!lf) return false;
        long long end = (const uint8_t*)lf - b;
        line.assign((const char*)b + pos, end - pos);
        pos = end + 1;
        if (line.empty() || line[0] != '#') return true;
    }
}

// "width height" with both positive and nothing else on the line.
bool txPnmSize(const std::string& line, int& width, int& height) {
    const char* p = line.c_str();
    char* end;
    long w = strtol(p, &end, 10);
    if (end == p || (*end != ' ' && *end != '\t')) return false;
    p = end;
    long h = strtol(p, &end, 10);
    if (end == p) return false;
    while (*end == ' ' || *end == '\t' || *end == '\r')
        ++end;
    if (*end || w <= 0 || h <= 0 || w > TX_MAX_SIDE || h > TX_MAX_SIDE) return false;
    width = (int)w;
    height = (int)h;
    return true;
}

// What the header says: the layout of the samples and where they start.
struct txPnmHeader {
    bool colour = false;
    int width = 0, height = 0;
    long long bytes = 0; // of the samples
    long long offset = 0;
};

// Parses the header of the `count` bytes at b; 0, or the error that refuses
// the file. Silent: the callers log what they decide.
int txPnmParse(const uint8_t* b, int count, txPnmHeader& header) {
    long long pos = 0;
    std::string line;
    if (!txPnmLine(b, count, pos, line)) return TX_ERR_SHORT;
    if (line != "P5" && line != "P6") return TX_ERR_UNKNOWN;
    header.colour = line == "P6";
    if (!txPnmLine(b, count, pos, line)) return TX_ERR_SHORT;
    if (!txPnmSize(line, header.width, header.height)) return TX_ERR_SHORT;
    if (!txPixelBudget(header.width, header.height)) return SYS_ERR_RANGE;
    if (!txPnmLine(b, count, pos, line)) return TX_ERR_SHORT;
    // Samples of other maximum values are not bytes.
    if (line != "255") return TX_ERR_DEPTH;
    header.bytes = txImageBytes(header.width, header.height, header.colour ? 24 : 8);
    header.offset = pos;
    return 0;
}

void txPnmLogHeader(const txPnmHeader& header) {
    TX_LOG("[TL][pnm]", " size: %dx%d bits: %d\n", header.width, header.height,
           header.colour ? 24 : 8);
    TX_LOG("[TL][pnm]", " imagesize[0]: %lu\n", (unsigned long)header.bytes);
}

// A record for the header's image with level 0 allocated and not yet
// filled; null with error 5.
txBitmap* txPnmRecord(const txPnmHeader& header) {
    const int bpp = header.colour ? 24 : 8;
    txBitmap* image = txNewRecord();
    if (!image) return nullptr;
    image->type = TX_TYPE_BGR;
    image->subtype = header.colour ? 0 : 3;
    image->width = header.width;
    image->height = header.height;
    image->bpp = bpp;
    if (!txAllocLevelNoClear(image, 0, header.bytes)) return txDiscard(image, SYS_ERR_MEMORY);
    return image;
}

} // namespace

int txPnmDetect(const uint8_t* b, int count) {
    return count >= 3 && b[0] == 'P' && (b[1] == '5' || b[1] == '6') && b[2] == '\n' ? 0 : -1;
}

txBitmap* txPnmRead(const uint8_t* b, int count) {
    TX_LOG("[TL][pnm]", "PNM: %s\n", txCurrentName());
    txPnmHeader header;
    if (int error = txPnmParse(b, count, header)) return txDiscard(nullptr, error);
    txPnmLogHeader(header);
    if (header.bytes < 0 || header.bytes > count - header.offset)
        return txDiscard(nullptr, TX_ERR_SHORT);
    txBitmap* image = txPnmRecord(header);
    if (!image) return nullptr;
    // The file's R,G,B is what a loader wanting R,G,B keeps.
    if (header.colour && !txDeliverOrder(TX_TYPE_BGR))
        txCopySwapped(image->data[0], b + header.offset, header.bytes / 3, 3);
    else
        memcpy(image->data[0], b + header.offset, header.bytes);
    return image;
}

bool txPnmReadOpenFile(const uint8_t* head, int headCount, int fileSize, txBitmap** result) {
    txPnmHeader header;
    // Whatever is unusual (a header longer than the head, a wrong header, a
    // file too short) goes the whole-file way, which reports it.
    if (txPnmParse(head, headCount, header) != 0) return false;
    if (header.bytes < 0 || header.bytes > fileSize - header.offset) return false;
    TX_LOG("[TL][pnm]", "PNM: %s\n", txCurrentName());
    txPnmLogHeader(header);
    txBitmap* image = txPnmRecord(header);
    *result = image;
    if (!image) return true;
    // The samples already in the head, then the rest from the file.
    uint8_t* pixels = image->data[0];
    const long long inHead = std::min<long long>(headCount - header.offset, header.bytes);
    memcpy(pixels, head + header.offset, inHead);
    if (!txIReadInto(pixels + inHead, header.bytes - inHead)) {
        *result = txDiscard(image, SYS_ERR_READ);
        return true;
    }
    if (header.colour && !txDeliverOrder(TX_TYPE_BGR)) txSwapPixels(pixels, header.bytes / 3, 3);
    return true;
}

int txPnmWrite(const char* name, txBitmap* image) {
    // Subtype 0 holds B,G,R and is turned around; subtype 1 is already R,G,B.
    const int subtype = image->subtype;
    if (subtype != 0 && subtype != 1 && subtype != 3) return txFail(TX_ERR_UNKNOWN);
    const int bpp = subtype == 3 ? 8 : 24;
    const long long bytes = txImageBytes(image->width, image->height, bpp);
    if (image->bpp != bpp || bytes < 0 || !image->data[0] || image->size[0] < bytes)
        return txFail(TX_ERR_LAYOUT);

    TX_LOG("[TL][pnm]", "filename ( write ): %s\n", name);
    TX_LOG("[TL][pnm]", " size: %dx%d\n", image->width, image->height);
    TX_LOG("[TL][pnm]", " bits: %d\n", bpp);
    TX_LOG("[TL][pnm]", " imagesize[0]: %u\n", image->size[0]);
    TX_LOG("[TL][pnm]", " comment: %s\n", kComment);

    char header[128];
    int length = snprintf(header, sizeof header, "%s\n# %s\n%d %d\n255\n",
                          subtype == 3 ? "P5" : "P6", kComment, image->width, image->height);
    SYS_File_t* file = txCreateFile(name, SYS_ERR_REPORT);
    if (!file) return -1;
    bool ok = txWriteBytes(file, header, length) &&
              txWritePixels(file, image->data[0], bytes / (bpp / 8), bpp / 8, subtype == 0);
    // What is still buffered is written at the close: a full disk shows there.
    ok = SYS_FileClose(file) == 0 && ok;
    if (!ok) return txFail(SYS_ERR_REPORT);
    return 0;
}
