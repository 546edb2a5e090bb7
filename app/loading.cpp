// Loading screen and the loading order; see loading.h. The per-item order of
// the random draws is documented with each table builder (tables.h).
#include "app/loading.h"

#include <climits>
#include <cstdio>
#include <string>

#include "app/debug_font.h"
#include "app/demo.h"
#include "app/demo_window.h"
#include "app/error.h"
#include "app/frame_copy.h"
#include "app/mesh.h"
#include "app/registry.h"
#include "app/tables.h"
#include "app/timeline.h"
#include "base/mesh_file.h"
#include "base/sys.h"
#include "gl/gl.h"
#include "layers/shader.h"
#include "texcache/texcache.h"
#include "wm/wm.h"

const char* const kIfeNames[IFE_COUNT] = {
    "loading.ife",      "white_fadein.ife", "endscreen.ife",  "noise.ife",    "v_blur.ife",
    "h_blur.ife",       "facts1.ife",       "test.ife",       "test2.ife",    "fact.ife",
    "blackfadeout.ife", "eparty.ife",       "whiteflash.ife", "vlglogo.ife",  "mainlogo.ife",
    "retro.ife",        "anaglyph.ife",     "porg.ife",       "research.ife", "reboothatter.ife",
    "reboot.ife",       "reboot2.ife",      "robb.ife",       "film.ife",     "recycle.ife",
    "redesign.ife",     "ready.ife",        "restart.ife",    "respect.ife",
};

const char* const kMeshNames[MESH_COUNT] = {
    "0003_Object001", "0000_BAL_FELSO", "0001_BAL_ALSO", "0002_BAL_TALP",   "0004_JOBB_FELSO",
    "0005_JOBB_ALSO", "0006_JOBB_TALP", "0000_ROBOT",    "0000_Turn_Objec", "0000_Lightspher",
    "0001_Sphere002", "0002_Rundu2",    "0000_Machone",  "0001_Rundung_1",
};

namespace {
int g_steps = 0;
bool g_quiet = false;

// The card images: number and photo cards alternate; photo entry k is the
// k-th "f" image listed, so entry 0 is "f8.tga" and entry 7 is "f1.tga".
const char* const kCardFiles[2 * CARD_COUNT] = {
    "1.tga",  "f8.tga",  "2.tga",  "f2.tga",  "3.tga",  "f3.tga",  "4.tga",  "f4.tga",  "5.tga",
    "f5.tga", "6.tga",   "f6.tga", "7.tga",   "f7.tga", "8.tga",   "f1.tga", "9.tga",   "f9.tga",
    "10.tga", "f10.tga", "11.tga", "f11.tga", "12.tga", "f12.tga", "13.tga", "f13.tga",
};

void LoadIfe(IfeId id) {
    ife_Load(&Assets().ife[id], kIfeNames[id], "");
}

void LoadWhole(const char* name, WholeFile& file, long long minimum, const char* what) {
    file.data = ReadWholeFile(name, &file.size);
    RequireFileSize(name, file, minimum, what);
    LoadingStep();
}
} // namespace

DemoAssets& Assets() {
    static DemoAssets* assets = new DemoAssets(); // lives as long as the process
    return *assets;
}

int LoadingSteps() {
    return g_steps;
}
void LoadingSetQuiet(bool quiet) {
    g_quiet = quiet;
}

void LoadingStep() {
    ++g_steps;
    if (g_quiet) return;
    const Viewport band = LetterboxViewport(g_demo.width, g_demo.height);
    const float t = LoadingLayerTime(g_steps);
    glViewport(band.x, band.y, band.w, band.h);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    ife_Draw(&Assets().ife[IFE_LOADING], t);
    wmSwapBuffers(DemoWindow());
    DemoClearLastKey();
    wmProcessMessages();
    ife_Draw(&Assets().ife[IFE_LOADING], t);
    if (!g_demo.capture.enabled) SYS_Sleep(10);
}

// Mesh loading lives with the loader: it reads through ReadWholeFile and
// stops the program on a bad mesh.
void LoadMesh(Mesh* mesh, const char* name) {
    std::string base = name;
    int faceBytes = 0, vertexBytes = 0, normalBytes = 0;
    mesh->name = base;
    mesh->faces = ReadWholeFile((base + ".face").c_str(), &faceBytes);
    mesh->vertices = ReadWholeFile((base + ".vertex").c_str(), &vertexBytes);
    mesh->normals = ReadWholeFile((base + ".vertexnormal").c_str(), &normalBytes);
    std::string problem = CheckMesh(name, mesh->faces, faceBytes, vertexBytes, normalBytes);
    if (!problem.empty()) DemoFatal(problem);
    mesh->triangleCount = faceBytes / 12;
    mesh->vertexCount = vertexBytes / 12;

    glGenBuffersARB(1, &mesh->vertexBuffer);
    glBindBufferARB(GL_ARRAY_BUFFER_ARB, mesh->vertexBuffer);
    glBufferDataARB(GL_ARRAY_BUFFER_ARB, vertexBytes, mesh->vertices, GL_STATIC_DRAW_ARB);
    glGenBuffersARB(1, &mesh->normalBuffer);
    glBindBufferARB(GL_ARRAY_BUFFER_ARB, mesh->normalBuffer);
    glBufferDataARB(GL_ARRAY_BUFFER_ARB, normalBytes, mesh->normals, GL_STATIC_DRAW_ARB);
    glGenBuffersARB(1, &mesh->indexBuffer);
    glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, mesh->indexBuffer);
    glBufferDataARB(GL_ELEMENT_ARRAY_BUFFER_ARB, faceBytes, mesh->faces, GL_STATIC_DRAW_ARB);
    // Leave no buffer bound: immediate-mode and client-array drawing elsewhere
    // must not read from these.
    glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
    glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, 0);
}

