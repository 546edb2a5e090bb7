// The demo's texture cache on the real driver: sharing and reference counts,
// filter modes, scaling to the maximum size, pixel formats (one channel,
// rows of odd length, S3TC blocks), releasing, reloading, the table dump,
// and the fatal ends of a bad file and a full table.
#include <cstring>

#include "tests/layers/layers_test_util.h"

using namespace layerstest;

namespace {

// Each test starts GL and empties the texture table, so entries are indexed from 0 in load order.
// The saved maximum texture size is restored on teardown, so a test may lower it without affecting
// the others.
class Textures : public ::testing::Test {
  protected:
    void SetUp() override {
        StartGL();
        ReleaseAllTextures();
        savedMax = GL_Caps.max_texture_size;
    }
    void TearDown() override {
        GL_Caps.max_texture_size = savedMax;
        ReleaseAllTextures();
    }
    // Writes the bytes into the test's temporary directory and returns the full path, so the
    // loader always reads a real file.
    std::string Put(const std::string& name, const std::string& bytes) {
        WriteFile(dir / name, bytes);
        return dir / name;
    }
    // Binds the texture to GL_TEXTURE_2D before querying, which leaves that texture bound
    // afterwards.
    GLint Param(GLuint texture, GLenum which) {
        glBindTexture(GL_TEXTURE_2D, texture);
        GLint v = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, which, &v);
        return v;
    }
    // A level that was never uploaded reports a width of 0, which is how the tests tell whether
    // mipmaps were built.
    GLint Level(GLuint texture, int level, GLenum which) {
        glBindTexture(GL_TEXTURE_2D, texture);
        GLint v = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, level, which, &v);
        return v;
    }
    // The buffer carries 64 spare bytes of 0xEE, so a driver that writes more than expected stays
    // inside it. Pack alignment 1 keeps rows of odd byte length tight, matching the caller's byte
    // count, before the result is trimmed to that count.
    std::vector<unsigned char> Read(GLuint texture, GLenum format, int bytes) {
        std::vector<unsigned char> out(bytes + 64, 0xEE);
        glBindTexture(GL_TEXTURE_2D, texture);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, 0, format, GL_UNSIGNED_BYTE, out.data());
        out.resize(bytes);
        return out;
    }
    TempDir dir;
    int savedMax = 0;
};

// An 8-bit grey TGA, top row first.
std::string GreyTga(int width, int height, const std::vector<unsigned char>& values) {
    // Follows the TGA header layout: image type 3 is uncompressed greyscale, byte 16 is the bit
    // depth and descriptor 0x20 puts the top row first. Only the low bytes of width and height are
    // written, so both must stay below 256.
    std::string t(18, '\0');
    t[2] = 3;
    t[12] = (char)width;
    t[14] = (char)height;
    t[16] = 8;
    t[17] = 0x20;
    for (unsigned char v : values)
        t += (char)v;
    return t;
}

// Two loads with the same name and mode give the same GL name and a reference count of 2, leaving
// entry 1 untouched. The texture is deleted only when the count reaches zero, and after that the
// name has no bits per pixel.
TEST_F(Textures, SameNameAndModeShareOneTextureUntilTheLastRelease) {
    std::string pic = Put("pic.tga", FlatTga(4, 4, {1, 2, 3}));
    int a = LoadTexture(pic.c_str(), 3);
    int b = LoadTexture(pic.c_str(), 3);
    ASSERT_GT(a, 0);
    EXPECT_EQ(a, b);
    EXPECT_EQ(TextureEntry(0)->refs, 2);
    EXPECT_TRUE(TextureEntry(1)->isfree);

    ReleaseTexture(a);
    EXPECT_TRUE(glIsTexture((GLuint)a));
    EXPECT_EQ(TextureEntry(0)->refs, 1);
    ReleaseTexture(a);
    EXPECT_FALSE(glIsTexture((GLuint)a));
    EXPECT_TRUE(TextureEntry(0)->isfree);
    EXPECT_EQ(TextureBpp(a), 0);

    // The freed entry is taken again by the next new texture.
    int c = LoadTexture(pic.c_str(), 1);
    // Entry 0 is free again, so a load with a different mode still lands there.
    EXPECT_EQ(TextureEntry(0)->glname, c);
}

