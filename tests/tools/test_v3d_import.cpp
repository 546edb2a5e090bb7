// "v3d import" run as a program on models of Debian's assimp-testmodels
// package: every format gives the face count the library's own "assimp
// info" reports for triangles, the scene loads and shows the model's
// texture, an animated model moves, and bad models end with one message,
// exit code 1 and nothing written.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "base/sys.h"
#include "tests/common/media_probe.h"
#include "tests/common/scratch.h"
#include "tl/tl.h"

namespace {

const std::string kModels = "/usr/share/assimp/models";

struct ToolRun {
    int code;
    std::string output; // standard output and error together
};

ToolRun RunV3d(const std::string& arguments) {
    const std::string log = "/tmp/varlings-v3d-import-" + std::to_string(getpid()) + ".out";
    const int status =
        std::system((std::string(V3D_PATH) + " " + arguments + " >" + log + " 2>&1").c_str());
    ToolRun r{WIFEXITED(status) ? WEXITSTATUS(status) : -1, testcommon::ReadFile(log)};
    std::remove(log.c_str());
    return r;
}

// The number after "label: " in the output, -1 when there is none.
long Figure(const std::string& output, const std::string& label) {
    std::smatch m;
    if (!std::regex_search(output, m, std::regex("(^|\n)" + label + ": ([0-9]+)"))) return -1;
    return std::atol(m[2].str().c_str());
}

// Faces of the triangle meshes in the library's own listing of the model.
long LibraryTriangles(const std::string& model) {
    const std::string text = testcommon::RunForOutput({"assimp", "info", model});
    std::istringstream lines(text);
    long faces = 0;
    bool listed = false;
    // "    3 (Bein1Re): [117 / 0 / 98 | triangle]"
    const std::regex mesh(R"(^\s+\d+ \(.*\): \[\d+ / \d+ / (\d+) \| (\w+)\]$)");
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        if (!std::regex_match(line, m, mesh)) continue;
        listed = true;
        if (m[2] == "triangle") faces += std::atol(m[1].str().c_str());
    }
    return listed ? faces : -1;
}

// Sum of the "faces=" of every object "v3d info" lists.
long SceneFaces(const std::string& info) {
    long faces = 0;
    const std::regex face(R"( faces=(\d+))");
    for (auto it = std::sregex_iterator(info.begin(), info.end(), face);
         it != std::sregex_iterator(); ++it)
        faces += std::atol((*it)[1].str().c_str());
    return faces;
}

struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
};

Picture ReadPng(const std::string& path) {
    Picture p;
    txBitmap* image = txLoad(path.c_str());
    if (!image) return p;
    p.width = image->width;
    p.height = image->height;
    const int channels = image->bpp / 8;
    for (int i = 0; i < p.width * p.height; ++i)
        for (int c = 0; c < 3; ++c) {
            const uint8_t v = image->data[0][(size_t)i * channels + c];
            p.rgb.push_back(v);
        }
    txFree(&image);
    return p;
}

class V3dImport : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        const char* argv[] = {"test"};
        SYS_BaseInit(nullptr, 1, (char**)argv, nullptr);
        txInit(nullptr);
        txOptions(TX_OPT_ORDER, TX_TYPE_RGB);
    }
    void SetUp() override {
        ASSERT_EQ(access((kModels + "/OBJ/spider.obj").c_str(), R_OK), 0)
            << "the models of Debian's assimp-testmodels package are missing "
               "(scripts/install-deps.sh installs them)";
    }
    testcommon::TempDir dir{"varlings-import"};
};

// One model per format; where a model names pictures, they are written
// beside the scene and "v3d info" lists them.
TEST_F(V3dImport, EveryFormatGivesTheLibrarysTriangleCount) {
    const struct {
        const char* model;
        int textures;
    } cases[] = {
        {"OBJ/spider.obj", 4},
        {"glTF2/BoxTextured-glTF/BoxTextured.gltf", 1},
        {"glTF2/BoxTextured-glTF-Binary/BoxTextured.glb", 1},
        {"FBX/spider.fbx", 0}, // its textures are named by Windows paths of another machine
        {"Collada/duck.dae", 1},
        {"3DS/fels.3ds", 0},
        {"PLY/Wuson.ply", 0},
        {"STL/Spider_binary.stl", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model);
        const std::string model = kModels + "/" + c.model;
        const std::string scene = dir / "model.3dv";
        std::remove(scene.c_str());
        const ToolRun made = RunV3d("import " + model + " -o " + scene);
        ASSERT_EQ(made.code, 0) << made.output;
        const long expected = LibraryTriangles(model);
        ASSERT_GT(expected, 0) << "assimp info listed no meshes";
        EXPECT_EQ(Figure(made.output, "faces"), expected) << made.output;
        EXPECT_EQ(Figure(made.output, "textures"), c.textures) << made.output;

        const ToolRun info = RunV3d("info " + scene);
        ASSERT_EQ(info.code, 0) << info.output;
        EXPECT_EQ(SceneFaces(info.output), expected) << info.output;
        EXPECT_EQ(Figure(info.output, "objects"), Figure(made.output, "objects"));
        // Every texture the scene names is there and the loader reads it.
        const std::regex texture(R"( texture=(\S+))");
        int named = 0;
        for (auto it = std::sregex_iterator(info.output.begin(), info.output.end(), texture);
             it != std::sregex_iterator(); ++it, ++named) {
            txBitmap* image = txLoad((dir / (*it)[1].str()).c_str());
            EXPECT_NE(image, nullptr) << (*it)[1].str();
            if (image) txFree(&image);
        }
        EXPECT_GE(named, c.textures);
        EXPECT_EQ(access((scene + ".part").c_str(), F_OK), -1);
    }
}

