// Compressed blocks: the one place the framework calls zlib for the blocks
// shared by pack files and DDZ images.
//
// A block is a 12-byte head followed by a zlib stream:
//   u32 uncompressed size, u32 length of the stream, u32 CRC-32 of the stream
//   (zlib crc32, seed 0), then the stream (deflate, 32 KB window, zlib header
//   and Adler-32 trailer). All integers little-endian.
// Compression uses the current level (0-9, default 9), memory level 9 and the
// default strategy, so the same bytes and level always give the same block.
// Decompression trusts the head for the output size and never verifies the
// CRC field (older writers did not always fill it); it succeeds only when the
// stream really ends. SYS_ZUncompressSized is the form for blocks read from a
// file: it also refuses a head that claims more stream than was stored, so a
// truncated or forged block can never make zlib read past its buffer.
// Every head is also held to deflate's limit: no stream inflates to more than
// about 1032 times its length, so a head claiming more is forged and is
// refused before its output buffer is taken (a few bytes cannot claim 2 GiB).

#include "base/zlib.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "base/error.h"
#include "base/file_handler.h"
#include "base/mem.h"

namespace {

int level = 9;
constexpr int kHead = 12;
// Deflate codes at most 258 bytes in about two bits: 1032 bytes per stream
// byte, plus room for the zlib header and trailer of a tiny stream.
constexpr uint64_t kMaxRatio = 1032;
constexpr uint64_t kRatioSlack = 1024;

uint32_t get32(const unsigned char* p) {
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

void put32(unsigned char* p, uint32_t v) {
    p[0] = (unsigned char)v;
    p[1] = (unsigned char)(v >> 8);
    p[2] = (unsigned char)(v >> 16);
    p[3] = (unsigned char)(v >> 24);
}

// The head's sizes, checked against the stored length (available < 0: the
// caller vouches for the stream length in the head). False with error 8.
bool readHead(const void* block, long long available, uint32_t* size, uint32_t* stream) {
    const unsigned char* head = (const unsigned char*)block;
    if (available >= 0 && available < kHead) {
        errSetLastError(SYS_ERR_COMPRESS);
        return false;
    }
    *size = get32(head);
    *stream = get32(head + 4);
    if ((available >= 0 && *stream > available - kHead) || !SYS_ZSizeFits(*size, *stream)) {
        errSetLastError(SYS_ERR_COMPRESS);
        return false;
    }
    return true;
}

// Inflates the stream behind a checked head into out; bytes written or -1.
int inflateStream(const unsigned char* head, uint32_t stream, unsigned char* out,
                  uint32_t capacity) {
    z_stream zs;
    memset(&zs, 0, sizeof zs);
    int r = inflateInit(&zs);
    if (r == Z_OK) {
        zs.next_in = (Bytef*)(head + kHead);
        zs.avail_in = stream;
        zs.next_out = out;
        zs.avail_out = capacity;
        // All output space is there at once; finishing in one call spares
        // zlib its sliding-window copy.
        r = inflate(&zs, Z_FINISH);
        inflateEnd(&zs);
    }
    if (r != Z_STREAM_END) {
        errSetLastError(r == Z_MEM_ERROR ? SYS_ERR_MEMORY : SYS_ERR_COMPRESS);
        return -1;
    }
    return (int)zs.total_out;
}

int inflateBlock(const void* block, long long available, void** data, int* length) {
    if (!block || !data || !length) {
        errSetLastError(SYS_ERR_ARGUMENT);
        return -1;
    }
    *data = nullptr;
    uint32_t size, stream;
    if (!readHead(block, available, &size, &stream)) return -1;
    // One spare byte keeps an empty block's buffer a real, releasable block.
    unsigned char* out = (unsigned char*)SYS_MemGet(std::max<uint32_t>(size, 1), "z uncompress");
    if (!out) {
        errSetLastError(SYS_ERR_MEMORY);
        return -1;
    }
    // A stream that ends early leaves the rest of the buffer zero.
    if (inflateStream((const unsigned char*)block, stream, out, size) < 0) {
        SYS_MemFree(&out);
        return -1;
    }
    *data = out;
    *length = (int)size;
    return 0;
}

} // namespace

bool SYS_ZSizeFits(uint32_t size, uint32_t stream) {
    return size <= INT_MAX && size <= (uint64_t)stream * kMaxRatio + kRatioSlack;
}

// 0, or error 6 (the level stays) for a level outside 0-9.
int SYS_ZSetCompLevel(int new_level) {
    errClear();
    if (new_level < 0 || new_level > 9) {
        errSetLastError(SYS_ERR_RANGE);
        return -1;
    }
    level = new_level;
    return 0;
}

int SYS_ZCompressBlock(const void* data, int length, void** block, int* block_length) {
    if ((!data && length > 0) || length < 0 || !block || !block_length) {
        errSetLastError(SYS_ERR_ARGUMENT);
        return -1;
    }
    *block = nullptr;
    z_stream zs;
    memset(&zs, 0, sizeof zs);
    if (deflateInit2(&zs, level, Z_DEFLATED, 15, 9, Z_DEFAULT_STRATEGY) != Z_OK) {
        errSetLastError(SYS_ERR_COMPRESS);
        return -1;
    }
    // The classic 0.1% + 12 bytes, or zlib's own bound where that is larger:
    // the whole stream must fit, a finish that runs out of room is a failure.
    unsigned long work = (unsigned long)std::llround(length * 1.001) + kHead;
    work = std::max(work, deflateBound(&zs, (uLong)length));
    if (work > (unsigned long)INT_MAX - kHead) {
        deflateEnd(&zs);
        errSetLastError(SYS_ERR_MEMORY);
        return -1;
    }
    unsigned char* buffer = (unsigned char*)SYS_MemGet(work, "z compress");
    if (!buffer) {
        deflateEnd(&zs);
        errSetLastError(SYS_ERR_MEMORY);
        return -1;
    }
    zs.next_in = (Bytef*)data;
    zs.avail_in = (uInt)length;
    zs.next_out = buffer;
    zs.avail_out = (uInt)work;
    int r = deflate(&zs, Z_FINISH);
    uLong stream = zs.total_out;
    deflateEnd(&zs);
    if (r != Z_STREAM_END) {
        SYS_MemFree(&buffer);
        errSetLastError(SYS_ERR_COMPRESS);
        return -1;
    }
    unsigned char* out = (unsigned char*)SYS_MemGet(stream + kHead, "z compressed block");
    if (!out) {
        SYS_MemFree(&buffer);
        errSetLastError(SYS_ERR_MEMORY);
        return -1;
    }
    put32(out, (uint32_t)length);
    put32(out + 4, (uint32_t)stream);
    put32(out + 8, (uint32_t)crc32(0, buffer, (uInt)stream));
    memcpy(out + kHead, buffer, stream);
    SYS_MemFree(&buffer);
    *block = out;
    *block_length = (int)(stream + kHead);
    return 0;
}

// A new block for the data, released by the caller with SYS_MemFree; 0, or
// -1 with error 10 (null or empty input), 8 or 5.
int SYS_ZCompress(const void* data, int length, void** block, int* block_length) {
    errClear();
    if (!data || length <= 0 || !block || !block_length) {
        errSetLastError(SYS_ERR_ARGUMENT);
        return -1;
    }
    return SYS_ZCompressBlock(data, length, block, block_length);
}

// A new buffer with the block's contents and its length; 0, or -1 with error
// 10, 5, or 8 when the stream does not decompress to its end.
int SYS_ZUncompress(const void* block, void** data, int* length) {
    errClear();
    return inflateBlock(block, -1, data, length);
}

int SYS_ZUncompressSized(const void* block, int block_length, void** data, int* length) {
    errClear();
    if (block_length < 0) {
        errSetLastError(SYS_ERR_ARGUMENT);
        return -1;
    }
    return inflateBlock(block, block_length, data, length);
}

int SYS_ZBlockSize(const void* block, int block_length) {
    uint32_t size, stream;
    return block && readHead(block, block_length, &size, &stream) ? (int)size : -1;
}

int SYS_ZInflateInto(const void* block, int block_length, void* out, int capacity) {
    uint32_t size, stream;
    if (!block || !out || !readHead(block, block_length, &size, &stream)) return -1;
    if (size > (uint32_t)capacity) {
        errSetLastError(SYS_ERR_COMPRESS);
        return -1;
    }
    int written = inflateStream((const unsigned char*)block, stream, (unsigned char*)out, size);
    if (written >= 0 && (uint32_t)written != size) {
        errSetLastError(SYS_ERR_COMPRESS);
        return -1;
    }
    return written;
}

// zlib's crc32 from seed 0; -1 and error 10 for null data or no bytes.
long SYS_ZCrc32(const void* data, int length) {
    errClear();
    if (!data || length <= 0) {
        errSetLastError(SYS_ERR_ARGUMENT);
        return -1;
    }
    return (long)crc32(0, (const Bytef*)data, (uInt)length);
}

// zlib's adler32 from its initial value; -1 and error 10 for null data or no bytes.
long SYS_ZAdler(const void* data, int length) {
    errClear();
    if (!data || length <= 0) {
        errSetLastError(SYS_ERR_ARGUMENT);
        return -1;
    }
    return (long)adler32(adler32(0, nullptr, 0), (const Bytef*)data, (uInt)length);
}
