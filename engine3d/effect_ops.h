// The kinds of effect operator: one table that says, for every operator
// type an effect project may hold, its number, its name, what its target
// indexes, what each of its parameter bytes means and what runs it.
//
// The player dispatches through this table, the loader checks targets and
// buffer numbers by it, v3d prints operators by it, and the programs that
// write projects name kinds and parameters by it, so a type number or a
// parameter byte is written down here and nowhere else. Names are lower-case
// words joined by '_', usable as identifiers in a text form of projects
// (`scene_render`, `buffer = 2`).
//
// A parameter is byte N of the 304-byte operator record (N = 8..39, stored
// in `params[N - 8]`); a word is two bytes, low byte first. Every parameter
// has a range and a default: the value a new operator of the kind starts
// with when nothing else is said.
#pragma once

#include <cstdint>

#include "engine3d/effect.h"

// Operator types, as the project file stores them.
enum EffectOpType : int32_t {
    EFFECT_OP_VIEWPORT = 1,
    EFFECT_OP_OBJECT_ROTATION = 6,
    EFFECT_OP_FIELD_OF_VIEW = 7,
    EFFECT_OP_CLEAR = 1000,
    EFFECT_OP_SCENE_RENDER = 1001,
    EFFECT_OP_LAYER_RENDER = 1002,
    EFFECT_OP_NOISE_OVERLAY = 1004,
    EFFECT_OP_BUFFER_QUAD = 1005,
    EFFECT_OP_BLUR_PASS = 2001,
    EFFECT_OP_GLOW_PASS = 2002,
    EFFECT_OP_BLUR_GLOW_PASS = 2003,
    EFFECT_OP_COPY_TO_BUFFER = 3000,
    EFFECT_OP_RANDOM_SPARKS = 4001,
    EFFECT_OP_TEXTURED_RING = 4002,
    EFFECT_OP_FLOOR_GRID = 4003,
    EFFECT_OP_LINE_TUNNEL = 4004,
    EFFECT_OP_STAR_FIELD = 4005,
    EFFECT_OP_PARTICLE_BURST = 4006,
};

// Parameter bytes by record byte number, grouped by the kinds that use them.
enum EffectParamByte {
    EFFECT_P_FIRST = 8, // params[0]
    EFFECT_P_LAST = 39,
    // viewport and copy_to_buffer: a rectangle of the 1024 x 768 space
    // (words); width and height are scaled by the value and the window.
    EFFECT_P_RECT_X = 8,
    EFFECT_P_RECT_Y = 10,
    EFFECT_P_RECT_WIDTH = 12,
    EFFECT_P_RECT_HEIGHT = 14,
    EFFECT_P_COPY_BUFFER = 16,
    // object_rotation
    EFFECT_P_ROTATION_OBJECT = 8, // word
    EFFECT_P_ROTATION_AXIS = 10,
    EFFECT_P_ROTATION_ALL = 11,
    // clear and buffer_quad: a colour
    EFFECT_P_RED = 8,
    EFFECT_P_GREEN = 9,
    EFFECT_P_BLUE = 10,
    // clear: which buffers
    EFFECT_P_CLEAR_COLOUR = 11,
    EFFECT_P_CLEAR_DEPTH = 12,
    EFFECT_P_CLEAR_ACCUMULATION = 13,
    EFFECT_P_CLEAR_STENCIL = 14,
    // scene_render
    EFFECT_P_SCENE_PARTICLES = 9,
    EFFECT_P_SCENE_SHADOWS = 10,
    // buffer_quad
    EFFECT_P_QUAD_BUFFER = 11,
    EFFECT_P_QUAD_BLEND = 12,
    // blur_pass, glow_pass, blur_glow_pass
    EFFECT_P_PASS_BUFFER = 8,
};

// Values of a byte parameter that has names for them.
enum {
    EFFECT_AXIS_X = 0,
    EFFECT_AXIS_Y = 1,
    EFFECT_AXIS_Z = 2,
    EFFECT_BLEND_OFF = 0,
    EFFECT_BLEND_ADD = 1,    // (GL_ONE, GL_ONE)
    EFFECT_BLEND_SCREEN = 2, // (GL_SRC_COLOR, GL_ONE_MINUS_SRC_COLOR)
};

// Objects of scene 0 that the procedural kinds reach into by number.
enum {
    EFFECT_LIGHTNING_FIRST = 1, // line_tunnel: lightning leaves objects 1..4
    EFFECT_LIGHTNING_LAST = 4,
    EFFECT_BURST_OBJECT = 99, // particle_burst: swapped for its particles
    EFFECT_SPARKS_A = 105,    // random_sparks: the three emitters
    EFFECT_SPARKS_B = 111,
    EFFECT_SPARKS_C = 114,
};

