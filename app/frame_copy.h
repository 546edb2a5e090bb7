// The frame-copy textures: the screen copy and the retro picture.
//
// Both are made once during loading and live for the run; every use runs on
// the main thread with the demo window's context current. The screen-copy
// texture has the size of the 16:9 band and is what layer files call
// "BUF0.JPG": a scene that reuses its own picture copies the band into it and
// draws on. The retro texture (320 x 200, RGB) takes the retro scene's
// recoloured read-back.
#pragma once

// GL texture names made during loading (0 before).
extern unsigned int g_screenCopyTexture;
extern unsigned int g_retroTexture;

// Creates the screen-copy texture (window width x band height, RGBA) and the
// retro texture (320 x 200, RGB), both nearest-filtered and clamped.
void CreateFrameTextures();
// Binds the screen-copy texture (texturing on) and copies the band into it.
void CopyFrameToTexture();
// Nearest filtering and edge clamping for the bound texture: how the frame
// copies and the debug font are sampled.
void NearestClamped();
