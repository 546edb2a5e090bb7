// State the demo's modules share: the window size chosen at start-up, the
// debug switch, the set-up choices, the capture settings, and the fatal
// stop used by the loaders.
#pragma once

#include <memory>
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
        // Every capture's frames lie on the whole show's grid, so a span
        // shows the same frames as a capture of the whole show at its rate.
        origin = DEMO_START;
    }
    // Parts (capture/capture.h): "-jobs N" cuts the span into N parts,
    // "-part I" renders part I alone, "-join" joins the finished parts.
    int jobs = -1; // -1: not given
    int part = -1;
    bool join = false;
    bool sound = true; // false: no audio (a part's, the join writes it)
    // A part's capture: the whole capture it is a part of.
    std::shared_ptr<const CaptureOptions> whole;
};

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
