// String utilities: in-place trimming and case changes, field cutting,
// pattern replacement and percent coding.
//
// The in-place functions return the string they were given (null stays
// null), so calls nest. SYS_Cut splits a line at one separator character the
// way the configuration and phrase readers need: fields are counted from 0,
// neighbouring separators enclose an empty field, and a field that does not
// exist reads as empty. Percent coding keeps ".", letters and digits and
// writes every other byte as "%" and two upper-case hex digits.

#include "base/error.h"
#include "base/mem.h"
#include "base/str.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Start and length of field `index` of s; length 0 when it does not exist.
void FindField(const char* s, char separator, int index, const char*& start, size_t& length) {
    const char* p = s;
    if (index == 0)
        while (*p == separator)
            ++p;
    for (int i = 0; i < index; ++i) {
        p = strchr(p, separator);
        if (!p) {
            start = s + strlen(s);
            length = 0;
            return;
        }
        ++p;
    }
    start = p;
    const char* end = strchr(p, separator);
    length = end ? (size_t)(end - p) : strlen(p);
}

std::string Field(const char* s, char separator, int index) {
    const char* start;
    size_t length;
    FindField(s, separator, index, start, length);
    return std::string(start, length);
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

} // namespace

char* SYS_TrimLeft(char* s) {
    if (!s) return s;
    size_t skip = strspn(s, " ");
    if (skip) memmove(s, s + skip, strlen(s + skip) + 1);
    return s;
}

char* SYS_Trim(char* s) {
    if (!s) return s;
    SYS_TrimLeft(s);
    size_t length = strlen(s);
    while (length && s[length - 1] == ' ')
        s[--length] = 0;
    return s;
}

char* SYS_StrSwap(char* s, char from, char to) {
    if (!s || !from) return s;
    for (char* p = s; *p; ++p)
        if (*p == from) {
            *p = to;
            if (!to) break;
        }
    return s;
}

char* SYS_StrLwr(char* s) {
    if (!s) return s;
    for (char* p = s; *p; ++p)
        if (*p >= 'A' && *p <= 'Z') *p = (char)(*p - 'A' + 'a');
    return s;
}

char* SYS_StrUpr(char* s) {
    if (!s) return s;
    for (char* p = s; *p; ++p)
        if (*p >= 'a' && *p <= 'z') *p = (char)(*p - 'a' + 'A');
    return s;
}

int SYS_Items(const char* s, char c) {
    if (!s || !c) return 0;
    int count = 0;
    for (; *s; ++s)
        if (*s == c) ++count;
    return count;
}

char* SYS_Cut(const char* s, char* out, char separator, int index) {
    if (!s || !out || !separator) return nullptr;
    const char* start;
    size_t length;
    FindField(s, separator, index < 0 ? 0 : index, start, length);
    memmove(out, start, length);
    out[length] = 0;
    return out;
}

int SYS_Cuti(const char* s, char separator, int index) {
    if (!s || !separator) return 0;
    return (int)strtol(Field(s, separator, index).c_str(), nullptr, 10);
}

unsigned SYS_Cutu(const char* s, char separator, int index) {
    if (!s || !separator) return 0;
    return (unsigned)strtoul(Field(s, separator, index).c_str(), nullptr, 10);
}

float SYS_Cutf(const char* s, char separator, int index) {
    if (!s || !separator) return 0;
    return strtof(Field(s, separator, index).c_str(), nullptr);
}

char* SYS_StrRep(const char* s, const char* pattern, const char* replacement) {
    errClear();
    if (!s || !pattern || !replacement) {
        errSetLastError(SYS_ERR_ARGUMENT);
        return nullptr;
    }
    std::string result;
    size_t patternLength = strlen(pattern);
    if (patternLength == 0) {
        result = s; // an empty pattern occurs nowhere
    } else {
        const char* p = s;
        for (const char* hit; (hit = strstr(p, pattern)); p = hit + patternLength) {
            result.append(p, (size_t)(hit - p));
            result.append(replacement);
        }
        result.append(p);
    }
    auto* out = (char*)SYS_MemGet(result.size() + 1, "SYS_StrRep");
    if (!out) {
        errSetLastError(SYS_ERR_MEMORY);
        return nullptr;
    }
    memcpy(out, result.c_str(), result.size() + 1);
    return out;
}

char* SYS_Str2Uri(const char* s, char* out) {
    if (!s || !out) return nullptr;
    static const char hex[] = "0123456789ABCDEF";
    char* o = out;
    for (const unsigned char* p = (const unsigned char*)s; *p; ++p) {
        unsigned char c = *p;
        if (c == '.' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
            (c >= '0' && c <= '9')) {
            *o++ = (char)c;
        } else {
            *o++ = '%';
            *o++ = hex[c >> 4];
            *o++ = hex[c & 15];
        }
    }
    *o = 0;
    return out;
}

char* SYS_Uri2Str(const char* s, char* out) {
    if (!s || !out) return nullptr;
    if (!*s) return (char*)s;
    char* o = out;
    for (const char* p = s; *p;) {
        int high, low;
        if (p[0] == '%' && (high = HexDigit(p[1])) >= 0 && (low = HexDigit(p[2])) >= 0) {
            *o++ = (char)(high * 16 + low);
            p += 3;
        } else {
            *o++ = *p++;
        }
    }
    *o = 0;
    return out;
}
