// The main loop; see mainloop.h. The steps follow the frame order of the
// timeline: band, clock, scene, rewind, frame rate, vertical sync, debug
// line and keys, present, messages, GL errors.
#include "app/mainloop.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "app/capture/capture.h"
#include "app/debug_font.h"
#include "app/demo.h"
#include "app/demo_window.h"
#include "app/frame_copy.h"
#include "app/loading.h"
#include "app/player.h"
#include "app/registry.h"
#include "app/scenes/scenes.h"
#include "app/timeline.h"
#include "base/sys.h"
#include "gl/gl.h"
#include "tl/tl.h"
#include "wm/wm.h"
#include "zss/zss.h"

ZSS_Music_t* g_music = nullptr;

namespace {
void DebugKeys(int key) {
    DebugKeyAction action = DebugKeyFor(key);
    if (!action.handled) return;
    // The timer's steps, through the player's seek: the random stream and
    // the music follow the clock.
    const int timer = PlayerSeek(action.reset ? 0 : std::max(0, PlayerTimer() - action.adjust));
    SYS_LOG(SYS_DBG_LEVEL_INFO, "[pas]", "key %d: demo time %d\n", key, DemoTimeFromTimer(timer));
}

// The player's replay: the random stream as a capture at the player's rate
// has it before its frame at T.
void ReplayPlayerTo(int T) {
    vcapOptions grid = PlayerGrid();
    grid.from = T;
    ReplayGridFrames(grid, vcapFirstGridFrame(grid));
}

void SetViewport(const Viewport& v) {
    glViewport(v.x, v.y, v.w, v.h);
}

// Frames and wall-clock time of each pattern, counted from the start of one
// frame to the start of the next and given to the pattern the frame showed
// (the rewind's own pattern during the rewind).
class PatternRates {
  public:
    void Frame(int pattern) {
        const Clock::time_point now = Clock::now();
        if (last_ >= 0) {
            frames_[last_] += 1;
            seconds_[last_] += std::chrono::duration<double>(now - start_).count();
        }
        last_ = std::clamp(pattern, 0, kPatterns - 1);
        start_ = now;
    }
    // Ends the frame still open and logs one line per pattern that was shown.
    void Log() {
        Frame(0);
        for (int p = 0; p < kPatterns; ++p) {
            if (!frames_[p]) continue;
            SYS_LOG(SYS_DBG_LEVEL_INFO, "[pas]",
                    "pattern %d: %.1f frames per second (%lld frames in %.2f s)\n", p,
                    seconds_[p] > 0 ? (double)frames_[p] / seconds_[p] : 0.0, frames_[p],
                    seconds_[p]);
        }
    }

  private:
    using Clock = std::chrono::steady_clock;
    // The show's patterns; the one frame at or past the end counts to the last.
    static constexpr int kPatterns = DEMO_END / DEMO_PATTERN_LENGTH;
    long long frames_[kPatterns] = {};
    double seconds_[kPatterns] = {};
    int last_ = -1;
    Clock::time_point start_;
};
} // namespace

long long RunMainLoop() {
    const bool capturing = g_demo.capture.enabled;
    const long long captureFrames = capturing ? vcapFrameCount(g_demo.capture) : 0;
    if (capturing) CaptureRunBegin();
    // The random stream after loading is where grid frame 0 begins; a
    // capture that starts later first takes the numbers of the frames before.
    ReplayMarkStart();
    if (capturing)
        ReplayGridFrames(g_demo.capture, vcapFirstGridFrame(g_demo.capture));
    else
        PlayerBegin(g_demo.start, g_music, ReplayPlayerTo);

    SYS_LOG(SYS_DBG_LEVEL_INFO, "[pas]", "main loop: start\n");
    FrameRate fps;
    PatternRates rates;
    int T = 0;
    long long frames = 0;
    while (!DemoQuitFlag()) {
        if (capturing) {
            if (frames >= captureFrames) break;
            vcapClockSet(vcapFrameTime(g_demo.capture, frames) - DEMO_START);
        }
        const int width = g_demo.width, height = g_demo.height;
        glViewport(0, 0, width, height); // 1
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        SetViewport(LetterboxViewport(width, height)); // 2

        DemoTime now = DemoTimeAt(DemoTimeFromTimer(PlayerTimer())); // 3
        T = now.T;
        const int shownT = now.T;
        PlayerFrameBegins();
        rates.Frame(now.pattern);

        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT); // 4
        glDisable(GL_LIGHTING);
        glDisable(GL_TEXTURE_2D);
        glColor3f(1, 1, 1);

        DrawScenes(now.T, now.pattern, now.row); // 5

        if (now.pattern == DEMO_REWIND_PATTERN) { // 6
            const int realTime = now.T;
            now = DemoTimeAt(RewindTime(DemoTimeFromTimer(PlayerTimer())));
            T = now.T;
            DrawScenes(now.T, now.pattern, now.row);
            CopyFrameToTexture();
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            ife_Draw(&Assets().ife[IFE_FILM], 0);
            DrawRewindDots(realTime);
        }

        fps.Frame(T); // 7

        if (GL_SwapIntervalAvailable()) GL_SetSwapInterval(g_demo.vsync ? 1 : 0); // 8

        glDisable(GL_LIGHTING); // 9
        glViewport(0, 0, width, height);
        glColor3f(1, 1, 1);
        glDisable(GL_TEXTURE_2D);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glDisable(GL_DEPTH_TEST);

        if (g_demo.debug) { // 10
            glColor3f(1, 1, 1);
            glBindTexture(GL_TEXTURE_2D, g_debugFontTexture);
            glEnable(GL_TEXTURE_2D);
            DrawText(DebugLine(T, fps.Line(), now.row, now.pattern).c_str(), TEXT_CELL, 1, 1);
            glEnable(GL_BLEND);
            glBlendFunc(GL_ONE, GL_ONE);
            glDisable(GL_LIGHTING);
            glDisable(GL_DEPTH_TEST);
            DebugKeys(DemoLastKey());
        }
        if (!capturing) {
            PlayerKey(DemoLastKeyPress(), g_demo.debug != 0);
            PlayerDrawClock(shownT, width, height);
        }

        if (capturing) CaptureRunFrame(frames);
        ++frames;

        if (!capturing || !CaptureRunOffscreen()) wmSwapBuffers(DemoWindow()); // 11
        DemoClearLastKey();
        wmProcessMessages();
        GL_CheckErrors();
        if (T >= DEMO_END) break; // 12
    }
    rates.Log();
    PlayerEnd();
    if (capturing) CaptureRunEnd(frames);
    SYS_LOG(SYS_DBG_LEVEL_INFO, "[pas]", "main loop: %lld frames\n", frames);
    return frames;
}
