// Capture options, frame times and the virtual clock; see capture.h. The
// frame loop itself (which reads the pixels and saves them) lives with the
// main loop.
#include "app/capture.h"

#include <strings.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "base/thread.h"
#include "base/time.h"

namespace {
bool SwitchIs(const char* word, const char* name) {
    return (word[0] == '-' || word[0] == '/') && strcasecmp(word + 1, name) == 0;
}

bool ParseInt(const char* text, long long low, long long high, int* out) {
    if (!text || !*text) return false;
    errno = 0;
    char* end = nullptr;
    long long v = std::strtoll(text, &end, 10);
    if (errno || *end || v < low || v > high) return false;
    *out = (int)v;
    return true;
}

bool ParseSize(const char* text, int* w, int* h) {
    if (!text) return false;
    const char* x = text;
    while (*x && *x != 'x' && *x != 'X')
        ++x;
    if (!*x) return false;
    std::string left(text, x - text);
    return ParseInt(left.c_str(), 16, 8192, w) && ParseInt(x + 1, 16, 8192, h);
}

long long g_virtualNow = 0;
long long VirtualClock() {
    return g_virtualNow;
}
} // namespace

bool ParseCaptureOptions(int argc, char** argv, CaptureOptions* options, std::string* error) {
    for (int i = 1; i < argc; ++i) {
        const char* word = argv[i];
        const char* next = i + 1 < argc ? argv[i + 1] : nullptr;
        if (SwitchIs(word, "capture")) {
            if (!next || !*next) {
                *error = "-capture needs a directory";
                return false;
            }
            options->enabled = true;
            options->dir = next;
            ++i;
        } else if (SwitchIs(word, "fps")) {
            if (!ParseInt(next, 1, 1000, &options->fps)) {
                *error = std::string("-fps needs a frame rate from 1 to 1000, not \"") +
                         (next ? next : "") + "\"";
                return false;
            }
            ++i;
        } else if (SwitchIs(word, "from")) {
            if (!ParseInt(next, 3750, 10000000, &options->from)) {
                *error = std::string("-from needs a demo time of at least 3750 ms, not \"") +
                         (next ? next : "") + "\"";
                return false;
            }
            ++i;
        } else if (SwitchIs(word, "to")) {
            if (!ParseInt(next, 0, 10000000, &options->to)) {
                *error =
                    std::string("-to needs a demo time in ms, not \"") + (next ? next : "") + "\"";
                return false;
            }
            ++i;
        } else if (SwitchIs(word, "size")) {
            if (!ParseSize(next, &options->width, &options->height)) {
                *error = std::string("-size needs WIDTHxHEIGHT (16 to 8192 each), not \"") +
                         (next ? next : "") + "\"";
                return false;
            }
            ++i;
        }
    }
    if (options->to < options->from) {
        *error = "-to " + std::to_string(options->to) + " lies before -from " +
                 std::to_string(options->from);
        return false;
    }
    return true;
}

int CaptureFrameTime(const CaptureOptions& options, long long k) {
    return options.from + (int)(k * 1000 / options.fps);
}

long long CaptureFrameCount(const CaptureOptions& options) {
    // Smallest k with from + floor(k * 1000 / fps) >= to.
    long long span = (long long)options.to - options.from;
    if (span <= 0) return 0;
    return (span * options.fps + 999) / 1000;
}

std::string CaptureFramePath(const CaptureOptions& options, long long k) {
    char name[32];
    std::snprintf(name, sizeof name, "/%06lld.png", k);
    return options.dir + name;
}

void CaptureClockInstall() {
    g_virtualNow = 0;
    SYS_TimerSetClock(VirtualClock);
}

void CaptureClockSet(long long ms) {
    g_virtualNow = ms;
}
long long CaptureClockNow() {
    return g_virtualNow;
}

void CaptureProgress(long long done, long long total) {
    static int lastStep = -1;
    if (total <= 0) return;
    if (isatty(2)) {
        const int width = 40;
        int filled = (int)(done * width / total);
        std::fprintf(stderr, "\rcapture [%.*s%*s] %lld/%lld", filled,
                     "########################################", width - filled, "", done, total);
        if (done == total) std::fputc('\n', stderr);
        std::fflush(stderr);
    } else {
        int step = (int)(done * 20 / total); // a line every 5 %
        if (step != lastStep || done == total) {
            std::fprintf(stderr, "capture: %lld/%lld frames\n", done, total);
            lastStep = step;
        }
    }
}
