// Scene config files: key/value text lines that override camera, material,
// object and light settings of a loaded scene without exporting it again.
// The line format is described at the top of scene_config.cpp.
#pragma once

#include <string>
#include <vector>

#include "engine3d/scene.h"

// Applies the file to a scene that LoadScene filled, then sets `maxpassno`
// to the largest `passno`. Returns 0; -1 with error 1 (the name) when the
// file cannot be opened, 3 when it cannot be read (a directory; "Config
// file (NAME) not found." is logged for both), or -1
// with error 6 when an object integer field is not a decimal integer (the
// lines before it stay applied).
// Lines that cannot be read as written are applied as the format says and
// warned about ("FILE: line N: what is wrong"), in the log and, when
// `warnings` is given, appended to it.
int ReadSceneConfig(_3DV_SCENE* scene, const char* file,
                    std::vector<std::string>* warnings = nullptr);
// Writes the scene's settings with the comment lines that document the
// codes; creates or truncates the file. 0, or -1 with error 2.
int WriteSceneConfig(const _3DV_SCENE* scene, const char* file);
// The text WriteSceneConfig writes.
std::string SceneConfigText(const _3DV_SCENE* scene);
