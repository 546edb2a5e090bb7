// Standard paths and directory creation on a POSIX system.
//
// SYS_PathGet builds a full path for a name under one of five places: the
// program's directory (where the pack "data.dat" lives), the home directory,
// the per-user configuration directory under home, the desktop and the
// temporary directory. Every place is looked up on each call, so a changed
// environment is seen at once. "/" is the separator on disk: a "\" in a
// caller's name is turned into "/" in the result.
//
// The program's directory comes from /proc/self/exe, which names the binary
// whatever the working directory and argv[0] say; the first command-line word
// is the fallback. Home is HOME (else the directory of the program as the
// command line named it); the desktop is XDG_DESKTOP_DIR of the XDG
// user-dirs file, else "Desktop" under home; temp is TMPDIR, else "/tmp".
//
// SYS_PathAbsolute pins a name the user gave to the working directory of the
// moment, before the start-up moves into the program's directory.

#include "base/path.h"

#include "base/cfg.h"
#include "base/error.h"
#include "base/mem.h"
#include "base/path.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

// ---- Module state -------------------------------------------------------------

namespace {

const char* s_homeBase = ".zelta";

// ---- Internal helpers -----------------------------------------------------------

void ToSlashes(std::string& s) {
    for (char& c : s)
        if (c == '\\') c = '/';
}

// The program's own path: /proc/self/exe, else the first command-line word.
std::string ProgramPath() {
    char buffer[4096];
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n > 0) return std::string(buffer, (size_t)n);
    const char* word = SYS_CfgArg(0);
    std::string path = word ? word : "";
    ToSlashes(path);
    return path;
}

std::string HomeDir() {
    for (const char* var : {"HOME", "HOMEDRIVE", "HOMEPATH", "USERPROFILE"}) {
        const char* value = getenv(var);
        if (value && *value && strcmp(value, "\\") != 0) return value;
    }
    // The program's path as the command line gave it; /proc/self/exe only
    // when there is no command line.
    const char* word = SYS_CfgArg(0);
    std::string program = word ? word : ProgramPath();
    ToSlashes(program);
    size_t slash = program.rfind('/');
    return slash == std::string::npos ? program : program.substr(0, slash);
}

// XDG_DESKTOP_DIR of the user-dirs file: a line XDG_DESKTOP_DIR="$HOME/Desktop"
// whose value is absolute or starts with $HOME.
std::string DesktopDir(const std::string& home) {
    const char* config = getenv("XDG_CONFIG_HOME");
    std::string dirs =
        (config && *config ? std::string(config) : home + "/.config") + "/user-dirs.dirs";
    std::ifstream file(dirs);
    std::string line;
    const std::string key = "XDG_DESKTOP_DIR=";
    while (std::getline(file, line)) {
        size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line.compare(start, key.size(), key) != 0) continue;
        std::string value = line.substr(start + key.size());
        if (value.size() >= 2 && value.front() == '"') {
            size_t close = value.find('"', 1);
            value = value.substr(1, close == std::string::npos ? std::string::npos : close - 1);
        }
        if (value.compare(0, 5, "$HOME") == 0) value = home + value.substr(5);
        if (!value.empty() && value[0] == '/') return value;
    }
    return home + "/Desktop";
}

char* Finish(std::string path, const char* info) {
    ToSlashes(path);
    auto* out = (char*)SYS_MemGet(path.size() + 1, info);
    if (out) memcpy(out, path.c_str(), path.size() + 1);
    return out;
}

} // namespace

// ---- Public functions -------------------------------------------------------------

char* SYS_PathGet(int type, const char* name) {
    errClear();
    if (!name || type < 1 || type > 5) {
        errSetLastError(SYS_ERR_ARGUMENT);
        return nullptr;
    }
    std::string home;
    if (type >= 2 && type <= 4) home = HomeDir();
    switch (type) {
    case 1: {
        std::string program = ProgramPath();
        size_t slash = program.rfind('/');
        std::string dir = slash == std::string::npos ? "." : program.substr(0, slash);
        return Finish(dir + "/" + name, "SYS_PathGet: system_dir");
    }
    case 2:
        return Finish(home + "/" + name, "SYS_PathGet: home_dir");
    case 3:
        return Finish(home + "/" + s_homeBase + "/config/" + name, "SYS_PathGet: home_cfgdir");
    case 4:
        return Finish(DesktopDir(home) + "/" + name, "SYS_PathGet: home_cfgdir");
    default: {
        const char* temp = getenv("TMPDIR");
        return Finish(std::string(temp && *temp ? temp : "/tmp") + "/" + name, "SYS_PathGet: tmp");
    }
    }
}

const char* SYS_PathSetHomeBase(const char* base) {
    if (base) s_homeBase = base;
    return s_homeBase;
}

int SYS_MkDir(const char* path) {
    errClear();
    if (!path || !*path) {
        errSetLastError(SYS_ERR_ARGUMENT);
        return 1;
    }
    std::string dir = path;
    ToSlashes(dir);
    while (dir.size() > 1 && dir.back() == '/')
        dir.pop_back();
    if (mkdir(dir.c_str(), 0777) == 0) return 0;
    if (errno != ENOENT) return 1;
    size_t slash = dir.rfind('/');
    if (slash == std::string::npos || slash == 0) return 1;
    SYS_MkDir(dir.substr(0, slash).c_str());
    errClear();
    return mkdir(dir.c_str(), 0777) == 0 ? 0 : 1;
}

char* SYS_PathAbsolute(const char* name) {
    errClear();
    if (!name) {
        errSetLastError(SYS_ERR_ARGUMENT);
        return nullptr;
    }
    std::string path = name;
    ToSlashes(path);
    if (path.empty() || path[0] != '/') {
        char cwd[4096];
        if (getcwd(cwd, sizeof cwd)) path = std::string(cwd) + "/" + path;
    }
    return SYS_StrDup(path.c_str());
}
