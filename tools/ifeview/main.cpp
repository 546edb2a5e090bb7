// ifeview: draws one layer file at one time into a PNG, for people who write
// layer files and want to see a moment of them without running the show.
//
//   ifeview FILE.ife -t TIME -o OUT.png [-size WxH] [-bg RRGGBB]
//
// The tool opens a window of the given size (1280 x 720 by default) on the
// display, loads the file exactly as the demo does (same loader, same texture
// cache, same channel order), clears the frame to the background colour
// (black by default), draws the file at the time with the layer renderer, and
// writes what the frame holds to the PNG, top row first. Textures are found
// the way the demo finds its own: loose files in the directory of the layer
// file first, then the pack "data.dat" in that directory, then the pack
// beside the program. A layer file that is not on disk is taken from those
// packs by its bare name, so "ifeview data/loading.ife ..." shows a packed
// file when data/data.dat holds it. Log switches of the framework ("-v", "-c", ...) work
// as everywhere.
//
// Exit codes: 0 written; 1 a file that cannot be loaded, drawn or written
// (the loader's own message on standard error), or no display; 2 a command
// line that cannot be understood.
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/sys.h"
#include "gl/gl.h"
#include "layers/ife.h"
#include "texcache/texcache.h"
#include "tl/tl.h"
#include "wm/wm.h"

