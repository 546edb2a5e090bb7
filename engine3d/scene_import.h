// Model import: a scene file made from a model in any format the Open Asset
// Import Library reads (OBJ with its MTL, glTF 2.0 and GLB, FBX, COLLADA,
// 3DS, PLY, STL and the rest).
//
// Every mesh placed by a node becomes one object: triangles with their
// normals, first texture coordinates and first vertex colours, the node
// hierarchy's transforms baked into the vertices, and the edge table
// computed. Materials keep their colours, opacity and diffuse texture; the
// texture's picture is written beside the scene under the name the scene
// refers to it by (an embedded picture too), after the texture loader has
// read it. Node animation becomes object position tracks, the camera's and
// the lights' nodes give their tracks, all at 30 frames per second. A model
// without a camera gets one that frames it, one without lights a white
// light beside that camera.
//
// The library's axes are turned into the engine's: a model with Y up (the
// default, as most formats are) has Y turned into Z; with `upZ` the axes
// stay as they are. `scale` multiplies every position.
//
// What the scene model cannot hold is named in warnings: skinning (the mesh
// is taken in its rest pose), morph targets, turning and scaling in the
// animation (the engine plays movement only), further texture coordinate
// sets, points and lines, animations after the first, cameras after the
// first. What goes beyond the model's limits (objects, materials, vertices
// or faces of an object, keys of a track, lights) is refused with a
// message naming the mesh or node; it is never cut.
//
// Models are outside data, and the library has a history of faults on
// hostile files (some make it loop for ever). It reads the model in a child
// process with a time limit and a bound on its memory, so a crash, a hang
// or a runaway allocation there ends that process and is reported by the
// model's name. What the library hands over is checked before it is used:
// indices inside their mesh, finite numbers, a node tree of bounded depth,
// counts inside the limits.
#pragma once

#include <string>
#include <vector>

#include "engine3d/scene.h"

struct SceneImportOptions {
    float scale = 1;
    bool upZ = false; // the model's up axis is Z (else Y)
    // The scene's name and texture names are made from this (the output
    // file's stem); the textures go into `textureDir`.
    std::string sceneName = "model";
    std::string textureDir = ".";
    // The library reads the model in a process of its own; one that takes
    // longer than this is stopped and the model refused.
    int readSeconds = 120;
};

struct SceneImportReport {
    int objects = 0, faces = 0, vertices = 0, materials = 0, textures = 0;
    int cameras = 0, lights = 0; // taken from the model
    bool cameraAdded = false, lightAdded = false;
    int firstFrame = 0, lastFrame = 0; // of every track; 0, 0 without animation
    std::vector<std::string> warnings;
};

// Reads the model file and writes the scene file `out` (and its textures
// beside it). 0; or -1 with one message in *error naming the model and the
// node, mesh or material at fault. Nothing is left behind on failure: the
// scene and the textures are written beside their names and renamed into
// place at the end.
int ImportScene(const char* model, const char* out, const SceneImportOptions& options,
                SceneImportReport* report, std::string* error);

// Reads a model held in memory (`hint` is a file extension such as "obj")
// and builds the scene without writing anything (textures are checked but
// not written). For the fuzz target: the same path through the library and
// the same checks. 0, or -1 with the message.
int ImportSceneFromMemory(const void* bytes, size_t size, const char* hint,
                          SceneImportReport* report, std::string* error);
