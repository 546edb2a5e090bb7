// The table of effect operator kinds: every type of the project format has
// its kind with the right target, parameters read the record bytes the
// format gives them, storing a parameter touches only its own bytes, and
// the rows are fit for a text form (unique identifier names, parameters
// inside the 32 parameter bytes without overlapping, defaults in range).
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <set>
#include <string>

#include "engine3d/effect_ops.h"

namespace {

// Accepts only lower-case letters and single underscores between letters: the first character must
// be lower case, and each '_' must be followed by a character that is neither the end nor another
// '_', so "a_b" passes while "a_", "a__b" and "a1" fail.
bool IsIdentifier(const char* name) {
    // Lower-case words joined by '_'.
    if (!name || !std::islower((unsigned char)name[0])) return false;
    // The loop starts again at the first character, which was already checked; any digit, capital
    // or space anywhere ends the check with false.
    for (const char* c = name; *c; ++c)
        if (!(std::islower((unsigned char)*c) || (*c == '_' && c[1] && c[1] != '_'))) return false;
    return true;
}

TEST(EffectOps, EveryTypeOfTheFormatHasItsKindAndTarget) {
    // Each row pairs a format type with the target its kind must report; the table of 18 rows is
    // compared with effectOpKindCount below.
    const struct {
        int32_t type;
        EffectTarget target;
    } types[] = {
        {1, EFFECT_TARGET_NONE},    {6, EFFECT_TARGET_SCENE},    {7, EFFECT_TARGET_SCENE},
        {1000, EFFECT_TARGET_NONE}, {1001, EFFECT_TARGET_SCENE}, {1002, EFFECT_TARGET_INTERFACE},
        {1004, EFFECT_TARGET_NONE}, {1005, EFFECT_TARGET_NONE},  {2001, EFFECT_TARGET_NONE},
        {2002, EFFECT_TARGET_NONE}, {2003, EFFECT_TARGET_NONE},  {3000, EFFECT_TARGET_NONE},
        {4001, EFFECT_TARGET_NONE}, {4002, EFFECT_TARGET_NONE},  {4003, EFFECT_TARGET_NONE},
        {4004, EFFECT_TARGET_NONE}, {4005, EFFECT_TARGET_NONE},  {4006, EFFECT_TARGET_NONE},
    };
    // Each listed type must find a kind whose fields agree with it, whose name looks up the very
    // same row by pointer, and whose run function is set.
    for (const auto& t : types) {
        const EffectOpKind* kind = EffectFindKind(t.type);
        ASSERT_NE(kind, nullptr) << t.type;
        EXPECT_EQ(kind->type, t.type);
        EXPECT_EQ(kind->target, t.target) << kind->name;
        EXPECT_EQ(EffectFindKindByName(kind->name), kind) << kind->name;
        EXPECT_NE(kind->run, nullptr) << kind->name;
    }
    // Equal counts mean the table has no kinds beyond the types listed above.
    EXPECT_EQ(effectOpKindCount, (int)std::size(types));
    // Types the player does not know have no kind.
    for (int32_t type : {0, 2, 1003, 2000, 4000, 4007, -1})
        EXPECT_EQ(EffectFindKind(type), nullptr) << type;
    // A name that is not in the table, and a null name, both find no kind.
    EXPECT_EQ(EffectFindKindByName("scene"), nullptr);
    EXPECT_EQ(EffectFindKindByName(nullptr), nullptr);
    // The kinds that reach into scene 0 or layer file 0 whatever their target.
    EXPECT_EQ(EffectFindKind(4001)->usesfirst, EFFECT_TARGET_SCENE);
    EXPECT_EQ(EffectFindKind(4001)->highestobject, 114);
    EXPECT_EQ(EffectFindKind(4002)->usesfirst, EFFECT_TARGET_INTERFACE);
    EXPECT_EQ(EffectFindKind(4004)->highestobject, 4);
    EXPECT_EQ(EffectFindKind(4006)->highestobject, 99);
    EXPECT_EQ(EffectFindKind(4005)->usesfirst, EFFECT_TARGET_NONE);
}

// Parameters read the bytes of the record that the format gives them (byte
// N of the record is params[N - 8]; a word is low byte first).
TEST(EffectOps, ParametersReadTheirRecordBytes) {
    // byte is the record offset, starting at 8, and word marks a two-byte value stored low byte
    // first.
    const struct {
        int32_t type;
        const char* param;
        int byte;
        bool word;
    } cases[] = {
        {1, "x", 8, true},
        {1, "y", 10, true},
        {1, "width", 12, true},
        {1, "height", 14, true},
        {6, "object", 8, true},
        {6, "axis", 10, false},
        {6, "all_objects", 11, false},
        {1000, "red", 8, false},
        {1000, "green", 9, false},
        {1000, "blue", 10, false},
        {1000, "colour", 11, false},
        {1000, "depth", 12, false},
        {1000, "accumulation", 13, false},
        {1000, "stencil", 14, false},
        {1001, "particles", 9, false},
        {1001, "shadows", 10, false},
        {1005, "red", 8, false},
        {1005, "blue", 10, false},
        {1005, "buffer", 11, false},
        {1005, "blend", 12, false},
        {2001, "buffer", 8, false},
        {2002, "buffer", 8, false},
        {2003, "buffer", 8, false},
        {3000, "x", 8, true},
        {3000, "height", 14, true},
        {3000, "buffer", 16, false},
    };
    ZEX_Operator op{};
    // Because 37 is odd, 37 * i + 11 gives 32 distinct bytes modulo 256, so reading the wrong
    // offset cannot match by chance; for example, the word at byte 8 is 11 + 256 * 48 = 12299.
    for (int i = 0; i < 32; ++i)
        op.params[i] = (uint8_t)(37 * i + 11); // every byte different
    for (const auto& c : cases) {
        const EffectOpKind* kind = EffectFindKind(c.type);
        ASSERT_NE(kind, nullptr);
        const EffectParam* param = EffectFindParam(*kind, c.param);
        ASSERT_NE(param, nullptr) << kind->name << "." << c.param;
        // high is read for one-byte parameters too but only used when c.word is set; the largest
        // offset listed, 16, keeps c.byte - 7 inside params.
        const int low = op.params[c.byte - 8], high = op.params[c.byte - 7];
        EXPECT_EQ(EffectGetParam(op, *param), c.word ? low + 256 * high : low)
            << kind->name << "." << c.param;
    }
    // Asking a kind for a parameter it lacks gives null, even when another kind has that name.
    EXPECT_EQ(EffectFindParam(*EffectFindKind(1), "buffer"), nullptr);
    EXPECT_EQ(EffectFindParam(*EffectFindKind(4005), "x"), nullptr);
}

TEST(EffectOps, StoringTouchesOnlyTheParametersBytes) {
    const EffectOpKind& copy = *EffectFindKind(3000);
    ZEX_Operator op{};
    // Filling with 0xEE means the checks below pass only if EffectDefaultParams writes every byte,
    // clearing those no parameter covers.
    std::memset(op.params, 0xEE, sizeof op.params);
    EffectDefaultParams(&op, copy);
    // The defaults: the whole 1024 x 768 frame into buffer 0; other bytes clear.
    const uint8_t defaults[9] = {0, 0, 0, 0, 0, 4, 0, 3, 0};
    EXPECT_EQ(std::memcmp(op.params, defaults, 9), 0);
    for (int i = 9; i < 32; ++i)
        EXPECT_EQ(op.params[i], 0) << i;
    // y sits at record byte 10, so 0x1234 lands at params[2] as 0x34 and at params[3] as 0x12; the
    // width, height and buffer bytes must stay as they were.
    EffectSetParam(&op, *EffectFindParam(copy, "y"), 0x1234);
    EffectSetParam(&op, *EffectFindParam(copy, "buffer"), 3);
    const uint8_t stored[9] = {0, 0, 0x34, 0x12, 0, 4, 0, 3, 3};
    EXPECT_EQ(std::memcmp(op.params, stored, 9), 0);
    EXPECT_EQ(EffectGetParam(op, *EffectFindParam(copy, "y")), 0x1234);
}

TEST(EffectOps, RowsAreFitForATextForm) {
    // The name and type sets span all kinds, so a repeat in any two rows is caught.
    std::set<std::string> names;
    std::set<int32_t> types;
    for (int k = 0; k < effectOpKindCount; ++k) {
        const EffectOpKind& kind = effectOpKinds[k];
        SCOPED_TRACE(kind.name);
        EXPECT_TRUE(IsIdentifier(kind.name));
        EXPECT_TRUE(names.insert(kind.name).second) << "name twice";
        EXPECT_TRUE(types.insert(kind.type).second) << "type twice";
        EXPECT_TRUE(kind.meaning && *kind.meaning);
        std::set<std::string> params;
        // used is indexed by record byte number, not by params index; the two assertions below
        // keep every index at or below EFFECT_P_LAST.
        bool used[EFFECT_P_LAST + 1] = {};
        for (int i = 0; i < kind.paramcount; ++i) {
            const EffectParam& p = kind.params[i];
            SCOPED_TRACE(p.name);
            EXPECT_TRUE(IsIdentifier(p.name));
            EXPECT_TRUE(params.insert(p.name).second) << "parameter twice";
            // Only word parameters take two bytes; every other type takes one.
            const int width = p.type == EFFECT_PARAM_WORD ? 2 : 1;
            ASSERT_GE(p.byte, EFFECT_P_FIRST);
            ASSERT_LE(p.byte + width - 1, EFFECT_P_LAST);
            for (int b = p.byte; b < p.byte + width; ++b) {
                EXPECT_FALSE(used[b]) << "byte " << b << " twice";
                used[b] = true;
            }
            EXPECT_LE(p.min, p.def);
            EXPECT_LE(p.def, p.max);
            EXPECT_GE(p.min, 0);
            // The range must fit the stored width: at most 255 for one byte and 65535 for a word.
            EXPECT_LE(p.max, width == 2 ? 65535 : 255);
            if (p.type == EFFECT_PARAM_FLAG) {
                EXPECT_EQ(p.max, 1);
            }
            if (p.type == EFFECT_PARAM_BUFFER) {
                EXPECT_EQ(p.max, EFFECT_BUFFERS - 1);
            }
            EXPECT_TRUE(p.meaning && *p.meaning);
        }
    }
    // A space, an upper-case start and a doubled underscore are each rejected.
    EXPECT_FALSE(IsIdentifier("scene render"));
    EXPECT_FALSE(IsIdentifier("Scene_render"));
    EXPECT_FALSE(IsIdentifier("scene__render"));
}

} // namespace
