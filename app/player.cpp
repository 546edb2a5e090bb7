// The viewer's controls and clock; see player.h.
#include "app/player.h"

#include <strings.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "app/dialog.h"
#include "app/random.h"
#include "app/timeline.h"
#include "base/sys.h"
#include "fr/fr.h"
#include "gl/gl.h"
#include "tl/tl.h"
#include "vcap/vcap.h"
#include "zss/zss.h"

namespace {
using Clock = std::chrono::steady_clock;

constexpr int kSeekStep = 5000;     // Left / Right
constexpr int kClockShown = 2000;   // ms the clock stays after a key
constexpr int kPatternGrace = 1000; // Page Up within this of a pattern start: the one before
const char kClockFace[] = "DejaVuSans-Bold.ttf";
enum { KEY_SPACE = 95 };

struct PlayerState {
    ZSS_Music_t* music = nullptr;
    PlayerReplay replay = nullptr;
    bool paused = false;
    int pausedTimer = 0;
    // The stream's place where the paused frame begins; taken by the first
    // paused frame (again after a seek), given back by every one after it.
    bool havePlace = false;
    DemoRandomPlace place;
    bool clockShown = false;
    Clock::time_point lastKey;
    // The clock's text, rendered into a texture when it changes.
    FtFont* font = nullptr;
    bool fontTried = false;
    bool ownFonts = false; // the font renderer was started here
    unsigned texture = 0;
    std::string text;
    int textWidth = 0, textHeight = 0, imageWidth = 0, imageHeight = 0, size = 0;
};
PlayerState g_player;

int ClampTimer(int timer) {
    return std::clamp(timer, 0, DEMO_END - DEMO_START);
}

void Touch() {
    g_player.clockShown = true;
    g_player.lastKey = Clock::now();
}

void Pause() {
    g_player.paused = true;
    g_player.pausedTimer = ClampTimer(SYS_TimerGet());
    g_player.havePlace = false;
    if (g_player.music) ZSS_PauseMusic(g_player.music);
    SYS_LOG(SYS_DBG_LEVEL_INFO, "[pas]", "player: paused at demo time %d\n",
            DemoTimeFromTimer(g_player.pausedTimer));
}

void Resume() {
    g_player.paused = false;
    // The music is put on the sample of the standing time (decoding takes a
    // moment), then the timer takes up there and the music plays: the two
    // leave the pause together.
    if (g_player.music) ZSS_SeekMusicNow(g_player.music, g_player.pausedTimer);
    SYS_TimerSetAdjust(SYS_TimerGet() - g_player.pausedTimer);
    if (g_player.music) ZSS_PauseMusic(g_player.music);
    SYS_LOG(SYS_DBG_LEVEL_INFO, "[pas]", "player: resumed at demo time %d\n",
            DemoTimeFromTimer(g_player.pausedTimer));
}

// Page Up / Down: the target pattern start as a timer value.
int PatternTarget(int timer, bool forward) {
    const int T = DemoTimeFromTimer(timer);
    const int pattern = T / DEMO_PATTERN_LENGTH;
    int target;
    if (forward)
        target = DemoPatternStart(pattern + 1);
    else if (T - DemoPatternStart(pattern) < kPatternGrace)
        target = DemoPatternStart(pattern - 1);
    else
        target = DemoPatternStart(pattern);
    return std::max(target, (int)DEMO_START) - DEMO_START;
}

std::string ClockText(int T) {
    const int shown = std::clamp(T - DEMO_START, 0, DEMO_END - DEMO_START) / 1000;
    const int whole = (DEMO_END - DEMO_START) / 1000;
    const int pattern = std::clamp(T / DEMO_PATTERN_LENGTH, 0, DEMO_END / DEMO_PATTERN_LENGTH - 1);
    char text[96];
    std::snprintf(text, sizeof text, "%s   pattern %d   %d:%02d / %d:%02d",
                  g_player.paused ? "paused" : "playing", pattern, shown / 60, shown % 60,
                  whole / 60, whole % 60);
    return text;
}

FtFont* ClockFont(int size) {
    if (!g_player.fontTried) {
        g_player.fontTried = true;
        // Asked first: a missing file given to the loader would be fatal.
        // Without the set-up dialog ("default") nobody has started the
        // font renderer yet.
        if (!DialogEngineStarted() && !g_player.ownFonts) g_player.ownFonts = ftInit() == 0;
        const bool face = ftFindFace(kClockFace) ||
                          (SYS_FileExist(kClockFace) == 0 && ftLoadFaceFile(kClockFace) == 0);
        if (face)
            g_player.font =
                ftNewFont(FR_ENC_ISO_8859_1, 0xFFFFFFFFu, FR_ALIGN_LEFT, FR_VALIGN_CENTER);
        if (!g_player.font)
            SYS_LOG(SYS_DBG_LEVEL_WARNING, "[pas]",
                    "player: no font %s (%s, error %d); the clock shows its bar only\n", kClockFace,
                    face ? "found" : "not found", errGetLastError());
        errClear();
    }
    if (g_player.font && g_player.size != size) {
        ftSetFont(g_player.font, kClockFace, size, 0, 0);
        g_player.text.clear();
    }
    g_player.size = size;
    return g_player.font;
}

// Renders the text into the clock's texture when it changed.
void UpdateText(const std::string& text, int size) {
    FtFont* font = ClockFont(size);
    if (!font || text == g_player.text) return;
    g_player.text = text;
    const int w = 32 * size, h = 2 * size;
    txBitmap* image = txCreateDummy(2, w, h);
    if (!image) return;
    int width = 0, height = 0;
    if (ftRender(font, image, text.c_str(), &width, &height) != 0)
        SYS_LOG(SYS_DBG_LEVEL_WARNING, "[pas]", "player: the clock's text cannot be drawn (%d)\n",
                errGetLastError());
    errClear();
    if (!g_player.texture) glGenTextures(1, &g_player.texture);
    glBindTexture(GL_TEXTURE_2D, g_player.texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, image->data[0]);
    g_player.imageWidth = w;
    g_player.imageHeight = h;
    g_player.textWidth = std::min(width, w);
    g_player.textHeight = h;
    txFree(&image);
}

void Rect(float x0, float y0, float x1, float y1) {
    glVertex2f(x0, y0);
    glVertex2f(x1, y0);
    glVertex2f(x1, y1);
    glVertex2f(x0, y1);
}
} // namespace

