// The message box on X: a small dialog window with the caption as its
// title, the text and an OK button, drawn with the core X font.
//
// It opens a connection of its own, so it works before wmInit, after wmDone
// and while the demo window holds the module's connection, and it never
// touches the module's windows or event queue. The text is cut into lines at
// its line feeds and wrapped at spaces to keep the box narrow; the box sits
// in the middle of the screen, above everything else. It waits until the
// viewer closes it with Enter, Escape, the button or the close box.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "wm/wm.h"

namespace {

// The cut point is the last space at or before index 64, so a wrapped piece is at most 64
// characters, or exactly 64 when it is cut hard.
constexpr size_t kWrap = 64; // characters per line before wrapping at a space
constexpr int kMargin = 16;
constexpr int kButtonWidth = 80;
constexpr int kButtonHeight = 26;

// Splits at each line feed, then wraps each piece. Null or empty text gives one empty line, and a
// trailing line feed gives a trailing empty line. Example: a 70-character line whose last space
// before index 64 is at 60 becomes 60 characters plus the 9 after that space.
std::vector<std::string> Lines(const char* text) {
    std::vector<std::string> lines;
    std::string rest = text ? text : "";
    size_t start = 0;
    // The bound is <= rather than < so that text ending in a line feed still yields the empty line
    // after it.
    while (start <= rest.size()) {
        size_t end = rest.find('\n', start);
        std::string line =
            rest.substr(start, end == std::string::npos ? std::string::npos : end - start);
        while (line.size() > kWrap) {
            size_t cut = line.rfind(' ', kWrap);
            // A space only at index 0 would give an empty piece, so the line is cut hard at 64
            // instead.
            if (cut == std::string::npos || cut == 0) cut = kWrap;
            lines.push_back(line.substr(0, cut));
            // Drops the space at the cut so the next line does not start with it. A hard cut keeps
            // every character.
            line = line.substr(line[cut] == ' ' ? cut + 1 : cut);
        }
        lines.push_back(line);
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return lines;
}

struct Box {
    Display* dpy;
    Window window;
    GC gc;
    XFontStruct* font;
    std::vector<std::string> lines;
    int width, height, lineHeight;
    int buttonX, buttonY;

    // Without the font, 7 pixels per character is assumed, alongside the ascent of 10 and line
    // height of 14 used elsewhere.
    int TextWidth(const std::string& s) const {
        return font ? XTextWidth(font, s.c_str(), static_cast<int>(s.size()))
                    : static_cast<int>(s.size()) * 7;
    }

    // Repaints everything each time: a white fill, then the outline, text and button in black.
    void Draw() const {
        const int screen = DefaultScreen(dpy);
        XSetForeground(dpy, gc, WhitePixel(dpy, screen));
        XFillRectangle(dpy, window, gc, 0, 0, width, height);
        XSetForeground(dpy, gc, BlackPixel(dpy, screen));
        // An outline of its own, for desktops that draw no frame around it.
        XDrawRectangle(dpy, window, gc, 0, 0, width - 1, height - 1);
        // The baseline of line i is kMargin + ascent + i * lineHeight.
        const int ascent = font ? font->ascent : 10;
        for (size_t i = 0; i < lines.size(); ++i)
            XDrawString(dpy, window, gc, kMargin,
                        kMargin + ascent + static_cast<int>(i) * lineHeight, lines[i].c_str(),
                        static_cast<int>(lines[i].size()));
        XDrawRectangle(dpy, window, gc, buttonX, buttonY, kButtonWidth, kButtonHeight);
        const std::string ok = "OK";
        // Centres the label in the button. Its baseline is (26 + ascent) / 2 - 1 below the
        // button's top, e.g. 17 pixels for an ascent of 10.
        XDrawString(dpy, window, gc, buttonX + (kButtonWidth - TextWidth(ok)) / 2,
                    buttonY + (kButtonHeight + ascent) / 2 - 1, ok.c_str(), 2);
        XFlush(dpy);
    }

    // Both edges are inclusive, as XDrawRectangle covers width + 1 pixels.
    bool OnButton(int x, int y) const {
        return x >= buttonX && x <= buttonX + kButtonWidth && y >= buttonY &&
               y <= buttonY + kButtonHeight;
    }
};

} // namespace

// Blocks until the box is dismissed. Returns -1 when no display can be opened, otherwise 0.
int wmMessageBox(const char* text, const char* caption) {
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy) return -1;
    const int screen = DefaultScreen(dpy);
    Box box;
    box.dpy = dpy;
    box.font = XLoadQueryFont(dpy, "fixed");
    box.lines = Lines(text);
    box.lineHeight = box.font ? box.font->ascent + box.font->descent + 2 : 14;
    int textWidth = 0;
    for (const std::string& line : box.lines)
        textWidth = std::max(textWidth, box.TextWidth(line));
    // The box is at least 232 wide. Its height for 3 lines of 15 pixels is 16 + 45 + 16 + 26 + 16
    // = 119.
    box.width = std::max(textWidth, 200) + 2 * kMargin;
    box.height = kMargin + static_cast<int>(box.lines.size()) * box.lineHeight + kMargin +
                 kButtonHeight + kMargin;
    box.buttonX = (box.width - kButtonWidth) / 2;
    box.buttonY = box.height - kMargin - kButtonHeight;
    // Clamped at 0, so a box larger than the screen starts at its top-left corner.
    const int x = std::max(0, (DisplayWidth(dpy, screen) - box.width) / 2);
    const int y = std::max(0, (DisplayHeight(dpy, screen) - box.height) / 2);

