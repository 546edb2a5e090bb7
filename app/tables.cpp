// Builders of the demo's tables; see tables.h for the order of the draws.
#include "app/tables.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/random.h"

// Built on the first call; every later call returns the same object.
DemoTables& Tables() {
    static DemoTables* tables = new DemoTables(); // lives as long as the process
    return *tables;
}

namespace {
// Copies the points in order, then PathTangents fills the tangents; the paths built here have
// three points (break-up, dots) or four (reboot).
Path MakePath(std::initializer_list<Vec3> points) {
    Path p{};
    p.n = 0;
    for (const Vec3& v : points)
        p.points[p.n++] = v;
    PathTangents(&p);
    return p;
}

// The greeting crosswords. Upper-case letters are letter cubes, "s" is a
// blank cube, a blank is an empty cell. All names are made up for the show.
const char* const kGreetings[GREET_PAGES][GREET_LINES] = {
    {"      C        ", "PIXELMONKS     ", "      B        ", "      A        ", "     FLUXWAVE  ",
     "      T        ", "               ", "  sssssssss    ", "   BYTEHARBOR  ", "               "},
    {"               ", "  NULLPOINTERS ", "       R       ", "       B       ", "      SILICON  ",
     "       T       ", "               ", "MOIRECOLLECTIVE", "               ", "sssss"},
    {"  DELTAFORGE   ", "      M        ", "      B        ", "      E        ", "  VECTRONAUTS  ",
     "               ", "   sss  sss    ", "  KILOBYTEKIDS ", "               ", ""},
    {"               ", "   TAPELOOP    ", "      N        ", "      I        ", "    RAGBOTS    ",
     "      M        ", "      A        ", "               ", "  HEXAGONALIS  ", "sss         sss"},
    {"ZEROPAGE       ", "    I          ", "    X          ", "    I          ", "  COEDITORS    ",
     "               ", "     sss       ", "   LUMENFIELD  ", "               ", "   WARPDRIVERS "},
    {"               ", "  SYNTHSPIRALS ", "        I      ", "        X      ", "     GLEEBOX   ",
     "        L      ", "               ", " sTHANKsYOUs   ", "               ", "  ssssssssss   "},
};

// Only upper-case letters count, so a blank cube 's' never joins a word for shading.
bool IsLetter(char c) {
    return c >= 'A' && c <= 'Z';
}

// FNV-1a over the bytes in order, so the same data mixed in another order gives another digest.
void Mix(uint64_t& h, const void* data, size_t size) {
    const uint8_t* p = (const uint8_t*)data;
    for (size_t i = 0; i < size; ++i) {
        h ^= p[i];
        h *= 1099511628211ull; // FNV-1a
    }
}

// Only the first n points and tangents are mixed, so unused slots of a path's arrays never change
// the digest; n is mixed first, so that paths of different lengths stay distinct.
void MixPaths(uint64_t& h, const std::vector<Path>& paths) {
    for (const Path& p : paths) {
        Mix(h, &p.n, sizeof p.n);
        Mix(h, p.points, sizeof(Vec3) * p.n);
        Mix(h, p.tangents, sizeof(Vec3) * p.n);
    }
}
} // namespace

// Ten draws per ball, in order: the three choices, the three periods, the three signs, then the
// size; 160 in all.
void BuildMetaballTable(DemoTables& t) {
    for (Metaball& b : t.balls) {
        for (int& c : b.choice)
            c = DemoRandom(2);
        for (int& p : b.period)
            p = DemoRandom(300) + 200;
        for (int& s : b.sign)
            s = DemoRandom(2) == 0 ? -1 : 1;
        b.size = DemoRandom(4) + 4;
    }
}

void BuildCardPlacements(DemoTables& t) {
    for (int e = 0; e < CARD_PLACEMENTS; ++e) {
        // Entries 0 to 12 use q = e and entries 13 to 26 use q = 0 to 13; e = 14 gives q = 1,
        // which is odd, so x lands in 896..1023.
        int q = e < 13 ? e : e - 13;
        CardPlacement& c = t.cards[e];
        c.x = DemoRandom(128) + (q % 2 ? 896 : 256);
        c.y = DemoRandom(512) + 104;
        c.a = DemoRandom(40) - 20;
        c.b = DemoRandom(10) - 5;
    }
}

