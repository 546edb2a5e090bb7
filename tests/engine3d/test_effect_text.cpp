// The text form of effect projects, compiled and decompiled in memory:
// every part of the binary form survives the round trip (kept values,
// types the player does not know, bytes no parameter covers, names with
// any bytes, targets that share a name), times in seconds and easing
// names mean what the format says, and the formats document names every
// kind and parameter of the operator table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine3d/effect.h"
#include "engine3d/effect_ops.h"
#include "engine3d/effect_text.h"
#include "tests/common/scratch.h"

namespace {

class EffectTextForm : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* name : {"a.3dv", "b.3dv", "t.ife"})
            ASSERT_TRUE(testcommon::WriteFile(dir / name, "x"));
    }
    std::string Compile(const std::string& text, std::string* error = nullptr) {
        EffectText out;
        std::string why;
        if (EffectCompileText(text, dir / "p.toml", &out, &why) != 0) {
            if (error) *error = why;
            return "";
        }
        return out.bytes;
    }
    testcommon::TempDir dir{"varlings-effect-text"};
};

// A binary project with every oddity the format allows comes back the same.
TEST_F(EffectTextForm, EveryPartOfTheBinaryFormSurvivesTheRoundTrip) {
    const std::string scenes[] = {"a.3dv", "data\\a.3dv", "b.3dv"};
    const std::string layers[] = {"t.ife"};
    ZEX_Key keys[3] = {{0, 10, 0, 1, 2, 3}, {5, 40, 1, -303, 7, -8}, {6, 6, 9, 0, 0, 0}};
    ZEX_Operator ops[4] = {};
    ops[0].type = EFFECT_OP_SCENE_RENDER;
    ops[0].target = 0; // scene 1's bare name is scene 0's: written as a number
    ops[0].params[EFFECT_P_SCENE_SHADOWS - EFFECT_P_FIRST] = 1;
    ops[0].params[30] = 77; // a byte no parameter covers
    ops[0].keys = keys;
    ops[0].keycount = 2;
    SetSceneString(&ops[0].name, std::string("caf\xe9 \"q\" \\ \x01", 11));
    ops[1].type = 4242; // unknown to the player
    ops[1].target = -5;
    ops[1].params[0] = 255;
    ops[1].keys = keys + 2;
    ops[1].keycount = 1;
    ops[2].type = EFFECT_OP_LAYER_RENDER;
    ops[3].type = EFFECT_OP_OBJECT_ROTATION;
    ops[3].target = 2;
    EffectSetParam(&ops[3], *EffectFindParam(*EffectFindKind(EFFECT_OP_OBJECT_ROTATION), "object"),
                   1000);
    std::string binary = EffectProjectBytes("odd", scenes, 3, layers, 1, ops, 4);
    binary[256] = 9; // a kept header value
    binary[256 + 12] = 1;

    std::string text, error;
    ASSERT_EQ(EffectDecompile(binary, "odd.zex", &text, &error), 0) << error;
    EXPECT_NE(text.find("target = 0\n"), std::string::npos) << text;
    EXPECT_NE(text.find("target = \"b.3dv\""), std::string::npos) << text;
    EXPECT_NE(text.find("type = 4242"), std::string::npos) << text;
    EXPECT_NE(text.find("bytes = { 38 = 77 }"), std::string::npos) << text;
    EXPECT_NE(text.find("kept = [9, 0, 0, 1]"), std::string::npos) << text;
    EXPECT_NE(text.find("easing = \"slow_middle\""), std::string::npos) << text;
    EXPECT_NE(text.find("easing = 9"), std::string::npos) << text;
    // The scene files named with a folder are looked for by their bare name.
    const std::string back = Compile(text, &error);
    ASSERT_FALSE(back.empty()) << error << "\n" << text;
    EXPECT_TRUE(back == binary);
}

TEST_F(EffectTextForm, SecondsEasingNamesAndTargetsByName) {
    const std::string text = R"(scenes = ["a.3dv", "b.3dv"]
[[operator]]
kind = "field_of_view"
target = "b.3dv"
keys = [ { start = "0.5s", end = "2.5s", easing = "fast_middle", values = [10, 20, 30] } ]
)";
    std::string error;
    const std::string bytes = Compile(text, &error);
    ASSERT_FALSE(bytes.empty()) << error;
    // Header, two paths, one operator record, then its key.
    const size_t op = 256 + 16 + 12 + 2 * 256, key = op + 304;
    ASSERT_EQ(bytes.size(), key + 24);
    auto i32 = [&](size_t at) {
        return (int32_t)((uint8_t)bytes[at] | (uint8_t)bytes[at + 1] << 8 |
                         (uint8_t)bytes[at + 2] << 16 | (uint32_t)(uint8_t)bytes[at + 3] << 24);
    };
    EXPECT_EQ(i32(op), EFFECT_OP_FIELD_OF_VIEW);
    EXPECT_EQ(i32(op + 4), 1);
    EXPECT_EQ(i32(key), 15);
    EXPECT_EQ(i32(key + 4), 75);
    EXPECT_EQ((int)(uint8_t)bytes[key + 8], 2);
    EXPECT_EQ(i32(key + 12), 10);
    EXPECT_EQ(i32(key + 20), 30);
}

