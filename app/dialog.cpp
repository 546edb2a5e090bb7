// The dialog engine, the set-up dialog and the message box: the widget sets
// "cfg.xml" and "msgbox.xml" given meaning by the ids the program knows, and
// the modal loops that run them. See dialog.h.
//
// Both dialogs share one state word (0 running, 1 done, 2 abort) set by
// their handlers; the loops draw the set, handle its messages and sleep
// until the state changes. The handlers react to a key's release only, so a
// held Enter never starts anything, and to mouse events with the left
// button held, which the widgets pass on only while the pointer is inside
// them and they are enabled: a disabled resolution cannot be chosen.
#include "app/dialog.h"

#include <cstdio>
#include <cstdlib>

#include "app/demo_window.h"
#include "app/registry.h"
#include "base/sys.h"
#include "fr/fr.h"
#include "gl/gl.h"
#include "tm/tm.h"
#include "widget/widget.h"
#include "wm/wm.h"

namespace {

enum { STATE_RUNNING = 0, STATE_START = 1, STATE_ABORT = 2 };

// The modal loops rest this long between frames: a dialog has nothing to
// animate, and a loop that never sleeps keeps a core busy for nothing.
constexpr int kIdleMs = 10;

enum {
    ID_RES_FIRST = 101,
    ID_RES_LAST = 110,
    ID_QUALITY_HIGH = 115,
    ID_QUALITY_LOW = 117,
    ID_NOSOUND = 120,
    ID_VSYNC = 121,
    ID_WINDOWED = 122,
    ID_START = 1000,
    ID_QUIT = 23,
    ID_MESSAGE = 100,
    ID_OK = 23,
};

struct Resolution {
    int width, height;
};
const Resolution kResolutions[] = {{800, 600},   {1024, 768}, {1280, 720},  {1280, 800},
                                   {1280, 1024}, {1440, 900}, {1600, 1200}, {1680, 1050},
                                   {1920, 1080}, {1920, 1200}};

int s_started = 0;
WdgSet* s_messageSet = nullptr;
WdgSet* s_setupSet = nullptr;
SetupResults s_results = {0, 0, 0, -1, -1, 0, 0};
SetupModeSource s_modes = nullptr;

void Log(const char* format, int value) {
    char line[128];
    std::snprintf(line, sizeof line, format, value);
    SYS_LogLine(line);
}

bool IsRelease(const WmEvent* e, int code) {
    return e->kind == WMEV_KEY && e->key_action == WM_KEY_UP && e->key_code == code;
}

bool Confirms(const WmEvent* e) {
    return IsRelease(e, WMKEY_ENTER) || IsRelease(e, 92);
}

int SetupHandler(WdgWidget* widget, WmEvent* e) {
    if (e->kind == WMEV_WINDOW && e->window_action == WM_WINDOW_CLOSE) {
        s_results.state = STATE_ABORT;
        return 0;
    }
    if (e->kind == WMEV_KEY) {
        if (IsRelease(e, WMKEY_ESCAPE)) s_results.state = STATE_ABORT;
        if (Confirms(e)) s_results.state = STATE_START;
        return 0;
    }
    if (e->mouse_left != 1 || !widget) return 0;
    const int id = widget->id;
    if (id == ID_QUIT) s_results.state = STATE_ABORT;
    if (id >= ID_RES_FIRST && id <= ID_RES_LAST) {
        s_results.width = kResolutions[id - ID_RES_FIRST].width;
        s_results.height = kResolutions[id - ID_RES_FIRST].height;
    }
    // A click on a quality counts at once (the file's value is only the start).
    if (id >= ID_QUALITY_HIGH && id <= ID_QUALITY_LOW)
        s_results.textureQuality = id - ID_QUALITY_HIGH;
    if (id == ID_NOSOUND) s_results.soundOff = wdgGetValue(widget);
    if (id == ID_VSYNC) s_results.vsync = wdgGetValue(widget);
    if (id == ID_WINDOWED) s_results.fullscreen = wdgGetValue(widget) ? 0 : -1;
    if (id == ID_START) s_results.state = STATE_START;
    return 0;
}

int MessageHandler(WdgWidget* widget, WmEvent* e) {
    const bool close = (e->kind == WMEV_WINDOW && e->window_action == WM_WINDOW_CLOSE) ||
                       IsRelease(e, WMKEY_ESCAPE) || Confirms(e) ||
                       (e->kind == WMEV_MOUSE && e->mouse_left == 1 && widget &&
                        widget->id == ID_OK && widget->number == WDG_BUTTON);
    if (close) s_results.state = STATE_START;
    return 0;
}

WdgSet* LoadSet(const char* file, WdgCallback handler) {
    WdgSet* set = wdgLoad(1, file);
    if (set) wdgSetCallback(set, handler);
    errClear();
    return set;
}

bool HasWindow(WdgSet* set) {
    WdgWidget* window = wdgWindow(set);
    errClear();
    return window && window->window;
}

// Enables the resolutions the display offers at 32 bits.
void OfferModes(WdgSet* set) {
    for (int id = ID_RES_FIRST; id <= ID_RES_LAST; ++id) {
        WdgWidget* w = wdgFind(set, id);
        wdgDisable(w);
        wdgSetTextColor(w, 100, 100, 100, 255);
    }
    SYS_List_t* modes = s_modes ? s_modes() : wmGetVideoModes();
    if (!modes) {
        SYS_LogLine("[cfg] ! no available video modes?");
        errClear();
        return;
    }
    SYS_LogLine("[cfg] yep.");
    for (SYS_List_t* n = modes; n; n = n->next) {
        const WmVideoMode* m = static_cast<const WmVideoMode*>(n->data);
        if (m->bits != 32) continue;
        char line[96];
        std::snprintf(line, sizeof line, "[cfg] - %dx%d %dbits", m->width, m->height, m->bits);
        SYS_LogLine(line);
        for (int i = 0; i < ID_RES_LAST - ID_RES_FIRST + 1; ++i) {
            if (kResolutions[i].width != m->width || kResolutions[i].height != m->height) continue;
            WdgWidget* w = wdgFind(set, ID_RES_FIRST + i);
            wdgEnable(w);
            wdgSetTextColor(w, 228, 228, 228, 255);
        }
    }
    for (SYS_List_t* n = modes; n; n = n->next)
        SYS_MemFree(&n->data);
    SYS_ListRemove(modes);
    errClear();
}

int Value(WdgSet* set, int id) {
    const int v = wdgGetValue(wdgFind(set, id));
    errClear();
    return v < 0 ? 0 : v;
}

// The option widgets' initial states; "windowed" and "nosound" tick theirs.
void ReadOptions(WdgSet* set) {
    const struct {
        int id;
        const char* word;
    } kSwitches[] = {{ID_WINDOWED, "windowed"}, {ID_NOSOUND, "nosound"}};
    for (const auto& s : kSwitches) {
        WdgWidget* box = wdgFind(set, s.id);
        if (box && SYS_CfgGet(s.word, 0)) box->int_value = 1;
    }
    s_results.soundOff = Value(set, ID_NOSOUND);
    s_results.vsync = Value(set, ID_VSYNC);
    s_results.fullscreen = Value(set, ID_WINDOWED) ? 0 : -1;
    for (int id = ID_QUALITY_HIGH; id <= ID_QUALITY_LOW; ++id)
        if (Value(set, id) == 1) s_results.textureQuality = id - ID_QUALITY_HIGH;
    errClear();
}

// Drains the GL error queue into the log.
void LogGLErrors() {
    if (!glGetError) return;
    for (GLenum error = glGetError(); error != GL_NO_ERROR; error = glGetError()) {
        const GLubyte* text = gluErrorString ? gluErrorString(error) : nullptr;
        SYS_LogLine(text ? reinterpret_cast<const char*>(text) : "unknown GL error");
    }
}

void RunSetupLoop(WdgSet* set) {
    if (!HasWindow(set))
        DemoErrorBox("Unable to show the set-up dialog: cfg.xml has no WINDOW element.");
    wdgShow(set);
    s_results.state = STATE_RUNNING;
    for (;;) {
        wdgProcess(set);
        if (s_results.state == STATE_ABORT) {
            std::fflush(nullptr);
            std::exit(0);
        }
        if (s_results.state == STATE_START) break;
        SYS_Sleep(kIdleMs);
        LogGLErrors();
    }
    wdgHide(set);
    wmProcessMessages();
}

void LogResults() {
    Log("[cfg] width: %d", s_results.width);
    Log("[cfg] height: %d", s_results.height);
    SYS_LogLine(s_results.fullscreen ? "[cfg] windowed: false" : "[cfg] windowed: true");
    SYS_LogLine(s_results.vsync ? "[cfg] vsync on" : "[cfg] vsync off");
    SYS_LogLine(s_results.soundOff ? "[cfg] nosound" : "[cfg] sound on");
    static const char* kQuality[] = {"[cfg] texture quality high", "[cfg] texture quality medium",
                                     "[cfg] texture quality low"};
    SYS_LogLine(kQuality[s_results.textureQuality >= 0 && s_results.textureQuality <= 2
                             ? s_results.textureQuality
                             : 2]);
}

} // namespace

