// The scene benchmark's table: one row per scene, each with the demo times
// it is drawn at and a bare probe that draws the same primitives (counts,
// textures, blend states) without the scene's own computing.
//
// Rows live in any source file named bench_scenes_*.cpp of this folder and
// enter the table before main runs:
//
//     static const bool added = SceneBenchAdd({"reboot", {75000, 78000}, RebootUpdate,
//     RebootDraw});
//
// For every time the harness draws the frame as the main loop does (band,
// clear, DrawScenes, or the row's own frame function where the main loop
// does more) and, separately, the probe after its untimed prepare step, and
// reports milliseconds per frame for both and their ratio: wall-clock time,
// and the CPU time of the whole process (the rasterizer's threads
// included), which a busy shared machine disturbs far less.
#pragma once

#include <vector>

struct SceneBenchRow {
    const char* name;
    std::vector<int> times;         // demo times, ms
    void (*prepare)(int T);         // untimed, before each probe frame; may be null
    void (*probe)(int T);           // timed: the scene's primitives alone
    void (*scene)(int T) = nullptr; // timed: the frame; null for DrawScenes at T
};

// Adds a row to the table; returns true so it can initialise a static.
bool SceneBenchAdd(const SceneBenchRow& row);
// The row whose times lie in the pattern of demo time T, or null.
const SceneBenchRow* SceneBenchRowAt(int T);
