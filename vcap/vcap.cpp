// Capture options, frame and sample arithmetic, the WAVE writer, the virtual
// clock and the progress line; see vcap.h.
#include "vcap/vcap.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/time.h"

namespace {
// Current time of the virtual clock in ms. VirtualClock hands it to the timer through
// SYS_TimerSetClock, and only vcapClockInstall and vcapClockSet change it.
long long g_virtualNow = 0;
long long VirtualClock() {
    return g_virtualNow;
}

// Puts the low byte first, the little-endian order of WAVE headers. Put32 is two Put16 calls, low
// half first, so 44100 (0xAC44) becomes 44 AC 00 00.
void Put16(std::vector<unsigned char>& b, uint32_t v) {
    b.push_back((unsigned char)(v & 0xff));
    b.push_back((unsigned char)(v >> 8));
}
void Put32(std::vector<unsigned char>& b, uint32_t v) {
    Put16(b, v & 0xffff);
    Put16(b, v >> 16);
}
} // namespace

// ---- Options ----------------------------------------------------------

vcapKind vcapKindOf(const std::string& target) {
    static const struct {
        const char* ending;
        vcapKind kind;
    } kEndings[] = {{".mp4", VCAP_MP4}, {".mkv", VCAP_MKV}, {".webm", VCAP_WEBM}};
    for (const auto& e : kEndings) {
        // The name must be strictly longer than the ending, so ".mp4" on its own stays a frame
        // directory while "clip.MKV" gives VCAP_MKV.
        const size_t n = std::char_traits<char>::length(e.ending);
        if (target.size() > n && strcasecmp(target.c_str() + target.size() - n, e.ending) == 0)
            return e.kind;
    }
    return VCAP_FRAMES;
}

bool vcapParseNumber(const char* text, long long low, long long high, int* out) {
    if (!text || !*text) return false;
    errno = 0;
    char* end = nullptr;
    // Base 10 only. *end rejects trailing text such as "12x", and errno rejects values that
    // overflow long long. The cast to int keeps the value because every caller here passes bounds
    // within int.
    long long v = std::strtoll(text, &end, 10);
    if (errno || *end || v < low || v > high) return false;
    *out = (int)v;
    return true;
}

bool vcapParseSize(const char* text, int* width, int* height) {
    if (!text) return false;
    const char* x = text;
    // Splits at the first 'x' or 'X': "1280x720" gives "1280" and "720". "x720" leaves an empty
    // left side, which vcapParseNumber refuses.
    while (*x && *x != 'x' && *x != 'X')
        ++x;
    if (!*x) return false;
    std::string left(text, x - text);
    return vcapParseNumber(left.c_str(), 16, 8192, width) &&
           vcapParseNumber(x + 1, 16, 8192, height);
}

bool vcapParseRate(const char* text, int* num, int* den) {
    if (!text) return false;
    std::string t = text;
    size_t slash = t.find('/');
    int n = 0, d = 1;
    if (slash == std::string::npos) {
        if (!vcapParseNumber(text, 1, 1000, &n)) return false;
    } else if (!vcapParseNumber(t.substr(0, slash).c_str(), 1, 1000000, &n) ||
               !vcapParseNumber(t.substr(slash + 1).c_str(), 1, 1000000, &d)) {
        return false;
    }
    // Keeps the rate n/d between 1 and 1000 frames per second. "30000/1001" (about 29.97) passes,
    // "1/2" fails.
    if (n < d || n > 1000LL * d) return false;
    *num = n;
    *den = d;
    return true;
}

