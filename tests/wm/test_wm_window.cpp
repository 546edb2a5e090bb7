// Window manager on the test X server: windows, their GL context, options,
// the cursor counter, and input sent through XTest arriving as WmEvent
// records.
#include <gtest/gtest.h>
// gtest before Xlib: Xlib's None macro would break gtest's headers.
#include <X11/Xatom.h>
#include <X11/keysym.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "gl/gl.h"
#include "tests/wm/wm_test_util.h"
#include "wm/wm_internal.h"

using wmtest::PumpUntil;

namespace {

// Every event the recorder has received, in arrival order. It lives at file scope because Record
// is handed over as a bare function pointer through wmOptions, with no user pointer beside it.
// SetUp and Open both clear it, so each check sees only the input its own test sent.
std::vector<WmEvent> g_events;

// The event callback copies each record by value, so the test still holds it after the call
// returns. It answers 0 for every event.
int Record(WmEvent* event) {
    g_events.push_back(*event);
    return 0;
}

// Each test brings the window manager up with wmInit and takes it down with wmDone. The fixture
// owns at most one window, held in `window`. A test that creates a second window deletes that
// window itself.
class WmWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        wmtest::StartBase();
        mark = wmtest::LogMark();
        // StartBase only starts the base library on its first call. Taking the mark before wmInit
        // limits later log searches to what this test's init wrote.
        ASSERT_EQ(wmInit(), 0) << "error " << errGetLastError();
        g_events.clear();
    }
    void TearDown() override {
        // The window is deleted before wmDone. A test that has already deleted it sets `window`
        // back to null, so it is not deleted twice.
        if (window) wmDeleteWindow(window);
        wmDone();
    }

    // A shown window at a free spot of the screen, with the recorder attached.
    void Open(int x, int y, int width, int height) {
        // The record exists from here on, but it has no X window (hwnd stays 0) until wmShowWindow
        // runs. The recorder is attached before the show. The 50 ms pump and the clear after the
        // show throw away whatever showing produced, so each test starts from an empty list.
        window = wmNewWindow(x, y, width, height);
        ASSERT_NE(window, nullptr);
        wmOptions(window, WMOPT_EVENT_CALLBACK, reinterpret_cast<intptr_t>(&Record));
        ASSERT_EQ(wmShowWindow(window), 0) << "error " << errGetLastError();
        wmtest::PumpFor(50);
        g_events.clear();
    }

    // Filters the recorded events by kind and keeps their order. It returns a copy, which stays
    // valid however much pumping comes after it.
    std::vector<WmEvent> Of(int kind) const {
        std::vector<WmEvent> out;
        for (const WmEvent& e : g_events)
            if (e.kind == kind) out.push_back(e);
        return out;
    }

    WmWindow* window = nullptr;
    wmtest::User user;
    // Log offset taken just before wmInit. Checks against it see the init lines and anything
    // logged later.
    size_t mark = 0;
};

