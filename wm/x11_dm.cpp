// Display modes on X through RandR (1.2 and later): the primary output's
// modes, switching its CRTC to another mode, and putting the desktop mode
// back.
//
// The primary output is the one RandR names primary, or else the first
// connected output that drives a CRTC. A mode's rate is its dot clock over
// the total pixels of a frame. X has one depth per screen, so a mode's bits
// per pixel are always the screen's (32 on a 24-bit depth) and a request for
// other bits switches size and rate only.
//
// A switch saves the CRTC's configuration once (mode, position, rotation,
// outputs, and the screen size if the new mode needs a larger screen) and
// arms the exit guard with the restore; dmDone fires it early. The restore
// runs on the guard's own connection.
#include <X11/extensions/Xrandr.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "base/sys.h"
#include "wm/x11_internal.h"

namespace {

struct SavedMode {
    bool valid;
    RRCrtc crtc;
    RRMode mode;
    int x, y;
    Rotation rotation;
    std::vector<RROutput> outputs;
    bool screenGrown;
    int screenWidth, screenHeight, screenMmWidth, screenMmHeight;
};
SavedMode s_saved;

// The primary output and its CRTC, fetched together and released together.
struct Primary {
    XRRScreenResources* res = nullptr;
    XRROutputInfo* output = nullptr;
    XRRCrtcInfo* crtc = nullptr;
    RRCrtc crtcId = 0;

    ~Primary() {
        if (crtc) XRRFreeCrtcInfo(crtc);
        if (output) XRRFreeOutputInfo(output);
        if (res) XRRFreeScreenResources(res);
    }
};

bool HasRandr(Display* dpy) {
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XRRQueryExtension(dpy, &event, &error)) return false;
    if (!XRRQueryVersion(dpy, &major, &minor)) return false;
    return major > 1 || (major == 1 && minor >= 2);
}

bool OpenPrimary(Display* dpy, Primary& p) {
    if (!dpy || !HasRandr(dpy)) return false;
    Window root = DefaultRootWindow(dpy);
    p.res = XRRGetScreenResourcesCurrent(dpy, root);
    if (!p.res) return false;
    RROutput primary = XRRGetOutputPrimary(dpy, root);
    auto take = [&](RROutput id) {
        XRROutputInfo* info = XRRGetOutputInfo(dpy, p.res, id);
        if (info && info->connection == RR_Connected && info->crtc) {
            p.output = info;
            p.crtcId = info->crtc;
            return true;
        }
        if (info) XRRFreeOutputInfo(info);
        return false;
    };
    if (!(primary && take(primary))) {
        for (int i = 0; i < p.res->noutput && !p.output; ++i)
            take(p.res->outputs[i]);
    }
    if (!p.output) return false;
    p.crtc = XRRGetCrtcInfo(dpy, p.res, p.crtcId);
    return p.crtc != nullptr;
}

const XRRModeInfo* FindMode(const XRRScreenResources* res, RRMode id) {
    for (int i = 0; i < res->nmode; ++i)
        if (res->modes[i].id == id) return &res->modes[i];
    return nullptr;
}

float Rate(const XRRModeInfo& mode) {
    double lines = mode.vTotal;
    if (mode.modeFlags & RR_DoubleScan) lines *= 2;
    if (mode.modeFlags & RR_Interlace) lines /= 2;
    if (!mode.hTotal || lines <= 0) return 0.0f;
    return static_cast<float>(mode.dotClock / (mode.hTotal * lines));
}

int ScreenBits(Display* dpy) {
    const int depth = DefaultDepth(dpy, DefaultScreen(dpy));
    int count = 0, bits = depth;
    XPixmapFormatValues* formats = XListPixmapFormats(dpy, &count);
    for (int i = 0; formats && i < count; ++i)
        if (formats[i].depth == depth) bits = formats[i].bits_per_pixel;
    if (formats) XFree(formats);
    return bits;
}

void WriteSignalNote(int sig) {
    char line[64] = "[wm][dm] desktop mode restored (signal ";
    size_t n = 0;
    while (line[n])
        ++n;
    char digits[8];
    int d = 0;
    for (int v = sig; v > 0 && d < 7; v /= 10)
        digits[d++] = static_cast<char>('0' + v % 10);
    while (d > 0 && n < sizeof line - 4)
        line[n++] = digits[--d];
    line[n++] = ')';
    line[n++] = '.';
    line[n++] = '\n';
    ssize_t ignored = write(STDERR_FILENO, line, n);
    (void)ignored;
}

// Runs at dmDone, at exit or from a signal, on the guard's connection.
void RestoreOn(void* display) {
    Display* dpy = static_cast<Display*>(display);
    if (!s_saved.valid || !dpy) return;
    XRRScreenResources* res = XRRGetScreenResourcesCurrent(dpy, DefaultRootWindow(dpy));
    if (res) {
        XRRSetCrtcConfig(dpy, res, s_saved.crtc, CurrentTime, s_saved.x, s_saved.y, s_saved.mode,
                         s_saved.rotation, s_saved.outputs.data(),
                         static_cast<int>(s_saved.outputs.size()));
        XRRFreeScreenResources(res);
    }
    if (s_saved.screenGrown)
        XRRSetScreenSize(dpy, DefaultRootWindow(dpy), s_saved.screenWidth, s_saved.screenHeight,
                         s_saved.screenMmWidth, s_saved.screenMmHeight);
    XSync(dpy, False);
    s_saved.valid = false;
    if (const int sig = wmInSignalX11())
        WriteSignalNote(sig);
    else
        SYS_LOG(SYS_DBG_LEVEL_INFO, "[wm][dm]", "desktop mode restored.\n");
}

} // namespace

