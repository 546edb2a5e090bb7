// Capture options, frame and sample times, the virtual clock and the
// progress line; see capture.h. The frame loop's capture steps live in
// capture_run.cpp.
#include "app/capture.h"

#include <strings.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "app/timeline.h"
#include "base/thread.h"
#include "base/time.h"

namespace {
// True when the word starts with '-' or '/' and the rest equals name without regard to case, so
// "-FPS" and "/fps" match but "--fps" does not.
bool SwitchIs(const char* word, const char* name) {
    return (word[0] == '-' || word[0] == '/') && strcasecmp(word + 1, name) == 0;
}

// Accepts a whole decimal number from low to high into *out. Null or empty text, trailing
// characters, overflow and values out of range all give false and leave *out unchanged.
bool ParseInt(const char* text, long long low, long long high, int* out) {
    if (!text || !*text) return false;
    // strtoll reports overflow only through errno, so an earlier value must be cleared first.
    errno = 0;
    char* end = nullptr;
    long long v = std::strtoll(text, &end, 10);
    // *end is non-zero when anything follows the digits, as in "30fps".
    if (errno || *end || v < low || v > high) return false;
    *out = (int)v;
    return true;
}

// "WxH" with both sides from 16 to 8192.
bool ParseSize(const char* text, int* w, int* h) {
    if (!text) return false;
    const char* x = text;
    // Splits at the first 'x' or 'X': "1280x720" gives "1280" and "720". "x720" leaves an empty
    // width, which ParseInt rejects.
    while (*x && *x != 'x' && *x != 'X')
        ++x;
    if (!*x) return false;
    std::string left(text, x - text);
    return ParseInt(left.c_str(), 16, 8192, w) && ParseInt(x + 1, 16, 8192, h);
}

// "N" or "N/D", a rate from 1 to 1000 frames per second.
bool ParseRate(const char* text, int* num, int* den) {
    if (!text) return false;
    std::string t = text;
    size_t slash = t.find('/');
    int n = 0, d = 1;
    // Without a slash the number is the rate itself, 1 to 1000. With one, each side may reach
    // 1000000 so that fractions such as 60000/1001 fit.
    if (slash == std::string::npos) {
        if (!ParseInt(text, 1, 1000, &n)) return false;
    } else if (!ParseInt(t.substr(0, slash).c_str(), 1, 1000000, &n) ||
               !ParseInt(t.substr(slash + 1).c_str(), 1, 1000000, &d)) {
        return false;
    }
    // Keeps n / d from 1 to 1000: 60000/1001 passes (60000 >= 1001 and 60000 <= 1001000), while
    // 1/2 fails as less than one frame a second.
    if (n < d || n > 1000LL * d) return false;
    *num = n;
    *den = d;
    return true;
}

// The offending value in quotes for an error message; a missing value shows as "".
std::string Value(const char* next) {
    return std::string("\"") + (next ? next : "") + "\"";
}

// Virtual time in ms. Once CaptureClockInstall has set VirtualClock as the timer's clock, the
// timer sees only what CaptureClockSet last stored.
long long g_virtualNow = 0;
long long VirtualClock() {
    return g_virtualNow;
}
} // namespace

// Words that are not these switches are skipped, so the rest of the command line passes through. A
// repeated switch overrides the earlier one, and each switch with a value consumes the next word
// with ++i.
bool ParseCaptureOptions(int argc, char** argv, CaptureOptions* options, std::string* error) {
    for (int i = 1; i < argc; ++i) {
        const char* word = argv[i];
        const char* next = i + 1 < argc ? argv[i + 1] : nullptr;
        if (SwitchIs(word, "capture")) {
            if (!next || !*next) {
                *error = "-capture needs a directory or a video file (.mp4, .mkv, .webm)";
                return false;
            }
            options->enabled = true;
            options->target = next;
            options->kind = CaptureKindOf(next);
            ++i;
        } else if (SwitchIs(word, "fps")) {
            if (!ParseRate(next, &options->fps, &options->fpsDen)) {
                *error = "-fps needs a frame rate from 1 to 1000 such as 30 or 60000/1001, not " +
                         Value(next);
                return false;
            }
            ++i;
        } else if (SwitchIs(word, "from")) {
            if (!ParseInt(next, DEMO_START, DEMO_END, &options->from)) {
                *error = "-from needs a demo time from 3750 to 210000 ms, not " + Value(next);
                return false;
            }
            ++i;
        } else if (SwitchIs(word, "to")) {
            // The show ends at 210000: no frame lies beyond it.
            if (!ParseInt(next, 0, DEMO_END, &options->to)) {
                *error = "-to needs a demo time up to 210000 ms, not " + Value(next);
                return false;
            }
            ++i;
        } else if (SwitchIs(word, "size")) {
            if (!ParseSize(next, &options->width, &options->height)) {
                *error = "-size needs WIDTHxHEIGHT (16 to 8192 each), not " + Value(next);
                return false;
            }
            ++i;
        }
    }
    // Also runs on the defaults (from 3750, to 210000), so a lone "-to 1000" fails here. from ==
    // to is allowed for frames: that capture simply has no frames.
    if (options->to < options->from) {
        *error = "-to " + std::to_string(options->to) + " lies before -from " +
                 std::to_string(options->from);
        return false;
    }
    if (options->enabled && options->kind != CAPTURE_FRAMES && options->to == options->from) {
        *error = "-to " + std::to_string(options->to) +
                 " leaves no frame between -from and -to for a video file";
        return false;
    }
    // The video codecs keep colour at half resolution in both directions.
    if (options->enabled && options->kind != CAPTURE_FRAMES &&
        (options->width % 2 || options->height % 2)) {
        *error = "-size needs an even width and height for a video file, not " +
                 std::to_string(options->width) + "x" + std::to_string(options->height);
        return false;
    }
    return true;
}

