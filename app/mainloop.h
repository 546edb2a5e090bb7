// The frame loop: read the clock, draw the pattern's scene in the 16:9
// band (twice during the rewind), the debug aids, present, pump messages,
// report GL errors; until the show reaches 210 s or the quit flag is set.
//
// In a capture run the loop sets the virtual clock to each frame's time
// before it reads it, reads the finished frame back and writes it as a PNG.
#pragma once

// Runs the loop; returns the number of frames drawn.
long long RunMainLoop();

// Music handle the debug keys seek (null when sound is off).
struct ZSS_Music_s;
extern struct ZSS_Music_s* g_music;