// The box's picture is a blue sky over green hills on white: drawn with it,
// the box shows much blue and green; drawn without it, it would be grey.
TEST_F(V3dImport, TexturedModelIsDrawnWithItsTexture) {
    const std::string scene = dir / "box.3dv";
    const ToolRun made =
        RunV3d("import " + kModels + "/glTF2/BoxTextured-glTF/BoxTextured.gltf -o " + scene);
    ASSERT_EQ(made.code, 0) << made.output;
    const ToolRun drawn = RunV3d(scene + " -t 0 -o " + (dir / "box.png") + " -size 320x180");
    ASSERT_EQ(drawn.code, 0) << drawn.output;
    const Picture p = ReadPng(dir / "box.png");
    ASSERT_EQ(p.width, 320);
    int blue = 0, green = 0;
    for (size_t i = 0; i + 2 < p.rgb.size(); i += 3) {
        const int r = p.rgb[i], g = p.rgb[i + 1], b = p.rgb[i + 2];
        if (b > r + 50 && b > 80) ++blue;
        if (g > r + 15 && g > b + 25) ++green;
    }
    EXPECT_GT(blue, 320 * 180 / 100) << "blue pixels";
    EXPECT_GT(green, 320 * 180 / 100) << "green pixels";
}

// Boxes hang on pivots that turn: the boxes travel, so two frames differ
// in many pixels, and the scene's tracks span the animation.
TEST_F(V3dImport, AnimatedModelMovesBetweenTwoFrames) {
    const std::string scene = dir / "anim.3dv";
    const ToolRun made = RunV3d("import " + kModels +
                                "/Collada/anims_with_full_rotations_between_keys.DAE -o " + scene);
    ASSERT_EQ(made.code, 0) << made.output;
    EXPECT_NE(made.output.find("animation: frames"), std::string::npos) << made.output;
    EXPECT_NE(made.output.find("turn or scale in the animation"), std::string::npos);
    const ToolRun info = RunV3d("info " + scene);
    EXPECT_NE(info.output.find(" animated"), std::string::npos) << info.output;
    for (int t : {0, 90})
        ASSERT_EQ(RunV3d(scene + " -t " + std::to_string(t) + " -o " +
                         (dir / ("f" + std::to_string(t) + ".png")) + " -size 320x180")
                      .code,
                  0);
    const Picture a = ReadPng(dir / "f0.png"), b = ReadPng(dir / "f90.png");
    ASSERT_EQ(a.rgb.size(), b.rgb.size());
    ASSERT_FALSE(a.rgb.empty());
    int lit = 0, changed = 0;
    for (size_t i = 0; i < a.rgb.size(); i += 3) {
        lit += a.rgb[i] + a.rgb[i + 1] + a.rgb[i + 2] > 60;
        changed += std::abs(a.rgb[i] - b.rgb[i]) + std::abs(a.rgb[i + 1] - b.rgb[i + 1]) +
                       std::abs(a.rgb[i + 2] - b.rgb[i + 2]) >
                   60;
    }
    EXPECT_GT(lit, 50);
    EXPECT_GT(changed, 100);
}

// -scale multiplies positions and -up z keeps the axes: the camera the
// importer adds frames the model either way, so compare the geometry.
TEST_F(V3dImport, ScaleAndUpAxisMoveTheVertices) {
    const std::string obj = dir / "tri.obj";
    ASSERT_TRUE(testcommon::WriteFile(obj, "v 0 0 0\nv 1 0 0\nv 0 2 0\nf 1 2 3\n"));
    ASSERT_EQ(RunV3d("import " + obj + " -o " + (dir / "y.3dv") + " -scale 3").code, 0);
    ASSERT_EQ(RunV3d("import " + obj + " -o " + (dir / "z.3dv") + " -up z").code, 0);
    ASSERT_EQ(RunV3d(dir / "y.3dv" + " -export " + (dir / "y.")).code, 0);
    ASSERT_EQ(RunV3d(dir / "z.3dv" + " -export " + (dir / "z.")).code, 0);
    const std::string y = testcommon::ReadFile(dir / "y.v"), z = testcommon::ReadFile(dir / "z.v");
    // Y up becomes Z up: (0, 2, 0) x 3 lies at (0, 0, 6).
    EXPECT_NE(y.find("2 0.0000 0.0000 6.0000"), std::string::npos) << y;
    EXPECT_NE(y.find("1 3.0000 0.0000 0.0000"), std::string::npos) << y;
    EXPECT_NE(z.find("2 0.0000 2.0000 0.0000"), std::string::npos) << z;
}

