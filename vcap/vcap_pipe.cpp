// The encoder process and its frame pipe; see vcap_pipe.h.
#include "vcap/vcap_pipe.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "base/file.h"

extern char** environ;

namespace {
// The pipe whose file must not outlive a capture that ends early.
vcapPipe* g_open = nullptr;

void AbortAtExit() {
    if (g_open) vcapPipeAbort(g_open);
}

// ---- Interruption -------------------------------------------------------------
// Ctrl+C, a kill or a closed terminal end the program while the encoder
// runs. The handler stops the encoder (which runs in a process group of its
// own, so the terminal's Ctrl+C never makes it finish a short file by
// itself), removes the incomplete file and the scratch files, says so, and
// ends the program as the signal would have (the previous disposition runs).
// Everything it touches is prepared beforehand in plain arrays: a signal
// handler may only call async-signal-safe functions.

const int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kStopSignalCount = sizeof kStopSignals / sizeof kStopSignals[0];
struct sigaction g_previous[kStopSignalCount];
bool g_handled[kStopSignalCount];

struct InterruptState {
    volatile sig_atomic_t pid = -1; // the running encoder, -1 when none
    char target[4096] = "";
    char progress[4096] = "";
    char audio[4096] = "";
    char scratch[4096] = ""; // the directory of the progress report
    char message[4400] = ""; // "NAME: interrupted; ... was removed\n"
};
InterruptState g_interrupt;

void Copy(char* to, size_t size, const std::string& from) {
    std::snprintf(to, size, "%s", from.size() < size ? from.c_str() : "");
}

void OnStopSignal(int sig) {
    const pid_t pid = g_interrupt.pid;
    if (pid > 0) {
        kill(pid, SIGKILL);
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        g_interrupt.pid = -1;
        for (const char* path : {g_interrupt.target, g_interrupt.progress, g_interrupt.audio})
            if (path[0]) unlink(path);
        if (g_interrupt.scratch[0]) rmdir(g_interrupt.scratch);
        const ssize_t written = write(2, g_interrupt.message, strlen(g_interrupt.message));
        (void)written;
    }
    for (int i = 0; i < kStopSignalCount; ++i) {
        if (kStopSignals[i] != sig || !g_handled[i]) continue;
        sigaction(sig, &g_previous[i], nullptr);
        g_handled[i] = false;
    }
    raise(sig);
}

// Handles the stop signals that are not ignored (a program started with
// nohup keeps ignoring SIGHUP).
void HandleStopSignals() {
    for (int i = 0; i < kStopSignalCount; ++i) {
        if (g_handled[i]) continue;
        struct sigaction current;
        if (sigaction(kStopSignals[i], nullptr, &current) != 0) continue;
        if (!(current.sa_flags & SA_SIGINFO) && current.sa_handler == SIG_IGN) continue;
        struct sigaction ours;
        std::memset(&ours, 0, sizeof ours);
        ours.sa_handler = OnStopSignal;
        sigemptyset(&ours.sa_mask);
        for (int other : kStopSignals)
            sigaddset(&ours.sa_mask, other);
        if (sigaction(kStopSignals[i], &ours, &g_previous[i]) == 0) g_handled[i] = true;
    }
}

void PrepareInterrupt(pid_t pid, const std::string& target, const std::string& progress,
                      const std::string& audio) {
    Copy(g_interrupt.target, sizeof g_interrupt.target, target);
    Copy(g_interrupt.progress, sizeof g_interrupt.progress, progress);
    Copy(g_interrupt.audio, sizeof g_interrupt.audio, audio);
    const size_t slash = progress.rfind('/');
    Copy(g_interrupt.scratch, sizeof g_interrupt.scratch,
         slash != std::string::npos && slash > 0 ? progress.substr(0, slash) : "");
    std::snprintf(g_interrupt.message, sizeof g_interrupt.message,
                  "%s: interrupted; the incomplete %s was removed\n", program_invocation_short_name,
                  target.c_str());
    g_interrupt.pid = pid;
    HandleStopSignals();
}

std::string Rate(const vcapOptions& o) {
    return std::to_string(o.fps) + "/" + std::to_string(o.fpsDen);
}

// Waits for the encoder; its exit status, or -1 when a signal ended it.
int WaitFor(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The encoder's progress report; empty when it wrote none.
std::string ReadWhole(const std::string& path) {
    std::vector<uint8_t> bytes;
    SYS_FileReadWholeDisk(path.c_str(), &bytes);
    return std::string(bytes.begin(), bytes.end());
}
} // namespace

std::string vcapPipeFindEncoder() {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        std::string dir = dirs.substr(start, end - start);
        if (dir.empty()) dir = ".";
        std::string candidate = dir + "/ffmpeg";
        struct stat st;
        if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
            access(candidate.c_str(), X_OK) == 0) {
            if (candidate[0] != '/') {
                char* real = realpath(candidate.c_str(), nullptr);
                if (real) {
                    candidate = real;
                    std::free(real);
                }
            }
            return candidate;
        }
        start = end + 1;
    }
    return "";
}

