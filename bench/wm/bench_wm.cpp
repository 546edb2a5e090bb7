// Per-frame costs of the window layer.
//
//   GlCallThroughTable   a GL call through the binding (one indirect call)
//   GlCallDirect         the same do-nothing function called directly
//   PumpEmptyQueue       wmProcessMessages when nothing is pending (every frame)
//   PumpMotionEvents     wmProcessMessages translating and dispatching a
//                        burst of 64 pointer motions sent from another connection
//
// Run: scripts/with-display.sh build/bin/bench_wm
#include <X11/Xlib.h>
#include <benchmark/benchmark.h>

#include <cstring>

#include "base/sys.h"
#include "gl/gl.h"
#include "wm/wm.h"

namespace {

// Incremented by Count for each event the window layer dispatches; PumpMotionEvents zeroes it
// before each burst and pumps until it reaches 64.
int g_events = 0;
int Count(WmEvent*) {
    ++g_events;
    return 0;
}

// noinline plus ClobberMemory keep the compiler from inlining or dropping the call, so both GL
// benchmarks time a real call.
__attribute__((noinline)) void APIENTRY NoopVertex(GLfloat, GLfloat, GLfloat) {
    benchmark::ClobberMemory();
}

// Every entry is stubbed first, then only the vertex entry is pointed at NoopVertex; nothing
// restores the binding afterwards.
void GlCallThroughTable(benchmark::State& state) {
    GL_StubAll();
    GL_Application.pglVertex3f = NoopVertex;
    for (auto _ : state)
        glVertex3f(1.0f, 2.0f, 3.0f);
}
BENCHMARK(GlCallThroughTable);

void GlCallDirect(benchmark::State& state) {
    // Reading the volatile pointer on each iteration stops the compiler from seeing through it and
    // removing the call.
    void(APIENTRY* volatile direct)(GLfloat, GLfloat, GLfloat) = NoopVertex;
    for (auto _ : state)
        direct(1.0f, 2.0f, 3.0f);
}
BENCHMARK(GlCallDirect);

struct Display_ {
    WmWindow* window = nullptr;
    bool ok = false;
    Display_() {
        static char name[] = "bench_wm";
        static char* argv[] = {name};
        SYS_CPU_t* cpu = nullptr;
        SYS_BaseInit(nullptr, 1, argv, &cpu);
        if (wmInit() != 0) return;
        window = wmNewWindow(0, 0, 256, 256);
        wmOptions(window, WMOPT_EVENT_CALLBACK, reinterpret_cast<intptr_t>(&Count));
        ok = wmShowWindow(window) == 0;
    }
};

// A function-local static, so the window is created on first use and shared by both pump
// benchmarks.
Display_& Shared() {
    static Display_ shared;
    return shared;
}

void PumpEmptyQueue(benchmark::State& state) {
    if (!Shared().ok) {
        state.SkipWithError("no X display");
        return;
    }
    // One untimed pump empties whatever window creation and showing left queued.
    wmProcessMessages();
    for (auto _ : state)
        wmProcessMessages();
}
BENCHMARK(PumpEmptyQueue);

void PumpMotionEvents(benchmark::State& state) {
    if (!Shared().ok) {
        state.SkipWithError("no X display");
        return;
    }
    // A second connection, so the sent events reach the window's own connection through the
    // server.
    Display* sender = XOpenDisplay(nullptr);
    XEvent ev;
    std::memset(&ev, 0, sizeof ev);
    ev.xmotion.type = MotionNotify;
    ev.xmotion.window = Shared().window->hwnd;
    ev.xmotion.same_screen = True;
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < 64; ++i) {
            ev.xmotion.x = i;
            ev.xmotion.y = 2 * i;
            XSendEvent(sender, Shared().window->hwnd, False, PointerMotionMask, &ev);
        }
        // Waits until the server has handled all 64 sends, with timing still paused.
        XSync(sender, False);
        g_events = 0;
        state.ResumeTiming();
        while (g_events < 64)
            wmProcessMessages();
    }
    // Counting 64 items per iteration makes the reported rate motion events per second.
    state.SetItemsProcessed(state.iterations() * 64);
    XCloseDisplay(sender);
}
BENCHMARK(PumpMotionEvents);

} // namespace

BENCHMARK_MAIN();
