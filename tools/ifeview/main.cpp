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
// file first, then the pack "data.dat" in that directory, then the show's
// pack (beside the program, else in the installed share/varlings). A layer
// file that is not on disk is taken from those packs by its bare name, so
// "ifeview data/loading.ife ..." shows a packed file when data/data.dat
// holds it. Log switches of the framework ("-v", "-c", ...) work as
// everywhere.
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

#include "base/datadir.h"
#include "base/sys.h"
#include "base/version.h"
#include "gl/gl.h"
#include "layers/ife.h"
#include "texcache/texcache.h"
#include "tl/tl.h"
#include "tools/common/tool.h"
#include "wm/wm.h"

namespace {

const char kUsage[] =
    "usage: ifeview FILE.ife -t TIME -o OUT.png [-size WxH] [-bg RRGGBB] [-v | -c]\n"
    "       ifeview --help | --version\n"
    "\n"
    "-t TIME     layer time in milliseconds\n"
    "-o OUT.png  the picture to write\n"
    "-size WxH   picture size (default 1280x720)\n"
    "-bg RRGGBB  background colour (default 000000)\n"
    "-v, -c      write debug.log into the starting directory (-c: echo it)\n"
    "\n"
    "Without an X display the picture is drawn off-screen (EGL).\n"
    "Exit codes: 0 written, 1 bad file or no display, 2 bad usage.\n";

struct Options {
    std::string file, out;
    float time = 0;
    ToolPicture picture;
};

// The tool's own words; anything else starting with "-" belongs to the
// framework's switches and is left to it (with its value when it has one).
// Words starting with "/" are paths here, not switches.
Options ParseCommandLine(int argc, char** argv) {
    Options o;
    bool haveTime = false;
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (word == "-t") {
            const char* v = ToolValue(argc, argv, &i);
            if (!ToolParseFloat(v, &o.time)) ToolUsage(std::string("\"") + v + "\" is not a time");
            haveTime = true;
        } else if (word == "-o") {
            o.out = ToolValue(argc, argv, &i);
        } else if (ToolCommonSwitch(argc, argv, &i, &o.picture)) {
            continue;
        } else if (o.file.empty()) {
            o.file = word;
        } else {
            ToolUsage("more than one layer file: " + o.file + " and " + word);
        }
    }
    if (o.file.empty()) ToolUsage("no layer file given");
    if (!haveTime) ToolUsage("no time given (-t)");
    if (o.out.empty()) ToolUsage("no output file given (-o)");
    return o;
}

std::string BaseName(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Mounts a pack if there is one. A file that is there but is no usable pack
// is said on standard error (its files are then not used), and the run goes on.
void MountPack(const std::string& path) {
    if (SYS_FilePackOpen(path.c_str()) == 0) return;
    const int code = errGetLastError();
    if (code == SYS_ERR_NOT_FOUND) return;
    std::fprintf(stderr,
                 "ifeview: warning: %s is not a usable pack (error %d); its files are not used\n",
                 path.c_str(), code);
}

} // namespace

int main(int argc, char** argv) {
    if (SYS_VersionSwitch(argc, argv, "ifeview")) return 0;
    ToolSetName("ifeview", kUsage);
    Options o = ParseCommandLine(argc, argv);
    const std::string file = ToolAbsolute(o.file), out = ToolAbsolute(o.out);
    const std::string dir = ToolDirectoryOf(file);
    ToolCheckOutput(out);

    SYS_CPU_t* cpu = nullptr;
    SYS_BaseInit(nullptr, argc, argv, &cpu);
    // Every fatal message goes to standard error and ends the run with code
    // 1; nothing waits for a click.
    ToolInstallErrorHandlers();
    txInit(nullptr);
    txOptions(TX_OPT_ORDER, 1);

    char* data = SYS_DataDir();
    if (chdir(dir.c_str()) != 0) ToolFail("cannot enter " + dir);
    if (data) {
        MountPack(std::string(data) + "data.dat");
        SYS_MemFree(&data);
    }
    MountPack(dir + "/data.dat");
    errClear();

    WmWindow* window =
        ToolOpenWindow("ifeview", o.picture.width, o.picture.height, 0, WM_OFFSCREEN_NO_DISPLAY);
    InitTextures();

    // A name that is no file on disk is taken from a pack that holds its bare
    // name, as the demo would; otherwise the message names the path given.
    ife_interface ife{};
    const std::string bare = BaseName(file);
    const bool packed = access(file.c_str(), F_OK) != 0 && SYS_FindPack(bare.c_str());
    const std::string loadName = packed ? bare : file;
    ife_Load(&ife, loadName.c_str(), "");

    glViewport(0, 0, o.picture.width, o.picture.height);
    glClearColor(o.picture.bg[0] / 255.0f, o.picture.bg[1] / 255.0f, o.picture.bg[2] / 255.0f,
                 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    ife_Draw(&ife, o.time);
    ToolSaveFrame(out, o.picture.width, o.picture.height);

    ife_Free(&ife);
    ReleaseAllTextures();
    wmDeleteWindow(window);
    wmDone();
    SYS_BaseDone();
    return 0;
}