TEST_F(WmWindowTest, WindowHasRequestedGeometryAndCurrentContext) {
    Open(100, 120, 320, 240);
    int x, y, w, h;
    // Geometry translates the client origin into root coordinates, so x and y can be compared with
    // the requested position whatever frame a window manager adds.
    ASSERT_TRUE(user.Geometry(window->hwnd, &x, &y, &w, &h));
    EXPECT_EQ(x, 100);
    EXPECT_EQ(y, 120);
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 240);
    EXPECT_TRUE(user.Viewable(window->hwnd));
    // The class a desktop matches its entry's StartupWMClass against.
    XClassHint hint{};
    ASSERT_TRUE(XGetClassHint(user.dpy, window->hwnd, &hint));
    EXPECT_STREQ(hint.res_name, "varlings");
    EXPECT_STREQ(hint.res_class, "varlings");
    XFree(hint.res_name);
    XFree(hint.res_class);
    EXPECT_NE(window->gl_context, nullptr);
    EXPECT_NE(window->pixel_format, 0);

    // The context draws into this window: clear to a colour and read it back.
    ASSERT_EQ(GL_LoadAll(), 0);
    glClearColor(1.0f, 0.5f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    unsigned char pixel[4] = {0, 0, 0, 0};
    glReadPixels(10, 10, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(pixel[0], 255);
    // Green 0.5 scaled to a byte is 127.5, which can round to 127 or 128; hence the tolerance of
    // 1.
    EXPECT_NEAR(pixel[1], 128, 1);
    EXPECT_EQ(pixel[2], 0);

    // The context's strings and limits are in the log, each on a line of its
    // own (the long extension list must not swallow the next line), in order.
    const char* names[] = {"GL_VENDOR: ",
                           "GL_RENDERER: ",
                           "GL_VERSION: ",
                           "GL_SHADING_LANGUAGE_VERSION: ",
                           "GL_EXTENSIONS: ",
                           "GL_MAX_TEXTURE_UNITS: ",
                           "GL_MAX_VERTEX_ATTRIBS_ARB: ",
                           "GL_MAX_FRAGMENT_UNIFORM_COMPONENTS_ARB: "};
    // `at` only ever moves forward, so the names must appear in the listed order.
    std::vector<std::string> lines = wmtest::LogLines("[wm][glx_context.cpp:", mark);
    size_t at = 0;
    for (const char* name : names) {
        while (at < lines.size() &&
               lines[at].find(std::string("()]  - ") + name) == std::string::npos)
            ++at;
        ASSERT_LT(at, lines.size()) << name;
        // rfind(prefix, 0) is 0 only if the line begins with the prefix. A line that lost its
        // newline would merge into the one before and fail this check.
        EXPECT_EQ(lines[at].rfind("[wm][glx_context.cpp:", 0), 0u) << lines[at].substr(0, 80);
        ++at;
    }
    const std::string renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    // The renderer string the live context reports appears in exactly one log line.
    EXPECT_EQ(wmtest::LogLines("GL_RENDERER: " + renderer, mark).size(), 1u);
    // The extra [gl] tag separates the loader's own lines from the context dump. Two of them are
    // expected.
    EXPECT_EQ(wmtest::LogLines("[wm][gl][glx_context.cpp:", mark).size(),
              2u); // loading ..., ... loaded.
}

TEST_F(WmWindowTest, KeysArriveWithTableCodes) {
    Open(200, 200, 200, 150);
    // XTest key events go to the focused window, so focus is set first.
    user.Focus(window->hwnd);
    struct Case {
        KeySym sym;
        int code;
    };
    // Escape, the keys the show and the dialog read, one of each row, and a
    // key outside the table.
    const Case cases[] = {
        {XK_Escape, 1},   {XK_F1, 2},     {XK_F12, 13},    {XK_grave, 17},      {XK_1, 18},
        {XK_0, 27},       {XK_Tab, 38},   {XK_q, 39},      {XK_p, 48},          {XK_Return, 51},
        {XK_Home, 32},    {XK_Prior, 33}, {XK_Next, 54},   {XK_a, 60},          {XK_l, 68},
        {XK_Shift_L, 75}, {XK_z, 77},     {XK_slash, 86},  {XK_Up, 88},         {XK_space, 95},
        {XK_Left, 98},    {XK_Down, 99},  {XK_Right, 100}, {XK_Control_L, 107}, {XK_Print, 0},
    };
    for (const Case& c : cases) {
        // A keysym the server's keymap lacks would give keycode 0, and the tap would send nothing
        // useful. Such a keysym fails here, not as a timeout.
        ASSERT_NE(XKeysymToKeycode(user.dpy, c.sym), 0) << "no key for keysym " << c.sym;
        g_events.clear();
        user.Tap(c.sym);
        // Waits for both the press and the release. XK_Print has no table row, yet it still
        // arrives as a down/up pair with code 0.
        ASSERT_TRUE(PumpUntil([&] { return Of(WMEV_KEY).size() >= 2; })) << "keysym " << c.sym;
        std::vector<WmEvent> keys = Of(WMEV_KEY);
        ASSERT_EQ(keys.size(), 2u);
        EXPECT_EQ(keys[0].key_action, WM_KEY_DOWN);
        EXPECT_EQ(keys[1].key_action, WM_KEY_UP);
        EXPECT_EQ(keys[0].key_code, c.code) << "keysym " << c.sym;
        EXPECT_EQ(keys[1].key_code, c.code) << "keysym " << c.sym;
        EXPECT_EQ(keys[0].window, window);
    }
}

TEST_F(WmWindowTest, HeldKeyRepeatsPressesWithOneRelease) {
    Open(220, 620, 120, 80);
    user.Focus(window->hwnd);
    XKeyboardControl control;
    control.auto_repeat_mode = AutoRepeatModeOn;
    // Auto-repeat is a server-wide keyboard setting. It is switched on through the user's
    // connection, so the held key below repeats.
    XChangeKeyboardControl(user.dpy, KBAutoRepeatMode, &control);
    user.Key(XK_Right, true);
    // The server's repeat starts after its delay (660 ms by default).
    const bool repeated = PumpUntil([&] { return Of(WMEV_KEY).size() >= 3; }, 3000);
    // The key is released before the assert, so a failed wait does not leave it held on the
    // server.
    user.Key(XK_Right, false);
    ASSERT_TRUE(repeated);
    ASSERT_TRUE(PumpUntil([&] { return Of(WMEV_KEY).back().key_action == WM_KEY_UP; }));
    wmtest::PumpFor(50);
    std::vector<WmEvent> keys = Of(WMEV_KEY);
    // All events but the last must be presses. The server's repeat can send a release before each
    // repeated press, and only the final release may reach the callback.
    for (size_t i = 0; i + 1 < keys.size(); ++i) {
        EXPECT_EQ(keys[i].key_action, WM_KEY_DOWN) << i;
        EXPECT_EQ(keys[i].key_code, WMKEY_RIGHT) << i;
    }
    EXPECT_EQ(keys.back().key_action, WM_KEY_UP);
}

TEST_F(WmWindowTest, MouseMovesButtonsAndWheel) {
    Open(300, 100, 200, 200);
    // Park the pointer outside, then enter: the first event's deltas are
    // against (0, 0).
    user.Move(0, 0);
    wmtest::PumpFor(30);
    g_events.clear();
    user.Move(300 + 10, 100 + 20);
    ASSERT_TRUE(PumpUntil([&] { return !Of(WMEV_MOUSE).empty(); }));
    WmEvent first = Of(WMEV_MOUSE).front();
    EXPECT_EQ(first.mouse_action, WM_MOUSE_MOVE);
    EXPECT_EQ(first.mouse_x, 10);
    EXPECT_EQ(first.mouse_y, 20);
    EXPECT_EQ(first.mouse_dx, 10);
    EXPECT_EQ(first.mouse_dy, 20);

    g_events.clear();
    user.Move(300 + 40, 100 + 15);
    ASSERT_TRUE(PumpUntil([&] { return !Of(WMEV_MOUSE).empty(); }));
    WmEvent second = Of(WMEV_MOUSE).back();
    // From (10, 20) to (40, 15): dx = 30 and dy = -5. Deltas are taken against the previous
    // event's position.
    EXPECT_EQ(second.mouse_dx, 30);
    EXPECT_EQ(second.mouse_dy, -5);

    struct Case {
        unsigned button;
        int down_action, up_action;
        // Pointer to the state field (left, right or middle) that a case checks.
        int WmEvent::*state;
    };
    // X numbers the middle button 2 and the right button 3. The table maps them accordingly.
    const Case cases[] = {
        {Button1, WM_MOUSE_LEFT_DOWN, WM_MOUSE_LEFT_UP, &WmEvent::mouse_left},
        {Button3, WM_MOUSE_RIGHT_DOWN, WM_MOUSE_RIGHT_UP, &WmEvent::mouse_right},
        {Button2, WM_MOUSE_MIDDLE_DOWN, WM_MOUSE_MIDDLE_UP, &WmEvent::mouse_middle},
    };
    for (const Case& c : cases) {
        g_events.clear();
        user.Button(c.button, true);
        ASSERT_TRUE(PumpUntil([&] { return !Of(WMEV_MOUSE).empty(); }));
        WmEvent down = Of(WMEV_MOUSE).back();
        EXPECT_EQ(down.mouse_action, c.down_action);
        EXPECT_EQ(down.*c.state, 1);
        // A press carries the position of the last move, (40, 15) in window coordinates.
        EXPECT_EQ(down.mouse_x, 40);
        EXPECT_EQ(down.mouse_y, 15);
        g_events.clear();
        user.Button(c.button, false);
        ASSERT_TRUE(PumpUntil([&] { return !Of(WMEV_MOUSE).empty(); }));
        WmEvent up = Of(WMEV_MOUSE).back();
        EXPECT_EQ(up.mouse_action, c.up_action);
        EXPECT_EQ(up.*c.state, 0);
    }

    // Holding one button shows in the states of the other events.
    g_events.clear();
    user.Button(Button1, true);
    user.Move(300 + 50, 100 + 50);
    // Two events: the left press and the move made while it is held.
    ASSERT_TRUE(PumpUntil([&] { return Of(WMEV_MOUSE).size() >= 2; }));
    EXPECT_EQ(Of(WMEV_MOUSE).back().mouse_left, 1);
    EXPECT_EQ(Of(WMEV_MOUSE).back().mouse_action, WM_MOUSE_MOVE);
    user.Button(Button1, false);
    wmtest::PumpFor(30);

    // The wheel: one event per notch, no press action, nothing on release.
    for (unsigned button : {4u, 5u}) {
        g_events.clear();
        user.Button(button, true);
        user.Button(button, false);
        ASSERT_TRUE(PumpUntil([&] { return !Of(WMEV_MOUSE).empty(); }));
        // Pumps a little longer, so a release turned into a second event would be counted.
        wmtest::PumpFor(30);
        std::vector<WmEvent> wheel = Of(WMEV_MOUSE);
        ASSERT_EQ(wheel.size(), 1u);
        EXPECT_EQ(wheel[0].mouse_action, WM_MOUSE_MOVE);
        EXPECT_EQ(wheel[0].wheel_up, button == 4u ? 1 : 0);
        EXPECT_EQ(wheel[0].wheel_down, button == 5u ? 1 : 0);
    }
}

TEST_F(WmWindowTest, CloseRequestKeepsWindowOpen) {
    Open(150, 400, 160, 120);
    // Sends WM_DELETE_WINDOW the way a window manager would. The callback gets WM_WINDOW_CLOSE,
    // and the window stays viewable afterwards.
    user.CloseBox(window->hwnd);
    ASSERT_TRUE(PumpUntil([&] { return !Of(WMEV_WINDOW).empty(); }));
    EXPECT_EQ(Of(WMEV_WINDOW).front().window_action, WM_WINDOW_CLOSE);
    EXPECT_EQ(Of(WMEV_WINDOW).front().window, window);
    wmtest::PumpFor(50);
    EXPECT_TRUE(user.Viewable(window->hwnd));
}

TEST_F(WmWindowTest, ResizeReportsNewClientSize) {
    Open(500, 300, 200, 100);
    XResizeWindow(user.dpy, window->hwnd, 333, 222);
    // XSync makes the resize reach the server before pumping starts.
    XSync(user.dpy, False);
    ASSERT_TRUE(PumpUntil([&] { return !Of(WMEV_WINDOW).empty(); }));
    WmEvent e = Of(WMEV_WINDOW).back();
    EXPECT_EQ(e.window_action, WM_WINDOW_SIZE);
    EXPECT_EQ(e.window_width, 333);
    EXPECT_EQ(e.window_height, 222);
    // The record's size and WMOPT_WIDTH both follow the same resize event.
    EXPECT_EQ(window->width, 333);
    EXPECT_EQ(window->height, 222);
    EXPECT_EQ(wmOptions(window, WMOPT_WIDTH, 0), 333);
}

TEST_F(WmWindowTest, OptionsWithoutWindow) {
    // Desktop options work before any window exists.
    EXPECT_EQ(wmOptions(nullptr, WMOPT_DESKTOP_WIDTH, 0),
              DisplayWidth(user.dpy, DefaultScreen(user.dpy)));
    EXPECT_EQ(wmOptions(nullptr, WMOPT_DESKTOP_HEIGHT, 0),
              DisplayHeight(user.dpy, DefaultScreen(user.dpy)));
    // The desktop depth is reported as 32 on this server.
    EXPECT_EQ(wmOptions(nullptr, WMOPT_DESKTOP_BITS, 0), 32);
    // No probe on X: no adapter name and no memory figure.
    EXPECT_EQ(wmOptions(nullptr, WMOPT_DRIVER_NAME, 0), 0);
    EXPECT_EQ(wmOptions(nullptr, WMOPT_VIDEO_MEMORY, 0), 0);
    // Every option that needs a window fails the same way without one.
    for (unsigned option :
         {3u, 4u, 9u, 10u, 11u, 12u, 13u, 100u, 101u, 102u, 104u, 105u, 106u, 108u}) {
        errClear();
        EXPECT_EQ(wmOptions(nullptr, option, 0), -1) << option;
        EXPECT_EQ(errGetLastError(), WM_ERR_NO_WINDOW) << option;
    }
    // Unknown options are accepted and ignored.
    for (unsigned option : {200u, 109u, 2u, 999u})
        EXPECT_EQ(wmOptions(nullptr, option, 1), 0) << option;
    EXPECT_EQ(wmHideWindow(nullptr), -1);
    EXPECT_EQ(errGetLastError(), SYS_ERR_ARGUMENT);
    EXPECT_EQ(wmDeleteWindow(nullptr), -1);
    EXPECT_EQ(errGetLastError(), SYS_ERR_ARGUMENT);
}

TEST_F(WmWindowTest, RecordOptionsAndStyle) {
    window = wmNewWindow(10, 20, 300, 200);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->style, 0x90CE0000u);
    // No X window exists before the show. Options set from here on are kept in the record and
    // applied when the window is shown.
    EXPECT_EQ(window->hwnd, 0u);
    int cookie = 7;
    wmOptions(window, WMOPT_SET_USER_DATA, reinterpret_cast<intptr_t>(&cookie));
    EXPECT_EQ(wmOptions(window, WMOPT_GET_USER_DATA, 0), reinterpret_cast<intptr_t>(&cookie));
    // The first field is reserved. It is given 99, but GET_RECT writes 0 into it.
    WmRect rect = {99, 40, 50, 260, 180};
    wmOptions(window, WMOPT_SET_RECT, reinterpret_cast<intptr_t>(&rect));
    WmRect back = {0, 0, 0, 0, 0};
    wmOptions(window, WMOPT_GET_RECT, reinterpret_cast<intptr_t>(&back));
    EXPECT_EQ(back.reserved, 0);
    EXPECT_EQ(back.x, 40);
    EXPECT_EQ(back.y, 50);
    EXPECT_EQ(back.width, 260);
    EXPECT_EQ(back.height, 180);
    // GET_RECT with a null destination returns 0.
    EXPECT_EQ(wmOptions(window, WMOPT_GET_RECT, 0), 0);
    wmOptions(window, WMOPT_TITLE, reinterpret_cast<intptr_t>("first"));
    // The title is set twice; the X window shown afterwards carries the second one.
    wmOptions(window, WMOPT_TITLE, reinterpret_cast<intptr_t>("second title"));

    // Shown without WMOPT_RESIZABLE: the sizing frame goes, the caption stays.
    ASSERT_EQ(wmShowWindow(window), 0);
    // Showing clears 0x00040000 from the style, the bit WMOPT_RESIZABLE sets again below.
    EXPECT_EQ(window->style, 0x90CE0000u & ~0x00040000u);
    char* name = nullptr;
    ASSERT_TRUE(XFetchName(user.dpy, window->hwnd, &name));
    EXPECT_STREQ(name, "second title");
    XFree(name);
    XSizeHints hints;
    long supplied = 0;
    ASSERT_TRUE(XGetWMNormalHints(user.dpy, window->hwnd, &hints, &supplied));
    // A fixed size is sent as size hints whose maximum and minimum width are both 260.
    EXPECT_TRUE(hints.flags & PMaxSize);
    EXPECT_EQ(hints.max_width, 260);
    EXPECT_EQ(hints.min_width, 260);

    // Reads the third long of _MOTIF_WM_HINTS (the decorations word). Answers -1 if the property
    // is missing or has fewer than three values.
    auto decorations = [&]() -> long {
        Atom motif = XInternAtom(user.dpy, "_MOTIF_WM_HINTS", False);
        Atom type;
        int format;
        unsigned long count, after;
        unsigned char* data = nullptr;
        long result = -1;
        if (XGetWindowProperty(user.dpy, window->hwnd, motif, 0, 5, False, AnyPropertyType, &type,
                               &format, &count, &after, &data) == Success &&
            data && count >= 3)
            result = reinterpret_cast<long*>(data)[2];
        if (data) XFree(data);
        return result;
    };
    EXPECT_EQ(decorations(), 1);
    wmOptions(window, WMOPT_BORDERLESS, 1);
    // Borderless clears every bit of the initial style mask.
    EXPECT_EQ(window->style & 0x90CE0000u, 0u);
    EXPECT_EQ(decorations(), 0);
    // The window must be viewable again before the borders are turned back on.
    EXPECT_TRUE(PumpUntil([&] { return user.Viewable(window->hwnd); }));
    wmOptions(window, WMOPT_BORDERLESS, 0);
    EXPECT_EQ(decorations(), 1);

    wmOptions(window, WMOPT_RESIZABLE, 1);
    EXPECT_TRUE(window->style & 0x00040000u);
    ASSERT_TRUE(XGetWMNormalHints(user.dpy, window->hwnd, &hints, &supplied));
    // Once the window is resizable, the maximum-size hint is gone.
    EXPECT_FALSE(hints.flags & PMaxSize);

    // Moving a shown window moves the X window.
    WmRect moved = {0, 600, 500, 120, 90};
    wmOptions(window, WMOPT_SET_RECT, reinterpret_cast<intptr_t>(&moved));
    int x = 0, y = 0, w = 0, h = 0;
    // Move and resize reach the server asynchronously, so the check polls until both x and the
    // width match.
    EXPECT_TRUE(PumpUntil(
        [&] { return user.Geometry(window->hwnd, &x, &y, &w, &h) && x == 600 && w == 120; }));
    EXPECT_EQ(y, 500);
    EXPECT_EQ(h, 90);

    // Showing a window that is already on screen keeps its one X window.
    const unsigned long handle = window->hwnd;
    wmHideWindow(window);
    EXPECT_EQ(wmShowWindow(window), 0);
    EXPECT_EQ(window->hwnd, handle);
    EXPECT_TRUE(PumpUntil([&] { return user.Viewable(handle); }));
}