uint8_t* ReadWholeFile(const char* name, int* size) {
    SYS_File_t* file = SYS_FileOpen(name, SYS_FILE_READ);
    if (!file) {
        // The file system has normally reported this already and the error
        // callback has ended the program; if it did not, end it the same way.
        DemoErrorCallback(SYS_ERR_UNSUPPORTED, name);
        DemoFatal(std::string("File not found: ") + name + ".");
    }
    int bytes = file->size;
    if (bytes < 0) bytes = SYS_FileSize(name);
    if (bytes < 0) bytes = 0;
    // One spare zero byte behind the data, so text files can be read as
    // strings. Tracked under the demo's tag, so the memory report shows it.
    uint8_t* buffer = bytes < INT_MAX ? (uint8_t*)PasMemGet(bytes + 1, "whole file") : nullptr;
    if (!buffer) {
        SYS_FileClose(file);
        DemoFatal(std::string("Out of memory while reading ") + name + ".");
    }
    int got = bytes > 0 ? SYS_FileRead(file, buffer, bytes) : 0;
    SYS_FileClose(file);
    if (got != bytes) DemoFatal(std::string("Unable to read ") + name + ".");
    *size = bytes;
    LoadingStep();
    return buffer;
}

void ReleaseWhole(WholeFile& file) {
    void* data = file.data;
    PasMemFree(&data);
    file.data = nullptr;
    file.size = 0;
}

void RequireFileSize(const char* name, const WholeFile& file, long long bytes, const char* what) {
    if (file.size < bytes)
        DemoFatal(std::string(name) + " is too short: it holds " + std::to_string(file.size) +
                  " bytes, the show reads " + std::to_string(bytes) + " (" + what + ").");
}

