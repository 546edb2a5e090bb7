// Dynamic libraries and plug-in modules on dlopen.
//
// Every library the framework loads is registered in the module list under
// the name it was asked for (newest first), so asking again for the same
// name hands back the handle already loaded instead of loading twice; the
// start-up also registers the program's own module as "Base" with
// SYS_DlAddLib.
//
// A name is first looked for as a plug-in, "Modules/<name>-linux.so" below
// the working directory (or the name itself when it already holds
// "-linux.so"), then as a plain library name under the system's search
// rules, which is how "libGL.so.1" and "libGLU.so.1" are found. A plug-in
// that exports "dllInit" gets it called once at load with SYS_DlLookup, a
// name -> function lookup over the framework's public function table, so a
// module built without linking the base library still uses the program's
// own memory manager, log and file system.
//
// Every SYS_DlOpen of a name counts, the first one that loads and each
// later one that is handed the preloaded handle, and SYS_DlClose gives back
// one of them: the library is unregistered and freed with the last, so one
// module closing a library that another still uses (the window manager and
// the GL binding share "libGL.so.1") cannot pull it from under the other.
//
// A library that exists but cannot be loaded is reported as such (201) even
// when the plain-name attempt afterwards finds nothing, so a broken plug-in
// is never passed off as a missing one.

#include "base/dl.h"

#include "base/cfg.h"
#include "base/dl.h"
#include "base/error.h"
#include "base/file.h"
#include "base/glob.h"
#include "base/iconv.h"
#include "base/info.h"
#include "base/lang.h"
#include "base/list.h"
#include "base/log.h"
#include "base/mem.h"
#include "base/net.h"
#include "base/path.h"
#include "base/str.h"
#include "base/thread.h"
#include "base/time.h"
#include "base/xml.h"
#include "base/zlib.h"

#include <dlfcn.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace {

enum { DL_NOT_FOUND = 200, DL_LOAD_ERROR = 201, DL_BAD_HANDLE = 202, DL_FREE_ERROR = 203 };

std::recursive_mutex dl_mutex;
SYS_List_t* modules = nullptr;

// ---- Function table ---------------------------------------------------------

struct Function {
    const char* name;
    void* address;
};

// clang-format off
#define FN(f) {#f, reinterpret_cast<void*>(&f)}
// clang-format on

// The framework's public functions, in the order plug-ins were promised them,
// followed by the later additions of the same modules.
const Function functions[] = {
    FN(SYS_DbgSetFlag),
    FN(SYS_DbgLogFile),
    FN(SYS_DbgPrintf),
    FN(SYS_DbgLog),
    FN(SYS_DetectSystem),
    FN(errClear),
    FN(errSetCallback),
    FN(errSetLastError),
    FN(errSetLastErrorEx),
    FN(errGetLastError),
    FN(SYS_DlOpen),
    FN(SYS_DlGetProc),
    FN(SYS_DlClose),
    FN(SYS_DlGetList),
    FN(SYS_TimerGet),
    FN(SYS_TimerSetAdjust),
    FN(SYS_TimerReset),
    FN(SYS_TimerPause),
    FN(SYS_Sleep),
    FN(SYS_MemInfo),
    FN(_SYS_MemFree),
    FN(SYS_MemDump),
    FN(_SYS_MemGet),
    FN(_SYS_MemRealloc),
    FN(SYS_MemSize),
    FN(_SYS_StrDup),
    FN(SYS_MemTotal),
    FN(SYS_MemAvail),
    FN(SYS_GetCPU),
    FN(SYS_CfgGet),
    FN(SYS_CfgAdd),
    FN(SYS_CfgLoad),
    FN(SYS_CfgSave),
    FN(SYS_FilePackOpen),
    FN(SYS_FindPack),
    FN(SYS_FileOpen),
    FN(SYS_FileSeek),
    FN(SYS_FileRead),
    FN(SYS_FileWrite),
    FN(SYS_FileGetStr),
    FN(SYS_FilePutStr),
    FN(SYS_FileClose),
    FN(SYS_FileExist),
    FN(SYS_FileSize),
    FN(SYS_PathSetHomeBase),
    FN(SYS_PathGet),
    FN(SYS_MkDir),
    FN(SYS_Glob),
    FN(SYS_GlobFree),
    FN(SYS_ZSetCompLevel),
    FN(SYS_ZCompress),
    FN(SYS_ZUncompress),
    FN(SYS_ZCrc32),
    FN(SYS_ZAdler),
    FN(SYS_TrimLeft),
    FN(SYS_StrSwap),
    FN(SYS_StrRep),
    FN(SYS_StrLwr),
    FN(SYS_StrUpr),
    FN(SYS_Trim),
    FN(SYS_Items),
    FN(SYS_Cut),
    FN(SYS_Cuti),
    FN(SYS_Cutu),
    FN(SYS_Cutf),
    FN(SYS_Str2Uri),
    FN(SYS_Uri2Str),
    FN(SYS_GetString),
    FN(SYS_ThreadCreate),
    FN(SYS_ThreadKill),
    FN(SYS_ThreadExit),
    FN(SYS_ThreadSelf),
    FN(SYS_MutexCreate),
    FN(SYS_MutexDestroy),
    FN(SYS_MutexLock),
    FN(SYS_MutexUnlock),
    FN(SYS_IConvToUCS),
    FN(SYS_LangSetFile),
    FN(SYS_LangGetPhrase),
    FN(SYS_LangDestroy),
    FN(SYS_ListAddFirst),
    FN(SYS_ListAddLast),
    FN(SYS_ListDelItem),
    FN(SYS_ListRemove),
    FN(SYS_SocketResolve),
    FN(SYS_SocketNew),
    FN(SYS_SocketConnect),
    FN(SYS_SocketListen),
    FN(SYS_SocketAccept),
    FN(SYS_SocketClear),
    FN(SYS_SocketClose),
    FN(SYS_SocketSend),
    FN(SYS_SocketRead),
    FN(SYS_SocketFGets),
    FN(SYS_XMLOpen),
    FN(SYS_XMLClose),
    FN(SYS_XMLSetCB),
    FN(SYS_XMLParse),
    // Later additions: what the log macro, file positions, socket callbacks
    // and the module list need.
    FN(SYS_DbgMessage),
    FN(SYS_DbgGetFlag),
    FN(SYS_DbgSwitch),
    FN(SYS_FileTell),
    FN(SYS_ZUncompressSized),
    FN(SYS_PackWrite),
    FN(SYS_DlAddLib),
    FN(SYS_DlLookup),
    FN(SYS_SocketSetConnectCB),
    FN(SYS_SocketSetConnectingCB),
    FN(SYS_SocketSetErrorCB),
    FN(SYS_SocketSetDisconnectCB),
    FN(SYS_SocketSetReadCB),
};

