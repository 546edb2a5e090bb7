// Scene rendering on the test X server: what the pass loop, the material
// states, culling, draw fractions, fog, the environment pass, lights and
// picking put into the frame, read back pixel by pixel.
//
// The camera stands at (0, -10, 0) looking at the origin with Z up and a
// 90 degree field of view, so the plane y = 0 shows x to the right and z
// upwards, 10 units spanning half the window's height.
#include "engine3d/framecopy.h"
#include "layers/ife.h"
#include "texcache/texcache.h"
#include "engine3d_test_util.h"

using namespace e3dtest;

namespace {

const RGB kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlack{0, 0, 0};

// A square of half-size `half` in the plane y = depth, centred on (cx, cz).
ObjectSpec Square(float half, float depth = 0, float cx = 0, float cz = 0) {
    return {{cx - half, depth, cz - half, cx + half, depth, cz - half, cx + half, depth, cz + half,
             cx - half, depth, cz + half},
            {0, 1, 2, 2, 3, 0}};
}

class Render : public testcommon::ScratchDirTest {
  protected:
    Render() : testcommon::ScratchDirTest("varlings-render") {}
    void SetUp() override {
        testcommon::ScratchDirTest::SetUp();
        StartGL();
        ResetSceneRenderState();
        LastReport() = {};
        std::memset(&scene, 0, sizeof scene);
    }
    void TearDown() override {
        FreeScene(&scene);
        testcommon::ScratchDirTest::TearDown();
    }
    // One unlit material per object (colour = ambient); objects made from
    // the meshes, visible, in table order; then written and loaded back.
    void Build(const std::vector<ObjectSpec>& meshes, const std::vector<RGB>& colours) {
        NewScene(&scene, (int)meshes.size(), (int)meshes.size());
        scene.camerafov = 3.14159265f / 2;
        scene.camerafar = 100;
        SetCamera(&scene, {0, -10, 0}, {0, 0, 0});
        for (size_t i = 0; i < meshes.size(); ++i) {
            _3DV_MATERIAL& m = scene.materials[i];
            m.ambient = {colours[i].r / 255.0f, colours[i].g / 255.0f, colours[i].b / 255.0f};
            m.constantalpha = 1;
            m.utile = m.vtile = 1;
            SetMesh(&scene.objects[i], meshes[i]);
            scene.objects[i].material = (int)i;
            SetSceneString(&scene.objects[i].name, "object" + std::to_string(i));
        }
        Reload(&scene, path("scene.3dv"));
    }
    RGB Draw(int x = kWidth / 2, int y = kHeight / 2) {
        ClearScreen();
        RenderScene(&scene, 0);
        return Pixel(x, y);
    }
    _3DV_SCENE scene;
};

TEST_F(Render, PassesRunInOrderWhateverTheTableOrder) {
    Build({Square(4), Square(4)}, {kRed, kGreen});
    for (auto [redPass, greenPass, expected] :
         {std::tuple{1, 0, kRed}, std::tuple{0, 1, kGreen}, std::tuple{0, 0, kGreen}}) {
        SCOPED_TRACE("red pass " + std::to_string(redPass));
        for (int i = 0; i < 2; ++i)
            scene.materials[i].depthtest = 3; // neither test nor write: the last draw shows
        scene.objects[0].passno = redPass;
        scene.objects[1].passno = greenPass;
        scene.maxpassno = 1;
        EXPECT_EQ(Draw(), expected);
    }
}

TEST_F(Render, DistanceCulling) {
    Build({Square(4)}, {kRed});
    // The pivot is the origin, the eye 10 units away.
    struct Case {
        int mode;
        float distance;
        RGB expected;
    } cases[] = {
        {0, 1, kRed}, {1, 10, kRed}, {1, 9.999f, kBlack}, {2, 1000, kBlack}, {1, 1000, kRed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode) + " distance " + std::to_string(c.distance));
        scene.objects[0].distancecull = (uint8_t)c.mode;
        scene.drawdistance = c.distance;
        EXPECT_EQ(Draw(), c.expected);
    }
}

