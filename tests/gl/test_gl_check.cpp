// The extension check and the GL error check against a stand-in driver: the
// application table's glGetString, glGetIntegerv and glGetError are aimed at
// functions that answer what each case needs, so every rule of the check is
// exercised without depending on what the machine's driver offers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "gl/gl.h"
#include "tests/wm/wm_test_util.h"

namespace {

struct Driver {
    const char* extensions = "";
    const char* renderer = "";
    GLint maxTextureSize = 0;
    std::vector<GLint> formats;
    // Counts both the GL_NUM_COMPRESSED_TEXTURE_FORMATS and GL_COMPRESSED_TEXTURE_FORMATS queries,
    // so a test can show that the check asked nothing about formats.
    int formatQueries = 0;
    std::vector<GLenum> errors; // glGetError answers these, then GL_NO_ERROR
    // Index of the next queued answer. It advances only when a queued code is returned, so after
    // two queued errors are drained it reads 2 and stays there.
    size_t nextError = 0;
};
// A single global, because each fake is a plain function that gets only the GL arguments. SetUp
// and each driver case reset it to a default-built Driver.
Driver g_driver;

// Answers GL_EXTENSIONS and GL_RENDERER from g_driver. Any other name, such as GL_VENDOR, gets an
// empty string rather than null.
const GLubyte* APIENTRY FakeGetString(GLenum name) {
    const char* s = name == GL_EXTENSIONS ? g_driver.extensions
                    : name == GL_RENDERER ? g_driver.renderer
                                          : "";
    return reinterpret_cast<const GLubyte*>(s);
}

// Names not listed leave *out untouched. The format list writes formats.size() values, so the
// caller's buffer must hold as many GLints as the count query just answered.
void APIENTRY FakeGetIntegerv(GLenum name, GLint* out) {
    switch (name) {
    case GL_MAX_TEXTURE_SIZE:
        *out = g_driver.maxTextureSize;
        break;
    case GL_NUM_COMPRESSED_TEXTURE_FORMATS:
        ++g_driver.formatQueries;
        *out = static_cast<GLint>(g_driver.formats.size());
        break;
    case GL_COMPRESSED_TEXTURE_FORMATS:
        ++g_driver.formatQueries;
        std::copy(g_driver.formats.begin(), g_driver.formats.end(), out);
        break;
    default:
        break;
    }
}

// Returns the queued codes in order, then GL_NO_ERROR on every later call. For example,
// {GL_INVALID_ENUM, GL_OUT_OF_MEMORY} gives those two and then no error.
GLenum APIENTRY FakeGetError() {
    return g_driver.nextError < g_driver.errors.size() ? g_driver.errors[g_driver.nextError++]
                                                       : GL_NO_ERROR;
}

// Never clears, so a loop that reads errors until GL_NO_ERROR would never see one. The test below
// only checks that GL_CheckErrors returns.
GLenum APIENTRY StuckGetError() {
    return GL_INVALID_OPERATION;
}

// Fixed texts for two codes and "other" for the rest, so the printed GL_ERROR lines can be
// compared exactly.
const GLubyte* GLAPIENTRY FakeErrorString(GLenum code) {
    const char* s = code == GL_INVALID_ENUM    ? "invalid enumerant"
                    : code == GL_OUT_OF_MEMORY ? "out of memory"
                                               : "other";
    return reinterpret_cast<const GLubyte*>(s);
}

class GlCheckTest : public ::testing::Test {
  protected:
    // The driver is reset before the table is aimed at the fakes. The log mark is taken last, so
    // CheckLines sees only what the test body writes.
    void SetUp() override {
        wmtest::StartBase();
        g_driver = Driver{};
        GL_Application.pglGetString = FakeGetString;
        GL_Application.pglGetIntegerv = FakeGetIntegerv;
        GL_Application.pglGetError = FakeGetError;
        GLU_Application.pgluErrorString = FakeErrorString;
        mark = wmtest::LogMark();
    }
    // Lines logged since mark that match "[gl]". The check's header, extension, renderer, size and
    // DXTC lines all carry that tag.
    std::vector<std::string> CheckLines() {
        std::vector<std::string> out = wmtest::LogLines("[gl]", mark);
        return out;
    }
    size_t mark = 0;
};

// All twelve names, in the order the check prints its extension lines.
const char* const kAll = "GL_EXT_compiled_vertex_array GL_EXT_texture_cube_map GL_ARB_multitexture "
                         "GL_ARB_texture_env_combine "
                         "GL_ARB_texture_env_dot3 GL_ARB_texture_compression "
                         "GL_EXT_texture_filter_anisotropic GL_ARB_multisample "
                         "GL_EXT_texture_compression_s3tc GL_ARB_shading_language_100 "
                         "GL_ARB_fragment_shader GL_ARB_vertex_shader";

// The four formats give a count of 4 but three mode names. The count is every format the driver
// lists, while the names are only those the check recognises.
TEST_F(GlCheckTest, FullDriverGivesEveryLineInOrder) {
    g_driver.extensions = kAll;
    g_driver.renderer = "Some Renderer 3000";
    g_driver.maxTextureSize = 4096;
    g_driver.formats = {0x83F0, 0x83F1, 0x83F2, 0x83F3};
    GL_CheckExtensions();
    const std::vector<std::string> expected = {
        "[gl] --- check extensions:",
        "[gl] - GL_EXT_compiled_vertex_array : available",
        "[gl] - GL_EXT_texture_cube_map : available",
        "[gl] - GL_ARB_multitexture : available",
        "[gl] - GL_ARB_texture_env_combine : available",
        "[gl] - GL_ARB_texture_env_dot3 : available",
        "[gl] - GL_ARB_texture_compression : available",
        "[gl] - GL_EXT_texture_filter_anisotropic : available",
        "[gl] - GL_ARB_multisample : available",
        "[gl] - GL_EXT_texture_compression_s3tc : available",
        "[gl] - GL_ARB_shading_language_100 : available",
        "[gl] - GL_ARB_fragment_shader : available",
        "[gl] - GL_ARB_vertex_shader : available",
        "[gl] - renderer: Some Renderer 3000",
        "[gl] - Maximum texture size : 4096",
        "[gl]   - supported DXTC modes (4): DXT1 DXT3 DXT5",
    };
    EXPECT_EQ(CheckLines(), expected);
    // Every capability flag must be exactly 1, not just non-zero.
    const GL_Caps_t& c = GL_Caps;
    for (unsigned char flag :
         {c.compiled_vertex_array, c.cube_map, c.texture_compression, c.multitexture,
          c.texture_env_combine, c.texture_env_dot3, c.dxt1, c.dxt3, c.dxt5, c.anisotropic,
          c.multisample, c.shaders, c.vertex_shader})
        EXPECT_EQ(flag, 1);
    EXPECT_EQ(c.max_texture_size, 4096);
}

// With no extensions there are 16 lines: the header, 12 extension lines (indices 1 to 12), the
// renderer at 13, the size at 14 and the DXTC line at 15.
TEST_F(GlCheckTest, EmptyDriverGivesNotAvailableEverywhere) {
    g_driver.maxTextureSize = 2048;
    GL_CheckExtensions();
    std::vector<std::string> lines = CheckLines();
    ASSERT_EQ(lines.size(), 16u);
    for (size_t i = 1; i <= 12; ++i)
        EXPECT_NE(lines[i].find(" : not available"), std::string::npos) << lines[i];
    EXPECT_EQ(lines[13], "[gl] - renderer: ");
    EXPECT_EQ(lines[15], "[gl] DXTC : not available.");
    // Zero shows that the format list is never queried when s3tc is absent.
    EXPECT_EQ(g_driver.formatQueries, 0);
    const GL_Caps_t& c = GL_Caps;
    EXPECT_EQ(c.compiled_vertex_array + c.cube_map + c.texture_compression + c.multitexture +
                  c.texture_env_combine + c.texture_env_dot3 + c.dxt1 + c.dxt3 + c.dxt5 +
                  c.anisotropic + c.multisample + c.shaders + c.vertex_shader,
              0);
}

// The rules that are easy to get wrong, one driver each.
TEST_F(GlCheckTest, DriverCases) {
    // One driver setup with the expected flags, the final size, the last logged line and how many
    // override lines appear.
    struct Case {
        const char* what;
        const char* extensions;
        const char* renderer;
        GLint maxSize;
        std::vector<GLint> formats;
        // expectations
        int compression, shaders, multitexture, dxt1, dxt3, dxt5, maxAfter;
        const char* dxtLine;
        // Lines that match "Maximum texture size overridden to 1024.", 0 or 1 for a single chip.
        int overrideLines;
    };
    // The first and fifth cases show that the compression flag follows
    // GL_EXT_texture_compression_s3tc, not GL_ARB_texture_compression. The sixth shows that the
    // mode names keep the driver's order and skip formats the check does not name, while the count
    // still covers all four.
    const Case cases[] = {
        {"ARB compression without s3tc makes no DXT query",
         "GL_ARB_texture_compression",
         "r",
         2048,
         {0x83F0},
         0,
         0,
         0,
         0,
         0,
         0,
         2048,
         "[gl] DXTC : not available.",
         0},
        {"shading language without fragment shader",
         "GL_ARB_shading_language_100",
         "r",
         2048,
         {},
         0,
         0,
         0,
         0,
         0,
         0,
         2048,
         "[gl] DXTC : not available.",
         0},
        {"fragment shader alone",
         "GL_ARB_fragment_shader",
         "r",
         2048,
         {},
         0,
         1,
         0,
         0,
         0,
         0,
         2048,
         "[gl] DXTC : not available.",
         0},
        {"prefix of a longer name counts",
         "GL_ARB_multitexture_ext",
         "r",
         2048,
         {},
         0,
         0,
         1,
         0,
         0,
         0,
         2048,
         "[gl] DXTC : not available.",
         0},
        {"s3tc with no formats",
         "GL_EXT_texture_compression_s3tc",
         "r",
         2048,
         {},
         1,
         0,
         0,
         0,
         0,
         0,
         2048,
         "[gl]   - supported DXTC modes (0):",
         0},
        {"formats in the driver's order, DXT1 with alpha ignored",
         "GL_EXT_texture_compression_s3tc",
         "r",
         2048,
         {0x83F1, 0x83F3, 0x8C4C, 0x83F0},
         1,
         0,
         0,
         1,
         0,
         1,
         2048,
         "[gl]   - supported DXTC modes (4): DXT5 DXT1",
         0},
        {"Intel GMA 950 is held to 1024",
         "",
         "Intel GMA 950 rev 3",
         2048,
         {},
         0,
         0,
         0,
         0,
         0,
         0,
         1024,
         "[gl] DXTC : not available.",
         1},
        {"Intel 965/963 counts as GMA 950",
         "",
         "Mobile Intel 965/963 Express",
         4096,
         {},
         0,
         0,
         0,
         0,
         0,
         0,
         1024,
         "[gl] DXTC : not available.",
         1},
        {"Intel GMA X3100",
         "",
         "Intel GMA X3100",
         4096,
         {},
         0,
         0,
         0,
         0,
         0,
         0,
         1024,
         "[gl] DXTC : not available.",
         1},
        {"ATI Radeon 9200",
         "",
         "ATI Radeon 9200 DDR",
         2048,
         {},
         0,
         0,
         0,
         0,
         0,
         0,
         1024,
         "[gl] DXTC : not available.",
         1},
        {"match is case-sensitive",
         "",
         "intel gma 950",
         2048,
         {},
         0,
         0,
         0,
         0,
         0,
         0,
         2048,
         "[gl] DXTC : not available.",
         0},
        {"other renderers keep the driver's size",
         "",
         "llvmpipe",
         16384,
         {},
         0,
         0,
         0,
         0,
         0,
         0,
         16384,
         "[gl] DXTC : not available.",
         0},
    };
    // Driver and mark are reset for each case, so flags, counters and log lines from one case
    // cannot leak into the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_driver = Driver{};
        g_driver.extensions = c.extensions;
        g_driver.renderer = c.renderer;
        g_driver.maxTextureSize = c.maxSize;
        g_driver.formats = c.formats;
        mark = wmtest::LogMark();
        GL_CheckExtensions();
        EXPECT_EQ(GL_Caps.texture_compression, c.compression);
        EXPECT_EQ(GL_Caps.shaders, c.shaders);
        EXPECT_EQ(GL_Caps.multitexture, c.multitexture);
        EXPECT_EQ(GL_Caps.dxt1, c.dxt1);
        EXPECT_EQ(GL_Caps.dxt3, c.dxt3);
        EXPECT_EQ(GL_Caps.dxt5, c.dxt5);
        // Listed chips are cut to 1024 whatever the driver reports (2048 or 4096 here). Any other
        // renderer, or a different letter case, keeps the driver's value, as in the llvmpipe case
        // with 16384.
        EXPECT_EQ(GL_Caps.max_texture_size, c.maxAfter);
        std::vector<std::string> lines = CheckLines();
        ASSERT_FALSE(lines.empty());
        // The DXTC line is always the last line, whether it lists modes or reports them not
        // available.
        EXPECT_EQ(lines.back(), c.dxtLine);
        EXPECT_EQ(wmtest::LogLines("Maximum texture size overridden to 1024.", mark).size(),
                  static_cast<size_t>(c.overrideLines));
        // Without the compression flag the format list must not be queried at all.
        if (!c.compression) {
            EXPECT_EQ(g_driver.formatQueries, 0);
        }
    }
}

