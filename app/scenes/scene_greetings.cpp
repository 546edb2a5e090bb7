// The greetings (patterns 21 and 22): see scenes.h.
//
// Six pages of crosswords made of letter cubes come towards the viewer one
// after the other, 2250 ms apart. A page brightens as it arrives (depth 0
// to 1), the letters of words that run downwards are lighter than the
// others, and from depth 6 on the page's cubes fly apart, each along its
// own random triple, faster and faster (the cube of the spread). The cubes
// are counted over all pages in drawing order, so every cube keeps its
// triple from frame to frame.
#include "app/scenes/scene_steps.h"
#include "app/scenes/scene_util.h"
#include "app/timeline.h"
#include "gl/gl.h"

namespace {
GreetingCube g_cubes[GREETING_CELLS];
int g_cubeCount = 0;

// A unit cube from (x, y, z) to (x, y, z) + (1, 1, 1), every face showing
// the whole texture upright.
void DrawCube(float x, float y, float z) {
    struct Face {
        float corner[4][3]; // lower left, lower right, upper right, upper left
    };
    static const Face kFaces[6] = {
        {{{0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}}}, // front (+z, towards the viewer)
        {{{1, 0, 0}, {0, 0, 0}, {0, 1, 0}, {1, 1, 0}}}, // back
        {{{1, 0, 1}, {1, 0, 0}, {1, 1, 0}, {1, 1, 1}}}, // right
        {{{0, 0, 0}, {0, 0, 1}, {0, 1, 1}, {0, 1, 0}}}, // left
        {{{0, 1, 1}, {1, 1, 1}, {1, 1, 0}, {0, 1, 0}}}, // top
        {{{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}}}, // bottom
    };
    static const float kTex[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    for (const Face& f : kFaces)
        for (int k = 0; k < 4; ++k) {
            glTexCoord2f(kTex[k][0], kTex[k][1]);
            glVertex3f(x + f.corner[k][0], y + f.corner[k][1], z + f.corner[k][2]);
        }
}
} // namespace

int GreetingCubesAt(int T, GreetingCube* out) {
    const DemoTables& t = Tables();
    int count = 0;
    if (t.triples.size() < (size_t)GREETING_CELLS) return 0;
    for (int p = 0; p < GREET_PAGES; ++p) {
        const float v = (T - DemoPatternStart(21)) / 450.0f - 5 * p;
        const float spread = std::max(0.0f, v - 6);
        const float e = spread * spread * spread;
        for (int i = 1; i <= GREET_WIDTH; ++i) {
            for (int j = 0; j < GREET_LINES; ++j) {
                const char cell = t.greetLetters[p][j][i - 1];
                if (cell == ' ' || cell == 0) continue;
                const int digit = t.greetShades[p][j][i - 1] == '2' ? 2 : 1;
                const RandomTriple& r = t.triples[count];
                GreetingCube& c = out[count++];
                c.shade = Clamp(v, 0, 1) / 3 + 1.0f / 3 + (digit - 1) / 3.0f;
                c.x = i - 7.5f + (r.x - 0.5f) * e;
                c.y = 5 - j + (r.y - 0.5f) * e;
                c.z = v + (r.z - 0.5f) * e;
                c.cell = cell;
            }
        }
    }
    return count;
}

void GreetingsUpdate(int T) {
    g_cubeCount = GreetingCubesAt(T, g_cubes);
}

void GreetingsDraw(int T) {
    const DemoAssets& a = Assets();
    const int pattern = T / DEMO_PATTERN_LENGTH;
    Flash(0); // 1
    SetCamera({60, 1.6f, 0.01f, 10000, {0, 1, 16}, {0, 0, 0}, {0, 1, 0}});
    glColor3f(1, 1, 1);
    glEnable(GL_TEXTURE_2D);
    glDisable(GL_LIGHTING);
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);

    glBegin(GL_QUADS); // 2
    for (int k = 0; k < g_cubeCount; ++k) {
        const GreetingCube& c = g_cubes[k];
        unsigned int texture = 0;
        if (c.cell >= 'A' && c.cell <= 'Z')
            texture = a.letters[c.cell - 'A'];
        else if (c.cell == 's')
            texture = a.space;
        if (texture) {
            // A texture cannot change inside glBegin/glEnd.
            glEnd();
            glBindTexture(GL_TEXTURE_2D, texture);
            glBegin(GL_QUADS);
        }
        glColor3f(c.shade, c.shade, c.shade);
        DrawCube(c.x, c.y, c.z);
    }
    glEnd();
    glColor3f(1, 1, 1);

    PatternClose(T, pattern, IFE_RESPECT); // 3
}

void SceneGreetings(int T, int, int) {
    GreetingsUpdate(T);
    GreetingsDraw(T);
}
