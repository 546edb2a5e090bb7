// Stencil shadow volumes: shadow-casting objects darken what lies behind
// them as seen from one point light.
//
// For each visible object marked `castshadow` the pass marks the faces
// turned away from the light, finds the contour (edges between such a face
// and one turned towards the light, plus the open edges of such faces),
// extrudes every contour edge far away from the light into a quad and draws
// the quads into the stencil buffer only: front faces count up, back faces
// count down (depth-pass counting). Afterwards a non-zero stencil value
// marks a shadowed pixel; the caller redraws the scene lit where it is 0 and
// clears the stencil buffer between frames. The volume uses the object's
// vertices and its position track only.
#pragma once

#include "engine3d/scene.h"

// lightvisible[f] = ((centre + offset - L) . normal) > 0 for every face: the
// face turns its front away from the light (edge-on counts as lit).
void MarkLitFaces(_3DV_OBJECT* object, _3DV_VECTOR light, _3DV_VECTOR offset);
// contour[f][e] for faces marked by MarkLitFaces whose neighbour across edge
// e is missing (-1 or outside the face table) or not marked.
void FindContour(_3DV_OBJECT* object);
// Appends one quad (A, A', B', B) per contour edge to the scene's
// `volumevertices` at `volumequadcount`, A' = A + volumelength (A - L).
// Stops at the table's room (three quads per face of the scene).
void ExtrudeContour(_3DV_SCENE* scene, _3DV_OBJECT* object, _3DV_VECTOR light, _3DV_VECTOR offset);
// Draws the stencil counts of every visible shadow-casting object at time
// t; the depth buffer must hold the scene and the camera matrices be those
// of its draw. Leaves the stencil test enabled.
void RenderShadowVolumes(_3DV_SCENE* scene, _3DV_VECTOR light, float t);

// True when the current frame buffer has stencil bits; the first time it
// has none, logs one line saying shadows are skipped.
bool ShadowStencilAvailable();
// The shadowed scene draw: RenderSceneColored, the volumes of `light`, a
// depth clear, and RenderScene again only where the stencil count is 0;
// the stencil test is off afterwards. Without stencil bits it is a plain
// RenderScene (see ShadowStencilAvailable). `whileDepthHolds`, when given,
// runs while the depth buffer holds the whole scene (before the depth
// clear), with the camera matrices of its draw.
void RenderSceneShadowed(_3DV_SCENE* scene, _3DV_VECTOR light, float t,
                         void (*whileDepthHolds)(_3DV_SCENE*, float) = nullptr);
// Position of light i of the scene at time t: its track when it has keys,
// else `pos`.
_3DV_VECTOR SceneLightPosition(const _3DV_SCENE* scene, int i, float t);
