// Layer files that cannot be drawn end the program with a message that says
// why (and, where the file is at fault, the file and the line), and exit
// code 1. Each case runs in a death-test child; GL is stubbed, since none of
// these failures gets as far as the driver.
#include <cstring>

#include "layers/ife.h"
#include "tests/layers/layers_test_util.h"

using namespace layerstest;

namespace {

// The text as a death-test pattern that matches it literally.
std::string Escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (std::strchr(".^$|()[]{}*+?\\", c)) out += '\\';
        out += c;
    }
    return out;
}

class IfeFatal : public ::testing::Test {
  protected:
    void SetUp() override {
        StartBase();
        GL_StubAll();
        InitTextures();
    }
    // Loads text as a layer file; only returns if loading did not end the
    // program.
    void Load(const std::string& text) {
        WriteFile(dir / "bad.ife", text);
        ife_interface ife{};
        ife_Load(&ife, (dir / "bad.ife").c_str(), dir.path.c_str());
    }
    std::string Name() { return dir / "bad.ife"; }
    TempDir dir;
};

const char kKey[] = "0 640 360 0 0 1280 720 255 255 255 255\n";

TEST_F(IfeFatal, MissingFileEndsThroughTheFileNotFoundMessage) {
    ife_interface ife{};
    std::string name = dir / "nothere.ife";
    EXPECT_EXIT(ife_Load(&ife, name.c_str(), ""), ::testing::ExitedWithCode(1),
                Escaped("File not found: " + name + "."));
}

TEST_F(IfeFatal, LineThatShouldBeAnIntegerEndsWithItsTextInQuotes) {
    struct {
        const char* file;
        const char* text;
        int line;
    } cases[] = {
        {"abc\n0\n", "abc", 1},
        {"1\n0x10\n", "0x10", 2},
        {"  7 layers\n0\n", "7 layers", 1},
        {"1\n0\nwhite.tga\n\n\n2x\n0\n", "2x", 6},
        {"1\n0\nwhite.tga\n\n\n1\n\n", "", 7},
        {"1\n0\nwhite.tga\n\n\n1\n1.5\n", "1.5", 7},
        {"99999999999\n0\n", "99999999999", 1},
        {"# header\n\n0\n", "", 2},
    };
    for (auto& c : cases)
        EXPECT_EXIT(Load(c.file), ::testing::ExitedWithCode(1),
                    Escaped(Name() + ", line " + std::to_string(c.line) + ": \"" + c.text +
                            "\" is an invalid integer."))
            << c.file;
}

// The loader's fault-reporting form: the same faults come back as a message
// with the file and the line, the record is left empty (what was read is
// released, textures included), and the process goes on.
TEST_F(IfeFatal, TryLoadReportsTheFaultAndKeepsNothing) {
    const std::string layer = "1\n0\nwhite.tga\n\n\n1\n0\n" + std::string(kKey);
    struct {
        std::string file;
        std::string says;
    } cases[] = {
        {"abc\n0\n", ", line 1: \"abc\" is an invalid integer."},
        {"2\n0\nwhite.tga\n\n\n1\n0\n" + std::string(kKey), ", line 9: the file ends"},
        {"2\n0\nwhite.tga\n\n\n1\n0\n" + std::string(kKey) + "tex.tga\n\n\n1\n0\nx 1\n",
         ", line 14: \"x\" in field 1 is not a number."},
        {"1\n0\nwhite.tga\n\n\n10002\n0\n", ", line 6: 10002 keys are more than 10001."},
    };
    WriteFile(dir / "tex.tga", std::string("\0\0\2\0\0\0\0\0\0\0\0\0\1\0\1\0\x18\0\1\2\3", 21));
    for (auto& c : cases) {
        SCOPED_TRACE(c.file);
        WriteFile(dir / "bad.ife", c.file);
        ife_interface ife{};
        ife.layer_count = 77; // whatever the caller had is replaced
        char error[512] = "untouched";
        EXPECT_EQ(ife_TryLoad(&ife, Name().c_str(), dir.path.c_str(), error, sizeof error), -1);
        EXPECT_EQ(std::string(error).rfind(Name() + c.says, 0), 0u) << error;
        EXPECT_EQ(ife.layer_count, 0);
        EXPECT_EQ(ife.layers, nullptr);
    }
    // The texture the half-read file took was given back to the cache.
    DumpTextures((dir / "cache.txt").c_str());
    EXPECT_EQ(ReadFile(dir / "cache.txt").find("tex.tga"), std::string::npos);
    // And a sound file still loads.
    WriteFile(dir / "good.ife", layer);
    ife_interface ife{};
    char error[512];
    ASSERT_EQ(ife_TryLoad(&ife, (dir / "good.ife").c_str(), "", error, sizeof error), 0) << error;
    EXPECT_EQ(ife.layer_count, 1);
    ife_Free(&ife);
}

