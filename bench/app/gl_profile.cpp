// The draw profile of bench_scenes --show=STEP --profile: every call that
// makes the driver draw, clear or copy pixels is finished on its own and its
// CPU time (every thread of the process, so the rasterizer's threads too)
// is summed per scene row and per place in the program that made it.
//
// The application's GL pointers are aimed at wrappers that finish what was
// queued before, call the driver, finish again and take the time between.
// glBegin opens an immediate-mode draw and glEnd closes it, so the pair is
// one draw. A place is the three innermost frames of our own code above the
// call, named by addr2line when the profile is printed.
#include "bench/app/gl_profile.h"

#include <dlfcn.h>
#include <execinfo.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "gl/gl.h"

namespace {
struct Site {
    std::string row;
    void* frames[3];
    int texture; // bound 2D texture, when texturing is on; else 0
    bool operator<(const Site& o) const {
        if (row != o.row) return row < o.row;
        if (texture != o.texture) return texture < o.texture;
        return std::memcmp(frames, o.frames, sizeof frames) < 0;
    }
};
struct Cost {
    double cpu = 0;
    long calls = 0;
};

std::map<Site, Cost> g_sites;
std::string g_row = "-";
double g_begin = 0;
int g_texture = 0;
GL_Table_t g_real;

double CpuNow() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

void Start() {
    g_texture = 0;
    if (g_real.pglIsEnabled(GL_TEXTURE_2D))
        g_real.pglGetIntegerv(GL_TEXTURE_BINDING_2D, &g_texture);
    g_real.pglFinish();
    g_begin = CpuNow();
}

// Ends the timing begun by Start and charges it to the caller's place.
__attribute__((noinline)) void Stop() {
    g_real.pglFinish();
    const double cpu = CpuNow() - g_begin;
    void* stack[6] = {};
    const int n = backtrace(stack, 6);
    Site site{g_row, {}, g_texture};
    // stack[0] is Stop, stack[1] the wrapper; then the program.
    for (int k = 0; k < 3; ++k)
        site.frames[k] = k + 2 < n ? stack[k + 2] : nullptr;
    Cost& c = g_sites[site];
    c.cpu += cpu;
    ++c.calls;
}

void APIENTRY WrapBegin(GLenum mode) {
    Start();
    g_real.pglBegin(mode);
}
__attribute__((noinline)) void APIENTRY WrapEnd() {
    g_real.pglEnd();
    Stop();
}
__attribute__((noinline)) void APIENTRY WrapDrawArrays(GLenum mode, GLint first, GLsizei count) {
    Start();
    g_real.pglDrawArrays(mode, first, count);
    Stop();
}
__attribute__((noinline)) void APIENTRY WrapDrawElements(GLenum mode, GLsizei count, GLenum type,
                                                         const void* indices) {
    Start();
    g_real.pglDrawElements(mode, count, type, indices);
    Stop();
}
__attribute__((noinline)) void APIENTRY WrapClear(GLbitfield mask) {
    Start();
    g_real.pglClear(mask);
    Stop();
}
__attribute__((noinline)) void APIENTRY WrapCallList(GLuint list) {
    Start();
    g_real.pglCallList(list);
    Stop();
}
__attribute__((noinline)) void APIENTRY WrapCopyTexImage2D(GLenum target, GLint level,
                                                           GLenum format, GLint x, GLint y,
                                                           GLsizei w, GLsizei h, GLint border) {
    Start();
    g_real.pglCopyTexImage2D(target, level, format, x, y, w, h, border);
    Stop();
}
__attribute__((noinline)) void APIENTRY WrapCopyTexSubImage2D(GLenum target, GLint level, GLint xo,
                                                              GLint yo, GLint x, GLint y, GLsizei w,
                                                              GLsizei h) {
    Start();
    g_real.pglCopyTexSubImage2D(target, level, xo, yo, x, y, w, h);
    Stop();
}

// "function file:line" of an address of the program, by addr2line.
std::string Name(void* address) {
    if (!address) return "?";
    Dl_info info{};
    if (!dladdr(address, &info) || !info.dli_fname) return "?";
    // A return address points after the call; one byte back is inside it.
    const unsigned long offset = (unsigned long)address - (unsigned long)info.dli_fbase - 1;
    // The program itself is named as it was started; its own link is sure.
    std::string file = info.dli_fname;
    if (file.empty() || file[0] != '/') {
        char self[4096];
        const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
        if (n > 0) file.assign(self, (size_t)n);
    }
    char command[4352];
    std::snprintf(command, sizeof command, "addr2line -i -f -C -s -e '%s' 0x%lx 2>/dev/null",
                  file.c_str(), offset);
    std::string out;
    if (FILE* p = popen(command, "r")) {
        // Pairs of lines, function then place, innermost inlined first.
        char line[512];
        std::string function;
        for (int k = 0; fgets(line, sizeof line, p); ++k) {
            std::string text = line;
            text.erase(text.find_last_not_of("\n") + 1);
            if (k % 2 == 0) {
                function = text.substr(0, text.find('('));
                continue;
            }
            if (!out.empty()) out += " in ";
            out += text + " " + function;
        }
        pclose(p);
    }
    return out.empty() ? "?" : out;
}
} // namespace

void GlProfileInstall() {
    g_real = GL_Application;
    GL_Application.pglBegin = WrapBegin;
    GL_Application.pglEnd = WrapEnd;
    GL_Application.pglDrawArrays = WrapDrawArrays;
    GL_Application.pglDrawElements = WrapDrawElements;
    GL_Application.pglClear = WrapClear;
    GL_Application.pglCallList = WrapCallList;
    GL_Application.pglCopyTexImage2D = WrapCopyTexImage2D;
    GL_Application.pglCopyTexSubImage2D = WrapCopyTexSubImage2D;
}

void GlProfileRow(const char* row) {
    g_row = row;
}

void GlProfilePrint(double scale, double minimum) {
    std::vector<std::pair<Site, Cost>> sites(g_sites.begin(), g_sites.end());
    std::sort(sites.begin(), sites.end(),
              [](const auto& a, const auto& b) { return a.second.cpu > b.second.cpu; });
    double total = 0;
    for (const auto& s : sites)
        total += s.second.cpu;
    std::printf("\ndraw calls by place: cpu s@30, calls, row, place (innermost first)\n");
    std::printf("%8.1f %8s  all draws\n", total * scale, "");
    for (const auto& s : sites) {
        if (s.second.cpu * scale < minimum) break;
        std::printf("%8.1f %8ld  %-12s tex %d: %s\n", s.second.cpu * scale, s.second.calls,
                    s.first.row.c_str(), s.first.texture, Name(s.first.frames[0]).c_str());
        for (int k = 1; k < 3; ++k)
            std::printf("%8s %8s  %-12s   < %s\n", "", "", "", Name(s.first.frames[k]).c_str());
    }
}
