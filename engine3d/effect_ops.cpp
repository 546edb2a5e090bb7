// The table of effect operator kinds; see effect_ops.h.
//
// Rows are in type order. A parameter row names the record byte it lives
// in through the EFFECT_P_* numbers, so the player's steps and this table
// read the same bytes. Ranges are what the player gives a meaning to: a
// flag other than 1 is off, an axis above 2 sets nothing, a blend code
// above 2 blends nothing; only a buffer number outside its range is refused
// by the loader, since it would name a texture that does not exist.
#include "engine3d/effect_ops.h"

#include <cstring>

namespace {

// The rectangle of viewport and copy_to_buffer, in the 1024 x 768 space.
#define EFFECT_RECT_PARAMS                                                                         \
    {"x", EFFECT_P_RECT_X, EFFECT_PARAM_WORD, 0, 65535, 0, "left edge, in window pixels"},         \
        {"y", EFFECT_P_RECT_Y, EFFECT_PARAM_WORD, 0, 65535, 0, "bottom edge, in window pixels"},   \
        {"width",                                                                                  \
         EFFECT_P_RECT_WIDTH,                                                                      \
         EFFECT_PARAM_WORD,                                                                        \
         0,                                                                                        \
         65535,                                                                                    \
         1024,                                                                                     \
         "width of the 1024 x 768 space, times the value / 1000"},                                 \
    {                                                                                              \
        "height", EFFECT_P_RECT_HEIGHT, EFFECT_PARAM_WORD, 0, 65535, 768,                          \
            "height of the 1024 x 768 space, times the value / 1000"                               \
    }

// The viewport rectangle holds four words at record bytes 8, 10, 12 and 14. The 1024 width default
// is stored low byte first: 1024 = 4 * 256, so byte 12 holds 0 and byte 13 holds 4.
const EffectParam kViewport[] = {EFFECT_RECT_PARAMS};

// The object number is a word covering bytes 8 and 9, so the axis byte (10) and the all_objects
// flag (11) sit just past it without overlapping. The default axis is z.
const EffectParam kObjectRotation[] = {
    {"object", EFFECT_P_ROTATION_OBJECT, EFFECT_PARAM_WORD, 0, 65535, 0,
     "the object whose rotation is set (unless all_objects)"},
    {"axis", EFFECT_P_ROTATION_AXIS, EFFECT_PARAM_BYTE, EFFECT_AXIS_X, EFFECT_AXIS_Z, EFFECT_AXIS_Z,
     "the rotation angle set to the value in degrees: 0 x, 1 y, 2 z"},
    {"all_objects", EFFECT_P_ROTATION_ALL, EFFECT_PARAM_FLAG, 0, 1, 0,
     "1: every object of the scene instead of one"},
};

// The colour uses bytes 8 to 10, and the four buffer flags use bytes 11 to 14. A new clear
// operator therefore clears colour and depth to black, and leaves accumulation and stencil alone.
const EffectParam kClear[] = {
    {"red", EFFECT_P_RED, EFFECT_PARAM_BYTE, 0, 255, 0, "clear colour, times the value / 1000"},
    {"green", EFFECT_P_GREEN, EFFECT_PARAM_BYTE, 0, 255, 0, "clear colour, times the value / 1000"},
    {"blue", EFFECT_P_BLUE, EFFECT_PARAM_BYTE, 0, 255, 0, "clear colour, times the value / 1000"},
    {"colour", EFFECT_P_CLEAR_COLOUR, EFFECT_PARAM_FLAG, 0, 1, 1, "1: clear the colour buffer"},
    {"depth", EFFECT_P_CLEAR_DEPTH, EFFECT_PARAM_FLAG, 0, 1, 1, "1: clear the depth buffer"},
    {"accumulation", EFFECT_P_CLEAR_ACCUMULATION, EFFECT_PARAM_FLAG, 0, 1, 0,
     "1: clear the accumulation buffer"},
    {"stencil", EFFECT_P_CLEAR_STENCIL, EFFECT_PARAM_FLAG, 0, 1, 0, "1: clear the stencil buffer"},
};

// Only bytes 9 and 10 are named, so byte 8 of a scene_render record has no meaning for this kind.
// Both switches start off.
const EffectParam kSceneRender[] = {
    {"particles", EFFECT_P_SCENE_PARTICLES, EFFECT_PARAM_FLAG, 0, 1, 0,
     "1: draw the scene's particles after it"},
    {"shadows", EFFECT_P_SCENE_SHADOWS, EFFECT_PARAM_FLAG, 0, 1, 0,
     "1: stencil shadows from light 0 (the scene drawn twice)"},
};

// The colour defaults to 255 on each channel. The buffer byte (11) is the EFFECT_PARAM_BUFFER row
// the loader checks against 0..EFFECT_BUFFERS - 1. The blend byte (12) is only given a meaning for
// 0..2.
const EffectParam kBufferQuad[] = {
    {"red", EFFECT_P_RED, EFFECT_PARAM_BYTE, 0, 255, 255, "quad colour, times the value / 1000"},
    {"green", EFFECT_P_GREEN, EFFECT_PARAM_BYTE, 0, 255, 255,
     "quad colour, times the value / 1000"},
    {"blue", EFFECT_P_BLUE, EFFECT_PARAM_BYTE, 0, 255, 255, "quad colour, times the value / 1000"},
    {"buffer", EFFECT_P_QUAD_BUFFER, EFFECT_PARAM_BUFFER, 0, EFFECT_BUFFERS - 1, 0,
     "the buffer texture drawn"},
    {"blend", EFFECT_P_QUAD_BLEND, EFFECT_PARAM_BYTE, EFFECT_BLEND_OFF, EFFECT_BLEND_SCREEN,
     EFFECT_BLEND_OFF, "0 drawn over, 1 added, 2 screened (source colour against its inverse)"},
};

// One row shared by blur_pass, glow_pass and blur_glow_pass. Each of them reads the buffer from
// byte 8.
const EffectParam kShaderPass[] = {
    {"buffer", EFFECT_P_PASS_BUFFER, EFFECT_PARAM_BUFFER, 0, EFFECT_BUFFERS - 1, 0,
     "the buffer texture the pass reads"},
};

// The rectangle words end at byte 15, so the target buffer sits at byte 16 of a copy_to_buffer
// record. Through the shared macro, x, y, width and height keep the same bytes and defaults as in
// viewport.
const EffectParam kCopyToBuffer[] = {
    EFFECT_RECT_PARAMS,
    {"buffer", EFFECT_P_COPY_BUFFER, EFFECT_PARAM_BUFFER, 0, EFFECT_BUFFERS - 1, 0,
     "the buffer texture that receives the copy"},
};

#undef EFFECT_RECT_PARAMS

// Expands to the table pointer and its row count, taken with sizeof. This works only on a real
// array: kClear gives 7, while a pointer would give a wrong count.
#define PARAMS(table) table, (int)(sizeof table / sizeof table[0])
// For kinds without parameters, a null table with count 0. Every loop over params is bounded by
// paramcount, so the null pointer is never read.
#define NO_PARAMS nullptr, 0

} // namespace

