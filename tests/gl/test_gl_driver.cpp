// The GL binding against the machine's real driver (Mesa's software renderer
// under the test X server): the loaders, the extension check on this driver,
// the extension table, swap control, and libGLU working beside our tables.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>

#include "gl/glx.h"
#include "tests/wm/wm_test_util.h"

namespace {

class GlDriverTest : public ::testing::Test {
  protected:
    void SetUp() override {
        wmtest::StartBase();
        mark = wmtest::LogMark();
        ASSERT_EQ(wmInit(), 0);
        window = wmNewWindow(40, 40, 64, 64);
        ASSERT_NE(window, nullptr);
        ASSERT_EQ(wmShowWindow(window), 0);
    }
    void TearDown() override {
        if (window) wmDeleteWindow(window);
        wmDone();
    }
    WmWindow* window = nullptr;
    size_t mark = 0;
};

TEST_F(GlDriverTest, UnitsFillTheirTablesFromTheLibrary) {
    // wmInit loaded the framework table already.
    EXPECT_NE(GL_Framework.pglClear, nullptr);
    EXPECT_EQ(wmtest::LogLines("[gl_stub]  ! load GL module.", mark).size(), 1u);

    ASSERT_EQ(GL_UnitInit(), 0);
    ASSERT_EQ(GLU_UnitInit(), 0);
    for (void* p : {reinterpret_cast<void*>(GL_Application.pglAccum),
                    reinterpret_cast<void*>(GL_Application.pglViewport),
                    reinterpret_cast<void*>(GL_Application.pglBindTexture),
                    reinterpret_cast<void*>(GLX_Application.pglXGetProcAddressARB),
                    reinterpret_cast<void*>(GLX_Application.pglXMakeCurrent),
                    reinterpret_cast<void*>(GLU_Application.pgluPerspective),
                    reinterpret_cast<void*>(GLU_Application.pgluErrorString),
                    reinterpret_cast<void*>(GLU_Application.pgluGetString)})
        EXPECT_NE(p, nullptr);
    // The application's GLU list leaves out what the demo does not use.
    EXPECT_EQ(GLU_Application.pgluTessNormal, nullptr);
    ASSERT_EQ(GLU_FrameworkLoad(), 0);
    EXPECT_NE(GLU_Framework.pgluTessNormal, nullptr);

    // Calls through the ordinary names reach the driver.
    glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    unsigned char pixel[4] = {};
    glReadPixels(5, 5, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(pixel[2], 255);
    EXPECT_EQ(pixel[0], 0);
}

TEST_F(GlDriverTest, ExtensionCheckOnThisDriver) {
    ASSERT_EQ(GL_UnitInit(), 0);
    ASSERT_EQ(GLU_UnitInit(), 0);
    const std::string extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    const std::string renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    const size_t before = wmtest::LogMark();
    GL_CheckExtensions();

    const std::vector<std::string> lines = wmtest::LogLines("[gl]", before);
    ASSERT_GE(lines.size(), 16u);
    EXPECT_EQ(lines[0], "[gl] --- check extensions:");
    const char* names[] = {"GL_EXT_compiled_vertex_array",
                           "GL_EXT_texture_cube_map",
                           "GL_ARB_multitexture",
                           "GL_ARB_texture_env_combine",
                           "GL_ARB_texture_env_dot3",
                           "GL_ARB_texture_compression",
                           "GL_EXT_texture_filter_anisotropic",
                           "GL_ARB_multisample",
                           "GL_EXT_texture_compression_s3tc",
                           "GL_ARB_shading_language_100",
                           "GL_ARB_fragment_shader",
                           "GL_ARB_vertex_shader"};
    for (size_t i = 0; i < 12; ++i) {
        const bool listed = extensions.find(names[i]) != std::string::npos;
        EXPECT_EQ(lines[i + 1], std::string("[gl] - ") + names[i] +
                                    (listed ? " : available" : " : not available"));
    }
    EXPECT_EQ(lines[13], "[gl] - renderer: " + renderer);
    EXPECT_EQ(lines[14], "[gl] - Maximum texture size : " + std::to_string(maxSize));
    EXPECT_EQ(GL_Caps.max_texture_size, maxSize);
    EXPECT_EQ(GL_Caps.shaders,
              extensions.find("GL_ARB_fragment_shader") != std::string::npos ? 1 : 0);

    // The DXT flags are what the driver lists among its compressed formats.
    const bool s3tc = extensions.find("GL_EXT_texture_compression_s3tc") != std::string::npos;
    EXPECT_EQ(GL_Caps.texture_compression, s3tc ? 1 : 0);
    if (s3tc) {
        GLint n = 0;
        glGetIntegerv(GL_NUM_COMPRESSED_TEXTURE_FORMATS, &n);
        std::vector<GLint> formats(n > 0 ? n : 1);
        glGetIntegerv(GL_COMPRESSED_TEXTURE_FORMATS, formats.data());
        auto has = [&](GLint f) {
            return std::find(formats.begin(), formats.begin() + n, f) != formats.begin() + n;
        };
        EXPECT_EQ(GL_Caps.dxt1, has(0x83F0) ? 1 : 0);
        EXPECT_EQ(GL_Caps.dxt3, has(0x83F2) ? 1 : 0);
        EXPECT_EQ(GL_Caps.dxt5, has(0x83F3) ? 1 : 0);
        EXPECT_EQ(lines[15].rfind("[gl]   - supported DXTC modes (" + std::to_string(n) + "):", 0),
                  0u);
    }

    // The extension table is filled once a context is current, and so are
    // the application table's 1.2-1.4 names.
    EXPECT_NE(glGenBuffersARB, nullptr);
    EXPECT_NE(glUseProgramObjectARB, nullptr);
    EXPECT_NE(glCompressedTexImage2DARB, nullptr);
    EXPECT_NE(glActiveTexture, nullptr);
    EXPECT_NE(glMultiTexCoord2f, nullptr);
    EXPECT_NE(GL_GetProcAddress("glGenBuffersARB"), nullptr);
    GLuint buffer = 0;
    glGenBuffersARB(1, &buffer);
    EXPECT_NE(buffer, 0u);
    glDeleteBuffersARB(1, &buffer);

    // The counterparts of wglSwapIntervalEXT are found; whether the swap
    // interval can be set is what this display's GLX extension list says
    // (the virtual server's software GLX lists none of them).
    EXPECT_NE(GLX_Application.pglXSwapIntervalEXT, nullptr);
    EXPECT_NE(GLX_Application.pglXSwapIntervalMESA, nullptr);
    Display* dpy = glXGetCurrentDisplay();
    ASSERT_NE(dpy, nullptr);
    const std::string glx = glXQueryExtensionsString(dpy, DefaultScreen(dpy));
    const bool swapControl =
        (" " + glx + " ").find(" GLX_EXT_swap_control ") != std::string::npos ||
        (" " + glx + " ").find(" GLX_MESA_swap_control ") != std::string::npos ||
        (" " + glx + " ").find(" GLX_SGI_swap_control ") != std::string::npos;
    EXPECT_EQ(GL_SwapIntervalAvailable(), swapControl ? 1 : 0);
    EXPECT_EQ(GL_SetSwapInterval(1), swapControl ? 0 : -1);

    testing::internal::CaptureStdout();
    GL_CheckErrors();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    glEnable(0xFFFF); // not an enum: GL_INVALID_ENUM
    testing::internal::CaptureStdout();
    GL_CheckErrors();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "GL_ERROR:invalid enumerant\n");
}

TEST_F(GlDriverTest, GluBesideOurTablesCallsTheRealDriver) {
    // libGLU calls GL functions by name; our tables must not be what it
    // binds to. Building mipmaps goes through its internal glTexImage2D calls.
    ASSERT_EQ(GL_LoadAll(), 0);
    EXPECT_EQ(dlsym(RTLD_DEFAULT, "GL_Application"), nullptr);
    EXPECT_EQ(dlsym(RTLD_DEFAULT, "GL_Framework"), nullptr);
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    std::vector<unsigned char> pixels(8 * 8 * 4, 200);
    EXPECT_EQ(
        gluBuild2DMipmaps(GL_TEXTURE_2D, GL_RGBA, 8, 8, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data()),
        0);
    GLint width = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 3, GL_TEXTURE_WIDTH, &width);
    EXPECT_EQ(width, 1);
    EXPECT_STREQ(reinterpret_cast<const char*>(gluErrorString(GL_OUT_OF_MEMORY)), "out of memory");
    glDeleteTextures(1, &texture);
}

} // namespace
