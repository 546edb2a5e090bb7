// DICOM reader: the small explicit little-endian subset that holds one
// uncompressed image.
//
// After the 128-byte preamble and "DICM" the file is a run of data elements:
// group (u16), element (u16), a two-letter value representation, and a
// length. Most representations carry a u16 length with the value at +8; the
// long ones (OB, OW, OF, SQ, UT, UN) have two reserved bytes and a u32
// length with the value at +12. From the image pixel description group
// (0x0028) we take samples per pixel, rows, columns and bits allocated; the
// pixel data element (0x7FE0, 0x0010) supplies the bytes. Files in implicit
// representation, undefined-length sequences or compressed pixel data are
// refused rather than misread.

#include "tl/tl_internal.h"

#include <cstring>

namespace {

bool txDicomLongForm(const uint8_t* vr) {
    static const char* const kLong[] = {"OB", "OW", "OF", "SQ", "UT", "UN"};
    for (const char* l : kLong)
        if (vr[0] == l[0] && vr[1] == l[1]) return true;
    return false;
}

bool txDicomVrValid(const uint8_t* vr) {
    return vr[0] >= 'A' && vr[0] <= 'Z' && vr[1] >= 'A' && vr[1] <= 'Z';
}

} // namespace

int txDicomDetect(const uint8_t* b, int count) {
    if (count < 132) return -1;
    for (int i = 0; i < 128; ++i)
        if (b[i]) return -1;
    return memcmp(b + 128, "DICM", 4) ? -1 : 0;
}

txBitmap* txDicomRead(const uint8_t* b, int count) {
    TX_LOG("[TL][dicom]", "DICOM: %s\n", txCurrentName());
    int samples = 0, rows = 0, columns = 0, bitsAllocated = 8;
    const uint8_t* pixels = nullptr;
    long long pixelBytes = 0;
    long long pos = 132;
    while (pos < count) {
        if (count - pos < 8) return txDiscard(nullptr, TX_ERR_SHORT);
        const uint8_t* e = b + pos;
        const unsigned group = txU16(e), element = txU16(e + 2);
        if (!txDicomVrValid(e + 4)) return txDiscard(nullptr, TX_ERR_DEPTH);
        long long length, value;
        if (txDicomLongForm(e + 4)) {
            if (count - pos < 12) return txDiscard(nullptr, TX_ERR_SHORT);
            length = txU32(e + 8);
            value = pos + 12;
            if (length == 0xFFFFFFFFLL) return txDiscard(nullptr, TX_ERR_DEPTH);
        } else {
            length = txU16(e + 6);
            value = pos + 8;
        }
        if (length > count - value) return txDiscard(nullptr, TX_ERR_SHORT);
        const uint8_t* v = b + value;
        if (group == 0x0028 && length >= 2) {
            if (element == 0x0002) samples = txU16(v);
            if (element == 0x0010) rows = txU16(v);
            if (element == 0x0011) columns = txU16(v);
            if (element == 0x0100) bitsAllocated = txU16(v);
        }
        if (group == 0x7FE0 && element == 0x0010) {
            pixels = v;
            pixelBytes = length;
        }
        pos = value + length;
    }
    if (!pixels) return txDiscard(nullptr, TX_ERR_SHORT);
    if (samples < 1 || samples > 4 || (bitsAllocated != 8 && bitsAllocated != 16))
        return txDiscard(nullptr, TX_ERR_DEPTH);
    if (!txPixelBudget(columns, rows)) return txDiscard(nullptr, 0);
    const int bpp = samples * bitsAllocated;
    const long long bytes = txImageBytes(columns, rows, bpp);
    if (bytes < 0 || pixelBytes < bytes) return txDiscard(nullptr, TX_ERR_SHORT);

    txBitmap* image = txNewRecord();
    if (!image) return nullptr;
    image->type = TX_TYPE_BGR;
    image->subtype = bpp == 8 ? 3 : -1;
    image->width = columns;
    image->height = rows;
    image->bpp = bpp;
    if (!txAllocLevel(image, 0, bytes)) return txDiscard(image, SYS_ERR_MEMORY);
    memcpy(image->data[0], pixels, bytes);
    return image;
}
