// The metaballs (patterns 0 to 3): sixteen balls on sine and cosine orbits
// melt into one surface, lit once, then drawn again reflecting that lit
// picture of itself; the fact cards fly in over it one after another, and at
// the end the balls shrink to nothing while a burst of sprites fills the
// screen.
//
// The field is filled ball by ball, each ball only over the grid points it
// can reach; a point it cannot reach would have got +0 from it, so every
// value is the same sum in the same ball order as a full sweep. The surface
// is polygonised once per frame into an array made once (the largest
// surface the grid allows) and drawn from it in both passes: the same
// triangles the immediate-mode walk would give, without walking twice.
#include <cmath>

#include "app/frame_copy.h"
#include "app/random.h"
#include "app/scenes/marching.h"
#include "app/scenes/scene_steps.h"
#include "app/scenes/scene_util.h"
#include "app/tables.h"
#include "gl/gl.h"
#include "layers/shader.h"

namespace {
// The surface of this frame: normal and position per vertex, interleaved.
struct Surface {
    std::vector<float> vertices; // 6 floats per vertex
    int vertexCount = 0;
};
Surface g_surface;
// The 32 x 32 x 32 field and its corner table, made by PrepareMetaballs.
std::vector<float> g_field;
CornerTable g_corners;
constexpr size_t kSurfaceStart = 65536; // vertices the array starts with

// The scene's moments (demo time, ms). The white fade-in and the first photo
// card start together, the first number card 740 ms later, and one card of
// each kind follows every 1475 ms. The balls shrink from kShrinkStart to
// nothing at kShrinkEnd; the burst starts just after they begin to.
constexpr int kFadeInStart = 3450;
constexpr int kNumberCardStart = 4190;
constexpr int kCardInterval = 1475;
constexpr int kShrinkStart = 25950, kShrinkEnd = 29400;
constexpr int kBurstStart = 26250;

void SurfaceSink(const float normal[3], const float vertex[3], void* user) {
    Surface* s = (Surface*)user;
    // The array only grows, by doubling, so after the first frames no frame
    // allocates; it never reaches the grid's worst case of five triangles a
    // cell (some 12 MB).
    if (6 * ((size_t)s->vertexCount + 1) > s->vertices.size())
        s->vertices.resize(2 * s->vertices.size());
    float* v = &s->vertices[6 * (size_t)s->vertexCount++];
    v[0] = normal[0], v[1] = normal[1], v[2] = normal[2];
    v[3] = vertex[0], v[4] = vertex[1], v[5] = vertex[2];
}

void BuildSurface(const float* field, const CornerTable& corners) {
    if (g_surface.vertices.empty()) g_surface.vertices.assign(6 * kSurfaceStart, 0.0f);
    g_surface.vertexCount = 0;
    PolygoniseTo(field, corners, SurfaceSink, &g_surface);
}

void DrawSurface() {
    if (g_surface.vertexCount == 0) return;
    const float* v = g_surface.vertices.data();
    glEnableClientState(GL_NORMAL_ARRAY);
    glNormalPointer(GL_FLOAT, 24, v);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, 24, v + 3);
    glDrawArrays(GL_TRIANGLES, 0, g_surface.vertexCount);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
}

// Projection, camera and the grid centred on the origin, 8 units wide;
// blending off, depth test on.
void Camera(int T) {
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    const float eyeZ = 60 - T / 500.0f;
    SetCamera(
        {50, 16.0f / 9.0f, 0.01f, 10000, {0, 0, eyeZ}, {0.0001f, 0.0001f, 0.0001f}, {0, 1, 0}});
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    glScalef(0.25f, 0.25f, 0.25f);
    glTranslatef(-16, -16, -16);
}

// One card of fact.ife: layer 0's keys 0 to 2 placed for this card.
void FactCard(unsigned int texture, const CardPlacement& place, float alpha1, float time) {
    ife_interface* fact = Ife(IFE_FACT);
    if (fact->layer_count < 1 || fact->layers[0].key_count < 3) return;
    ife_layer& layer = fact->layers[0];
    layer.texture = (int32_t)texture;
    ife_keys* k = layer.keys;
    k[0].x = k[1].x = (float)place.x;
    k[0].y = k[1].y = (float)place.y;
    k[2].x = 640;
    k[2].y = 360;
    k[2].width = k[2].height = 0;
    k[0].angle = (float)(place.a - place.b);
    k[1].angle = (float)place.a;
    k[2].angle = (float)(place.a + place.b);
    k[1].alpha = alpha1;
    ife_Draw(fact, time);
}

QuadBatch g_burst;

// The sprites of this frame; none while the spread is at most 1, and none
// once they are black: black adds nothing to the picture, so from 28125 on
// they are skipped.
void BurstUpdate(int T) {
    g_burst.count = 0;
    float m = BurstSpread(T);
    if (!(m > 1) || BurstGrey(T) <= 0) return;
    m = m * m;
    if (g_burst.capacity == 0) {
        QuadBatchReserve(&g_burst, BURST_SPRITES);
        const float st[8] = {0, 0, 1, 0, 1, 1, 0, 1};
        QuadBatchSameTexCoords(&g_burst, st);
    }
    const std::vector<RandomTriple>& r = Tables().triples;
    const float half = m / 8;
    for (int i = 0; i < BURST_SPRITES; ++i) {
        const float x = (r[i].x - 0.5f) * m + 640, y = (r[i].y - 0.5f) * m + 360;
        QuadBatchRect(&g_burst, i, x - half, y - half, x + half, y + half);
    }
    g_burst.count = BURST_SPRITES;
}

