// Numbers a scene or config file may hand the engine: what is not finite is
// refused where it would spoil every frame (the camera), repaired where it
// would spoil the lighting (a light is switched off), and warned about with
// the file and the field otherwise; an emitter's particle count is bounded.
// A texture a scene cannot get names the scene file, the material and why.
// GL is stubbed.
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

#include "base/errcontext.h"
#include "engine3d/effect.h"
#include "engine3d/scene_check.h"
#include "engine3d/scene_config.h"
#include "engine3d_test_util.h"
#include "texcache/texcache.h"

using namespace e3dtest;

namespace {

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

// Puts a backslash before each character EXPECT_EXIT would read as regex syntax, so the expected
// message matches literally; for example "s.3dv" becomes "s\.3dv" and "( dir/ )" becomes "\( dir/
// \)".
std::string Escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (std::strchr(".^$|()[]{}*+?\\", c)) out += '\\';
        out += c;
    }
    return out;
}

// Each test gets its own scratch directory, a started base, stubbed GL and a zeroed scene that
// TearDown frees.
class SceneValues : public testcommon::ScratchDirTest {
  protected:
    SceneValues() : testcommon::ScratchDirTest("varlings-scenevalues") {}
    void SetUp() override {
        testcommon::ScratchDirTest::SetUp();
        StartBase();
        GL_StubAll();
        // Zeroed before any load, so the first FreeScene (in Load or TearDown) starts from
        // all-zero fields.
        std::memset(&scene, 0, sizeof scene);
        // Cleared so a report left by an earlier test cannot satisfy a refused case here.
        LastReport() = {};
    }
    void TearDown() override {
        FreeScene(&scene);
        testcommon::ScratchDirTest::TearDown();
    }
    // Rewrites s.3dv in the scratch directory and frees the previous scene before loading. The
    // cases expect 0 from a load and -1 from a refusal.
    int Load(const std::string& bytes) {
        EXPECT_TRUE(testcommon::WriteFile(path("s.3dv"), bytes));
        FreeScene(&scene);
        return LoadScene(&scene, path("s.3dv").c_str());
    }
    _3DV_SCENE scene;
};

// The sample file with its second camera position key made `x`.
std::string CameraKey(float x) {
    std::string f = OneObjectFile(Quad());
    const std::string key = Key(60, 0, -10, 0);
    // The key is found by its bytes. Only its first match is replaced, and only its x changes;
    // frame 60, y = -10 and z = 0 stay.
    f.replace(f.find(key), key.size(), Key(60, x, -10, 0));
    return f;
}

// One scene file and what loading it must give. `loads` picks which branch of the loop checks it.
struct FileCase {
    const char* what;
    std::string bytes;
    bool loads;
    std::string message; // in the report (refused) or in the log (loaded)
    // Checks the value the loader kept or repaired. When null, no check is made.
    std::function<bool(const _3DV_SCENE&)> holds;
};

