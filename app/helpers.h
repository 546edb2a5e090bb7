// Drawing helpers shared by the scenes: the frame-copy textures, the debug
// font and its text drawer, the mesh files with their buffer objects, and
// the articulated walker.
//
// All of them run on the main thread with the demo window's context
// current. The screen-copy texture has the size of the 16:9 band and is what
// layer files call "BUF0.JPG": a scene that reuses its own picture copies the
// band into it and draws on. The debug font is a 64 x 64 luminance texture
// built from a 288-byte glyph table (4 x 6 pixel glyphs for the codes 32 to
// 127). A mesh is three headerless little-endian files (".face": u32 index
// triples, ".vertex" and ".vertexnormal": float triples) read whole and kept
// for the run, and uploaded once into three buffer objects; files that do not
// hold whole records, normals that do not match the vertices, or indices
// past the last vertex stop the program with a message naming the mesh, so
// nothing is ever drawn out of bounds.
#pragma once

#include <cstdint>
#include <string>

// GL texture names made during loading (0 before).
extern unsigned int g_screenCopyTexture;
extern unsigned int g_retroTexture;
extern unsigned int g_debugFontTexture;

// Creates the screen-copy texture (window width x band height, RGBA) and the
// retro texture (320 x 200, RGB), both nearest-filtered and clamped.
void CreateFrameTextures();
// Binds the screen-copy texture (texturing on) and copies the band into it.
void CopyFrameToTexture();

// The debug font's glyph image (64 x 36 one-bit pixels, 8 bytes per row,
// bit 0 leftmost) and its expansion into the 64 x 64 luminance texels.
extern const uint8_t kDebugFontGlyphs[288];
void DebugFontTexels(uint8_t texels[64 * 64]);
// Creates the debug-font texture.
void CreateDebugFontTexture();

enum { TEXT_CELL = 0, TEXT_FREE = 1 };
// Draws text as textured quads with the debug font (the caller binds it).
// Cell mode: a is the text row, b the column of the first character, in
// cells of 0.01 x 0.02 from the top-left corner (-1, 1). Free mode: the
// first character's top-left corner is at (b, a); each character moves 0.01
// right. Codes outside 32..127 draw the blank glyph and still advance.
void DrawText(const char* text, int mode, float a, float b);
// The texture rectangle (s0, t0, s1, t1) of a character code's glyph.
void DebugGlyphRect(unsigned char code, float rect[4]);

// One mesh: the three file buffers, counts, and the three buffer objects.
struct Mesh {
    std::string name;
    uint8_t* faces = nullptr;
    uint8_t* vertices = nullptr;
    uint8_t* normals = nullptr;
    int triangleCount = 0;
    int vertexCount = 0;
    unsigned int vertexBuffer = 0, normalBuffer = 0, indexBuffer = 0;
};

// Reads name + ".face", ".vertex", ".vertexnormal" (one loading step each),
// checks them and creates the buffer objects.
void LoadMesh(Mesh* mesh, const char* name);
// Draws the mesh with one indexed call; material, texture, program and
// transforms are the caller's.
void DrawMesh(const Mesh* mesh);

// The walker's seven meshes, in the order the loader reads them.
enum {
    WALKER_BODY,        // "0003_Object001"
    WALKER_LEFT_THIGH,  // "0000_BAL_FELSO"
    WALKER_LEFT_SHIN,   // "0001_BAL_ALSO"
    WALKER_LEFT_FOOT,   // "0002_BAL_TALP"
    WALKER_RIGHT_THIGH, // "0004_JOBB_FELSO"
    WALKER_RIGHT_SHIN,  // "0005_JOBB_ALSO"
    WALKER_RIGHT_FOOT,  // "0006_JOBB_TALP"
    WALKER_PARTS
};
// The meshes DrawWalker uses (set by the loader).
extern const Mesh* g_walkerMeshes[WALKER_PARTS];

// Joint angles of the walker at a phase (radians), in degrees: the body's
// bob (a translation along z) and sway (about y), and per leg the thigh,
// knee and foot rotations about x.
struct WalkerPose {
    float bob, sway;
    float leftThigh, leftKnee, leftFoot;
    float rightThigh, rightKnee, rightFoot;
};
WalkerPose WalkerPoseAt(float phase);
// Draws the seven walker meshes posed for the phase.
void DrawWalker(float phase);
