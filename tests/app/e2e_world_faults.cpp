// Faults of the world around a run of the whole program, with the small data
// set: a disk that fills while frames are written (a file-size limit stands
// in for it), a capture folder that cannot take frames, and the X server
// going away during the show. Each must end with a message and its exit
// code, never hang, and never leave a cut-short frame behind as if it were
// one.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "demo_fixture.h"

namespace fs = std::filesystem;

namespace {

std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A folder with a copy of the program and a data set: the small one as
// loose files, or the show's own pack (whose frames are tens of kilobytes).
struct RunDir {
    fs::path dir;
    explicit RunDir(bool showData = false) {
        char pattern[] = "/tmp/varlings-world-XXXXXX";
        dir = mkdtemp(pattern);
        const fs::path bin = fs::path(VARLINGS_BINARY_DIR) / "bin";
        fs::copy_file(bin / "varlings", dir / "varlings");
        if (showData)
            fs::copy_file(bin / "data.dat", dir / "data.dat");
        else
            WriteDemoFixture(dir.string());
    }
    ~RunDir() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    // Runs "prefix; ./varlings args" in bash inside the folder; the exit code.
    int Run(const std::string& prefix, const std::string& args) {
        std::string command = "cd '" + dir.string() + "' && " + prefix +
                              " ALSOFT_DRIVERS=null timeout -s KILL 300 ./varlings " + args +
                              " >stdout.txt 2>stderr.txt";
        int status = std::system(("bash -c \"" + command + "\"").c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string Stderr() const { return ReadFile(dir / "stderr.txt"); }
};

bool HaveDisplay() {
    return std::getenv("DISPLAY") != nullptr;
}

// A whole PNG ends with its IEND chunk.
bool CompletePng(const fs::path& path) {
    std::string bytes = ReadFile(path);
    static const char kEnd[] = "IEND\xAE\x42\x60\x82";
    return bytes.size() > 8 && bytes.compare(bytes.size() - 8, 8, kEnd, 8) == 0;
}

TEST(WorldFaults, DiskFillingDuringACaptureEndsWithCode1AndNoCutFrame) {
    if (!HaveDisplay()) GTEST_SKIP() << "needs an X display";
    // The sound of the span is written first, beside the frames: 1.7 MiB for
    // ten seconds does not fit 64 KiB.
    {
        RunDir run;
        EXPECT_EQ(run.Run("ulimit -f 64;", "-capture frames -fps 2 -from 3750 -to 13750"), 1);
        EXPECT_NE(
            run.Stderr().find("Unable to write " + (run.dir / "frames" / "audio.wav").string()),
            std::string::npos)
            << run.Stderr();
        EXPECT_FALSE(fs::exists(run.dir / "frames" / "audio.wav")) << "a cut-short sound file";
    }
    // Half a second of sound (86 KiB) fits 128 KiB; a 1280 x 720 frame of the
    // show (150 KiB and more) does not.
    RunDir run(true);
    int code = run.Run("ulimit -f 128;", "-capture frames -fps 4 -from 3750 -to 4250");
    EXPECT_EQ(code, 1) << run.Stderr();
    EXPECT_NE(run.Stderr().find("Unable to write " + (run.dir / "frames").string() + "/"),
              std::string::npos)
        << run.Stderr();
    for (const auto& entry : fs::directory_iterator(run.dir / "frames")) {
        if (entry.path().extension() == ".png") {
            EXPECT_TRUE(CompletePng(entry.path())) << entry.path() << " is cut short";
        }
    }
}

TEST(WorldFaults, CaptureFolderThatCannotTakeFramesStopsBeforeAnyWindow) {
    RunDir run;
    std::ofstream(run.dir / "a-file") << "not a folder";
    for (const char* folder : {"/proc/varlings-frames", "a-file"}) {
        SCOPED_TRACE(folder);
        EXPECT_EQ(run.Run("", std::string("-capture ") + folder + " -to 4000"), 2);
        EXPECT_NE(run.Stderr().find("varlings: cannot write into"), std::string::npos)
            << run.Stderr();
    }
}

// The show is running on a private X server; the server ends. The program
// must end too, with code 1 and a message, instead of hanging or crashing.
TEST(WorldFaults, XServerGoingAwayEndsTheShowWithCode1) {
    RunDir run;
    const int display = 90 + (int)(getpid() % 400);
    pid_t server = fork();
    if (server == 0) {
        std::string name = ":" + std::to_string(display);
        execlp("Xvfb", "Xvfb", name.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp",
               (char*)nullptr);
        _exit(127);
    }
    ASSERT_GT(server, 0);
    std::this_thread::sleep_for(std::chrono::seconds(2));
    pid_t show = fork();
    if (show == 0) {
        std::string d = ":" + std::to_string(display);
        setenv("DISPLAY", d.c_str(), 1);
        std::exit(run.Run("", "-windowed -default -batch"));
    }
    ASSERT_GT(show, 0);
    std::this_thread::sleep_for(std::chrono::seconds(6));
    kill(server, SIGTERM);
    waitpid(server, nullptr, 0);
    int status = 0, code = -2;
    for (int i = 0; i < 60 * 10 && code == -2; ++i) {
        if (waitpid(show, &status, WNOHANG) == show)
            code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (code == -2) {
        kill(show, SIGKILL);
        waitpid(show, nullptr, 0);
    }
    ASSERT_NE(code, -2) << "the show did not end within a minute of the server";
    EXPECT_EQ(code, 1) << run.Stderr();
    EXPECT_NE(run.Stderr().find("X server"), std::string::npos) << run.Stderr();
}

} // namespace
