// The texture manager on the real driver through the framework's GL table:
// sharing by name, the failed load, filter modes, adopted and replaced
// images, pixel layouts (luminance, palette, odd rows), S3TC levels,
// removal and shut-down. The manager runs verbose ("debug-tm") so the tests
// can count uploads in the log.
#define VARLINGS_GL_FRAMEWORK
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "base/sys.h"
#include "gl/gl.h"
#include "tl/tl.h"
#include "tests/common/process_log.h"
#include "tests/common/texture_util.h"
#include "tm/tm.h"
#include "wm/wm.h"

namespace {

using testcommon::RedDxt1;
using testcommon::TexLevel;
using testcommon::TexParam;
using testcommon::TexTexels;

// The process id keeps each test process on its own log, e.g. "/tmp/varlings-tm-test-4242.log".
// The static string fixes one path for the whole run, so Mark and Since read the same file that
// SYS_BaseInit was told to write.
std::string LogPath() {
    static std::string path = "/tmp/varlings-tm-test-" + std::to_string(getpid()) + ".log";
    return path;
}

// Each search restarts one character past the last hit, so overlapping matches are counted: "aaa"
// holds "aa" twice. The result is 0 when there is no hit.
int Count(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        n++;
    return n;
}

// One window and one GL context serve the whole suite. TearDown calls tmDone after every test, so
// each test starts with no nodes, and names such as "pic.tga" or "canvas" never meet a node left
// by another test.
class TextureManager : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // The log starts empty, so the offsets Mark returns count only what this run appended.
        std::remove(LogPath().c_str());
        // The words and argv are static because argv holds pointers into the strings' buffers, and
        // those must stay valid after this call. "-debug-tm" makes the manager log the upload,
        // new-node and cache lines the tests count.
        static std::vector<std::string> words = {"tm-test", "-v", "-debug-log", LogPath(),
                                                 "-debug-tm"};
        static std::vector<char*> argv;
        for (std::string& w : words)
            argv.push_back(w.data());
        SYS_CPU_t* cpu = nullptr;
        SYS_BaseInit(nullptr, (int)argv.size(), argv.data(), &cpu);
        txInit(nullptr);
        txOptions(TX_OPT_ORDER, 1);
        ASSERT_EQ(wmInit(), 0);
        // The window is made and shown before GL_LoadAll and tmInit run, so both find the window's
        // context in place.
        window = wmNewWindow(0, 0, 64, 64);
        ASSERT_NE(window, nullptr);
        ASSERT_EQ(wmShowWindow(window), 0);
        ASSERT_EQ(GL_LoadAll(), 0);
        ASSERT_EQ(tmInit(), 0);
    }
    static void TearDownTestSuite() {
        tmDone();
        wmDeleteWindow(window);
        wmDone();
    }
    void TearDown() override { tmDone(); }
    // Writes the bytes into this test's temporary directory and returns the full path. That path
    // is also the name the manager keys its node by and prints in its log lines.
    std::string Put(const std::string& name, const std::string& bytes) {
        EXPECT_TRUE(testcommon::WriteFile(dir / name, bytes));
        return dir / name;
    }
    // The log's size in bytes serves as an offset. Since returns only the text appended after it,
    // so a test sees just the lines its own calls wrote.
    size_t Mark() { return testcommon::ReadFile(LogPath()).size(); }
    std::string Since(size_t mark) { return testcommon::ReadSince(LogPath(), mark); }
    static WmWindow* window;
    testcommon::TempDir dir{"varlings-tm"};
};
WmWindow* TextureManager::window = nullptr;

// A 24-bit TGA of one colour (B,G,R stored), top row first.
std::string Tga(int width, int height, unsigned char r, unsigned char g, unsigned char b) {
    // Builds the 18-byte header with zeros except: image type 2, the low bytes of width and
    // height, 24 bits a pixel, and descriptor bit 0x20 for the top row first. Only the low byte of
    // each size is written, so sizes must stay below 256.
    std::string t(18, '\0');
    t[2] = 2;
    t[12] = (char)width;
    t[14] = (char)height;
    t[16] = 24;
    t[17] = 0x20;
    // For example, Tga(4, 4, 1, 2, 3) gives 18 + 16 × 3 = 66 bytes, each pixel stored as 3, 2, 1.
    for (int i = 0; i < width * height; ++i) {
        t += (char)b;
        t += (char)g;
        t += (char)r;
    }
    return t;
}