bool vcapCheckVideoTarget(const vcapOptions& options, bool* replaced, std::string* error) {
    *replaced = false;
    const char* path = options.target.c_str();
    struct stat st;
    if (stat(path, &st) == 0) {
        if (!S_ISREG(st.st_mode)) {
            *error = "cannot write " + options.target + " (" +
                     (S_ISDIR(st.st_mode) ? "a directory" : "not a regular file") + ")";
            return false;
        }
        // An existing file must also be writable. access checks this with the real user and group
        // ids.
        if (access(path, W_OK) != 0) {
            *error = "cannot write " + options.target + " (" + std::strerror(errno) + ")";
            return false;
        }
        *replaced = true;
        return true;
    }
    // Some file systems (/proc, /sys, read-only mounts) pass a look at the
    // directory and refuse the file itself: make it to be sure.
    const int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        *error = "cannot write " + options.target + " (" + std::strerror(errno) + ")";
        return false;
    }
    // The probe file existed only for this check, so it is closed and unlinked at once. O_EXCL
    // means a file that appeared in the meantime is never touched.
    close(fd);
    unlink(path);
    return true;
}

bool vcapParseQuality(const char* text, vcapQuality* quality) {
    if (!text) return false;
    static const char* const kNames[] = {"fast", "good", "best"};
    for (int q = 0; q < 3; ++q)
        if (strcasecmp(text, kNames[q]) == 0) {
            *quality = (vcapQuality)q;
            return true;
        }
    return false;
}

bool vcapCheckOptions(const vcapOptions& options, std::string* error) {
    if (options.to < options.from) {
        *error = "-to " + std::to_string(options.to) + " lies before -from " +
                 std::to_string(options.from);
        return false;
    }
    // Frames lie on the grid: a short span between two of them holds none.
    if (options.enabled && options.kind != VCAP_FRAMES && vcapFrameCount(options) == 0) {
        *error = "-to " + std::to_string(options.to) +
                 " leaves no frame between -from and -to for a video file";
        return false;
    }
    // The video codecs keep colour at half resolution in both directions.
    if (options.enabled && options.kind != VCAP_FRAMES &&
        (options.width % 2 || options.height % 2)) {
        *error = "-size needs an even width and height for a video file, not " +
                 std::to_string(options.width) + "x" + std::to_string(options.height);
        return false;
    }
    return true;
}

// ---- Frames, samples and files -----------------------------------------

namespace {
// A negative origin means the grid starts at `from`.
int GridOrigin(const vcapOptions& options) {
    return options.origin < 0 ? options.from : options.origin;
}
// Grid frames whose time lies below t: the smallest g with
// floor(g * 1000 * fpsDen / fps) >= t - origin, that is
// g * 1000 * fpsDen >= (t - origin) * fps.
long long GridFramesBelow(const vcapOptions& options, long long t) {
    // Example at 30 fps with origin 0 and t = 100: span 100, step 1000, (3000 + 999) / 1000 = 3.
    // Those are grid frames 0, 33 and 66 ms. Frame 3 falls exactly at 100 and is not counted.
    const long long span = t - GridOrigin(options);
    if (span <= 0) return 0;
    const long long step = 1000LL * options.fpsDen;
    return (span * options.fps + step - 1) / step;
}
} // namespace

int vcapGridTime(const vcapOptions& options, long long g) {
    // Integer division gives the floor for g >= 0. At 30000/1001 fps, g = 1 gives 1001000 / 30000
    // = 33 ms.
    return GridOrigin(options) + (int)(g * 1000 * options.fpsDen / options.fps);
}

long long vcapFirstGridFrame(const vcapOptions& options) {
    return GridFramesBelow(options, options.from);
}

int vcapFrameTime(const vcapOptions& options, long long k) {
    return vcapGridTime(options, vcapFirstGridFrame(options) + k);
}

long long vcapFrameCount(const vcapOptions& options) {
    if (options.to <= options.from) return 0;
    // From 0 to 1000 ms at 30 fps: GridFramesBelow gives (30000 + 999) / 1000 = 30, the first
    // frame is 0, so there are 30 frames.
    return GridFramesBelow(options, options.to) - vcapFirstGridFrame(options);
}

long long vcapAudioSample(const vcapOptions& options, long long n) {
    // round(n * rate * den / fps), halves rounded up, in integers.
    const long long twice = 2 * n * VCAP_AUDIO_RATE * options.fpsDen;
    // Adding fps before dividing by 2·fps rounds halves up. At 30000/1001 fps, n = 1: (88288200 +
    // 30000) / 60000 = 1471, the rounding of 1471.47.
    return (twice + options.fps) / (2LL * options.fps);
}

