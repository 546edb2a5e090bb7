// Drawing helpers against a recording GL: the debug font's glyphs and text
// cells, the walker's pose and the order of its joints, and the mesh checks
// that keep a bad mesh from being drawn out of bounds.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "app/debug_font.h"
#include "app/mesh.h"
#include "app/scenes/walker_rig.h"
#include "base/mesh_file.h"
#include "gl/gl.h"

namespace {
// One recorded GL call: its name and its arguments converted to float, including enums and counts.
struct Call {
    std::string name;
    std::vector<float> args;
};
// Filled by the Rec functions and cleared in SetUp, so each test sees only its own calls.
std::vector<Call> g_calls;

void APIENTRY RecTexCoord2f(GLfloat s, GLfloat t) {
    g_calls.push_back({"texcoord", {s, t}});
}
void APIENTRY RecVertex2f(GLfloat x, GLfloat y) {
    g_calls.push_back({"vertex", {x, y}});
}
void APIENTRY RecBegin(GLenum mode) {
    g_calls.push_back({"begin", {(float)mode}});
}
void APIENTRY RecEnd() {
    g_calls.push_back({"end", {}});
}
void APIENTRY RecTranslatef(GLfloat x, GLfloat y, GLfloat z) {
    g_calls.push_back({"translate", {x, y, z}});
}
void APIENTRY RecRotatef(GLfloat a, GLfloat x, GLfloat y, GLfloat z) {
    g_calls.push_back({"rotate", {a, x, y, z}});
}
void APIENTRY RecPush() {
    g_calls.push_back({"push", {}});
}
void APIENTRY RecPop() {
    g_calls.push_back({"pop", {}});
}
// Records only the index count. The primitive, index type and pointer are dropped.
void APIENTRY RecDrawElements(GLenum, GLsizei count, GLenum, const void*) {
    g_calls.push_back({"draw", {(float)count}});
}

class RecordingGL : public ::testing::Test {
  protected:
    // GL_StubAll fills every entry point first. Then the nine drawing entries the tests inspect
    // are pointed at the recorders.
    void SetUp() override {
        GL_StubAll();
        GL_Application.pglTexCoord2f = RecTexCoord2f;
        GL_Application.pglVertex2f = RecVertex2f;
        GL_Application.pglBegin = RecBegin;
        GL_Application.pglEnd = RecEnd;
        GL_Application.pglTranslatef = RecTranslatef;
        GL_Application.pglRotatef = RecRotatef;
        GL_Application.pglPushMatrix = RecPush;
        GL_Application.pglPopMatrix = RecPop;
        GL_Application.pglDrawElements = RecDrawElements;
        g_calls.clear();
    }
};

// Cuts one glyph from the 64-texel-wide image: 16 glyphs of 4 x 6 per row, starting at code 32.
// For 'A' (65), the index is 33, so the glyph column is 33 % 16 * 4 = 4 and the row is 33 / 16 * 6
// = 12.
std::string Glyph(uint8_t* texels, char c) {
    int index = c - 32, gx = index % 16 * 4, gy = index / 16 * 6;
    std::string s;
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 4; ++x)
            s += texels[64 * (gy + y) + gx + x] ? '#' : '.';
        s += '\n';
    }
    return s;
}
} // namespace

TEST(DebugFont, GlyphImageReadsLeftmostBitFirst) {
    uint8_t texels[64 * 64];
    DebugFontTexels(texels);
    // In each row of the drawing, # marks a non-zero texel.
    EXPECT_EQ(Glyph(texels, 'A'), "..#.\n.#.#\n.###\n.#.#\n.#.#\n....\n");
    EXPECT_EQ(Glyph(texels, '0'), "..##\n.#.#\n.#.#\n.#.#\n.##.\n....\n");
    EXPECT_EQ(Glyph(texels, '?'), ".##.\n...#\n..#.\n....\n..#.\n....\n");
    EXPECT_EQ(Glyph(texels, ' '), "....\n....\n....\n....\n....\n....\n");
    // Only 0 and 255, and nothing below the 36 glyph rows.
    for (int i = 0; i < 64 * 64; ++i)
        ASSERT_TRUE(texels[i] == 0 || texels[i] == 255);
    // The 36 rows hold 6 rows of 16 glyphs, codes 32 to 127. Texel 64 * 36 is the first one below
    // them.
    for (int i = 64 * 36; i < 64 * 64; ++i)
        ASSERT_EQ(texels[i], 0);
}

