// The walker's pose and drawing; see walker_rig.h.
#include "app/scenes/walker_rig.h"

#include <algorithm>
#include <cmath>

#include "gl/gl.h"

const Mesh* g_walkerMeshes[WALKER_PARTS] = {};

// The legs run half a cycle apart (phase + pi), and the bob uses twice the phase, so the body dips
// once per step of each leg. At phase 0 both thighs are at 0°, the left knee is bent -45° and the
// right knee is straight.
WalkerPose WalkerPoseAt(float phase) {
    const float pi = 3.14159265358979f;
    WalkerPose p;
    p.bob = std::cos(pi / 4 + 2 * phase);
    p.sway = -3 * std::sin(phase);
    p.leftThigh = 45 * std::sin(phase + pi);
    // The clamp lets the knee bend one way only; it stays straight while cos(phase) is negative.
    p.leftKnee = -std::max(0.0f, 45 * std::cos(phase));
    p.leftFoot = 45 * std::sin(phase);
    p.rightThigh = 45 * std::sin(phase);
    p.rightKnee = -std::max(0.0f, 45 * std::cos(phase + pi));
    p.rightFoot = 45 * std::sin(phase + pi);
    return p;
}

namespace {
// Translate to the joint, turn about x, draw the part, translate back.
void Joint(float x, float y, float z, float angle, int part) {
    glTranslatef(x, y, z);
    glRotatef(angle, 1, 0, 0);
    DrawMesh(g_walkerMeshes[part]);
    // Undoing the translation but not the rotation turns the part about the joint, and the turn
    // stays on the matrix, so the next call in the same leg works in this part's frame.
    glTranslatef(-x, -y, -z);
}
} // namespace

void DrawWalker(float phase) {
    WalkerPose p = WalkerPoseAt(phase);
    // Applied outside any push, so the body and both legs share the bob and sway.
    glTranslatef(0, 0, p.bob);
    glRotatef(p.sway, 0, 1, 0);

    glPushMatrix();
    glTranslatef(0.1812f, 0.0585f, 13.0809f);
    DrawMesh(g_walkerMeshes[WALKER_BODY]);
    glPopMatrix();

    glPushMatrix();
    Joint(11.1902f, 5.8116f, 17.3527f, p.leftThigh, WALKER_LEFT_THIGH);
    Joint(15.7855f, 19.0571f, 12.4354f, p.leftKnee, WALKER_LEFT_SHIN);
    // The foot's pivot is not translated back because the pop right after discards the matrix.
    glTranslatef(15.7855f, 10.9859f, 2.1369f);
    glRotatef(p.leftFoot, 1, 0, 0);
    DrawMesh(g_walkerMeshes[WALKER_LEFT_FOOT]);
    glPopMatrix();

    glPushMatrix();
    Joint(-10.9912f, 5.8116f, 17.3527f, p.rightThigh, WALKER_RIGHT_THIGH);
    Joint(-15.5864f, 19.0571f, 12.4354f, p.rightKnee, WALKER_RIGHT_SHIN);
    glTranslatef(-15.5864f, 10.9859f, 2.1369f);
    glRotatef(p.rightFoot, 1, 0, 0);
    DrawMesh(g_walkerMeshes[WALKER_RIGHT_FOOT]);
    glPopMatrix();
}