TEST_F(WmWindowTest, CursorCounterHidesBelowZero) {
    const int start = wmCursorCounter();
    window = wmNewWindow(700, 700, 100, 100);
    ASSERT_NE(window, nullptr);
    wmOptions(window, WMOPT_HIDE_CURSOR, 1);
    // Worked counts: HIDE_CURSOR on an unshown window gives start-2, the show gives start-4, the
    // delete brings it to start-3, and a new cursor-showing window shown moves it to start-1.
    EXPECT_EQ(wmCursorCounter(), start - 2);
    ASSERT_EQ(wmShowWindow(window), 0);
    EXPECT_EQ(wmCursorCounter(), start - 4);
    wmDeleteWindow(window);
    window = nullptr;
    EXPECT_EQ(wmCursorCounter(), start - 3);

    // A window that shows its cursor moves the counter up instead.
    window = wmNewWindow(700, 700, 100, 100);
    ASSERT_EQ(wmShowWindow(window), 0);
    EXPECT_EQ(wmCursorCounter(), start - 1);
}

TEST_F(WmWindowTest, DeletedWindowLeavesTheListAndItsEventsAreDropped) {
    Open(50, 50, 100, 100);
    WmWindow* second = wmNewWindow(60, 60, 80, 80);
    ASSERT_EQ(wmShowWindow(second), 0);
    // wm_FindWindow maps an X handle back to its record. After the delete, the old handle maps to
    // null while the first window is still found.
    EXPECT_EQ(wm_FindWindow(second->hwnd), second);
    const unsigned long handle = second->hwnd;
    EXPECT_EQ(wmDeleteWindow(second), 0);
    EXPECT_EQ(wm_FindWindow(handle), nullptr);
    EXPECT_EQ(wm_FindWindow(window->hwnd), window);
    // The DestroyNotify of the deleted window reaches no record and no callback.
    wmtest::PumpFor(50);
    // Every event pumped after the delete names the first window.
    for (const WmEvent& e : g_events)
        EXPECT_EQ(e.window, window);
}

