// The random stream and the tables drawn from it: known outputs of the
// generator, the random(n) scaling, the order of the draws, and tables that
// are the same on every build.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "app/random.h"
#include "app/tables.h"
#include "tests/common/demo_tables.h"

TEST(RandomStream, SeedZeroKnownOutputsAndScaling) {
    DemoRandomReset();
    // The first outputs of MT19937 with the standard seeding and seed 0.
    EXPECT_EQ(DemoRandomRaw(), 2357136044u);
    EXPECT_EQ(DemoRandomRaw(), 2546248239u);
    // random(n) = floor(x n / 2^32) of the next output (3071714933).
    EXPECT_EQ(DemoRandom(1000), (int)((3071714933ull * 1000) >> 32));
    // n of 1 (and n <= 0) gives 0 but still consumes an output.
    EXPECT_EQ(DemoRandom(1), 0);
    EXPECT_EQ(DemoRandom(0), 0);
    EXPECT_EQ(DemoRandomDrawn(), 5u);
    DemoRandomReset();
    EXPECT_EQ(DemoRandom(2), 1); // 2357136044 >= 2^31
    EXPECT_EQ(DemoRandom(2), 1); // 2546248239 >= 2^31
    EXPECT_EQ(DemoRandom(4), 2); // 3071714933 / 2^30 = 2.86
}

namespace {
const uint8_t* Mask(std::vector<uint8_t>& bytes, size_t size, uint8_t fill) {
    bytes.assign(size, fill);
    return bytes.data();
}

uint64_t BuildAll(std::vector<uint8_t>& bootmask, std::vector<uint8_t>& boot,
                  std::vector<uint8_t>& tessival) {
    DemoTables& t = *new DemoTables();
    testcommon::BuildDemoTables(t, bootmask.data(), boot.data(), tessival.data());
    uint64_t sum = TablesChecksum(t);
    delete &t;
    return sum;
}
} // namespace

TEST(Tables, SameTablesOnEveryBuildAndOrderMatters) {
    std::vector<uint8_t> bootmask, boot, tessival;
    Mask(bootmask, 1024 * 512, 0);
    for (int i = 0; i < 20000; ++i)
        bootmask[i * 26] = 1;
    Mask(boot, 18 + 3072 * 512, 0);
    for (size_t i = 0; i < boot.size(); ++i)
        boot[i] = (uint8_t)(i * 7);
    Mask(tessival, 1024 * 256, 255);
    for (int i = 0; i < 40000; ++i)
        tessival[i * 6] = 0;

    DemoRandomReset();
    uint64_t first = BuildAll(bootmask, boot, tessival);
    uint64_t drawn = DemoRandomDrawn();
    DemoRandomReset();
    uint64_t second = BuildAll(bootmask, boot, tessival);
    EXPECT_EQ(first, second);
    EXPECT_EQ(DemoRandomDrawn(), drawn);
    // 16 balls x 10, 27 cards x 4, 57600 tiles x 3, 400000 x 3, 15604 x 4,
    // 5 x 2 attractors and 40000 dots x 3.
    EXPECT_EQ(drawn, 160u + 108 + 57600 * 3 + 1200000 + 15604 * 4 + 10 + 40000 * 3);

    // One draw taken out of the stream before the tables changes them all.
    DemoRandomReset();
    DemoRandomRaw();
    EXPECT_NE(BuildAll(bootmask, boot, tessival), first);
}

TEST(Tables, ValuesFollowTheirFormulas) {
    DemoRandomReset();
    DemoTables& t = *new DemoTables();
    BuildMetaballTable(t);
    for (const Metaball& b : t.balls) {
        for (int k = 0; k < 3; ++k) {
            EXPECT_TRUE(b.choice[k] == 0 || b.choice[k] == 1);
            EXPECT_GE(b.period[k], 200);
            EXPECT_LE(b.period[k], 499);
            EXPECT_TRUE(b.sign[k] == 1 || b.sign[k] == -1);
        }
        EXPECT_GE(b.size, 4);
        EXPECT_LE(b.size, 7);
    }
    // Ball 0 from the first ten outputs: choices from 2357136044, 2546248239,
    // 3071714933 (all >= 2^31, so cosines).
    EXPECT_EQ(t.balls[0].choice[0], 1);
    EXPECT_EQ(t.balls[0].choice[1], 1);
    EXPECT_EQ(t.balls[0].choice[2], 1);

    BuildCardPlacements(t);
    for (int e = 0; e < CARD_PLACEMENTS; ++e) {
        int q = e < 13 ? e : e - 13;
        int left = q % 2 ? 896 : 256;
        EXPECT_GE(t.cards[e].x, left);
        EXPECT_LT(t.cards[e].x, left + 128);
        EXPECT_GE(t.cards[e].y, 104);
        EXPECT_LT(t.cards[e].y, 616);
        EXPECT_GE(t.cards[e].a, -20);
        EXPECT_LT(t.cards[e].a, 20);
        EXPECT_GE(t.cards[e].b, -5);
        EXPECT_LT(t.cards[e].b, 5);
    }

    BuildBreakupPaths(t);
    ASSERT_EQ(t.breakup.size(), 57600u);
    const Path& tile = t.breakup[7 * 180 + 11]; // i = 7, j = 11
    EXPECT_EQ(tile.n, 3);
    EXPECT_EQ(tile.points[0].x, 28);
    EXPECT_EQ(tile.points[0].y, 44);
    EXPECT_GE(tile.points[1].x, 28 - 50);
    EXPECT_LT(tile.points[1].x, 28 + 50);
    EXPECT_EQ(tile.points[2].x, -500);
    EXPECT_GE(tile.points[2].y, 44 - 200);
    EXPECT_LT(tile.points[2].y, 44);
    EXPECT_FLOAT_EQ(tile.tangents[0].x, (tile.points[1].x - 28) / 6);

    BuildTriples(t);
    ASSERT_EQ(t.triples.size(), 400000u);
    double sum = 0;
    for (const RandomTriple& r : t.triples) {
        ASSERT_GE(r.x, 0.0f);
        ASSERT_LE(r.x, 0.999f);
        sum += r.y;
    }
    EXPECT_NEAR(sum / 400000, 0.4995, 0.005);
    delete &t;
}

