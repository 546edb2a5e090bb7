// Directory handler: a folder on disk mounted like a pack.
//
// Mounting scans the folder once, recursively, and remembers every regular
// file below it by its path relative to the folder (folders joined with "/")
// and its size at that moment. A name is held when some mounted folder,
// newest mount first, listed exactly those bytes. Opening builds
// "<folder>/<name>" and hands that path to the regular handler, so reading,
// writing and closing are the regular handler's own operations; the open
// file keeps the name it was asked for.
//
// Mounting the same path string again changes nothing and succeeds. A folder
// reached a second time through a link is not scanned again, so a link back
// up the tree cannot make the scan run forever.

#include "base/file.h"

#include <cstring>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/error.h"
#include "base/file.h"
#include "base/file_handler.h"
#include "base/glob.h"
#include "base/log.h"

namespace {

struct DirMount {
    std::string path;
    // relative path -> size, as listed at mount time
    std::unordered_map<std::string, long long> files;
};

// Newest mount at the back.
std::vector<DirMount*>& mounts = *new std::vector<DirMount*>; // lives for the whole process

int debugLevel() {
    return SYS_DbgModuleLevel(SYS_DBG_FILE);
}

// The newest mount listing name, or null.
const DirMount* holder(const char* name) {
    for (auto it = mounts.rbegin(); it != mounts.rend(); ++it)
        if ((*it)->files.count(name)) return *it;
    return nullptr;
}

// Adds every regular file below dir to mount. False with the last error set
// when memory runs out; folders that cannot be listed are skipped.
bool scan(DirMount* mount, const std::string& dir, size_t cut,
          std::set<std::pair<unsigned long long, unsigned long long>>& seen) {
    SYS_Glob_t* list = nullptr;
    if (SYS_GlobDir(dir.c_str(), &list) != 0) {
        if (errGetLastError() != SYS_ERR_MEMORY) return true;
        errSetLastError(SYS_ERR_MEMORY);
        return false;
    }
    bool ok = true;
    try {
        for (int i = 0; ok && i < list->count; ++i) {
            const char* path = list->names[i];
            long long size = 0;
            unsigned long long id[2];
            int kind = SYS_FileStat(path, &size, id);
            if (kind == SYS_FS_DIR) {
                if (seen.insert({id[0], id[1]}).second) ok = scan(mount, path, cut, seen);
            } else if (kind == SYS_FS_FILE) {
                mount->files.emplace(std::string(path + cut), size);
            }
        }
    } catch (...) {
        errSetLastError(SYS_ERR_MEMORY);
        ok = false;
    }
    SYS_GlobFree(&list);
    return ok;
}

int dirMount(const char* path) {
    unsigned long long id[2];
    if (!path || SYS_FileStat(path, nullptr, id) != SYS_FS_DIR) return -1; // not ours
    for (const DirMount* m : mounts)
        if (m->path == path) return 0;
    SYS_LOG(debugLevel(), "[file-dir]", "open new pack: %s\n", path);

    DirMount* mount = new (std::nothrow) DirMount;
    if (!mount) {
        errSetLastError(SYS_ERR_MEMORY);
        return -1;
    }
    try {
        mount->path = path;
        std::set<std::pair<unsigned long long, unsigned long long>> seen{{id[0], id[1]}};
        if (scan(mount, mount->path, strlen(path) + 1, seen)) {
            mounts.push_back(mount);
            return 0;
        }
    } catch (...) {
        errSetLastError(SYS_ERR_MEMORY);
    }
    delete mount;
    return -1;
}

int dirExist(const char* name) {
    return holder(name) ? 0 : -1;
}

std::string diskPath(const DirMount* m, const char* name) {
    return m->path + "/" + name;
}

int dirOpen(SYS_File_t* file) {
    const DirMount* m = holder(file->name);
    if (!m) {
        errSetLastError(SYS_ERR_NOT_FOUND);
        return -1;
    }
    std::string path = diskPath(m, file->name);
    SYS_LOG(debugLevel(), "[file-dir]", "[SYS_FileOpen_dir] open : %s -> %s\n", file->name,
            path.c_str());
    return SYS_FileRegularOpenPath(file, path.c_str());
}

int dirSize(const char* name) {
    const DirMount* m = holder(name);
    long long size = -1;
    if (!m || SYS_FileStat(diskPath(m, name).c_str(), &size, nullptr) == SYS_FS_NONE ||
        size > 0x7fffffff)
        return -1;
    return (int)size;
}

} // namespace

// The regular handler's operations once the file is open.
SYS_FileHandler_t SYS_FileDirHandler = {
    "Dir pack handler", dirMount,          dirOpen,           SYS_FileRegSeek,
    SYS_FileRegRead,    SYS_FileRegGetStr, SYS_FileRegPutStr, SYS_FileRegWrite,
    SYS_FileRegTell,    SYS_FileRegClose,  dirExist,          dirSize,
};

void SYS_FileDirDone() {
    for (DirMount* m : mounts)
        delete m;
    mounts.clear();
}
