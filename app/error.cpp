// The error callback and the fatal stop; see error.h and demo.h.
#include "app/error.h"

#include <cstdio>
#include <cstring>

#include "app/demo.h"
#include "app/demo_window.h"
#include "app/registry.h"
#include "wm/wm.h"

namespace {
unsigned char g_fatal = 0;
}

void DemoErrorModuleStart() {
    errSetCallback(DemoErrorCallback);
    errSetFatalHook(DemoErrorBox);
}

int DemoFatalFlag() {
    return g_fatal;
}

void DemoErrorCallback(int code, const char* text) {
    if (g_fatal) return;
    // Raised before anything else: closing the window or showing the box may
    // report errors of its own, and those must not start a second shut-down.
    g_fatal = 1;
    char message[1024];
    errMessage(code, text, message, sizeof message);
    DemoCloseWindow();
    dmDone();
    DemoFatalMessage(message);
    SYS_LogLine(message);
    DemoRunExits(1);
}

void DemoFatal(const std::string& message) {
    DemoErrorBox(message.c_str());
    DemoRunExits(1); // the error box does not return; this only documents it
}