// An image record made in memory: kind as txCreateDummy, bytes as given.
txBitmap* Image(int kind, int width, int height, const std::vector<unsigned char>& bytes) {
    // The caller's bytes must match the size txCreateDummy gives the first plane. For example,
    // kind 3 at 3x2 takes the 6 bytes of the grey case.
    txBitmap* image = txCreateDummy(kind, width, height);
    EXPECT_EQ(image->size[0], bytes.size());
    std::memcpy(image->data[0], bytes.data(), bytes.size());
    return image;
}

TEST_F(TextureManager, SameNameTwiceIsOneTextureUploadedOnce) {
    std::string pic = Put("pic.tga", Tga(4, 4, 1, 2, 3));
    size_t mark = Mark();
    int a = tmLoad(pic.c_str(), TM_FILTER_LINEAR);
    int b = tmLoad(pic.c_str(), TM_FILTER_TRILINEAR); // the mode of a later request is ignored
    ASSERT_GT(a, 0);
    EXPECT_EQ(a, b);
    // Each line appears once: one upload and one new node from the first call, one cache hit from
    // the second.
    std::string log = Since(mark);
    EXPECT_EQ(Count(log, "Upload texture: " + pic + "\n"), 1) << log;
    EXPECT_EQ(Count(log, "  ! New node: " + pic + "\n"), 1) << log;
    EXPECT_EQ(Count(log, "Load texture from cache: " + pic + "\n"), 1) << log;
    tmNode* node = tmFind(pic.c_str());
    ASSERT_NE(node, nullptr);
    // Two loads give a count of 2, and the node keeps the first request's linear mode, which the
    // min filter confirms.
    EXPECT_EQ(node->count, 2);
    EXPECT_EQ(node->mode, 1);
    EXPECT_EQ(TexParam((GLuint)a, GL_TEXTURE_MIN_FILTER), GL_LINEAR);
    GLint bound = 0;
    // Unbinding first shows that a load served from the cache binds the texture again, not only
    // the first upload.
    glBindTexture(GL_TEXTURE_2D, 0);
    tmLoad(pic.c_str(), TM_FILTER_LINEAR);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(bound, a);
}

TEST_F(TextureManager, MissingFileLeavesNoNode) {
    std::string name = dir / "nothere.tga";
    size_t mark = Mark();
    // A failed load returns -1 and leaves no node behind. Every later lookup by that name then
    // fails with the code an unknown name gives.
    EXPECT_EQ(tmLoad(name.c_str(), TM_FILTER_LINEAR), -1);
    EXPECT_EQ(errGetLastError(), 1005);
    EXPECT_NE(Since(mark).find("[TM]["), std::string::npos);
    EXPECT_NE(Since(mark).find("  ! texture loading error: "), std::string::npos);
    EXPECT_EQ(tmGetTexture(name.c_str()), -1);
    EXPECT_EQ(errGetLastError(), 14);
    EXPECT_EQ(tmGetBitmap(name.c_str()), nullptr);
    EXPECT_EQ(errGetLastError(), 14);
    // tmReload, tmUnload and tmBind share one int(const char*) signature, so one loop checks each
    // of them.
    for (auto call : {tmReload, tmUnload, tmBind}) {
        EXPECT_EQ(call(name.c_str()), -1);
        EXPECT_EQ(errGetLastError(), 14);
    }
}

TEST_F(TextureManager, FilterModesAndClampedWrapping) {
    // kFilterModes pairs each mode with its expected filters and whether it builds mipmaps. An 8x8
    // texture shrinks 8, 4, 2, 1, so level 3 has width 1 with mipmaps and width 0 without.
    for (const auto& c : testcommon::kFilterModes) {
        std::string name = "mode" + std::to_string(c.mode);
        // Each mode gets its own name, so every pass makes a new node instead of hitting the
        // cache.
        GLuint t = (GLuint)tmLoadFromBitmap(name.c_str(), txCreateDummy(1, 8, 8), c.mode);
        EXPECT_EQ(TexParam(t, GL_TEXTURE_MAG_FILTER), c.mag) << name;
        EXPECT_EQ(TexParam(t, GL_TEXTURE_MIN_FILTER), c.min) << name;
        EXPECT_EQ(TexParam(t, GL_TEXTURE_WRAP_S), GL_CLAMP) << name;
        EXPECT_EQ(TexParam(t, GL_TEXTURE_WRAP_T), GL_CLAMP) << name;
        EXPECT_EQ(TexLevel(t, 3, GL_TEXTURE_WIDTH), c.mipmaps ? 1 : 0) << name;
    }
}