TEST_F(WmWindowTest, ZeroSizedWindowCannotBeCreated) {
    // The record is still created with a 0×0 size. Only the show fails, with WM_ERR_CREATE, and no
    // X window is left behind.
    window = wmNewWindow(10, 10, 0, 0);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(wmShowWindow(window), -1);
    EXPECT_EQ(errGetLastError(), WM_ERR_CREATE);
    EXPECT_EQ(window->hwnd, 0u);
}

TEST(WmPixelFormat, RequestFollowsDesktopDepth) {
    struct Case {
        int desktop_bits, colour, alpha;
    };
    // 16 and 15 bits keep their colour depth with no alpha. 24, 32 and any other value, such as
    // 17, ask for 24 colour bits plus 8 alpha bits. Every request asks for a 24-bit depth buffer,
    // no stencil, and double buffering.
    const Case cases[] = {{16, 16, 0}, {15, 15, 0}, {24, 24, 8}, {32, 24, 8}, {17, 24, 8}};
    for (const Case& c : cases) {
        WmPixelRequest r = wm_PixelRequest(c.desktop_bits);
        EXPECT_EQ(r.colour_bits, c.colour) << c.desktop_bits;
        EXPECT_EQ(r.alpha_bits, c.alpha) << c.desktop_bits;
        EXPECT_EQ(r.depth_bits, 24);
        EXPECT_EQ(r.stencil_bits, 0);
        EXPECT_EQ(r.double_buffer, 1);
    }
}