TEST_F(Render, DrawFractionDrawsTheFirstFaces) {
    // Seven separate triangles in a row across the window.
    ObjectSpec row;
    for (int k = 0; k < 7; ++k) {
        const float x = -12 + 4 * k;
        const int base = (int)row.vertices.size() / 3;
        for (float v : {x - 1.5f, 0.f, -2.f, x + 1.5f, 0.f, -2.f, x, 0.f, 2.f})
            row.vertices.push_back(v);
        for (int i : {0, 1, 2})
            row.faces.push_back(base + i);
    }
    Build({row}, {kRed});
    const float aspect = (float)kWidth / kHeight;
    auto column = [&](int k) {
        return (int)(kWidth / 2 + (-12 + 4 * k) / (10 * aspect) * (kWidth / 2));
    };
    for (auto [fraction, drawn] : {std::pair{0.5f, 3}, std::pair{-1.0f, 7}, std::pair{0.0f, 0},
                                   std::pair{1.0f, 7}, std::pair{5.0f, 7}}) {
        SCOPED_TRACE("fraction " + std::to_string(fraction));
        g_3dv.drawfraction = fraction;
        const int before = g_3dv.trianglesdrawn;
        ClearScreen();
        RenderScene(&scene, 0);
        EXPECT_EQ(g_3dv.trianglesdrawn - before, 7);
        for (int k = 0; k < 7; ++k)
            EXPECT_EQ(Pixel(column(k), kHeight / 2), k < drawn ? kRed : kBlack) << "face " << k;
    }
}

TEST_F(Render, BlendCodes) {
    Build({Square(4), Square(4)}, {kRed, kGreen});
    struct Case {
        int first, second;
        RGB expected;
    } cases[] = {
        {1, 7, {255, 255, 0}}, // 7 keeps the additive blend of the red square
        {1, 0, kGreen},          {0, 7, kGreen}, {1, 1, {255, 255, 0}},
        {4, 200, {255, 255, 0}}, // 200 keeps the colour blend: green over red gives both
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.first) + " then " + std::to_string(c.second));
        scene.materials[0].blend = (uint8_t)c.first;
        scene.materials[1].blend = (uint8_t)c.second;
        scene.materials[0].depthtest = scene.materials[1].depthtest = 3;
        EXPECT_EQ(Draw(), c.expected);
    }
}

TEST_F(Render, AlphaTestAgainstTheMaterialAlpha) {
    Build({Square(4)}, {kRed});
    for (auto [test, alpha, expected] :
         {std::tuple{0.5f, 0.4f, kBlack}, std::tuple{0.5f, 0.6f, kRed},
          std::tuple{0.0f, 0.01f, kRed}, std::tuple{0.5f, 0.5f, kBlack}}) {
        SCOPED_TRACE("alpha test " + std::to_string(test) + " alpha " + std::to_string(alpha));
        scene.materials[0].alphatest = test;
        scene.materials[0].constantalpha = alpha;
        EXPECT_EQ(Draw(), expected);
    }
}

TEST_F(Render, DepthTestCodes) {
    // Green behind red, green drawn second.
    Build({Square(4, 0), Square(4, 2)}, {kRed, kGreen});
    for (auto [code, expected] :
         {std::pair{0, kRed}, std::pair{1, kRed}, std::pair{2, kGreen}, std::pair{3, kGreen}}) {
        SCOPED_TRACE("depth code " + std::to_string(code));
        scene.materials[1].depthtest = (uint8_t)code;
        EXPECT_EQ(Draw(), expected);
    }
    // Depth function greater: the far square wins where the near one was.
    scene.materials[1].depthtest = 0;
    scene.materials[1].depthfunc = 3;
    EXPECT_EQ(Draw(), kGreen);
}

TEST_F(Render, FogTakesTheFogColour) {
    Build({Square(4)}, {kRed});
    _3DV_OBJECT& o = scene.objects[0];
    o.fogenabled = 1;
    o.fogmode = 0;
    o.fog = {0, 0, 1}; // everything beyond 1 unit is fog
    o.fogcolor = {0, 0, 1, 1};
    EXPECT_EQ(Draw(), (RGB{0, 0, 255}));
    o.fog = {0, 50, 100}; // nothing reaches the fog
    EXPECT_EQ(Draw(), kRed);
    o.fogenabled = 0;
    o.fog = {0, 0, 1};
    EXPECT_EQ(Draw(), kRed);
}

