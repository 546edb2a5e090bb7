// The set-up dialog and the message box on the test X server, played by a
// user with XTest. Two ways in:
//   - in this process, with the display's mode list replaced by one the test
//     chooses (the virtual screen has a single mode and one depth), so that
//     a resolution offered only at 16 bits can be seen staying disabled and
//     grey; a thread plays the user while the dialog's loop runs;
//   - the whole program in a directory of its own with the small data set
//     and the real dialog files, for Escape, Enter, "default", the keyboard
//     and the fatal paths.
// Widget positions come from the dialog files themselves, and what is on
// screen is read back from the server.
#include <gtest/gtest.h>
// gtest before Xlib: Xlib's None macro would break gtest's headers.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/demo_window.h"
#include "app/dialog.h"
#include "app/registry.h"
#include "base/sys.h"
#include "demo_fixture.h"
#include "tl/tl.h"

namespace fs = std::filesystem;

namespace {

const fs::path kData = fs::path(VARLINGS_BINARY_DIR) / "data";

std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void Sleep(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// The rectangle of the element with that ID in one of our dialog files
// (flat elements, attribute values in double quotes).
struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
    int cx() const { return x + w / 2; }
    int cy() const { return y + h / 2; }
};
Rect ElementRect(const std::string& xml, int id) {
    const std::string key = "ID=\"" + std::to_string(id) + "\"";
    const size_t at = xml.find(key);
    Rect r;
    if (at == std::string::npos) return r;
    const size_t start = xml.rfind('<', at), end = xml.find('>', at);
    const std::string tag = xml.substr(start, end - start);
    auto num = [&](const char* name) {
        const std::string k = std::string(" ") + name + "=\"";
        const size_t p = tag.find(k);
        return p == std::string::npos ? 0 : std::atoi(tag.c_str() + p + k.size());
    };
    r.x = num("X"), r.y = num("Y"), r.w = num("WIDTH"), r.h = num("HEIGHT");
    return r;
}

// The part of a button inside its border.
Rect Inner(Rect r) {
    return {r.x + 3, r.y + 3, r.w - 6, r.h - 6};
}

// The user: its own connection, finding windows by name, reading pixels
// back from the server, keys and clicks.
struct User {
    Display* dpy = XOpenDisplay(nullptr);
    ~User() {
        if (dpy) XCloseDisplay(dpy);
    }
    // A viewable top-level window with that name (and size, when given).
    Window Find(const std::string& name, int w = 0, int h = 0) {
        Window root = DefaultRootWindow(dpy), parent, *children = nullptr;
        unsigned n = 0;
        Window found = 0;
        if (!XQueryTree(dpy, root, &root, &parent, &children, &n)) return 0;
        for (unsigned i = 0; i < n && !found; ++i) {
            XWindowAttributes a;
            if (!XGetWindowAttributes(dpy, children[i], &a) || a.map_state != IsViewable) continue;
            if ((w && a.width != w) || (h && a.height != h)) continue;
            char* title = nullptr;
            if (XFetchName(dpy, children[i], &title) && title) {
                if (name == title) found = children[i];
                XFree(title);
            }
        }
        if (children) XFree(children);
        return found;
    }
    // Waits for the window's first drawn frame (a bright pixel anywhere in
    // it). A slow start, on a loaded machine or in a sanitizer build, takes
    // longer than any fixed pause would allow.
    bool WaitDrawn(Window w, int seconds) {
        int x, y, width, height;
        if (!Geometry(w, &x, &y, &width, &height)) return false;
        for (int i = 0; i < seconds * 20; ++i) {
            if (Brightest(w, {0, 0, width, height}) > 170) return true;
            Sleep(50);
        }
        return false;
    }
    Window WaitFor(const std::string& name, int w, int h, int seconds) {
        for (int i = 0; i < seconds * 50; ++i) {
            if (Window win = Find(name, w, h)) return win;
            Sleep(20);
        }
        return 0;
    }
    bool Geometry(Window w, int* x, int* y, int* width, int* height) {
        XWindowAttributes a;
        if (!XGetWindowAttributes(dpy, w, &a)) return false;
        Window child;
        XTranslateCoordinates(dpy, w, DefaultRootWindow(dpy), 0, 0, x, y, &child);
        *width = a.width;
        *height = a.height;
        return true;
    }
    // The brightest pixel of a rectangle of the window (max of R, G, B).
    int Brightest(Window w, const Rect& r) {
        XImage* image = XGetImage(dpy, w, r.x, r.y, r.w, r.h, AllPlanes, ZPixmap);
        if (!image) return -1;
        int best = 0;
        for (int y = 0; y < r.h; ++y)
            for (int x = 0; x < r.w; ++x) {
                const unsigned long p = XGetPixel(image, x, y);
                best = std::max({best, (int)(p >> 16 & 255), (int)(p >> 8 & 255), (int)(p & 255)});
            }
        XDestroyImage(image);
        return best;
    }
    // Pixels of a rectangle of the window in the start button's orange
    // (F26A1B, give or take what blending leaves).
    int Orange(Window w, const Rect& r) {
        XImage* image = XGetImage(dpy, w, r.x, r.y, r.w, r.h, AllPlanes, ZPixmap);
        if (!image) return -1;
        int count = 0;
        for (int y = 0; y < r.h; ++y)
            for (int x = 0; x < r.w; ++x) {
                const unsigned long p = XGetPixel(image, x, y);
                const int red = p >> 16 & 255, green = p >> 8 & 255, blue = p & 255;
                count += red > 200 && green > 70 && green < 150 && blue < 70 ? 1 : 0;
            }
        XDestroyImage(image);
        return count;
    }
    // Writes the window as VARLINGS_SHOT_DIR/name.png when that is set, for
    // a person to look at.
    void Save(Window w, const std::string& name) {
        const char* dir = std::getenv("VARLINGS_SHOT_DIR");
        int x, y, width, height;
        if (!dir || !Geometry(w, &x, &y, &width, &height)) return;
        XImage* image = XGetImage(dpy, w, 0, 0, width, height, AllPlanes, ZPixmap);
        if (!image) return;
        txBitmap* out = txCreateDummy(0, width, height); // B,G,R
        for (int py = 0; py < height; ++py)
            for (int px = 0; px < width; ++px) {
                const unsigned long p = XGetPixel(image, px, py);
                unsigned char* o = out->data[0] + (py * width + px) * 3;
                o[0] = p & 255, o[1] = p >> 8 & 255, o[2] = p >> 16 & 255;
            }
        XDestroyImage(image);
        txSave(TX_FORMAT_PNG, (std::string(dir) + "/" + name + ".png").c_str(), out);
        txFree(&out);
    }
    void Key(KeySym sym, bool press) {
        XTestFakeKeyEvent(dpy, XKeysymToKeycode(dpy, sym), press ? True : False, CurrentTime);
        XSync(dpy, False);
    }
    void Tap(KeySym sym) {
        Key(sym, true);
        Sleep(60);
        Key(sym, false);
        Sleep(150);
    }
    // A click at window coordinates: move, press, release.
    void Click(Window w, int x, int y) {
        int wx, wy, ww, wh;
        if (!Geometry(w, &wx, &wy, &ww, &wh)) return;
        XTestFakeMotionEvent(dpy, DefaultScreen(dpy), wx + x, wy + y, CurrentTime);
        XSync(dpy, False);
        Sleep(150);
        XTestFakeButtonEvent(dpy, 1, True, CurrentTime);
        XSync(dpy, False);
        Sleep(150);
        XTestFakeButtonEvent(dpy, 1, False, CurrentTime);
        XSync(dpy, False);
        Sleep(150);
    }
    void CloseBox(Window w) {
        XEvent ev;
        std::memset(&ev, 0, sizeof ev);
        ev.xclient.type = ClientMessage;
        ev.xclient.window = w;
        ev.xclient.message_type = XInternAtom(dpy, "WM_PROTOCOLS", False);
        ev.xclient.format = 32;
        ev.xclient.data.l[0] = static_cast<long>(XInternAtom(dpy, "WM_DELETE_WINDOW", False));
        XSendEvent(dpy, w, False, NoEventMask, &ev);
        XSync(dpy, False);
    }
};

// The first TITLE of a dialog file: its window's.
std::string ElementTitle(const std::string& xml) {
    const size_t at = xml.find("TITLE=\"");
    return xml.substr(at + 7, xml.find('"', at + 7) - at - 7);
}

// The dialog window: the size and title the file gives its WINDOW.
struct DialogFile {
    std::string xml = ReadFile(kData / "cfg.xml");
    Rect window = ElementRect(xml, 1);
    std::string title() const { return ElementTitle(xml); }
    Rect of(int id) const { return ElementRect(xml, id); }
};

bool HaveDisplay() {
    return getenv("DISPLAY") != nullptr;
}

// ---- In this process, with a mode list of the test's own ------------------------------

std::vector<WmVideoMode> s_modes;
SYS_List_t* TestModes() {
    SYS_List_t* list = nullptr;
    for (const WmVideoMode& m : s_modes) {
        auto* copy = static_cast<WmVideoMode*>(SYS_MemGet(sizeof(WmVideoMode), "test mode"));
        *copy = m;
        list = SYS_ListAddLast(list, copy);
    }
    return list;
}

std::string LogPath() {
    static const std::string path =
        "/tmp/varlings-dialog-test-" + std::to_string(getpid()) + ".log";
    return path;
}

class SetupInProcess : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!HaveDisplay()) GTEST_SKIP() << "needs an X display";
        // The dialog keeps its widgets for the process, as the program does:
        // one dialog per test process (ctest runs each test on its own).
        ASSERT_FALSE(DialogEngineStarted()) << "run one dialog test per process";
        std::remove(LogPath().c_str());
        static std::vector<std::string> words = {"dialog-test", "-v", "-debug-log", LogPath()};
        static std::vector<char*> argv;
        for (std::string& w : words)
            argv.push_back(w.data());
        SYS_CPU_t* cpu = nullptr;
        SYS_BaseInit(nullptr, (int)argv.size(), argv.data(), &cpu);
        ASSERT_EQ(chdir(kData.c_str()), 0);
        DemoWmInit();
        DemoGLInit();
        DemoGLUInit();
        SetupSetModeSource(TestModes);
        DemoSetSetup(SetupDialogProc);
    }
    void TearDown() override { DemoCloseWindow(); }
    // Runs the create-window procedure while `play` acts on the dialog
    // window from another thread; the size of the demo window it opened.
    void Run(const std::function<void(User&, Window)>& play, int* w, int* h, int* full) {
        DialogFile file;
        std::thread user([&] {
            User u;
            Window dialog = u.WaitFor(file.title(), file.window.w, file.window.h, 30);
            ASSERT_NE(dialog, 0u) << "no dialog window";
            ASSERT_TRUE(u.WaitDrawn(dialog, 30)) << "the dialog is never drawn";
            play(u, dialog);
        });
        *w = 800, *h = 600, *full = 0;
        DemoCreateWindow("varlings", w, h, full);
        user.join();
    }
    std::string Log() { return ReadFile(LogPath()); }
    DialogFile file;
};