// One renderer string that names two chips writes one override line for each. Both set the same
// limit, so the size ends at 1024.
TEST_F(GlCheckTest, OverrideLinesNameTheChip) {
    g_driver.renderer = "Intel GMA X3100 / ATI Radeon 9200";
    g_driver.maxTextureSize = 8192;
    GL_CheckExtensions();
    const std::vector<std::string> overrides = wmtest::LogLines("overridden", mark);
    const std::vector<std::string> expected = {
        "[gl]   - Intel GMA X3100 detected. Maximum texture size overridden to 1024.",
        "[gl]   - ATI Radeon 9200 detected. Maximum texture size overridden to 1024.",
    };
    EXPECT_EQ(overrides, expected);
    EXPECT_EQ(GL_Caps.max_texture_size, 1024);
}

// Each queued error prints one "GL_ERROR:" line with its text. nextError reaching 2 shows both
// codes were consumed.
TEST_F(GlCheckTest, ErrorCheckWritesOneLinePerPendingError) {
    g_driver.errors = {GL_INVALID_ENUM, GL_OUT_OF_MEMORY};
    testing::internal::CaptureStdout();
    GL_CheckErrors();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "GL_ERROR:invalid enumerant\nGL_ERROR:out of memory\n");
    EXPECT_EQ(g_driver.nextError, 2u);

    // The queue is now empty, so a second check prints nothing.
    testing::internal::CaptureStdout();
    GL_CheckErrors();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

