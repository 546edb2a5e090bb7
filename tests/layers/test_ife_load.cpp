// The layer file loader with real files, the real texture cache and a
// current GL context: comments, the line log, key fields, texture names and
// the buffer texture table, and releasing a file again.
#include <cstring>

#include "layers/ife.h"
#include "tests/layers/layers_test_util.h"

using namespace layerstest;

namespace {

// Each test gets a current GL context, a freshly started texture cache and its own scratch
// directory, so textures and cache entries left by one test cannot show up in the next.
class IfeLoad : public ::testing::Test {
  protected:
    void SetUp() override {
        StartGL();
        InitTextures();
        // The loader resolves the names BUFn.JPG, RT and GLOW from these globals, so they are
        // zeroed here; otherwise values set by TextureNames would leak into later tests.
        for (int& t : ife_buffer_textures)
            t = 0;
        ife_render_target_texture = ife_glow_texture = 0;
        // A real 4 x 4 image beside the layer files, so a name that is neither white.tga nor a
        // buffer name is loaded through the cache.
        WriteFile(dir / "pic.tga", FlatTga(4, 4, {10, 20, 30}));
    }
    // Writes the text as a layer file in the scratch directory and loads it
    // with the directory as texture prefix.
    ife_interface Load(const std::string& text, const char* file = "test.ife") {
        WriteFile(dir / file, text);
        ife_interface ife{};
        ife_Load(&ife, (dir / file).c_str(), dir.path.c_str());
        return ife;
    }
    TempDir dir;
};

// One layer named `name` with a single key line.
std::string OneLayer(const std::string& name, const std::string& keyLine = "0 0 0 0 0 0 0 0 0 0 0",
                     int blend = 2) {
    // Layout read by the loader: layer count, second header value, then per layer the texture
    // name, two text lines, key count, blend and one line per key. OneLayer("white.tga") therefore
    // gives "1\n0\nwhite.tga\nsecond\nthird\n1\n2\n0 0 0 0 0 0 0 0 0 0 0\n".
    return "1\n0\n" + name + "\nsecond\nthird\n1\n" + std::to_string(blend) + "\n" + keyLine + "\n";
}

// Only a hash in the first column makes a comment, a lone "#" included; empty lines are text and
// count as fields.
TEST_F(IfeLoad, CommentsAnywhereAreSkippedButAnIndentedHashIsText) {
    ife_interface ife = Load("# a layer file\n"
                             "2\n"
                             "#between the header lines\n"
                             "7\n"
                             "white.tga\n"
                             "  # indented: the second text\n"
                             "third text\n"
                             "#\n"
                             "2\n"
                             "1\n"
                             "0 640 360 0 0 1280 720 255 255 255 255\n"
                             "# between two keys\n"
                             "500 1 2 1 4 5 6 7 8 9 10\n"
                             "white.tga\n"
                             "\n"
                             "\n"
                             "0\n"
                             "5\n");
    // Lines are counted only after comments are dropped, so "#" after "third text" does not become
    // the key count: the count is 2 and the blend is 1. The second layer takes "" twice for its
    // texts, 0 keys and blend 5.
    ASSERT_EQ(ife.layer_count, 2);
    EXPECT_EQ(ife.header2, 7);
    const ife_layer& a = ife.layers[0];
    EXPECT_STREQ(a.texture_name, "white.tga");
    EXPECT_STREQ(a.text2, "# indented: the second text");
    EXPECT_STREQ(a.text3, "third text");
    ASSERT_EQ(a.key_count, 2);
    EXPECT_EQ(a.blend, 1);
    EXPECT_EQ(a.keys[1].time, 500);
    EXPECT_EQ(a.keys[1].interpolation, 1);
    EXPECT_FLOAT_EQ(a.keys[1].alpha, 10);
    const ife_layer& b = ife.layers[1];
    EXPECT_STREQ(b.text2, "");
    EXPECT_EQ(b.key_count, 0);
    EXPECT_EQ(b.blend, 5);
    ife_Free(&ife);
}

// Key fields are split on single blanks and fill time, x, y, interpolation, angle, width, height,
// red, green, blue and alpha in that order. The time is rounded (99.6 gives 100), the
// interpolation keeps whole values (1.4 gives 1), and a twelfth field such as "12" is dropped.
TEST_F(IfeLoad, KeyFields) {
    struct {
        const char* line;
        ife_keys expected;
    } cases[] = {
        {"0 640 360 0 0 1280 720 255 255 255 255",
         {0, 640, 360, 0, 0, 1280, 720, 255, 255, 255, 255}},
        {"99.6 1.5 -2.25 1.4 45 10 20 1 2 3 4", {100, 1.5f, -2.25f, 1, 45, 10, 20, 1, 2, 3, 4}},
        // Two blanks in a row make an empty field, which reads as 0.
        {"10  5 2   7 8 9 10 11 12", {10, 0, 5, 2, 0, 0, 7, 8, 9, 10, 11}},
        // Fields missing at the end read as 0; the interpolation keeps 8 bits.
        {"-3 1 2 258", {-3, 1, 2, 2, 0, 0, 0, 0, 0, 0, 0}},
        {"1e3 0.5e1 +7 0 0 0 0 0 0 0 0", {1000, 5, 7, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (auto& c : cases) {
        ife_interface ife = Load(OneLayer("white.tga", c.line));
        ASSERT_EQ(ife.layers[0].key_count, 1);
        const ife_keys& k = ife.layers[0].keys[0];
        const ife_keys& e = c.expected;
        EXPECT_EQ(k.time, e.time) << c.line;
        EXPECT_EQ(k.interpolation, e.interpolation) << c.line;
        // The nine float fields are compared with a tolerance; time and interpolation above are
        // integers and must match exactly.
        float got[9] = {k.x, k.y, k.angle, k.width, k.height, k.red, k.green, k.blue, k.alpha};
        float want[9] = {e.x, e.y, e.angle, e.width, e.height, e.red, e.green, e.blue, e.alpha};
        for (int i = 0; i < 9; ++i)
            EXPECT_FLOAT_EQ(got[i], want[i]) << c.line << " value " << i;
        ife_Free(&ife);
    }
}

// The loader logs the file name and then each line it reads, so a bad file can be traced in the
// log.
TEST_F(IfeLoad, EveryReadLineIsLoggedAndCommentsAreNot) {
    size_t mark = LogMark();
    ife_interface ife = Load("#hidden comment\n1\n0\nwhite.tga\nsecond\n # visible\n"
                             "1\n0\n0 1 2 0 0 0 0 0 0 0 0\n");
    std::string log = LogSince(mark);
    EXPECT_NE(log.find("[ife] load: " + (dir / "test.ife") + "\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("hidden comment"), std::string::npos) << log;
    size_t at = 0;
    for (const char* line :
         {"1", "0", "white.tga", "second", " # visible", "1", "0", "0 1 2 0 0 0 0 0 0 0 0"}) {
        // The search starts from the previous hit, so the lines must appear in the order they were
        // read and not merely somewhere in the log.
        at = log.find(std::string(line) + "\n", at);
        EXPECT_NE(at, std::string::npos) << "missing in order: " << line << "\n" << log;
        if (at == std::string::npos) break;
    }
    ife_Free(&ife);
}

// BUFn.JPG reads slot n + 1 of ife_buffer_textures. BUF3.JPG takes slot 4 (777), BUF0.JPG takes
// slot 1, and BUF1.JPG finds slot 2 empty and gives 0. Names outside that exact form, BUF9.JPG,
// BUFFER.TGA and lower-case BUF0.jpg, give 0 like white.tga.
TEST_F(IfeLoad, TextureNames) {
    const int screenCopy = 4242, buf3 = 777, rt = 31, glow = 32;
    struct {
        const char* name;
        int setScreenCopy;
        int expected; // -1: a texture of the cache
    } cases[] = {
        {"white.tga", screenCopy, 0},
        {"BUF0.JPG", 0, 0},
        {"BUF0.JPG", screenCopy, screenCopy},
        {"BUF3.JPG", 0, buf3},
        {"BUF1.JPG", screenCopy, 0},
        {"BUFFER.TGA", 0, 0},
        {"BUF9.JPG", 0, 0},
        {"BUF0.jpg", screenCopy, 0},
        {"RT", 0, rt},
        {"GLOW", 0, glow},
        {"pic.tga", 0, -1},
    };
    for (auto& c : cases) {
        ife_buffer_textures[1] = c.setScreenCopy;
        ife_buffer_textures[4] = buf3;
        ife_render_target_texture = rt;
        ife_glow_texture = glow;
        ife_interface ife = Load(OneLayer(c.name));
        const int texture = ife.layers[0].texture;
        if (c.expected >= 0) {
            EXPECT_EQ(texture, c.expected) << c.name;
        } else {
            EXPECT_GT(texture, 0) << c.name;
            EXPECT_EQ(TextureBpp(texture), 24) << c.name;
        }
        ife_buffer_textures[1] = 0;
        ife_Free(&ife);
    }
}

// Two layers naming one picture share one cache entry, and it holds two references.
TEST_F(IfeLoad, LoadedTexturesAreSharedClampedAndReleasedWithTheFile) {
    ife_interface ife = Load("2\n0\n"
                             "pic.tga\n\n\n1\n0\n0 0 0 0 0 0 0 0 0 0 0\n"
                             "pic.tga\n\n\n1\n0\n0 0 0 0 0 0 0 0 0 0 0\n");
    const int texture = ife.layers[0].texture;
    ASSERT_GT(texture, 0);
    EXPECT_EQ(ife.layers[1].texture, texture);
    // The entry is read again after ife_Free, because a released cache slot stays in place and is
    // marked isfree.
    const txNode* entry = TextureEntry(0);
    EXPECT_EQ(entry->glname, texture);
    EXPECT_EQ(entry->refs, 2);
    EXPECT_EQ(entry->mode, 3);
    // The cache stores the name with the prefix joined on, not the name as written in the file.
    EXPECT_STREQ(entry->name, (dir / "pic.tga").c_str());

    glBindTexture(GL_TEXTURE_2D, (GLuint)texture);
    GLint s = 0, t = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &s);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &t);
    EXPECT_EQ(s, GL_CLAMP_TO_EDGE);
    EXPECT_EQ(t, GL_CLAMP_TO_EDGE);

    // Freeing drops both references, deletes the GL texture and leaves the record empty, so
    // calling ife_Free again is harmless.
    ife_Free(&ife);
    EXPECT_EQ(ife.layer_count, 0);
    EXPECT_EQ(ife.layers, nullptr);
    EXPECT_TRUE(entry->isfree);
    EXPECT_FALSE(glIsTexture((GLuint)texture));
    ife_Free(&ife); // a second release finds nothing to do
}

// With an empty prefix the name goes to the cache unchanged and is opened relative to the working
// directory. The test therefore moves into the scratch directory and returns to cwd at the end.
TEST_F(IfeLoad, WithoutPrefixTexturesAreLoadedByTheirBareNames) {
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(chdir(dir.path.c_str()), 0);
    WriteFile(dir / "bare.ife", OneLayer("pic.tga"));
    ife_interface ife{};
    ife_Load(&ife, "bare.ife", "");
    EXPECT_GT(ife.layers[0].texture, 0);
    EXPECT_STREQ(TextureEntry(0)->name, "pic.tga");
    ife_Free(&ife);
    ASSERT_EQ(chdir(cwd), 0);
}

// Zero keys or zero layers load without error; with zero layers no array is allocated, so layers
// stays null.
TEST_F(IfeLoad, LayerWithoutKeysAndFileWithoutLayersLoadAndDrawNothing) {
    ife_interface ife = Load("1\n0\nwhite.tga\n\n\n0\n2\n");
    ASSERT_EQ(ife.layer_count, 1);
    EXPECT_EQ(ife.layers[0].key_count, 0);
    ife_Draw(&ife, 0); // draws nothing and reads no key
    ife_Free(&ife);

    ife_interface empty = Load("0\n0\n");
    EXPECT_EQ(empty.layer_count, 0);
    EXPECT_EQ(empty.layers, nullptr);
    ife_Free(&empty);

    // Negative counts are kept as written and mean nothing to draw.
    ife_interface negative = Load("1\n0\nwhite.tga\n\n\n-2\n0\n");
    EXPECT_EQ(negative.layers[0].key_count, -2);
    EXPECT_EQ(negative.layers[0].keys, nullptr);
    ife_Draw(&negative, 0);
    ife_Free(&negative);
    ife_interface none = Load("-3\n0\n");
    EXPECT_EQ(none.layers, nullptr);
    ife_Draw(&none, 0);
    ife_Free(&none);
}

// A trailing carriage return and surrounding tabs are trimmed from each line, so "\tthird\t\r"
// reads as "third" and the key line still parses. A 600-character text is cut to 255 characters.
TEST_F(IfeLoad, CarriageReturnsAndLongLinesAreTrimmed) {
    std::string longName(600, 'n');
    ife_interface ife = Load("1\r\n0\r\nwhite.tga\r\n" + longName +
                             "\r\n\tthird\t\r\n1\r\n0\r\n0 1 2 0 0 0 0 0 0 0 0\r\n");
    ASSERT_EQ(ife.layer_count, 1);
    EXPECT_EQ(std::strlen(ife.layers[0].text2), 255u);
    EXPECT_STREQ(ife.layers[0].text3, "third");
    EXPECT_FLOAT_EQ(ife.layers[0].keys[0].y, 2);
    ife_Free(&ife);
}

} // namespace