TEST_F(TextureManager, PixelLayouts) {
    // Three-pixel rows are no multiple of four bytes; each texel must keep
    // its own value.
    std::vector<unsigned char> grey = {10, 20, 30, 40, 50, 60};
    GLuint g = (GLuint)tmLoadFromBitmap("grey", Image(3, 3, 2, grey), TM_FILTER_NEAREST);
    EXPECT_EQ(TexTexels(g, GL_LUMINANCE, 6), grey);

    // Kind 1 holds R,G,B; the manager's rule uploads subtype 1 as B,G,R.
    std::vector<unsigned char> bgr = {1,  2,  3,  4,  5,  6,  7,  8,  9,
                                      10, 11, 12, 13, 14, 15, 16, 17, 18};
    GLuint c = (GLuint)tmLoadFromBitmap("bgr", Image(1, 3, 2, bgr), TM_FILTER_NEAREST);
    std::vector<unsigned char> asBgr = TexTexels(c, GL_BGR, 18);
    EXPECT_EQ(asBgr, bgr);

    std::vector<unsigned char> rgba(2 * 2 * 4);
    for (size_t i = 0; i < rgba.size(); ++i)
        rgba[i] = (unsigned char)(i * 9);
    // The 2x2 RGBA rows are 8 bytes, and the values i × 9 run from 0 to 135, so every byte is
    // distinct.
    GLuint a = (GLuint)tmLoadFromBitmap("rgba", Image(2, 2, 2, rgba), TM_FILTER_LINEAR);
    EXPECT_EQ(TexTexels(a, GL_RGBA, 16), rgba);

    // Palette indices go up as the palette's colours (R,G,B for type 1).
    txBitmap* indexed = Image(3, 2, 1, {0, 1});
    // The type, subtype and palette are set by hand after creation so the manager sees an indexed
    // image. The palette holds four bytes per entry and the fourth is not uploaded: index 0 gives
    // 200, 100, 50 and index 1 gives 5, 6, 7.
    indexed->type = TX_TYPE_RGB;
    indexed->subtype = 4;
    indexed->palette = (uint8_t*)SYS_MemGet(1024, "test palette");
    const unsigned char entries[8] = {200, 100, 50, 0, 5, 6, 7, 0};
    std::memcpy(indexed->palette, entries, 8);
    GLuint p = (GLuint)tmLoadFromBitmap("indexed", indexed, TM_FILTER_NEAREST);
    EXPECT_EQ(TexTexels(p, GL_RGB, 6), (std::vector<unsigned char>{200, 100, 50, 5, 6, 7}));
}

TEST_F(TextureManager, AdoptedImagesAreReplacedAndUploadedAgain) {
    GLuint first = (GLuint)tmLoadFromBitmap("canvas", Image(1, 1, 1, {1, 2, 3}), TM_FILTER_NEAREST);
    EXPECT_EQ(TexTexels(first, GL_BGR, 3), (std::vector<unsigned char>{1, 2, 3}));

    // The same name with a new image: the node takes it and uploads it.
    GLuint second =
        (GLuint)tmLoadFromBitmap("canvas", Image(1, 1, 1, {4, 5, 6}), TM_FILTER_NEAREST);
    EXPECT_EQ(TexTexels(second, GL_BGR, 3), (std::vector<unsigned char>{4, 5, 6}));
    // The count is 2 after two loads under one name, even though the second load brought a new
    // image.
    EXPECT_EQ(tmFind("canvas")->count, 2);

    txBitmap* replacement = Image(1, 1, 1, {7, 8, 9});
    // tmReloadFromBitmap keeps the pointer it is given, so tmGetBitmap returns that very record.
    EXPECT_EQ(tmReloadFromBitmap("canvas", replacement), 0);
    EXPECT_EQ(tmGetBitmap("canvas"), replacement);
    GLuint third = (GLuint)tmGetTexture("canvas");
    EXPECT_EQ(TexTexels(third, GL_BGR, 3), (std::vector<unsigned char>{7, 8, 9}));

    // A re-upload after the texture was lost makes it from the kept image.
    glDeleteTextures(1, &third);
    EXPECT_EQ(tmReload("canvas"), 0);
    GLuint fourth = (GLuint)tmGetTexture("canvas");
    EXPECT_TRUE(glIsTexture(fourth));
    EXPECT_EQ(TexTexels(fourth, GL_BGR, 3), (std::vector<unsigned char>{7, 8, 9}));
    EXPECT_EQ(tmFind("canvas")->uploaded, 1);
}

