// The scene table: which scene draws which pattern, and the layer files
// each scene lays over its picture at the times the timeline gives.
//
// Every scene is drawn inside the 16:9 band, from a cleared colour and depth
// buffer, as a pure function of the demo time T (and of the tables made at
// load time and the random stream). DrawScenes picks the one scene whose
// pattern range holds the pattern; pattern 25 (the rewind) and 28 (past the
// end) have none. The overlays are the scene's layer files: the white
// flashes that mark pattern starts, title cards, the one-second "porg"
// loop, fades, blur passes over the frame copy and the end screen.
#pragma once

// Makes what the scenes keep for the run from the loaded assets: the
// metaball field and its corner table, the walker's meshes, the eye's quads
// (then "szem.tga" is released) and the digit rain's cells, so that no
// frame allocates. Draws nothing from the random stream. Call once, after
// LoadAssets and before the first frame.
void PrepareScenes();

// Draws the scene of the pattern at demo time T.
void DrawScenes(int T, int pattern, int row);
// Runs, without drawing, the steps of the pattern's scene that take numbers
// from the random stream (the logo mosaic's flicker, the digit rain, the end
// screen's noise), exactly as DrawScenes at T would take them. Scenes that
// take none do nothing.
void AdvanceScenes(int T, int pattern);

// ---- Replaying the random stream ----------------------------------------------
//
// The logo mosaic, the digit rain and the end's noise take numbers from the
// random stream every frame they draw, so what a frame shows depends on the
// frames drawn before it. To make a frame a function of its time and of a
// frame grid alone, the stream's place after loading is kept, and a capture
// that starts late, or a player that jumps, goes back to it and runs the
// random steps of every grid frame before the target, without drawing.
struct vcapOptions;
// Keeps the stream's place as the start of every replay: call once after
// loading, before the first frame.
void ReplayMarkStart();
// The random steps of one frame at demo time T: the scene of T's pattern
// and, during the rewind, the scene of the rewound time.
void ReplayFrame(int T);
// Back to the start, then the random steps of the grid's frames 0 to
// frames - 1 (vcap/vcap.h: frame g at origin + floor(g * 1000 * fpsDen / fps)).
void ReplayGridFrames(const vcapOptions& grid, long long frames);

// The close of the rewind frame: the dots of "tessival.raw" flying in,
// driven by the real (not the rewound) time.
void DrawRewindDots(int realTime);
