// Frame-copy textures, debug font, meshes and the walker; see helpers.h.
#include "app/helpers.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "app/demo.h"
#include "app/timeline.h"
#include "gl/gl.h"

// The texture names are 0 until their creators run. The walker's mesh slots start null, and
// DrawMesh skips a null mesh.
unsigned int g_screenCopyTexture = 0;
unsigned int g_retroTexture = 0;
unsigned int g_debugFontTexture = 0;
const Mesh* g_walkerMeshes[WALKER_PARTS] = {};

// ---- Frame copies ----------------------------------------------------------

namespace {
// Acts on the texture bound at the call, so both creators bind before calling it.
void NearestClamped() {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}
} // namespace

void CreateFrameTextures() {
    const int w = g_demo.width, h = LetterboxHeight(g_demo.width);
    // One scratch buffer serves both uploads; it must also hold the retro
    // texture's 320 x 200 x 3 bytes when the window is small.
    std::vector<uint8_t> scratch(std::max((size_t)w * h * 4, (size_t)320 * 200 * 3), 0);
    glGenTextures(1, &g_screenCopyTexture);
    glBindTexture(GL_TEXTURE_2D, g_screenCopyTexture);
    NearestClamped();
    // The zeroed scratch leaves both textures black and transparent until something is copied or
    // read back into them.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, scratch.data());
    glGenTextures(1, &g_retroTexture);
    glBindTexture(GL_TEXTURE_2D, g_retroTexture);
    NearestClamped();
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 320, 200, 0, GL_RGB, GL_UNSIGNED_BYTE, scratch.data());
}

void CopyFrameToTexture() {
    const int w = g_demo.width, h = LetterboxHeight(g_demo.width);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, g_screenCopyTexture);
    // GL reads from the window's lower-left origin, offset by half the spare height so the centred
    // band is taken. The copy also redefines the texture as w x h.
    glCopyTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 0, (g_demo.height - h) / 2, w, h, 0);
}

// ---- Debug font ------------------------------------------------------------

// 36 rows of 8 bytes; 16 x 6 glyphs of 4 x 6 pixels for the codes 32..127.
const uint8_t kDebugFontGlyphs[288] = {
    0x40, 0xaa, 0x24, 0x64, 0x24, 0x0a, 0x00, 0x80, // row 0
    0x40, 0xea, 0x8c, 0x2a, 0x42, 0x44, 0x00, 0x80, // row 1
    0x40, 0xa0, 0x46, 0x0c, 0x42, 0xee, 0xe0, 0x40, // row 2
    0x00, 0xe0, 0x2c, 0x0a, 0x42, 0x44, 0x00, 0x20, // row 3
    0x40, 0xa0, 0x86, 0x0e, 0x24, 0x0a, 0x06, 0x24, // row 4
    0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x02, 0x00, // row 5
    0x4c, 0x66, 0xe8, 0xe4, 0x44, 0x00, 0x08, 0x62, // row 6
    0x6a, 0x88, 0x2a, 0x82, 0xaa, 0x00, 0x04, 0x84, // row 7
    0x4a, 0x44, 0x6e, 0xc6, 0xc4, 0x44, 0xe2, 0x48, // row 8
    0x4a, 0x82, 0x88, 0x4a, 0x8a, 0x00, 0x04, 0x04, // row 9
    0xe6, 0x6e, 0x68, 0x44, 0x44, 0x64, 0xe8, 0x42, // row 10
    0x00, 0x00, 0x00, 0x00, 0x00, 0x20, 0x00, 0x00, // row 11
    0x4e, 0xc6, 0xe6, 0xce, 0xea, 0xa8, 0xa2, 0x4a, // row 12
    0xaa, 0x2a, 0x2a, 0x22, 0x4a, 0xa8, 0xe2, 0xae, // row 13
    0xea, 0x26, 0x6a, 0xa6, 0x4e, 0x68, 0xe2, 0xaa, // row 14
    0xa2, 0x2a, 0x2a, 0xa2, 0x4a, 0xaa, 0xa2, 0xaa, // row 15
    0xae, 0xc6, 0xe6, 0xc2, 0xea, 0xa4, 0xae, 0x4a, // row 16
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, // row 17
    0x46, 0xc6, 0xae, 0xaa, 0xaa, 0x6e, 0x62, 0x04, // row 18
    0xaa, 0x2a, 0xa4, 0xaa, 0xaa, 0x28, 0x42, 0x0a, // row 19
    0xa6, 0xe6, 0xa4, 0xea, 0x44, 0x24, 0x44, 0x00, // row 20
    0xe2, 0x8a, 0xa4, 0xea, 0x4a, 0x22, 0x48, 0x00, // row 21
    0xc2, 0x6a, 0xe4, 0xa4, 0x4a, 0x6e, 0x68, 0x00, // row 22
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xf0, // row 23
    0x06, 0x02, 0x08, 0x08, 0x42, 0x24, 0x04, 0x00, // row 24
    0x04, 0x02, 0x08, 0x04, 0x02, 0x20, 0x04, 0x00, // row 25
    0xc0, 0xc6, 0xec, 0xee, 0x46, 0xa4, 0xe4, 0x46, // row 26
    0xa0, 0x2a, 0x6a, 0xa4, 0x4a, 0x64, 0xe4, 0xaa, // row 27
    0xe0, 0xc6, 0xcc, 0x84, 0x4a, 0xa4, 0xa4, 0x4a, // row 28
    0x00, 0x00, 0x00, 0xe0, 0x00, 0x06, 0x00, 0x00, // row 29
    0x00, 0x00, 0x00, 0x00, 0x00, 0xc0, 0x64, 0xf0, // row 30
    0x00, 0x00, 0x04, 0x00, 0x00, 0x40, 0x44, 0xf0, // row 31
    0xc6, 0xc6, 0xae, 0xaa, 0xaa, 0x66, 0xc4, 0xf0, // row 32
    0xaa, 0x42, 0xa4, 0xea, 0xa4, 0x44, 0x44, 0xf0, // row 33
    0xc6, 0x62, 0xec, 0xe4, 0x4a, 0xcc, 0x64, 0xf0, // row 34
    0x82, 0x00, 0x00, 0x00, 0x20, 0x00, 0x00, 0xf0, // row 35
};

