// State the demo's modules share: the window size chosen at start-up, the
// debug switch, the set-up choices, the capture settings, and the fatal
// stop used by the loaders.
#pragma once

#include <string>

#include "app/timeline.h"
#include "vcap/vcap.h"

// The demo's capture: the whole show (3750 to 210000 ms of demo time) at 60
// frames per second and 1280x720 unless the switches say otherwise (read by
// ParseCaptureOptions, capture/capture.h).
struct CaptureOptions : vcapOptions {
    CaptureOptions() {
        from = DEMO_START;
        to = DEMO_END;
    }
};

struct DemoSettings {
    int width = 800; // window, as the create-window procedure chose it
    int height = 600;
    int fullScreen = 0;
    int debug = 0;    // the "debug" switch
    int soundOff = 0; // the set-up dialog's choices
    int vsync = -1;
    int textureQuality = 0;
    CaptureOptions capture;
};
extern DemoSettings g_demo;

// Shows a fatal message through the error box and ends the program; never
// returns.
[[noreturn]] void DemoFatal(const std::string& message);
