// What the scene files share: the layer files by id, clamping, the
// perspective camera and the lit solid drawing state.
//
// Private to the scenes (app/scene_*.cpp); the public surface is scenes.h.
#pragma once

#include <algorithm>

#include "app/loading.h"
#include "app/scenes.h"
#include "gl/gl.h"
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

// A perspective camera: projection gluPerspective(fovy, aspect, zNear,
// zFar), modelview gluLookAt from eye to centre with up; the modelview
// matrix is left selected.
struct CameraView {
    float fovy, aspect, zNear, zFar;
    float eye[3], centre[3], up[3];
};
inline void SetCamera(const CameraView& c) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(c.fovy, c.aspect, c.zNear, c.zFar);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(c.eye[0], c.eye[1], c.eye[2], c.centre[0], c.centre[1], c.centre[2], c.up[0], c.up[1],
              c.up[2]);
}
// Solid lit drawing: lighting with GL_LIGHT0, blending off, depth test on.
inline void LitSolid() {
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
}