TEST_F(Render, EnvironmentPassAddsOrBlends) {
    Build({Square(4)}, {kRed});
    GLuint white = 0;
    const unsigned char texels[16] = {255, 255, 255, 255, 255, 255, 255, 255,
                                      255, 255, 255, 255, 255, 255, 255, 255};
    glGenTextures(1, &white);
    glBindTexture(GL_TEXTURE_2D, white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
    _3DV_MATERIAL& m = scene.materials[0];
    m.envmap = 1;
    m.envtexture = (int32_t)white;
    m.envcolor = {0, 0, 1};
    m.envalpha = 0.5f;
    m.envblend = 0;
    EXPECT_EQ(Draw(), (RGB{255, 0, 255})); // added
    m.envblend = 1;
    const RGB mixed = Draw(); // half red, half blue
    EXPECT_NEAR(mixed.r, 128, 2);
    EXPECT_EQ(mixed.g, 0);
    EXPECT_NEAR(mixed.b, 128, 2);
    glDeleteTextures(1, &white);
}

TEST_F(Render, LightPlacedAtItsOnlyKey) {
    Build({Square(4)}, {kRed});
    _3DV_LIGHT& l = scene.lights[0];
    l.enabled = 1;
    l.pos = {5, 5, 5};
    for (bool keyed : {true, false}) {
        SCOPED_TRACE(keyed ? "one key" : "no key");
        if (keyed) {
            SetKeys(&l.positionkeys, &l.positionkeycount, {{40, 1, 2, 3}});
        } else {
            SYS_MemFree(&l.positionkeys);
            l.positionkeycount = 0;
        }
        Draw();
        // GL keeps the position in eye space: the camera's matrix times the
        // world position; after the draw that matrix is current again.
        GLfloat mv[16], got[4];
        glGetFloatv(GL_MODELVIEW_MATRIX, mv);
        glGetLightfv(GL_LIGHT0, GL_POSITION, got);
        const float p[4] = {keyed ? 1.f : 5.f, keyed ? 2.f : 5.f, keyed ? 3.f : 5.f, 1};
        for (int r = 0; r < 4; ++r) {
            float want = 0;
            for (int c = 0; c < 4; ++c)
                want += mv[c * 4 + r] * p[c];
            EXPECT_NEAR(got[r], want, 1e-4) << "row " << r;
        }
        EXPECT_TRUE(glIsEnabled(GL_LIGHT0));
        EXPECT_FALSE(glIsEnabled(GL_LIGHT1));
    }
}

TEST_F(Render, PickObject) {
    // Object 0 far and wide, object 1 near and small in the middle.
    Build({Square(6, 3), Square(2, 0)}, {kRed, kGreen});
    struct Case {
        int x, y; // window position, y counted down from the top
        int expected;
    } cases[] = {
        {kWidth / 2, kHeight / 2, 2},
        {kWidth / 2 + 20, kHeight / 2 - 20, 1},
        {3, 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        g_3dv.pickx = c.x;
        g_3dv.picky = c.y;
        EXPECT_EQ(PickObject(&scene, 0), c.expected);
    }
    // Hidden objects are not picked.
    scene.objects[1].visible = 0;
    g_3dv.pickx = kWidth / 2, g_3dv.picky = kHeight / 2;
    EXPECT_EQ(PickObject(&scene, 0), 1);
}

TEST_F(Render, SceneWithoutCameraDrawsNothing) {
    Build({Square(4)}, {kRed});
    scene.camtargetcount = 0;
    const size_t mark = LogMark();
    EXPECT_EQ(Draw(), kBlack);
    EXPECT_NE(LogSince(mark).find("3DVANTOR: Scene not renderable without camera animation "
                                  "target and position track"),
              std::string::npos);
}

TEST_F(Render, ObjectDrawsAndLookups) {
    Build({Square(4), Square(4)}, {kRed, kGreen});
    scene.materials[0].depthtest = scene.materials[1].depthtest = 3; // the last draw shows
    SetSceneString(&scene.objects[0].name, "twin");
    SetSceneString(&scene.objects[1].name, "twin");
    EXPECT_EQ(FindObject(&scene, "twin"), 1);
    EXPECT_EQ(FindObject(&scene, "nobody"), SCENE_NO_OBJECT);
    HideObject(&scene, "twin");
    EXPECT_EQ(Draw(), kBlack);
    ShowObject(&scene, "twin");
    EXPECT_EQ(Draw(), kGreen);
    // A material index outside the table (a config file can set one) draws
    // nothing instead of reading past the table.
    scene.objects[1].material = 7;
    EXPECT_EQ(Draw(), kRed);
    // The scene offset moves every object.
    scene.objects[1].material = 1;
    SetSceneOffset(100, 0, 0);
    EXPECT_EQ(Draw(), kBlack);
    SetSceneOffset(0, 0, 0);
}

TEST_F(Render, LoadCreatesTheGLBuffers) {
    testcommon::WriteFile(path("empty.3dv"), EmptySceneChunks());
    ASSERT_EQ(LoadScene(&scene, path("empty.3dv").c_str()), 0);
    EXPECT_TRUE(glIsBufferARB((GLuint)scene.volumeindexbuffer));
    EXPECT_TRUE(glIsBufferARB((GLuint)scene.volumevertexbuffer));
    FreeScene(&scene);
    Build({Square(4)}, {kRed});
    const _3DV_OBJECT& o = scene.objects[0];
    GLint size = 0;
    glBindBufferARB(GL_ARRAY_BUFFER_ARB, (GLuint)o.vertexbuffer);
    glGetBufferParameterivARB(GL_ARRAY_BUFFER_ARB, GL_BUFFER_SIZE_ARB, &size);
    EXPECT_EQ(size, 4 * 12);
    glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, (GLuint)o.indexbuffer);
    glGetBufferParameterivARB(GL_ELEMENT_ARRAY_BUFFER_ARB, GL_BUFFER_SIZE_ARB, &size);
    EXPECT_EQ(size, 2 * 12);
    // uvs only for textured materials: this one is not.
    size = -1;
    glBindBufferARB(GL_ARRAY_BUFFER_ARB, (GLuint)o.uvbuffer);
    glGetBufferParameterivARB(GL_ARRAY_BUFFER_ARB, GL_BUFFER_SIZE_ARB, &size);
    EXPECT_EQ(size, 0);
    glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
    glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, 0);
}

