// Shadows in a window without a stencil buffer: this program opens its
// window without asking for stencil bits (the other drawing tests ask for
// 8), so the shadowed scene draw must fall back to the plain draw, say so
// in one log line however often it is asked, and leave no garbage.
#include "engine3d/shadow.h"
#include "engine3d_test_util.h"

using namespace e3dtest;

namespace {

class NoStencil : public testcommon::ScratchDirTest {
  protected:
    NoStencil() : testcommon::ScratchDirTest("varlings-nostencil") {}
    _3DV_SCENE scene{};
    void SetUp() override {
        testcommon::ScratchDirTest::SetUp();
        StartGL(0);
        GLint bits = -1;
        glGetIntegerv(GL_STENCIL_BITS, &bits);
        if (bits != 0) GTEST_SKIP() << "the display gave a stencil buffer (" << bits << " bits)";
        glViewport(0, 0, kWidth, kHeight);
        ResetSceneRenderState();
    }
    void TearDown() override {
        FreeScene(&scene);
        testcommon::ScratchDirTest::TearDown();
    }
};

TEST_F(NoStencil, ShadowedDrawIsThePlainDrawWithOneLogLine) {
    // A floor and a box over it, the light straight above: with a stencil
    // buffer the box would darken the floor's middle.
    NewScene(&scene, 1, 2);
    scene.materials[0].constantalpha = 1;
    scene.materials[0].ambient = {0.2f, 0.2f, 0.2f};
    scene.materials[0].diffuse = {0.8f, 0.8f, 0.8f};
    scene.materials[0].receivelight = 1;
    scene.lightscale = 0.2f;
    SetCamera(&scene, {0, -30, 25}, {0, 0, 0});
    SetMesh(&scene.objects[0],
            {{-20, -20, 0, 20, -20, 0, 20, 20, 0, -20, 20, 0}, {0, 1, 2, 2, 3, 0}});
    SetMesh(&scene.objects[1], {{-3, -3, 6, 3, -3, 6, 3, 3, 6, -3, 3, 6}, {0, 1, 2, 2, 3, 0}});
    for (int i = 0; i < 2; ++i) {
        _3DV_OBJECT& o = scene.objects[i];
        SetSceneString(&o.name, "o" + std::to_string(i));
        o.scalelight = 1;
        for (int v = 0; v < o.vertexcount; ++v)
            o.normals[v] = {0, 0, 1};
        o.neighbours = Table<_3DV_TRIPLE>(o.facecount);
        SceneComputeNeighbours(o.faces, o.facecount, o.neighbours);
    }
    scene.objects[1].castshadow = 1;
    scene.lights[0].enabled = 1;
    scene.lights[0].pos = {0, 0, 40};
    scene.lights[0].diffuse = {1, 1, 1};
    Reload(&scene, path("box.3dv"));

    ClearScreen();
    RenderScene(&scene, 0);
    const std::vector<RGB> plain = WholeFrame();

    const size_t mark = LogMark();
    for (int i = 0; i < 3; ++i) {
        ClearScreen();
        RenderSceneShadowed(&scene, {0, 0, 40}, 0);
        EXPECT_EQ(WholeFrame(), plain) << "draw " << i;
    }
    const std::string log = LogSince(mark);
    const std::string line = "the window has no stencil buffer; shadows are skipped";
    const size_t first = log.find(line);
    EXPECT_NE(first, std::string::npos) << log;
    EXPECT_EQ(log.find(line, first + 1), std::string::npos) << log;
    // Something was drawn, and lit.
    EXPECT_GT(plain[(size_t)(kHeight / 2) * kWidth + kWidth / 2].g, 60);
}

} // namespace