namespace {

// Steps 1-4: the debug font, the layer files the loading screen itself needs, the frame textures,
// then every other layer file.
void LoadFirstLayerFiles() {
    CreateDebugFontTexture(); // 1

    for (IfeId id : {IFE_LOADING, IFE_WHITE_FADEIN, IFE_ENDSCREEN, IFE_NOISE}) { // 2
        LoadIfe(id);
        LoadingStep();
    }

    CreateFrameTextures(); // 3
    ife_buffer_textures[1] = (int)g_screenCopyTexture;
    LoadingStep();

    for (int id = IFE_V_BLUR; id < IFE_COUNT; ++id) { // 4
        LoadIfe((IfeId)id);
        LoadingStep();
    }
}

// Steps 5-6: the logo sprites out of their layer files and the scenes' own textures.
void LoadSceneTextures() {
    DemoAssets& a = Assets();
    // The logo scenes draw these textures as sprites.
    if (a.ife[IFE_VLGLOGO].layer_count > 0)
        a.vlglogoTexture = (unsigned)a.ife[IFE_VLGLOGO].layers[0].texture;
    if (a.ife[IFE_MAINLOGO].layer_count > 0)
        a.mainlogoTexture = (unsigned)a.ife[IFE_MAINLOGO].layers[0].texture;

    struct {
        const char* name;
        unsigned int* texture;
    } textures[] = {{"envmap.tga", &a.envmap},
                    {"vlglogo128.tga", &a.vlglogo128},
                    {"techpadlo.tga", &a.techpadlo},
                    {"robbanas.tga", &a.robbanas}};
    for (auto& t : textures) { // 6
        *t.texture = (unsigned)LoadTexture(t.name, TM_FILTER_TRILINEAR);
        LoadingStep();
    }
}

// Step 7: raw pixels the scenes read directly; each must hold what they read.
void LoadRawPictures() {
    DemoAssets& a = Assets();
    WholeFile mainlogo;
    LoadWhole("Mainlogo.tga", mainlogo, 18 + 6144LL * 1024,
              "an 18-byte header and 2048 x 1024 pixels of 3 bytes");
    // The mosaic reads only the blue byte of each pixel: a third of the file.
    a.mainlogoBlue.resize(2048 * 1024);
    for (size_t i = 0; i < a.mainlogoBlue.size(); ++i)
        a.mainlogoBlue[i] = mainlogo.data[18 + 3 * i];
    ReleaseWhole(mainlogo);
    LoadWhole("Mainlogo.raw", a.mainlogoRaw, 320 * 180, "320 x 180 tiles of 1 byte");
    LoadWhole("bootmask.raw", a.bootmask, 1024 * 512, "1024 x 512 points of 1 byte");
    LoadWhole("boot.tga", a.bootTga, 18 + 3072LL * 512,
              "an 18-byte header and 1024 x 512 pixels of 3 bytes");
    LoadWhole("szem.tga", a.szem, 18 + 2048LL * 512,
              "an 18-byte header and 512 x 512 pixels of 4 bytes");
    LoadWhole("tessival.raw", a.tessival, 1024 * 256, "1024 x 256 dots of 1 byte");
    LoadingStep();
}

// Steps 9-10: the environment-map shader and the metaball table (step 8, the metaball field and
// its corner table, is the scenes' own: PrepareScenes).
void LoadShaderAndMetaballTable() {
    DemoAssets& a = Assets();
    DemoTables& tables = Tables();
    LoadShaderProgram(&a.vertexShader, &a.fragmentShader, &a.program, "envmap.vs",
                      "envmap.ps"); // 9

    BuildMetaballTable(tables); // 10
}

// Steps 11-12: the number and photo cards, the last frame and the eye.
void LoadCards() {
    DemoAssets& a = Assets();
    for (int i = 0; i < 2 * CARD_COUNT; ++i) { // 11
        unsigned int texture = (unsigned)LoadTexture(kCardFiles[i], TM_FILTER_TRILINEAR);
        if (i % 2 == 0)
            a.numberCards[i / 2] = texture;
        else
            a.photoCards[i / 2] = texture;
        LoadingStep();
    }

    a.lastframe = (unsigned)LoadTexture("lastframe.tga", TM_FILTER_TRILINEAR); // 12
    LoadingStep();
    a.szemTexture = (unsigned)LoadTexture("szem.tga", TM_FILTER_TRILINEAR);
    LoadingStep();
}

// Steps 13-15: card placements, break-up paths, triples, the meshes, and the points and paths of
// the reboot.
void LoadMeshesAndBootPoints() {
    DemoAssets& a = Assets();
    DemoTables& tables = Tables();
    BuildCardPlacements(tables); // 13
    BuildBreakupPaths(tables);
    BuildTriples(tables);

    for (int m = 0; m < MESH_COUNT; ++m)
        LoadMesh(&a.meshes[m], kMeshNames[m]); // 14

    BuildBootPoints(tables, a.bootmask.data, a.bootTga.data); // 15
    BuildRebootPaths(tables);
    ReleaseWhole(a.bootmask); // read only here
    ReleaseWhole(a.bootTga);
}

// Steps 16-18: the greeting grids and their letters.
void LoadGreetings() {
    DemoAssets& a = Assets();
    DemoTables& tables = Tables();
    BuildGreetingGrids(tables); // 16

    for (int c = 0; c < 26; ++c) { // 17
        char name[8] = {(char)('a' + c), '.', 't', 'g', 'a', 0};
        a.letters[c] = (unsigned)LoadTexture(name, TM_FILTER_LINEAR);
    }
    LoadingStep();
    a.space = (unsigned)LoadTexture("space.tga", TM_FILTER_LINEAR);
    LoadingStep();

    PadGreetingGrids(tables); // 18
}

// Steps 19-20: the object row's meshes and the rewind dots.
void LoadObjectsAndDots() {
    DemoAssets& a = Assets();
    DemoTables& tables = Tables();
    for (int i = 0; i < OBJECT_COUNT; ++i) { // 19
        char name[4];
        std::snprintf(name, sizeof name, "%02d", i + 1);
        LoadMesh(&a.objects[i], name);
    }

    BuildRewindDots(tables, a.tessival.data); // 20
    ReleaseWhole(a.tessival);                 // read only here
}

} // namespace

void LoadAssets() {
    LoadFirstLayerFiles();
    LoadSceneTextures();
    LoadRawPictures();
    LoadShaderAndMetaballTable();
    LoadCards();
    // The warnings are written here, so their log lines name LoadAssets.
    DemoTables& tables = Tables();
    LoadMeshesAndBootPoints();
    if (tables.bootPointsFound < REBOOT_TILES)
        SYS_LOG(SYS_DBG_LEVEL_WARNING, "[pas]",
                "bootmask.raw marks %d points; %d reboot tiles come home.\n",
                tables.bootPointsFound, REBOOT_TILES - tables.bootPointsFound);
    LoadGreetings();
    LoadObjectsAndDots();
    if ((int)tables.dots.size() < REWIND_DOTS)
        SYS_LOG(SYS_DBG_LEVEL_WARNING, "[pas]",
                "tessival.raw marks %d dots; the rewind draws them all.\n",
                (int)tables.dots.size());

    glEnable(GL_NORMALIZE); // 21

    // Loading is done: what the pack reader keeps for the next open goes
    // (a buffer as large as the largest picture).
    SYS_FilePackTrim();

    SYS_LOG(SYS_DBG_LEVEL_INFO, "[pas]", "loading: %d steps\n", g_steps);
    SYS_LOG(SYS_DBG_LEVEL_INFO, "[pas]", "tables: %016llx\n",
            (unsigned long long)TablesChecksum(tables));
}