TEST_F(Render, FrameCopiesTakeTheViewportSize) {
    CreateFrameCopies();
    EXPECT_EQ(framecopywidth, kWidth);
    EXPECT_EQ(framecopyheight, kHeight);
    Build({Square(4)}, {kRed});
    Draw();
    CopyFrame(0);
    GLint w = 0;
    glBindTexture(GL_TEXTURE_2D, (GLuint)framecopies[0]);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
    EXPECT_EQ(w, kWidth);
    std::vector<unsigned char> texels((size_t)kWidth * kHeight * 4);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    const unsigned char* centre = &texels[((size_t)(kHeight / 2) * kWidth + kWidth / 2) * 4];
    EXPECT_EQ((RGB{centre[0], centre[1], centre[2]}), kRed);
    glowsize = 8;
    CreateGlowTexture();
    CopyGlow();
    glBindTexture(GL_TEXTURE_2D, (GLuint)glowtexture);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
    EXPECT_EQ(w, 8);
    FreeFrameCopies();
    EXPECT_EQ(framecopies[0], 0);
}

} // namespace

namespace {

// An uncompressed TGA of one colour, 24 or 32 bits.
std::string FlatTga(int size, RGB c, int bits) {
    std::string t(18, '\0');
    t[2] = 2;
    t[12] = (char)size;
    t[14] = (char)size;
    t[16] = (char)bits;
    t[17] = 0x20;
    for (int i = 0; i < size * size; ++i) {
        t += (char)c.b;
        t += (char)c.g;
        t += (char)c.r;
        if (bits == 32) t += (char)255;
    }
    return t;
}

int References(int glname) {
    for (int i = 0; i < TEXTURE_TABLE_SIZE; ++i) {
        const txNode* n = TextureEntry(i);
        if (n && !n->isfree && n->glname == glname) return n->refs;
    }
    return 0;
}

// Layer files loaded after the frame copies and the glow texture exist draw
// them: "RT" shows what frame copy 0 took, "GLOW" what the glow texture took.
TEST_F(Render, LayerFilesDrawTheFrameCopyAndTheGlow) {
    glViewport(0, 0, kWidth, kHeight);
    CreateFrameCopies();
    glowsize = 8;
    CreateGlowTexture();
    // Red left half, blue right half into copy 0; green into the glow.
    glEnable(GL_SCISSOR_TEST);
    for (int half = 0; half < 2; ++half) {
        glScissor(half * kWidth / 2, 0, kWidth / 2, kHeight);
        glClearColor(half ? 0.0f : 1.0f, 0, half ? 1.0f : 0.0f, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    glDisable(GL_SCISSOR_TEST);
    CopyFrame(0);
    glClearColor(0, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    CopyGlow();
    struct Case {
        const char* name;
        RGB left, right;
    } cases[] = {{"RT", kRed, {0, 0, 255}}, {"GLOW", kGreen, kGreen}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One opaque layer over the whole of layer space.
        testcommon::WriteFile(path("layer.ife"), std::string("1\n0\n") + c.name +
                                                     "\n\n\n1\n0\n"
                                                     "0 640 360 0 0 1280 720 255 255 255 255\n");
        ife_interface ife{};
        ife_Load(&ife, path("layer.ife").c_str(), dir.c_str());
        ASSERT_EQ(ife.layer_count, 1);
        EXPECT_NE(ife.layers[0].texture, 0);
        ClearScreen();
        ife_Draw(&ife, 0);
        glDisable(GL_BLEND);
        EXPECT_EQ(Pixel(kWidth / 4, kHeight / 2), c.left);
        EXPECT_EQ(Pixel(3 * kWidth / 4, kHeight / 2), c.right);
        ife_Free(&ife);
    }
    FreeFrameCopies();
    EXPECT_EQ(ife_render_target_texture, 0);
    EXPECT_EQ(ife_glow_texture, 0);
}

TEST_F(Render, SceneTexturesComeFromTheCache) {
    testcommon::WriteFile(path("rgba.tga"), FlatTga(4, kGreen, 32));
    testcommon::WriteFile(path("env.tga"), FlatTga(4, {0, 0, 255}, 24));
    testcommon::WriteFile(path("spark.tga"), FlatTga(4, kRed, 24));
    InitTextures();
    FreeFrameCopies();
    Build({Square(4), Square(4)}, {{255, 255, 255}, kRed});
    _3DV_MATERIAL& m = scene.materials[0];
    m.textured = 1;
    SetSceneString(&m.texturename, "rgba.tga");
    m.envmap = 1;
    SetSceneString(&m.envmaptexture, "env.tga");
    _3DV_MATERIAL& copy = scene.materials[1];
    copy.textured = 1;
    SetSceneString(&copy.texturename, SCENE_FRAMEBUFFER_TEXTURE);
    scene.objects[1].particle.particleenabled = 1;
    SetSceneString(&scene.objects[1].particle.particletexture, "spark.tga");
    LoadSceneTextures(&scene, dir.c_str());
    EXPECT_NE(m.texture, 0);
    EXPECT_EQ(m.bpp, 32);
    EXPECT_NE(m.envtexture, 0);
    EXPECT_NE(scene.objects[1].particle.texture, 0);
    EXPECT_EQ(copy.texture, 0) << "no frame copies exist yet";
    EXPECT_EQ(References(m.texture), 1);
    // The green texture shows through the white material, its uvs from the
    // buffer made at load; the environment pass adds blue.
    scene.objects[1].visible = 0;
    m.envcolor = {1, 1, 1};
    m.envalpha = 1;
    EXPECT_EQ(Draw(), (RGB{0, 255, 255}));
    const int base = m.texture, env = m.envtexture, spark = scene.objects[1].particle.texture;
    FreeSceneTextures(&scene);
    for (int name : {base, env, spark})
        EXPECT_EQ(References(name), 0) << "texture " << name;
    EXPECT_EQ(m.texture, 0);
    EXPECT_EQ(scene.objects[1].particle.texture, 0);
    // With frame copies the material takes copy 0.
    CreateFrameCopies();
    LoadSceneTextures(&scene, dir.c_str());
    EXPECT_EQ(copy.texture, framecopies[0]);
    FreeSceneTextures(&scene);
    FreeFrameCopies();
    ReleaseAllTextures();
}

// The variants of the scene draw and the wire draw.
TEST_F(Render, Variants) {
    Build({Square(4)}, {kGreen});
    _3DV_OBJECT& o = scene.objects[0];
    // Vertex colours: red per vertex where the material says green.
    o.hascolors = 1;
    o.colors = Table<_3DV_RGB>(o.vertexcount);
    for (int v = 0; v < o.vertexcount; ++v)
        o.colors[v] = {1, 0, 0};
    ClearScreen();
    RenderSceneColored(&scene, 0);
    EXPECT_EQ(Pixel(kWidth / 2, kHeight / 2), kRed);
    // With scalelight the draw colour is the diffuse colour instead.
    o.scalelight = 1;
    scene.materials[0].diffuse = {0, 0, 1};
    ClearScreen();
    RenderSceneColored(&scene, 0);
    EXPECT_EQ(Pixel(kWidth / 2, kHeight / 2), (RGB{0, 0, 255}));
    // Scaled: the model-view scale shrinks the square away from a corner of it.
    g_3dv.scenescale = {0.25f, 0.25f, 0.25f};
    ClearScreen();
    RenderSceneScaled(&scene, 0);
    EXPECT_EQ(Pixel(kWidth / 2, kHeight / 2), kGreen);
    EXPECT_EQ(Pixel(kWidth / 2 + 20, kHeight / 2 + 20), kBlack);
    g_3dv.scenescale = {1, 1, 1};
    // World scale scales eye space under the projection: the picture keeps
    // its size, but at 0.05 the square, 10 units away, comes nearer than the
    // near plane (1) and is clipped.
    for (auto [scale, expected] : {std::pair{1.0f, kGreen}, std::pair{0.05f, kBlack}}) {
        g_3dv.worldscale = scale;
        ClearScreen();
        RenderSceneWorldScale(&scene, 0);
        EXPECT_EQ(Pixel(kWidth / 2, kHeight / 2), expected) << "world scale " << scale;
    }
    g_3dv.worldscale = 1;
    // The clip plane of RenderScene: keep x < 0 only.
    g_3dv.clipenabled = true;
    g_3dv.clipplane[0] = -1;
    g_3dv.clipplane[1] = g_3dv.clipplane[2] = g_3dv.clipplane[3] = 0;
    ClearScreen();
    RenderScene(&scene, 0);
    EXPECT_EQ(Pixel(kWidth / 2 - 10, kHeight / 2), kGreen);
    EXPECT_EQ(Pixel(kWidth / 2 + 10, kHeight / 2), kBlack);
    EXPECT_FALSE(glIsEnabled(GL_CLIP_PLANE0));
    g_3dv.clipenabled = false;
    // Wire: the square's edges (the diagonal among them) in grey, the rest
    // of its inside empty.
    ClearScreen();
    EvaluateSceneCamera(&scene, 0);
    RenderScene(&scene, 0); // leaves the camera's matrices
    ClearScreen();
    DrawObjectWire(&scene, 0, 0, 0.5f);
    EXPECT_EQ(Pixel(kWidth / 2 + 10, kHeight / 2 - 10), kBlack);
    const int edge = kWidth / 2 + (int)(4 / (10 * (float)kWidth / kHeight) * (kWidth / 2));
    bool grey = false;
    for (int x = edge - 2; x <= edge + 2; ++x) {
        const RGB p = Pixel(x, kHeight / 2 + 10);
        grey = grey || (p.r >= 120 && p.r <= 136 && p.g == p.r && p.b == p.r);
    }
    EXPECT_TRUE(grey) << "no grey edge near column " << edge;
}

} // namespace
