// ISO 8859 text to big-endian UCS-2 or UCS-4, for the font renderer.
//
// Each supported ISO 8859 part has a 256-entry table giving the code point of
// every byte. The tables are not typed in: the first conversion asks the C
// library's iconv for each byte of each part, once, and keeps the result.
// A byte the C library cannot map (or a part whose converter the system
// lacks, which then reports "no converter") never yields a wrong letter: it
// becomes U+FFFD, the replacement character.
//
// The converters form a fixed table searched in order by part and target:
// ISO 8859-n to UCS-2 (target 30, 2-byte units) and to UCS-4 (target 31,
// 4-byte units).

#include "base/iconv.h"

#include "base/error.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iconv.h>
#include <mutex>

namespace {

constexpr int kParts[] = {1, 2, 4, 5, 9, 10, 13, 14, 15};
constexpr int kPartCount = sizeof kParts / sizeof kParts[0];
constexpr uint32_t kReplacement = 0xFFFD;

struct Converter {
    int part;
    int target;
    int width;
    const uint32_t* table; // null when the system has no converter for the part
};

uint32_t s_tables[kPartCount][256];
Converter s_converters[kPartCount * 2];
std::once_flag s_built;

// The code point of every byte of one part, from iconv; false when the C
// library has no converter for the part.
bool BuildTable(int part, uint32_t* table) {
    char charset[16];
    snprintf(charset, sizeof charset, "ISO-8859-%d", part);
    iconv_t cd = iconv_open("UCS-4BE", charset);
    if (cd == (iconv_t)-1) return false;
    for (int byte = 0; byte < 256; ++byte) {
        char in = (char)byte;
        unsigned char out[4];
        char* inPtr = &in;
        char* outPtr = (char*)out;
        size_t inLeft = 1, outLeft = sizeof out;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == (size_t)-1 || outLeft != 0)
            table[byte] = kReplacement;
        else
            table[byte] =
                (uint32_t)out[0] << 24 | (uint32_t)out[1] << 16 | (uint32_t)out[2] << 8 | out[3];
    }
    iconv_close(cd);
    return true;
}

void BuildConverters() {
    for (int i = 0; i < kPartCount; ++i) {
        const uint32_t* table = BuildTable(kParts[i], s_tables[i]) ? s_tables[i] : nullptr;
        for (int t = 0; t < 2; ++t) {
            Converter& c = s_converters[t * kPartCount + i];
            c.part = kParts[i];
            c.target = t ? SYS_UCS4 : SYS_UCS2;
            c.width = t ? 4 : 2;
            c.table = table;
        }
    }
}

const Converter* FindConverter(int part, int target) {
    std::call_once(s_built, BuildConverters);
    for (const Converter& c : s_converters)
        if (c.part == part && c.target == target && c.table) return &c;
    return nullptr;
}

} // namespace

int SYS_IConvToUCS(int part, int target, const char* text, int length, void* out, int* out_bytes) {
    errClear();
    if (!text || !out || length < 0) {
        errSetLastError(SYS_ERR_ARGUMENT);
        return -1;
    }
    const Converter* c = FindConverter(part, target);
    if (!c) {
        errSetLastError(SYS_ERR_UNSUPPORTED);
        return -1;
    }
    auto* o = (unsigned char*)out;
    for (int i = 0; i < length; ++i) {
        uint32_t code = c->table[(unsigned char)text[i]];
        for (int shift = (c->width - 1) * 8; shift >= 0; shift -= 8)
            *o++ = (unsigned char)(code >> shift);
    }
    if (out_bytes) *out_bytes = length * c->width;
    return 0;
}