std::vector<std::string> vcapPipeArguments(const vcapOptions& options, const std::string& audioPath,
                                           const std::string& progressPath) {
    // No output limit: "-frames:v" ends the file when the last frame arrives
    // and cuts the audio still in flight, "-shortest" drops the last frames.
    // The inputs themselves are the bound: exactly the span's frames through
    // the pipe and exactly the span's samples in the audio file.
    const bool sound = !audioPath.empty();
    std::vector<std::string> a = {
        "-hide_banner", "-nostdin", "-loglevel", "error", "-nostats", "-y",
        // Input 0: the frames as OpenGL reads them.
        "-f", "rawvideo", "-pix_fmt", "rgb24", "-video_size",
        std::to_string(options.width) + "x" + std::to_string(options.height), "-framerate",
        Rate(options), "-i", "pipe:0"};
    // Input 1: the span's audio.
    if (sound) a.insert(a.end(), {"-i", audioPath});
    a.insert(a.end(), {"-map", "0:v:0"});
    if (sound) a.insert(a.end(), {"-map", "1:a:0"});
    // Rows top down, BT.709 limited-range YUV as players expect of HD video.
    a.insert(a.end(), {"-vf", "vflip,scale=out_color_matrix=bt709:out_range=tv,format=yuv420p",
                       "-colorspace", "bt709", "-color_primaries", "bt709", "-color_trc", "bt709",
                       "-color_range", "tv"});
    const vcapQuality q = options.quality;
    if (options.kind == VCAP_WEBM) {
        // VP9 at a constant quality; "fast" gives up compression for speed.
        static const char* const kCrf[] = {"28", "24", "20"};
        static const char* const kDeadline[] = {"realtime", "good", "good"};
        static const char* const kCpuUsed[] = {"8", "2", "0"};
        a.insert(a.end(), {"-c:v", "libvpx-vp9", "-crf", kCrf[q], "-b:v", "0", "-deadline",
                           kDeadline[q], "-cpu-used", kCpuUsed[q], "-row-mt", "1"});
        if (sound) a.insert(a.end(), {"-c:a", "libopus", "-b:a", "192k"});
    } else {
        // "good": CRF 18 holds the quality; the veryfast preset spends about
        // 21 ms of CPU a 1280x720 frame where medium spends 53, so the
        // encoder keeps pace with the renderer on the other core (the file
        // is larger). "fast" is the quickest preset at the same CRF (larger
        // again), "best" the slow preset at CRF 16 for an archive.
        static const char* const kPreset[] = {"ultrafast", "veryfast", "slow"};
        static const char* const kCrf[] = {"18", "18", "16"};
        a.insert(a.end(), {"-c:v", "libx264", "-preset", kPreset[q], "-crf", kCrf[q]});
        if (sound) a.insert(a.end(), {"-c:a", "aac", "-b:a", "192k"});
        if (options.kind == VCAP_MP4) a.insert(a.end(), {"-movflags", "+faststart"});
    }
    a.insert(a.end(), {"-progress", progressPath, options.target});
    return a;
}