// highestobject is the largest object number of scene 0 a kind touches. For random_sparks that is
// EFFECT_SPARKS_C (114), the largest of 105, 111 and 114. For line_tunnel it is
// EFFECT_LIGHTNING_LAST (4), and for particle_burst it is 99. usesfirst marks the kinds that reach
// into scene 0 or layer file 0 whatever their target is.
const EffectOpKind effectOpKinds[] = {
    {EFFECT_OP_VIEWPORT, "viewport", EFFECT_TARGET_NONE, EFFECT_TARGET_NONE, -1, PARAMS(kViewport),
     "sets the viewport to the rectangle, its size times the value / 1000", EffectRunViewport},
    {EFFECT_OP_OBJECT_ROTATION, "object_rotation", EFFECT_TARGET_SCENE, EFFECT_TARGET_NONE, -1,
     PARAMS(kObjectRotation), "sets one axis of an object's rotation to the value in degrees",
     EffectRunObjectRotation},
    {EFFECT_OP_FIELD_OF_VIEW, "field_of_view", EFFECT_TARGET_SCENE, EFFECT_TARGET_NONE, -1,
     NO_PARAMS, "sets the scene camera's field of view to the value in degrees",
     EffectRunFieldOfView},
    {EFFECT_OP_CLEAR, "clear", EFFECT_TARGET_NONE, EFFECT_TARGET_NONE, -1, PARAMS(kClear),
     "clears the chosen buffers to the colour times the value / 1000, alpha the value / 1000",
     EffectRunClear},
    {EFFECT_OP_SCENE_RENDER, "scene_render", EFFECT_TARGET_SCENE, EFFECT_TARGET_NONE, -1,
     PARAMS(kSceneRender), "draws the scene at the value as its frame", EffectRunScene},
    {EFFECT_OP_LAYER_RENDER, "layer_render", EFFECT_TARGET_INTERFACE, EFFECT_TARGET_NONE, -1,
     NO_PARAMS, "draws the layer file at the value as its time", EffectRunLayer},
    {EFFECT_OP_NOISE_OVERLAY, "noise_overlay", EFFECT_TARGET_NONE, EFFECT_TARGET_NONE, -1,
     NO_PARAMS, "adds a random noise texture over the frame, grey the value / 1000",
     EffectRunNoise},
    {EFFECT_OP_BUFFER_QUAD, "buffer_quad", EFFECT_TARGET_NONE, EFFECT_TARGET_NONE, -1,
     PARAMS(kBufferQuad),
     "draws a buffer texture over the frame, its colour times the value / 1000",
     EffectRunBufferQuad},
    {EFFECT_OP_BLUR_PASS, "blur_pass", EFFECT_TARGET_NONE, EFFECT_TARGET_NONE, -1,
     PARAMS(kShaderPass), "clears the frame and draws a buffer blurred, radius the value / 1000",
     EffectRunBlurPass},
    {EFFECT_OP_GLOW_PASS, "glow_pass", EFFECT_TARGET_NONE, EFFECT_TARGET_NONE, -1,
     PARAMS(kShaderPass),
     "clears the frame and draws a buffer with its bright parts added, times the value / 1000",
     EffectRunGlowPass},
    {EFFECT_OP_BLUR_GLOW_PASS, "blur_glow_pass", EFFECT_TARGET_NONE, EFFECT_TARGET_NONE, -1,
     PARAMS(kShaderPass),
     "the blur pass, the whole frame copied into buffer 0, the glow pass on it",
     EffectRunBlurGlowPass},
    {EFFECT_OP_COPY_TO_BUFFER, "copy_to_buffer", EFFECT_TARGET_NONE, EFFECT_TARGET_NONE, -1,
     PARAMS(kCopyToBuffer),
     "copies the frame's rectangle, its size times the value / 1000, into a buffer",
     EffectRunCopyToBuffer},
    {EFFECT_OP_RANDOM_SPARKS, "random_sparks", EFFECT_TARGET_NONE, EFFECT_TARGET_SCENE,
     EFFECT_SPARKS_C, NO_PARAMS,
     "switches the spark emitters of scene 0 on at random, all off at value 0", EffectRunSparks},
    {EFFECT_OP_TEXTURED_RING, "textured_ring", EFFECT_TARGET_NONE, EFFECT_TARGET_INTERFACE, -1,
     NO_PARAMS, "a ring around z in layer file 0's first texture, turned by the value / 1000",
     EffectRunRing},
    {EFFECT_OP_FLOOR_GRID, "floor_grid", EFFECT_TARGET_NONE, EFFECT_TARGET_NONE, -1, NO_PARAMS,
     "a grid of added lines on the floor, grey the value / 1000", EffectRunGrid},
    {EFFECT_OP_LINE_TUNNEL, "line_tunnel", EFFECT_TARGET_NONE, EFFECT_TARGET_SCENE,
     EFFECT_LIGHTNING_LAST, NO_PARAMS,
     "a wire tube along z moved by the value, lightning from scene 0, draw fraction value / 1000",
     EffectRunTunnel},
    {EFFECT_OP_STAR_FIELD, "star_field", EFFECT_TARGET_NONE, EFFECT_TARGET_NONE, -1, NO_PARAMS,
     "the player's random points as grey stars", EffectRunStars},
    {EFFECT_OP_PARTICLE_BURST, "particle_burst", EFFECT_TARGET_NONE, EFFECT_TARGET_SCENE,
     EFFECT_BURST_OBJECT, NO_PARAMS,
     "an object of scene 0 is hidden and gives off its particles while the value is above 0",
     EffectRunParticleBurst},
};
// The row count is derived from the array itself, so adding a row updates it; the table as shown
// has 18 rows.
const int effectOpKindCount = (int)(sizeof effectOpKinds / sizeof effectOpKinds[0]);

