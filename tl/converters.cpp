// Pixel converters: change the depth of an image record in place, and
// exchange the red and blue bytes.
//
// A converter builds every level anew (new buffer, old one released) and
// updates bpp and the level sizes; if any allocation fails the record keeps
// its old depth throughout, so a caller never sees levels of mixed depth.
// Compressed (S3TC) records are left alone: their bytes are blocks, not
// pixels.

#include "tl/tl_internal.h"

#include <cstring>
#include <functional>

#if defined(__x86_64__) || defined(__i386__)
#include <tmmintrin.h>
#endif

namespace {

// Rebuilds every level with `toStep` bytes per pixel from `fromStep` bytes
// per pixel through `convert` (dst, src, pixels). 0, or -1 with error 5 and
// the record unchanged.
int txConvertLevels(txBitmap* image, int fromStep, int toStep,
                    const std::function<void(uint8_t*, const uint8_t*, long long)>& convert) {
    uint8_t* fresh[TX_MAX_LEVELS] = {};
    long long sizes[TX_MAX_LEVELS] = {};
    for (int i = 0; i < TX_MAX_LEVELS; ++i) {
        if (!image->data[i]) continue;
        long long pixels = image->size[i] / fromStep;
        sizes[i] = pixels * toStep;
        if (sizes[i] > 0x7fffff00LL) sizes[i] = -1;
        fresh[i] = sizes[i] > 0 ? (uint8_t*)SYS_MemGet(sizes[i], "txBitmap level") : nullptr;
        if (!fresh[i] && sizes[i] != 0) {
            for (auto& p : fresh)
                SYS_MemFree(&p);
            errSetLastError(SYS_ERR_MEMORY);
            return -1;
        }
        if (fresh[i]) convert(fresh[i], image->data[i], pixels);
    }
    for (int i = 0; i < TX_MAX_LEVELS; ++i) {
        if (!image->data[i]) continue;
        SYS_MemFree(&image->data[i]);
        image->data[i] = fresh[i];
        image->size[i] = (uint32_t)sizes[i];
    }
    image->bpp = toStep * 8;
    return 0;
}

bool txPlain(const txBitmap* image) {
    return image->type != TX_TYPE_S3TC;
}

} // namespace

int tx32to24(txBitmap* image) {
    errClear();
    if (!image) {
        errSetLastError(TX_ERR_NO_IMAGE);
        return -1;
    }
    if (image->bpp != 32 || !txPlain(image)) return 0;
    int r = txConvertLevels(image, 4, 3, [](uint8_t* d, const uint8_t* s, long long n) {
        for (long long i = 0; i < n; ++i, d += 3, s += 4) {
            d[0] = s[0];
            d[1] = s[1];
            d[2] = s[2];
        }
    });
    if (r == 0) image->subtype = 0;
    return r;
}

int tx24to32(txBitmap* image) {
    errClear();
    if (!image) {
        errSetLastError(TX_ERR_NO_IMAGE);
        return -1;
    }
    if (image->bpp != 24 || !txPlain(image)) return 0;
    return txConvertLevels(image, 3, 4, [](uint8_t* d, const uint8_t* s, long long n) {
        for (long long i = 0; i < n; ++i, d += 4, s += 3) {
            d[0] = s[0];
            d[1] = s[1];
            d[2] = s[2];
            d[3] = 255;
        }
    });
}

int tx24to8(txBitmap* image, int offset) {
    errClear();
    if (!image) {
        errSetLastError(TX_ERR_NO_IMAGE);
        return -1;
    }
    if ((image->bpp != 24 && image->bpp != 32) || !txPlain(image)) {
        errSetLastError(TX_ERR_DEPTH);
        return -1;
    }
    if (offset < 0 || offset > 2) {
        errSetLastError(SYS_ERR_ARGUMENT);
        return -1;
    }
    int step = image->bpp / 8;
    int r =
        txConvertLevels(image, step, 1, [step, offset](uint8_t* d, const uint8_t* s, long long n) {
            for (long long i = 0; i < n; ++i)
                d[i] = s[i * step + offset];
        });
    if (r == 0) image->subtype = 3;
    return r;
}

int tx8to24(txBitmap* image) {
    errClear();
    if (!image) {
        errSetLastError(TX_ERR_NO_IMAGE);
        return -1;
    }
    if (image->bpp != 8 || !txPlain(image)) {
        errSetLastError(TX_ERR_DEPTH);
        return -1;
    }
    int r = txConvertLevels(image, 1, 3, [](uint8_t* d, const uint8_t* s, long long n) {
        for (long long i = 0; i < n; ++i, d += 3)
            d[0] = d[1] = d[2] = s[i];
    });
    if (r == 0) image->subtype = 0;
    return r;
}

