// Scene config files: the lines a reader applies, the exact text the writer
// makes, and reading a written file back.
#include "engine3d/scene_config.h"

#include "engine3d_test_util.h"

using namespace e3dtest;

namespace {

// Each test starts from a scene made by NewScene with two materials, two objects and named lights,
// so config lines can address them by name. TearDown frees that scene before the base class runs
// its own teardown.
class SceneConfig : public testcommon::ScratchDirTest {
  protected:
    SceneConfig() : testcommon::ScratchDirTest("varlings-sceneconfig") {}
    void SetUp() override {
        testcommon::ScratchDirTest::SetUp();
        StartBase();
        // LastReport is cleared so that a test reading its code or text sees only what its own
        // calls set.
        LastReport() = {};
        // Two materials named "glass", objects "box" and "lid", lights "key"
        // and "fill".
        NewScene(&scene, 2, 2);
        // Both materials carry the same name. The Lines cases show that a line naming it changes
        // index 1 and leaves index 0 as it was.
        SetSceneString(&scene.materials[0].name, "glass");
        SetSceneString(&scene.materials[1].name, "glass");
        SetSceneString(&scene.objects[0].name, "box");
        SetSceneString(&scene.objects[1].name, "lid");
        // Both objects start visible, so the object(nosuchname) case can show which of the two a
        // line with an unknown name turns off.
        scene.objects[0].visible = scene.objects[1].visible = 1;
        SetSceneString(&scene.lights[0].name, "key");
        SetSceneString(&scene.lights[1].name, "fill");
    }
    void TearDown() override {
        FreeScene(&scene);
        testcommon::ScratchDirTest::TearDown();
    }
    // Writes the text as s.cfg in the scratch directory and reads it into the fixture scene. It
    // returns ReadSceneConfig's result: 0 when the read finishes, -1 when it stops, as the object
    // integer and missing file tests show.
    int Apply(const std::string& text) {
        EXPECT_TRUE(testcommon::WriteFile(path("s.cfg"), text));
        return ReadSceneConfig(&scene, path("s.cfg").c_str());
    }
    _3DV_SCENE scene;
};

// One config line, and a check on the scene after only that line has been applied to the fixture's
// starting values.
struct LineCase {
    const char* line;
    std::function<bool(const _3DV_SCENE&)> holds;
};

TEST_F(SceneConfig, Lines) {
    // Worked cases: -2.5E1 shows that a sign and an exponent are read, giving -25. With a starting
    // camerafar of 1000, both 12abc and inf leave 0. Byte fields keep the low byte of a wider
    // integer, so blend 258 gives 2 and colorattrib 260 gives 4. textured=true is neither 0 nor 1
    // and gives 0. A name that matches nothing sends the line to index 0.
    const LineCase cases[] = {
        {"camerafov=0.7854", [](auto& s) { return std::fabs(s.camerafov - 0.7854f) < 1e-6; }},
        {"cameranear=-2.5E1", [](auto& s) { return s.cameranear == -25; }},
        {"camerafar=12abc", [](auto& s) { return s.camerafar == 0; }},
        {"camerafar=inf", [](auto& s) { return s.camerafar == 0; }},
        {"#camerafov=10", [](auto& s) { return std::fabs(s.camerafov - 0.7854f) < 1e-6; }},
        {"camerafov", [](auto& s) { return std::fabs(s.camerafov - 0.7854f) < 1e-6; }},
        {"nonsense line", [](auto& s) { return std::fabs(s.camerafov - 0.7854f) < 1e-6; }},
        {"material(glass).transparency=0.5",
         [](auto& s) {
             // Of the two materials named glass, only the later one, index 1, takes the value.
             return s.materials[0].transparency == 0 && s.materials[1].transparency == 0.5f;
         }},
        {"material(nosuch).utile=4", [](auto& s) { return s.materials[0].utile == 4; }},
        {"material(glass).blend=258", [](auto& s) { return s.materials[1].blend == 2; }},
        {"material(glass).shine=x", [](auto& s) { return s.materials[1].shine == 0; }},
        {"material(glass).shine=-7", [](auto& s) { return s.materials[1].shine == -7; }},
        {"material(glass).textured=1", [](auto& s) { return s.materials[1].textured == 1; }},
        {"material(glass).textured=true", [](auto& s) { return s.materials[1].textured == 0; }},
        {"material(glass).texturename=stone wall.tga",
         [](auto& s) { return SceneString(s.materials[1].texturename) == "stone wall.tga"; }},
        {"material(glass).ambient=0.1,0.2,0.3",
         [](auto& s) {
             return s.materials[1].ambient.g == 0.2f && s.materials[1].ambient.b == 0.3f;
         }},
        {"material(glass).nosuchfield=1", [](auto& s) { return s.materials[1].utile == 0; }},
        {"object(nosuchname).visible=0",
         [](auto& s) { return s.objects[0].visible == 0 && s.objects[1].visible == 1; }},
        {"object(lid).passno=3",
         [](auto& s) { return s.objects[1].passno == 3 && s.maxpassno == 3; }},
        {"object(lid).colorattrib=260",
         [](auto& s) { return s.objects[1].particle.colorattrib == 4; }},
        {"object(lid).deltavector=1,,3",
         [](auto& s) {
             // The empty middle part reads as 0, while the outer two parts still apply.
             return s.objects[1].particle.deltavector.x == 1 &&
                    s.objects[1].particle.deltavector.y == 0 &&
                    s.objects[1].particle.deltavector.z == 3;
         }},
        {"light(key).pos=10.0000,-2.5000,0.0000",
         [](auto& s) {
             // Light values accept a fixed number of decimals as the writer prints them, so a
             // written line reads back unchanged.
             return s.lights[0].pos.x == 10 && s.lights[0].pos.y == -2.5f && s.lights[0].pos.z == 0;
         }},
        {"light(fill).enabled=1",
         [](auto& s) { return s.lights[1].enabled == 1 && !s.lights[0].enabled; }},
        {"light(nobody).diffuse=1,1,1", [](auto& s) { return s.lights[0].diffuse.r == 1; }},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.line);
        // The scene copy is shallow: materials and objects are reached through pointers, so their
        // entries are copied into local arrays here. Without those copies, the restore below would
        // write back the values the line had already changed.
        _3DV_SCENE saved = scene;
        _3DV_MATERIAL materials[2] = {scene.materials[0], scene.materials[1]};
        _3DV_OBJECT objects[2] = {scene.objects[0], scene.objects[1]};
        // Each case is a one-line file. Even a line that is ignored or replaced by a default must
        // leave the result at 0.
        EXPECT_EQ(Apply(std::string(c.line) + "\n"), 0);
        EXPECT_TRUE(c.holds(scene));
        // Back to the starting values for the next line.
        scene.camerafov = saved.camerafov, scene.cameranear = saved.cameranear,
        scene.camerafar = saved.camerafar;
        // Only what the cases touch is restored. maxpassno, raised to 3 by the passno case, stays
        // as it is, and no later case checks it.
        scene.materials[0] = materials[0], scene.materials[1] = materials[1];
        scene.objects[0] = objects[0], scene.objects[1] = objects[1];
        // Lights are restored from the copy, so the enabled case can check that light 0 is still
        // off.
        for (int l = 0; l < SCENE_LIGHTS; ++l)
            scene.lights[l] = saved.lights[l];
    }
}