TEST_F(SceneValues, NumbersThatAreNotFinite) {
    const std::string base = OneObjectFile(Quad());
    // Chunk 74 holds a single byte 1. The light cases read this as the light being enabled, and
    // the "finite light stays on" case checks it.
    const std::string light = Chunk(13, 74, 1, 0, std::string(1, '\1'));
    // The camera cases are refused. Every other case loads: a bad pivot or vertex is kept with a
    // warning, a bad light is switched off, and an emitter is clamped (2147483647 to 5000, -7 to
    // 0). 5000 itself passes with no warning.
    const FileCase cases[] = {
        {"NaN field of view", base + Chunk(4, 7, 1, 0, F32(kNaN)), false,
         "camerafov (chunk 7) is not a finite number", nullptr},
        {"infinite far plane", base + Chunk(4, 9, 1, 0, F32(-kInf)), false,
         "camerafar (chunk 9) is not a finite number", nullptr},
        {"NaN camera key", CameraKey(kNaN), false, "campositions (chunk 70): key 1", nullptr},
        {"NaN pivot", base + Chunk(6, 49, 1, 0, Vec(0, kNaN, 0)), true,
         "object 0 'obj' pivot (chunk 49): not a finite number",
         [](const _3DV_SCENE& s) { return std::isnan(s.objects[0].pivot.y); }},
        {"infinite vertex", OneObjectFile({{-1, 0, -1, 1, 0, -1, 1, kInf, 1}, {0, 1, 2}}), true,
         "object 0 'obj' vertices (chunk 51): vertex 2 is not a finite number",
         [](const _3DV_SCENE& s) { return s.objects[0].vertexcount == 3; }},
        {"enabled light at an infinite place", base + light + Chunk(6, 75, 1, 0, Vec(kInf, 0, 0)),
         true, "light 0 '' pos (chunk 75): not a finite number; the light is switched off",
         [](const _3DV_SCENE& s) { return s.lights[0].enabled == 0; }},
        {"finite light stays on", base + light + Chunk(6, 75, 1, 0, Vec(1, 2, 3)), true, "",
         [](const _3DV_SCENE& s) { return s.lights[0].enabled == 1; }},
        {"emitter of 2^31 - 1", base + Chunk(3, 60, 1, 0, I32(2147483647)), true,
         "object 0 'obj' newparticle (chunk 60): 2147483647 particles a step are outside "
         "0..5000; 5000 are used",
         [](const _3DV_SCENE& s) { return s.objects[0].particle.newparticle == 5000; }},
        {"negative emitter", base + Chunk(3, 60, 1, 0, I32(-7)), true,
         "object 0 'obj' newparticle (chunk 60): -7 particles a step",
         [](const _3DV_SCENE& s) { return s.objects[0].particle.newparticle == 0; }},
        {"textured material without an image",
         base + Chunk(13, 25, 1, 0, std::string(1, '\1')) + Chunk(8, 13, 1, 0, Str256("")), true,
         "material 0 'mat' texturename (chunk 13): textured, but no image is named", nullptr},
        {"emitter of 5000 as it is", base + Chunk(3, 60, 1, 0, I32(5000)), true, "",
         [](const _3DV_SCENE& s) { return s.objects[0].particle.newparticle == 5000; }},
    };
    for (const FileCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Reset per case so a report from the previous case cannot match.
        LastReport() = {};
        // Marks the log so that only lines written by this load are searched.
        const size_t mark = LogMark();
        const int result = Load(c.bytes);
        const std::string log = LogSince(mark);
        // A refusal must return -1, put the scene path and the message in the report, and leave no
        // objects behind.
        if (!c.loads) {
            EXPECT_EQ(result, -1);
            EXPECT_NE(LastReport().text.find("scene file " + path("s.3dv") + ": " + c.message),
                      std::string::npos)
                << LastReport().text;
            EXPECT_EQ(scene.objects, nullptr);
            continue;
        }
        // An unexpected refusal stops the test and prints the report's text.
        ASSERT_EQ(result, 0) << LastReport().text;
        // An empty message means this load may log no warning at all.
        if (c.message.empty()) {
            EXPECT_EQ(log.find("warning"), std::string::npos) << log;
        } else {
            EXPECT_NE(log.find("[3dv] warning: scene file " + path("s.3dv") + ": " + c.message),
                      std::string::npos)
                << log;
        }
        if (c.holds) {
            EXPECT_TRUE(c.holds(scene));
        }
    }
}

TEST_F(SceneValues, ManyBadNumbersGiveAFewLines) {
    // Builds a scene sized for the 40 objects whose pivots are made NaN below.
    NewScene(&scene, 1, 40);
    for (int i = 0; i < 40; ++i)
        scene.objects[i].pivot = {kNaN, 0, 0};
    const size_t mark = LogMark();
    std::string error;
    // NaN pivots are warnings, not refusals, so the check still passes.
    ASSERT_TRUE(SceneCheckValues(&scene, "many.3dv", &error)) << error;
    const std::string log = LogSince(mark);
    size_t lines = 0;
    // Each search starts one past the last hit, so each warning line is counted once.
    for (size_t at = log.find("[3dv] warning"); at != std::string::npos;
         at = log.find("[3dv] warning", at + 1))
        ++lines;
    // 40 bad pivots: objects 0 to 23 get their own line, and one more line counts the other 16 (40
    // - 24).
    EXPECT_EQ(lines, 25u) << log; // 24 objects, then the count of the rest
    EXPECT_NE(log.find("object 23 '' pivot"), std::string::npos) << log;
    EXPECT_EQ(log.find("object 24 '' pivot"), std::string::npos) << log;
    EXPECT_NE(log.find("many.3dv: 16 more warnings"), std::string::npos) << log;
}

// ---- Config files --------------------------------------------------------------------

