// DDZ codec: our own container for S3TC images ("ZTX ", readers also take
// "DDZ ").
//
// The file is a 14-byte header (magic, i16 width, i16 height, the DXT code,
// i16 level count) and then every level, largest first, as an i32 n followed
// by a compressed block of n bytes (the same block the pack file uses) when
// n > 0, or by -n raw bytes when n <= 0. A level's contents are its S3TC
// blocks exactly as a DDS file holds them. The writer stores each level
// compressed only when that is smaller.
//
// The reader keeps the blocks for GL when compressed DDZ images are allowed
// (loader option 0) and the card takes the format; otherwise it decodes the
// levels like the DDS reader, and it drops the largest levels for the
// texture quality the same way. Nothing is allocated for a level before its
// bytes are known to be in the file, and a compressed block must be able to
// hold the level it claims (deflate expands at most about 1032 times).

#include "tl/tl_internal.h"

#include <algorithm>
#include <cstring>

namespace {

int16_t txI16(const uint8_t* p) {
    return (int16_t)txU16(p);
}

// Most bytes a zlib stream of `length` bytes can inflate to.
long long txInflateLimit(long long length) {
    return length * 1032 + 1024;
}

// One stored level: raw bytes or a compressed block.
struct DdzLevel {
    const uint8_t* bytes;
    long long length; // stored bytes after the i32
    bool compressed;
};

} // namespace

int txDdzDetect(const uint8_t* b, int count) {
    return count >= 4 && (!memcmp(b, "DDZ ", 4) || !memcmp(b, "ZTX ", 4)) ? 0 : -1;
}

txBitmap* txDdzRead(const uint8_t* b, int count) {
    TX_LOG("[TL][ddz]", "DDZ: %s\n", txCurrentName());
    if (count < 14) return txDiscard(nullptr, TX_ERR_SHORT);
    const int width = txI16(b + 4), height = txI16(b + 6);
    const uint32_t fourcc = txU32(b + 8);
    const int claimed = txI16(b + 12);
    const int blockBytes = txS3tcBlockBytes(fourcc);
    TX_LOG("[TL][ddz]", " size: %dx%d bits: %d (%s)\n", width, height, blockBytes == 8 ? 24 : 32,
           txS3tcName(fourcc));
    TX_LOG("[TL][ddz]", " mipmap level: %d\n", claimed);
    TX_LOG("[TL][ddz]", " size: %d\n", count - 14);
    if (!blockBytes) return txDiscard(nullptr, TX_ERR_DEPTH);
    if (width <= 0 || height <= 0 || claimed <= 0) return txDiscard(nullptr, TX_ERR_SHORT);
    if (!txPixelBudget(width, height)) return txDiscard(nullptr, 0);
    const txS3tcChain chain = txS3tcPlan(width, height, claimed);
    const bool keep = tx_settings.ddzCompressed && txS3tcAccepted(fourcc);
    TX_LOG("[TL][ddz]", " decode: %s\n", keep ? "no" : "yes");

    // Walk the stored levels first: every one must lie inside the file and be
    // able to hold its blocks.
    DdzLevel stored[TX_MAX_LEVELS];
    long long offset = 14;
    for (int i = 0; i < chain.levels; ++i) {
        if (count - offset < 4) return txDiscard(nullptr, TX_ERR_SHORT);
        const long long n = (int32_t)txU32(b + offset);
        offset += 4;
        const long long length = n > 0 ? n : -n;
        if (length > count - offset) return txDiscard(nullptr, TX_ERR_SHORT);
        const long long need =
            txS3tcLevelBytes(txS3tcSide(width, i), txS3tcSide(height, i), blockBytes);
        stored[i] = {b + offset, length, n > 0};
        if (n > 0) {
            // Block head: u32 uncompressed size, u32 stream length, u32 CRC.
            if (length < 12) return txDiscard(nullptr, TX_ERR_SHORT);
            const long long unpacked = txU32(b + offset);
            if (unpacked < need || unpacked > txInflateLimit(length - 12))
                return txDiscard(nullptr, TX_ERR_SHORT);
        } else if (length < need) {
            return txDiscard(nullptr, TX_ERR_SHORT);
        }
        offset += length;
    }

    txBitmap* image = txS3tcRecord(fourcc, width, height, chain, keep);
    if (!image) return nullptr;
    for (int i = chain.drop; i < chain.levels; ++i) {
        const int w = txS3tcSide(width, i), h = txS3tcSide(height, i);
        const DdzLevel& level = stored[i];
        uint8_t* unpacked = nullptr;
        if (level.compressed) {
            int length = 0;
            if (SYS_ZUncompressSized(level.bytes, (int)level.length, (void**)&unpacked, &length) ||
                !unpacked) {
                SYS_MemFree(&unpacked);
                return txDiscard(image, SYS_ERR_COMPRESS);
            }
            if (length < txS3tcLevelBytes(w, h, blockBytes)) {
                SYS_MemFree(&unpacked);
                return txDiscard(image, TX_ERR_SHORT);
            }
        }
        const bool ok =
            txS3tcStoreLevel(image, chain, i, unpacked ? unpacked : level.bytes, w, h, keep);
        SYS_MemFree(&unpacked);
        if (!ok) return txDiscard(image, 0);
    }
    return image;
}