TEST_F(SetupInProcess, OnlyResolutionsOfferedAt32BitsCanBePicked) {
    s_modes = {{800, 600, 32, 60},  {1280, 720, 16, 60},  {1024, 768, 32, 60},
               {1024, 768, 32, 75}, {1920, 1080, 32, 60}, {1111, 555, 32, 60}};
    int grey = -1, bright = -1, w, h, full;
    Run(
        [&](User& u, Window dialog) {
            // 1280 x 720 exists only at 16 bits: grey; 1024 x 768 is offered.
            u.Save(dialog, "setup-dialog-16bit");
            grey = u.Brightest(dialog, Inner(file.of(103)));
            bright = u.Brightest(dialog, Inner(file.of(102)));
            u.Click(dialog, file.of(102).cx(), file.of(102).cy());
            u.Click(dialog, file.of(103).cx(), file.of(103).cy()); // disabled: nothing happens
            u.Click(dialog, file.of(1000).cx(), file.of(1000).cy());
        },
        &w, &h, &full);
    EXPECT_LT(grey, 140);
    EXPECT_GT(bright, 170);
    EXPECT_EQ(w, 1024);
    EXPECT_EQ(h, 768);
    EXPECT_EQ(full, -1);
    ASSERT_NE(DemoWindow(), nullptr);
    EXPECT_EQ(DemoWindow()->width, 1024);
    EXPECT_EQ(DemoWindow()->height, 768);
    const std::string log = Log();
    for (const char* line : {"[cfg] yep.", "[cfg] - 800x600 32bits", "[cfg] - 1024x768 32bits",
                             "[cfg] - 1920x1080 32bits", "[cfg] width: 1024", "[cfg] height: 768",
                             "[cfg] windowed: false"})
        EXPECT_NE(log.find(std::string(line) + "\n"), std::string::npos) << line;
    EXPECT_EQ(log.find("1280x720 16bits"), std::string::npos);
    // A resolution offered at two rates is listed twice.
    size_t first = log.find("[cfg] - 1024x768 32bits");
    EXPECT_NE(log.find("[cfg] - 1024x768 32bits", first + 1), std::string::npos);
}