TEST_F(SceneValues, ConfigLinesBeyondAFloatAreIgnoredWithTheLine) {
    // The object and light are named so the config lines can address them as object(box) and
    // light(key).
    NewScene(&scene, 1, 1);
    SetSceneString(&scene.objects[0].name, "box");
    SetSceneString(&scene.lights[0].name, "key");
    scene.camerafov = 0.5f;
    scene.lights[0].pos = {1, 2, 3};
    scene.objects[0].particle.power = 2;
    const std::string cfg = path("s.cfg");
    ASSERT_TRUE(testcommon::WriteFile(cfg, "# values\n"
                                           "camerafov=1e39\n"
                                           "light(key).pos=1,-1e40,0\n"
                                           "object(box).power=-3e38e\n"
                                           "object(box).power=4e38\n"
                                           "object(box).newparticle=2147483647\n"
                                           "cameranear=0.25\n"));
    const size_t mark = LogMark();
    // Bad lines are ignored one by one; the file as a whole still reads as 0.
    ASSERT_EQ(ReadSceneConfig(&scene, cfg.c_str()), 0);
    const std::string log = LogSince(mark);
    EXPECT_FLOAT_EQ(scene.camerafov, 0.5f);
    EXPECT_FLOAT_EQ(scene.lights[0].pos.y, 2);
    EXPECT_FLOAT_EQ(scene.objects[0].particle.power, 0); // "-3e38e" reads as 0, as ever
    EXPECT_EQ(scene.objects[0].particle.newparticle, 5000);
    // The last line still applies after the bad ones.
    EXPECT_FLOAT_EQ(scene.cameranear, 0.25f);
    for (const std::string& line :
         {cfg + ": line 2: camerafov \"1e39\" is not a finite number; ignored",
          cfg + ": line 3: pos \"1,-1e40,0\" is not three finite numbers; ignored",
          cfg + ": line 5: power \"4e38\" is not a finite number; ignored",
          cfg + ": line 6: object 0 'box': 2147483647 new particles a step"})
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
}

// ---- Textures a scene cannot get ------------------------------------------------------

TEST_F(SceneValues, TextureThatCannotBeLoadedNamesTheSceneTheMaterialAndWhy) {
    // A single textured material named "steel" is the only thing that asks for a texture.
    NewScene(&scene, 1, 0);
    SetSceneString(&scene.materials[0].name, "steel");
    scene.materials[0].textured = 1;
    const std::string folder = dir;
    const std::string file = path("s.3dv");
    // Each call runs in the death test's child process, which must exit with code 1.
    auto load = [&](const char* texture) {
        SetSceneString(&scene.materials[0].texturename, texture);
        const ErrContext asked("scene file " + file);
        LoadSceneTextures(&scene, folder.c_str());
    };
    // An empty name resolves to the folder itself plus "/". The message says why the file cannot
    // be read and that texturename is empty.
    EXPECT_EXIT(load(""), ::testing::ExitedWithCode(1),
                Escaped("Error occoured ! Texture Loader Error. ( " + folder + "/ )\n" + folder +
                        "/: the file cannot be read (a directory, or cut short); asked for by "
                        "material 0 'steel' (texturename, "
                        "which is empty), scene file " +
                        file + "."));
    // A missing file gets a shorter message that gives the name without the "which is empty" note.
    EXPECT_EXIT(load("gone.png"), ::testing::ExitedWithCode(1),
                Escaped(folder +
                        "/gone.png: the file is not there; asked for by material 0 'steel' "
                        "(texturename), scene file " +
                        file + "."));
}

// ---- Effect projects: the entry that named a file --------------------------------------

std::vector<std::string>& Said() {
    // Static so the plain-function callback can append to it. It is cleared before each case.
    static std::vector<std::string> said;
    return said;
}
// The message a program's error callback shows, taken while the loader's
// frames are open.
void SayWhere(int code, const char* text) {
    // The text is formatted while the loader's context frames are still open, so it carries the
    // project and entry.
    char message[1024];
    Said().push_back(errMessage(code, text, message, sizeof message));
}

TEST_F(SceneValues, ProjectEntryThatCannotBeLoadedNamesTheProjectAndTheEntry) {
    // Both paths point at the scratch directory, so an entry resolves to "<dir>/<entry>".
    SetEffectPaths(dir.c_str(), dir.c_str());
    const std::string project = path("p.zex");
    const struct {
        std::string entry, message;
    } cases[] = {
        {"", "File not found: " + dir +
                 "/.\nasked for by scene entry 0 (empty) of effect project " + project + "."},
        {"gone.3dv", "File not found: " + dir +
                         "/gone.3dv.\nasked for by scene entry 0 ('gone.3dv') of effect project " +
                         project + "."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        ASSERT_TRUE(testcommon::WriteFile(project, ProjectFile({c.entry}, {}, {})));
        Said().clear();
        // SayWhere is installed only for the load and swapped back to Capture right after, so
        // later errors in the test are not collected.
        errSetCallback(SayWhere);
        ZEX_Project p{};
        EXPECT_EQ(LoadEffectProject(&p, project.c_str()), -1);
        errSetCallback(Capture);
        ASSERT_FALSE(Said().empty());
        // The first message is the one raised for the entry.
        EXPECT_EQ(Said()[0], c.message);
        // Once the load is over, the same error names nothing more.
        char message[1024];
        EXPECT_EQ(std::string(errMessage(1, "x", message, sizeof message)), "File not found: x.");
    }
    // Releases the scenes the effect loader kept across both cases.
    FreeEffectScenes();
}

} // namespace