std::string vcapFramePath(const vcapOptions& options, long long k) {
    char name[32];
    // Six digits at least, so 42 becomes "/000042.png". Larger k only adds digits, and the 32-byte
    // buffer holds any long long.
    std::snprintf(name, sizeof name, "/%06lld.png", k);
    return options.target + name;
}

std::string vcapWavPath(const vcapOptions& options) {
    return options.target + "/audio.wav";
}

bool vcapWriteWav(const std::string& path, const std::vector<int16_t>& stereo, std::string* error) {
    vcapWavWriter writer;
    // The calls stop at the first failure. Once Open has succeeded, Fail or the writer's
    // destructor removes the file.
    return writer.Open(path, stereo.size(), error) &&
           writer.Write(stereo.data(), stereo.size(), error) && writer.Close(error);
}

vcapWavWriter::~vcapWavWriter() {
    // A file that is still open here never got a successful Close, so the partial file is deleted.
    if (!file_) return;
    std::fclose(file_);
    std::remove(path_.c_str());
}

bool vcapWavWriter::Fail(std::string* error, const std::string& reason) {
    *error = reason;
    // Closes and removes only a file that is open. An error that comes before fopen leaves nothing
    // to clean up.
    if (file_) {
        std::fclose(file_);
        file_ = nullptr;
        std::remove(path_.c_str());
    }
    return false;
}

bool vcapWavWriter::Open(const std::string& path, unsigned long long samples, std::string* error) {
    if (file_) return Fail(error, "the audio file " + path_ + " is already open");
    const unsigned long long dataBytes = samples * 2ULL;
    // samples counts int16 values. The first test keeps samples * 2 from overflowing. The second
    // keeps both the data size and the RIFF size (36 + data) within 32 bits.
    if (samples > 0xFFFFFFFFULL / 2 || dataBytes > 0xFFFFFFFFULL - 36) {
        *error = "the audio of the span is too long for a WAVE file";
        return false;
    }
    // Four bytes per stereo frame of two 16-bit channels.
    const int blockAlign = VCAP_AUDIO_CHANNELS * 2;
    std::vector<unsigned char> head;
    head.insert(head.end(), {'R', 'I', 'F', 'F'});
    // RIFF size is the file size minus 8: "WAVE" (4), the fmt chunk (8 + 16) and the data header
    // (8) make 36, plus the data.
    Put32(head, (uint32_t)(36 + dataBytes));
    head.insert(head.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    Put32(head, 16);
    Put16(head, 1); // PCM
    Put16(head, VCAP_AUDIO_CHANNELS);
    Put32(head, VCAP_AUDIO_RATE);
    // Bytes per second: 44100 × 4 = 176400.
    Put32(head, VCAP_AUDIO_RATE * blockAlign);
    Put16(head, blockAlign);
    Put16(head, 16);
    head.insert(head.end(), {'d', 'a', 't', 'a'});
    Put32(head, (uint32_t)dataBytes);

    // Set before fopen, so Fail reports and removes the new path.
    path_ = path;
    announced_ = samples;
    written_ = 0;
    file_ = std::fopen(path.c_str(), "wb");
    if (!file_) return Fail(error, "Unable to write " + path + " (" + std::strerror(errno) + ").");
    if (std::fwrite(head.data(), 1, head.size(), file_) != head.size())
        return Fail(error, "Unable to write " + path + " (" + std::strerror(errno) + ").");
    return true;
}

bool vcapWavWriter::Write(const int16_t* samples, size_t count, std::string* error) {
    if (!file_) return Fail(error, "the audio file " + path_ + " is not open");
    // written_ never exceeds announced_ because of this test, so the subtraction cannot wrap.
    if (count > announced_ - written_) return Fail(error, "more audio than announced for " + path_);
    // Samples are written little-endian whatever the processor's order.
    bytes_.resize(2 * count);
    for (size_t i = 0; i < count; ++i) {
        // The cast to uint16_t takes the bit pattern of negative samples: -2 (0xFFFE) is written
        // as FE FF.
        bytes_[2 * i] = (unsigned char)((uint16_t)samples[i] & 0xff);
        bytes_[2 * i + 1] = (unsigned char)((uint16_t)samples[i] >> 8);
    }
    if (std::fwrite(bytes_.data(), 1, bytes_.size(), file_) != bytes_.size())
        return Fail(error, "Unable to write " + path_ + " (" + std::strerror(errno) + ").");
    written_ += count;
    return true;
}

bool vcapWavWriter::Close(std::string* error) {
    if (!file_) return Fail(error, "the audio file " + path_ + " is not open");
    if (written_ != announced_) return Fail(error, "less audio than announced for " + path_);
    std::FILE* f = file_;
    // Cleared before fclose, so the destructor neither closes the file twice nor removes it after
    // a successful Close.
    file_ = nullptr;
    if (std::fclose(f) != 0) {
        // A cut-short file would pass for the span's audio: none is left.
        *error = "Unable to write " + path_ + " (" + std::strerror(errno) + ").";
        std::remove(path_.c_str());
        return false;
    }
    return true;
}

// ---- Virtual clock ------------------------------------------------------

void vcapClockInstall() {
    // Reset before installing, so the timer's first read gives 0 ms.
    g_virtualNow = 0;
    SYS_TimerSetClock(VirtualClock);
}

void vcapClockSet(long long ms) {
    g_virtualNow = ms;
}

long long vcapClockNow() {
    return g_virtualNow;
}

// ---- Progress -------------------------------------------------------------

std::string vcapClockText(long long seconds) {
    char text[32];
    // Negative counts are shown as 0:00. 3723 gives "1:02:03", 65 gives "1:05".
    if (seconds < 0) seconds = 0;
    if (seconds >= 3600)
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", seconds / 3600, seconds / 60 % 60,
                      seconds % 60);
    else
        std::snprintf(text, sizeof text, "%lld:%02lld", seconds / 60, seconds % 60);
    return text;
}