// The caller's buffer must hold 64 x 64 bytes, and rows 36 to 63 stay 0. Bits are read lowest
// first: texel x of row y is bit x % 8 of byte 8·y + x / 8, and a set bit becomes 255.
void DebugFontTexels(uint8_t texels[64 * 64]) {
    std::memset(texels, 0, 64 * 64);
    for (int y = 0; y < 36; ++y)
        for (int x = 0; x < 64; ++x)
            if (kDebugFontGlyphs[8 * y + x / 8] & (1 << (x % 8))) texels[64 * y + x] = 255;
}

// Leaves the one-channel 64 x 64 font texture bound for the caller.
void CreateDebugFontTexture() {
    uint8_t texels[64 * 64];
    DebugFontTexels(texels);
    glGenTextures(1, &g_debugFontTexture);
    glBindTexture(GL_TEXTURE_2D, g_debugFontTexture);
    NearestClamped();
    // The byte rows are uploaded with alignment 1, then alignment goes back to 4, the GL default,
    // so later uploads are not read with byte packing.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, 1, 64, 64, 0, GL_LUMINANCE, GL_UNSIGNED_BYTE, texels);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
}

// Glyph cells are 4/64 = 0.0625 wide and 6/64 = 0.09375 tall in texture space. For 'A' (65) the
// index is 33, so column 1 and row 2, giving the rect (0.0625, 0.1875, 0.125, 0.28125).
void DebugGlyphRect(unsigned char code, float rect[4]) {
    // Codes outside 32..127 fall back to index 0, the cell of code 32.
    int index = code >= 32 && code <= 127 ? code - 32 : 0;
    rect[0] = (float)(index % 16) * 0.0625f;
    rect[1] = (float)(index / 16) * 0.09375f;
    rect[2] = rect[0] + 0.0625f;
    rect[3] = rect[1] + 0.09375f;
}

// Draws every glyph in one quad batch with whatever texture and matrices are current. Each glyph
// is 0.01 wide and 0.02 tall and hangs down from its top-left corner.
void DrawText(const char* text, int mode, float a, float b) {
    // Null text returns before glBegin, so no empty batch is opened.
    if (!text) return;
    glBegin(GL_QUADS);
    for (int i = 0; text[i]; ++i) {
        float x, y;
        // In cell mode a is the row and b the column, giving 200 columns and 100 rows over [-1,
        // 1]. Row 2, column 10 puts the first glyph's top-left at (-0.9, 0.96). In the other mode
        // a and b are that corner's y and x.
        if (mode == TEXT_CELL) {
            x = (b + (float)i) * 0.01f - 1.0f;
            y = 1.0f - a * 0.02f;
        } else {
            x = b + 0.01f * (float)i;
            y = a;
        }
        float r[4];
        DebugGlyphRect((unsigned char)text[i], r);
        glTexCoord2f(r[0], r[1]);
        glVertex2f(x, y);
        glTexCoord2f(r[2], r[1]);
        glVertex2f(x + 0.01f, y);
        glTexCoord2f(r[2], r[3]);
        glVertex2f(x + 0.01f, y - 0.02f);
        glTexCoord2f(r[0], r[3]);
        glVertex2f(x, y - 0.02f);
    }
    glEnd();
}