#undef PARAMS
#undef NO_PARAMS

// A linear scan that returns the first row with the type. Any number not in the table, such as 2
// or 1003, gives null.
const EffectOpKind* EffectFindKind(int32_t type) {
    for (const EffectOpKind& k : effectOpKinds)
        if (k.type == type) return &k;
    return nullptr;
}

// The null check sits inside the loop, so a null name never reaches strcmp and falls through to
// null. The match is exact and case-sensitive: "Clear" finds nothing.
const EffectOpKind* EffectFindKindByName(const char* name) {
    for (const EffectOpKind& k : effectOpKinds)
        if (name && std::strcmp(k.name, name) == 0) return &k;
    return nullptr;
}

// A null name stops the loop before its first pass. A kind whose paramcount is 0 returns null
// without touching its null table.
const EffectParam* EffectFindParam(const EffectOpKind& kind, const char* name) {
    for (int i = 0; name && i < kind.paramcount; ++i)
        if (std::strcmp(kind.params[i].name, name) == 0) return &kind.params[i];
    return nullptr;
}

// Maps a record byte number onto the params array: byte 8 is params[0] and byte 39 is params[31].
// There is no bounds check, so callers must pass 8..39.
int EffectByte(const ZEX_Operator& op, int byte) {
    return op.params[byte - EFFECT_P_FIRST];
}

