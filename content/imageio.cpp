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

#include "tl/tl.h"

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
    b[2] = 2; // uncompressed true colour
    b[12] = c.w & 255;
    b[13] = c.w >> 8;
    b[14] = c.h & 255;
    b[15] = c.h >> 8;
    b[16] = (uint8_t)(bpp * 8);
    b[17] = alpha ? 8 : 0; // alpha bits; origin bottom left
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

bool savePng(const Canvas& c, const std::string& path, bool alpha, std::string& error) {
    Output out;
    size_t slash = path.find_last_of('/');
    out.dir = slash == std::string::npos ? "." : path.substr(0, slash);
    saveImage(out, slash == std::string::npos ? path : path.substr(slash + 1), c, alpha, 3);
    error = out.error;
    return out.ok();
}

} // namespace content