TEST_F(SetupInProcess, PickedResolutionOpensTheDemoWindow) {
    s_modes = {{1280, 720, 32, 60}, {1920, 1080, 32, 60}};
    int w, h, full;
    Run(
        [&](User& u, Window dialog) {
            u.Click(dialog, file.of(103).cx(), file.of(103).cy());
            u.Click(dialog, file.of(1000).cx(), file.of(1000).cy());
        },
        &w, &h, &full);
    EXPECT_EQ(w, 1280);
    EXPECT_EQ(h, 720);
    EXPECT_EQ(full, -1);
    User u;
    ASSERT_NE(DemoWindow(), nullptr);
    int x, y, gw, gh;
    ASSERT_TRUE(u.Geometry(DemoWindow()->hwnd, &x, &y, &gw, &gh));
    EXPECT_EQ(gw, 1280);
    EXPECT_EQ(gh, 720);
    // The dialog is gone from the screen.
    EXPECT_EQ(u.Find(file.title(), file.window.w, file.window.h), 0u);
}

TEST_F(SetupInProcess, WindowedAlwaysGivesTheSmallWindow) {
    s_modes = {{1280, 720, 32, 60}, {1920, 1080, 32, 60}};
    int w, h, full;
    Run(
        [&](User& u, Window dialog) {
            u.Click(dialog, file.of(103).cx(), file.of(103).cy());
            u.Click(dialog, file.of(122).cx(), file.of(122).cy()); // windowed
            u.Click(dialog, file.of(117).cx(), file.of(117).cy()); // texture quality low
            u.Click(dialog, file.of(120).cx(), file.of(120).cy()); // no sound
            u.Tap(XK_Return);
        },
        &w, &h, &full);
    EXPECT_EQ(w, 1024);
    EXPECT_EQ(h, 576);
    EXPECT_EQ(full, 0);
    EXPECT_EQ(SetupGetResults()->textureQuality, 2);
    EXPECT_NE(SetupGetResults()->soundOff, 0);
    User u;
    int x, y, gw, gh;
    ASSERT_TRUE(u.Geometry(DemoWindow()->hwnd, &x, &y, &gw, &gh));
    EXPECT_EQ(gw, 1024);
    EXPECT_EQ(gh, 576);
    const std::string log = Log();
    size_t at = 0;
    for (const char* line : {"[cfg] width: 1024", "[cfg] height: 576", "[cfg] windowed: true",
                             "[cfg] vsync on", "[cfg] nosound", "[cfg] texture quality low"}) {
        at = log.find(std::string(line) + "\n", at);
        EXPECT_NE(at, std::string::npos) << line;
    }
}

