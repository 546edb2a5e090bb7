// Shared pieces of the drawing tools; see tool.h.
#include "tools/common/tool.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/sys.h"
#include "gl/gl.h"

namespace {

// These are used by every message until ToolSetName runs.
const char* s_name = "tool";
const char* s_usage = "";

// Adapter for the framework's fatal hook. ToolFail never returns, so the run ends with code 1.
void FailFatal(const char* message) {
    ToolFail(message);
}

// Error callback: errMessage formats the code and text into this 1024-byte buffer, then ToolFail
// ends the run with code 1.
void FailError(int code, const char* text) {
    char message[1024];
    ToolFail(errMessage(code, text, message, sizeof message));
}

} // namespace

// Only the pointers are kept, so both strings must outlive every later message.
void ToolSetName(const char* name, const char* usage) {
    s_name = name;
    s_usage = usage;
}

void ToolUsage(const std::string& problem) {
    // The usage text follows the problem with no separator of its own; it needs its own final
    // newline.
    std::fprintf(stderr, "%s: %s\n%s", s_name, problem.c_str(), s_usage);
    std::exit(2);
}

void ToolFail(const std::string& problem) {
    std::fprintf(stderr, "%s: %s\n", s_name, problem.c_str());
    std::exit(1);
}

void ToolInstallErrorHandlers() {
    errSetCallback(FailError);
    errSetFatalHook(FailFatal);
}

const char* ToolValue(int argc, char** argv, int* i) {
    // A switch given as the last word has no value, e.g. "-o" at argv[argc-1], and that is a usage
    // error.
    if (*i + 1 >= argc) ToolUsage(std::string(argv[*i]) + " needs a value");
    // Advancing *i makes the caller's loop step past the value.
    return argv[++*i];
}

bool ToolCommonSwitch(int argc, char** argv, int* i, ToolPicture* picture) {
    const std::string word = argv[*i];
    if (word == "--help" || word == "-h") {
        std::fputs(s_usage, stdout);
        std::exit(0);
    }
    if (word == "-size") {
        const char* v = ToolValue(argc, argv, i);
        if (!ToolParseSize(v, &picture->width, &picture->height))
            ToolUsage(std::string("\"") + v + "\" is not a size like 1280x720");
    } else if (word == "-bg") {
        const char* v = ToolValue(argc, argv, i);
        if (!ToolParseColour(v, picture->bg))
            ToolUsage(std::string("\"") + v + "\" is not a colour like 000000");
    } else if (word == "-debug-log" || word == "-mf") {
        if (*i + 1 < argc) ++*i;
    } else if (word.empty() || word[0] != '-') {
        return false;
    }
    return true;
}

bool ToolParseFloat(const char* text, float* value) {
    char* end = nullptr;
    // errno is reset so that an ERANGE left by an earlier call is not mistaken for this one's.
    errno = 0;
    double v = std::strtod(text, &end);
    // Rejects empty text, trailing characters ("1.5x") and overflow. strtod also accepts "inf" and
    // "nan", which some callers reject afterwards.
    if (end == text || *end || errno == ERANGE) return false;
    *value = (float)v;
    return true;
}

bool ToolParseSize(const char* text, int* width, int* height) {
    unsigned w = 0, h = 0;
    char tail = 0;
    // The trailing %c only matches when characters follow, giving 3, so "64x64px" fails and only a
    // clean "64x64" returns 2.
    if (std::sscanf(text, "%ux%u%c", &w, &h, &tail) != 2) return false;
    if (w < 1 || h < 1 || w > 16384 || h > 16384) return false;
    *width = (int)w;
    *height = (int)h;
    return true;
}

bool ToolParseColour(const char* text, unsigned char rgb[3]) {
    // Exactly six hex digits means strtoul reads all of them. "FF8000" gives 0xFF8000, which
    // splits into 255, 128, 0.
    if (std::strlen(text) != 6) return false;
    for (int i = 0; i < 6; ++i)
        if (!std::isxdigit((unsigned char)text[i])) return false;
    unsigned long v = std::strtoul(text, nullptr, 16);
    rgb[0] = (unsigned char)(v >> 16);
    rgb[1] = (unsigned char)(v >> 8);
    rgb[2] = (unsigned char)v;
    return true;
}

std::string ToolAbsolute(const std::string& path) {
    // An unset option stays empty instead of becoming the current directory, so callers can still
    // test it with empty().
    if (path.empty()) return path;
    char* absolute = SYS_PathAbsolute(path.c_str());
    if (!absolute) ToolFail("out of memory");
    std::string result = absolute;
    SYS_MemFree(&absolute);
    return result;
}