void BuildBreakupPaths(DemoTables& t) {
    t.breakup.clear();
    t.breakup.reserve(BREAKUP_COLUMNS * BREAKUP_ROWS);
    for (int i = 0; i < BREAKUP_COLUMNS; ++i) {
        for (int j = 0; j < BREAKUP_ROWS; ++j) {
            // Three draws per tile in the order x1, y1, y2; y2 falls in 4j - 200..4j - 1, and
            // every path ends at x = -500.
            float x1 = (float)(4 * i + DemoRandom(100) - 50);
            float y1 = (float)(4 * j + DemoRandom(100) - 50);
            float y2 = (float)(4 * j + DemoRandom(200) - 200);
            t.breakup.push_back(
                MakePath({{(float)(4 * i), (float)(4 * j), 0}, {x1, y1, 0}, {-500, y2, 0}}));
        }
    }
}

// Three draws per triple, 1,200,000 in all; each value lies in 0..0.999.
void BuildTriples(DemoTables& t) {
    t.triples.resize(TRIPLE_COUNT);
    for (RandomTriple& r : t.triples) {
        r.x = (float)DemoRandom(1000) / 1000.0f;
        r.y = (float)DemoRandom(1000) / 1000.0f;
        r.z = (float)DemoRandom(1000) / 1000.0f;
    }
}

void BuildBootPoints(DemoTables& t, const uint8_t* bootmask, const uint8_t* bootTga) {
    t.bootPoints.clear();
    for (int y = 0; y < 512; ++y) {
        for (int x = 0; x < 1024; ++x) {
            if (bootmask[1024 * y + x] == 0) continue;
            // Rows of the 18-byte-header picture are 3072 bytes (1024 × 3) stored bottom row
            // first, hence row 511 - y; the bytes of a pixel run blue, green, red, so pixel[2] is
            // red.
            const uint8_t* pixel = bootTga + 18 + 3072 * (511 - y) + 3 * x;
            t.bootPoints.push_back({{(float)(x + 128), (float)(616 - y), 0},
                                    pixel[2] / 255.0f,
                                    pixel[1] / 255.0f,
                                    pixel[0] / 255.0f});
        }
    }
    t.bootPointsFound = (int)t.bootPoints.size();
    // When the mask marks REBOOT_TILES or more points the loop adds nothing and every found point
    // is kept. Padding point n gets the same grid place that BuildRebootPaths gives tile n (i = n
    // mod 166, j = n / 166), so its path starts and ends there.
    for (int n = t.bootPointsFound; n < REBOOT_TILES; ++n) {
        int i = n % REBOOT_COLUMNS, j = n / REBOOT_COLUMNS;
        t.bootPoints.push_back({{i * 1280.0f / 166.0f, j * 720.0f / 94.0f, 0}, 1, 1, 1});
    }
}

void BuildRebootPaths(DemoTables& t) {
    t.reboot.clear();
    t.reboot.reserve(REBOOT_TILES);
    for (int j = 0; j < REBOOT_ROWS; ++j) {
        for (int i = 0; i < REBOOT_COLUMNS; ++i) {
            // Because tile n = 166 j + i, the tile pairs with the boot point of the same index;
            // the padding guarantees that point exists.
            int n = REBOOT_COLUMNS * j + i;
            Vec3 p0 = {i * 1280.0f / 166.0f, j * 720.0f / 94.0f, 0};
            float x1 = (float)(DemoRandom(60) + 340);
            float y1 = (float)(DemoRandom(60) + 130);
            float x2 = (float)(DemoRandom(60) + 940);
            float y2 = (float)(DemoRandom(60) + 630);
            t.reboot.push_back(MakePath({p0, {x1, y1, 0}, {x2, y2, 0}, t.bootPoints[n].position}));
        }
    }
}

