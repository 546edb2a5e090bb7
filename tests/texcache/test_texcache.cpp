// The texture cache on the real driver: sharing and reference counts,
// filter modes, scaling to the maximum size, pixel formats (one channel,
// rows of odd length, S3TC blocks), releasing, reloading, the table dump,
// and the fatal ends of a bad file and a full table.
#include <cstring>

#include "tests/common/texture_util.h"
#include "tests/layers/layers_test_util.h"

using namespace layerstest;
using testcommon::RedDxt1;
using testcommon::TexLevel;
using testcommon::TexParam;
using testcommon::TexTexels;

namespace {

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
    std::string Put(const std::string& name, const std::string& bytes) {
        WriteFile(dir / name, bytes);
        return dir / name;
    }
    TempDir dir;
    int savedMax = 0;
};

// An 8-bit grey TGA, top row first.
std::string GreyTga(int width, int height, const std::vector<unsigned char>& values) {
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

TEST_F(Textures, SameNameAndModeShareOneTextureUntilTheLastRelease) {
    std::string pic = Put("pic.tga", FlatTga(4, 4, {1, 2, 3}));
    int a = LoadTexture(pic.c_str(), TM_FILTER_TRILINEAR);
    int b = LoadTexture(pic.c_str(), TM_FILTER_TRILINEAR);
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
    int c = LoadTexture(pic.c_str(), TM_FILTER_LINEAR);
    EXPECT_EQ(TextureEntry(0)->glname, c);
}

TEST_F(Textures, EveryUploadHasASerialNoOtherUploadHad) {
    // Whoever keeps facts about a texture's pixels tells a texture made
    // again from the one it looked at by this number, whatever GL name the
    // new one gets.
    std::string a = Put("a.tga", FlatTga(2, 2, {10, 20, 30}));
    std::string b = Put("b.tga", FlatTga(2, 2, {1, 1, 1}));
    const int ta = LoadTexture(a.c_str(), TM_FILTER_LINEAR);
    const uint32_t first = TextureSerial(ta);
    EXPECT_NE(first, 0u);
    EXPECT_EQ(LoadTexture(a.c_str(), TM_FILTER_LINEAR), ta);
    EXPECT_EQ(TextureSerial(ta), first); // shared, not made again
    const int tb = LoadTexture(b.c_str(), TM_FILTER_LINEAR);
    EXPECT_NE(TextureSerial(tb), 0u);
    EXPECT_NE(TextureSerial(tb), first);
    EXPECT_EQ(TextureSerial(0), 0u);

    ReloadAllTextures();
    const int again = TextureEntry(0)->glname;
    EXPECT_NE(TextureSerial(again), 0u);
    EXPECT_NE(TextureSerial(again), first);
    ReleaseTexture(again);
    ReleaseTexture(again);
    EXPECT_EQ(TextureSerial(again), 0u); // deleted: the cache holds nothing of it
}

TEST_F(Textures, EachModeHasItsOwnTextureAndFilters) {
    std::string pic = Put("pic.tga", FlatTga(8, 8, {1, 2, 3}));
    std::vector<int> names;
    for (const auto& c : testcommon::kFilterModes) {
        int t = LoadTexture(pic.c_str(), c.mode);
        ASSERT_GT(t, 0);
        for (int seen : names)
            EXPECT_NE(seen, t) << "mode " << c.mode;
        names.push_back(t);
        EXPECT_EQ(TexParam(t, GL_TEXTURE_MAG_FILTER), c.mag) << "mode " << c.mode;
        EXPECT_EQ(TexParam(t, GL_TEXTURE_MIN_FILTER), c.min) << "mode " << c.mode;
        EXPECT_EQ(TexLevel(t, 3, GL_TEXTURE_WIDTH), c.mipmaps ? 1 : 0) << "mode " << c.mode;
    }
}

// A GLU without gluBuild2DMipmaps leaves the mipmaps to the driver instead of
// calling through a null pointer.
TEST_F(Textures, MipmapsWithoutGluAreBuiltByTheDriver) {
    std::string pic = Put("pic.tga", FlatTga(8, 8, {200, 100, 50}));
    auto* saved = GLU_TABLE.pgluBuild2DMipmaps;
    GLU_TABLE.pgluBuild2DMipmaps = nullptr;
    int t = LoadTexture(pic.c_str(), TM_FILTER_TRILINEAR);
    GLU_TABLE.pgluBuild2DMipmaps = saved;
    ASSERT_GT(t, 0);
    EXPECT_EQ(TexParam(t, GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_LINEAR);
    EXPECT_EQ(TexLevel(t, 3, GL_TEXTURE_WIDTH), 1);
    std::vector<unsigned char> smallest(3, 0);
    glGetTexImage(GL_TEXTURE_2D, 3, GL_RGB, GL_UNSIGNED_BYTE, smallest.data());
    EXPECT_EQ(smallest, (std::vector<unsigned char>{200, 100, 50}));
}

TEST_F(Textures, ImageLargerThanTheMaximumIsScaledAndLogged) {
    GL_Caps.max_texture_size = 1024;
    std::string big = Put("big.tga", Tga(2048, 512, [](int x, int) {
                              return x < 1024 ? RGB{255, 0, 0} : RGB{0, 0, 255};
                          }));
    size_t mark = LogMark();
    int t = LoadTexture(big.c_str(), TM_FILTER_LINEAR);
    std::string log = LogSince(mark);
    EXPECT_NE(log.find(" - scaling down " + big + "\n   - 2048x512 -> 1024x512\n"),
              std::string::npos)
        << log;
    EXPECT_EQ(TexLevel(t, 0, GL_TEXTURE_WIDTH), 1024);
    EXPECT_EQ(TexLevel(t, 0, GL_TEXTURE_HEIGHT), 512);
    // The picture is squeezed, not cut: both halves are still there.
    std::vector<unsigned char> px = TexTexels(t, GL_RGB, 1024 * 512 * 3);
    EXPECT_EQ(px[0], 255);
    EXPECT_EQ(px[1023 * 3 + 2], 255);

    // An image within the limit is neither scaled nor logged.
    std::string small = Put("small.tga", FlatTga(1024, 4, {9, 9, 9}));
    mark = LogMark();
    t = LoadTexture(small.c_str(), TM_FILTER_LINEAR);
    EXPECT_EQ(LogSince(mark).find("scaling down"), std::string::npos);
    EXPECT_EQ(TexLevel(t, 0, GL_TEXTURE_WIDTH), 1024);
}

TEST_F(Textures, BitsPerPixelOfTheImage) {
    int rgb = LoadTexture(Put("rgb.tga", FlatTga(2, 2, {1, 2, 3})).c_str(), TM_FILTER_LINEAR);
    int rgba = LoadTexture(Put("rgba.tga", FlatTga(2, 2, {1, 2, 3}, 32)).c_str(), TM_FILTER_LINEAR);
    EXPECT_EQ(TextureBpp(rgb), 24);
    EXPECT_EQ(TextureBpp(rgba), 32);
    EXPECT_EQ(TextureBpp(rgba + rgb + 1000), 0);
}

TEST_F(Textures, PixelsArriveIntactWhateverTheLayout) {
    // Rows of three pixels are not a multiple of four bytes; one-channel
    // images go up as luminance, so every texel is grey with its own value.
    std::vector<unsigned char> grey = {10, 20, 30, 40, 50, 60};
    int g = LoadTexture(Put("grey.tga", GreyTga(3, 2, grey)).c_str(), TM_FILTER_NEAREST);
    EXPECT_EQ(TextureBpp(g), 8);
    EXPECT_EQ(TexTexels((GLuint)g, GL_LUMINANCE, 6), grey);

    int rgb = LoadTexture(Put("odd.tga", Tga(3, 2,
                                             [](int x, int y) {
                                                 return RGB{x * 50, y * 100, 7};
                                             }))
                              .c_str(),
                          1);
    std::vector<unsigned char> px = TexTexels((GLuint)rgb, GL_RGB, 3 * 2 * 3);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            const unsigned char* p = &px[(y * 3 + x) * 3];
            EXPECT_EQ(p[0], x * 50);
            EXPECT_EQ(p[1], y * 100);
            EXPECT_EQ(p[2], 7);
        }
}

TEST_F(Textures, CompressedImagesGoUpAsTheirBlocks) {
    if (!GL_Caps.dxt1 || !glCompressedTexImage2DARB) GTEST_SKIP() << "driver without DXT1";
    int t = LoadTexture(Put("red.dds", RedDxt1()).c_str(), TM_FILTER_TRILINEAR);
    EXPECT_EQ(TexLevel(t, 0, GL_TEXTURE_COMPRESSED), GL_TRUE);
    EXPECT_EQ(TexLevel(t, 0, GL_TEXTURE_INTERNAL_FORMAT), 0x83F0);
    EXPECT_EQ(TexLevel(t, 3, GL_TEXTURE_WIDTH), 1);
    EXPECT_EQ(TexParam(t, GL_TEXTURE_MAX_LEVEL), 3);
    EXPECT_EQ(TextureBpp(t), 24);
    std::vector<unsigned char> px = TexTexels((GLuint)t, GL_RGB, 8 * 8 * 3);
    // The driver widens 5-bit red its own way (248 or 255).
    EXPECT_GE(px[0], 248);
    EXPECT_EQ(px[1], 0);
    EXPECT_GE(px[63 * 3], 248);
}

TEST_F(Textures, ReleaseAllDeletesEverythingAndFreesTheTable) {
    int a = LoadTexture(Put("a.tga", FlatTga(2, 2, {1, 1, 1})).c_str(), TM_FILTER_LINEAR);
    int b = LoadTexture(Put("b.tga", FlatTga(2, 2, {2, 2, 2})).c_str(), TM_FILTER_TRILINEAR);
    ReleaseAllTextures();
    EXPECT_FALSE(glIsTexture((GLuint)a));
    EXPECT_FALSE(glIsTexture((GLuint)b));
    for (int i = 0; i < TEXTURE_TABLE_SIZE; ++i) {
        const txNode* e = TextureEntry(i);
        ASSERT_TRUE(e->isfree && !e->uploaded && e->refs == 0 && e->mode == 3 &&
                    std::strcmp(e->name, "empty") == 0)
            << "entry " << i;
    }
}

TEST_F(Textures, ReloadMakesEveryTextureAgainFromItsFile) {
    std::string a = Put("a.tga", FlatTga(2, 2, {10, 20, 30}));
    std::string b = Put("b.tga", FlatTga(2, 2, {1, 1, 1}));
    int ta = LoadTexture(a.c_str(), TM_FILTER_LINEAR);
    int tb = LoadTexture(b.c_str(), TM_FILTER_LINEAR);
    WriteFile(a, FlatTga(2, 2, {40, 50, 60}));
    std::remove(b.c_str());

    size_t mark = LogMark();
    ReloadAllTextures();
    EXPECT_NE(LogSince(mark).find("Error occoured ! Texture Loader Error. (NIL RETURN VALUE)\n"),
              std::string::npos);
    const txNode* ea = TextureEntry(0);
    const txNode* eb = TextureEntry(1);
    EXPECT_TRUE(ea->uploaded);
    std::vector<unsigned char> px = TexTexels((GLuint)ea->glname, GL_RGB, 3);
    EXPECT_EQ(px, (std::vector<unsigned char>{40, 50, 60}));
    EXPECT_EQ(eb->glname, tb); // its file is gone: the old texture stays
    EXPECT_TRUE(glIsTexture((GLuint)tb));
    EXPECT_EQ(ea->refs, 1);
    EXPECT_GT(ta, 0);
}

TEST_F(Textures, DumpWritesTheBannerAndOneLinePerTakenEntry) {
    std::string out = dir / "dump.txt";
    DumpTextures(out.c_str());
    EXPECT_EQ(ReadFile(out), "zelta!kolbrand texture management system\n \n");

    std::string pic = Put("pic.tga", FlatTga(2, 2, {1, 1, 1}));
    int t = LoadTexture(pic.c_str(), TM_FILTER_TRILINEAR);
    LoadTexture(pic.c_str(), TM_FILTER_TRILINEAR);
    int u = LoadTexture(pic.c_str(), TM_FILTER_NEAREST);
    DumpTextures(out.c_str());
    EXPECT_EQ(ReadFile(out),
              "zelta!kolbrand texture management system\n \n" + pic +
                  " OpenGL ref.:" + std::to_string(t) + " uploaded:TRUE type:3 reqs.:2\n" + pic +
                  " OpenGL ref.:" + std::to_string(u) + " uploaded:TRUE type:0 reqs.:1\n");
}

TEST_F(Textures, FileThatIsNoImageEndsThroughTheErrorBox) {
    std::string junk = Put("junk.tga", "no image here");
    EXPECT_EXIT(LoadTexture(junk.c_str(), TM_FILTER_TRILINEAR), ::testing::ExitedWithCode(1),
                "Error occoured ! Texture Loader Error\\. \\( .*junk\\.tga \\)\n"
                "format not recognised \\(the loader reads TGA");
    // A missing file says so on the line after the design's message.
    EXPECT_EXIT(LoadTexture((junk + ".gone").c_str(), TM_FILTER_TRILINEAR),
                ::testing::ExitedWithCode(1),
                "Error occoured ! Texture Loader Error\\. \\( .*junk\\.tga\\.gone \\)\n"
                "the file is not there");
}

TEST_F(Textures, FullTableEndsWithAClearMessageInsteadOfSearching) {
    // The key is (name, mode): one file under 1001 modes fills the table.
    std::string pic = Put("pic.tga", FlatTga(1, 1, {1, 1, 1}));
    for (int mode = 0; mode < TEXTURE_TABLE_SIZE; ++mode)
        ASSERT_GT(LoadTexture(pic.c_str(), mode), 0) << mode;
    EXPECT_EQ(LoadTexture(pic.c_str(), 500), TextureEntry(500)->glname); // still shared
    EXPECT_EXIT(LoadTexture(pic.c_str(), TEXTURE_TABLE_SIZE), ::testing::ExitedWithCode(1),
                "Error occoured ! Texture table full\\. \\( .*pic\\.tga \\)");
}

} // namespace