#undef FN

// ---- Module list ------------------------------------------------------------

SYS_DlModule_t* FindByName(const char* name) {
    for (SYS_List_t* n = modules; n; n = n->next) {
        SYS_DlModule_t* m = (SYS_DlModule_t*)n->data;
        if (strcmp(m->name, name) == 0) return m;
    }
    return nullptr;
}

// Adds a module record in front; false (error 5) when memory runs out.
bool Register(void* handle, const char* name) {
    SYS_DlModule_t* m = (SYS_DlModule_t*)SYS_MemGet(sizeof(SYS_DlModule_t), "dl: module");
    char* copy = SYS_StrDup(name);
    SYS_List_t* head = (m && copy) ? SYS_ListAddFirst(modules, m) : nullptr;
    if (!head) {
        SYS_MemFree(&copy);
        SYS_MemFree(&m);
        errSetLastError(SYS_ERR_MEMORY);
        return false;
    }
    m->name = copy;
    m->handle = handle;
    m->opens = 1;
    modules = head;
    return true;
}

bool IsNotFound(const char* message) {
    return message &&
           (strstr(message, "No such file") || strstr(message, "cannot open shared object file"));
}

void LogMissingSymbol(const char* name) {
    if (SYS_CfgGet("debug-dlsymbols", 0))
        SYS_LOG(SYS_DbgModuleLevel(SYS_DBG_DL), "[dl]", "symbol not found: %s (%d)\n", name, errno);
}

} // namespace

// Registers an already loaded module under a name; 0, or -1 (10, 5).
int SYS_DlAddLib(void* handle, const char* name) {
    errClear();
    if (!handle || !name) {
        errSetLastError(SYS_ERR_ARGUMENT);
        return -1;
    }
    std::lock_guard<std::recursive_mutex> lock(dl_mutex);
    return Register(handle, name) ? 0 : -1;
}