// Bad input: the line and column of the fault and what was expected.
TEST_F(EffectTextForm, FaultsGiveLineColumnAndWhatWasExpected) {
    const std::string head = "scenes = [\"a.3dv\"]\n[[operator]]\n";
    const struct {
        std::string text, where, says;
    } cases[] = {
        {head + "kind = \"scene_render\"\nparticles = false\nshadows = false\n"
                "keys = []\n",
         ":2:1: ", "needs a target"},
        {head + "kind = \"field_of_view\"\ntarget = 3\nkeys = []\n", ":4:10: ", "outside 0..0"},
        {head + "kind = \"field_of_view\"\ntarget = 0\nkeys = [ { start = \"soon\", end = 2, "
                "values = [0, 0, 0] } ]\n",
         ":5:20: ", "not a number of seconds"},
        {head + "kind = \"field_of_view\"\ntarget = 0\nkeys = [ { start = 0, end = 2, "
                "values = [0, 0] } ]\n",
         ":5:41: ", "needs three values"},
        {head + "kind = \"field_of_view\"\ntarget = 0\nkeys = [ { start = 0, end = 2, "
                "easing = \"wobbly\", values = [0, 0, 0] } ]\n",
         ":5:41: ", "is not one of linear, slow_middle, fast_middle"},
        {head + "kind = \"field_of_view\"\ntarget = 0\n", ":2:1: ", "has no keys"},
        {"scenes = [\"a.3dv\"]\nscenez = 1\n", ":2:10: ", "unknown key \"scenez\""},
        {"name = \"\xe2\x82\xac\"\n", ":1:8: ", "beyond the 256"},
        {"music = \"none.ogg\"\n", ":1:9: ", "does not exist"},
        {"[[operator]]\nkind = 4\n", ":2:8: ", "must be a text"},
        {"name = [\n", ":1:10: ", "end-of-file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::string error;
        EXPECT_TRUE(Compile(c.text, &error).empty());
        EXPECT_EQ(error.rfind(dir / "p.toml" + c.where, 0), 0u) << error;
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
    }
    // A binary project cut short is named, not read past its end.
    std::string text, error;
    const std::string whole = EffectProjectBytes("x", nullptr, 0, nullptr, 0, nullptr, 0);
    EXPECT_EQ(EffectDecompile(whole.substr(0, 100), "cut.zex", &text, &error), -1);
    EXPECT_NE(error.find("cut.zex: the file ends inside the header"), std::string::npos) << error;
}

// The formats document lists every kind of the operator table and every
// parameter by name, so the guide and the table cannot drift apart.
TEST(FormatsDocument, NamesEveryOperatorKindAndParameter) {
    const std::string doc =
        testcommon::ReadFile(std::string(VARLINGS_SOURCE_DIR) + "/docs/FORMATS.md");
    const size_t text = doc.find("## Effect projects, text");
    ASSERT_NE(text, std::string::npos);
    for (int i = 0; i < effectOpKindCount; ++i) {
        const EffectOpKind& kind = effectOpKinds[i];
        const size_t row = doc.find(
            "| `" + std::string(kind.name) + "` | " + std::to_string(kind.type) + " |", text);
        ASSERT_NE(row, std::string::npos) << kind.name;
        const std::string line = doc.substr(row, doc.find('\n', row) - row);
        for (int p = 0; p < kind.paramcount; ++p)
            EXPECT_NE(line.find("`" + std::string(kind.params[p].name) + "`"), std::string::npos)
                << kind.name << " " << kind.params[p].name;
        // ... and no parameter the kind does not have (the fourth column).
        std::vector<std::string> columns;
        for (size_t at = 0, bar; (bar = line.find('|', at)) != std::string::npos; at = bar + 1)
            columns.push_back(line.substr(at, bar - at));
        ASSERT_GE(columns.size(), 5u) << line;
        const std::string& named = columns[4];
        for (size_t at = 0, open; (open = named.find('`', at)) != std::string::npos;) {
            const size_t close = named.find('`', open + 1);
            ASSERT_NE(close, std::string::npos) << line;
            const std::string word = named.substr(open + 1, close - open - 1);
            EXPECT_NE(EffectFindParam(kind, word.c_str()), nullptr) << kind.name << " " << word;
            at = close + 1;
        }
    }
}

} // namespace