int DialogEngineStart(void) {
    if (s_started) return 0;
    GL_FrameworkLoad();
    GLU_FrameworkLoad();
    const int fonts = ftInit();
    tmInit();
    txOptions(TX_OPT_ORDER, 1);
    if (fonts != 0 || wdgInit() != 0) DemoErrorBox("Unable to initialize dialog engine.");
    if (!s_messageSet) s_messageSet = LoadSet("msgbox.xml", MessageHandler);
    s_started = 1;
    // From now on a fatal error shows in the message box.
    DemoSetFatalBox(DialogMessageBox);
    errClear();
    return 0;
}

int DialogEngineStarted(void) {
    return s_started;
}

int SetupDialog(void) {
    DialogEngineStart();
    if (!s_setupSet) s_setupSet = LoadSet("cfg.xml", SetupHandler);
    OfferModes(s_setupSet);
    s_results.width = 800;
    s_results.height = 600;
    s_results.fullscreen = -1;
    ReadOptions(s_setupSet);
    if (!SYS_CfgGet("default", 0)) RunSetupLoop(s_setupSet);
    if (s_results.fullscreen == 0) {
        s_results.width = 1024;
        s_results.height = 576;
    }
    LogResults();
    return 0;
}

const SetupResults* SetupGetResults(void) {
    return &s_results;
}