// Whether sprites of side `side` (layer units) show every texel of the
// bound picture at least two pixels wide, so that its level of detail is at
// most -1 everywhere: magnified, filtered from level 0 alone.
bool SpritesMagnify(float side) {
    GLint viewport[4] = {}, w = 0, h = 0;
    glGetIntegerv(GL_VIEWPORT, viewport);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
    return w > 0 && h > 0 && side * (float)viewport[2] / 1280 >= 2.0f * (float)w &&
           side * (float)viewport[3] / 720 >= 2.0f * (float)h;
}

void BurstDraw(int T) {
    if (g_burst.count == 0) return;
    const float grey = BurstGrey(T);
    Pass2D();
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, Assets().robbanas);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    glColor3f(grey, grey, grey);
    // Most of the burst's sprites are larger than the screen. Magnified,
    // trilinear filtering reads level 0 exactly as plain linear filtering
    // does, so plain linear gives the same pixels without choosing a level
    // for every pixel (a fifth of the burst's time).
    const float spread = BurstSpread(T);
    const bool magnified = SpritesMagnify(spread * spread / 4);
    GLint minFilter = GL_LINEAR_MIPMAP_LINEAR;
    if (magnified) {
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    }
    QuadBatchDraw(&g_burst, BATCH_TEXCOORDS);
    if (magnified) glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
}
} // namespace

float MetaballFade(int T) {
    return 1.0f - Clamp((T - kShrinkStart) / (float)(kShrinkEnd - kShrinkStart), 0, 1);
}

void MetaballField(int T, float* field) {
    const int n = METABALL_GRID;
    const float k = MetaballFade(T);
    std::fill(field, field + n * n * n, 0.0f);
    for (const Metaball& b : Tables().balls) {
        float c[3];
        for (int a = 0; a < 3; ++a) {
            const float angle = (float)T / (float)b.period[a];
            const float f = b.choice[a] == 1 ? std::cos(angle) : std::sin(angle);
            c[a] = f * (float)(12 - b.size) * (float)b.sign[a] + 16;
        }
        const float radius = k * (float)b.size;
        if (!(radius > 0)) continue;
        int lo[3], hi[3];
        for (int a = 0; a < 3; ++a) {
            lo[a] = std::max(0, (int)std::floor(c[a] - radius));
            hi[a] = std::min(n - 1, (int)std::ceil(c[a] + radius));
        }
        for (int z = lo[2]; z <= hi[2]; ++z)
            for (int y = lo[1]; y <= hi[1]; ++y)
                for (int x = lo[0]; x <= hi[0]; ++x) {
                    const float dx = (float)x - c[0], dy = (float)y - c[1], dz = (float)z - c[2];
                    const float v = radius - std::sqrt(dx * dx + dy * dy + dz * dz);
                    if (v > 0) field[x + n * y + n * n * z] += v;
                }
    }
}

float BurstGrey(int T) {
    return 0.1f - Clamp((T - kBurstStart) / 18750.0f, 0, 0.1f);
}

float BurstSpread(int T) {
    return (T - kBurstStart) / 10.0f;
}

void PrepareMetaballs() {
    g_field.assign(METABALL_GRID * METABALL_GRID * METABALL_GRID, 0.0f);
    g_corners = BuildCornerTable(METABALL_GRID);
}

const CornerTable& MetaballCorners() {
    return g_corners;
}

void MetaballsUpdate(int T) {
    MetaballField(T, g_field.data());
    BuildSurface(g_field.data(), g_corners);
    BurstUpdate(T);
}

void MetaballsDraw(int T) {
    const DemoAssets& a = Assets();
    const DemoTables& t = Tables();
    const float k = MetaballFade(T);

    // The lit surface, kept as the picture the second pass reflects.
    Camera(T);
    LitSolid();
    glColor3f(1, 1, 1);
    glEnable(GL_NORMALIZE);
    DrawSurface();
    glDisable(GL_LIGHTING);
    CopyFrameToTexture();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    Draw(IFE_WHITE_FADEIN, (T - kFadeInStart) / 3.45f);
    if (k < 1) Draw(IFE_EPARTY, (1 - k) * 1000);

    Camera(T);
    ShaderProgramBegin(a.program, g_screenCopyTexture);
    glColor3f(0, 0, 0);
    glEnable(GL_NORMALIZE);
    DrawSurface();
    ShaderProgramEnd();

    Draw(IFE_TEST, 0);
    for (int i = 0; i < CARD_COUNT; ++i)
        FactCard(a.photoCards[i], t.cards[i], 192,
                 (T - (float)kCardInterval * i - kFadeInStart) / 3.45f);
    for (int i = 0; i < CARD_COUNT; ++i)
        FactCard(a.numberCards[i], t.cards[13 + i], 64,
                 (T - (float)kCardInterval * i - kNumberCardStart) / 3.45f);

    BurstDraw(T);
    // The frame was copied here once more; the next frame copies its own
    // before reading one, so that copy was never read.
}

void SceneMetaballs(int T, int, int) {
    MetaballsUpdate(T);
    MetaballsDraw(T);
}
