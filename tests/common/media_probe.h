// Reading video files back for tests, through the ffprobe and ffmpeg
// programs: what streams a file holds, and its decoded pictures and sound.
// The programs run without a shell, so paths are passed as they are.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace testcommon {

// Standard output of a program run with argv (argv[0] looked up on PATH);
// *status receives its exit code (-1 when it did not end normally).
inline std::string RunForOutput(const std::vector<std::string>& args, int* status = nullptr) {
    int ends[2];
    if (pipe(ends) != 0) return "";
    pid_t pid = fork();
    if (pid == 0) {
        dup2(ends[1], 1);
        close(ends[0]);
        close(ends[1]);
        int null = open("/dev/null", O_WRONLY);
        if (null >= 0) dup2(null, 2);
        std::vector<char*> argv;
        std::vector<std::string> copy = args;
        for (std::string& a : copy)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    close(ends[1]);
    std::string out;
    char buf[65536];
    ssize_t n;
    while ((n = read(ends[0], buf, sizeof buf)) > 0)
        out.append(buf, (size_t)n);
    close(ends[0]);
    int st = 0;
    waitpid(pid, &st, 0);
    if (status) *status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return out;
}

// True when both programs are on PATH.
inline bool HaveFfmpeg() {
    int a = -1, b = -1;
    RunForOutput({"ffmpeg", "-version"}, &a);
    RunForOutput({"ffprobe", "-version"}, &b);
    return a == 0 && b == 0;
}

// One stream of a file as ffprobe describes it ("codec_type", "codec_name",
// "width", "height", "r_frame_rate", "sample_rate", "channels", "duration",
// "nb_read_frames").
using ProbedStream = std::map<std::string, std::string>;

struct Probed {
    std::vector<ProbedStream> streams;
    double duration = -1; // of the whole file, seconds
};

inline Probed ProbeFile(const std::string& path) {
    Probed p;
    std::string text = RunForOutput(
        {"ffprobe", "-v", "error", "-count_frames", "-show_entries",
         "stream=codec_type,codec_name,width,height,r_frame_rate,sample_rate,channels,duration,"
         "nb_read_frames:format=duration",
         "-of", "flat", path});
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        // streams.stream.0.codec_name="h264"   format.duration="1.000000"
        size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        std::string key = line.substr(0, eq), value = line.substr(eq + 1);
        if (value.size() >= 2 && value.front() == '"') value = value.substr(1, value.size() - 2);
        if (key == "format.duration") {
            p.duration = std::atof(value.c_str());
            continue;
        }
        const std::string prefix = "streams.stream.";
        if (key.rfind(prefix, 0) != 0) continue;
        size_t dot = key.find('.', prefix.size());
        size_t index = (size_t)std::atoi(key.substr(prefix.size(), dot - prefix.size()).c_str());
        if (p.streams.size() <= index) p.streams.resize(index + 1);
        p.streams[index][key.substr(dot + 1)] = value;
    }
    return p;
}

// Every decoded frame of the file's video, 8-bit R,G,B, top row first,
// frames back to back: each frame once, none repeated to fill a constant rate.
inline std::string DecodeVideo(const std::string& path) {
    return RunForOutput({"ffmpeg", "-v", "error", "-i", path, "-map", "0:v:0", "-vsync",
                         "passthrough", "-f", "rawvideo", "-pix_fmt", "rgb24", "-"});
}

// The file's audio decoded to 44100 Hz stereo, interleaved.
inline std::vector<int16_t> DecodeAudio(const std::string& path) {
    std::string bytes = RunForOutput({"ffmpeg", "-v", "error", "-i", path, "-map", "0:a:0", "-f",
                                      "s16le", "-ac", "2", "-ar", "44100", "-"});
    std::vector<int16_t> samples(bytes.size() / 2);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] =
            (int16_t)(uint16_t)((unsigned char)bytes[2 * i] | (unsigned char)bytes[2 * i + 1] << 8);
    return samples;
}

} // namespace testcommon
