// The frame loop: read the clock, draw the pattern's scene in the 16:9
// band (twice during the rewind), the debug aids, present, pump messages,
// report GL errors; until the show reaches 210 s or the quit flag is set.
// A capture drawn off-screen presents nothing: the window has none of it.
//
// In a capture run the loop sets the virtual clock to each frame's time
// before it reads it, reads the finished frame back and writes it as a PNG.
//
// At the end the log ("-v") gets one line per pattern shown with its average
// frame rate in wall-clock time, "pattern 12: 41.3 frames per second (310
// frames in 7.51 s)", so a scene that cannot keep up is plain to see.
#pragma once

// Runs the loop; returns the number of frames drawn.
long long RunMainLoop();

// Music handle the debug keys seek (null when sound is off).
struct ZSS_Music_s;
extern struct ZSS_Music_s* g_music;
