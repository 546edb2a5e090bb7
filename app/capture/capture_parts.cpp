// Captures in parts; see capture.h.
#include "app/capture/capture.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "app/capture/capture_audio.h"
#include "vcap/vcap_pipe.h"

// The environment of this process, copied into each program it starts.
extern char** environ;

namespace fs = std::filesystem;

namespace {
// Three digits with leading zeros, so part 2 is "002"; from part 1000 the text grows a digit.
std::string Number(int part) {
    char text[16];
    std::snprintf(text, sizeof text, "%03d", part);
    return text;
}

// What a part's parts file is called: "part-002/", "part-002.mp4".
std::string PartName(const CaptureOptions& options, int part) {
    // A video capture's parts are files with OUT's kind of ending; a frames capture gets a folder
    // per part.
    const std::string name = "part-" + Number(part);
    switch (options.kind) {
    case VCAP_MP4:
        return name + ".mp4";
    case VCAP_MKV:
        return name + ".mkv";
    case VCAP_WEBM:
        return name + ".webm";
    default:
        return name;
    }
}

// "OUT.parts/part-002.done": a part counts as done only while this file holds MarkerText.
std::string MarkerPath(const CaptureOptions& whole, int part) {
    return CapturePartsDir(whole) + "/part-" + Number(part) + ".done";
}

// What a done marker holds: enough to tell a part of another capture.
std::string MarkerText(const CaptureOptions& whole, int part) {
    // Any change of jobs, span, rate or size changes this text, so an older marker stops matching
    // and the part renders again. With 600 frames and 4 jobs, part 2 names frames 300 to 449.
    long long first, end;
    CapturePartFrames(vcapFrameCount(whole), whole.jobs, part, &first, &end);
    std::ostringstream s;
    s << "part " << part << " of " << whole.jobs << ": frames " << first << " to " << end - 1
      << " of " << vcapFrameCount(whole) << ", from " << whole.from << " to " << whole.to << " at "
      << whole.fps << "/" << whole.fpsDen << " fps, " << whole.width << "x" << whole.height << "\n";
    return s.str();
}

std::string ReadAll(const std::string& path) {
    // A missing file reads as empty text, which never equals a marker.
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

bool PartIsDone(const CaptureOptions& whole, int part) {
    return ReadAll(MarkerPath(whole, part)) == MarkerText(whole, part);
}

std::string PartLabel(const CaptureOptions& whole, int part) {
    long long first, end;
    CapturePartFrames(vcapFrameCount(whole), whole.jobs, part, &first, &end);
    return "part " + std::to_string(part) + " of " + std::to_string(whole.jobs) + " (frames " +
           std::to_string(first) + " to " + std::to_string(end - 1) + ")";
}

// The last line of a part's log that says something.
std::string LastLine(const std::string& path) {
    std::stringstream s(ReadAll(path));
    std::string line, last;
    while (std::getline(s, line, '\n')) {
        // A progress bar redraws itself with carriage returns.
        const size_t cr = line.find_last_of('\r');
        if (cr != std::string::npos) line = line.substr(cr + 1);
        // Blank lines keep the earlier answer, and a line ending in "\r" counts as blank.
        if (!line.empty()) last = line;
    }
    return last;
}

// Starts a program with its output into `log` (appended); its process id,
// or -1 when it could not be started.
pid_t RunProgram(const std::vector<std::string>& args, const std::string& log,
                 const std::vector<std::string>& extraEnv = {}) {
    // Copies are taken because posix_spawn wants non-const char pointers; a and env stay alive
    // until posix_spawn has returned.
    std::vector<std::string> a = args;
    std::vector<char*> argv;
    for (std::string& s : a)
        argv.push_back(s.data());
    argv.push_back(nullptr);
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        env.push_back(*e);
    for (const std::string& extra : extraEnv) {
        // The name with its '=' (for example "LP_NUM_THREADS="), so every inherited entry of that
        // name is dropped before the new one is added.
        const std::string name = extra.substr(0, extra.find('=') + 1);
        env.erase(std::remove_if(env.begin(), env.end(),
                                 [&](const std::string& v) { return v.rfind(name, 0) == 0; }),
                  env.end());
        env.push_back(extra);
    }
    std::vector<char*> envp;
    for (std::string& s : env)
        envp.push_back(s.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child reads nothing. Its standard output is appended to the log, and standard error goes
    // to the same file, so the log holds both in order.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = -1;
    // posix_spawn runs argv[0] as a path without searching PATH, and it returns an error number
    // rather than setting errno.
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return spawned == 0 ? pid : -1;
}

int WaitFor(pid_t pid) {
    int status = 0;
    // Retried while a signal interrupts the wait; any other error gives -1, which StatusText reads
    // as "could not be started".
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return -1;
    return status;
}

std::string StatusText(int status) {
    if (status < 0) return "could not be started";
    if (WIFSIGNALED(status))
        return "was killed by signal " + std::to_string(WTERMSIG(status)) + " (" +
               strsignal(WTERMSIG(status)) + ")";
    return "failed with exit code " + std::to_string(WEXITSTATUS(status));
}

// Prints the message with the program's prefix and returns exit code 1, so callers can return
// Fail(...) directly.
int Fail(const std::string& message) {
    std::fprintf(stderr, "varlings: %s\n", message.c_str());
    return 1;
}

std::string Prober(const std::string& encoder) {
    // Prefers the ffprobe beside the ffmpeg in use: "/opt/ff/bin/ffmpeg" gives
    // "/opt/ff/bin/ffprobe" when that file is executable, otherwise /usr/bin/ffprobe.
    const size_t slash = encoder.rfind('/');
    const std::string beside =
        (slash == std::string::npos ? std::string() : encoder.substr(0, slash + 1)) + "ffprobe";
    return access(beside.c_str(), X_OK) == 0 ? beside : "/usr/bin/ffprobe";
}

// The number of video frames in a file, by ffprobe; -1 when it cannot say.
long long CountFrames(const std::string& encoder, const std::string& file,
                      const std::string& scratch) {
    const std::string out = scratch + "/count.txt";
    // RunProgram appends to its log, so an old count must be removed first; otherwise it would be
    // read instead of the new one.
    unlink(out.c_str());
    pid_t pid =
        RunProgram({Prober(encoder), "-v", "error", "-select_streams", "v:0", "-count_packets",
                    "-show_entries", "stream=nb_read_packets", "-of", "csv=p=0", file},
                   out);
    if (pid < 0) return -1;
    const int status = WaitFor(pid);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    const std::string text = ReadAll(out);
    char* end = nullptr;
    const long long n = std::strtoll(text.c_str(), &end, 10);
    // Text with no leading number gives -1.
    return end == text.c_str() ? -1 : n;
}

std::string Seconds(long long frames, const CaptureOptions& options) {
    char text[64];
    // The length of a run of frames in seconds, to nine decimals, for the concat list: 150 frames
    // at 60000/1001 fps is "2.502500000".
    std::snprintf(text, sizeof text, "%.9f", (double)frames * options.fpsDen / (double)options.fps);
    return text;
}

int JoinFrames(const CaptureOptions& whole) {
    const std::string parts = CapturePartsDir(whole);
    const long long frames = vcapFrameCount(whole);
    std::error_code ec;
    // Any error here shows up in the renames below, which then fail and report it.
    fs::create_directories(whole.target, ec);
    for (int part = 0; part < whole.jobs; ++part) {
        long long first, end;
        CapturePartFrames(frames, whole.jobs, part, &first, &end);
        CaptureOptions from = whole;
        from.target = parts + "/" + PartName(whole, part);
        for (long long k = first; k < end; ++k) {
            // Each part numbers its frames from 0, so part frame k - first becomes frame k of the
            // whole.
            const std::string source = vcapFramePath(from, k - first);
            const std::string target = vcapFramePath(whole, k);
            // A frame already at its target was moved by an earlier join that stopped, so the join
            // can be run again after an interruption.
            if (std::rename(source.c_str(), target.c_str()) != 0 && !fs::exists(target))
                return Fail("the join cannot move " + source + " to " + target + ": " +
                            std::strerror(errno) + "; " + PartLabel(whole, part) +
                            " must be rendered again");
        }
    }
    // Every frame of the whole is checked before the audio is written and the parts are removed,
    // so a gap is reported while the parts still exist.
    for (long long k = 0; k < frames; ++k)
        if (!fs::exists(vcapFramePath(whole, k)))
            return Fail("frame " + std::to_string(k) +
                        " is missing after the join: " + vcapFramePath(whole, k));
    std::string error;
    if (!CaptureWriteSpanAudio(whole, "music.ogg", vcapWavPath(whole), &error)) return Fail(error);
    // This also removes the done markers, so the parts cannot be joined a second time.
    fs::remove_all(parts, ec);
    std::fprintf(stderr, "varlings: %s holds %lld frames and audio.wav, joined from %d parts\n",
                 whole.target.c_str(), frames, whole.jobs);
    return 0;
}

int JoinVideo(const CaptureOptions& whole) {
    const std::string parts = CapturePartsDir(whole);
    const long long frames = vcapFrameCount(whole);
    const std::string list = parts + "/parts.txt", wav = parts + "/audio.wav",
                      log = parts + "/join.log", joining = whole.target + ".joining";
    {
        // The block closes the list file before ffmpeg reads it.
        std::ofstream out(list);
        out << "ffconcat version 1.0\n";
        for (int part = 0; part < whole.jobs; ++part) {
            long long first, end;
            CapturePartFrames(frames, whole.jobs, part, &first, &end);
            // Names are relative; the concat demuxer resolves them against the list's own folder,
            // OUT.parts.
            out << "file '" << PartName(whole, part) << "'\n";
            // States each part's length from its frame count at the capture's rate.
            out << "duration " << Seconds(end - first, whole) << "\n";
        }
        if (!out) return Fail("cannot write " + list);
    }
    std::string error;
    if (!CaptureWriteSpanAudio(whole, "music.ogg", wav, &error)) return Fail(error);
    // "-safe 0" lets the list name any file. The picture is copied as encoded; only the audio from
    // wav is encoded here.
    std::vector<std::string> args = {
        whole.encoder, "-hide_banner", "-nostdin", "-loglevel", "error", "-y",  "-f",
        "concat",      "-safe",        "0",        "-i",        list,    "-i",  wav,
        "-map",        "0:v:0",        "-map",     "1:a:0",     "-c:v",  "copy"};
    // The format is given outright because the ".joining" name has no ending ffmpeg could
    // recognise; "+faststart" puts the MP4's index at the front of the file.
    if (whole.kind == VCAP_WEBM)
        args.insert(args.end(), {"-c:a", "libopus", "-b:a", "192k", "-f", "webm"});
    else if (whole.kind == VCAP_MKV)
        args.insert(args.end(), {"-c:a", "aac", "-b:a", "192k", "-f", "matroska"});
    else
        args.insert(args.end(),
                    {"-c:a", "aac", "-b:a", "192k", "-movflags", "+faststart", "-f", "mp4"});
    args.push_back(joining);
    // The log is removed first so LastLine reports this run's error rather than an older one.
    unlink(log.c_str());
    const pid_t pid = RunProgram(args, log);
    const int status = pid < 0 ? -1 : WaitFor(pid);
    if (status < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        unlink(joining.c_str());
        return Fail("ffmpeg could not join the parts (" + LastLine(log) + "); " + whole.target +
                    " was not written, the parts are kept in " + parts);
    }
    // OUT receives the joined file only when its frame count equals the span's; a failed ffprobe
    // gives -1, which never matches.
    const long long counted = CountFrames(whole.encoder, joining, parts);
    if (counted != frames) {
        unlink(joining.c_str());
        return Fail("the joined file holds " + std::to_string(counted) + " of " +
                    std::to_string(frames) + " frames; " + whole.target +
                    " was not written, the parts are kept in " + parts);
    }
    // Within one file system rename is a single step, so OUT is either left as it was or becomes
    // the complete join.
    if (std::rename(joining.c_str(), whole.target.c_str()) != 0) {
        unlink(joining.c_str());
        return Fail("cannot write " + whole.target + ": " + std::strerror(errno));
    }
    std::error_code ec;
    fs::remove_all(parts, ec);
    std::fprintf(stderr, "varlings: %s holds %lld frames, joined from %d parts\n",
                 whole.target.c_str(), frames, whole.jobs);
    return 0;
}
} // namespace

// Floor division cuts F frames into N consecutive runs that meet end to start and differ in length
// by at most one: F = 10, N = 3 gives [0, 3), [3, 6), [6, 10).
void CapturePartFrames(long long frames, int jobs, int part, long long* first, long long* end) {
    *first = frames * part / jobs;
    *end = frames * (part + 1) / jobs;
}

std::string CapturePartsDir(const CaptureOptions& options) {
    std::string target = options.target;
    // Trailing slashes are dropped so "out/" gives "out.parts" beside it rather than inside it; a
    // lone "/" is kept.
    while (target.size() > 1 && target.back() == '/')
        target.pop_back();
    return target + ".parts";
}

bool CaptureCheckParts(const CaptureOptions& options, std::string* error) {
    // A negative jobs or part means the switch was not given; with none of the three there is
    // nothing to check.
    if (options.jobs < 0 && options.part < 0 && !options.join) return true;
    if (options.jobs < 0) {
        *error = std::string(options.join ? "-join" : "-part") +
                 " needs -jobs N, the number of parts the capture is cut into";
        return false;
    }
    const long long frames = vcapFrameCount(options);
    // With N <= F each run is at least floor(F / N) >= 1 frames long, so no part is empty. A count
    // of 0, which the parser lets through, fails here.
    if (options.jobs < 1 || options.jobs > frames) {
        *error = "-jobs needs a number of parts from 1 to the span's " + std::to_string(frames) +
                 " frames, not " + std::to_string(options.jobs);
        return false;
    }
    // A negative part passes, since it means -part was not given.
    if (options.part >= options.jobs) {
        *error = "-part needs a part from 0 to " + std::to_string(options.jobs - 1) + ", not " +
                 std::to_string(options.part);
        return false;
    }
    if (options.part >= 0 && options.join) {
        *error = "-part renders one part and -join joins them: give one of the two";
        return false;
    }
    return true;
}

bool CapturePartSetUp(CaptureOptions* options) {
    // whole keeps the options of the full capture; only *options is turned into the part's own.
    const CaptureOptions whole = *options;
    const int part = whole.part;
    if (PartIsDone(whole, part)) {
        std::fprintf(stderr, "varlings: %s is done already\n", PartLabel(whole, part).c_str());
        return false;
    }
    long long first, end;
    CapturePartFrames(vcapFrameCount(whole), whole.jobs, part, &first, &end);
    const std::string parts = CapturePartsDir(whole);
    // The folder may already exist from other parts or an earlier run.
    mkdir(parts.c_str(), 0755);
    // The old marker is removed before rendering, so a part that stops midway is not taken as done
    // by the next run.
    unlink(MarkerPath(whole, part).c_str());
    options->target = parts + "/" + PartName(whole, part);
    if (whole.kind == VCAP_FRAMES) mkdir(options->target.c_str(), 0755);
    // The part's span runs from its first frame's time to the time of the next part's first frame,
    // so it holds exactly frames first to end - 1 of the whole's grid; the last part keeps the
    // whole's to.
    options->from = vcapFrameTime(whole, first);
    options->to = end < vcapFrameCount(whole) ? vcapFrameTime(whole, end) : whole.to;
    options->sound = false; // the join writes the span's audio once
    // The whole's options travel along so that CapturePartDone can write the marker with the
    // whole's numbers.
    options->whole = std::make_shared<CaptureOptions>(whole);
    return true;
}

bool CapturePartDone(const CaptureOptions& options, std::string* error) {
    // Without whole the capture is not a part of a split one, and there is no marker to write.
    if (!options.whole) return true;
    const CaptureOptions& whole = *options.whole;
    const std::string path = MarkerPath(whole, whole.part);
    std::ofstream out(path, std::ios::binary);
    out << MarkerText(whole, whole.part);
    // Closing first lets a failed flush show in the stream's state; a half-written marker is then
    // removed.
    out.close();
    if (!out) {
        *error = "Unable to write " + path + ".";
        unlink(path.c_str());
        return false;
    }
    return true;
}

int CaptureRunParts(int argc, char** argv, const CaptureOptions& options) {
    const std::string parts = CapturePartsDir(options);
    // An existing folder is fine; it may hold finished parts from an earlier run.
    if (mkdir(parts.c_str(), 0755) != 0 && errno != EEXIST)
        return Fail("cannot make " + parts + ": " + std::strerror(errno));

    // The software rasterizer of each process gets its share of the cores.
    std::vector<std::string> env;
    // A value the user set is kept. Otherwise the cores are shared evenly with at least one each:
    // 16 cores and 4 jobs give 4.
    if (!getenv("LP_NUM_THREADS")) {
        const long cores = sysconf(_SC_NPROCESSORS_ONLN);
        env.push_back("LP_NUM_THREADS=" + std::to_string(std::max(1L, cores / options.jobs)));
    }
    // This very program, whatever name it was started by.
    std::error_code ec;
    // On Linux /proc/self/exe links to the running program's file, which gives the full path
    // posix_spawn needs.
    const std::string program = fs::read_symlink("/proc/self/exe", ec).string();
    if (program.empty()) return Fail("cannot find this program to start the parts");
    std::vector<pid_t> pids(options.jobs, -1);
    int started = 0;
    for (int part = 0; part < options.jobs; ++part) {
        // Parts with a matching marker are not started again, which is what lets a second run
        // resume.
        if (PartIsDone(options, part)) continue;
        std::vector<std::string> args = {program};
        for (int i = 1; i < argc; ++i)
            args.push_back(argv[i]);
        // Each child gets the same switches plus "-part I", so its capture has the whole's span,
        // rate and size.
        args.insert(args.end(), {"-part", std::to_string(part)});
        const std::string log = parts + "/part-" + Number(part) + ".log";
        unlink(log.c_str());
        pids[part] = RunProgram(args, log, env);
        // Counts every part it tried to start, including one whose start failed.
        ++started;
    }
    std::fprintf(stderr, "varlings: rendering %d of %d parts in %s\n", started, options.jobs,
                 parts.c_str());
    // The parts are watched together: each is reported when it ends, and
    // every few seconds a line counts the frames done in all of them.
    const long long total = vcapFrameCount(options);
    std::vector<int> statuses(options.jobs, 0);
    std::vector<bool> over(options.jobs, false);
    // Parts without a process get status 0 if done and -1 if their start failed.
    for (int part = 0; part < options.jobs; ++part)
        if (pids[part] < 0) {
            over[part] = true;
            statuses[part] = PartIsDone(options, part) ? 0 : -1;
        }
    const auto start = std::chrono::steady_clock::now();
    auto reported = start;
    std::vector<std::string> failures;
    for (;;) {
        bool running = false;
        for (int part = 0; part < options.jobs; ++part) {
            if (over[part]) continue;
            int status = 0;
            // With WNOHANG, waitpid returns 0 at once while the child still runs, so one loop can
            // watch all parts.
            const pid_t ended = waitpid(pids[part], &status, WNOHANG);
            // An interrupted wait counts as still running and is tried again on the next pass.
            if (ended == 0 || (ended < 0 && errno == EINTR)) {
                running = true;
                continue;
            }
            over[part] = true;
            statuses[part] = ended < 0 ? -1 : status;
            const std::string label = PartLabel(options, part);
            // A zero exit code is not enough on its own: the part must also have written its
            // matching marker.
            if (ended > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0 &&
                PartIsDone(options, part)) {
                std::fprintf(stderr, "varlings: %s done\n", label.c_str());
                continue;
            }
            std::string why = StatusText(statuses[part]);
            // The last non-blank line of the part's log is added to the message.
            const std::string last = LastLine(parts + "/part-" + Number(part) + ".log");
            if (!last.empty()) why += ": " + last;
            failures.push_back(label + " " + why);
            std::fprintf(stderr, "varlings: %s\n", failures.back().c_str());
        }
        // The loop ends after the first pass in which no part was still running; parts that ended
        // during that pass have already been reported above.
        if (!running) break;
        const auto now = std::chrono::steady_clock::now();
        if (now - reported >= std::chrono::seconds(5)) {
            reported = now;
            long long done = 0;
            for (int part = 0; part < options.jobs; ++part) {
                long long first, end;
                CapturePartFrames(total, options.jobs, part, &first, &end);
                long long n = 0, m = 0;
                // A done part counts all its frames. A running part counts the N of its latest
                // "capture N/M" line, and a part with no such line counts none.
                if (PartIsDone(options, part))
                    done += end - first;
                else if (std::sscanf(LastLine(parts + "/part-" + Number(part) + ".log").c_str(),
                                     "capture %lld/%lld", &n, &m) == 2)
                    done += n;
            }
            const long long seconds =
                std::chrono::duration_cast<std::chrono::seconds>(now - start).count();
            std::fprintf(stderr, "varlings: %lld of %lld frames in %d parts, %s elapsed\n", done,
                         total, options.jobs, vcapClockText(seconds).c_str());
        }
        // Polls five times a second; the summary line above comes at most every 5 seconds.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    if (!failures.empty()) {
        return Fail(std::to_string(failures.size()) + " of " + std::to_string(options.jobs) +
                    " parts failed; " + options.target +
                    " was not written. The finished parts are kept in " + parts +
                    ": the same command renders only the missing ones.");
    }
    return 0;
}

int CaptureJoinParts(const CaptureOptions& options) {
    std::vector<std::string> missing;
    // All missing parts are gathered into one message before anything is moved or written.
    for (int part = 0; part < options.jobs; ++part)
        if (!PartIsDone(options, part)) missing.push_back(PartLabel(options, part));
    if (!missing.empty()) {
        std::string list;
        for (const std::string& m : missing)
            list += (list.empty() ? "" : ", ") + m;
        return Fail("cannot join " + options.target + ": not done: " + list +
                    "; render them with -part I and join again");
    }
    // PNG frames are moved into OUT; video parts are joined by ffmpeg.
    return options.kind == VCAP_FRAMES ? JoinFrames(options) : JoinVideo(options);
}
