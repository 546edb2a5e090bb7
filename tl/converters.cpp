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
            for (auto& p : fresh) SYS_MemFree(&p);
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

bool txPlain(const txBitmap* image) { return image->type != TX_TYPE_S3TC; }

}  // namespace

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
    int r = txConvertLevels(image, step, 1, [step, offset](uint8_t* d, const uint8_t* s,
                                                          long long n) {
        for (long long i = 0; i < n; ++i) d[i] = s[i * step + offset];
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
        for (long long i = 0; i < n; ++i, d += 3) d[0] = d[1] = d[2] = s[i];
    });
    if (r == 0) image->subtype = 0;
    return r;
}

void txSwapPixels(uint8_t* data, long long count, int step) {
    for (long long i = 0; i < count; ++i, data += step) {
        uint8_t t = data[0];
        data[0] = data[2];
        data[2] = t;
    }
}

void txCopySwapped(uint8_t* dst, const uint8_t* src, long long count, int step) {
    if (step == 3) {
        for (long long i = 0; i < count; ++i, dst += 3, src += 3) {
            dst[0] = src[2];
            dst[1] = src[1];
            dst[2] = src[0];
        }
        return;
    }
    for (long long i = 0; i < count; ++i, dst += step, src += step) {
        memcpy(dst, src, step);
        dst[0] = src[2];
        dst[2] = src[0];
    }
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