TEST_F(SetupInProcess, NoModesLeavesEveryResolutionDisabled) {
    s_modes = {};
    int w, h, full;
    Run(
        [&](User& u, Window dialog) {
            for (int id = 101; id <= 110; ++id)
                u.Click(dialog, file.of(id).cx(), file.of(id).cy());
            u.Click(dialog, file.of(1000).cx(), file.of(1000).cy());
        },
        &w, &h, &full);
    // None can be chosen: the show takes the screen as it is (the virtual
    // screen's 1920 x 1080), never a mode the display did not offer.
    EXPECT_EQ(w, (int)wmOptions(nullptr, WMOPT_DESKTOP_WIDTH, 0));
    EXPECT_EQ(h, (int)wmOptions(nullptr, WMOPT_DESKTOP_HEIGHT, 0));
    EXPECT_GT(w, 0);
    EXPECT_NE(Log().find("[cfg] ! no available video modes?\n"), std::string::npos);
}

// The dialog opens on a resolution it can start. Here the display offers one
// mode, the desktop's own (as a virtual screen does): it is chosen, framed
// in orange from the start, and Enter alone starts it full screen.
TEST_F(SetupInProcess, TheOnlyOfferedModeIsPreselectedAndEnterStartsIt) {
    s_modes = {{1920, 1080, 32, 60}};
    int chosenFrame = -1, otherFrame = -1, ticked = -1, unticked = -1, w, h, full;
    Run(
        [&](User& u, Window dialog) {
            u.Save(dialog, "setup-dialog-one-mode");
            chosenFrame = u.Orange(dialog, file.of(109));
            otherFrame = u.Orange(dialog, file.of(101));
            ticked = u.Orange(dialog, file.of(121));   // vertical sync, ticked
            unticked = u.Orange(dialog, file.of(120)); // no sound
            u.Tap(XK_Return);
        },
        &w, &h, &full);
    EXPECT_GT(chosenFrame, 20) << "1920 x 1080 is not marked as chosen";
    EXPECT_EQ(otherFrame, 0) << "800 x 600 is marked though it cannot be chosen";
    // A tick stands out in the accent colour.
    EXPECT_GT(ticked, unticked + 15) << "the tick does not show";
    EXPECT_EQ(w, 1920);
    EXPECT_EQ(h, 1080);
    EXPECT_EQ(full, -1);
    EXPECT_NE(Log().find("[cfg] width: 1920\n"), std::string::npos);
}