TEST(Tables, BootPointsRebootPathsAndDots) {
    DemoRandomReset();
    DemoTables& t = *new DemoTables();
    std::vector<uint8_t> bootmask(1024 * 512, 0), boot(18 + 3072 * 512, 0),
        tessival(1024 * 256, 255);
    // Two marked pixels: (5, 0) and (3, 2); boot.tga stores row 511 - y.
    bootmask[5] = 9;
    bootmask[1024 * 2 + 3] = 1;
    uint8_t* px = &boot[18 + 3072 * 511 + 3 * 5];
    px[0] = 255, px[1] = 0, px[2] = 51; // B, G, R
    BuildBootPoints(t, bootmask.data(), boot.data());
    EXPECT_EQ(t.bootPointsFound, 2);
    ASSERT_EQ(t.bootPoints.size(), (size_t)REBOOT_TILES);
    EXPECT_EQ(t.bootPoints[0].position.x, 133);
    EXPECT_EQ(t.bootPoints[0].position.y, 616);
    EXPECT_FLOAT_EQ(t.bootPoints[0].red, 0.2f);
    EXPECT_FLOAT_EQ(t.bootPoints[0].blue, 1.0f);
    EXPECT_EQ(t.bootPoints[1].position.x, 131);
    EXPECT_EQ(t.bootPoints[1].position.y, 614);
    // A tile without a marked pixel comes home to its own grid place.
    EXPECT_FLOAT_EQ(t.bootPoints[166 * 3 + 4].position.x, 4 * 1280.0f / 166);
    EXPECT_FLOAT_EQ(t.bootPoints[166 * 3 + 4].position.y, 3 * 720.0f / 94);

    BuildRebootPaths(t);
    ASSERT_EQ(t.reboot.size(), (size_t)REBOOT_TILES);
    const Path& r = t.reboot[166 * 3 + 4];
    EXPECT_EQ(r.n, 4);
    EXPECT_GE(r.points[1].x, 340);
    EXPECT_LT(r.points[1].x, 400);
    EXPECT_GE(r.points[2].y, 630);
    EXPECT_LT(r.points[2].y, 690);
    EXPECT_EQ(t.reboot[0].points[3].x, 133);

    tessival[1024 * 3 + 10] = 0; // w = 3082, w mod 5 = 2
    tessival[7] = 254;           // w = 7,    w mod 5 = 2
    BuildRewindDots(t, tessival.data());
    ASSERT_EQ(t.dots.size(), 2u);
    const Path& d = t.dots[0]; // found first: y = 0
    EXPECT_EQ(d.points[2].x, 135);
    EXPECT_EQ(d.points[2].y, 300);
    EXPECT_GE(d.points[0].x, 640); // round(3840 / 6) + random(30)
    EXPECT_LT(d.points[0].x, 670);
    EXPECT_EQ(d.points[0].y, 368);
    EXPECT_GE(d.points[1].x, t.attractors[2].x);
    EXPECT_LT(d.points[1].x, t.attractors[2].x + 15);
    for (const Vec3& a : t.attractors) {
        EXPECT_GE(a.x, 128);
        EXPECT_LT(a.x, 1152);
        EXPECT_GT(a.y, 44);
        EXPECT_LE(a.y, 300);
    }
    EXPECT_EQ(t.dots[1].points[2].y, 297);
    delete &t;
}

TEST(Tables, GreetingGridsArePaddedAndShaded) {
    DemoTables& t = *new DemoTables();
    BuildGreetingGrids(t);
    PadGreetingGrids(t);
    for (int p = 0; p < GREET_PAGES; ++p)
        for (int j = 0; j < GREET_LINES; ++j) {
            const char* l = t.greetLetters[p][j];
            const char* s = t.greetShades[p][j];
            ASSERT_GE(std::strlen(l), (size_t)GREET_WIDTH);
            ASSERT_EQ(std::strlen(s), std::strlen(l));
            for (size_t i = 0; i < std::strlen(l); ++i) {
                char c = l[i];
                ASSERT_TRUE(c == ' ' || c == 's' || (c >= 'A' && c <= 'Z')) << p << "/" << j;
                if (c != ' ') {
                    EXPECT_TRUE(s[i] == '1' || s[i] == '2');
                }
            }
        }
    delete &t;
}