// Modes 0 to 3 choose nearest or linear filtering, with mipmaps only for 2 and 3. For an 8x8
// image, level 3 is 8 >> 3 = 1 pixel wide when mipmaps exist and 0 otherwise.
TEST_F(Textures, EachModeHasItsOwnTextureAndFilters) {
    std::string pic = Put("pic.tga", FlatTga(8, 8, {1, 2, 3}));
    struct {
        int mode;
        GLint mag, min;
        bool mipmaps;
    } cases[] = {{0, GL_NEAREST, GL_NEAREST, false},
                 {1, GL_LINEAR, GL_LINEAR, false},
                 {2, GL_NEAREST, GL_NEAREST_MIPMAP_NEAREST, true},
                 {3, GL_LINEAR, GL_LINEAR_MIPMAP_LINEAR, true}};
    std::vector<int> names;
    for (auto& c : cases) {
        int t = LoadTexture(pic.c_str(), c.mode);
        ASSERT_GT(t, 0);
        for (int seen : names)
            EXPECT_NE(seen, t) << "mode " << c.mode;
        names.push_back(t);
        EXPECT_EQ(Param(t, GL_TEXTURE_MAG_FILTER), c.mag) << "mode " << c.mode;
        EXPECT_EQ(Param(t, GL_TEXTURE_MIN_FILTER), c.min) << "mode " << c.mode;
        EXPECT_EQ(Level(t, 3, GL_TEXTURE_WIDTH), c.mipmaps ? 1 : 0) << "mode " << c.mode;
    }
}

TEST_F(Textures, ImageLargerThanTheMaximumIsScaledAndLogged) {
    // Lowering the limit to 1024 makes the 2048-wide image too large, so the loader must scale it
    // to 1024x512 and log both sizes.
    GL_Caps.max_texture_size = 1024;
    std::string big = Put("big.tga", Tga(2048, 512, [](int x, int) {
                              return x < 1024 ? RGB{255, 0, 0} : RGB{0, 0, 255};
                          }));
    size_t mark = LogMark();
    int t = LoadTexture(big.c_str(), 1);
    std::string log = LogSince(mark);
    EXPECT_NE(log.find(" - scaling down " + big + "\n   - 2048x512 -> 1024x512\n"),
              std::string::npos)
        << log;
    EXPECT_EQ(Level(t, 0, GL_TEXTURE_WIDTH), 1024);
    EXPECT_EQ(Level(t, 0, GL_TEXTURE_HEIGHT), 512);
    // The picture is squeezed, not cut: both halves are still there.
    std::vector<unsigned char> px = Read(t, GL_RGB, 1024 * 512 * 3);
    // Byte 0 is the red channel of the leftmost pixel, and 1023*3+2 is the blue channel of the
    // last pixel in row 0; each keeps its half's colour.
    EXPECT_EQ(px[0], 255);
    EXPECT_EQ(px[1023 * 3 + 2], 255);

    // An image within the limit is neither scaled nor logged.
    std::string small = Put("small.tga", FlatTga(1024, 4, {9, 9, 9}));
    mark = LogMark();
    t = LoadTexture(small.c_str(), 1);
    EXPECT_EQ(LogSince(mark).find("scaling down"), std::string::npos);
    EXPECT_EQ(Level(t, 0, GL_TEXTURE_WIDTH), 1024);
}

TEST_F(Textures, BitsPerPixelOfTheImage) {
    int rgb = LoadTexture(Put("rgb.tga", FlatTga(2, 2, {1, 2, 3})).c_str(), 1);
    int rgba = LoadTexture(Put("rgba.tga", FlatTga(2, 2, {1, 2, 3}, 32)).c_str(), 1);
    EXPECT_EQ(TextureBpp(rgb), 24);
    EXPECT_EQ(TextureBpp(rgba), 32);
    // A name the table does not hold gives 0 bits per pixel.
    EXPECT_EQ(TextureBpp(rgba + rgb + 1000), 0);
}

