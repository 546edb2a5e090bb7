// Display modes, the platform-neutral part: the desktop mode read at start,
// the rule that asking for the desktop's own mode changes nothing, the
// mode-changed flag and the list of modes handed to the set-up dialog.
//
// The system side (x11_dm.cpp) lists and switches the modes of the primary
// output and puts the desktop mode back; because X keeps a changed mode after
// the process is gone, it also arms the exit guard that restores it on every
// way the process can end.
#include "base/sys.h"
#include "wm/wm_internal.h"

namespace {
int s_changed = 0;

void AddMode(void* list, int width, int height, int bits, float hz) {
    SYS_List_t** head = static_cast<SYS_List_t**>(list);
    WmVideoMode* mode =
        static_cast<WmVideoMode*>(SYS_MemGet(sizeof(WmVideoMode), "wmGetVideoModes"));
    if (!mode) return;
    mode->width = width;
    mode->height = height;
    mode->bits = bits;
    mode->hz = hz;
    SYS_List_t* grown = SYS_ListAddLast(*head, mode);
    if (grown)
        *head = grown;
    else
        SYS_MemFree(&mode);
}
} // namespace

int dmInit(void) {
    WmDesktop& desktop = wm_Desktop();
    float rate = 0.0f;
    if (!wm_Offscreen()) dmReadDesktopX11(&desktop, &rate);
    SYS_LOG(SYS_DBG_LEVEL_INFO, "[wm][dm]", "Screen size: %dx%d %.2fHz %dbits\n", desktop.width,
            desktop.height, (double)rate, desktop.bits);
    return 0;
}

SYS_List_t* wmGetVideoModes(void) {
    errClear();
    SYS_List_t* list = nullptr;
    if (!wm_Offscreen()) dmListModesX11(AddMode, &list);
    return list;
}

int wmSetVideoMode(int width, int height, int bits, float hz) {
    errClear();
    const WmDesktop& desktop = wm_Desktop();
    if (width == desktop.width && height == desktop.height && bits == desktop.bits &&
        static_cast<float>(desktop.hz) == hz)
        return 0;
    SYS_LOG(SYS_DBG_LEVEL_INFO, "[wm][dm]", "switch to %dx%d (%.2fHz) %d bits\n", width, height,
            (double)hz, bits);
    const int wholeHz = hz != 0.0f ? static_cast<int>(hz) : 0;
    if (wm_Offscreen() || dmSwitchX11(width, height, bits, wholeHz) != 0) {
        SYS_LOG(SYS_DBG_LEVEL_INFO, "[wm][dm]", " ! unable to switch to requested mode.\n");
        errSetLastError(WM_ERR_MODE);
        return -1;
    }
    s_changed = 1;
    return 0;
}

void dmDone(void) {
    if (!s_changed) return;
    dmRestoreX11();
    s_changed = 0;
}

int dmModeChanged(void) {
    return s_changed;
}
