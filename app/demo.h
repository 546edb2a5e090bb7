// State the demo's modules share: the window size chosen at start-up, the
// debug switch, the set-up choices, the capture settings, and the fatal
// stop used by the loaders.
#pragma once

#include <string>

#include "app/capture/capture.h"

struct DemoSettings {
    int width = 800; // window, as the create-window procedure chose it
    int height = 600;
    int fullScreen = 0;
    int debug = 0;    // the "debug" switch
    int soundOff = 0; // the set-up dialog's choices
    int vsync = -1;
    int textureQuality = 0;
    int start = 3750; // "-start MS": the demo time the show begins at
    CaptureOptions capture;
};
extern DemoSettings g_demo;

// Shows a fatal message through the error box and ends the program; never
// returns.
[[noreturn]] void DemoFatal(const std::string& message);
