// The viewer's controls while the show plays: pause and seek, with a clock.
//
// Keys (on their press; a held key repeats):
//   Space            pause / resume, picture and music
//   Left / Right     five seconds back / on
//   Page Up / Down   to the start of this pattern (the one before when less
//                    than a second of this one has played) / the next one
//   Home             back to the start
// With "debug" the debug keys keep their own steps (one second, 7500 ms,
// on press and release) and only Space comes from here.
//
// After each key a clock stands at the bottom of the window, drawn with the font renderer: the
// pattern, the time of the show in minutes and seconds against its length, and a thin bar of the
// way through the show. It fades out over two seconds after the last key.
//
// While paused the timer stands still, the frame is drawn again and again
// at the same time with the random stream put back to where the frame began,
// so the picture does not move. A seek goes to the first frame at or after
// the new time on the grid of a capture at 60 frames per second, sets the
// timer there, replays the random stream to it (replay.h), so the next frame
// drawn at that time equals the capture's frame, and moves the music there
// at once, to the sample.
// "-start MS" begins the show at demo time MS the same way.
#pragma once

#include <string>

#include "vcap/vcap.h"

struct ZSS_Music_s;

// Reads "-start MS" (3750 to 209999). True, or false with a one-line
// message in *error. *start stays as it was without the switch.
bool ParsePlayerStart(int argc, char** argv, int* start, std::string* error);

// The player's grid: the show at 60 frames per second from 3750 on, the
// frames of a capture at the default rate.
vcapOptions PlayerGrid();
// Puts the random stream where it stands before the frame at demo time T of
// the player's grid (the frame loop's replay).
typedef void (*PlayerReplay)(int T);

// Call once after the timer reset, before the first frame, with the music
// (null without sound) and the replay: seeks to the start time when it is
// not the show's own start.
void PlayerBegin(int start, ZSS_Music_s* music, PlayerReplay replay);
// The timer value the frame is drawn at: the standing time while paused.
int PlayerTimer();
// Call at the start of each frame, before any scene draws.
void PlayerFrameBegins();
// Acts on a key press (window-manager key code); debug: only Space.
void PlayerKey(int key, bool debug);
// Moves the clock to a timer value (0 = the show's start): timer, random
// stream and music. The debug keys seek through here too. Returns the timer
// value the clock was set to (the grid frame the seek landed on).
int PlayerSeek(int timer);
// Draws the clock over the whole window when it is showing.
void PlayerDrawClock(int T, int width, int height);
// True while paused.
bool PlayerPaused();
// Releases the clock's texture and font.
void PlayerEnd();
