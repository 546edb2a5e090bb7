// What v3d shows: one scene file (with an optional config file) or one
// effect project, behind the few operations every mode of the viewer needs:
// load, reload when a file changes, the frame range, one frame, the
// information listing, release.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "engine3d/effect.h"
#include "engine3d/scene.h"
#include "tools/common/tool.h"

struct V3dShow {
    bool project = false; // an effect project (".zex" or ".toml"), else a scene file
    std::string file;     // absolute path
    std::string config;   // scene config file, absolute, or empty
    bool loaded = false;  // false after a reload that failed
    std::string music;    // the music a project's text form names (absolute), or empty
    _3DV_SCENE scene{};   // the scene file's scene
    ZEX_Project effect{}; // the project
    // Files whose change makes a watching viewer reload, with what was
    // last seen of each: modification time in ns and size (-1, -1 when the
    // file is missing).
    std::vector<std::string> watched;
    std::vector<std::pair<long long, long long>> stamps;
};

// True when the name ends in ".zex" or ".toml" (letter case aside).
bool V3dIsProjectFile(const std::string& file);

// Loads the show (and, for a scene, its textures from its directory and
// the config file). Failures end the run through the tool's error handlers
// with the loader's message. `withTextures` false loads a scene's geometry
// only (for info and export).
void V3dLoad(V3dShow* show, bool withTextures = true);
// Releases everything the show holds.
void V3dFree(V3dShow* show);
// True when a watched file changed on disk since the last load (or the
// last call); the stamps are updated and the changed files, when asked
// for, appended to *which.
bool V3dChanged(V3dShow* show, std::vector<std::string>* which = nullptr);
// Loads the show again after a change. A file that is now broken does not
// end the run: false with the loader's message in *error, and the show
// draws nothing until a later reload succeeds.
bool V3dReload(V3dShow* show, std::string* error);

// First and last frame worth playing: the keys of every track of a scene;
// 0 to the last key of any operator of a project.
void V3dFrameRange(const V3dShow& show, int* first, int* last);
// Clears the window's width x height area to the background colour and
// draws the show at time t (frames).
void V3dDraw(V3dShow* show, const ToolPicture& picture, int width, int height, float t);
// Prints what the show holds ("v3d info").
void V3dPrintInfo(const V3dShow& show);