namespace {

const char kUsage[] = "usage: ifeview FILE.ife -t TIME -o OUT.png [-size WxH] [-bg RRGGBB]\n";

struct Options {
    std::string file, out;
    float time = 0;
    int width = 1280, height = 720;
    unsigned char bg[3] = {0, 0, 0};
};

[[noreturn]] void Usage(const std::string& problem) {
    std::fprintf(stderr, "ifeview: %s\n%s", problem.c_str(), kUsage);
    std::exit(2);
}

[[noreturn]] void Fail(const std::string& problem) {
    std::fprintf(stderr, "ifeview: %s\n", problem.c_str());
    std::exit(1);
}

// What the framework finds fatal (a file it cannot load) ends the run the
// same way, with the message the demo would show in its box.
void FailFatal(const char* message) {
    Fail(message);
}

void FailError(int code, const char* text) {
    char message[1024];
    Fail(errMessage(code, text, message, sizeof message));
}

bool ParseFloat(const char* text, float* value) {
    char* end = nullptr;
    errno = 0;
    double v = std::strtod(text, &end);
    if (end == text || *end || errno == ERANGE) return false;
    *value = (float)v;
    return true;
}

bool ParseSize(const char* text, int* width, int* height) {
    unsigned w = 0, h = 0;
    char tail = 0;
    if (std::sscanf(text, "%ux%u%c", &w, &h, &tail) != 2) return false;
    if (w < 1 || h < 1 || w > 16384 || h > 16384) return false;
    *width = (int)w;
    *height = (int)h;
    return true;
}

bool ParseColour(const char* text, unsigned char rgb[3]) {
    if (std::strlen(text) != 6) return false;
    for (int i = 0; i < 6; ++i)
        if (!std::isxdigit((unsigned char)text[i])) return false;
    unsigned long v = std::strtoul(text, nullptr, 16);
    rgb[0] = (unsigned char)(v >> 16);
    rgb[1] = (unsigned char)(v >> 8);
    rgb[2] = (unsigned char)v;
    return true;
}

// The tool's own words; anything else starting with "-" belongs to the
// framework's switches and is left to it (with its value when it has one).
// Words starting with "/" are paths here, not switches.
Options ParseCommandLine(int argc, char** argv) {
    Options o;
    bool haveTime = false;
    for (int i = 1; i < argc; ++i) {
        std::string word = argv[i];
        auto value = [&]() -> const char* {
            if (i + 1 >= argc) Usage(word + " needs a value");
            return argv[++i];
        };
        if (word == "--help" || word == "-h") {
            std::fputs(kUsage, stdout);
            std::exit(0);
        }
        if (word == "-t") {
            const char* v = value();
            if (!ParseFloat(v, &o.time)) Usage(std::string("\"") + v + "\" is not a time");
            haveTime = true;
        } else if (word == "-o") {
            o.out = value();
        } else if (word == "-size") {
            const char* v = value();
            if (!ParseSize(v, &o.width, &o.height))
                Usage(std::string("\"") + v + "\" is not a size like 1280x720");
        } else if (word == "-bg") {
            const char* v = value();
            if (!ParseColour(v, o.bg))
                Usage(std::string("\"") + v + "\" is not a colour like 000000");
        } else if (word == "-debug-log" || word == "-mf") {
            if (i + 1 < argc) ++i;
        } else if (word[0] == '-') {
            continue;
        } else if (o.file.empty()) {
            o.file = word;
        } else {
            Usage("more than one layer file: " + o.file + " and " + word);
        }
    }
    if (o.file.empty()) Usage("no layer file given");
    if (!haveTime) Usage("no time given (-t)");
    if (o.out.empty()) Usage("no output file given (-o)");
    return o;
}

std::string Absolute(const std::string& path) {
    if (!path.empty() && path[0] == '/') return path;
    char cwd[4096];
    if (!getcwd(cwd, sizeof cwd)) Fail("cannot read the current directory");
    return std::string(cwd) + "/" + path;
}

std::string DirectoryOf(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseName(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The frame as an image record, top row first.
txBitmap* ReadFrame(int width, int height) {
    txBitmap* image = txCreateDummy(1, width, height);
    if (!image) Fail("out of memory");
    std::vector<unsigned char> rows((size_t)width * height * 3);
    glFinish();
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, rows.data());
    const size_t stride = (size_t)width * 3;
    for (int y = 0; y < height; ++y)
        std::memcpy(image->data[0] + (size_t)y * stride, &rows[(size_t)(height - 1 - y) * stride],
                    stride);
    return image;
}

} // namespace

int main(int argc, char** argv) {
    Options o = ParseCommandLine(argc, argv);
    const std::string file = Absolute(o.file), out = Absolute(o.out);
    const std::string dir = DirectoryOf(file);

    SYS_CPU_t* cpu = nullptr;
    SYS_BaseInit(nullptr, argc, argv, &cpu);
    // Every fatal message goes to standard error and ends the run with code
    // 1; nothing waits for a click.
    errSetCallback(FailError);
    errSetFatalHook(FailFatal);
    txInit(nullptr);
    txOptions(TX_OPT_ORDER, 1);

    char* beside = SYS_PathGet(1, "data.dat");
    if (chdir(dir.c_str()) != 0) Fail("cannot enter " + dir);
    if (beside) {
        SYS_FilePackOpen(beside);
        SYS_MemFree(&beside);
    }
    SYS_FilePackOpen((dir + "/data.dat").c_str());
    errClear();

    if (wmInit() != 0) Fail("no display to draw on");
    const int desktopWidth = (int)wmOptions(nullptr, WMOPT_DESKTOP_WIDTH, 0);
    const int desktopHeight = (int)wmOptions(nullptr, WMOPT_DESKTOP_HEIGHT, 0);
    if (desktopWidth > 0 && desktopHeight > 0 &&
        (o.width > desktopWidth || o.height > desktopHeight))
        Fail("-size " + std::to_string(o.width) + "x" + std::to_string(o.height) +
             " is larger than the display (" + std::to_string(desktopWidth) + "x" +
             std::to_string(desktopHeight) + ")");
    WmWindow* window = wmNewWindow(0, 0, o.width, o.height);
    if (!window || wmShowWindow(window) != 0) Fail("cannot open a window on the display");
    wmOptions(window, WMOPT_TITLE, (intptr_t) "ifeview");
    if (GL_LoadAll() != 0) Fail("no OpenGL");
    InitTextures();

    // A name that is no file on disk is taken from a pack that holds its bare
    // name, as the demo would; otherwise the message names the path given.
    ife_interface ife{};
    const std::string bare = BaseName(file);
    const bool packed = access(file.c_str(), F_OK) != 0 && SYS_FindPack(bare.c_str());
    const std::string loadName = packed ? bare : file;
    ife_Load(&ife, loadName.c_str(), "");

    glViewport(0, 0, o.width, o.height);
    glClearColor(o.bg[0] / 255.0f, o.bg[1] / 255.0f, o.bg[2] / 255.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    ife_Draw(&ife, o.time);
    txBitmap* frame = ReadFrame(o.width, o.height);
    const int written = txSave(TX_FORMAT_PNG, out.c_str(), frame);
    txFree(&frame);

    ife_Free(&ife);
    ReleaseAllTextures();
    wmDeleteWindow(window);
    wmDone();
    if (written != 0) Fail("cannot write " + out);
    SYS_BaseDone();
    return 0;
}
