// The demo's one random stream.
//
// Every random table the show uses and every per-frame random draw of the
// scenes come from a single MT19937 generator, seeded once with 0 and never
// from the clock. Because the numbers are taken in a fixed program order
// (the loading order first, then frame after frame), the show is the same on
// every run and two captures of the same frames are identical.
#pragma once

#include <cstdint>
#include <random>

// random(n): floor(x * n / 2^32) for the next 32-bit output x; 0..n-1 for n > 0.
// n <= 0 still consumes one output and returns 0.
int DemoRandom(int n);
// The next raw 32-bit output of the stream.
uint32_t DemoRandomRaw();
// Starts the stream again from seed 0. Only tests use it: the program draws
// from one stream for its whole life.
void DemoRandomReset();
// How many outputs have been drawn since the stream started.
uint64_t DemoRandomDrawn();

// A place in the stream: where it stands, to come back to later. The frame
// loop keeps the place after loading and goes back to it to replay the
// frames before a seek; a paused frame goes back to the place it began at,
// so drawing it again shows the same picture.
struct DemoRandomPlace {
    std::mt19937 generator;
    uint64_t drawn = 0;
};
DemoRandomPlace DemoRandomHere();
void DemoRandomGoTo(const DemoRandomPlace& place);