TEST_F(Textures, PixelsArriveIntactWhateverTheLayout) {
    // Rows of three pixels are not a multiple of four bytes; one-channel
    // images go up as luminance, so every texel is grey with its own value.
    std::vector<unsigned char> grey = {10, 20, 30, 40, 50, 60};
    // Mode 0 is used, so no mipmaps are built for this 3x2 luminance image.
    int g = LoadTexture(Put("grey.tga", GreyTga(3, 2, grey)).c_str(), 0);
    EXPECT_EQ(TextureBpp(g), 8);
    EXPECT_EQ(Read((GLuint)g, GL_LUMINANCE, 6), grey);

    int rgb = LoadTexture(Put("odd.tga", Tga(3, 2,
                                             [](int x, int y) {
                                                 // The values stay within a byte: x*50 reaches at
                                                 // most 100 and y*100 at most 100.
                                                 return RGB{x * 50, y * 100, 7};
                                             }))
                              .c_str(),
                          1);
    std::vector<unsigned char> px = Read((GLuint)rgb, GL_RGB, 3 * 2 * 3);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            const unsigned char* p = &px[(y * 3 + x) * 3];
            EXPECT_EQ(p[0], x * 50);
            EXPECT_EQ(p[1], y * 100);
            EXPECT_EQ(p[2], 7);
        }
}

// A DXT1 DDS of 8 x 8 pixels with its four mipmap levels, all opaque red.
std::string RedDxt1() {
    // Builds a 128-byte DDS header holding the magic word and header size 124, with a height and
    // width of 8, a linear size of 32 (four 8-byte blocks) and a mipmap count of 4. The data
    // follows one 8-byte block per 4x4 pixels, rounded up: 4 blocks for 8x8 and 1 each for 4x4,
    // 2x2 and 1x1, giving the 7 appended blocks.
    std::string d(128, '\0');
    auto u32 = [&d](int at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            d[at + i] = (char)(v >> (8 * i));
    };
    std::memcpy(&d[0], "DDS ", 4);
    u32(4, 124);
    u32(8, 0x000A1007); // caps, height, width, pixel format, mipmap count, linear size
    u32(12, 8);
    u32(16, 8);
    u32(20, 32);
    u32(28, 4);
    u32(76, 32);
    u32(80, 4);
    std::memcpy(&d[84], "DXT1", 4);
    u32(108, 0x401008);
    const char block[8] = {0x00, (char)0xF8, 0, 0, 0, 0, 0, 0};
    for (int b = 0; b < 4 + 1 + 1 + 1; ++b)
        d.append(block, 8);
    return d;
}

TEST_F(Textures, CompressedImagesGoUpAsTheirBlocks) {
    // The test is skipped when the driver lacks DXT1 support or the compressed-upload entry point.
    if (!GL_Caps.dxt1 || !glCompressedTexImage2DARB) GTEST_SKIP() << "driver without DXT1";
    int t = LoadTexture(Put("red.dds", RedDxt1()).c_str(), 3);
    EXPECT_EQ(Level(t, 0, GL_TEXTURE_COMPRESSED), GL_TRUE);
    EXPECT_EQ(Level(t, 0, GL_TEXTURE_INTERNAL_FORMAT), 0x83F0);
    EXPECT_EQ(Level(t, 3, GL_TEXTURE_WIDTH), 1);
    // The file's four levels set the maximum mip level to 3, and the entry reports 24 bits per
    // pixel.
    EXPECT_EQ(Param(t, GL_TEXTURE_MAX_LEVEL), 3);
    EXPECT_EQ(TextureBpp(t), 24);
    std::vector<unsigned char> px = Read((GLuint)t, GL_RGB, 8 * 8 * 3);
    // The driver widens 5-bit red its own way (248 or 255).
    EXPECT_GE(px[0], 248);
    EXPECT_EQ(px[1], 0);
    EXPECT_GE(px[63 * 3], 248);
}

TEST_F(Textures, ReleaseAllDeletesEverythingAndFreesTheTable) {
    int a = LoadTexture(Put("a.tga", FlatTga(2, 2, {1, 1, 1})).c_str(), 1);
    int b = LoadTexture(Put("b.tga", FlatTga(2, 2, {2, 2, 2})).c_str(), 3);
    ReleaseAllTextures();
    EXPECT_FALSE(glIsTexture((GLuint)a));
    EXPECT_FALSE(glIsTexture((GLuint)b));
    for (int i = 0; i < TEXTURE_TABLE_SIZE; ++i) {
        const txNode* e = TextureEntry(i);
        // After a full release, every entry returns to its initial state: free, not uploaded, no
        // references, mode 3 and the name "empty".
        ASSERT_TRUE(e->isfree && !e->uploaded && e->refs == 0 && e->mode == 3 &&
                    std::strcmp(e->name, "empty") == 0)
            << "entry " << i;
    }
}