int txDdzWrite(const char* name, txBitmap* image) {
    // Only records read from DDS that still hold their blocks can be packed.
    const int blockBytes = txS3tcBlockBytes(image->fourcc);
    if (image->format != TX_FORMAT_DDS || image->type != TX_TYPE_S3TC || !blockBytes ||
        image->levels < 1 || image->levels > TX_MAX_LEVELS)
        return txFail(TX_ERR_UNKNOWN);
    if (image->width > 0x7FFF || image->height > 0x7FFF || image->width <= 0 || image->height <= 0)
        return txFail(TX_ERR_LAYOUT);
    for (int i = 0; i < image->levels; ++i) {
        const long long need =
            txS3tcLevelBytes(txS3tcSide(image->width, i), txS3tcSide(image->height, i), blockBytes);
        if (!image->data[i] || image->size[i] < need) return txFail(TX_ERR_LAYOUT);
    }
    char code[5] = {};
    memcpy(code, &image->fourcc, 4);
    TX_LOG("[TL][ddz]", " write : %s\n", name);
    TX_LOG("[TL][ddz]", "  - size : %dx%d\n", image->width, image->height);
    TX_LOG("[TL][ddz]", "  - mipmap level: %d\n", image->levels);
    TX_LOG("[TL][ddz]", "  - fourcc : %s\n", code);

    SYS_File_t* file = txCreateFile(name, SYS_ERR_CREATE);
    if (!file) return -1;
    uint8_t header[14];
    memcpy(header, "ZTX ", 4);
    txPut16(header + 4, image->width);
    txPut16(header + 6, image->height);
    txPut32(header + 8, image->fourcc);
    txPut16(header + 12, image->levels);
    bool ok = txWriteBytes(file, header, sizeof header);
    long long rawTotal = 0, storedTotal = 0;
    const bool logging = txLogVisible();
    for (int i = 0; ok && i < image->levels; ++i) {
        const int raw = (int)image->size[i];
        void* block = nullptr;
        int blockLength = 0;
        // A level that does not shrink (or cannot be packed) is stored raw.
        bool packed = SYS_ZCompress(image->data[i], raw, &block, &blockLength) == 0 && block &&
                      blockLength < raw;
        errClear();
        uint8_t n[4];
        txPut32(n, packed ? (uint32_t)blockLength : (uint32_t)-raw);
        ok = txWriteBytes(file, n, 4) && (packed ? txWriteBytes(file, block, blockLength)
                                                 : txWriteBytes(file, image->data[i], raw));
        SYS_MemFree(&block);
        const int storedBytes = packed ? blockLength : raw;
        rawTotal += raw;
        storedTotal += storedBytes;
        TX_LOG("[TL][ddz]", "  - level %d : ", i);
        if (logging) {
            if (packed)
                SYS_DbgPrintf(0, "%d -> %d (%.2f%%)\n", raw, storedBytes,
                              100.0 * storedBytes / raw);
            else
                SYS_DbgPrintf(0, "not compressed\n");
        }
    }
    // What is still buffered is written at the close: a full disk shows there.
    ok = SYS_FileClose(file) == 0 && ok;
    if (!ok) return txFail(SYS_ERR_CREATE);
    TX_LOG("[TL][ddz]", "  - compressed : %.2f%%\n",
           rawTotal ? 100.0 * storedTotal / rawTotal : 100.0);
    return 0;
}