// What an operator's `target` indexes.
enum EffectTarget {
    EFFECT_TARGET_NONE = 0,      // nothing: the field is not read
    EFFECT_TARGET_SCENE = 1,     // the project's scenes
    EFFECT_TARGET_INTERFACE = 2, // the project's layer files
};

// How a parameter is stored and read.
enum EffectParamType {
    EFFECT_PARAM_BYTE,   // one byte, a number
    EFFECT_PARAM_WORD,   // two bytes, low first
    EFFECT_PARAM_FLAG,   // one byte, on when it is 1
    EFFECT_PARAM_BUFFER, // one byte naming a buffer texture 0..EFFECT_BUFFERS - 1
};

typedef struct EffectParam {
    const char* name; // identifier
    int byte;         // record byte number (8..39); the first of a word
    EffectParamType type;
    int min, max, def; // the range the kind uses, and the default
    const char* meaning;
} EffectParam;

// Runs an operator at one active key's value v.
typedef void (*EffectRun_t)(ZEX_Project* project, const ZEX_Operator& op, int32_t v);

typedef struct EffectOpKind {
    EffectOpType type;
    const char* name; // identifier
    EffectTarget target;
    // Scene 0 or layer file 0 that the kind uses whatever its target says
    // (EFFECT_TARGET_NONE when it uses neither), and the highest object of
    // scene 0 it reaches into (-1 for none).
    EffectTarget usesfirst;
    int highestobject;
    const EffectParam* params;
    int paramcount;
    const char* meaning; // what the value does, in one line
    EffectRun_t run;
} EffectOpKind;

// The table, in type order, and its length.
extern const EffectOpKind effectOpKinds[];
extern const int effectOpKindCount;

// The kind of a type number, or of a name; null when there is none.
const EffectOpKind* EffectFindKind(int32_t type);
const EffectOpKind* EffectFindKindByName(const char* name);
// A kind's parameter by name; null when the kind has none of that name.
const EffectParam* EffectFindParam(const EffectOpKind& kind, const char* name);
// A parameter's value as the record holds it, and storing one (cut to the
// byte or word; the range is the caller's to check).
int EffectGetParam(const ZEX_Operator& op, const EffectParam& param);
void EffectSetParam(ZEX_Operator* op, const EffectParam& param, int value);
// Clears the parameter bytes and sets every parameter of the kind to its
// default.
void EffectDefaultParams(ZEX_Operator* op, const EffectOpKind& kind);
// Byte and word of the record by byte number (EFFECT_P_*).
int EffectByte(const ZEX_Operator& op, int byte);
int EffectWord(const ZEX_Operator& op, int byte);

// What runs each kind: the player's steps (effect.cpp), reached through the
// table.
void EffectRunViewport(ZEX_Project* p, const ZEX_Operator& op, int32_t v);
void EffectRunObjectRotation(ZEX_Project* p, const ZEX_Operator& op, int32_t v);
void EffectRunFieldOfView(ZEX_Project* p, const ZEX_Operator& op, int32_t v);
void EffectRunClear(ZEX_Project* p, const ZEX_Operator& op, int32_t v);
void EffectRunScene(ZEX_Project* p, const ZEX_Operator& op, int32_t v);
void EffectRunLayer(ZEX_Project* p, const ZEX_Operator& op, int32_t v);
void EffectRunNoise(ZEX_Project* p, const ZEX_Operator& op, int32_t v);
void EffectRunBufferQuad(ZEX_Project* p, const ZEX_Operator& op, int32_t v);
void EffectRunBlurPass(ZEX_Project* p, const ZEX_Operator& op, int32_t v);
void EffectRunGlowPass(ZEX_Project* p, const ZEX_Operator& op, int32_t v);
void EffectRunBlurGlowPass(ZEX_Project* p, const ZEX_Operator& op, int32_t v);
void EffectRunCopyToBuffer(ZEX_Project* p, const ZEX_Operator& op, int32_t v);
void EffectRunSparks(ZEX_Project* p, const ZEX_Operator& op, int32_t v);
void EffectRunRing(ZEX_Project* p, const ZEX_Operator& op, int32_t v);
void EffectRunGrid(ZEX_Project* p, const ZEX_Operator& op, int32_t v);
void EffectRunTunnel(ZEX_Project* p, const ZEX_Operator& op, int32_t v);
void EffectRunStars(ZEX_Project* p, const ZEX_Operator& op, int32_t v);
void EffectRunParticleBurst(ZEX_Project* p, const ZEX_Operator& op, int32_t v);