// material(glass).texturename= is 28 characters, so a line cut at 255 keeps 227 of the 240 a's and
// none of the b's. The rest of that physical line is dropped rather than read as a new line. The
// \r before each \n never reaches a value, so cameranear still reads as exactly 3.
TEST_F(SceneConfig, LongLinesAreCutAndCarriageReturnsDropped) {
    // The value starts beyond character 255: the cut line has none.
    EXPECT_EQ(Apply("material(glass).texturename=" + std::string(240, 'a') +
                    "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbb\r\n"
                    "cameranear=3\r\n"),
              0);
    EXPECT_EQ(SceneString(scene.materials[1].texturename), std::string(227, 'a'));
    EXPECT_EQ(scene.cameranear, 3);
}

// Every line that is ignored, or applied in a way its writer may not have
// meant, is warned about with the file, its line number and what is wrong;
// lines that read as written give no warning.
TEST_F(SceneConfig, LinesThatCannotBeReadAreWarnedAbout) {
    // Each line is paired with the warning it must give. The warnings name the fallback for each
    // bad value: lines without =, unknown keys and unknown fields are ignored; a non-number gives
    // 0; a wrong count of vector parts is only reported; visible=yes is taken as false.
    const struct {
        const char* line;
        const char* warning; // nullptr: none
    } cases[] = {
        {"camerafov=0.7854", nullptr},
        {"# a comment", nullptr},
        {"", nullptr},
        {"material(glass).ambient=1,0.5,0", nullptr},
        {"light(key).enabled=0", nullptr},
        {"object(box).passno=3", nullptr},
        {"nonsense line", "no \"=\" in the line; it is ignored"},
        {"camera=2", "unknown key \"camera\"; the line is ignored"},
        {"material(glass).colour=1", "material has no field \"colour\"; the line is ignored"},
        {"object(nosuch).visible=0", "no object is named \"nosuch\"; object 0 takes the line"},
        {"camerafar=12abc", "camerafar value \"12abc\" is not a number; 0 is used"},
        {"material(glass).shine=x", "shine value \"x\" is not a decimal integer; 0 is used"},
        {"light(fill).pos=1,2", "pos value \"1,2\" is not three numbers"},
        {"light(fill).pos=1,2,3,4", "pos value \"1,2,3,4\" is not three numbers"},
        {"object(lid).visible=yes", "visible value \"yes\" is not 0 or 1; false is used"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const size_t mark = LogMark();
        std::vector<std::string> warnings;
        EXPECT_TRUE(testcommon::WriteFile(path("s.cfg"), std::string("#\n") + c.line + "\n"));
        // The third argument collects warnings as strings. Lines that read cleanly must leave it
        // empty, and bad lines must not change the 0 result.
        EXPECT_EQ(ReadSceneConfig(&scene, path("s.cfg").c_str(), &warnings), 0);
        if (!c.warning) {
            EXPECT_TRUE(warnings.empty()) << warnings[0];
            continue;
        }
        // Each bad line yields exactly one warning.
        ASSERT_EQ(warnings.size(), 1u);
        // A warning starts with the file path and the line number, then the message.
        const std::string expected = path("s.cfg") + ": line 2: " + c.warning;
        // Only the start is compared, so text after the message does not fail the case.
        EXPECT_EQ(warnings[0].substr(0, expected.size()), expected);
        // The same warning also goes to the log, tagged at warning level.
        EXPECT_NE(LogSince(mark).find("[wrn]"), std::string::npos);
        EXPECT_NE(LogSince(mark).find(expected), std::string::npos);
    }
    std::vector<std::string> warnings;
    // Apply reads the long line once without collecting warnings, and the next call reads it again
    // with them. cameranear= is 11 characters, so the cut keeps 244 ones.
    ASSERT_EQ(Apply("cameranear=" + std::string(300, '1') + "\n"), 0);
    EXPECT_EQ(ReadSceneConfig(&scene, path("s.cfg").c_str(), &warnings), 0);
    // The 244 ones left after the cut are beyond a float too.
    ASSERT_EQ(warnings.size(), 2u);
    // A cut line is warned about first and is then still read. Its remaining value gives the
    // second warning, and the value is ignored rather than replaced by 0 as a non-number is.
    EXPECT_NE(warnings[0].find("line 1: the line is longer than 255 characters"),
              std::string::npos);
    EXPECT_NE(warnings[1].find("line 1: cameranear \"111"), std::string::npos) << warnings[1];
    EXPECT_NE(warnings[1].find("is not a finite number; ignored"), std::string::npos);
}

TEST_F(SceneConfig, ObjectIntegerThatDoesNotParseStopsTheRead) {
    EXPECT_EQ(Apply("object(box).passno=2\nobject(lid).material=one\nobject(lid).passno=5\n"), -1);
    EXPECT_EQ(LastReport().code, 6);
    EXPECT_NE(LastReport().text.find("line 2"), std::string::npos) << LastReport().text;
    EXPECT_EQ(scene.objects[0].passno, 2);
    EXPECT_EQ(scene.objects[1].passno, 0);
    EXPECT_EQ(scene.maxpassno, 2);
}

// A config file that does not exist gives -1, report code 1, and a log line naming the path.
TEST_F(SceneConfig, MissingFile) {
    const size_t mark = LogMark();
    EXPECT_EQ(ReadSceneConfig(&scene, path("none.cfg").c_str()), -1);
    EXPECT_EQ(LastReport().code, 1);
    EXPECT_NE(LogSince(mark).find("Config file (" + path("none.cfg") + ") not found."),
              std::string::npos);
}

// The writer's output is compared byte for byte. Floats have four decimals and integers are plain.
// There is one block per material, object and light in table order, each closed by a # line, after
// fixed header comments.
TEST_F(SceneConfig, WrittenText) {
    _3DV_MATERIAL& m = scene.materials[0];
    SetSceneString(&m.name, "stone");
    SetSceneString(&m.texturename, "stone.tga");
    // Material 0 becomes stone, which box uses: bpp 24 and no transparency. Box is written with
    // passno=0 and a standard texture comment carrying stone's texture name.
    m.bpp = 24, m.utile = 1, m.vtile = 2.5f, m.textured = 1, m.ambient = {0.5f, 0.25f, 0};
    m.shine = 12, m.magtype = 3, m.depthtest = 1, m.alphatest = 0.125f, m.constantalpha = 1;
    // Glass gets bpp 32 and transparency 0.5 and is written with blend=2. Lid, which uses it, is
    // written with passno=2 and the alpha channel texture comment.
    scene.materials[1].bpp = 32;
    scene.materials[1].transparency = 0.5f;
    _3DV_OBJECT& o = scene.objects[0];
    o.backfacecull = 1, o.particle.power = -0.5f;
    scene.objects[1].material = 1;
    scene.lights[0].enabled = 1, scene.lights[0].pos = {10, -2.5f, 0};
    std::string expected =
        "# 3DVantor config file\n#\ncamerafov=0.7854\ncameranear=1.0000\ncamerafar=1000.0000\n#\n"
        "# Material Info\n# \n#                  Texture min/mag filters:\n"
        "# 0 - NEAREST, 1 - LINEAR, 2 - MIPMAP_NEAREST, 3 - MIPMAP_LINEAR (default)\n# \n"
        "# Depthtest : 0 -R/W ; 1 -R ; 2 -W ; 3 -N/A\n"
        "# Alphatest : 0 -N/A ; 0..1 -alpha testing value\n"
        "# Blend     : 0 -NO  ; 1 -ONE/ONE ; 2 -ALPHA ; 3 -1-ALPHA\n# \n"
        "material(stone).texturename=stone.tga\nmaterial(stone).transparency=0.0000\n"
        "material(stone).utile=1.0000\nmaterial(stone).vtile=2.5000\nmaterial(stone).textured=1\n"
        "material(stone).ambient=0.5000,0.2500,0.0000\n"
        "material(stone).diffuse=0.0000,0.0000,0.0000\n"
        "material(stone).specular=0.0000,0.0000,0.0000\nmaterial(stone).shine=12\n"
        "material(stone).envmap=0\nmaterial(stone).envmaptexture=\nmaterial(stone).magtype=3\n"
        "material(stone).receivelight=0\nmaterial(stone).depthtest=1\n"
        "material(stone).alphatest=0.1250\nmaterial(stone).texturewrap=0\n"
        "material(stone).constantalpha=1.0000\nmaterial(stone).flaresize=0.0000\n"
        "material(stone).blend=0\n#\n"
        "material(glass).texturename=\nmaterial(glass).transparency=0.5000\n"
        "material(glass).utile=0.0000\nmaterial(glass).vtile=0.0000\nmaterial(glass).textured=0\n"
        "material(glass).ambient=0.0000,0.0000,0.0000\n"
        "material(glass).diffuse=0.0000,0.0000,0.0000\n"
        "material(glass).specular=0.0000,0.0000,0.0000\nmaterial(glass).shine=0\n"
        "material(glass).envmap=0\nmaterial(glass).envmaptexture=\nmaterial(glass).magtype=0\n"
        "material(glass).receivelight=0\nmaterial(glass).depthtest=0\n"
        "material(glass).alphatest=0.0000\nmaterial(glass).texturewrap=0\n"
        "material(glass).constantalpha=0.0000\nmaterial(glass).flaresize=0.0000\n"
        "material(glass).blend=2\n#\n"
        "# Object Info\n";
    // The two object blocks differ only in material, power, the pass and texture comment lines,
    // and backfacecull.
    for (const char* name : {"box", "lid"}) {
        const std::string h = std::string("object(") + name + ").";
        const bool box = name[0] == 'b';
        expected +=
            h + "material=" + (box ? "0" : "1") + "\n" + h + "rendermode=0\n" + h + "visible=1\n" +
            h + "particleenabled=0\n" + h + "deltavector=0.0000,0.0000,0.0000\n" + h +
            "deltavectorspread=0.0000,0.0000,0.0000\n" + h + "color=0.0000,0.0000,0.0000\n" + h +
            "colorspread=0.0000,0.0000,0.0000\n" + h + "colorattrib=0\n" + h +
            "power=" + (box ? "-0.5000" : "0.0000") + "\n" + h + "deltapower=0.0000\n" + h +
            "newparticle=0\n" + h + "particletexture=\n" + h + "size=0.0000\n" +
            (box ? h + "passno=0\n#standard texture :stone.tga\n"
                 : h + "passno=2\n#alpha channel texture :\n") +
            h + "backfacecull=" + (box ? "1" : "0") + "\n#\n";
    }
    expected += "# Light Info\n";
    for (int l = 0; l < SCENE_LIGHTS; ++l) {
        // Lights from index 2 on have no name, so their lines start with light().
        const std::string h = "light(" + std::string(l == 0 ? "key" : l == 1 ? "fill" : "") + ").";
        expected += h + "enabled=" + (l == 0 ? "1" : "0") + "\n" + h +
                    "pos=" + (l == 0 ? "10.0000,-2.5000,0.0000" : "0.0000,0.0000,0.0000") + "\n" +
                    h + "ambient=0.0000,0.0000,0.0000\n" + h + "diffuse=0.0000,0.0000,0.0000\n" +
                    h + "specular=0.0000,0.0000,0.0000\n#\n";
    }
    // The writer returns 0 and the whole file must equal the expected text.
    ASSERT_EQ(WriteSceneConfig(&scene, path("out.cfg").c_str()), 0);
    EXPECT_EQ(testcommon::ReadFile(path("out.cfg")), expected);
}

// Reading the written file back restores the values; the computed lines
// set blend and pass from texture depth and transparency.
TEST_F(SceneConfig, ReadBackRestoresTheValues) {
    // Material 0 becomes stone with bpp 24 and transparency 0.5. After reading back, it has blend
    // 1 and object 0 has passno 1. Glass with bpp 32 gives blend 2 and passno 2 for lid, so
    // maxpassno is 2.
    SetSceneString(&scene.materials[0].name, "stone");
    scene.materials[0].bpp = 24;
    scene.materials[0].transparency = 0.5f;
    scene.materials[0].vtile = 3.25f;
    scene.materials[1].bpp = 32;
    scene.objects[0].particle.deltavector = {1.5f, -2, 0.25f};
    scene.objects[1].material = 1;
    scene.lights[1].specular = {0.5f, 0.5f, 1};
    ASSERT_EQ(WriteSceneConfig(&scene, path("out.cfg").c_str()), 0);
    // Kept to check that a value the test never changed, camerafar, survives the write and read.
    const _3DV_SCENE before = scene;
    // The written values are zeroed, so only the read can restore them.
    scene.materials[0].vtile = 0;
    scene.objects[0].particle.deltavector = {0, 0, 0};
    scene.lights[1].specular = {0, 0, 0};
    ASSERT_EQ(ReadSceneConfig(&scene, path("out.cfg").c_str()), 0);
    EXPECT_EQ(scene.materials[0].vtile, 3.25f);
    EXPECT_EQ(scene.objects[0].particle.deltavector.y, -2);
    EXPECT_EQ(scene.lights[1].specular.b, 1);
    EXPECT_EQ(scene.materials[0].blend, 1);
    EXPECT_EQ(scene.materials[1].blend, 2);
    EXPECT_EQ(scene.objects[0].passno, 1);
    EXPECT_EQ(scene.objects[1].passno, 2);
    EXPECT_EQ(scene.maxpassno, 2);
    EXPECT_EQ(scene.camerafar, before.camerafar);
}

} // namespace
