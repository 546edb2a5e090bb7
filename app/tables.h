// The random tables and the tables derived from the show's raw files.
//
// Everything here is built once during loading, in the loading order, and
// then only read by the scenes. The random draws come from the one random
// stream (random.h) in exactly the order each builder documents; a builder
// that draws nothing can run anywhere without disturbing the stream. Table
// layouts follow the scenes that read them: the metaballs, the fact cards,
// the logo break-up, the reboot tiles, the greeting cubes and the rewind dots.
#pragma once

#include <cstdint>
#include <vector>

#include "app/paths.h"

// One metaball: per axis sine (0) or cosine (1), period 200..499 ms per
// radian, sign +-1; size 4..7.
struct Metaball {
    int choice[3];
    int period[3];
    int sign[3];
    int size;
};

// Where a fact card starts: centre (x, y), tilt a and twist b in degrees.
struct CardPlacement {
    int x, y, a, b;
};

struct RandomTriple {
    float x, y, z; // each random(1000) / 1000
};

// A marked pixel of the boot picture: position in layer space and colour.
struct BootPoint {
    Vec3 position;
    float red, green, blue;
};

enum {
    METABALL_COUNT = 16,
    CARD_PLACEMENTS = 27,
    BREAKUP_COLUMNS = 320,
    BREAKUP_ROWS = 180,
    TRIPLE_COUNT = 400000,
    REBOOT_COLUMNS = 166,
    REBOOT_ROWS = 94,
    REBOOT_TILES = REBOOT_COLUMNS * REBOOT_ROWS, // 15604
    REWIND_DOTS = 32090,
    GREET_PAGES = 6,
    GREET_LINES = 10,
    GREET_WIDTH = 15,
    ATTRACTORS = 5,
};

struct DemoTables {
    Metaball balls[METABALL_COUNT];
    CardPlacement cards[CARD_PLACEMENTS];
    std::vector<Path> breakup;         // tile (i, j) at i * 180 + j
    std::vector<RandomTriple> triples; // TRIPLE_COUNT
    std::vector<BootPoint> bootPoints; // in the order found; padded to REBOOT_TILES
    int bootPointsFound = 0;           // marked pixels before padding
    std::vector<Path> reboot;          // tile n = 166 j + i
    char greetLetters[GREET_PAGES][GREET_LINES][256];
    char greetShades[GREET_PAGES][GREET_LINES][256];
    Vec3 attractors[ATTRACTORS];
    std::vector<Path> dots; // in the order found in tessival.raw
};

// The tables of the running program.
DemoTables& Tables();

// Loading step 10: 16 balls; per ball choice x, y, z = random(2); period
// x, y, z = random(300) + 200; sign x, y, z = random(2) (0 becomes -1);
// size = random(4) + 4.
void BuildMetaballTable(DemoTables& t);
// Loading step 13, first: 27 entries; q = e mod 13 for e < 26 (e - 13 from
// 13 on); x = random(128) + 896 for odd q, + 256 for even q; y = random(512)
// + 104; a = random(40) - 20; b = random(10) - 5.
void BuildCardPlacements(DemoTables& t);
// Loading step 13, second: per tile, i outer (0..319), j inner (0..179):
// (4i, 4j), (4i + random(100) - 50, 4j + random(100) - 50), (-500, 4j +
// random(200) - 200).
void BuildBreakupPaths(DemoTables& t);
// Loading step 13, third: 400,000 triples of random(1000) / 1000.
void BuildTriples(DemoTables& t);

// Loading step 15, no random draws: every non-zero byte of bootmask.raw
// (1024 x 512, y outer) becomes a point at (x + 128, 616 - y) coloured by
// pixel (x, 511 - y) of boot.tga (24-bit, 1024 x 512, bottom row first,
// 18-byte header). The sizes are checked by the caller. When the mask marks
// fewer points than there are reboot tiles, the missing points are the
// tiles' own grid places in white, so those tiles fly out and come home.
void BuildBootPoints(DemoTables& t, const uint8_t* bootmask, const uint8_t* bootTga);
// Loading step 15, right after: per tile, j outer (0..93), i inner (0..165):
// (i * 1280 / 166, j * 720 / 94), (random(60) + 340, random(60) + 130),
// (random(60) + 940, random(60) + 630), boot point n.
void BuildRebootPaths(DemoTables& t);
// Loading step 16: the greeting crosswords and their shade digits.
void BuildGreetingGrids(DemoTables& t);
// Loading step 18: every line of both grids padded with blanks to 15.
void PadGreetingGrids(DemoTables& t);
// Loading step 20: five attractors (random(1024) + 128, 300 - random(256)),
// then a dot for every byte of tessival.raw (1024 x 256, y outer) that is
// not 255, w = 1024 y + x: (round(((w mod 5) * 1280 + 1280) / 6) +
// random(30), 368), (random(15) + attractor(w mod 5)), (x + 128, 300 - y).
void BuildRewindDots(DemoTables& t, const uint8_t* tessival);

// A 64-bit digest of every table built so far, for checking that two runs
// made the same tables.
uint64_t TablesChecksum(const DemoTables& t);
