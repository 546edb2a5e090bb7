// Particles: one pool per scene, fed by the objects that act as emitters.
//
// Each call of RenderParticles is one simulation step: every emitter
// releases its `newparticle` particles at its place on its track, then every
// live particle is drawn as a camera-facing additive square and moved and
// aged once. The time argument only places the emitters; the step size is
// fixed. The sprite axes come from the camera of the last scene draw
// (g_3dv.eye, g_3dv.lookat); a view straight along the y axis has no
// defined axes, and such a call emits, draws and moves nothing.
//
// The velocity spread draws from the process's one C generator (rand), so
// a process that never reseeds it makes the same particles on every run.
#pragma once

#include <cstdint>

#include "engine3d/scene.h"

// Bits of a particle's `colorattrib`.
enum {
    PARTICLE_FADE_OUT = 1, // colour x remaining life
    PARTICLE_SHRINK = 2,   // size x remaining life
    PARTICLE_FADE_IN = 4,  // colour x (1 - remaining life); wins over FADE_OUT
    PARTICLE_GROW = 8,     // size x (1 - remaining life); wins over SHRINK
};

// Particles drawn since the program started; never reset here.
extern int32_t particlesdrawn;

// Allocates a pool of `count` free slots (labelled with the scene name and
// " particle info "). The program ends with exit code 1 when the memory is
// not there.
void CreateParticles(_3DV_SCENE* scene, int count);
// Releases the pool.
void FreeParticles(_3DV_SCENE* scene);
// One emission, drawing and update step at time t (frames).
void RenderParticles(_3DV_SCENE* scene, float t);

// Colour and half-size of a particle of an emitter with `size` and initial
// `power`, after its `colorattrib` bits.
void ParticleLook(const _3DV_PARTICLE& p, float size, float power, _3DV_RGB* color, float* half);

// Sprite axes (right r and up u, unit length) facing the camera of the last
// scene draw; false when the view runs along the y axis.
bool SceneSpriteAxes(_3DV_VECTOR* r, _3DV_VECTOR* u);
// One textured square of half-size s around c as a triangle strip.
void SceneDrawSprite(_3DV_VECTOR c, float s, _3DV_VECTOR r, _3DV_VECTOR u);
// An object's place at time t: its pivot plus its position track when it has
// keys.
_3DV_VECTOR SceneObjectPlace(const _3DV_OBJECT& o, float t);
