// What a loaded scene may ask of the engine beyond what the file format
// checks: numbers the drawing can use and emitters the particle pool can
// serve. The scene loader and the config reader apply it; what they repair
// or only doubt goes out as a warning naming the file and the field.
#pragma once

#include <string>

#include "engine3d/scene.h"

// Most particles one emitter releases in one step: the size of the pool the
// effect player gives a scene. More would only overwrite the pool's last
// slot again and again.
constexpr int kSceneMaxNewParticles = 5000;

// A warning line: into the log ("[3dv] warning: TEXT") and onto standard
// error ("warning: TEXT"), so the viewer's user sees it without a log.
void SceneWarn(const std::string& text);

// Checks the numbers of a scene the loader filled (`file` names it in the
// messages). Refused, false with the reason in *error: a camera field or
// camera key that is not a finite number, since it would leave nothing of
// any frame. Repaired with a warning: an emitter's `newparticle` outside
// 0..kSceneMaxNewParticles (clamped), a light whose position, colours or
// keys are not finite (switched off: it would darken every lit surface).
// Warned about and kept: any other value that is not finite (vertices,
// pivots, keys, material and particle values), and a textured material
// that names no image (loading its textures will fail on it); at most a
// few lines a scene.
bool SceneCheckValues(_3DV_SCENE* scene, const std::string& file, std::string* error);

// newparticle brought into 0..kSceneMaxNewParticles.
int32_t SceneBoundNewParticles(int32_t count);