bool ParsePlayerStart(int argc, char** argv, int* start, std::string* error) {
    for (int i = 1; i < argc; ++i) {
        const char* word = argv[i];
        if ((word[0] != '-' && word[0] != '/') || strcasecmp(word + 1, "start") != 0) continue;
        const char* next = i + 1 < argc ? argv[i + 1] : nullptr;
        if (!next || !vcapParseNumber(next, DEMO_START, DEMO_END - 1, start)) {
            *error = std::string("-start needs a demo time from 3750 to 209999 ms, not \"") +
                     (next ? next : "") + "\"";
            return false;
        }
        ++i;
    }
    return true;
}

vcapOptions PlayerGrid() {
    vcapOptions grid;
    grid.fps = 60;
    grid.fpsDen = 1;
    grid.origin = DEMO_START;
    grid.from = DEMO_START;
    grid.to = DEMO_END;
    return grid;
}

void PlayerBegin(int start, ZSS_Music_s* music, PlayerReplay replay) {
    g_player.music = music;
    g_player.replay = replay;
    if (start > DEMO_START) PlayerSeek(start - DEMO_START);
}

int PlayerTimer() {
    return g_player.paused ? g_player.pausedTimer : SYS_TimerGet();
}

bool PlayerPaused() {
    return g_player.paused;
}

void PlayerFrameBegins() {
    if (!g_player.paused) return;
    if (!g_player.havePlace) {
        g_player.place = DemoRandomHere();
        g_player.havePlace = true;
    } else {
        DemoRandomGoTo(g_player.place);
    }
}