// Without 800 x 600 the desktop's own mode (1920 x 1080 on the virtual
// screen) comes before a larger one.
TEST_F(SetupInProcess, WithoutTheDefaultTheDesktopModeIsPreselected) {
    s_modes = {{1280, 720, 32, 60}, {1920, 1200, 32, 60}, {1920, 1080, 32, 60}};
    int w, h, full;
    Run([&](User& u, Window) { u.Tap(XK_Return); }, &w, &h, &full);
    EXPECT_EQ(w, 1920);
    EXPECT_EQ(h, 1080);
}

// Neither 800 x 600 nor the desktop's mode: the largest offered one; a
// click on another moves the orange frame with the choice.
TEST_F(SetupInProcess, OtherwiseTheLargestOfferedModeIsPreselected) {
    s_modes = {{1024, 768, 32, 60}, {1280, 720, 32, 60}};
    int largest = -1, before = -1, after = -1, w, h, full;
    Run(
        [&](User& u, Window dialog) {
            largest = u.Orange(dialog, file.of(103));
            before = u.Orange(dialog, file.of(102));
            u.Click(dialog, file.of(102).cx(), file.of(102).cy());
            for (int i = 0; i < 100 && after <= 20; ++i) {
                after = u.Orange(dialog, file.of(102));
                usleep(20000);
            }
            u.Tap(XK_Return);
        },
        &w, &h, &full);
    EXPECT_GT(largest, 20) << "1280 x 720 is not marked as chosen";
    EXPECT_EQ(before, 0);
    EXPECT_GT(after, 20);
    EXPECT_EQ(w, 1024);
    EXPECT_EQ(h, 768);
}