TEST_F(RecordingGL, DrawTextCellsAndBlankForControlCodes) {
    const char text[] = {'A', 10, 'z', 0};
    // Cell mode with column 1 and row 1: each character takes a cell 0.01 wide and 0.02 tall. The
    // first cell's left edge is 0.01 - 1 and its top is 1 - 0.02.
    DrawText(text, TEXT_CELL, 1, 1);
    // begin, then 4 x (texcoord, vertex) per character, then end.
    ASSERT_EQ(g_calls.size(), 2u + 3 * 8);
    EXPECT_EQ(g_calls.front().name, "begin");
    EXPECT_EQ(g_calls.front().args[0], (float)GL_QUADS);
    EXPECT_EQ(g_calls.back().name, "end");
    struct Cell {
        int code;
        float x;
    } cells[] = {
        {'A', 0.01f - 1}, {0, 0.02f - 1}, {'z', 0.03f - 1}}; // code 10 draws the blank glyph
    // Each character's eight calls start at 1 + 8 * i and alternate texcoord and vertex: top left,
    // top right, bottom right, bottom left. Glyphs step 1/16 across and 6/64 = 0.09375 down.
    for (int i = 0; i < 3; ++i) {
        const Call* c = &g_calls[1 + 8 * i];
        // Code 0 in the table stands for the control character 10, which is expected at index 0.
        int index = cells[i].code ? cells[i].code - 32 : 0;
        float s0 = index % 16 * 0.0625f, t0 = index / 16 * 0.09375f;
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(c[0].args[0], s0);
        EXPECT_FLOAT_EQ(c[0].args[1], t0);
        EXPECT_FLOAT_EQ(c[1].args[0], cells[i].x); // top left
        EXPECT_FLOAT_EQ(c[1].args[1], 1 - 0.02f);
        EXPECT_FLOAT_EQ(c[2].args[0], s0 + 0.0625f);
        EXPECT_FLOAT_EQ(c[3].args[0], cells[i].x + 0.01f); // top right
        EXPECT_FLOAT_EQ(c[4].args[1], t0 + 0.09375f);
        EXPECT_FLOAT_EQ(c[5].args[1], 1 - 0.04f);  // bottom right
        EXPECT_FLOAT_EQ(c[7].args[0], cells[i].x); // bottom left
    }
}

TEST_F(RecordingGL, DrawTextFreeModePlacesFromTheGivenCorner) {
    // In free mode the third argument is the top edge and the fourth the left edge. Characters
    // step 0.01 to the right, and the bottom lies 0.02 lower: -0.04 down to -0.06.
    DrawText("K=1", TEXT_FREE, -0.04f, 0.7f);
    ASSERT_EQ(g_calls.size(), 2u + 3 * 8);
    for (int i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(g_calls[2 + 8 * i].args[0], 0.7f + 0.01f * i);
        EXPECT_FLOAT_EQ(g_calls[2 + 8 * i].args[1], -0.04f);
        EXPECT_FLOAT_EQ(g_calls[6 + 8 * i].args[1], -0.06f);
    }
}

// The phase is in radians. At 0 the left knee is bent -45 and the right is straight. At pi they
// swap. At pi/2 the thighs are at -45 and 45, and the sway is -3.
TEST(Walker, PoseAtPhaseZeroAndHalfAStepLater) {
    WalkerPose p = WalkerPoseAt(0);
    EXPECT_FLOAT_EQ(p.leftKnee, -45); // left knee bent
    EXPECT_FLOAT_EQ(p.rightKnee, 0);  // right knee straight
    EXPECT_NEAR(p.leftThigh, 0, 1e-5);
    EXPECT_NEAR(p.sway, 0, 1e-6);
    EXPECT_NEAR(p.bob, std::cos(3.14159265f / 4), 1e-6);
    WalkerPose q = WalkerPoseAt(3.14159265f);
    EXPECT_NEAR(q.leftKnee, 0, 1e-4);
    EXPECT_NEAR(q.rightKnee, -45, 1e-4);
    WalkerPose r = WalkerPoseAt(3.14159265f / 2);
    EXPECT_NEAR(r.leftThigh, -45, 1e-4);
    EXPECT_NEAR(r.rightThigh, 45, 1e-4);
    EXPECT_NEAR(r.sway, -3, 1e-5);
    EXPECT_NEAR(r.leftFoot, 45, 1e-4);
}