int PlayerSeek(int timer) {
    // A seek lands on a frame of the player's grid, the frame a capture at
    // 60 frames per second shows there (pattern starts lie on it).
    timer = ClampTimer(timer);
    vcapOptions grid = PlayerGrid();
    grid.from = DemoTimeFromTimer(timer);
    timer = ClampTimer(vcapGridTime(grid, vcapFirstGridFrame(grid)) - DEMO_START);
    if (g_player.paused) {
        g_player.pausedTimer = timer;
        g_player.havePlace = false;
    }
    // The replay and the music's refill take a moment; the timer is set
    // last, so it and the music start from the target together.
    if (g_player.replay) g_player.replay(DemoTimeFromTimer(timer));
    if (g_player.music) ZSS_SeekMusicNow(g_player.music, timer);
    SYS_TimerSetAdjust(SYS_TimerGet() - timer);
    SYS_LOG(SYS_DBG_LEVEL_INFO, "[pas]", "player: seek to demo time %d\n",
            DemoTimeFromTimer(timer));
    return timer;
}

void PlayerKey(int key, bool debug) {
    if (key == KEY_SPACE) {
        if (g_player.paused)
            Resume();
        else
            Pause();
        Touch();
        return;
    }
    if (debug) return;
    const int now = PlayerTimer();
    switch (key) {
    case DEMO_KEY_RIGHT:
        PlayerSeek(now + kSeekStep);
        break;
    case DEMO_KEY_LEFT:
        PlayerSeek(now - kSeekStep);
        break;
    case DEMO_KEY_PAGE_DOWN:
        PlayerSeek(PatternTarget(now, true));
        break;
    case DEMO_KEY_PAGE_UP:
        PlayerSeek(PatternTarget(now, false));
        break;
    case DEMO_KEY_HOME:
        PlayerSeek(0);
        break;
    default:
        return;
    }
    Touch();
}

void PlayerDrawClock(int T, int width, int height) {
    if (!g_player.clockShown) return;
    const double since =
        std::chrono::duration<double, std::milli>(Clock::now() - g_player.lastKey).count();
    if (since >= kClockShown) {
        g_player.clockShown = false;
        return;
    }
    const double t = since / kClockShown;
    const float alpha = (float)(1 - t * t * t);
    const int size = std::max(12, height / 28);
    UpdateText(ClockText(T), size);

    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, width, 0, height, -1, 1);
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_TEXTURE_2D);

    // A dark band behind text and bar keeps them readable on any picture.
    const float margin = (float)size, bandTop = margin + 2.6f * size;
    glColor4f(0, 0, 0, 0.55f * alpha);
    glBegin(GL_QUADS);
    Rect(margin * 0.5f, margin * 0.5f, width - margin * 0.5f, bandTop);
    glEnd();

    // The bar: the whole show in grey, the part shown in white.
    const float progress = std::clamp((float)(T - DEMO_START) / (DEMO_END - DEMO_START), 0.f, 1.f);
    const float x0 = margin, x1 = width - margin, y0 = margin, y1 = margin + std::max(2, size / 6);
    glBegin(GL_QUADS);
    glColor4f(0.45f, 0.45f, 0.45f, alpha);
    Rect(x0, y0, x1, y1);
    glColor4f(1, 1, 1, alpha);
    Rect(x0, y0, x0 + (x1 - x0) * progress, y1);
    glEnd();

    if (g_player.texture && !g_player.text.empty()) {
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, g_player.texture);
        glColor4f(1, 1, 1, alpha);
        const float tx0 = x0, ty0 = y1 + 0.2f * size;
        const float tw = (float)g_player.imageWidth, th = (float)g_player.imageHeight;
        glBegin(GL_QUADS);
        // The image's top row comes first in memory: it goes at the top.
        glTexCoord2f(0, 1);
        glVertex2f(tx0, ty0);
        glTexCoord2f(1, 1);
        glVertex2f(tx0 + tw, ty0);
        glTexCoord2f(1, 0);
        glVertex2f(tx0 + tw, ty0 + th);
        glTexCoord2f(0, 0);
        glVertex2f(tx0, ty0 + th);
        glEnd();
        glDisable(GL_TEXTURE_2D);
    }
    glDisable(GL_BLEND);
    glColor4f(1, 1, 1, 1);
}

void PlayerEnd() {
    if (g_player.texture) glDeleteTextures(1, &g_player.texture);
    g_player.texture = 0;
    if (g_player.font) ftFreeFont(g_player.font);
    g_player.font = nullptr;
    if (g_player.ownFonts) ftDone();
    g_player.ownFonts = false;
}