void BuildGreetingGrids(DemoTables& t) {
    // The zeroed bytes terminate every line, including the empty ones and those shorter than
    // GREET_WIDTH, until PadGreetingGrids fills them.
    std::memset(t.greetLetters, 0, sizeof t.greetLetters);
    std::memset(t.greetShades, 0, sizeof t.greetShades);
    for (int p = 0; p < GREET_PAGES; ++p) {
        for (int j = 0; j < GREET_LINES; ++j) {
            const char* line = kGreetings[p][j];
            std::snprintf(t.greetLetters[p][j], 256, "%s", line);
            size_t n = std::strlen(line);
            // Letters of words that run downwards are shaded 2, the others 1.
            for (size_t i = 0; i < n; ++i) {
                char c = line[i];
                char shade = ' ';
                if (IsLetter(c)) {
                    // The neighbouring lines differ in length, so strlen guards each lookup. On
                    // page 0, the 'O' of "PIXELMONKS" sits between 'C' and 'B' in column 6 and
                    // gets shade 2; its 'P' has blanks above and below and gets shade 1.
                    bool above = j > 0 && i < std::strlen(kGreetings[p][j - 1]) &&
                                 IsLetter(kGreetings[p][j - 1][i]);
                    bool below = j + 1 < GREET_LINES && i < std::strlen(kGreetings[p][j + 1]) &&
                                 IsLetter(kGreetings[p][j + 1][i]);
                    shade = above || below ? '2' : '1';
                } else if (c == 's') {
                    shade = '1';
                }
                // Characters that are neither letters nor 's' get a blank shade; bytes past the
                // line's end stay zero.
                t.greetShades[p][j][i] = shade;
            }
        }
    }
}

void PadGreetingGrids(DemoTables& t) {
    // Walks both grids through one pointer type; a line shorter than 15 gets blanks up to 15, and
    // the empty lines become 15 blanks.
    for (auto* grid : {t.greetLetters, t.greetShades})
        for (int p = 0; p < GREET_PAGES; ++p)
            for (int j = 0; j < GREET_LINES; ++j) {
                char* line = grid[p][j];
                size_t n = std::strlen(line);
                while (n < GREET_WIDTH)
                    line[n++] = ' ';
                line[n] = 0;
            }
}

void BuildRewindDots(DemoTables& t, const uint8_t* tessival) {
    // The five attractors take their ten draws before any dot draws.
    for (Vec3& a : t.attractors) {
        a.x = (float)(DemoRandom(1024) + 128);
        a.y = (float)(300 - DemoRandom(256));
        a.z = 0;
    }
    t.dots.clear();
    t.dots.reserve(REWIND_DOTS);
    for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 1024; ++x) {
            // Bytes of 255 make no dot; every other value does.
            if (tessival[1024 * y + x] == 255) continue;
            int w = 1024 * y + x;
            const Vec3& a = t.attractors[w % 5];
            // Dots are dealt to five columns by w mod 5: 0 gives round(1280 / 6) = 213 and 4 gives
            // round(6400 / 6) = 1067, before the random(30) offset. Each dot takes three draws, in
            // the order x0, x1, y1.
            float x0 = (float)(std::nearbyint(((w % 5) * 1280.0 + 1280.0) / 6.0) + DemoRandom(30));
            float x1 = (float)DemoRandom(15) + a.x;
            float y1 = (float)DemoRandom(15) + a.y;
            t.dots.push_back(
                MakePath({{x0, 368, 0}, {x1, y1, 0}, {(float)(x + 128), (float)(300 - y), 0}}));
        }
    }
}

uint64_t TablesChecksum(const DemoTables& t) {
    // The FNV-1a offset basis; the tables are mixed in their build order, and bootPointsFound is
    // not mixed.
    uint64_t h = 14695981039346656037ull;
    Mix(h, t.balls, sizeof t.balls);
    Mix(h, t.cards, sizeof t.cards);
    MixPaths(h, t.breakup);
    Mix(h, t.triples.data(), t.triples.size() * sizeof(RandomTriple));
    Mix(h, t.bootPoints.data(), t.bootPoints.size() * sizeof(BootPoint));
    MixPaths(h, t.reboot);
    Mix(h, t.greetLetters, sizeof t.greetLetters);
    Mix(h, t.greetShades, sizeof t.greetShades);
    Mix(h, t.attractors, sizeof t.attractors);
    MixPaths(h, t.dots);
    return h;
}
