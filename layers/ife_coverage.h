// Where a layer's quad can change the frame, for the layer renderer.
//
// A layer is usually a picture with large clear parts (the instrument
// overlay is a thin frame, some ticks and a few lines of text over 1280 x
// 640 units of nothing), and under the blend modes of the layer files a
// clear texel leaves the pixel as it was: alpha 0 under mode 2, black with
// alpha 0 under the additive and darkening modes. The renderer draws such a
// quad once per rectangle of the frame where its picture is not clear, with
// the scissor test holding it there, and the pixels are those of the whole
// quad: every pixel is still drawn at most once, by the same triangles.
//
// What the pictures hold is read back from the driver once per texture and
// kept as a grid of cells, each marked when a texel in it is not clear. Only
// textures of the texture cache are looked at (frame copies and textures a
// scene made itself change under the renderer's feet), and a texture the
// cache made again is looked at again (its upload serial).
#pragma once

#include <cstdint>
#include <vector>

// A rectangle of window pixels, for glScissor.
struct IfeRect {
    int x, y, w, h;
};

// The rectangles, in window pixels and disjoint, outside which the quad
// cannot change the frame: a w x h quad (half sizes, negative to mirror)
// centred on (x, y) in layer space, unturned, textured with `texture`
// (bound) top row first, blended with layer mode `blend`. False when this
// is not known (the caller draws the quad whole); true with no rectangles
// when the quad can change no pixel. Reads the texture's pixels on its first
// use. The caller has checked that fragments are the texture modulated by
// the colour, blended into the colour buffer and nowhere else.
bool ife_CoverageRects(int texture, uint8_t blend, float x, float y, float w, float h,
                       std::vector<IfeRect>* rects);
