// Each scene's own declarations: the scenes' functions in the scene table,
// their update and draw halves, and, one section per scene in show order, the
// inner steps that carry its arithmetic (fields, zooms, tile paths, the
// eye's quads, the digit rain, the retro palette, the greeting cubes, the
// object chain), for the scenes themselves, their tests and the benchmark.
//
// Every scene is still a pure function of the demo time; these are the
// pieces between the time and the GL calls. The big arrays (the metaball
// field and its corner table, the eye's quads, the digit rain's cells) are made once
// by PrepareScenes after loading and then only rewritten in place, so no
// frame allocates.
//
// Private to the scenes (app/scenes/), their tests and the benchmark.
#pragma once

#include <cstdint>
#include <vector>

#include "app/paths.h"
#include "app/scenes/marching.h"
#include "app/scenes/scene_util.h"
#include "app/tables.h"

// ---- The scenes of the scene table -------------------------------------------------

// The scenes, one per row of the scene table.
void SceneMetaballs(int T, int pattern, int row);   // patterns 0-3
void SceneLogoZoom(int T, int pattern, int row);    // 4
void SceneLogoBreakup(int T, int pattern, int row); // 5
void SceneWalker(int T, int pattern, int row);      // 6-9
void SceneReboot(int T, int pattern, int row);      // 10
void SceneEye(int T, int pattern, int row);         // 11-12
void SceneObjects(int T, int pattern, int row);     // 13-14
void SceneMachine(int T, int pattern, int row);     // 15-16
void SceneRetro(int T, int pattern, int row);       // 17-20
void SceneGreetings(int T, int pattern, int row);   // 21-22
void SceneObjectRow(int T, int pattern, int row);   // 23-24
void SceneEnd(int T, int pattern, int row);         // 26-27

// ---- The scenes in two halves ------------------------------------------------------
//
// A scene with computing of its own is its update (the scene's own
// computing: fields, surfaces, tile positions, random draws) followed by its
// draw (the GL work from arrays the update filled). The scene benchmark
// times the draw alone as the bare probe of the scene's primitives. The
// walker, the machine, the retro sequence and the object row compute
// nothing ahead of their draws.
void MetaballsUpdate(int T);
void MetaballsDraw(int T);
void LogoZoomUpdate(int T);
void LogoZoomDraw(int T);
void LogoBreakupUpdate(int T);
void LogoBreakupDraw(int T);
void WalkerDraw(int T, int pattern);
void RebootUpdate(int T);
void RebootDraw(int T);
void EyeUpdate(int T);
void EyeDraw(int T);
void ObjectsUpdate(int T);
void ObjectsDraw(int T);
void GreetingsUpdate(int T);
void GreetingsDraw(int T);
void EndUpdate(int T);
void EndDraw(int T);

// ---- Metaballs -----------------------------------------------------------------------

// The balls' size factor: 1 until 25950, falling to 0 at 29400.
float MetaballFade(int T);
// Fills the 32 x 32 x 32 field at demo time T (index x + 32 y + 1024 z).
void MetaballField(int T, float* field);
// The corner table the surface is polygonised with (made by PrepareScenes).
const CornerTable& MetaballCorners();
// Grey of the burst sprites (0.1 falling to 0 by 28125) and their spread;
// sprites are drawn only while the spread is above 1.
float BurstGrey(int T);
float BurstSpread(int T);
enum { BURST_SPRITES = 1001 };

// ---- Logo zoom -----------------------------------------------------------------------

// The zoom Z: 1280 until 33750, falling to 1 at 37500.
float LogoZoom(int T);
// Fills `batch` with the mosaic of Mainlogo.tga at zoom Z: the quads of the
// pixels on screen, x outer and y inner, one grey drawn from the random
// stream per quad except the centre pixel's (white). The batch must hold
// LOGO_MOSAIC_MAX quads.
void LogoMosaic(float Z, QuadBatch* batch);
enum { LOGO_MOSAIC_MAX = (1280 / 8 + 3) * (720 / 8 + 3) };

// ---- Logo break-up -------------------------------------------------------------------

// The path parameter of tile (i, j) at demo time T (never below 0).
float BreakupParameter(int T, int i, int j);

// ---- Walker --------------------------------------------------------------------------

// The step phase in radians at demo time T.
float WalkerPhase(int T);
// How many walkers a pattern shows (21 in pattern 8, else 1); walker w of
// them stands at x = 62 (w - 10) in the crowd, else at the origin.
int WalkerCount(int pattern);
// The light's pulse with the step: grey level 0.8 to 1.
float WalkerBrightness(float phase);

// ---- Reboot --------------------------------------------------------------------------

// Where reboot tile n sits at demo time T (its lower-left corner).
Vec3 RebootTilePosition(int n, int T);
// The tiles' size at demo time T (7.71 x 7.66 at 75000, 1 x 1 from 81000).
void RebootTileSize(int T, float* w, float* h);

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

// The parts of PrepareScenes: the metaball field and its corner table, the
// arrays of the eye (after "szem.tga" and the random triples are loaded)
// and of the digit rain. None draws from the random stream.
void PrepareMetaballs();
void PrepareEyeQuads();
void PrepareDigitRain();
