// Off-screen copies of the frame: eight full-frame copy textures and one
// small glow texture, filled by copying from the frame buffer instead of
// from image files. A scene material named "$framebuffer$.jpg" shows frame
// copy 0. The glow texture takes a tiny copy of the lower-left corner of the
// frame; drawing it back stretched is the caller's business.
//
// The frame copies take the size of the viewport that is current when
// CreateFrameCopies runs (the real window), for colour and depth alike.
// Before CreateFrameCopies and CreateGlowTexture have run, every texture
// name is 0.
#pragma once

#include <cstdint>

enum { SCENE_FRAME_COPIES = 8 };

// GL texture names of the frame copies; copy 0 serves "$framebuffer$.jpg".
extern int32_t framecopies[SCENE_FRAME_COPIES];
// Size of the frame copies, from the viewport at creation (0 before).
extern int32_t framecopywidth, framecopyheight;
// GL texture name of the glow texture.
extern int32_t glowtexture;
// Edge of the glow texture in pixels (8); set it before CreateGlowTexture.
extern int32_t glowsize;

// Creates the 8 frame-copy textures at the current viewport's size; copy 0
// becomes the layer files' "RT" (ife_render_target_texture).
void CreateFrameCopies();
// Copies the lower-left frame-copy-sized area of the colour buffer into copy i.
void CopyFrame(int i);
// Copies the same area of the depth buffer into copy i as a depth texture.
void CopyDepth(int i);
// Creates the glow texture of glowsize x glowsize; it becomes the layer
// files' "GLOW" (ife_glow_texture).
void CreateGlowTexture();
// Copies the glowsize x glowsize lower-left area of the colour buffer into it.
void CopyGlow();
// Deletes every texture made here and puts the names back to 0, the layer
// files' "RT" and "GLOW" too.
void FreeFrameCopies();