// ---- The whole program -------------------------------------------------------------

// A directory with a copy of the program, the small data set and the real
// dialog files; `edit` may change the files before a run.
class ProgramDir {
  public:
    ProgramDir() {
        char pattern[] = "/tmp/varlings-dialog-XXXXXX";
        dir_ = mkdtemp(pattern);
        fs::copy_file(fs::path(VARLINGS_BINARY_DIR) / "bin" / "varlings", dir_ / "varlings");
        WriteDemoFixture(dir_.string());
        for (const char* f : {"cfg.xml", "msgbox.xml", "DejaVuSans.ttf", "DejaVuSans-Bold.ttf"})
            fs::copy_file(kData / f, dir_ / f, fs::copy_options::overwrite_existing);
    }
    ~ProgramDir() {
        if (pid_ > 0) Wait(1);
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    void Remove(const std::string& name) { fs::remove(dir_ / name); }
    void Write(const std::string& name, const std::string& bytes) {
        std::ofstream(dir_ / name, std::ios::binary) << bytes;
    }
    void Start(std::vector<std::string> args) {
        pid_ = fork();
        if (pid_ == 0) {
            if (chdir(dir_.c_str()) != 0) _exit(127);
            setenv("ALSOFT_DRIVERS", "null", 1);
            if (!freopen("stdout.txt", "w", stdout) || !freopen("stderr.txt", "w", stderr))
                _exit(127);
            std::string program = (dir_ / "varlings").string();
            std::vector<char*> argv = {program.data()};
            for (std::string& a : args)
                argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(program.c_str(), argv.data());
            _exit(127);
        }
    }
    // The exit code, or -1 when the program had to be killed.
    int Wait(int seconds) {
        for (int i = 0; i < seconds * 50; ++i) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = 0;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            Sleep(20);
        }
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = 0;
        return -1;
    }
    bool Running() {
        int status = 0;
        return pid_ > 0 && waitpid(pid_, &status, WNOHANG) == 0;
    }
    std::string Log() const { return ReadFile(dir_ / "debug.log"); }
    std::string Stderr() const { return ReadFile(dir_ / "stderr.txt"); }
    bool WaitForLog(const std::string& text, int seconds) {
        for (int i = 0; i < seconds * 50; ++i) {
            if (Log().find(text) != std::string::npos) return true;
            Sleep(20);
        }
        return false;
    }

  private:
    fs::path dir_;
    pid_t pid_ = 0;
};

class SetupProgram : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!HaveDisplay()) GTEST_SKIP() << "needs an X display";
    }
    // Waits for the dialog of the running program and its first frame.
    Window Dialog() {
        const Window dialog = user.WaitFor(file.title(), file.window.w, file.window.h, 30);
        return dialog && user.WaitDrawn(dialog, 30) ? dialog : 0;
    }
    // The demo window: the program's window of that size.
    Window DemoWindowOf(int w, int h) { return user.WaitFor("varlings", w, h, 30); }
    DialogFile file;
    User user;
    ProgramDir run;
};

TEST_F(SetupProgram, EscapeEndsWithCodeZeroAndNoDemoWindow) {
    run.Start({"-v"});
    Window dialog = Dialog();
    ASSERT_NE(dialog, 0u);
    Sleep(500);
    // Only the server's own mode, 1920 x 1080, is offered.
    user.Save(dialog, "setup-dialog");
    EXPECT_GT(user.Brightest(dialog, Inner(file.of(109))), 170);
    EXPECT_LT(user.Brightest(dialog, Inner(file.of(101))), 140);
    user.Key(XK_Escape, true);
    Sleep(400);
    EXPECT_TRUE(run.Running()); // the press alone does nothing
    user.Key(XK_Escape, false);
    EXPECT_EQ(run.Wait(20), 0) << run.Stderr();
    const std::string log = run.Log();
    EXPECT_NE(log.find("[cfg] - 1920x1080 32bits\n"), std::string::npos);
    EXPECT_EQ(log.find("creatwindow2"), std::string::npos); // no demo window
    EXPECT_EQ(log.find("[cfg] width:"), std::string::npos);
}

