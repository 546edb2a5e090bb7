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
//
// The dialog opens on a resolution it can start: 800 x 600 where the display
// offers it, else the desktop's own mode, else the largest mode offered
// (with none offered, the desktop's size, which needs no switch). The
// chosen resolution wears the start button's orange frame and holds the
// keyboard focus from the start, so what Enter starts is plain to see; the
// ticks of the check boxes and radio buttons are drawn in the same orange.
#include "app/dialog.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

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

constexpr int kResolutionCount = ID_RES_LAST - ID_RES_FIRST + 1;
// Text of the resolutions the display does not offer: dimmer than the
// offered ones, still readable on the buttons' dark fill.
constexpr unsigned kDisabledGrey = 132;
// The frame of the chosen resolution (the start button's outline colour).
constexpr float kChosenFrame[4] = {0xF2 / 255.0f, 0x6A / 255.0f, 0x1B / 255.0f, 1.0f};
// The file's frame colours of each resolution button, kept to put back.
struct ButtonFrame {
    bool saved = false;
    float top[4], bottom[4], left[4], right[4];
};
ButtonFrame s_frames[kResolutionCount];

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

void SetFrame(WdgWidget* w, const float* top, const float* bottom, const float* left,
              const float* right) {
    std::memcpy(w->style.border_top, top, sizeof w->style.border_top);
    std::memcpy(w->style.border_bottom, bottom, sizeof w->style.border_bottom);
    std::memcpy(w->style.border_left, left, sizeof w->style.border_left);
    std::memcpy(w->style.border_right, right, sizeof w->style.border_right);
}

// Marks the resolution of s_results: the orange frame on its button, the
// file's frame on the others.
void MarkChosenResolution(WdgSet* set) {
    for (int i = 0; i < kResolutionCount; ++i) {
        WdgWidget* w = wdgFind(set, ID_RES_FIRST + i);
        if (!w) continue;
        ButtonFrame& f = s_frames[i];
        if (!f.saved) {
            std::memcpy(f.top, w->style.border_top, sizeof f.top);
            std::memcpy(f.bottom, w->style.border_bottom, sizeof f.bottom);
            std::memcpy(f.left, w->style.border_left, sizeof f.left);
            std::memcpy(f.right, w->style.border_right, sizeof f.right);
            f.saved = true;
        }
        const bool chosen =
            kResolutions[i].width == s_results.width && kResolutions[i].height == s_results.height;
        if (chosen)
            SetFrame(w, kChosenFrame, kChosenFrame, kChosenFrame, kChosenFrame);
        else
            SetFrame(w, f.top, f.bottom, f.left, f.right);
    }
    errClear();
}

// The file's toggles draw their box and tick in the frame grey, which
// hardly shows on their fill: the accent makes the ticked state plain.
void AccentToggles(WdgSet* set) {
    const int kToggles[] = {ID_QUALITY_HIGH, ID_QUALITY_HIGH + 1, ID_QUALITY_LOW, ID_NOSOUND,
                            ID_VSYNC,        ID_WINDOWED};
    for (int id : kToggles)
        if (WdgWidget* w = wdgFind(set, id)) wdgSetForegroundColor(w, 0xF2, 0x6A, 0x1B, 255);
    errClear();
}

// The index of the resolution button of width x height, or -1.
int ResolutionIndex(int width, int height) {
    for (int i = 0; i < kResolutionCount; ++i)
        if (kResolutions[i].width == width && kResolutions[i].height == height) return i;
    return -1;
}

bool Offered(WdgSet* set, int index) {
    WdgWidget* w = index >= 0 ? wdgFind(set, ID_RES_FIRST + index) : nullptr;
    errClear();
    return w && !w->disabled;
}

// The resolution the dialog opens on (see the top of the file).
void PreselectResolution(WdgSet* set) {
    int chosen = ResolutionIndex(s_results.width, s_results.height);
    if (!Offered(set, chosen)) {
        chosen = ResolutionIndex((int)wmOptions(nullptr, WMOPT_DESKTOP_WIDTH, 0),
                                 (int)wmOptions(nullptr, WMOPT_DESKTOP_HEIGHT, 0));
        errClear();
    }
    if (!Offered(set, chosen)) {
        chosen = -1;
        for (int i = 0; i < kResolutionCount; ++i) {
            if (!Offered(set, i)) continue;
            const long long area = (long long)kResolutions[i].width * kResolutions[i].height;
            if (chosen < 0 ||
                area > (long long)kResolutions[chosen].width * kResolutions[chosen].height)
                chosen = i;
        }
    }
    if (chosen >= 0) {
        s_results.width = kResolutions[chosen].width;
        s_results.height = kResolutions[chosen].height;
    } else {
        // Nothing offered (a display without mode switching): the screen as
        // it is, which needs no switch, rather than a mode it refuses.
        const int width = (int)wmOptions(nullptr, WMOPT_DESKTOP_WIDTH, 0);
        const int height = (int)wmOptions(nullptr, WMOPT_DESKTOP_HEIGHT, 0);
        errClear();
        if (width > 0 && height > 0) {
            s_results.width = width;
            s_results.height = height;
        }
    }
    // The focus ring shows from the start: on the chosen resolution, or on
    // start when none can be chosen.
    WdgWidget* focus = wdgFind(set, chosen >= 0 ? ID_RES_FIRST + chosen : ID_START);
    for (int i = 0; i < kResolutionCount; ++i)
        if (WdgWidget* w = wdgFind(set, ID_RES_FIRST + i)) w->focused = 0;
    if (WdgWidget* start = wdgFind(set, ID_START)) start->focused = 0;
    if (focus) focus->focused = 1;
    errClear();
    MarkChosenResolution(set);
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
    if (id >= ID_RES_FIRST && id <= ID_RES_LAST && !widget->disabled) {
        s_results.width = kResolutions[id - ID_RES_FIRST].width;
        s_results.height = kResolutions[id - ID_RES_FIRST].height;
        MarkChosenResolution(widget->set);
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
        wdgSetTextColor(w, kDisabledGrey, kDisabledGrey, kDisabledGrey, 255);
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

int s_shown = 0; // the set-up dialog was on screen

void RunSetupLoop(WdgSet* set) {
    if (!HasWindow(set))
        DemoErrorBox("Unable to show the set-up dialog: cfg.xml has no WINDOW element.");
    s_shown = 1;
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
    AccentToggles(s_setupSet);
    s_results.width = 800;
    s_results.height = 600;
    s_results.fullscreen = -1;
    PreselectResolution(s_setupSet);
    ReadOptions(s_setupSet);
    if (!SYS_CfgGet("default", 0)) RunSetupLoop(s_setupSet);
    if (s_results.fullscreen == 0) {
        s_results.width = 1024;
        s_results.height = 576;
    }
    LogResults();
    return 0;
}

int SetupDialogShown(void) {
    return s_shown;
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
