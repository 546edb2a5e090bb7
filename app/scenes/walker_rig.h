// The articulated walker: seven meshes posed by one phase, the body bobbing
// and swaying over two legs of thigh, shin and foot.
//
// The meshes are the loader's (the first seven of its mesh table);
// PrepareScenes points g_walkerMeshes at them. Drawing runs on the main
// thread with the demo window's context current.
#pragma once

#include "app/mesh.h"

// The walker's seven meshes, in the order the loader reads them.
enum {
    WALKER_BODY,        // "0003_Object001"
    WALKER_LEFT_THIGH,  // "0000_BAL_FELSO"
    WALKER_LEFT_SHIN,   // "0001_BAL_ALSO"
    WALKER_LEFT_FOOT,   // "0002_BAL_TALP"
    WALKER_RIGHT_THIGH, // "0004_JOBB_FELSO"
    WALKER_RIGHT_SHIN,  // "0005_JOBB_ALSO"
    WALKER_RIGHT_FOOT,  // "0006_JOBB_TALP"
    WALKER_PARTS
};
// The meshes DrawWalker uses (set by PrepareScenes).
extern const Mesh* g_walkerMeshes[WALKER_PARTS];

// Joint angles of the walker at a phase (radians), in degrees: the body's
// bob (a translation along z) and sway (about y), and per leg the thigh,
// knee and foot rotations about x.
struct WalkerPose {
    float bob, sway;
    float leftThigh, leftKnee, leftFoot;
    float rightThigh, rightKnee, rightFoot;
};
WalkerPose WalkerPoseAt(float phase);
// Draws the seven walker meshes posed for the phase.
void DrawWalker(float phase);
