// The walker (patterns 6 to 9): the walking machine strides on a sliding
// tech floor under a lattice of small crosses, seen from four camera set-ups
// (a crowd of twenty-one walkers out of step in pattern 8), with the light
// pulsing to the step, read-outs floating beside it and four blueprint views
// of the robot drawing themselves in the corner.
//
// What is seen is drawn over the white flash: floor, lattice, the
// environment-mapped walkers, the figures and the blueprints. (A dark pass
// of the walkers copied into the frame copy came first once; nothing reads
// that copy before the next scene that reads one makes its own, so it is
// not drawn.) The lattice (49,446 crosses) and
// the robot's wireframe never change, so both are put into buffer objects
// the first time the scene runs and each is drawn with one call.
#include <cmath>
#include <cstdio>
#include <vector>

#include "app/debug_font.h"
#include "app/mesh.h"
#include "app/scenes/scene_steps.h"
#include "app/scenes/scene_util.h"
#include "app/scenes/walker_rig.h"
#include "app/tables.h"
#include "app/timeline.h"
#include "gl/gl.h"
#include "layers/shader.h"

namespace {
constexpr float kPi = 3.14159265358979f;

struct CameraSetUp {
    float eye[3], centre[3];
};
const CameraSetUp kCameras[4] = {
    {{72, 0, 25}, {0, 0, 13}},
    {{-172, 0, 5}, {0, 0, 3}},
    {{40, 0, 5}, {0, 0, 3}},
    {{-52, 0, 45}, {0, 0, 3}},
};

unsigned int g_latticeBuffer = 0;
int g_latticeVertices = 0;
unsigned int g_robotLines = 0; // element buffer: the three edges of every triangle

void PrepareBuffers() {
    std::vector<float> lattice;
    lattice.reserve(41 * 201 * 6 * 6 * 3);
    for (int i = -20; i <= 20; ++i)
        for (int j = -100; j <= 100; ++j)
            for (int k = 0; k <= 5; ++k) {
                const float x = 20.0f * i, y = 20.0f * j, z = 20.0f * k;
                const float segments[18] = {x - 0.5f, y, z, x + 0.5f, y, z, x,
                                            y - 0.5f, z, x, y + 0.5f, z, x, y,
                                            z - 0.5f, x, y, z + 0.5f};
                lattice.insert(lattice.end(), segments, segments + 18);
            }
    g_latticeVertices = (int)(lattice.size() / 3);
    glGenBuffersARB(1, &g_latticeBuffer);
    glBindBufferARB(GL_ARRAY_BUFFER_ARB, g_latticeBuffer);
    glBufferDataARB(GL_ARRAY_BUFFER_ARB, (GLsizeiptrARB)(lattice.size() * sizeof(float)),
                    lattice.data(), GL_STATIC_DRAW_ARB);
    glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);

    const Mesh& robot = Assets().meshes[MESH_ROBOT];
    std::vector<uint32_t> lines((size_t)robot.triangleCount * 6);
    const uint32_t* faces = (const uint32_t*)robot.faces;
    for (int t = 0; t < robot.triangleCount; ++t) {
        const uint32_t a = faces[3 * t], b = faces[3 * t + 1], c = faces[3 * t + 2];
        const uint32_t edges[6] = {a, b, b, c, c, a};
        std::copy(edges, edges + 6, &lines[6 * (size_t)t]);
    }
    glGenBuffersARB(1, &g_robotLines);
    glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, g_robotLines);
    glBufferDataARB(GL_ELEMENT_ARRAY_BUFFER_ARB, (GLsizeiptrARB)(lines.size() * 4), lines.data(),
                    GL_STATIC_DRAW_ARB);
    glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, 0);
}

void Camera(int T, int pattern) {
    const CameraSetUp& c = kCameras[std::min(std::max(pattern - 6, 0), 3)];
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    SetCamera({45,
               16.0f / 9.0f,
               0.01f,
               10000,
               {c.eye[0], c.eye[1], c.eye[2]},
               {c.centre[0], c.centre[1], c.centre[2]},
               {0, 0, 1}});
    glRotatef(-T / 59.0f, 0, 0, 1);
}

// One walker leaves its bob and sway on the matrix, so the read-outs drawn
// after it rise and rock with its step; each walker of the crowd is drawn
// inside its own push and pop.
void DrawWalkers(int pattern, float phase) {
    const int count = WalkerCount(pattern);
    if (count == 1) {
        DrawWalker(phase);
        return;
    }
    const std::vector<RandomTriple>& r = Tables().triples;
    for (int w = 0; w < count; ++w) {
        glPushMatrix();
        glTranslatef(62.0f * (w - 10), 0, 0);
        DrawWalker(r[w].x * 2 * kPi + phase);
        glPopMatrix();
        // The driver keeps every triangle it bins until they are drawn; a
        // crowd of walkers handed over at once holds tens of MB.
        glFinish();
    }
}

void Floor(float phase) {
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, Assets().techpadlo);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST_MIPMAP_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTranslatef(0, phase * kPi * kPi, 0);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex3f(-5000, 5000, 0);
    glTexCoord2f(1, 0);
    glVertex3f(5000, 5000, 0);
    glTexCoord2f(1, 1);
    glVertex3f(5000, -5000, 0);
    glTexCoord2f(0, 1);
    glVertex3f(-5000, -5000, 0);
    glEnd();
}