TEST_F(TextureManager, UnloadRemovesANameLoadedTwice) {
    std::string pic = Put("pic.tga", Tga(2, 2, 9, 9, 9));
    GLuint t = (GLuint)tmLoad(pic.c_str(), TM_FILTER_NEAREST);
    tmLoad(pic.c_str(), TM_FILTER_NEAREST);
    // One unload removes the node even though its count was 2, and it deletes the texture too.
    EXPECT_EQ(tmUnload(pic.c_str()), 0);
    EXPECT_FALSE(glIsTexture(t));
    EXPECT_EQ(tmFind(pic.c_str()), nullptr);
    // tmFind on a removed name sets the same error code as the other lookups.
    EXPECT_EQ(errGetLastError(), 14);
    // Loading it again makes a new node.
    EXPECT_GT(tmLoad(pic.c_str(), TM_FILTER_NEAREST), 0);
    EXPECT_EQ(tmFind(pic.c_str())->count, 1);
}

TEST_F(TextureManager, BindSelectsTheTexture) {
    GLuint t = (GLuint)tmLoadFromBitmap("bound", txCreateDummy(1, 2, 2), TM_FILTER_NEAREST);
    // Unbinding and disabling texturing first shows that tmBind both binds the texture and enables
    // GL_TEXTURE_2D.
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_TEXTURE_2D);
    EXPECT_EQ(tmBind("bound"), 0);
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ((GLuint)bound, t);
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
}

TEST_F(TextureManager, CompressedImageIsUploadedLevelByLevel) {
    if (!GL_Caps.dxt1) GTEST_SKIP() << "driver without DXT1";
    // TX_DXT1 is on only around this load. It is switched off before the first assertion, so a
    // failure cannot leave it on for later tests.
    txOptions(TX_DXT1, 1);
    std::string dds = Put("red.dds", RedDxt1());
    size_t mark = Mark();
    GLuint t = (GLuint)tmLoad(dds.c_str(), TM_FILTER_TRILINEAR);
    txOptions(TX_DXT1, 0);
    ASSERT_EQ(tmGetBitmap(dds.c_str())->type, TX_TYPE_S3TC);
    EXPECT_EQ(TexLevel(t, 0, GL_TEXTURE_INTERNAL_FORMAT), 0x83F0);
    EXPECT_EQ(TexLevel(t, 0, GL_TEXTURE_COMPRESSED), GL_TRUE);
    // The 8x8 image keeps its levels down to 1x1 at level 3, which matches the maximum level of 3.
    EXPECT_EQ(TexLevel(t, 3, GL_TEXTURE_WIDTH), 1);
    EXPECT_EQ(TexParam(t, GL_TEXTURE_MAX_LEVEL), 3);
    EXPECT_EQ(Since(mark).find("Texture upload error"), std::string::npos);
    // The texture is read back as 8x8 RGB; the first texel must be almost full red with no green.
    std::vector<unsigned char> px = TexTexels(t, GL_RGB, 8 * 8 * 3);
    EXPECT_GE(px[0], 248);
    EXPECT_EQ(px[1], 0);
}

TEST_F(TextureManager, DoneDeletesEveryTextureAndNode) {
    GLuint a = (GLuint)tmLoadFromBitmap("a", txCreateDummy(1, 2, 2), TM_FILTER_NEAREST);
    GLuint b = (GLuint)tmLoadFromBitmap("b", txCreateDummy(1, 2, 2), TM_FILTER_NEAREST);
    size_t mark = Mark();
    tmDone();
    std::string log = Since(mark);
    EXPECT_NE(log.find("Delete all loaded textures:\n"), std::string::npos) << log;
    // tmDone lists each node it deletes by name in quotes under the heading line.
    EXPECT_NE(log.find(" - 'a'\n"), std::string::npos) << log;
    EXPECT_FALSE(glIsTexture(a));
    EXPECT_FALSE(glIsTexture(b));
    EXPECT_EQ(tmFind("a"), nullptr);
    // A fresh mark covers only the second tmDone.
    mark = Mark();
    tmDone(); // nothing left: nothing logged
    EXPECT_EQ(Since(mark), "");
}

} // namespace