// Only the start of the output is pinned. The check must end on its own, so this test finishing at
// all is part of what it shows.
TEST_F(GlCheckTest, ErrorCheckEndsOnADriverThatNeverClears) {
    GL_Application.pglGetError = StuckGetError;
    testing::internal::CaptureStdout();
    GL_CheckErrors();
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(out.empty());
    EXPECT_EQ(out.rfind("GL_ERROR:other\n", 0), 0u);
}

// GL_StubAll must leave no null entry in any of the four tables.
TEST(GlStubs, EveryPointerOfEveryTableIsAimed) {
    GL_StubAll();
    // Treats a table as an array of size / sizeof(void*) pointers, and fails on the first null
    // one.
    auto allSet = [](const void* table, size_t size) {
        const void* const* p = static_cast<const void* const*>(table);
        for (size_t i = 0; i < size / sizeof(void*); ++i)
            if (!p[i]) return false;
        return true;
    };
    EXPECT_TRUE(allSet(&GL_Framework, sizeof GL_Framework));
    EXPECT_TRUE(allSet(&GL_Application, sizeof GL_Application));
    EXPECT_TRUE(allSet(&GLU_Framework, sizeof GLU_Framework));
    EXPECT_TRUE(allSet(&GLU_Application, sizeof GLU_Application));
    // The stand-ins do nothing and answer zero or an empty string.
    GLuint name = 77;
    glGenTextures(1, &name);
    EXPECT_EQ(name, 77u);
    EXPECT_STREQ(reinterpret_cast<const char*>(glGetString(GL_VENDOR)), "");
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_EQ(gluBuild2DMipmaps(GL_TEXTURE_2D, GL_RGBA, 4, 4, GL_RGBA, GL_UNSIGNED_BYTE, nullptr),
              0);
    // The stubbed glGetError answers GL_NO_ERROR at once, so the check prints nothing.
    testing::internal::CaptureStdout();
    GL_CheckErrors();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

// Library names that cannot be found make both unit inits fail with error 200, and both framework
// loads fail too.
TEST(GlLibraries, MissingLibrariesFailTheLoaders) {
    wmtest::StartBase();
    GL_SetLibraryNames("libGL-not-there.so.1", "libGLU-not-there.so.1");
    // Clearing first means the 200 read next can only come from GL_UnitInit.
    errClear();
    EXPECT_EQ(GL_UnitInit(), -1);
    EXPECT_EQ(errGetLastError(), 200);
    EXPECT_EQ(GLU_UnitInit(), -1);
    EXPECT_EQ(errGetLastError(), 200);
    EXPECT_EQ(GL_FrameworkLoad(), -1);
    EXPECT_EQ(GLU_FrameworkLoad(), -1);
    // With no library loaded, no entry point can be resolved.
    EXPECT_EQ(GL_GetProcAddress("glGenBuffersARB"), nullptr);
    // Restores the default names. Only EXPECTs precede this line, so it runs even when a check
    // above fails.
    GL_SetLibraryNames(GL_LIBRARY_NAME, GLU_LIBRARY_NAME);
}

} // namespace
