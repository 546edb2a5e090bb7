// Image files: canvases handed to the texture loader's writers, and the raw
// TGA layout of the pictures the scenes read byte by byte.
//
// Textures go through txSave so the files are exactly what the framework's
// own writers make (and what its readers are tested against). Three pictures
// are also read whole by the scenes, which index pixel (x, y) at
// 18 + stride * y + bytes * x with row 0 at the bottom; the framework's TGA
// writer adds an identification text and stores the top row first, so those
// three are written here with the bare 18-byte header and the bottom row first.
// Both layouts load with txLoad.
#include "content/content.h"

#include <cstdio>
#include <cstring>

#ifdef VARLINGS_CONTENT_HAVE_TL
#include "tl/tl.h"
#else
#include <png.h>
#endif

namespace content {

void Output::write(const std::string& name, const void* data, size_t size) {
    if (!ok()) return;
    std::string p = path(name);
    FILE* f = std::fopen(p.c_str(), "wb");
    if (!f) {
        fail("varlings-data: cannot write " + p);
        return;
    }
    bool good = std::fwrite(data, 1, size, f) == size;
    good = (std::fclose(f) == 0) && good;
    if (!good) {
        fail("varlings-data: cannot write " + p);
        return;
    }
    names.push_back(name);
}

void writeRawTga(Output& out, const std::string& name, const Canvas& c, bool alpha) {
    int bpp = alpha ? 4 : 3;
    std::vector<uint8_t> b(18 + (size_t)c.w * c.h * bpp);
    b[2] = 2;  // uncompressed true colour
    b[12] = c.w & 255;
    b[13] = c.w >> 8;
    b[14] = c.h & 255;
    b[15] = c.h >> 8;
    b[16] = (uint8_t)(bpp * 8);
    b[17] = alpha ? 8 : 0;  // alpha bits; origin bottom left
    uint8_t* d = &b[18];
    for (int y = c.h - 1; y >= 0; y--)
        for (int x = 0; x < c.w; x++) {
            const uint8_t* p = c.at(x, y);
            *d++ = p[2];
            *d++ = p[1];
            *d++ = p[0];
            if (alpha) *d++ = p[3];
        }
    out.write(name, b.data(), b.size());
}

#ifdef VARLINGS_CONTENT_HAVE_TL

void saveImage(Output& out, const std::string& name, const Canvas& c, bool alpha, int format) {
    if (!out.ok()) return;
    // Kind 1 is 24 bits in R,G,B order; kind 2 is 32 bits, which the writers
    // take in B,G,R,A order (type 0), so its channels are swapped while filling.
    txBitmap* img = txCreateDummy(alpha ? 2 : 1, c.w, c.h);
    if (!img) {
        out.fail("varlings-data: out of memory for " + name);
        return;
    }
    if (alpha) img->type = 0;
    uint8_t* d = (uint8_t*)img->data[0];
    for (int y = 0; y < c.h; y++)
        for (int x = 0; x < c.w; x++) {
            const uint8_t* p = c.at(x, y);
            if (alpha) {
                *d++ = p[2];
                *d++ = p[1];
                *d++ = p[0];
                *d++ = p[3];
            } else {
                *d++ = p[0];
                *d++ = p[1];
                *d++ = p[2];
            }
        }
    std::string p = out.path(name);
    int rc = txSave(format, p.c_str(), img);
    txFree(&img);
    if (rc != 0) {
        out.fail("varlings-data: cannot write " + p);
        return;
    }
    out.added(name);
}

#else

// Until the texture loader is part of the build the same files are written
// here: TGA in the raw layout, PNG through libpng.
void saveImage(Output& out, const std::string& name, const Canvas& c, bool alpha, int format) {
    if (!out.ok()) return;
    if (format == 0) {
        writeRawTga(out, name, c, alpha);
        return;
    }
    std::string p = out.path(name);
    FILE* f = std::fopen(p.c_str(), "wb");
    png_structp png = f ? png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr) : nullptr;
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info || setjmp(png_jmpbuf(png))) {
        if (png) png_destroy_write_struct(&png, info ? &info : nullptr);
        if (f) std::fclose(f);
        out.fail("varlings-data: cannot write " + p);
        return;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, c.w, c.h, 8, alpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<uint8_t> row((size_t)c.w * 4);
    for (int y = 0; y < c.h; y++) {
        uint8_t* d = row.data();
        for (int x = 0; x < c.w; x++) {
            const uint8_t* s = c.at(x, y);
            *d++ = s[0];
            *d++ = s[1];
            *d++ = s[2];
            if (alpha) *d++ = s[3];
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    if (std::fclose(f) != 0) {
        out.fail("varlings-data: cannot write " + p);
        return;
    }
    out.added(name);
}

#endif

}  // namespace content