TEST_F(IfeFatal, FileEndingEarlyNamesTheFileAndTheLine) {
    struct {
        std::string file;
        int line;
    } cases[] = {
        {"", 1},
        {"2\n0\nwhite.tga\n\n\n1\n0\n" + std::string(kKey), 9},
        {"1\n0\nwhite.tga\n\n\n3\n0\n" + std::string(kKey) + "# comment\n", 10},
        {"1\n0\nwhite.tga\n", 4},
    };
    for (auto& c : cases)
        EXPECT_EXIT(Load(c.file), ::testing::ExitedWithCode(1),
                    Escaped(Name() + ", line " + std::to_string(c.line) +
                            ": the file ends before all its layers and keys are read."))
            << c.file;
}

TEST_F(IfeFatal, KeyFieldHoldingTextNamesTheFieldAndTheLine) {
    struct {
        const char* key;
        const char* field;
        int n;
    } cases[] = {
        {"0 abc 360 0 0 1280 720 255 255 255 255", "abc", 2},
        {"0 640 360 0 0 1280 720 255 255 255 25x", "25x", 11},
        {"0\t640 360 0 0 1280 720 255 255 255 255", "0\t640", 1}, // tabs do not separate
        {"nan 640 360 0 0 1280 720 255 255 255 255", "nan", 1},
    };
    for (auto& c : cases)
        EXPECT_EXIT(Load(std::string("1\n0\nwhite.tga\n\n\n1\n0\n") + c.key + "\n"),
                    ::testing::ExitedWithCode(1),
                    Escaped(Name() + ", line 8: \"" + c.field + "\" in field " +
                            std::to_string(c.n) + " is not a number."))
            << c.key;
}

TEST_F(IfeFatal, TimeBeyondThirtyTwoBitsIsRefused) {
    EXPECT_EXIT(Load("1\n0\nwhite.tga\n\n\n1\n0\n3e9 0 0 0 0 0 0 0 0 0 0\n"),
                ::testing::ExitedWithCode(1),
                Escaped(Name() + ", line 8: \"3e9\" in field 1 is out of range."));
}

TEST_F(IfeFatal, CountsBeyondTheRecordBoundsAreRefusedBeforeAllocating) {
    EXPECT_EXIT(Load("5000\n0\n"), ::testing::ExitedWithCode(1),
                Escaped(Name() + ", line 1: 5000 layers are more than 1001."));
    EXPECT_EXIT(Load("1\n0\nwhite.tga\n\n\n2000000000\n0\n"), ::testing::ExitedWithCode(1),
                Escaped(Name() + ", line 6: 2000000000 keys are more than 10001."));
}

TEST_F(IfeFatal, TextureThatCannotBeLoadedEndsThroughTheTextureErrorBox) {
    // A missing image and a file that is no image alike.
    WriteFile(dir / "junk.tga", "this is not an image at all");
    for (const char* name : {"missing.tga", "junk.tga"})
        EXPECT_EXIT(Load("1\n0\n" + std::string(name) + "\n\n\n1\n0\n" + kKey),
                    ::testing::ExitedWithCode(1),
                    Escaped("Error occoured ! Texture Loader Error. ( " + (dir / name) + " )"))
            << name;
}

TEST_F(IfeFatal, PictureThatCannotBeLoadedNamesTheLayerFileTheLineAndWhy) {
    // The second layer's picture (line 10; comments count) is missing, the
    // first one's (line 4) is no image.
    WriteFile(dir / "junk.tga", "this is not an image at all");
    const std::string two = "2\n0\n# pictures\nwhite.tga\n\n\n1\n0\n" + std::string(kKey) +
                            "missing.tga\n\n\n1\n0\n" + kKey;
    EXPECT_EXIT(Load(two), ::testing::ExitedWithCode(1),
                Escaped((dir / "missing.tga") +
                        " )\nthe file is not there (neither loose nor in the pack); asked for "
                        "by layer file " +
                        Name() + ", line 10."));
    const std::string junk = "1\n0\n# a picture\njunk.tga\n\n\n1\n0\n" + std::string(kKey);
    EXPECT_EXIT(Load(junk), ::testing::ExitedWithCode(1),
                Escaped((dir / "junk.tga") +
                        " )\nformat not recognised (the loader reads TGA, BMP, "
                        "PNG, JPEG, DDS, DDZ, PNM and DICOM); asked for by "
                        "layer file " +
                        Name() + ", line 4."));
}

TEST_F(IfeFatal, GoodFileLoadsInTheSameSetting) {
    // The same setting with a sound file returns normally, so the cases above
    // fail for their faults and not for the setting.
    WriteFile(dir / "good.ife", "1\n0\nwhite.tga\n\n\n1\n0\n" + std::string(kKey));
    ife_interface ife{};
    ife_Load(&ife, (dir / "good.ife").c_str(), "");
    EXPECT_EQ(ife.layer_count, 1);
    ife_Free(&ife);
}

} // namespace