// Reads low byte first: bytes 0 and 4 give 0 + 256 * 4 = 1024. Because it also reads byte + 1, a
// word must start at byte 38 or below.
int EffectWord(const ZEX_Operator& op, int byte) {
    return EffectByte(op, byte) + 256 * EffectByte(op, byte + 1);
}

// Byte, flag and buffer parameters are all read as one unsigned byte (0..255); only a word reads
// two.
int EffectGetParam(const ZEX_Operator& op, const EffectParam& param) {
    return param.type == EFFECT_PARAM_WORD ? EffectWord(op, param.byte)
                                           : EffectByte(op, param.byte);
}

// The uint8_t casts keep only the low bits, so an out-of-range value wraps instead of failing. For
// example, 300 in a byte parameter stores 44, and 70000 in a word stores 112 and 17, which reads
// back as 4464.
void EffectSetParam(ZEX_Operator* op, const EffectParam& param, int value) {
    op->params[param.byte - EFFECT_P_FIRST] = (uint8_t)value;
    if (param.type == EFFECT_PARAM_WORD)
        op->params[param.byte + 1 - EFFECT_P_FIRST] = (uint8_t)(value >> 8);
}

void EffectDefaultParams(ZEX_Operator* op, const EffectOpKind& kind) {
    // Zeroing first means bytes that no parameter of the kind names read as 0. Any parameters left
    // over from a previous kind are cleared too.
    std::memset(op->params, 0, sizeof op->params);
    for (int i = 0; i < kind.paramcount; ++i)
        EffectSetParam(op, kind.params[i], kind.params[i].def);
}