    box.window = XCreateSimpleWindow(dpy, RootWindow(dpy, screen), x, y, box.width, box.height, 0,
                                     BlackPixel(dpy, screen), WhitePixel(dpy, screen));
    XSelectInput(dpy, box.window,
                 ExposureMask | KeyPressMask | ButtonPressMask | ButtonReleaseMask |
                     StructureNotifyMask);
    XStoreName(dpy, box.window, caption ? caption : "");
    // Registering WM_DELETE_WINDOW makes the close box send a ClientMessage, handled below,
    // instead of the window manager dropping the connection.
    Atom deleteWindow = XInternAtom(dpy, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(dpy, box.window, &deleteWindow, 1);
    Atom type = XInternAtom(dpy, "_NET_WM_WINDOW_TYPE", False);
    Atom dialog = XInternAtom(dpy, "_NET_WM_WINDOW_TYPE_DIALOG", False);
    XChangeProperty(dpy, box.window, type, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&dialog), 1);
    XSizeHints* hints = XAllocSizeHints();
    if (hints) {
        // Equal minimum and maximum sizes ask the window manager not to resize the box, whose
        // layout is computed once above.
        hints->flags = PPosition | PMinSize | PMaxSize;
        hints->x = x;
        hints->y = y;
        hints->min_width = hints->max_width = box.width;
        hints->min_height = hints->max_height = box.height;
        XSetWMNormalHints(dpy, box.window, hints);
        XFree(hints);
    }
    Atom pidAtom = XInternAtom(dpy, "_NET_WM_PID", False);
    long pid = static_cast<long>(getpid());
    XChangeProperty(dpy, box.window, pidAtom, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&pid), 1);
    XClassHint classHint;
    classHint.res_name = const_cast<char*>("varlings");
    classHint.res_class = const_cast<char*>("varlings");
    XSetClassHint(dpy, box.window, &classHint);
    box.gc = XCreateGC(dpy, box.window, 0, nullptr);
    if (box.font) XSetFont(dpy, box.gc, box.font->fid);
    XMapRaised(dpy, box.window);

    bool done = false;
    bool pressedOnButton = false;
    while (!done) {
        XEvent ev;
        XNextEvent(dpy, &ev);
        switch (ev.type) {
        case MapNotify:
            // Focus is requested only once the window is mapped, since X refuses focus for a
            // window that is not viewable.
            XSetInputFocus(dpy, box.window, RevertToParent, CurrentTime);
            break;
        case Expose:
            // A count of 0 marks the last Expose of a batch, so a burst of exposures costs one
            // redraw.
            if (ev.xexpose.count == 0) box.Draw();
            break;
        case KeyPress: {
            // Index 0 takes the unshifted keysym, so Shift or Caps Lock do not change which keys
            // close the box.
            const KeySym sym = XLookupKeysym(&ev.xkey, 0);
            if (sym == XK_Return || sym == XK_KP_Enter || sym == XK_Escape) done = true;
            break;
        }
        case ButtonPress:
            // A click counts only when button 1 is both pressed and released over the button.
            // Releasing elsewhere cancels it.
            pressedOnButton =
                ev.xbutton.button == Button1 && box.OnButton(ev.xbutton.x, ev.xbutton.y);
            break;
        case ButtonRelease:
            if (pressedOnButton && ev.xbutton.button == Button1 &&
                box.OnButton(ev.xbutton.x, ev.xbutton.y))
                done = true;
            pressedOnButton = false;
            break;
        case ClientMessage:
            if (static_cast<Atom>(ev.xclient.data.l[0]) == deleteWindow) done = true;
            break;
        case DestroyNotify:
            done = true;
            break;
        default:
            break;
        }
    }
    // The GC and font are freed before the window and the connection, which they belong to.
    XFreeGC(dpy, box.gc);
    if (box.font) XFreeFont(dpy, box.font);
    XDestroyWindow(dpy, box.window);
    XCloseDisplay(dpy);
    return 0;
}