void ToolCheckOutput(const std::string& path) {
    struct stat st;
    // An existing path must not be a directory and must be writable. The file itself is left
    // untouched.
    if (stat(path.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) ToolFail("cannot write " + path + " (a directory)");
        if (access(path.c_str(), W_OK) != 0)
            ToolFail("cannot write " + path + " (" + std::strerror(errno) + ")");
        return;
    }
    // The directory may look writable and still refuse the file (/proc, a
    // read-only mount): make it to be sure.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) ToolFail("cannot write " + path + " (" + std::strerror(errno) + ")");
    close(fd);
    unlink(path.c_str());
}

std::string ToolDirectoryOf(const std::string& path) {
    size_t slash = path.rfind('/');
    // "a/b" gives "a", "/b" gives "/", and a bare "b" gives ".".
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

WmWindow* ToolOpenWindow(const char* title, int width, int height, int stencilBits, int offscreen) {
    // The off-screen choice has to be set before wmInit reads it.
    wmOptions(nullptr, WMOPT_OFFSCREEN, offscreen);
    if (wmInit() != 0) ToolFail(wmInitProblem());
    // A desktop size of 0 or less counts as unknown and skips the fit check.
    const int desktopWidth = (int)wmOptions(nullptr, WMOPT_DESKTOP_WIDTH, 0);
    const int desktopHeight = (int)wmOptions(nullptr, WMOPT_DESKTOP_HEIGHT, 0);
    if (desktopWidth > 0 && desktopHeight > 0 && (width > desktopWidth || height > desktopHeight))
        ToolFail("-size " + std::to_string(width) + "x" + std::to_string(height) +
                 " is larger than the display (" + std::to_string(desktopWidth) + "x" +
                 std::to_string(desktopHeight) + ")");
    // The stencil size is set before wmNewWindow, which creates the window with it.
    wmOptions(nullptr, WMOPT_STENCIL_BITS, stencilBits);
    WmWindow* window = wmNewWindow(0, 0, width, height);
    if (!window || wmShowWindow(window) != 0) ToolFail("cannot open a window on the display");
    wmOptions(window, WMOPT_TITLE, (intptr_t)title);
    if (GL_LoadAll() != 0) ToolFail("no OpenGL");
    return window;
}

WmWindow* ToolOpenQuietWindow(const char* title, int width, int height, int stencilBits) {
    // Always off-screen, so this path never opens a visible window.
    wmOptions(nullptr, WMOPT_OFFSCREEN, WM_OFFSCREEN_ALWAYS);
    if (wmInit() == 0) {
        wmOptions(nullptr, WMOPT_STENCIL_BITS, stencilBits);
        WmWindow* window = wmNewWindow(0, 0, width, height);
        if (window && wmShowWindow(window) == 0 && GL_LoadAll() == 0) {
            wmOptions(window, WMOPT_TITLE, (intptr_t)title);
            return window;
        }
        // A window that was made but could not be shown or given GL is deleted, and the window
        // manager is shut down again.
        if (window) wmDeleteWindow(window);
        wmDone();
    }
    // Errors from the failed attempt are cleared. GL_StubAll gives every GL function an entry that
    // answers nothing, so callers may keep calling GL with a null window.
    errClear();
    GL_StubAll();
    return nullptr;
}

void ToolSaveFrame(const std::string& path, int width, int height) {
    txBitmap* image = txCreateDummy(1, width, height);
    if (!image) ToolFail("out of memory");
    std::vector<unsigned char> rows((size_t)width * height * 3);
    // glFinish makes sure drawing is complete before the read-back.
    glFinish();
    glReadBuffer(GL_BACK);
    // Pack alignment 1 keeps each read row exactly width x 3 bytes, matching `stride`.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, rows.data());
    const size_t stride = (size_t)width * 3;
    // glReadPixels returns the bottom row first. Image row y takes GL row height-1-y, so with
    // height 720, row 0 comes from GL row 719.
    for (int y = 0; y < height; ++y)
        std::memcpy(image->data[0] + (size_t)y * stride, &rows[(size_t)(height - 1 - y) * stride],
                    stride);
    const int written = txSave(TX_FORMAT_PNG, path.c_str(), image);
    // The image is freed before ToolFail, which never returns.
    txFree(&image);
    if (written != 0) ToolFail("cannot write " + path);
}
