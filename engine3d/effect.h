// Effect projects: 3DVantor scenes, layer files and a list of timed
// operators bundled in one binary file, played frame by frame.
//
// Each operator acts on one scene or layer file (its `target`) and carries
// key envelopes; at a frame time every key whose window holds that time
// gives one value, and the operator uses it to draw something (a scene, a
// layer file, a full-screen pass, a buffer copy, a procedural effect) or to
// change a setting (field of view, object rotation, viewport). Scenes are
// shared between projects through a cache keyed by file name. The kinds of
// operator (type numbers, names, targets, parameter bytes and the step that
// runs each) are one table, in effect_ops.h.
//
// Project files are untrusted: the loader checks every count, operator
// target, buffer number and key count against the tables before anything
// is allocated or drawn, and refuses a file that does not fit with a
// message naming the file, the byte or operator and the problem.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine3d/scene.h"
#include "layers/ife.h"

enum {
    EFFECT_MAX_TABLE = 101,     // scenes, interfaces, operators, keys per operator
    EFFECT_CACHE_SIZE = 256,    // distinct scene files the cache holds
    EFFECT_BUFFERS = 4,         // buffer textures of the window size
    EFFECT_NOISE = 32,          // noise textures
    EFFECT_RANDOM = 20001,      // entries of each random table
    EFFECT_RANDOM_VALUE = -303, // value0 asking for a random value 0..999
};

typedef struct ZEX_Key {
    int32_t start, end; // frames
    uint8_t easing;     // 0 linear, 1 slows into the middle key, 2 speeds into it
    int32_t value0, value1, value2;
} ZEX_Key;

typedef struct ZEX_Operator {
    int32_t type;
    int32_t target;     // scene or interface index
    uint8_t params[32]; // meaning per kind (effect_ops.h); params[n - 8] is byte n of the record
    ZEX_Key* keys;
    int32_t keycount;
    _3DV_STRING name;
} ZEX_Operator;

typedef struct ZEX_Project {
    _3DV_STRING name;
    int32_t kept[4];
    int32_t scenecount, interfacecount, operatorcount;
    ZEX_Operator* operators;
    _3DV_SCENE* scenes; // records; tables shared with the scene cache
    ife_interface* interfaces;
} ZEX_Project;

// Where scene and layer files and their textures are read from ("data" and
// "textures" relative to the working directory unless set).
void SetEffectPaths(const char* datadir, const char* texturedir);

// Noise, buffer and random tables, the screen scale factors; empties the
// scene cache (scenes cached before stay with their projects' owner, see
// FreeEffectScenes). Needs a current GL context.
void InitEffectPlayer(int width, int height);
// Loads a project. 0; or -1 with the project empty, the message logged and
// handed to the error callback (SYS_ERR_NOT_FOUND for a missing file,
// SYS_ERR_READ for one that cannot be read, SYS_ERR_RANGE for one that does
// not fit). Logs "[CACHE] cached load NAME" for a scene that an
// earlier project or slot already loaded.
int LoadEffectProject(ZEX_Project* project, const char* file);
// The scene and layer files a project names, as the loader would open them
// (the data directory + file name), scenes first. 0; or -1 with the error
// set as LoadEffectProject sets it. For tools that watch a project's files.
int EffectProjectFiles(const char* file, std::vector<std::string>* paths);
// Releases the project's operators, keys, layer files and scene table (not
// the scenes themselves: the cache owns them).
void FreeEffectProject(ZEX_Project* project);
// Releases every cached scene and empties the cache.
void FreeEffectScenes();
// Draws the project at time t (frames).
void PlayEffectProject(ZEX_Project* project, float t);

// The value of a key at time t; false when the key is not active
// (start <= trunc(t) <= end fails).
bool EffectKeyValue(const ZEX_Key& key, float t, int32_t* value);
// The sine or linear curve of a key's first (half = 1) or second (half = 2)
// half from a to b at fraction u; easing codes other than 0..2 give 0.
float EffectEase(int easing, int half, float a, float b, float u);

// Bytes of a project file: the header, the paths, operators and keys (for
// the tools that write projects).
std::string EffectProjectBytes(const std::string& name, const std::string* scenes, int scenecount,
                               const std::string* interfaces, int interfacecount,
                               const ZEX_Operator* operators, int operatorcount);

// Frames of the time window of an operator: first start and last end of its
// keys (0, -1 when it has none).
void EffectOperatorWindow(const ZEX_Operator& op, int32_t* first, int32_t* last);
// Switches of the player (both on). effectshadows lets scene operators that
// ask for shadows (p10) draw them; off, the scene is drawn plainly.
// effectflares draws every scene's flare objects as lens flares, whatever
// the operator's parameters; off, the player leaves them to the scene draw.
extern bool effectshadows, effectflares;
// Buffer texture names (0 before InitEffectPlayer).
extern uint32_t effectbuffers[EFFECT_BUFFERS];