// An ending counts only with at least one character before it, so a bare ".mp4" is a directory
// name, while "SHOW.MKV" is CAPTURE_MKV.
CaptureKind CaptureKindOf(const std::string& target) {
    static const struct {
        const char* ending;
        CaptureKind kind;
    } kEndings[] = {{".mp4", CAPTURE_MP4}, {".mkv", CAPTURE_MKV}, {".webm", CAPTURE_WEBM}};
    for (const auto& e : kEndings) {
        const size_t n = std::char_traits<char>::length(e.ending);
        if (target.size() > n && strcasecmp(target.c_str() + target.size() - n, e.ending) == 0)
            return e.kind;
    }
    return CAPTURE_FRAMES;
}

// Integer division floors each offset: at 30 fps frames 1, 2 and 3 are from + 33, + 66 and + 100,
// so steps of 33, 33 and 34 ms never drift from the rate.
int CaptureFrameTime(const CaptureOptions& options, long long k) {
    return options.from + (int)(k * 1000 * options.fpsDen / options.fps);
}

long long CaptureFrameCount(const CaptureOptions& options) {
    // Smallest k with from + floor(k * 1000 * fpsDen / fps) >= to, that is
    // k * 1000 * fpsDen >= span * fps.
    const long long span = (long long)options.to - options.from;
    if (span <= 0) return 0;
    const long long step = 1000LL * options.fpsDen;
    // Ceiling division. From 3750 to 3850 at 30 fps, (100 * 30 + 999) / 1000 = 3 frames, at 3750,
    // 3783 and 3816; the next one, at 3850, would not be below to.
    return (span * options.fps + step - 1) / step;
}

long long CaptureAudioSample(const CaptureOptions& options, long long n) {
    // round(n * rate * den / fps), halves rounded up, in integers.
    const long long twice = 2 * n * CAPTURE_AUDIO_RATE * options.fpsDen;
    // Doubling, then adding fps before dividing by 2 * fps, rounds halves up in integers. At
    // 60000/1001, n = 1 gives (88288200 + 60000) / 120000 = 736, the nearest to 735.735.
    return (twice + options.fps) / (2LL * options.fps);
}

std::string CaptureFramePath(const CaptureOptions& options, long long k) {
    char name[32];
    // Six digits with leading zeros keep names in number order ("/000042.png" for k = 42); from k
    // = 1000000 the name grows a digit.
    std::snprintf(name, sizeof name, "/%06lld.png", k);
    return options.target + name;
}

std::string CaptureWavPath(const CaptureOptions& options) {
    return options.target + "/audio.wav";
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

std::string CaptureClockText(long long seconds) {
    char text[32];
    if (seconds < 0) seconds = 0;
    // From one hour on, the hours get their own field: 3723 gives "1:02:03", 65 gives "1:05".
    if (seconds >= 3600)
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", seconds / 3600, seconds / 60 % 60,
                      seconds % 60);
    else
        std::snprintf(text, sizeof text, "%lld:%02lld", seconds / 60, seconds % 60);
    return text;
}

std::string CaptureProgressText(long long done, long long total, double elapsedSeconds, int width) {
    std::string line = "capture ";
    if (width > 0) {
        // The filled share of the bar, rounded down: 120 of 600 at width 30 fills 6. With no total
        // the bar is full.
        const int filled = total > 0 ? (int)(done * width / total) : width;
        line += "[" + std::string(filled, '#') + std::string(width - filled, ' ') + "] ";
    }
    line += std::to_string(done) + "/" + std::to_string(total) + " frames, " +
            CaptureClockText((long long)elapsedSeconds) + " elapsed";
    // Extrapolated from the mean time per frame so far: 12 s for 120 of 600 frames leaves 12 * 480
    // / 120 = 48 s, shown as "0:48".
    if (done > 0 && done < total) {
        const double left = elapsedSeconds * (double)(total - done) / (double)done;
        line += ", " + CaptureClockText((long long)(left + 0.5)) + " left";
    }
    return line;
}

void CaptureProgress(long long done, long long total) {
    using Clock = std::chrono::steady_clock;
    // These statics carry the start time and the last step or quarter from call to call. A call
    // with done <= 1 resets them for a new capture.
    static Clock::time_point start;
    static int lastStep = -1;
    static long long lastQuarter = -1;
    // With no frames there is nothing to report, and total is also a divisor below.
    if (total <= 0) return;
    if (done <= 1) {
        start = Clock::now();
        lastStep = -1;
        lastQuarter = -1;
    }
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    if (isatty(2)) {
        // Redrawn at most a few times a second; a terminal is slow to scroll.
        const long long quarter = (long long)(elapsed * 4);
        if (quarter == lastQuarter && done != total) return;
        lastQuarter = quarter;
        // "\r" returns to the start of the line, and "\033[K" clears whatever is left of a longer
        // earlier line.
        std::fprintf(stderr, "\r%s\033[K", CaptureProgressText(done, total, elapsed, 30).c_str());
        if (done == total) std::fputc('\n', stderr);
        std::fflush(stderr);
    } else {
        const int step = (int)(done * 20 / total); // a line every 5 %
        // Twentieths of the total: with 600 frames this prints at frame 1, every 30th frame and
        // the last.
        if (step != lastStep || done == total) {
            std::fprintf(stderr, "%s\n", CaptureProgressText(done, total, elapsed, 0).c_str());
            lastStep = step;
        }
    }
}