int SetupDialogProc(int* width, int* height, int* fullscreen, int* vsync) {
    if (DemoBatch()) {
        DemoSetupDefaults(width, height, fullscreen, vsync);
        s_results.width = *width;
        s_results.height = *height;
        s_results.fullscreen = *fullscreen;
        s_results.vsync = *vsync;
        s_results.soundOff = SYS_CfgGet("nosound", 0) ? 1 : 0;
        return 0;
    }
    if (SetupDialog() != 0) return 1;
    *width = s_results.width;
    *height = s_results.height;
    *fullscreen = s_results.fullscreen;
    *vsync = s_results.vsync;
    return 0;
}

int DialogMessageBox(const char* text) {
    if (DialogEngineStart() != 0 || !HasWindow(s_messageSet)) return -1;
    wdgSetText(wdgFind(s_messageSet, ID_MESSAGE), text ? text : "");
    wdgShow(s_messageSet);
    s_results.state = STATE_RUNNING;
    while (s_results.state != STATE_START) {
        wdgProcess(s_messageSet);
        SYS_Sleep(kIdleMs);
    }
    wdgHide(s_messageSet);
    wmProcessMessages();
    errClear();
    return 0;
}

void SetupSetModeSource(SetupModeSource source) {
    s_modes = source;
}