// ---- Red and blue exchange ---------------------------------------------------
//
// Every load of a colour file in the other channel order passes its pixels
// through here once, so the common cases run a vector at a time where the
// processor can shuffle bytes (SSSE3): sixteen 3-byte pixels as three 16-byte
// vectors (pixels 5 and 10 straddle two vectors and are put together from
// both), or four 4-byte pixels per vector. Each step loads before it stores
// and never loads what an earlier step stored, so dst may equal src.
// Everything else takes the byte loop.

namespace {

void txCopySwappedBytes(uint8_t* dst, const uint8_t* src, long long count, int step) {
    for (long long i = 0; i < count; ++i, dst += step, src += step) {
        const uint8_t first = src[0], second = src[1], third = src[2];
        for (int k = 3; k < step; ++k)
            dst[k] = src[k];
        dst[0] = third;
        dst[1] = second;
        dst[2] = first;
    }
}

#if defined(__x86_64__) || defined(__i386__)
__attribute__((target("ssse3"))) void txCopySwappedSsse3(uint8_t* dst, const uint8_t* src,
                                                         long long count, int step) {
    const long long bytes = count * step;
    long long i = 0;
    if (step == 3) {
        const char z = (char)0x80; // shuffle index that yields 0
        const __m128i m00 = _mm_setr_epi8(2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 14, 13, 12, z);
        const __m128i m01 = _mm_setr_epi8(z, z, z, z, z, z, z, z, z, z, z, z, z, z, z, 1);
        const __m128i m10 = _mm_setr_epi8(z, 15, z, z, z, z, z, z, z, z, z, z, z, z, z, z);
        const __m128i m11 = _mm_setr_epi8(0, z, 4, 3, 2, 7, 6, 5, 10, 9, 8, 13, 12, 11, z, 15);
        const __m128i m12 = _mm_setr_epi8(z, z, z, z, z, z, z, z, z, z, z, z, z, z, 0, z);
        const __m128i m21 = _mm_setr_epi8(14, z, z, z, z, z, z, z, z, z, z, z, z, z, z, z);
        const __m128i m22 = _mm_setr_epi8(z, 3, 2, 1, 6, 5, 4, 9, 8, 7, 12, 11, 10, 15, 14, 13);
        for (; i + 48 <= bytes; i += 48) {
            const __m128i v0 = _mm_loadu_si128((const __m128i*)(src + i));
            const __m128i v1 = _mm_loadu_si128((const __m128i*)(src + i + 16));
            const __m128i v2 = _mm_loadu_si128((const __m128i*)(src + i + 32));
            const __m128i o0 = _mm_or_si128(_mm_shuffle_epi8(v0, m00), _mm_shuffle_epi8(v1, m01));
            const __m128i o1 =
                _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(v0, m10), _mm_shuffle_epi8(v1, m11)),
                             _mm_shuffle_epi8(v2, m12));
            const __m128i o2 = _mm_or_si128(_mm_shuffle_epi8(v1, m21), _mm_shuffle_epi8(v2, m22));
            _mm_storeu_si128((__m128i*)(dst + i), o0);
            _mm_storeu_si128((__m128i*)(dst + i + 16), o1);
            _mm_storeu_si128((__m128i*)(dst + i + 32), o2);
        }
    } else {
        const __m128i m = _mm_setr_epi8(2, 1, 0, 3, 6, 5, 4, 7, 10, 9, 8, 11, 14, 13, 12, 15);
        for (; i + 16 <= bytes; i += 16) {
            const __m128i v = _mm_loadu_si128((const __m128i*)(src + i));
            _mm_storeu_si128((__m128i*)(dst + i), _mm_shuffle_epi8(v, m));
        }
    }
    txCopySwappedBytes(dst + i, src + i, (bytes - i) / step, step);
}

bool txHaveSsse3() {
    static const bool have = __builtin_cpu_supports("ssse3");
    return have;
}
#endif

} // namespace

void txCopySwapped(uint8_t* dst, const uint8_t* src, long long count, int step) {
#if defined(__x86_64__) || defined(__i386__)
    // Whole-vector steps only move forward, so dst may equal src.
    if ((step == 3 || step == 4) && txHaveSsse3()) {
        txCopySwappedSsse3(dst, src, count, step);
        return;
    }
#endif
    txCopySwappedBytes(dst, src, count, step);
}

void txSwapPixels(uint8_t* data, long long count, int step) {
    txCopySwapped(data, data, count, step);
}

int txSwapRB(txBitmap* image) {
    errClear();
    if (!image) {
        errSetLastError(TX_ERR_NO_IMAGE);
        return -1;
    }
    if (image->bpp < 24 || !txPlain(image)) {
        errSetLastError(TX_ERR_UNKNOWN);
        return -1;
    }
    if (image->bpp != 32 && image->bpp != 24) {
        errSetLastError(TX_ERR_DEPTH);
        return -1;
    }
    int step = image->bpp / 8;
    for (int i = 0; i < TX_MAX_LEVELS; ++i)
        if (image->data[i]) txSwapPixels(image->data[i], image->size[i] / step, step);
    return 0;
}