// Each part's triangle count is its index plus one. Dividing each draw call's index count by 3
// therefore gives back the part order, 1 to 7.
TEST_F(RecordingGL, DrawWalkerJointsInOrder) {
    Mesh parts[WALKER_PARTS];
    for (int i = 0; i < WALKER_PARTS; ++i) {
        parts[i].triangleCount = i + 1; // tells the parts apart in the draw calls
        g_walkerMeshes[i] = &parts[i];
    }
    DrawWalker(0);
    std::vector<std::string> names;
    for (const Call& c : g_calls)
        names.push_back(c.name);
    const std::vector<std::string> want = {
        "translate", "rotate",                                        // bob, sway
        "push",      "translate", "draw",   "pop",                    // body
        "push",      "translate", "rotate", "draw",      "translate", // left thigh
        "translate", "rotate",    "draw",   "translate",              // left knee
        "translate", "rotate",    "draw",   "pop",                    // left foot
        "push",      "translate", "rotate", "draw",      "translate", // right thigh
        "translate", "rotate",    "draw",   "translate",              // right knee
        "translate", "rotate",    "draw",   "pop"};                   // right foot
    ASSERT_EQ(names, want);
    // The parts come in rig order, each drawn with all its triangles.
    std::vector<float> drawn;
    for (const Call& c : g_calls)
        if (c.name == "draw") drawn.push_back(c.args[0] / 3);
    EXPECT_EQ(drawn, (std::vector<float>{1, 2, 3, 4, 5, 6, 7}));
    // The left knee joint: translate to it, turn -45 degrees about x.
    EXPECT_EQ(g_calls[11].args, (std::vector<float>{15.7855f, 19.0571f, 12.4354f}));
    EXPECT_EQ(g_calls[12].args, (std::vector<float>{-45, 1, 0, 0}));
    // The right knee stays straight.
    EXPECT_EQ(g_calls[25].args, (std::vector<float>{0, 1, 0, 0}));
    EXPECT_EQ(g_calls[24].args, (std::vector<float>{-15.5864f, 19.0571f, 12.4354f}));
    // The global pointers are cleared because they would otherwise point into this test's local
    // array after it returns.
    for (auto& m : g_walkerMeshes)
        m = nullptr;
}

// CheckMesh returns an empty string for a sound mesh, else text naming the mesh and its problem.
// Indices take 4 bytes and vertices 12. So 36 face bytes are 3 triangles, 48 vertex bytes are 4
// vertices, and with 36 vertex bytes index 3 is out of range.
TEST(Mesh, ChecksRecordsNormalsAndIndices) {
    std::vector<uint32_t> faces = {0, 1, 2, 2, 1, 3, 3, 0, 1};
    const auto* f = (const uint8_t*)faces.data();
    struct Case {
        int faceBytes, vertexBytes, normalBytes;
        const char* problem; // null: sound
    } cases[] = {
        {36, 48, 48, nullptr}, // 3 triangles over 4 vertices
        {0, 0, 0, nullptr},    // an empty mesh draws nothing
        {35, 48, 48, "not whole triangles"},
        {36, 47, 47, "not whole vertices"},
        {36, 48, 36, "not one normal per vertex"},
        {36, 36, 36, "uses vertex 3 of 3"},
    };
    for (const Case& c : cases) {
        std::string got = CheckMesh("0000_ROBOT", f, c.faceBytes, c.vertexBytes, c.normalBytes);
        SCOPED_TRACE(c.faceBytes);
        if (!c.problem) {
            EXPECT_EQ(got, "");
        } else {
            EXPECT_NE(got.find("0000_ROBOT"), std::string::npos) << got;
            EXPECT_NE(got.find(c.problem), std::string::npos) << got;
        }
    }
    // A huge index (a negative number read as unsigned) is caught too.
    std::vector<uint32_t> bad = {0, 1, 0xffffffffu};
    // 12 face bytes are one triangle, over 2 vertices in 24 bytes. The message prints the index as
    // unsigned.
    EXPECT_NE(CheckMesh("x", (const uint8_t*)bad.data(), 12, 24, 24).find("4294967295"),
              std::string::npos);
}