TEST_F(SetupProgram, HoldingEnterWaitsReleasingItStarts) {
    run.Start({"-v"});
    Window dialog = Dialog();
    ASSERT_NE(dialog, 0u);
    Sleep(500);
    user.Key(XK_Return, true);
    Sleep(800); // held, with the server's auto-repeat
    EXPECT_EQ(run.Log().find("[cfg] width:"), std::string::npos);
    EXPECT_NE(Dialog(), 0u);
    user.Key(XK_Return, false);
    ASSERT_TRUE(run.WaitForLog("[cfg] texture quality", 20));
    // What the dialog opened on: the virtual screen offers only its own
    // 1920 x 1080, so that is chosen (never the greyed-out 800 x 600), full
    // screen.
    const std::string log = run.Log();
    for (const char* line :
         {"[cfg] width: 1920\n", "[cfg] height: 1080\n", "[cfg] windowed: false\n"})
        EXPECT_NE(log.find(line), std::string::npos) << line;
    EXPECT_NE(DemoWindowOf(1920, 1080), 0u);
    ASSERT_TRUE(run.WaitForLog("main loop: start", 60));
    user.Tap(XK_Escape);
    EXPECT_EQ(run.Wait(30), 0) << run.Stderr();
}

TEST_F(SetupProgram, DefaultSkipsTheDialog) {
    run.Start({"-v", "-default", "-windowed"});
    ASSERT_TRUE(run.WaitForLog("main loop: start", 60)) << run.Stderr();
    EXPECT_EQ(user.Find(file.title(), file.window.w, file.window.h), 0u);
    EXPECT_NE(DemoWindowOf(1024, 576), 0u);
    user.Tap(XK_Escape);
    EXPECT_EQ(run.Wait(30), 0) << run.Stderr();
    const std::string log = run.Log();
    // The file's initial values: vsync ticked, sound on, quality high.
    for (const char* line :
         {"[cfg] width: 1024\n", "[cfg] height: 576\n", "[cfg] windowed: true\n",
          "[cfg] vsync on\n", "[cfg] sound on\n", "[cfg] texture quality high\n"})
        EXPECT_NE(log.find(line), std::string::npos) << line;
}

TEST_F(SetupProgram, KeyboardAloneStartsAWindowedShow) {
    run.Start({"-v"});
    Window dialog = Dialog();
    ASSERT_NE(dialog, 0u);
    Sleep(500);
    // Focus order on this screen: 1920 x 1080 (the only resolution, which
    // holds the focus from the start), the quality group (one stop), no
    // sound, vertical sync, windowed, quit, start.
    for (int i = 0; i < 4; ++i)
        user.Tap(XK_Tab);
    user.Tap(XK_space); // windowed
    user.Tap(XK_Tab);
    user.Tap(XK_Tab);
    user.Tap(XK_space); // start
    ASSERT_TRUE(run.WaitForLog("[cfg] texture quality", 20)) << run.Stderr();
    EXPECT_NE(run.Log().find("[cfg] windowed: true\n"), std::string::npos);
    EXPECT_NE(DemoWindowOf(1024, 576), 0u);
    ASSERT_TRUE(run.WaitForLog("main loop: start", 60));
    user.Tap(XK_Escape);
    EXPECT_EQ(run.Wait(30), 0) << run.Stderr();
}

TEST_F(SetupProgram, CloseBoxAndQuitEndWithCodeZero) {
    run.Start({"-v"});
    Window dialog = Dialog();
    ASSERT_NE(dialog, 0u);
    Sleep(300);
    user.CloseBox(dialog);
    EXPECT_EQ(run.Wait(20), 0);
    ProgramDir again;
    again.Start({"-v"});
    dialog = Dialog();
    ASSERT_NE(dialog, 0u);
    Sleep(500);
    user.Click(dialog, file.of(23).cx(), file.of(23).cy());
    EXPECT_EQ(again.Wait(20), 0);
    EXPECT_EQ(again.Log().find("creatwindow2"), std::string::npos);
}

