// Scene rendering: draws a loaded scene with fixed-function OpenGL at a time
// in frames. The camera comes from the scene's animated tracks, the eight GL
// lights from its lights, and the visible objects are drawn pass by pass
// with their materials' alpha test, blending, depth and fog state and an
// optional sphere-mapped environment pass. The caller owns the frame
// (clearing and swapping); a current GL context is required.
#pragma once

#include "engine3d/scene.h"

// ---- Render state (shared by every draw) ---------------------------------------

typedef struct SceneRenderState {
    _3DV_VECTOR eye, lookat; // camera of the last evaluation
    bool clipenabled;        // user clip plane 0 for RenderScene and RenderSceneScaled
    double clipplane[4];
    _3DV_VECTOR sceneoffset; // added to every object
    _3DV_VECTOR scenescale;  // per-axis scale of every object
    float worldscale;        // uniform scale of the projection in some variants
    float drawfraction;      // >= 0: only trunc(facecount x drawfraction) faces are drawn
    bool anisotropy;         // bound textures get the driver's highest anisotropy
    int32_t trianglesdrawn, objectsdrawn; // statistics, never reset here
    int32_t pickx, picky;                 // window position for PickObject (y counted down)
} SceneRenderState;

// The one render state; starts as clip off, offset 0, scale 1, worldscale 1,
// drawfraction -1, anisotropy on.
extern SceneRenderState g_3dv;

// Puts the render state back to its initial values.
void ResetSceneRenderState();

// ---- Drawing -----------------------------------------------------------------------

// Draws the scene at time t (frames). Scenes without camera position or
// target keys are logged and not drawn.
void RenderScene(_3DV_SCENE* scene, float t);
// As RenderScene, with the model-view also scaled by `scenescale`.
void RenderSceneScaled(_3DV_SCENE* scene, float t);
// Projection scaled by `worldscale`; no clip plane; depth function not
// switched per material.
void RenderSceneWorldScale(_3DV_SCENE* scene, float t);
// Projection scaled by `worldscale`; lights placed before the camera;
// objects drawn with their vertex colours (DrawObjectColored).
void RenderSceneColored(_3DV_SCENE* scene, float t);
// 1-based number of the frontmost object under (pickx, picky), 0 for none.
int PickObject(_3DV_SCENE* scene, float t);

// One object with its material; nothing for an index outside the table or
// an object whose material index is outside the material table.
void DrawObject(_3DV_SCENE* scene, int i, float t);
// One object with its vertex colours and `lightscale`.
void DrawObjectColored(_3DV_SCENE* scene, int i, float t);
// One object as grey lines.
void DrawObjectWire(_3DV_SCENE* scene, int i, float t, float grey);

// Clears colour, depth and stencil to zero.
void ClearScreen();

// ---- Small operations ------------------------------------------------------------------

void ShowObject(_3DV_SCENE* scene, const char* name);
void HideObject(_3DV_SCENE* scene, const char* name);
// Index of the last object with that name, SCENE_NO_OBJECT when none.
int FindObject(const _3DV_SCENE* scene, const char* name);
void SetSceneOffset(float x, float y, float z);

// Camera eye and look-at point of the scene at time t (also stored in g_3dv).
void EvaluateSceneCamera(const _3DV_SCENE* scene, float t);