bool vcapPipeOpen(vcapPipe* pipe, const std::string& encoder, const vcapOptions& options,
                  long long frames, const std::string& audioPath, const std::string& progressPath,
                  std::string* error) {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) {
        *error = std::string("cannot make a pipe for ffmpeg: ") + std::strerror(errno);
        return false;
    }
    // A frame at a time fits into the pipe where the system allows it.
    fcntl(ends[1], F_SETPIPE_SZ, 1 << 20);

    std::vector<std::string> args = vcapPipeArguments(options, audioPath, progressPath);
    args.insert(args.begin(), encoder);
    std::vector<char*> argv;
    for (std::string& s : args)
        argv.push_back(s.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[0], 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    // A process group of its own: Ctrl+C reaches this program, which stops
    // the encoder and removes the file, instead of the encoder finishing a
    // short file by itself.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    pid_t pid = -1;
    const int spawned =
        posix_spawn(&pid, encoder.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    close(ends[0]);
    if (spawned != 0) {
        close(ends[1]);
        *error = "cannot start " + encoder + ": " + std::strerror(spawned);
        return false;
    }
    // A write into a pipe whose reader is gone must fail, not end the program.
    signal(SIGPIPE, SIG_IGN);
    pipe->pid = pid;
    pipe->fd = ends[1];
    pipe->frameBytes = 3LL * options.width * options.height;
    pipe->frames = frames;
    pipe->sent = 0;
    pipe->target = options.target;
    pipe->progressPath = progressPath;
    static bool hooked = false;
    if (!hooked) std::atexit(AbortAtExit);
    hooked = true;
    g_open = pipe;
    PrepareInterrupt(pid, options.target, progressPath, audioPath);
    return true;
}

bool vcapPipeWrite(vcapPipe* pipe, const uint8_t* rgbBottomUp, std::string* error) {
    long long done = 0;
    while (done < pipe->frameBytes) {
        const ssize_t n = write(pipe->fd, rgbBottomUp + done, (size_t)(pipe->frameBytes - done));
        if (n < 0) {
            if (errno == EINTR) continue;
            *error = "ffmpeg stopped taking frames after frame " + std::to_string(pipe->sent) +
                     " (" + std::strerror(errno) + ")";
            return false;
        }
        done += n;
    }
    ++pipe->sent;
    return true;
}

bool vcapPipeClose(vcapPipe* pipe, std::string* error) {
    if (pipe->pid < 0) return false;
    close(pipe->fd);
    pipe->fd = -1;
    g_interrupt.pid = -1;
    const int status = WaitFor(pipe->pid);
    pipe->pid = -1;
    g_open = nullptr;
    const long long encoded = vcapPipeReportedFrames(ReadWhole(pipe->progressPath));
    bool ok = true;
    if (status != 0) {
        *error = status < 0 ? std::string("ffmpeg was stopped by a signal")
                            : "ffmpeg failed with exit code " + std::to_string(status);
        ok = false;
    } else if (pipe->sent != pipe->frames || encoded != pipe->frames) {
        *error = "ffmpeg encoded " + std::to_string(encoded) + " of " +
                 std::to_string(pipe->frames) + " frames (" + std::to_string(pipe->sent) + " sent)";
        ok = false;
    }
    if (!ok) unlink(pipe->target.c_str());
    return ok;
}

void vcapPipeAbort(vcapPipe* pipe) {
    if (pipe->pid == g_interrupt.pid) g_interrupt.pid = -1;
    if (pipe->pid > 0) {
        kill(pipe->pid, SIGKILL);
        WaitFor(pipe->pid);
        pipe->pid = -1;
    }
    if (pipe->fd >= 0) close(pipe->fd);
    pipe->fd = -1;
    unlink(pipe->target.c_str());
    if (g_open == pipe) g_open = nullptr;
}

long long vcapPipeReportedFrames(const std::string& report) {
    long long frames = -1;
    std::istringstream lines(report);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("frame=", 0) != 0) continue;
        char* end = nullptr;
        const long long v = std::strtoll(line.c_str() + 6, &end, 10);
        if (end != line.c_str() + 6) frames = v;
    }
    return frames;
}