// Before the dialog engine has started a fatal error shows in the plain
// box; after, in the widget message box, which closes on Enter, Escape,
// its OK button and its close box.
TEST_F(SetupProgram, BrokenDialogFilesEndWithAClearMessage) {
    const std::string msgbox = ReadFile(kData / "msgbox.xml");
    enum Close { ENTER, ESCAPE, OK, CLOSE_BOX };
    auto noWindow = [&](ProgramDir& d) {
        std::string xml = file.xml;
        xml.replace(xml.find("<WINDOW"), 7, "<WINDOWS");
        d.Write("cfg.xml", xml);
    };
    const char* noWindowText = "Unable to show the set-up dialog: cfg.xml has no WINDOW element.";
    struct Case {
        const char* what;
        std::function<void(ProgramDir&)> edit;
        const char* message;
        bool widgetBox; // shown in msgbox.xml's box (else the plain one)
        Close close;
    } cases[] = {
        {"missing font", [](ProgramDir& d) { d.Remove("DejaVuSans.ttf"); },
         "File not found: DejaVuSans.ttf.", false, ENTER},
        {"no WINDOW, Enter",
         [&](ProgramDir& d) {
             std::string xml = file.xml;
             xml.erase(xml.find("<WINDOW"),
                       xml.find('>', xml.find("<WINDOW")) - xml.find("<WINDOW") + 1);
             d.Write("cfg.xml", xml);
         },
         noWindowText, true, ENTER},
        {"no WINDOW, OK", noWindow, noWindowText, true, OK},
        {"no WINDOW, Escape", noWindow, noWindowText, true, ESCAPE},
        {"no WINDOW, close box", noWindow, noWindowText, true, CLOSE_BOX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProgramDir d;
        c.edit(d);
        d.Start({"-v"});
        for (int i = 0; i < 1000 && d.Stderr().find(c.message) == std::string::npos; ++i)
            Sleep(20);
        ASSERT_NE(d.Stderr().find(c.message), std::string::npos) << d.Stderr();
        Window box = c.widgetBox ? user.WaitFor(ElementTitle(msgbox), ElementRect(msgbox, 1).w,
                                                ElementRect(msgbox, 1).h, 20)
                                 : user.WaitFor("Error!", 0, 0, 20);
        ASSERT_NE(box, 0u);
        Sleep(500);
        user.Save(box, c.widgetBox ? "message-box" : "plain-box");
        EXPECT_TRUE(d.Running()); // waits for the viewer
        XSetInputFocus(user.dpy, box, RevertToParent, CurrentTime);
        switch (c.close) {
        case ENTER:
            user.Tap(XK_Return);
            break;
        case ESCAPE:
            user.Tap(XK_Escape);
            break;
        case OK:
            user.Click(box, ElementRect(msgbox, 23).cx(), ElementRect(msgbox, 23).cy());
            break;
        case CLOSE_BOX:
            user.CloseBox(box);
            break;
        }
        EXPECT_EQ(d.Wait(20), 1) << d.Stderr();
        EXPECT_NE(d.Log().find(c.message), std::string::npos);
    }
}

TEST_F(SetupProgram, UnknownElementsAreSkippedAndSaid) {
    std::string xml = file.xml;
    xml += "<SLIDER ID=\"77\" X=\"1\" />\n";
    run.Write("cfg.xml", xml);
    run.Start({"-v"});
    Window dialog = Dialog();
    ASSERT_NE(dialog, 0u);
    Sleep(500);
    user.Tap(XK_Escape);
    EXPECT_EQ(run.Wait(20), 0);
    EXPECT_NE(run.Log().find("! unknown element skipped: SLIDER"), std::string::npos);
}

} // namespace