TEST(WmKeyTable, KeysymsOfEveryRow) {
    struct Case {
        unsigned long sym;
        int code;
    };
    // Upper case maps like lower case (XK_A as XK_a, 60). Keypad navigation keys share the main
    // keys' codes: KP_Enter 51, KP_Home 32, KP_Left 98. Keysym 0 gives 0.
    const Case cases[] = {
        {XK_Scroll_Lock, 15},
        {XK_Pause, 16},
        {XK_9, 26},
        {XK_minus, 28},
        {XK_equal, 29},
        {XK_BackSpace, 30},
        {XK_Insert, 31},
        {XK_Num_Lock, 34},
        {XK_KP_Divide, 35},
        {XK_KP_Multiply, 36},
        {XK_KP_Subtract, 37},
        {XK_bracketleft, 49},
        {XK_bracketright, 50},
        {XK_Delete, 52},
        {XK_End, 53},
        {XK_KP_7, 55},
        {XK_KP_9, 57},
        {XK_KP_Add, 58},
        {XK_Caps_Lock, 59},
        {XK_semicolon, 69},
        {XK_apostrophe, 70},
        {XK_less, 71},
        {XK_KP_4, 72},
        {XK_KP_6, 74},
        {XK_backslash, 76},
        {XK_m, 83},
        {XK_comma, 84},
        {XK_period, 85},
        {XK_Shift_R, 87},
        {XK_KP_1, 89},
        {XK_KP_3, 91},
        {XK_KP_0, 101},
        {XK_KP_Decimal, 102},
        {XK_Super_L, 108},
        {XK_Alt_L, 109},
        {XK_KP_Enter, 51},
        {XK_KP_Home, 32},
        {XK_KP_Left, 98},
        {XK_A, 60},
        {XK_Q, 39},
        // Keys the table has no row for.
        {XK_Print, 0},
        {XK_Menu, 0},
        {XK_F13, 0},
        {XK_KP_Begin, 0},
        {0, 0},
    };
    // wmKeyCode is called directly, so this table test needs no window or server.
    for (const Case& c : cases)
        EXPECT_EQ(wmKeyCode(c.sym), c.code) << "keysym 0x" << std::hex << c.sym;
}