void Lattice() {
    glDisable(GL_TEXTURE_2D);
    glColor3f(0.6f, 0.6f, 0.6f);
    glEnableClientState(GL_VERTEX_ARRAY);
    glBindBufferARB(GL_ARRAY_BUFFER_ARB, g_latticeBuffer);
    glVertexPointer(3, GL_FLOAT, 0, nullptr);
    glDrawArrays(GL_LINES, 0, g_latticeVertices);
    glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
    glDisableClientState(GL_VERTEX_ARRAY);
}

void Figures(float phase) {
    glEnable(GL_BLEND);
    glBlendFunc(GL_ZERO, GL_ONE_MINUS_SRC_COLOR);
    glDisable(GL_LIGHTING);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, g_debugFontTexture);
    glColor3f(0.5f, 0.5f, 0.5f);
    glTranslatef(0, 0, 35);
    glScalef(30, 30, 30);
    glRotatef(90, 1, 0, 0);
    // Every line in one draw: the driver draws a run of immediate-mode
    // quads cut where its vertex buffer happens to fill, and a cut moved a
    // pixel of these read-outs by what had been drawn seconds before.
    char text[64];
    static std::vector<float> xy, st;
    xy.clear(), st.clear();
    for (int i = 0; i <= 35; ++i) {
        const double n = 180 * phase / kPi + 100.0 * i;
        std::snprintf(text, sizeof text, "<--------------- T=%10.2f", n);
        TextQuads(text, TEXT_FREE, -0.02f * i, 0.7f, &xy, &st);
        std::snprintf(text, sizeof text, "K=%10.2f ->", n);
        TextQuads(text, TEXT_FREE, -0.02f * i, -0.9f, &xy, &st);
    }
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(2, GL_FLOAT, 0, xy.data());
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glTexCoordPointer(2, GL_FLOAT, 0, st.data());
    glDrawArrays(GL_QUADS, 0, (GLsizei)(xy.size() / 2));
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
}

struct BlueprintView {
    float x;
    float rotations[3][4]; // angle, axis; angle 0 ends the list
    int start;             // quarters of the triangle count ahead
};
const BlueprintView kViews[4] = {
    {-0.8f, {{0}}, 0},
    {-0.6f, {{90, 0, 1, 0}, {270, 1, 0, 0}}, 1},
    {-0.4f, {{90, 0, 1, 0}, {270, 1, 0, 0}, {90, 0, 0, 1}}, 2},
    {-0.1f, {{-90, 0, 1, 0}, {-90, 1, 0, 0}}, 3},
};

void Blueprints(int T) {
    const Mesh& robot = Assets().meshes[MESH_ROBOT];
    const int N = robot.triangleCount;
    if (N <= 0) return;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_TEXTURE_2D);
    glColor4f(0, 0, 0.2f, 0.03f);
    const int d = T - DemoPatternStart(6);
    const int starts[4] = {0, N / 4, N / 2, N / 2 + N / 4};
    glEnableClientState(GL_VERTEX_ARRAY);
    glBindBufferARB(GL_ARRAY_BUFFER_ARB, robot.vertexBuffer);
    glVertexPointer(3, GL_FLOAT, 12, nullptr);
    glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, g_robotLines);
    for (const BlueprintView& v : kViews) {
        const int m = ((starts[v.start] + d) % N + N) % N;
        glPushMatrix();
        glTranslatef(v.x, -0.75f, 0);
        glScalef(0.005f, 0.0088889f, 0.005f);
        for (const auto& r : v.rotations)
            if (r[0] != 0) glRotatef(r[0], r[1], r[2], r[3]);
        if (m > 0) glDrawElements(GL_LINES, 6 * m, GL_UNSIGNED_INT, nullptr);
        glPopMatrix();
    }
    glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
    glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, 0);
    glDisableClientState(GL_VERTEX_ARRAY);
}
} // namespace

float WalkerPhase(int T) {
    return (T - DemoPatternStart(6)) / 7.5f * kPi / 125;
}

int WalkerCount(int pattern) {
    return pattern == 8 ? 21 : 1;
}

float WalkerBrightness(float phase) {
    const long v = std::lround((kPi / 2 + phase) * 180 / kPi) % 180;
    const float f = (180 - v) / 180.0f;
    return 1 - f * f * f * f / 5;
}

void WalkerDraw(int T, int pattern) {
    if (!g_latticeBuffer) PrepareBuffers();
    const DemoAssets& a = Assets();
    const float phase = WalkerPhase(T);

    Flash(0);
    Camera(T, pattern);
    const float g = WalkerBrightness(phase);
    glColor3f(g, g, g);
    Floor(phase);
    Lattice();
    glTranslatef(0, -phase * kPi * kPi, 0);
    ShaderProgramBegin(a.program, a.envmap);
    DrawWalkers(pattern, phase);
    ShaderProgramEnd();
    Figures(phase);
    Blueprints(T);

    Draw(IFE_TEST, 500);
    Draw(IFE_PORG, (float)(T % 1000));
    Draw(IFE_RESEARCH, 0);
    Flash((float)(T - DemoPatternStart(6)));
}

void SceneWalker(int T, int pattern, int) {
    WalkerDraw(T, pattern);
}
