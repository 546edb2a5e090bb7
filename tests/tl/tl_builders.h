// Image files built byte by byte for the codec tests: the formats are simple
// enough to write by hand, which keeps these files independent of our own
// writers.
#pragma once

#include "tl_test_util.h"

#include <zlib.h>

namespace tltest {

inline void put16(Bytes& b, size_t at, unsigned v) {
    if (b.size() < at + 2) b.resize(at + 2);
    b[at] = (uint8_t)v;
    b[at + 1] = (uint8_t)(v >> 8);
}
inline void put32(Bytes& b, size_t at, uint32_t v) {
    put16(b, at, v & 0xFFFF);
    put16(b, at + 2, v >> 16);
}
inline void append(Bytes& b, const Bytes& more) {
    b.insert(b.end(), more.begin(), more.end());
}
inline void append(Bytes& b, const char* text, size_t n) {
    b.insert(b.end(), text, text + n);
}

// 18-byte TGA header.
inline Bytes tgaHeader(int imageType, int width, int height, int bpp, int descriptor,
                       int mapLength = 0, int entryBits = 0) {
    Bytes b(18, 0);
    b[1] = mapLength ? 1 : 0;
    b[2] = (uint8_t)imageType;
    put16(b, 5, mapLength);
    b[7] = (uint8_t)entryBits;
    put16(b, 12, width);
    put16(b, 14, height);
    b[16] = (uint8_t)bpp;
    b[17] = (uint8_t)descriptor;
    return b;
}

// BMP with the given info-header size; rows are given top first, tightly
// packed, and stored bottom-up (or top-down for a negative height) with
// padding to 4 bytes.
inline Bytes bmp(int width, int height, int bpp, const Bytes& rowsTopFirst, int infoSize = 40,
                 const Bytes& palette = {}, uint32_t compression = 0) {
    const int rows = height < 0 ? -height : height;
    const size_t rowBytes = (size_t)width * bpp / 8;
    const size_t stride = ((size_t)width * bpp + 31) / 32 * 4;
    const size_t offset = 14 + infoSize + palette.size();
    Bytes b(offset, 0);
    b[0] = 'B';
    b[1] = 'M';
    put32(b, 2, (uint32_t)(offset + stride * rows));
    put32(b, 10, (uint32_t)offset);
    put32(b, 14, infoSize);
    put32(b, 18, (uint32_t)width);
    put32(b, 22, (uint32_t)height);
    put16(b, 26, 1);
    put16(b, 28, bpp);
    put32(b, 30, compression);
    put32(b, 34, (uint32_t)(stride * rows));
    put32(b, 46, (uint32_t)(palette.size() / 4));
    std::copy(palette.begin(), palette.end(), b.begin() + 14 + infoSize);
    for (int r = 0; r < rows; ++r) {
        int src = height < 0 ? r : rows - 1 - r;
        Bytes row(stride, 0xEE); // padding that must not show up in the image
        std::copy(rowsTopFirst.begin() + src * rowBytes,
                  rowsTopFirst.begin() + (src + 1) * rowBytes, row.begin());
        append(b, row);
    }
    return b;
}

// DDS header followed by the given blocks.
inline Bytes dds(uint32_t width, uint32_t height, uint32_t mipmaps, const char* fourcc,
                 const Bytes& blocks) {
    Bytes b(128, 0);
    memcpy(b.data(), "DDS ", 4);
    put32(b, 4, 124);
    put32(b, 12, height);
    put32(b, 16, width);
    put32(b, 28, mipmaps);
    put32(b, 76, 32);
    memcpy(&b[84], fourcc, 4);
    append(b, blocks);
    return b;
}

// DDZ header; levels are appended by the caller.
inline Bytes ddzHeader(const char* magic, int width, int height, const char* fourcc, int levels) {
    Bytes b(14, 0);
    memcpy(b.data(), magic, 4);
    put16(b, 4, (unsigned)width & 0xFFFF);
    put16(b, 6, (unsigned)height & 0xFFFF);
    memcpy(&b[8], fourcc, 4);
    put16(b, 12, (unsigned)levels & 0xFFFF);
    return b;
}

// One explicit little-endian DICOM element.
inline void dicomElement(Bytes& b, unsigned group, unsigned element, const char* vr,
                         const Bytes& value) {
    size_t at = b.size();
    put16(b, at, group);
    put16(b, at + 2, element);
    b.push_back((uint8_t)vr[0]);
    b.push_back((uint8_t)vr[1]);
    bool longForm = !strcmp(vr, "OB") || !strcmp(vr, "OW");
    if (longForm) {
        put16(b, b.size(), 0);
        put32(b, b.size(), (uint32_t)value.size());
    } else {
        put16(b, b.size(), (unsigned)value.size());
    }
    append(b, value);
}

inline Bytes u16Value(unsigned v) {
    return Bytes{(uint8_t)v, (uint8_t)(v >> 8)};
}

// A DICOM file of one 8-bit image, pixel data last.
inline Bytes dicom(int columns, int rows, int samples, const Bytes& pixelData) {
    Bytes b(132, 0);
    memcpy(&b[128], "DICM", 4);
    dicomElement(b, 0x0002, 0x0001, "OB", Bytes{0, 1});
    const char syntax[] = "1.2.840.10008.1.2.1";
    dicomElement(b, 0x0002, 0x0010, "UI", Bytes(syntax, syntax + sizeof syntax));
    dicomElement(b, 0x0028, 0x0002, "US", u16Value(samples));
    dicomElement(b, 0x0028, 0x0010, "US", u16Value(rows));
    dicomElement(b, 0x0028, 0x0011, "US", u16Value(columns));
    dicomElement(b, 0x0028, 0x0100, "US", u16Value(8));
    dicomElement(b, 0x7FE0, 0x0010, "OB", pixelData);
    return b;
}

// A PNG of 8-bit RGB whose header claims width x height, with a tiny IDAT:
// what a reader decides from the header alone.
inline Bytes pngClaiming(uint32_t width, uint32_t height) {
    Bytes file = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    auto chunk = [&](const char* type, const Bytes& body) {
        Bytes c(4, 0);
        c[0] = (uint8_t)(body.size() >> 24);
        c[1] = (uint8_t)(body.size() >> 16);
        c[2] = (uint8_t)(body.size() >> 8);
        c[3] = (uint8_t)body.size();
        append(c, type, 4);
        append(c, body);
        uint32_t crc = (uint32_t)crc32(0, c.data() + 4, (uInt)(c.size() - 4));
        append(c, Bytes{(uint8_t)(crc >> 24), (uint8_t)(crc >> 16), (uint8_t)(crc >> 8),
                        (uint8_t)crc});
        append(file, c);
    };
    Bytes ihdr = {(uint8_t)(width >> 24),
                  (uint8_t)(width >> 16),
                  (uint8_t)(width >> 8),
                  (uint8_t)width,
                  (uint8_t)(height >> 24),
                  (uint8_t)(height >> 16),
                  (uint8_t)(height >> 8),
                  (uint8_t)height,
                  8,
                  2,
                  0,
                  0,
                  0};
    chunk("IHDR", ihdr);
    chunk("IDAT", Bytes{0x78, 0x9C, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01});
    chunk("IEND", {});
    return file;
}

} // namespace tltest
