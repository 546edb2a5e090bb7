// Last error and fatal failures.
//
// The last error is one process-wide slot, atomic so that any thread may set
// or take it; errSetLastErrorEx also hands a file name to the application's
// callback. Fatal failures of the modules above reach the application through
// its fatal hook, so no framework module needs to know how the application
// shows an error; without a hook they still end the process with the message
// in the log and on standard error.

#include "base/error.h"
#include "base/errcontext.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/log.h"

// ---- Module state -------------------------------------------------------------

namespace {

std::atomic<int> s_lastError{0};
std::atomic<errCallback_t> s_callback{nullptr};
std::atomic<errFatal_t> s_fatalHook{nullptr};
thread_local std::vector<std::string> t_context;

} // namespace

// ---- Public functions ---------------------------------------------------------

void errClear() {
    s_lastError.store(0, std::memory_order_relaxed);
}

void errSetLastError(int code) {
    s_lastError.store(code, std::memory_order_relaxed);
}

void errSetLastErrorEx(int code, const char* text) {
    s_lastError.store(code, std::memory_order_relaxed);
    errCallback_t callback = s_callback.load();
    if (text && callback) callback(code, text);
}

int errGetLastError() {
    return s_lastError.exchange(0, std::memory_order_relaxed);
}

errCallback_t errSetCallback(errCallback_t callback) {
    s_callback.store(callback);
    return callback;
}

const char* errMessage(int code, const char* text, char* buffer, int size) {
    const char* message = text ? text : "Unknown error.";
    if (code == SYS_ERR_NOT_FOUND || code == SYS_ERR_CREATE || code == SYS_ERR_READ ||
        code == SYS_ERR_UNSUPPORTED)
        std::snprintf(buffer, size, "File not found: %s.", message);
    else if (code == SYS_ERR_COMPRESS && text)
        std::snprintf(buffer, size,
                      "Damaged data: %s cannot be read, its compressed data is damaged or "
                      "cut short.",
                      message);
    else if (code == SYS_ERR_MEMORY && text)
        std::snprintf(buffer, size, "Out of memory while reading %s.", message);
    else
        std::snprintf(buffer, size, "%s", message);
    const std::string context = errContextText();
    if (!context.empty() && size > 0) {
        const size_t used = std::strlen(buffer);
        std::snprintf(buffer + used, (size_t)size - used, "\n%s.", context.c_str());
    }
    return buffer;
}

ErrContext::ErrContext(const std::string& text) {
    t_context.push_back(text);
}

ErrContext::~ErrContext() {
    t_context.pop_back();
}

std::string errContextText() {
    std::string text;
    for (auto it = t_context.rbegin(); it != t_context.rend(); ++it) {
        if (it->empty()) continue;
        text += text.empty() ? "asked for by " : ", ";
        text += *it;
    }
    return text;
}

errFatal_t errSetFatalHook(errFatal_t hook) {
    return s_fatalHook.exchange(hook);
}

void errFatal(const char* message) {
    if (!message) message = "";
    if (errFatal_t hook = s_fatalHook.load()) hook(message);
    SYS_LogLine(message);
    std::fprintf(stderr, "%s\n", message);
    std::fflush(stderr);
    std::exit(1);
}