void dmReadDesktopX11(WmDesktop* desktop, float* rate) {
    Display* dpy = wmDisplayX11();
    *desktop = WmDesktop{0, 0, 0, 0};
    *rate = 0.0f;
    if (!dpy) return;
    const int screen = DefaultScreen(dpy);
    desktop->width = DisplayWidth(dpy, screen);
    desktop->height = DisplayHeight(dpy, screen);
    desktop->bits = ScreenBits(dpy);
    Primary p;
    if (OpenPrimary(dpy, p)) {
        desktop->width = static_cast<int>(p.crtc->width);
        desktop->height = static_cast<int>(p.crtc->height);
        if (const XRRModeInfo* mode = FindMode(p.res, p.crtc->mode)) *rate = Rate(*mode);
    }
    desktop->hz = static_cast<int>(*rate);
}

int dmListModesX11(void (*add)(void* list, int width, int height, int bits, float hz), void* list) {
    Display* dpy = wmDisplayX11();
    Primary p;
    if (!OpenPrimary(dpy, p)) return 0;
    const int bits = ScreenBits(dpy);
    int count = 0;
    for (int i = 0; i < p.output->nmode; ++i) {
        const XRRModeInfo* mode = FindMode(p.res, p.output->modes[i]);
        if (!mode) continue;
        add(list, static_cast<int>(mode->width), static_cast<int>(mode->height), bits, Rate(*mode));
        ++count;
    }
    return count;
}

int dmOutputSizeX11(int* width, int* height) {
    Primary p;
    if (!OpenPrimary(wmDisplayX11(), p)) return 0;
    *width = static_cast<int>(p.crtc->width);
    *height = static_cast<int>(p.crtc->height);
    return 1;
}

int dmSwitchX11(int width, int height, int bits, int hz) {
    Display* dpy = wmDisplayX11();
    Primary p;
    if (!OpenPrimary(dpy, p)) return -1;
    if (bits != ScreenBits(dpy))
        SYS_LOG(SYS_DBG_LEVEL_INFO, "[wm][dm]", " - %d bits requested, the screen keeps its %d.\n",
                bits, ScreenBits(dpy));

    // The mode in use wins when it fits, so asking again for the current size
    // changes nothing on the screen.
    auto fits = [&](const XRRModeInfo* m) {
        return m && static_cast<int>(m->width) == width && static_cast<int>(m->height) == height &&
               (hz == 0 || static_cast<int>(Rate(*m)) == hz);
    };
    RRMode chosen = 0;
    const XRRModeInfo* chosenInfo = nullptr;
    if (fits(FindMode(p.res, p.crtc->mode))) {
        chosen = p.crtc->mode;
        chosenInfo = FindMode(p.res, chosen);
    }
    for (int i = 0; i < p.output->nmode && !chosen; ++i) {
        const XRRModeInfo* m = FindMode(p.res, p.output->modes[i]);
        if (fits(m)) {
            chosen = m->id;
            chosenInfo = m;
        }
    }
    if (!chosen) return -1;

    const bool first = !s_saved.valid;
    if (first) {
        s_saved.crtc = p.crtcId;
        s_saved.mode = p.crtc->mode;
        s_saved.x = p.crtc->x;
        s_saved.y = p.crtc->y;
        s_saved.rotation = p.crtc->rotation;
        s_saved.outputs.assign(p.crtc->outputs, p.crtc->outputs + p.crtc->noutput);
        s_saved.screenGrown = false;
        const int screen = DefaultScreen(dpy);
        s_saved.screenWidth = DisplayWidth(dpy, screen);
        s_saved.screenHeight = DisplayHeight(dpy, screen);
        s_saved.screenMmWidth = DisplayWidthMM(dpy, screen);
        s_saved.screenMmHeight = DisplayHeightMM(dpy, screen);
    }

    const int needWidth = p.crtc->x + static_cast<int>(chosenInfo->width);
    const int needHeight = p.crtc->y + static_cast<int>(chosenInfo->height);
    const int screen = DefaultScreen(dpy);
    wmTrapBeginX11();
    if (needWidth > DisplayWidth(dpy, screen) || needHeight > DisplayHeight(dpy, screen)) {
        const int w = std::max(needWidth, DisplayWidth(dpy, screen));
        const int h = std::max(needHeight, DisplayHeight(dpy, screen));
        XRRSetScreenSize(dpy, DefaultRootWindow(dpy), w, h,
                         DisplayWidthMM(dpy, screen) * w / DisplayWidth(dpy, screen),
                         DisplayHeightMM(dpy, screen) * h / DisplayHeight(dpy, screen));
        s_saved.screenGrown = true;
    }
    const Status status =
        XRRSetCrtcConfig(dpy, p.res, p.crtcId, CurrentTime, p.crtc->x, p.crtc->y, chosen,
                         p.crtc->rotation, p.crtc->outputs, p.crtc->noutput);
    const int error = wmTrapEndX11();
    s_saved.valid = true;
    if (status != RRSetConfigSuccess || error != 0) {
        // Nothing changed unless the screen was grown; the restore puts that back.
        if (first && !s_saved.screenGrown) s_saved.valid = false;
        if (s_saved.valid) wmGuardArmX11(0, RestoreOn);
        return -1;
    }
    wmGuardArmX11(0, RestoreOn);
    return 0;
}

void dmRestoreX11(void) {
    wmGuardFireX11(0);
}
