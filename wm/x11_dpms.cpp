// Screen saver and monitor power-off on X: the MIT-SCREEN-SAVER extension's
// suspension for the screen saver, and DPMS (libXext) for power-off.
//
// dpmsInit asks whether each is there and on; only a setting whose query
// succeeded is ever touched. Suspending the screen saver lasts as long as our
// connection, but a DPMS change is server-wide and would outlive the process,
// so switching DPMS off also arms the exit guard to switch it back on.
#include "wm/x11_internal.h"

#include <X11/extensions/dpms.h>
#include <X11/extensions/scrnsaver.h>

#include "base/sys.h"

namespace {
struct Setting {
    int queried; // 1 when the query at start-up succeeded
    int value;   // what it found: 1 on
};
Setting s_saver = {0, 0};
Setting s_dpms = {0, 0};

void DpmsBackOn(void* display) {
    Display* dpy = static_cast<Display*>(display);
    DPMSEnable(dpy);
    XSync(dpy, False);
}
} // namespace

int dpmsInit(void) {
    s_saver = {0, 0};
    s_dpms = {0, 0};
    Display* dpy = wmDisplayX11();
    int event = 0, error = 0;
    if (dpy && XScreenSaverQueryExtension(dpy, &event, &error)) {
        int timeout = 0, interval = 0, blanking = 0, exposures = 0;
        XGetScreenSaver(dpy, &timeout, &interval, &blanking, &exposures);
        s_saver = {1, timeout > 0 ? 1 : 0};
    }
    if (dpy && DPMSQueryExtension(dpy, &event, &error) && DPMSCapable(dpy)) {
        CARD16 level = 0;
        BOOL state = False;
        if (DPMSInfo(dpy, &level, &state)) s_dpms = {1, state ? 1 : 0};
    }
    SYS_LOG(SYS_DBG_LEVEL_INFO, "[wm][dpms]", "ScreenSaver: %d (%d)\n", s_saver.queried,
            s_saver.value);
    SYS_LOG(SYS_DBG_LEVEL_INFO, "[wm][dpms]", "DPMS: %d (%d)\n", s_dpms.queried, s_dpms.value);
    return 0;
}

int dpmsEnable(int on) {
    SYS_LOG(SYS_DBG_LEVEL_INFO, "[wm][dpms]", "ScreenSaver & DPMS %s.\n",
            on ? "enabled" : "disabled");
    Display* dpy = wmDisplayX11();
    if (!dpy) return 0;
    if (s_saver.queried) XScreenSaverSuspend(dpy, on ? False : True);
    if (s_dpms.queried) {
        if (on) {
            DPMSEnable(dpy);
            wmGuardDisarmX11(1);
        } else {
            DPMSDisable(dpy);
            if (s_dpms.value) wmGuardArmX11(1, DpmsBackOn);
        }
    }
    XFlush(dpy);
    return 0;
}

int dpmsDone(void) {
    Display* dpy = wmDisplayX11();
    if (!dpy) return 0;
    if (s_saver.queried) XScreenSaverSuspend(dpy, False);
    if (s_dpms.queried) {
        if (s_dpms.value)
            DPMSEnable(dpy);
        else
            DPMSDisable(dpy);
        wmGuardDisarmX11(1);
    }
    XFlush(dpy);
    return 0;
}