// Bad models: one message naming the file and what is wrong, exit code 1,
// no scene and no scratch file left.
TEST_F(V3dImport, BadModelsAreRefusedAndNothingIsWritten) {
    // More objects than a scene holds: one triangle per object.
    std::string many;
    for (int i = 0; i < 8002; ++i)
        many += "o part" + std::to_string(i) + "\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf -3 -2 -1\n";
    ASSERT_TRUE(testcommon::WriteFile(dir / "many.obj", many));
    const struct {
        std::string model, says;
    } cases[] = {
        {dir / "missing.obj", "no such file"},
        {kModels + "/invalid/malformed.obj", "cannot be read"},
        {kModels + "/invalid/empty.ply", "cannot be read"},
        {dir / "many.obj", "more than 8001 meshes"},
        {dir.path, "not a file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model);
        const std::string scene = dir / "out.3dv";
        const ToolRun r = RunV3d("import " + c.model + " -o " + scene);
        EXPECT_EQ(r.code, 1) << r.output;
        EXPECT_NE(r.output.find("v3d: " + c.model + ": "), std::string::npos) << r.output;
        EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
        EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1) << r.output;
        EXPECT_EQ(access(scene.c_str(), F_OK), -1);
        EXPECT_EQ(access((scene + ".part").c_str(), F_OK), -1);
    }
    // An output that cannot be written: the textures written before are gone too.
    const ToolRun r = RunV3d("import " + kModels + "/glTF2/BoxTextured-glTF/BoxTextured.gltf -o " +
                             dir.path + "/nodir/out.3dv");
    EXPECT_EQ(r.code, 1) << r.output;
    EXPECT_NE(r.output.find("cannot write"), std::string::npos) << r.output;
    EXPECT_EQ(RunV3d("import -o x.3dv").code, 2);
    EXPECT_EQ(RunV3d("import " + dir.path + "/tri.obj -timeout 0 -o x.3dv").code, 2);
}

// A PLY file on which the library loops for ever (found by fuzzing): the
// reading process is stopped at the time limit and the model refused.
TEST_F(V3dImport, ModelThatMakesTheLibraryLoopIsStopped) {
    const std::string ply("ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\npropert\0"
                          "v 0 y float y\npropert0 0\nv 1 0 0 f\ny float z\nelement face 1 2 90\n"
                          "property list \n",
                          143);
    ASSERT_TRUE(testcommon::WriteFile(dir / "loop.ply", ply));
    const auto start = std::chrono::steady_clock::now();
    const ToolRun r =
        RunV3d("import " + (dir / "loop.ply") + " -o " + (dir / "loop.3dv") + " -timeout 2");
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(r.code, 1) << r.output;
    EXPECT_NE(r.output.find("loop.ply: the import library did not finish reading it in 2 seconds"),
              std::string::npos)
        << r.output;
    EXPECT_LT(seconds, 10);
    EXPECT_EQ(access((dir / "loop.3dv").c_str(), F_OK), -1);
    EXPECT_EQ(RunV3d("import " + dir.path + "/tri.obj -up x -o x.3dv").code, 2);
}

// A PLY file on which the library reads outside its memory (found by
// fuzzing; it dies of a segmentation fault): only the reading process dies,
// and the model is refused by name.
TEST_F(V3dImport, ModelThatCrashesTheLibraryIsRefused) {
    const std::string ply("ply\x0a"
                          "format ascii 2.0\x0a"
                          "element vertex 3\x0a"
                          "property flo\x00"
                          "o tri\x0a"
                          "v 0 0 0\x0a"
                          "v 1 0 0\x0a"
                          "v 0 1 0\x0a"
                          "vt 0 at x\x0a"
                          "prope\x00"
                          "\x00"
                          "\x00"
                          "\x00"
                          "\x00"
                          "1 1\x0a"
                          "\x00"
                          "\x00"
                          "\x00"
                          "\x00"
                          "f 4 5 6 7\x0a"
                          "l 1 2/1 3/3\x0a"
                          "1o/ q3/1\x0a"
                          "\x00"
                          "\x00"
                          "\xb5"
                          "o qt",
                          147);
    ASSERT_TRUE(testcommon::WriteFile(dir / "crash.ply", ply));
    const ToolRun r = RunV3d("import " + (dir / "crash.ply") + " -o " + (dir / "crash.3dv"));
    EXPECT_EQ(r.code, 1) << r.output;
    EXPECT_NE(r.output.find("crash.ply: the import library failed while reading it"),
              std::string::npos)
        << r.output;
    EXPECT_EQ(access((dir / "crash.3dv").c_str(), F_OK), -1);
}

} // namespace