TEST_F(Textures, ReloadMakesEveryTextureAgainFromItsFile) {
    std::string a = Put("a.tga", FlatTga(2, 2, {10, 20, 30}));
    std::string b = Put("b.tga", FlatTga(2, 2, {1, 1, 1}));
    int ta = LoadTexture(a.c_str(), 1);
    int tb = LoadTexture(b.c_str(), 1);
    WriteFile(a, FlatTga(2, 2, {40, 50, 60}));
    std::remove(b.c_str());

    size_t mark = LogMark();
    // Each texture is rebuilt from its file in table order. The file of entry 1 has been removed,
    // so its reload logs the loader error and entry 1 keeps its old GL texture, while entry 0
    // picks up the rewritten pixels.
    ReloadAllTextures();
    EXPECT_NE(LogSince(mark).find("Error occoured ! Texture Loader Error. (NIL RETURN VALUE)\n"),
              std::string::npos);
    const txNode* ea = TextureEntry(0);
    const txNode* eb = TextureEntry(1);
    EXPECT_TRUE(ea->uploaded);
    std::vector<unsigned char> px = Read((GLuint)ea->glname, GL_RGB, 3);
    EXPECT_EQ(px, (std::vector<unsigned char>{40, 50, 60}));
    EXPECT_EQ(eb->glname, tb); // its file is gone: the old texture stays
    EXPECT_TRUE(glIsTexture((GLuint)tb));
    EXPECT_EQ(ea->refs, 1);
    EXPECT_GT(ta, 0);
}

TEST_F(Textures, DumpWritesTheBannerAndOneLinePerTakenEntry) {
    std::string out = dir / "dump.txt";
    // With an empty table, the dump holds only the banner and a blank line.
    DumpTextures(out.c_str());
    EXPECT_EQ(ReadFile(out), "zelta!kolbrand texture management system\n \n");

    std::string pic = Put("pic.tga", FlatTga(2, 2, {1, 1, 1}));
    int t = LoadTexture(pic.c_str(), 3);
    LoadTexture(pic.c_str(), 3);
    int u = LoadTexture(pic.c_str(), 0);
    DumpTextures(out.c_str());
    // Each taken entry writes one line with its path, GL name, upload state, mode and request
    // count. The shared mode-3 entry counts two requests.
    EXPECT_EQ(ReadFile(out),
              "zelta!kolbrand texture management system\n \n" + pic +
                  " OpenGL ref.:" + std::to_string(t) + " uploaded:TRUE type:3 reqs.:2\n" + pic +
                  " OpenGL ref.:" + std::to_string(u) + " uploaded:TRUE type:0 reqs.:1\n");
}

TEST_F(Textures, FileThatIsNoImageEndsThroughTheErrorBox) {
    std::string junk = Put("junk.tga", "no image here");
    // A file that is not an image ends the process with exit code 1. The regex escapes "." and "("
    // so that they match literally.
    EXPECT_EXIT(LoadTexture(junk.c_str(), 3), ::testing::ExitedWithCode(1),
                "Error occoured ! Texture Loader Error\\. \\( .*junk\\.tga \\)");
}

TEST_F(Textures, FullTableEndsWithAClearMessageInsteadOfSearching) {
    // The key is (name, mode): one file under 1001 modes fills the table.
    std::string pic = Put("pic.tga", FlatTga(1, 1, {1, 1, 1}));
    // Each mode is a new key, so each load takes the next free entry; mode m therefore lands in
    // entry m.
    for (int mode = 0; mode < TEXTURE_TABLE_SIZE; ++mode)
        ASSERT_GT(LoadTexture(pic.c_str(), mode), 0) << mode;
    // An existing key is still found when the table is full and returns that entry's GL name. Only
    // the new key after it exits with code 1.
    EXPECT_EQ(LoadTexture(pic.c_str(), 500), TextureEntry(500)->glname); // still shared
    EXPECT_EXIT(LoadTexture(pic.c_str(), TEXTURE_TABLE_SIZE), ::testing::ExitedWithCode(1),
                "Error occoured ! Texture table full\\. \\( .*pic\\.tga \\)");
}

} // namespace