// The handle of the module of that name, loading it (and calling its
// "dllInit") when it is not registered yet; null with 10, 200 or 201.
void* SYS_DlOpen(const char* name) {
    errClear();
    if (!name) {
        errSetLastError(SYS_ERR_ARGUMENT);
        return nullptr;
    }
    int dbg = SYS_DbgModuleLevel(SYS_DBG_DL);
    std::lock_guard<std::recursive_mutex> lock(dl_mutex);

    if (SYS_DlModule_t* m = FindByName(name)) {
        SYS_LOG(dbg, "[dl]", "preloaded module: %s\n", name);
        ++m->opens;
        return m->handle;
    }

    char file[256];
    if (strstr(name, "-linux.so"))
        snprintf(file, sizeof(file), "%s", name);
    else
        snprintf(file, sizeof(file), "Modules/%s-linux.so", name);

    SYS_LOG(dbg, "[dl]", "Load lib: %s\n", file);
    void* handle = dlopen(file, RTLD_LAZY | RTLD_LOCAL);
    if (!handle) {
        // Keep the first failure: a plug-in that exists but does not load
        // must not turn into "not found" because the plain name is missing.
        const char* first = dlerror();
        char first_error[512];
        snprintf(first_error, sizeof(first_error), "%s", first ? first : "");
        int first_errno = errno;

        SYS_LOG(dbg, "[dl]", "failed,  try %s.\n", name);
        handle = dlopen(name, RTLD_LAZY | RTLD_LOCAL);
        if (!handle) {
            const char* second = dlerror();
            const char* reason = IsNotFound(first_error) ? second : first_error;
            int code = IsNotFound(reason) ? DL_NOT_FOUND : DL_LOAD_ERROR;
            SYS_LOG(dbg, "[dl]", "error: ");
            if (SYS_DbgGetFlag() & SYS_DBG_ON) {
                if (code == DL_NOT_FOUND)
                    SYS_DbgPrintf(0, "lib (%s) not found.\n", name);
                else
                    SYS_DbgPrintf(0, "unknown error (%d)\n",
                                  reason == first_error ? first_errno : errno);
            }
            if (reason) SYS_LOG(dbg, "[dl]", "%s\n", reason);
            errSetLastError(code);
            return nullptr;
        }
    }

    dlerror();
    if (void* init = dlsym(handle, "dllInit"))
        reinterpret_cast<SYS_DllInit_t>(init)(SYS_DlLookup);
    else
        LogMissingSymbol("dllInit");

    if (!Register(handle, name)) {
        dlclose(handle);
        return nullptr;
    }
    SYS_LOG(dbg, "[dl]", "address: 0x%08x\n", (unsigned)(uintptr_t)handle);
    errClear();
    return handle;
}

// The address of a symbol of the library, or null (202 null handle, 10 null
// name, 14 no such symbol).
void* SYS_DlGetProc(void* handle, const char* name) {
    errClear();
    if (!handle) {
        errSetLastError(DL_BAD_HANDLE);
        return nullptr;
    }
    if (!name) {
        errSetLastError(SYS_ERR_ARGUMENT);
        return nullptr;
    }
    dlerror();
    void* address = dlsym(handle, name);
    if (!address) {
        LogMissingSymbol(name);
        errSetLastError(SYS_ERR_NO_ITEM);
    }
    return address;
}

// Gives back one open of the module with that handle; the last one
// unregisters it and frees the library. 0, or -1 (202 null or unknown
// handle, 203 the system refused to free it).
int SYS_DlClose(void* handle) {
    errClear();
    if (!handle) {
        errSetLastError(DL_BAD_HANDLE);
        return -1;
    }
    std::lock_guard<std::recursive_mutex> lock(dl_mutex);
    SYS_DlModule_t* found = nullptr;
    for (SYS_List_t* n = modules; n; n = n->next) {
        SYS_DlModule_t* m = (SYS_DlModule_t*)n->data;
        SYS_LOG(SYS_DbgModuleLevel(SYS_DBG_DL), "[dl]", "release: %s\n", m->name);
        if (m->handle == handle) {
            found = m;
            break;
        }
    }
    // A handle that was never handed out is not passed to the system: it
    // could be anything, and freeing it would crash rather than fail.
    if (!found) {
        errSetLastError(DL_BAD_HANDLE);
        return -1;
    }
    if (--found->opens > 0) return 0;
    modules = SYS_ListDelItem(modules, found);
    SYS_MemFree(&found->name);
    SYS_MemFree(&found);
    errClear();
    if (dlclose(handle) != 0) {
        errSetLastError(DL_FREE_ERROR);
        return -1;
    }
    return 0;
}

void SYS_DlDone() {
    std::lock_guard<std::recursive_mutex> lock(dl_mutex);
    for (SYS_List_t* n = modules; n; n = n->next) {
        SYS_DlModule_t* m = (SYS_DlModule_t*)n->data;
        SYS_MemFree(&m->name);
        SYS_MemFree(&m);
    }
    SYS_ListRemove(modules);
    modules = nullptr;
}

// The module list, newest first (nodes hold SYS_DlModule_t records).
SYS_List_t* SYS_DlGetList() {
    return modules;
}

// The framework function of that name, or null for a name not in the table.
void* SYS_DlLookup(const char* name) {
    if (!name) return nullptr;
    for (const Function& f : functions)
        if (strcmp(f.name, name) == 0) return f.address;
    return nullptr;
}
