// The inner steps of the eye, objects, machine, retro, greetings and object
// row scenes, for the scenes themselves, their tests and the benchmark.
//
// Every scene is still a pure function of the demo time; these are the
// pieces between the time and the GL calls that carry the scene's own
// arithmetic: which eye pixels become quads and where they fly, how many
// lines the digit rain shows, how the retro read-back is recoloured, where
// each greeting cube sits, and where the object chain stands. The big
// arrays (the eye's quads, the digit rain's character cells) are made once
// by the Prepare functions at the end of loading and then only rewritten in
// place, so no frame allocates.
#pragma once

#include <cstdint>
#include <vector>

#include "app/scenes/scene_util.h"
#include "app/tables.h"

// ---- Eye ----------------------------------------------------------------------

enum { EYE_SIZE = 512 };

// One quad per opaque pixel of "szem.tga", in drawing order (y outer, x
// inner), with what each quad needs to move: its pixel, its random triple's
// first two values, its grey and its opacity. The batch holds the quads'
// positions, the whole picture as texture corners, and their colours.
struct EyeQuads {
    int count = 0;
    std::vector<uint32_t> pixel; // 512 y + x of each quad
    std::vector<float> rx, ry;   // its random triple's first two values
    std::vector<float> blue;     // blue byte / 255
    std::vector<float> alpha;    // alpha byte (0..255)
    QuadBatch batch;
    float fade = -1; // the fade the colours were last written for
    // Quads from the first that may stand off their place at rest: the
    // burst moves a growing run of leading quads, the rest keep their place,
    // so a frame rewrites only this run (all of them before the first).
    int moved = 0;
};
// Collects the opaque pixels of a 512 x 512 32-bit picture (18-byte header,
// 2048 bytes per row, B, G, R, A) and sizes the arrays.
void BuildEyeQuads(EyeQuads& q, const uint8_t* szem, const std::vector<RandomTriple>& triples);
// Writes the quads' positions and colours for demo time T.
void EyeQuadsAt(EyeQuads& q, int T);
// The zoom factor z of the eye at T: 10.002 at 82500 down to 0.002 at 90000.
float EyeZoom(int T);

// ---- Objects: the digit rain --------------------------------------------------

enum { RAIN_LINES = 75, RAIN_COLUMNS = 231 };
// Lines of digits shown at T: (T div 10 + 19) mod 75, plus one.
int DigitRainLines(int T);
// Takes the digits of T from the random stream (one random(10) per digit,
// line after line) into the rain's cells.
void DigitRainUpdate(int T);
// Draws the digits taken by the last update over the frame, darkening it.
void DigitRainDraw(int T);
// Sets the objects scene's camera for T (projection and modelview).
void ObjectsCamera(int T);

// ---- Retro ----------------------------------------------------------------------

enum { RETRO_W = 160, RETRO_H = 100 };
// Recolours a 160 x 100 RGB read-back (rows bottom first) with the palette
// of a retro pattern (17 to 20) into out.
void RetroPalette(int pattern, const uint8_t* in, uint8_t* out);
// Reads back the window's 160 x 100 bottom-left corner, recolours it for the
// pattern and uploads it into the retro texture.
void RetroRecolour(int pattern);

// ---- Greetings ------------------------------------------------------------------

struct GreetingCube {
    float x, y, z; // lower corner of the unit cube
    float shade;   // grey of the cube
    char cell;     // grid character: 'A'..'Z', 's' or another
};
enum { GREETING_CELLS = GREET_PAGES * GREET_WIDTH * GREET_LINES };
// The cubes of T in drawing order (page, column, line); returns the count.
int GreetingCubesAt(int T, GreetingCube* out);

// ---- Object row -------------------------------------------------------------------

// Draws the object chain of T: camera, the front object and up to twelve
// smaller ones behind it, each 10 times smaller than the one before.
void DrawObjectChain(int T);

// ---- The scenes in two halves ----------------------------------------------------------
//
// A scene with computing of its own is its update (positions, random draws)
// followed by its draw (the GL work from what the update filled); the scene
// benchmark times the draw alone as the bare probe. The machine, the retro
// sequence and the object row compute nothing ahead of their draws.
void EyeUpdate(int T);
void EyeDraw(int T);
void ObjectsUpdate(int T);
void ObjectsDraw(int T);
void GreetingsUpdate(int T);
void GreetingsDraw(int T);
void EndUpdate(int T);
void EndDraw(int T);

// Make the arrays of the eye (after "szem.tga" and the random triples are
// loaded) and of the digit rain. Neither draws from the random stream.
void PrepareEyeQuads();
void PrepareDigitRain();
