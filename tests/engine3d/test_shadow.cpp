// Shadow volumes: which faces face away from the light, which edges form
// the contour of closed and open meshes, the extruded quads, and a shadow
// read back from the frame on the test X server.
#include <set>

#include "engine3d/shadow.h"
#include "engine3d_test_util.h"

using namespace e3dtest;

namespace {

// A cube of half-size h around c whose faces are wound so that the face
// normals the loader derives point outwards.
ObjectSpec Cube(float h, _3DV_VECTOR c = {0, 0, 0}) {
    ObjectSpec m;
    for (int i = 0; i < 8; ++i) {
        m.vertices.push_back(c.x + ((i & 1) ? h : -h));
        m.vertices.push_back(c.y + ((i & 2) ? h : -h));
        m.vertices.push_back(c.z + ((i & 4) ? h : -h));
    }
    // Each side's corners counter-clockwise seen from outside.
    const int sides[6][4] = {{1, 3, 7, 5}, {0, 4, 6, 2}, {2, 6, 7, 3},
                             {0, 1, 5, 4}, {4, 5, 7, 6}, {0, 2, 3, 1}};
    for (const auto& q : sides)
        for (int v : {q[0], q[2], q[1], q[0], q[3], q[2]})
            m.faces.push_back(v);
    return m;
}

class Shadow : public SceneOnScreen {
  protected:
    Shadow() : SceneOnScreen("varlings-shadow") {}
    // One object per mesh, written and loaded back so that the loader
    // derives normals, centres, neighbours and the volume tables.
    void Build(const std::vector<ObjectSpec>& meshes) {
        NewScene(&scene, 1, (int)meshes.size());
        scene.materials[0].constantalpha = 1;
        scene.materials[0].utile = scene.materials[0].vtile = 1;
        SetCamera(&scene, {0, -10, 0}, {0, 0, 0});
        for (size_t i = 0; i < meshes.size(); ++i) {
            _3DV_OBJECT& o = scene.objects[i];
            SetMesh(&o, meshes[i]);
            SetSceneString(&o.name, "object" + std::to_string(i));
            o.neighbours = Table<_3DV_TRIPLE>(o.facecount);
            SceneComputeNeighbours(o.faces, o.facecount, o.neighbours);
        }
        Reload(&scene, path("shadow.3dv"));
    }
    // Contour edges of object 0 as sorted vertex pairs.
    std::set<std::pair<int, int>> Contour() const {
        std::set<std::pair<int, int>> edges;
        const _3DV_OBJECT& o = scene.objects[0];
        for (int f = 0; f < o.facecount; ++f) {
            const int v[3] = {o.faces[f].a, o.faces[f].b, o.faces[f].c};
            for (int e = 0; e < 3; ++e)
                if (o.contour[f].e[e])
                    edges.insert({std::min(v[e], v[(e + 1) % 3]), std::max(v[e], v[(e + 1) % 3])});
        }
        return edges;
    }
    int Away() const {
        int n = 0;
        for (int f = 0; f < scene.objects[0].facecount; ++f)
            n += scene.objects[0].lightvisible[f] != 0;
        return n;
    }
};

TEST_F(Shadow, ContourOfAClosedAndAnOpenMesh) {
    const struct {
        const char* what;
        bool cube;
        _3DV_VECTOR light;
        int away;
        std::set<std::pair<int, int>> contour;
    } cases[] = {
        // Light on +x: the point light sees the four sides from behind, so
        // only the +x side faces it and its rim (not its diagonal) is the
        // contour.
        {"cube, light on +x", true, {10, 0, 0}, 10, {{1, 3}, {3, 7}, {5, 7}, {1, 5}}},
        // Light off a corner: three sides face away; the contour is the
        // six-edge loop between them and the three lit sides.
        {"cube, light off a corner",
         true,
         {10, 10, 10},
         6,
         {{0, 1}, {1, 5}, {4, 5}, {4, 6}, {2, 6}, {2, 3}, {0, 2}, {0, 4}, {1, 3}}},
        // The open quad facing away from the light: its open rim.
        {"quad, light behind", false, {0, -10, 0}, 2, {{0, 1}, {1, 2}, {2, 3}, {0, 3}}},
        {"quad, light in front", false, {0, 10, 0}, 0, {}},
        {"quad, light edge-on", false, {10, 0, 0}, 0, {}},
    };
    for (const auto& c : cases) {
        FreeScene(&scene);
        Build({c.cube ? Cube(1) : Quad()});
        _3DV_OBJECT* o = &scene.objects[0];
        MarkLitFaces(o, c.light, {0, 0, 0});
        FindContour(o);
        EXPECT_EQ(Away(), c.away) << c.what;
        if (c.cube && c.away == 6) {
            // The loop between the away sides and the lit ones has six edges;
            // the three edges where two away sides meet are not on it.
            EXPECT_EQ(Contour().size(), 6u) << c.what;
            for (const auto& e : Contour())
                EXPECT_TRUE(c.contour.count(e)) << c.what << ": " << e.first << "-" << e.second;
        } else {
            EXPECT_EQ(Contour(), c.contour) << c.what;
        }
    }
}

TEST_F(Shadow, OffsetMovesTheMeshBeforeTheLightTest) {
    Build({Quad()});
    // The quad moved to y = 20 has the light at y = 10 behind it... from the
    // other side: the answer flips.
    MarkLitFaces(&scene.objects[0], {0, 10, 0}, {0, 0, 0});
    EXPECT_EQ(Away(), 0);
    MarkLitFaces(&scene.objects[0], {0, 10, 0}, {0, 20, 0});
    EXPECT_EQ(Away(), 2);
}

TEST_F(Shadow, ExtrusionMakesOneQuadPerContourEdge) {
    Build({Quad()});
    _3DV_OBJECT* o = &scene.objects[0];
    const _3DV_VECTOR light = {0, -10, 0}, offset = {0, 1, 0};
    MarkLitFaces(o, light, offset);
    FindContour(o);
    scene.volumequadcount = 0;
    scene.volumelength = 2;
    ExtrudeContour(&scene, o, light, offset);
    ASSERT_EQ(scene.volumequadcount, 4);
    for (int q = 0; q < 4; ++q) {
        const _3DV_VECTOR* c = &scene.volumevertices[4 * q];
        // A and B on the moved quad; A' = A + 2 (A - L) lies at y = 1 + 2 * 11.
        EXPECT_FLOAT_EQ(c[0].y, 1);
        EXPECT_FLOAT_EQ(c[3].y, 1);
        EXPECT_FLOAT_EQ(c[1].y, 23);
        EXPECT_FLOAT_EQ(c[2].y, 23);
        EXPECT_FLOAT_EQ(c[1].x, 3 * c[0].x);
        EXPECT_FLOAT_EQ(c[2].z, 3 * c[3].z);
    }
    // A second extrusion appends; it never runs past the table's room (3
    // quads per face: 6 here).
    ExtrudeContour(&scene, o, light, offset);
    EXPECT_EQ(scene.volumequadcount, 6);
}

// A floor at y = 5 (green where lit, dark vertex colours in the unlit draw),
// a small square at y = 0 casting a shadow from a light at (-8, -10, 0): the
// shadow's centre falls on (4, 5, 0), 16 pixels right of the frame's centre.
class ShadowFrame : public Shadow {
  protected:
    void BuildStage(bool cast, bool visible = true) {
        ObjectSpec floor = {{-8, 5, -8, 8, 5, -8, 8, 5, 8, -8, 5, 8}, {0, 1, 2, 2, 3, 0}};
        ObjectSpec blocker = {{-1, 0, -1, 1, 0, -1, 1, 0, 1, -1, 0, 1}, {0, 1, 2, 2, 3, 0}};
        NewScene(&scene, 2, 2);
        scene.camerafov = 3.14159265f / 2;
        scene.camerafar = 100;
        SetCamera(&scene, {0, -10, 0}, {0, 0, 0});
        const _3DV_RGB colours[2] = {{0, 1, 0}, {1, 0, 0}};
        for (int i = 0; i < 2; ++i) {
            _3DV_MATERIAL& m = scene.materials[i];
            m.ambient = colours[i];
            m.constantalpha = 1;
            m.utile = m.vtile = 1;
            _3DV_OBJECT& o = scene.objects[i];
            SetMesh(&o, i == 0 ? floor : blocker);
            o.material = i;
            SetSceneString(&o.name, i == 0 ? "floor" : "blocker");
            o.colors = Table<_3DV_RGB>(4);
            for (int v = 0; v < 4; ++v)
                o.colors[v] = {0.1f, 0.1f, 0.1f};
            o.hascolors = 1;
            o.neighbours = Table<_3DV_TRIPLE>(2);
            SceneComputeNeighbours(o.faces, 2, o.neighbours);
        }
        Reload(&scene, path("stage.3dv"));
        scene.objects[1].castshadow = cast;
        scene.objects[1].visible = visible;
    }
    RGB Shot(bool shadows) {
        ClearScreen();
        if (shadows)
            RenderSceneShadowed(&scene, {-8, -10, 0}, 0);
        else
            RenderScene(&scene, 0);
        return Pixel(kWidth / 2 + 16, kHeight / 2);
    }
};

TEST_F(ShadowFrame, ShadowedPixelIsDarker) {
    BuildStage(true);
    const RGB lit = Shot(false), shadowed = Shot(true);
    EXPECT_EQ(lit, (RGB{0, 255, 0}));
    EXPECT_LT(shadowed.g, 64) << shadowed;
    // Beside the shadow the floor stays lit, and the blocker itself shows.
    EXPECT_EQ(Pixel(kWidth / 2 - 30, kHeight / 2), (RGB{0, 255, 0}));
    EXPECT_EQ(Pixel(kWidth / 2, kHeight / 2), (RGB{255, 0, 0}));
    GLboolean stencil = GL_TRUE;
    glGetBooleanv(GL_STENCIL_TEST, &stencil);
    EXPECT_EQ(stencil, GL_FALSE);
}

TEST_F(ShadowFrame, NonCastingOrHiddenObjectsCastNothing) {
    const struct { bool cast, visible; } cases[] = {{false, true}, {true, false}};
    for (const auto& c : cases) {
        FreeScene(&scene);
        BuildStage(c.cast, c.visible);
        EXPECT_EQ(Shot(true), (RGB{0, 255, 0})) << c.cast << c.visible;
    }
}

} // namespace
