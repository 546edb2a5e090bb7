// Glob: directory entries matching a wildcard pattern, through glob(3), and
// the plain directory listing the directory handler scans with.
//
// A pattern arrives in the framework's form ("\" or "/" between folders) and
// is turned into the disk form, so "\" is never an escape character here.
// Wildcards follow the C library's rules ("*", "?", "[...]"); names starting
// with "." are matched by them too, as a folder listing shows every name.
// "." and ".." are never part of a result. Results come back sorted and can
// be opened as they stand: each is the entry's name behind the folder part of
// the pattern (its "base", up to and including the last "/"); when the folder
// part itself holds wildcards, behind the folder that matched them.
//
// A pattern nobody matches is not an error: the result is empty and the call
// succeeds. Every name in a result, the array and the record are tracked
// blocks released by SYS_GlobFree.

#include "base/glob.h"

#include <dirent.h>
#include <glob.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/file_handler.h"
#include "base/glob.h"
#include "base/log.h"
#include "base/mem.h"

namespace {

int debugLevel() {
    return SYS_DbgModuleLevel(SYS_DBG_FILE);
}

bool dotEntry(const char* path) {
    const char* slash = strrchr(path, '/');
    const char* name = slash ? slash + 1 : path;
    return strcmp(name, ".") == 0 || strcmp(name, "..") == 0;
}

// Builds the result record from paths (already without "." and ".."),
// logging as a listing does (a listing that could not start logged its own
// line instead). 0, or -1 and error 5 with nothing left behind.
int makeResult(const std::string& filter, const std::vector<std::string>& paths, bool listed,
               SYS_Glob_t** result) {
    SYS_Glob_t* glob = (SYS_Glob_t*)SYS_MemGet(sizeof(SYS_Glob_t), "SYS_Glob_t");
    if (!glob) {
        errSetLastError(SYS_ERR_MEMORY);
        return -1;
    }
    if (listed) SYS_LOG(debugLevel(), "[file]", "[glob] %d file(s) found.\n", (int)paths.size());
    if (!paths.empty()) {
        glob->names = (char**)SYS_MemGet(paths.size() * sizeof(char*), "SYS_Glob names");
        if (!glob->names) {
            SYS_MemFree(&glob);
            errSetLastError(SYS_ERR_MEMORY);
            return -1;
        }
        size_t slash = filter.rfind('/');
        std::string base = slash == std::string::npos ? std::string() : filter.substr(0, slash + 1);
        SYS_LOG(debugLevel(), "[file]", "[glob] base: %s\n", base.c_str());
        for (const std::string& path : paths) {
            char* copy = SYS_StrDup(path.c_str());
            if (!copy) {
                SYS_GlobFree(&glob);
                errSetLastError(SYS_ERR_MEMORY);
                return -1;
            }
            SYS_LOG(debugLevel(), "[file]", "[glob] entry %d: %s\n", glob->count, copy);
            glob->names[glob->count++] = copy;
        }
    }
    *result = glob;
    return 0;
}

} // namespace

// 0 with a result (possibly empty); -1 and error 10 for a null result pointer
// or an empty pattern, error 5 out of memory.
int SYS_Glob(const char* pattern, SYS_Glob_t** result) {
    errClear();
    if (result) *result = nullptr;
    if (!result || !pattern || !*pattern) {
        errSetLastError(SYS_ERR_ARGUMENT);
        return -1;
    }
    std::string filter(pattern);
    std::replace(filter.begin(), filter.end(), '\\', '/');
    SYS_LOG(debugLevel(), "[file]", "[glob] filter: %s\n", filter.c_str());

    std::vector<std::string> paths;
    glob_t found;
    memset(&found, 0, sizeof found);
    int r = glob(filter.c_str(), GLOB_NOESCAPE | GLOB_PERIOD, nullptr, &found);
    if (r != 0) {
        // Nothing matched, or the folder cannot be read: an empty result.
        SYS_LOG(debugLevel(), "[file]", "[glob] !!! FindFirstFile returned with NULL.\n");
    } else {
        try {
            for (size_t i = 0; i < found.gl_pathc; ++i)
                if (!dotEntry(found.gl_pathv[i])) paths.emplace_back(found.gl_pathv[i]);
        } catch (...) {
            globfree(&found);
            errSetLastError(SYS_ERR_MEMORY);
            return -1;
        }
    }
    globfree(&found);
    return makeResult(filter, paths, r == 0, result);
}

// 0; -1 and error 10 for a null argument or variable.
int SYS_GlobFree(SYS_Glob_t** result) {
    if (!result || !*result) {
        errSetLastError(SYS_ERR_ARGUMENT);
        return -1;
    }
    SYS_Glob_t* glob = *result;
    for (int i = 0; glob->names && i < glob->count; ++i)
        SYS_MemFree(&glob->names[i]);
    SYS_MemFree(&glob->names);
    SYS_MemFree(result);
    return 0;
}

int SYS_GlobDir(const char* dir, SYS_Glob_t** result) {
    *result = nullptr;
    std::string root(dir);
    std::replace(root.begin(), root.end(), '\\', '/');
    std::string filter = root + "/*";
    SYS_LOG(debugLevel(), "[file]", "[glob] filter: %s\n", filter.c_str());

    DIR* d = opendir(root.c_str());
    if (!d) {
        SYS_LOG(debugLevel(), "[file]", "[glob] !!! FindFirstFile returned with NULL.\n");
        errSetLastError(SYS_ERR_NOT_FOUND);
        return -1;
    }
    std::vector<std::string> paths;
    try {
        while (const dirent* e = readdir(d))
            if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0)
                paths.push_back(root + "/" + e->d_name);
        std::sort(paths.begin(), paths.end());
    } catch (...) {
        closedir(d);
        errSetLastError(SYS_ERR_MEMORY);
        return -1;
    }
    closedir(d);
    return makeResult(filter, paths, true, result);
}
