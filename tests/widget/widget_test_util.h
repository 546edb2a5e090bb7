// Helpers for tests that draw widget sets: the framework started as the
// dialog engine starts it (GL tables, fonts, texture manager, R,G,B channel
// order), sets loaded from XML text, pixels read back from a set's window
// in window coordinates (y down), and a PNG of the window for a person to
// look at when VARLINGS_SHOT_DIR names a folder.
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

#include "fr/fr.h"
#include "gl/gl.h"
#include "tests/wm/wm_test_util.h"
#include "tl/tl.h"
#include "tm/tm.h"
#include "widget/widget.h"

namespace wdgtest {

inline const std::string kSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Starts everything a widget set needs, once per process.
inline void StartFramework(std::vector<std::string> words = {}) {
    static bool started = false;
    if (started) return;
    started = true;
    wmtest::StartBase(words);
    txInit(nullptr);
    txOptions(TX_OPT_ORDER, 1);
    wmInit();
    GL_LoadAll();
    ftInit();
    tmInit();
    wdgInit();
}

struct Rgba {
    int r, g, b, a;
    bool operator==(const Rgba& o) const { return r == o.r && g == o.g && b == o.b; }
};

inline std::ostream& operator<<(std::ostream& out, const Rgba& c) {
    char text[16];
    std::snprintf(text, sizeof text, "%02X%02X%02X", c.r, c.g, c.b);
    return out << text;
}

// The colour of an RRGGBB hex value.
inline Rgba Hex(unsigned v) {
    return {static_cast<int>(v >> 16 & 255), static_cast<int>(v >> 8 & 255),
            static_cast<int>(v & 255), 255};
}

// The last frame drawn into the set's window, rows from the top.
struct Shot {
    int width = 0, height = 0;
    std::vector<unsigned char> rgba;
    Rgba At(int x, int y) const {
        const unsigned char* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
        return {p[0], p[1], p[2], p[3]};
    }
    // Pixels of a row between x1 and x2 (exclusive) that have the colour.
    int CountInRow(int y, int x1, int x2, Rgba c) const {
        int n = 0;
        for (int x = x1; x < x2; ++x)
            n += At(x, y) == c ? 1 : 0;
        return n;
    }
};

inline Shot Grab(WdgSet* set) {
    Shot s;
    WdgWidget* window = wdgWindow(set);
    if (!window || !window->window) return s;
    wmMakeCurrent(window->window);
    s.width = static_cast<int>(wmOptions(window->window, WMOPT_WIDTH, 0));
    s.height = static_cast<int>(wmOptions(window->window, WMOPT_HEIGHT, 0));
    std::vector<unsigned char> up(static_cast<size_t>(s.width) * s.height * 4);
    // The back buffer keeps the last frame after the swap; reading the front
    // buffer of a window gives nothing on the software renderer.
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, s.width, s.height, GL_RGBA, GL_UNSIGNED_BYTE, up.data());
    s.rgba.resize(up.size());
    const size_t row = static_cast<size_t>(s.width) * 4;
    for (int y = 0; y < s.height; ++y)
        std::copy(up.begin() + (s.height - 1 - y) * row, up.begin() + (s.height - y) * row,
                  s.rgba.begin() + y * row);
    return s;
}

// Writes the shot as VARLINGS_SHOT_DIR/name.png when that is set.
inline void Save(const Shot& s, const std::string& name) {
    const char* dir = std::getenv("VARLINGS_SHOT_DIR");
    if (!dir || s.width == 0) return;
    txBitmap* image = txCreateDummy(2, s.width, s.height);
    if (!image) return;
    std::copy(s.rgba.begin(), s.rgba.end(), image->data[0]);
    for (size_t i = 0; i < s.rgba.size(); i += 4)
        std::swap(image->data[0][i], image->data[0][i + 2]); // the writer takes B,G,R
    txSave(TX_FORMAT_PNG, (std::string(dir) + "/" + name + ".png").c_str(), image);
    txFree(&image);
}

} // namespace wdgtest
