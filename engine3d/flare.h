// Lens flares: objects whose material has a `flaresize` above 0 are drawn
// as glowing sprites instead of geometry, dimmed by whatever covers them.
//
// MeasureFlares draws every flare as a point of its material's `ambient`
// colour and every other visible object in black, reads back the 3 x 3
// pixels around each flare's place on screen and keeps the brightest value
// per channel as the object's `flarecolor`; it also hides the flare objects
// so that later scene draws skip them. The caller clears the frame after
// measuring. DrawFlares then adds one camera-facing textured square per
// flare, tinted by the measured colour and drawn without depth testing:
// occlusion shows only through that colour. A flare whose place is off the
// screen measures black, and a view along the y axis draws no sprites.
//
// The effect player measures without drawing: HideFlares hides the flare
// objects before the scene draw, and MeasureFlaresInDepth then compares each
// flare's depth with the depth buffer at the same 3 x 3 pixels. A flare is
// seen, in its material's `ambient` colour, when one of the nine lies
// behind it; black when all nine are nearer. What the frame holds stays.
#pragma once

#include <cstdint>

#include "engine3d/scene.h"

// Point size of the measuring points, in pixels (5).
extern int32_t flarepointsize;

// The measuring pass at time t (frames), into the current frame buffer.
void MeasureFlares(_3DV_SCENE* scene, float t);
// Hides every flare object (`visible` := false).
void HideFlares(_3DV_SCENE* scene);
// Sets the scene's camera at time t as the measuring pass does (projection
// from the viewport, then `scenescale`; modelview looking from the camera
// track), and leaves it in place; nothing without a camera track.
void FlareCamera(_3DV_SCENE* scene, float t);
// Sets every flare's `flarecolor` from the depth buffer at time t (frames),
// with the scene's camera; the matrices are left as they were. Reads only
// pixels inside the viewport; a flare behind the camera measures black.
void MeasureFlaresInDepth(_3DV_SCENE* scene, float t);
// The sprites, with the camera of the last scene draw.
void DrawFlares(_3DV_SCENE* scene, float t);
// Object i in black, moved by its position track only.
void DrawObjectFlat(_3DV_SCENE* scene, int i, float t);
