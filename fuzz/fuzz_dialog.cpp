// The set-up dialog's widget set as the demo reads it: the input is a
// "cfg.xml" beside the two font files the shipped sets name, loaded through
// the virtual file system with the dialog engine started as the demo starts
// it (window manager, framework GL tables, font renderer, texture manager,
// R,G,B channel order). The set is shown, so its window, GL context, textures
// and text images are made; it is drawn, given a pointer that crosses it with
// the left button held, a Tab and a Space, hidden and unloaded.
//
// It needs an X display (scripts/with-display.sh gives one). Without one the
// window manager does not start and only the reading is exercised: the
// WINDOW element then fails like any window that cannot be made.
//
// Every input runs whole; what bounds a run is the widget system's own
// limits (window by the desktop, text images by a budget, widgets by count
// and nesting, font sizes), so a file that could make the dialog take
// gigabytes or minutes is a finding here.
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "fr/fr.h"
#include "fuzz/fuzz_util.h"
#include "gl/gl.h"
#include "tl/tl.h"
#include "tm/tm.h"
#include "widget/widget.h"
#include "wm/wm.h"

namespace {

constexpr size_t kMaxInput = 64 << 10;
bool s_windows = false;

// The faces the shipped sets name, under those names, beside the input.
void PlaceFonts() {
    const char* kFaces[] = {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf"};
    for (const char* face : kFaces) {
        std::error_code ignored;
        std::filesystem::copy_file(std::string("/usr/share/fonts/truetype/dejavu/") + face,
                                   fuzz::ScratchDir() + "/" + face,
                                   std::filesystem::copy_options::overwrite_existing, ignored);
    }
}

void Start() {
    PlaceFonts();
    s_windows = wmInit() == 0;
    if (s_windows) {
        GL_FrameworkLoad();
        GLU_FrameworkLoad();
    }
    ftInit();
    tmInit();
    txOptions(TX_OPT_ORDER, 1);
    wdgInit();
    errClear();
}

// An event as the window manager would hand it to the set's window.
void Send(WdgWidget* window, WmEvent e) {
    e.window = window->window;
    if (window->window && window->window->callback) window->window->callback(&e);
}

void Exercise(WdgSet* set) {
    WdgWidget* window = wdgWindow(set);
    errClear();
    if (!window || !window->window || !s_windows) return;
    wdgShow(set);
    WmEvent e;
    std::memset(&e, 0, sizeof e);
    e.kind = WMEV_MOUSE;
    e.mouse_action = WM_MOUSE_LEFT_DOWN;
    e.mouse_left = 1;
    // A diagonal across the window, button held: every interactive widget
    // on the way is hovered, pressed and toggled.
    for (int step = 0; step <= 8; ++step) {
        e.mouse_x = window->width * step / 8;
        e.mouse_y = window->height * step / 8;
        Send(window, e);
    }
    e.mouse_action = WM_MOUSE_LEFT_UP;
    e.mouse_left = 0;
    Send(window, e);
    std::memset(&e, 0, sizeof e);
    e.kind = WMEV_KEY;
    for (int key : {WMKEY_TAB, WMKEY_SPACE}) {
        e.key_code = key;
        e.key_action = WM_KEY_DOWN;
        Send(window, e);
        e.key_action = WM_KEY_UP;
        Send(window, e);
    }
    wdgDraw(set);
    wdgHide(set);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > kMaxInput) return 0;
    fuzz::StartOnce(Start);
    fuzz::WriteInput("cfg.xml", data, size);
    // Relative names in the set resolve where the input lies, as loose
    // files beside the program do; the caller's folder is back afterwards.
    char here[4096];
    if (!getcwd(here, sizeof here) || chdir(fuzz::ScratchDir().c_str()) != 0) std::abort();
    if (WdgSet* set = wdgLoad(1, "cfg.xml")) {
        Exercise(set);
        wdgUnload(set);
    }
    errClear();
    if (chdir(here) != 0) std::abort();
    return 0;
}