// ---- Meshes ----------------------------------------------------------------

void DrawMesh(const Mesh* mesh) {
    // A null or empty mesh returns before any client state is touched.
    if (!mesh || mesh->triangleCount == 0) return;
    glEnableClientState(GL_VERTEX_ARRAY);
    glBindBufferARB(GL_ARRAY_BUFFER_ARB, mesh->vertexBuffer);
    // Stride 12 is three packed floats. The null pointer means offset 0 into the bound buffer, and
    // the same holds for the index pointer below.
    glVertexPointer(3, GL_FLOAT, 12, nullptr);
    glEnableClientState(GL_NORMAL_ARRAY);
    glBindBufferARB(GL_ARRAY_BUFFER_ARB, mesh->normalBuffer);
    glNormalPointer(GL_FLOAT, 12, nullptr);
    glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, mesh->indexBuffer);
    // Each triangle takes three 32-bit indices from the bound element buffer.
    glDrawElements(GL_TRIANGLES, mesh->triangleCount * 3, GL_UNSIGNED_INT, nullptr);
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    // Unbinding both buffers returns later client-array draws to plain memory pointers.
    glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
    glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, 0);
}

// ---- Walker ----------------------------------------------------------------

WalkerPose WalkerPoseAt(float phase) {
    // Adding pi to the phase negates the sine, so the right thigh mirrors the left and each leg is
    // half a stride from the other. At phase 0 the bob is cos(pi/4) ≈ 0.71, sway, thighs and feet
    // are 0, the left knee is -45 and the right knee is 0.
    const float pi = 3.14159265358979f;
    WalkerPose p;
    // The bob runs at twice the stride rate: one rise per step of either leg.
    p.bob = std::cos(pi / 4 + 2 * phase);
    p.sway = -3 * std::sin(phase);
    p.leftThigh = 45 * std::sin(phase + pi);
    // Clamping at 0 lets a knee bend only one way and for half the cycle: the left while
    // cos(phase) > 0, the right while it is below 0.
    p.leftKnee = -std::max(0.0f, 45 * std::cos(phase));
    p.leftFoot = 45 * std::sin(phase);
    p.rightThigh = 45 * std::sin(phase);
    p.rightKnee = -std::max(0.0f, 45 * std::cos(phase + pi));
    p.rightFoot = 45 * std::sin(phase + pi);
    return p;
}

namespace {
// Translate to the joint, turn about x, draw the part, translate back.
void Joint(float x, float y, float z, float angle, int part) {
    // The rotation is not undone, so it carries into the next Joint call and the next part: the
    // shin turns with the thigh, and the foot with both.
    glTranslatef(x, y, z);
    glRotatef(angle, 1, 0, 0);
    DrawMesh(g_walkerMeshes[part]);
    glTranslatef(-x, -y, -z);
}
} // namespace

// The bob and sway are applied outside any push, so they stay on the current matrix after the
// call.
void DrawWalker(float phase) {
    WalkerPose p = WalkerPoseAt(phase);
    glTranslatef(0, 0, p.bob);
    glRotatef(p.sway, 0, 1, 0);

    // Each part has its own push/pop, so the left leg's turns never reach the body or the right
    // leg.
    glPushMatrix();
    glTranslatef(0.1812f, 0.0585f, 13.0809f);
    DrawMesh(g_walkerMeshes[WALKER_BODY]);
    glPopMatrix();

    glPushMatrix();
    Joint(11.1902f, 5.8116f, 17.3527f, p.leftThigh, WALKER_LEFT_THIGH);
    Joint(15.7855f, 19.0571f, 12.4354f, p.leftKnee, WALKER_LEFT_SHIN);
    // The foot needs no translate back, because the pop follows right after it is drawn.
    glTranslatef(15.7855f, 10.9859f, 2.1369f);
    glRotatef(p.leftFoot, 1, 0, 0);
    DrawMesh(g_walkerMeshes[WALKER_LEFT_FOOT]);
    glPopMatrix();

    glPushMatrix();
    Joint(-10.9912f, 5.8116f, 17.3527f, p.rightThigh, WALKER_RIGHT_THIGH);
    Joint(-15.5864f, 19.0571f, 12.4354f, p.rightKnee, WALKER_RIGHT_SHIN);
    glTranslatef(-15.5864f, 10.9859f, 2.1369f);
    glRotatef(p.rightFoot, 1, 0, 0);
    DrawMesh(g_walkerMeshes[WALKER_RIGHT_FOOT]);
    glPopMatrix();
}
