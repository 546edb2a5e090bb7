// Where the random stream stands at a frame.
//
// A few scenes take numbers from the random stream every frame they draw
// (the logo mosaic's flicker, the digit rain, the end screen's noise), so
// what a frame shows depends on the frames drawn before it. To make a frame
// a function of its time and of a frame grid alone, the stream's place after
// loading is kept, and a capture that starts late, or a player that jumps,
// goes back to it and runs the scenes' random steps of every grid frame
// before the target, without drawing. The grid of a capture is its own (the
// show's frames at the capture's rate from 3750 on); the player replays the
// grid of a capture at the default 60 frames per second, so a frame right
// after a jump equals that capture's frame of the same time.
#pragma once

#include "vcap/vcap.h"

// Keeps the stream's place as the start of every replay: call once after
// loading, before the first frame.
void ReplayMarkStart();
// Runs the random steps of one frame at demo time T: the scene of T's
// pattern and, during the rewind, the scene of the rewound time.
void ReplayFrame(int T);
// Back to the start, then the random steps of the grid frames 0 to
// frames - 1 of the options' grid.
void ReplayGridFrames(const vcapOptions& grid, long long frames);
// Back to the start, then the random steps of the grid frames whose demo
// time lies before T on the player's grid (60 frames per second).
void ReplayTo(int T);
// The player's grid: the show at 60 frames per second from 3750 on.
vcapOptions ReplayPlayerGrid();
