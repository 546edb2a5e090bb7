// The shader program on the real driver: the log lines of a good and of
// broken source pairs, drawing through the program with the texture on unit
// 0, and a missing source file ending the program.
#include <algorithm>

#include "layers/shader.h"
#include "tests/layers/layers_test_util.h"

using namespace layerstest;

namespace {

const char kVertex[] = "varying vec3 normal;\n"
                       "void main() {\n"
                       "    normal = normalize(gl_NormalMatrix * gl_Normal);\n"
                       "    gl_Position = ftransform();\n"
                       "}\n";
// Samples the middle of the bound texture so the drawn colour shows that the
// sampler reaches unit 0.
const char kFragment[] = "uniform sampler2D EnvMap;\n"
                         "varying vec3 normal;\n"
                         "void main() {\n"
                         "    vec2 at = vec2(0.5) + 0.0 * normal.xy;\n"
                         "    gl_FragColor = texture2D(EnvMap, at);\n"
                         "}\n";

const char* const kFailures[] = {" - unable to compile vertex shader.",
                                 " - unable to compile pixel shader.",
                                 " - unable to link shader program."};

class Shader : public ::testing::Test {
  protected:
    void SetUp() override {
        // The driver's shader cache skips compiling a source it has seen, and
        // with it the warnings of that source.
        setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
        setenv("MESA_GLSL_CACHE_DISABLE", "true", 1);
        StartGL();
    }
    // Builds the pair and returns what the build logged.
    std::string Build(const std::string& vertex, const std::string& fragment) {
        WriteFile(dir / "envmap.vs", vertex);
        WriteFile(dir / "envmap.ps", fragment);
        size_t mark = LogMark();
        LoadShaderProgram(&vs, &fs, &program, (dir / "envmap.vs").c_str(),
                          (dir / "envmap.ps").c_str());
        return LogSince(mark);
    }
    std::string LoadingLine() {
        return " - loading " + (dir / "envmap.vs") + " and " + (dir / "envmap.ps") + " shader.\n";
    }
    TempDir dir;
    unsigned int vs = 0, fs = 0, program = 0;
};

TEST_F(Shader, ValidPairLogsOnlyTheLoadingLine) {
    std::string log = Build(kVertex, kFragment);
    EXPECT_EQ(log, LoadingLine());
    EXPECT_NE(program, 0u);
    EXPECT_NE(vs, 0u);
    EXPECT_NE(fs, 0u);
    GLint linked = 0;
    glGetObjectParameterivARB(program, GL_OBJECT_LINK_STATUS_ARB, &linked);
    EXPECT_EQ(linked, 1);
}

TEST_F(Shader, BrokenSourcesAreLoggedAndLoadingGoesOn) {
    struct {
        std::string vertex, fragment;
        std::vector<int> logged; // indices into kFailures
    } cases[] = {
        {"void main() { gl_Position = ftransform() }\n", kFragment, {0, 2}},
        {kVertex, "void main() { gl_FragColor = vec4(1.0) +; }\n", {1, 2}},
        // Reading an unset variable compiles with a warning, which counts too.
        {kVertex, "void main() { vec4 unset; gl_FragColor = unset; }\n", {1}},
    };
    for (auto& c : cases) {
        std::string log = Build(c.vertex, c.fragment);
        EXPECT_EQ(log.rfind(LoadingLine(), 0), 0u) << log;
        for (int i = 0; i < 3; ++i) {
            bool expected = std::find(c.logged.begin(), c.logged.end(), i) != c.logged.end();
            EXPECT_EQ(log.find(std::string(kFailures[i]) + "\n") != std::string::npos, expected)
                << kFailures[i] << " in\n"
                << log;
        }
    }
}

TEST_F(Shader, ScenesDrawThroughTheProgramWithTheTextureOnUnitZero) {
    ASSERT_EQ(Build(kVertex, kFragment), LoadingLine());
    TempDir images;
    WriteFile(images / "env.tga", FlatTga(4, 4, {30, 160, 90}));
    int texture = LoadTexture((images / "env.tga").c_str(), TM_FILTER_LINEAR);

    ClearTo({0, 0, 0});
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_BLEND);
    ShaderProgramBegin(program, (unsigned)texture);
    GLint current = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    EXPECT_EQ((unsigned)current, program);
    glBegin(GL_QUADS);
    glNormal3f(0, 0, 1);
    glVertex2f(-1, -1);
    glVertex2f(1, -1);
    glVertex2f(1, 1);
    glVertex2f(-1, 1);
    glEnd();
    ShaderProgramEnd();
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    EXPECT_EQ(current, 0);
    EXPECT_RGB_NEAR(Pixel(kWidth / 2, kHeight / 2), 30, 160, 90, 1);
    ReleaseTexture(texture);
}

TEST_F(Shader, MissingSourceEndsTheProgramNamingIt) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    WriteFile(dir / "envmap.vs", kVertex);
    std::string missing = dir / "nothere.ps";
    EXPECT_EXIT(LoadShaderProgram(&vs, &fs, &program, (dir / "envmap.vs").c_str(), missing.c_str()),
                ::testing::ExitedWithCode(1), "File not found: .*nothere\\.ps\\.");
}

} // namespace