// DISPLAY set to another value for the life of the record, then put back.
class DisplayVariable {
  public:
    explicit DisplayVariable(const char* value) {
        // had_ tells an unset DISPLAY apart from one set to an empty value, so the destructor puts
        // back exactly what was there.
        if (const char* old = std::getenv("DISPLAY")) saved_ = old, had_ = true;
        setenv("DISPLAY", value, 1);
    }
    ~DisplayVariable() {
        if (had_)
            setenv("DISPLAY", saved_.c_str(), 1);
        else
            unsetenv("DISPLAY");
    }

  private:
    std::string saved_;
    bool had_ = false;
};

// Without a display, a program that asked for it gets an off-screen window:
// a pbuffer whose context draws and reads back like a window's, with nothing
// to present or pump. One that did not ask is told what is missing and what
// to run instead.
TEST(WmOffscreen, WithoutADisplayAWindowIsDrawnOffScreen) {
    // This test has no fixture, so it starts the base library itself and calls wmDone itself.
    wmtest::StartBase();
    DisplayVariable none("");
    // With off-screen drawing ruled out, init must fail and say why.
    wmOptions(nullptr, WMOPT_OFFSCREEN, WM_OFFSCREEN_NEVER);
    EXPECT_EQ(wmInit(), -1);
    EXPECT_EQ(errGetLastError(), WM_ERR_CLASS);
    const std::string problem = wmInitProblem();
    EXPECT_NE(problem.find("no X display is set"), std::string::npos) << problem;
    EXPECT_NE(problem.find("xvfb-run"), std::string::npos) << problem;
    // wmDone runs after the failed init before the second attempt.
    wmDone();

    // Setting WMOPT_OFFSCREEN answers the previous setting, the NEVER stored above.
    EXPECT_EQ(wmOptions(nullptr, WMOPT_OFFSCREEN, WM_OFFSCREEN_NO_DISPLAY), WM_OFFSCREEN_NEVER);
    ASSERT_EQ(wmInit(), 0) << wmInitProblem();
    // After a successful init the problem text is empty.
    EXPECT_STREQ(wmInitProblem(), "");
    EXPECT_EQ(wmOptions(nullptr, WMOPT_IS_OFFSCREEN, 0), 1);
    WmWindow* window = wmNewWindow(0, 0, 64, 32);
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(wmShowWindow(window), 0) << "error " << errGetLastError();
    // The pbuffer gets a nonzero handle, just as a window does.
    EXPECT_NE(window->hwnd, 0u);
    EXPECT_NE(window->gl_context, nullptr);
    ASSERT_EQ(GL_LoadAll(), 0);
    glClearColor(1.0f, 0.5f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    wmSwapBuffers(window);
    // Swapping and pumping are still called without a display. The read-back below must succeed
    // after them.
    wmProcessMessages();
    // An extension entry point comes through the off-screen context too.
    EXPECT_NE(GL_GetProcAddress("glGenFramebuffers"), nullptr);
    unsigned char pixel[4] = {0, 0, 0, 0};
    // The clear is read back from the pbuffer's back buffer.
    glReadBuffer(GL_BACK);
    // (63, 31) is the far corner of the 64×32 surface, so the clear must have covered all of it.
    glReadPixels(63, 31, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(pixel[0], 255);
    EXPECT_NEAR(pixel[1], 128, 1);
    EXPECT_EQ(pixel[2], 0);
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
    EXPECT_EQ(wmDeleteWindow(window), 0);
    wmDone();
    // The off-screen setting outlived wmDone above (see 704). It is reset here, so later tests in
    // this process are not affected.
    wmOptions(nullptr, WMOPT_OFFSCREEN, WM_OFFSCREEN_NEVER);
}

} // namespace
