// Layer files (".ife"): a stack of textured or plain rectangles, each
// animated by time keys (position, rotation, size, colour with opacity), drawn
// over the current frame at a time the caller chooses. Layer space is
// 1280 x 720 units with the origin at the bottom left, mapped onto the
// current viewport.
#pragma once

#include <cstdint>

// One animation key.
typedef struct ife_keys {
    int32_t time;                  // key time, in the caller's unit (milliseconds in the demo)
    float x;                       // centre x in layer space
    float y;                       // centre y (upwards)
    uint8_t interpolation;         // curve to the next key: 0 linear, 1 ease-out, 2 ease-in
    float angle;                   // degrees, counter-clockwise
    float width;                   // full width
    float height;                  // full height
    float red, green, blue, alpha; // 0..255
} ife_keys;

// One layer.
typedef struct ife_layer {
    char texture_name[256];
    char text2[256];
    char text3[256];
    int32_t texture; // GL texture name, 0 when none
    int32_t key_count;
    uint8_t blend;  // blend mode 0..9
    ife_keys* keys; // key_count entries
} ife_layer;

// One loaded layer file.
typedef struct ife_interface {
    int32_t layer_count;
    int32_t header2;   // second header value; stored, not used by drawing
    ife_layer* layers; // layer_count entries, drawn in order (first at the bottom)
} ife_interface;

// Buffer texture table: entry 1..8 are "BUF0.JPG".."BUF7.JPG"; the demo sets
// entry 1 to its screen-copy texture before loading its layer files.
extern int ife_buffer_textures[9];
// Render-target and glow textures of the off-screen buffers: layers named
// "RT" and "GLOW" take them when the file is loaded (0 while nothing made them).
extern int ife_render_target_texture;
extern int ife_glow_texture;

// Loads a layer file into ife (fatal on a missing file or a malformed line).
void ife_Load(ife_interface* ife, const char* name, const char* prefix);
// Loads a layer file into ife; 0, or -1 with ife empty and the reason (file
// and line) written into error. A name no file handler holds still goes to
// the error callback first, as every file open does.
int ife_TryLoad(ife_interface* ife, const char* name, const char* prefix, char* error,
                int error_size);
// Releases the layers' textures and keys.
void ife_Free(ife_interface* ife);
// Draws every layer of ife as it looks at time t into the current viewport.
void ife_Draw(ife_interface* ife, float t);
// Resets the texture and modelview matrices and maps the projection onto
// layer space; the projection matrix is left current. Demo passes that draw
// in layer space start from the same matrices.
void ife_LayerSpace();
// The corners of a layer's quad at time t in layer space, when it is
// unturned; false for a turned layer or one without keys.
bool ife_LayerExtent(const ife_layer* layer, float t, float* x0, float* y0, float* x1, float* y1);
// Curve from p to q at fraction a (0 linear, 1 ease-out, 2 ease-in, other: 0).
float ife_Interpolate(int type, float p, float q, float a);