std::string vcapProgressText(long long done, long long total, double elapsedSeconds, int width) {
    std::string line = "capture ";
    if (width > 0) {
        // Example: 120 of 600 frames with width 30 fills 6 cells. A total of 0 shows a full bar.
        const int filled = total > 0 ? (int)(done * width / total) : width;
        line += "[" + std::string(filled, '#') + std::string(width - filled, ' ') + "] ";
    }
    line += std::to_string(done) + "/" + std::to_string(total) + " frames, " +
            vcapClockText((long long)elapsedSeconds) + " elapsed";
    if (done > 0 && done < total) {
        // Assumes the remaining frames take as long on average as the done ones: 120 frames in 12
        // s leaves 480 frames, about 48 s.
        const double left = elapsedSeconds * (double)(total - done) / (double)done;
        line += ", " + vcapClockText((long long)(left + 0.5)) + " left";
    }
    return line;
}

void vcapProgress(long long done, long long total) {
    using Clock = std::chrono::steady_clock;
    // Shared between calls of one capture. A call with done <= 1 starts a new capture and resets
    // them.
    static Clock::time_point start;
    static int lastStep = -1;
    static long long lastQuarter = -1;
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
        // "\r" returns to the start of the line and "\033[K" erases what a longer earlier line
        // left behind.
        std::fprintf(stderr, "\r%s\033[K", vcapProgressText(done, total, elapsed, 30).c_str());
        if (done == total) std::fputc('\n', stderr);
        std::fflush(stderr);
    } else {
        // Goes from 0 to 20 as done reaches total. At 600 frames, a line appears every 30 frames
        // and again at the end.
        const int step = (int)(done * 20 / total); // a line every 5 %
        if (step != lastStep || done == total) {
            std::fprintf(stderr, "%s\n", vcapProgressText(done, total, elapsed, 0).c_str());
            lastStep = step;
        }
    }
}
