// What the scene files share: the layer files by id, clamping.
//
// Private to the scenes (app/scene_*.cpp); the public surface is scenes.h.
#pragma once

#include <algorithm>

#include "app/loading.h"
#include "app/scenes.h"
#include "layers/ife.h"

// The loaded layer file of an id.
inline ife_interface* Ife(IfeId id) {
    return &Assets().ife[id];
}
// A layer file drawn at layer time t.
inline void Draw(IfeId id, float t) {
    ife_Draw(Ife(id), t);
}
// x limited to [a, b].
inline float Clamp(float x, float a, float b) {
    return std::min(std::max(x, a), b);
}
