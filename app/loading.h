// Asset loading behind the loading screen.
//
// Between opening the window and starting the music the demo reads every
// asset it will use and builds every table, so the show itself never
// touches a file. After each asset one loading step draws "loading.ife" at
// step count x 6.41 and pumps the window messages; a full load is 158 steps.
// The order is fixed, and it is also the order in which the random tables
// take their numbers from the random stream, so it must not change.
//
// Missing files end the program through the error callback ("File not
// found: NAME."); raw files too short for the pixels the scenes read stop it
// with a message naming the file. There is no partial start.
#pragma once

#include <cstdint>
#include <vector>

#include "app/mesh.h"
#include "layers/ife.h"

// The layer files, in loading order.
enum IfeId {
    IFE_LOADING,
    IFE_WHITE_FADEIN,
    IFE_ENDSCREEN,
    IFE_NOISE,
    IFE_V_BLUR,
    IFE_H_BLUR,
    IFE_FACTS1,
    IFE_TEST,
    IFE_TEST2,
    IFE_FACT,
    IFE_BLACKFADEOUT,
    IFE_EPARTY,
    IFE_WHITEFLASH,
    IFE_VLGLOGO,
    IFE_MAINLOGO,
    IFE_RETRO,
    IFE_ANAGLYPH,
    IFE_PORG,
    IFE_RESEARCH,
    IFE_REBOOTHATTER,
    IFE_REBOOT,
    IFE_REBOOT2,
    IFE_ROBB,
    IFE_FILM,
    IFE_RECYCLE,
    IFE_REDESIGN,
    IFE_READY,
    IFE_RESTART,
    IFE_RESPECT,
    IFE_COUNT
};
extern const char* const kIfeNames[IFE_COUNT];

// The mesh objects, in loading order: the walker's seven parts first.
enum MeshId {
    MESH_WALKER_BODY,
    MESH_BAL_FELSO,
    MESH_BAL_ALSO,
    MESH_BAL_TALP,
    MESH_JOBB_FELSO,
    MESH_JOBB_ALSO,
    MESH_JOBB_TALP,
    MESH_ROBOT,
    MESH_TURN_OBJECT,
    MESH_LIGHTSPHERE,
    MESH_SPHERE002,
    MESH_RUNDU2,
    MESH_MACHONE,
    MESH_RUNDUNG_1,
    MESH_COUNT
};
extern const char* const kMeshNames[MESH_COUNT];
enum { OBJECT_COUNT = 13, CARD_COUNT = 13 };

// A file read in one piece.
struct WholeFile {
    uint8_t* data = nullptr;
    int size = 0;
};

struct DemoAssets {
    ife_interface ife[IFE_COUNT] = {};
    unsigned int vlglogoTexture = 0,
                 mainlogoTexture = 0; // first layers of vlglogo.ife, mainlogo.ife
    unsigned int envmap = 0, vlglogo128 = 0, techpadlo = 0, robbanas = 0;
    // Files the loader reads whole. bootmask, bootTga and tessival are read
    // only while loading and released at its end, szem once PrepareScenes has
    // made the eye's quads of it (data null).
    WholeFile mainlogoRaw, bootmask, bootTga, szem, tessival;
    std::vector<uint8_t> mainlogoBlue; // Mainlogo.tga's blue bytes, 2048 x 1024, in file order
    unsigned int vertexShader = 0, fragmentShader = 0, program = 0;
    unsigned int numberCards[CARD_COUNT] = {}, photoCards[CARD_COUNT] = {};
    unsigned int lastframe = 0, szemTexture = 0;
    Mesh meshes[MESH_COUNT];
    Mesh objects[OBJECT_COUNT]; // "01" .. "13"
    unsigned int letters[26] = {}, space = 0;
};
DemoAssets& Assets();

// Loading steps made so far, and the layer time of the loading screen.
int LoadingSteps();
inline float LoadingLayerTime(int steps) {
    return (float)steps * 6.41f;
}

// One step of the loading screen: count, draw "loading.ife" in the band,
// present, pump messages, draw again, sleep 10 ms (not when capturing).
void LoadingStep();
// Reads a file whole (binary) through the virtual file system, makes one
// loading step and returns the buffer (kept for the run). *size gets the
// byte count. The buffer is a tracked block under the demo's tag ("[pas]").
// A missing file ends the program.
uint8_t* ReadWholeFile(const char* name, int* size);
// Reads name + ".face", ".vertex", ".vertexnormal" (one loading step each),
// checks them and creates the buffer objects (mesh.h).
void LoadMesh(Mesh* mesh, const char* name);
// Frees a file read whole and empties the record.
void ReleaseWhole(WholeFile& file);
// Stops the program unless the whole file holds at least `bytes` bytes; the
// message names the file, its size, the size read and `what` those bytes are.
void RequireFileSize(const char* name, const WholeFile& file, long long bytes, const char* what);
// The whole loading order.
void LoadAssets();
// With quiet on, loading steps only count: no drawing, no messages, no
// sleep. For measuring the loading itself.
void LoadingSetQuiet(bool quiet);
