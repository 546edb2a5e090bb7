// Lens flares on the test X server: what the measuring pass reads for a
// free, a half-covered and a fully covered flare, that it hides every flare
// object, and what the sprites add to the frame.
//
// The camera stands at (10, 0, 0) looking at the origin, where the flare
// sits; the plane x = 5 shows y to the right and z upwards at 12 pixels a
// unit, and the flare's point lands on pixel column 80.
#include "engine3d/flare.h"
#include "engine3d_test_util.h"

using namespace e3dtest;

namespace {

class Flare : public SceneOnScreen {
  protected:
    Flare() : SceneOnScreen("varlings-flare") {}
    // Object 0: the flare (material 0) at the origin; object 1: a red
    // square in the plane x = 5 spanning y in [y0, y1] and z in [-1, 1].
    // Object 2: a second flare at z = 4, never covered.
    void Build(float y0, float y1) {
        NewScene(&scene, 2, 3);
        scene.camerafov = 3.14159265f / 2;
        scene.camerafar = 100;
        SetCamera(&scene, {10, 0, 0}, {0, 0, 0});
        scene.materials[0].flaresize = 1;
        scene.materials[0].ambient = {1, 0.5f, 0.25f};
        scene.materials[1].ambient = {1, 0, 0};
        for (int i = 0; i < 2; ++i) {
            scene.materials[i].constantalpha = 1;
            scene.materials[i].utile = scene.materials[i].vtile = 1;
        }
        SetMesh(&scene.objects[0], Quad());
        SetMesh(&scene.objects[1],
                {{5, y0, -1, 5, y1, -1, 5, y1, 1, 5, y0, 1}, {0, 1, 2, 2, 3, 0}});
        SetMesh(&scene.objects[2], Quad());
        scene.objects[1].material = 1;
        scene.objects[2].pivot = {0, 0, 4};
        for (int i = 0; i < 3; ++i)
            SetSceneString(&scene.objects[i].name, "object" + std::to_string(i));
        Reload(&scene, path("flare.3dv"));
    }
};

TEST_F(Flare, MeasuredColourFollowsCover) {
    const struct {
        const char* what;
        float y0, y1;
        float scale; // of the ambient colour
    } cases[] = {
        {"nothing in front", 10, 12, 1},
        // The square ends between columns 80 and 81: columns 79 and 80 of
        // the nine pixels are black, column 81 still holds the point.
        {"half covered", -3, 1.0f / 12, 1},
        {"fully covered", -3, 3, 0},
    };
    for (const auto& c : cases) {
        FreeScene(&scene);
        Build(c.y0, c.y1);
        ClearScreen();
        MeasureFlares(&scene, 0);
        const _3DV_RGB m = scene.objects[0].flarecolor;
        EXPECT_NEAR(m.r, 1.0f * c.scale, 0.01f) << c.what;
        EXPECT_NEAR(m.g, 0.5f * c.scale, 0.01f) << c.what;
        EXPECT_NEAR(m.b, 0.25f * c.scale, 0.01f) << c.what;
        EXPECT_NEAR(scene.objects[2].flarecolor.r, 1, 0.01f) << c.what;
        // Every flare object is hidden; the occluder is not.
        EXPECT_FALSE(scene.objects[0].visible) << c.what;
        EXPECT_FALSE(scene.objects[2].visible) << c.what;
        EXPECT_TRUE(scene.objects[1].visible) << c.what;
    }
}

TEST_F(Flare, FlareBehindAnOccluderDisappears) {
    const struct {
        const char* what;
        float y0, y1;
        RGB centre, beside;
    } cases[] = {
        {"free", 10, 12, {255, 128, 64}, {0, 0, 0}},
        {"covered", -3, 3, {255, 0, 0}, {255, 0, 0}},
    };
    for (const auto& c : cases) {
        FreeScene(&scene);
        Build(c.y0, c.y1);
        ClearScreen();
        MeasureFlares(&scene, 0);
        ClearScreen();
        RenderScene(&scene, 0);
        glBindTexture(GL_TEXTURE_2D, 0);
        DrawFlares(&scene, 0);
        const RGB p = Pixel(kWidth / 2, kHeight / 2);
        EXPECT_NEAR(p.r, c.centre.r, 2) << c.what;
        EXPECT_NEAR(p.g, c.centre.g, 2) << c.what;
        EXPECT_NEAR(p.b, c.centre.b, 2) << c.what;
        // The sprite of half-size 1, 10 units away, spans 6 pixels each
        // way: 12 pixels off the centre the frame is what the scene drew.
        EXPECT_EQ(Pixel(kWidth / 2 + 12, kHeight / 2), c.beside) << c.what;
    }
}

TEST_F(Flare, ViewAlongTheYAxisDrawsNoSprite) {
    Build(10, 12);
    ClearScreen();
    MeasureFlares(&scene, 0);
    SetCamera(&scene, {0, -10, 0}, {0, 0, 0});
    ClearScreen();
    RenderScene(&scene, 0);
    DrawFlares(&scene, 0);
    EXPECT_EQ(Pixel(kWidth / 2, kHeight / 2), (RGB{0, 0, 0}));
}

} // namespace
