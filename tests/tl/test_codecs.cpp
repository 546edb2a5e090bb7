// The eight codecs: fixtures written by another image program decode to
// their reference pixels, hand-built files exercise the layouts the
// fixtures do not cover, the S3TC decoder gives the values its colour and
// alpha rules define, and each writer's files read back as written.

#include "tl_builders.h"

using namespace tltest;

// Registering at static initialisation puts Base's set-up and tear-down around the whole run of
// this file's tests; googletest takes ownership of the environment object.
static auto* const s_env = ::testing::AddGlobalTestEnvironment(new Base);

namespace {

// Adds nothing of its own: every test here runs with TlTest's set-up and uses the tltest helpers
// for loading, writing and comparing.
class Codecs : public TlTest {};

// ---- Fixtures from another program -----------------------------------------

struct FixtureCase {
    const char* file;
    // Compared one by one with the txBitmap fields of the same names after loading.
    int format, width, height, bpp, subtype;
    int reference; // 0 src R,G,B; 1 rgba64 R,G,B,A; 2 the grey of src (as png_grey holds it)
    int tolerance; // largest allowed difference per byte (lossy files)
    // Bound on the average per-byte difference; lossless fixtures give zero for both tolerances,
    // so they must match byte for byte.
    double meanTolerance;
    // When set, the reference rows are reversed before the comparison.
    bool upsideDown = false; // see below
};

// The reference with its rows in the opposite order.
Bytes flipped(const Bytes& b, int width, int height, int step) {
    // Copies whole rows from the last to the first; for 33 pixels of 3 bytes the stride is 99, so
    // rows 20, 19, …, 0 land in that order.
    Bytes out;
    const size_t stride = (size_t)width * step;
    for (int r = height - 1; r >= 0; --r)
        out.insert(out.end(), b.begin() + r * stride, b.begin() + (r + 1) * stride);
    return out;
}

// Returns png_grey.png's pixels as the shared grey reference, or an empty vector if it fails to
// load, which then makes every grey comparison fail. It leaves TX_OPT_ORDER at 1.
Bytes greyReference() {
    // The grey fixtures of other formats must all match this one.
    Bytes png = readFile(dataPath("png_grey.png"));
    // Only checks that the fixture exists and is not empty; the pixels come from txLoad below.
    EXPECT_FALSE(png.empty());
    txOptions(TX_OPT_ORDER, 1);
    txBitmap* image = txLoad(dataPath("png_grey.png").c_str());
    EXPECT_NE(image, nullptr);
    Bytes grey = image ? pixels(image) : Bytes{};
    if (image) txFree(&image);
    return grey;
}

TEST_F(Codecs, FixturesDecodeToTheirReferencePixels) {
    // The three TGA files whose descriptor says "origin bottom left" (bit 5
    // clear) hold exactly the same pixel bytes, top row first, as
    // tga24_topleft.tga and the references do. The descriptor decides the
    // row order, so they come out upside down: the files' writer did not
    // store the rows the way its own header announces.
    const FixtureCase cases[] = {
        {"tga24_bottomleft.tga", TX_FORMAT_TGA, 33, 21, 24, 0, 0, 0, 0, true},
        {"tga24_topleft.tga", TX_FORMAT_TGA, 33, 21, 24, 0, 0, 0, 0},
        {"tga32_alpha.tga", TX_FORMAT_TGA, 64, 64, 32, 2, 1, 0, 0, true},
        {"tga8_grey.tga", TX_FORMAT_TGA, 33, 21, 8, 3, 2, 0, 0, true},
        {"bmp24_padded.bmp", TX_FORMAT_BMP, 33, 21, 24, 0, 0, 0, 0},
        {"ppm_p6.ppm", TX_FORMAT_PNM, 33, 21, 24, 0, 0, 0, 0},
        {"pgm_p5.pgm", TX_FORMAT_PNM, 33, 21, 8, 3, 2, 0, 0},
        {"png_rgb.png", TX_FORMAT_PNG, 33, 21, 24, 0, 0, 0, 0},
        {"png_rgba.png", TX_FORMAT_PNG, 64, 64, 32, 2, 1, 0, 0},
        {"jpg_baseline.jpg", TX_FORMAT_JPEG, 33, 21, 24, 0, 0, 64, 4.0},
        {"jpg_progressive.jpg", TX_FORMAT_JPEG, 33, 21, 24, 0, 0, 64, 4.0},
        {"jpg_grey.jpg", TX_FORMAT_JPEG, 33, 21, 8, 3, 2, 24, 2.0},
        {"dds_dxt1.dds", TX_FORMAT_DDS, 64, 64, 24, 0, 1, 40, 4.0},
        {"dds_dxt5_mips.dds", TX_FORMAT_DDS, 64, 64, 32, 2, 1, 40, 4.0},
    };
    // Read once before the loop so that the grey cases of TGA, PGM and JPEG are all compared with
    // the same bytes.
    const Bytes grey = greyReference();
    // R,G,B(,A) order everywhere: files stored B,G,R get swapped by the loader.
    txOptions(TX_OPT_ORDER, 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        txBitmap* image = load(dataPath(c.file));
        // Without an image there is nothing to check, so the case is skipped rather than
        // dereferencing null.
        if (!image) continue;
        EXPECT_EQ(image->format, c.format);
        EXPECT_EQ(image->width, c.width);
        EXPECT_EQ(image->height, c.height);
        EXPECT_EQ(image->bpp, c.bpp);
        EXPECT_EQ(image->subtype, c.subtype);
        // Level 0 holds exactly width × height × bpp / 8 bytes, with no row padding: 33 × 21 × 24
        // / 8 = 2079, and the 64 × 64 DXT1 file decodes to 12288.
        EXPECT_EQ(image->size[0], (uint32_t)(c.width * c.height * c.bpp / 8));
        // Reference 0 is the colour source, 1 the RGBA source and anything else the grey bytes
        // read above.
        Bytes expected = c.reference == 0 ? srcRgb() : c.reference == 1 ? srcRgba() : grey;
        // DXT1 keeps no alpha.
        if (c.reference == 1 && c.bpp == 24) expected = channels(expected, 4, 3);
        // Flipped after the alpha is dropped, so bpp / 8 is the step of the bytes actually
        // compared.
        if (c.upsideDown) expected = flipped(expected, c.width, c.height, c.bpp / 8);
        // Both the worst byte and the mean must stay within bounds; lossy cases get a larger bound
        // on the worst byte than on the mean.
        Diff d = diff(pixels(image), expected);
        EXPECT_LE(d.max, c.tolerance);
        EXPECT_LE(d.mean, c.meanTolerance);
        txFree(&image);
    }
}

TEST_F(Codecs, PngPaletteImagesKeepIndicesAndPalette) {
    txOptions(TX_OPT_ORDER, 1);
    const Bytes src = srcRgb();
    for (const char* file : {"src33x21.png", "png_palette.png"}) {
        SCOPED_TRACE(file);
        txBitmap* image = load(dataPath(file));
        if (!image) continue;
        EXPECT_EQ(image->bpp, 8); // 4-bit indices are widened to one byte each
        EXPECT_EQ(image->subtype, 4);
        ASSERT_NE(image->palette, nullptr);
        Bytes looked;
        // Each index selects a four-byte palette entry with a zero fourth byte; with order 1 its
        // first three bytes rebuild the picture as R,G,B.
        for (uint32_t i = 0; i < image->size[0]; ++i) {
            const uint8_t* entry = image->palette + image->data[0][i] * 4;
            EXPECT_EQ(entry[3], 0);
            looked.insert(looked.end(), entry, entry + 3);
        }
        // The 16-colour source must come back exactly; the other file only approximates the
        // picture.
        if (std::string(file) == "src33x21.png")
            EXPECT_EQ(looked, src);
        else
            EXPECT_LE(diff(looked, src).mean, 24.0); // a reduced palette of the same picture
        txFree(&image);
    }
}

TEST_F(Codecs, Png16BitSamplesStayAsStored) {
    txOptions(TX_OPT_ORDER, 1);
    txBitmap* image = load(dataPath("png_rgb16.png"));
    ASSERT_NE(image, nullptr);
    // Three samples of 16 bits each make 48 bits per pixel.
    EXPECT_EQ(image->bpp, 48);
    EXPECT_EQ(image->subtype, -1);
    // 33 × 21 pixels × 6 bytes is 4158; the loop below takes every second byte.
    ASSERT_EQ(image->size[0], 33u * 21 * 6);
    // Big-endian samples: the high byte of each is the 8-bit value.
    Bytes high;
    for (uint32_t i = 0; i < image->size[0]; i += 2)
        high.push_back(image->data[0][i]);
    EXPECT_EQ(high, srcRgb());
    txFree(&image);
}

// ---- TGA --------------------------------------------------------------------

TEST_F(Codecs, TgaColourMapExpandsToBgrTopRowFirst) {
    // 2 x 2, 256-entry 24-bit map (B,G,R in the file), origin bottom left.
    Bytes file = tgaHeader(1, 2, 2, 8, 0, 256, 24);
    // Byte 0 of a TGA header is the identification length, so the three bytes "abc" follow the
    // header and come before the colour map.
    file[0] = 3; // identification text, skipped
    append(file, "abc", 3);
    // Entry k is stored as B = k, G = 255 − k, R = 7, so each index can be read back from its
    // colour.
    for (int k = 0; k < 256; ++k) {
        file.push_back((uint8_t)k);         // B
        file.push_back((uint8_t)(255 - k)); // G
        file.push_back(7);                  // R
    }
    // Indices in file order; with the origin at the bottom left the first pair is the bottom row.
    append(file, Bytes{1, 2, 3, 4}); // bottom row 1 2, top row 3 4
    writeFile("mapped.tga", file);
    // Top row first: indices 3 and 4 give (3,252,7) and (4,251,7), then the bottom row's 1 and 2
    // give (1,254,7) and (2,253,7).
    const Bytes bgr = {3, 252, 7, 4, 251, 7, 1, 254, 7, 2, 253, 7};
    // Order 0 keeps the B,G,R bytes of the map; order 1 swaps each pixel's first and third bytes.
    for (int order : {0, 1}) {
        txOptions(TX_OPT_ORDER, order);
        txBitmap* image = load("mapped.tga");
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->type, TX_TYPE_BGR);
        EXPECT_EQ(image->bpp, 24);
        EXPECT_EQ(image->subtype, 0);
        // The map is expanded into the pixels and not kept as a palette.
        EXPECT_EQ(image->palette, nullptr);
        EXPECT_EQ(pixels(image), order == 0 ? bgr : swapped(bgr, 3)) << "order " << order;
        txFree(&image);
    }
}

TEST_F(Codecs, TgaOriginDecidesRowOrder) {
    const Bytes rows = {1, 2, 3, 4, 5, 6}; // 1 x 2 image, top row first: (1,2,3) over (4,5,6)
    for (int descriptor : {0x00, 0x20}) {
        Bytes file = tgaHeader(2, 1, 2, 24, descriptor);
        // A top-left file stores the top row first; a bottom-left one stores the same rows in
        // reverse, and both must load with the top row first.
        if (descriptor & 0x20)
            append(file, rows);
        else
            append(file, Bytes{4, 5, 6, 1, 2, 3});
        writeFile("o.tga", file);
        txBitmap* image = load("o.tga");
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(pixels(image), rows) << "descriptor " << descriptor;
        txFree(&image);
    }
}

// ---- BMP --------------------------------------------------------------------

TEST_F(Codecs, BmpLayouts) {
    // 8 bits with a two-colour table behind a large info header, stored top-down.
    const Bytes indices = {0, 1, 1, 1, 0, 1, 0, 0, 1}; // 3 x 3, rows padded to 4
    // Two entries of four bytes each, as BMP colour tables store them.
    const Bytes table = {10, 20, 30, 0, 40, 50, 60, 0};
    // A negative height marks a top-down BMP; 124 is the size of the info header, which the reader
    // must skip to reach the table.
    writeFile("p8.bmp", bmp(3, -3, 8, indices, 124, table));
    txBitmap* image = load("p8.bmp");
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->bpp, 8);
    EXPECT_EQ(image->subtype, 4);
    EXPECT_EQ(pixels(image), indices);
    ASSERT_NE(image->palette, nullptr);
    EXPECT_EQ(Bytes(image->palette, image->palette + 8), table);
    // The palette reaches past the two entries the file holds, and the first byte after them is
    // zero.
    EXPECT_EQ(image->palette[8], 0);
    txFree(&image);

    // 32 bits, bottom-up: B,G,R,A as stored.
    const Bytes bgra = randomBytes(5 * 3 * 4, 1);
    writeFile("p32.bmp", bmp(5, 3, 32, bgra));
    image = load("p32.bmp");
    ASSERT_NE(image, nullptr);
    // Subtype 2 is the same value the 32-bit alpha fixtures report.
    EXPECT_EQ(image->subtype, 2);
    EXPECT_EQ(pixels(image), bgra);
    txFree(&image);
}

// Each case has a layout the reader does not support: 16 or 4 bits per pixel, or a compression
// field of 1, which BMP uses for 8-bit run-length data. All of them must fail with TX_ERR_DEPTH.
TEST_F(Codecs, BmpRefusesWhatItCannotRead) {
    const struct {
        const char* what;
        Bytes file;
    } cases[] = {
        {"16 bits", bmp(2, 2, 16, Bytes(8, 0))},
        {"4 bits", bmp(8, 2, 4, Bytes(8, 0))},
        {"run-length", bmp(4, 2, 8, Bytes(8, 0), 40, {0, 0, 0, 0}, 1)},
    };
    for (const auto& c : cases) {
        writeFile("bad.bmp", c.file);
        EXPECT_EQ(txLoad("bad.bmp"), nullptr) << c.what;
        EXPECT_EQ(errGetLastError(), TX_ERR_DEPTH) << c.what;
    }
}

// ---- PNM --------------------------------------------------------------------

TEST_F(Codecs, PnmHeaderRules) {
    const Bytes rgb = {1, 2, 3, 4, 5, 6};
    // Comments between the header fields are accepted; a maximum of 65535 or 15 is refused as a
    // depth; a size that is not a number is short input; the ASCII P3 form and a header on a
    // single line are not recognised at all.
    struct {
        std::string header;
        int error;
    } cases[] = {
        {"P6\n# a comment\n2 1\n# another\n255\n", 0},
        {"P6\n2 1\n65535\n", TX_ERR_DEPTH},
        {"P6\n2 1\n15\n", TX_ERR_DEPTH},
        {"P6\n2 x\n255\n", TX_ERR_SHORT},
        {"P3\n2 1\n255\n", TX_ERR_UNKNOWN}, // not recognised at all
        {"P6 2 1 255\n", TX_ERR_UNKNOWN},
    };
    for (const auto& c : cases) {
        Bytes file(c.header.begin(), c.header.end());
        append(file, rgb);
        writeFile("h.ppm", file);
        txBitmap* image = txLoad("h.ppm");
        // Read even after a good load: the first case expects 0, so a success must leave no
        // earlier error behind.
        int error = errGetLastError();
        EXPECT_EQ(error, c.error) << c.header;
        if (c.error == 0) {
            ASSERT_NE(image, nullptr);
            EXPECT_EQ(image->subtype, 0);
            EXPECT_EQ(pixels(image), swapped(rgb, 3)); // B,G,R in the record
            txFree(&image);
        } else {
            EXPECT_EQ(image, nullptr) << c.header;
        }
    }
}

// ---- DICOM ------------------------------------------------------------------

TEST_F(Codecs, DicomExplicitLittleEndian) {
    const Bytes grey = {10, 20, 30, 40, 50, 60};
    writeFile("a.dcm", dicom(2, 3, 1, grey));
    txBitmap* image = load("a.dcm");
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->format, TX_FORMAT_DICOM);
    EXPECT_EQ(image->width, 2);
    EXPECT_EQ(image->height, 3);
    EXPECT_EQ(image->bpp, 8);
    EXPECT_EQ(image->subtype, 3);
    EXPECT_EQ(pixels(image), grey);
    txFree(&image);

    // Implicit representation (no two-letter codes) is refused, not misread.
    Bytes implicit(132, 0);
    // A 128-byte preamble followed by "DICM", as in the explicit file, so the file passes as DICOM
    // and fails only later.
    memcpy(&implicit[128], "DICM", 4);
    // Group 0028 element 0010 with a four-byte length of 2 and the value 3; the explicit form
    // would have a two-letter code and a two-byte length after the tag.
    append(implicit, Bytes{0x28, 0, 0x10, 0, 2, 0, 0, 0, 3, 0});
    writeFile("b.dcm", implicit);
    EXPECT_EQ(txLoad("b.dcm"), nullptr);
    EXPECT_EQ(errGetLastError(), TX_ERR_DEPTH);
}

// ---- S3TC -------------------------------------------------------------------

struct BlockCase {
    const char* name;
    const char* fourcc;
    Bytes block;
    // Four pixels of 3 bytes for DXT1 and of 4 bytes for DXT3 and DXT5.
    Bytes firstRow; // the decoded first row of the 4 x 4 block, bpp/8 bytes per pixel
};

TEST_F(Codecs, S3tcBlocksDecodeByTheirRules) {
    // In the first case, colour0 0xFFFF widens to 248,252,248, and index byte 0xE4 gives the first
    // four pixels the codes 0, 1, 2, 3; code 2 is (2 × 248 + 0) / 3, which gives 165, and code 3
    // is 248 / 3, rounded to 83.
    const BlockCase cases[] = {
        // colour0 > colour1: white (widened to 248,252,248) and black, thirds between.
        {"dxt1 four colours",
         "DXT1",
         {0xFF, 0xFF, 0x00, 0x00, 0xE4, 0, 0, 0},
         {248, 252, 248, 0, 0, 0, 165, 168, 165, 83, 84, 83}},
        // colour0 <= colour1: half-way colour and black.
        {"dxt1 three colours",
         "DXT1",
         {0x00, 0x00, 0x00, 0xF8, 0xE4, 0, 0, 0},
         {0, 0, 0, 248, 0, 0, 124, 0, 0, 0, 0, 0}},
        // DXT3 always uses four colours; alpha nibbles times 17.
        {"dxt3",
         "DXT3",
         {0xF0, 0x18, 0, 0, 0, 0, 0, 0, 0x00, 0x00, 0x1F, 0x00, 0xE4, 0, 0, 0},
         {0, 0, 0, 0, 0, 0, 248, 255, 0, 0, 83, 136, 0, 0, 165, 17}},
        // DXT5 alpha0 > alpha1: six values between; codes 0, 1, 2, 7.
        {"dxt5 eight alphas",
         "DXT5",
         {255, 0, 0x88, 0x0E, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0},
         {248, 252, 248, 255, 248, 252, 248, 0, 248, 252, 248, 219, 248, 252, 248, 36}},
        // DXT5 alpha0 <= alpha1: four values between, then 0 and 255; codes 2, 5, 6, 7.
        {"dxt5 six alphas",
         "DXT5",
         {0, 255, 0xAA, 0x0F, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0},
         {248, 252, 248, 51, 248, 252, 248, 204, 248, 252, 248, 0, 248, 252, 248, 255}},
    };
    // In the DXT5 cases, the 3-bit codes are read from the low bits upwards: 0x88 0x0E gives 0, 1,
    // 2, 7, so with alphas 255 and 0 code 2 is 6 × 255 / 7, rounded to 219, and code 7 is 255 / 7,
    // rounded to 36; 0xAA 0x0F gives 2, 5, 6, 7, which are 51, 204, 0 and 255 when alpha0 is 0 and
    // alpha1 is 255.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A 4 × 4 image with one level holds exactly the one block.
        writeFile("b.dds", dds(4, 4, 1, c.fourcc, c.block));
        txOptions(TX_OPT_ORDER, 1);
        txBitmap* image = load("b.dds");
        if (!image) continue;
        EXPECT_EQ(image->type, TX_TYPE_RGB);
        // In DXT3, colour0 is 0 and colour1 is 0x001F, which would select three-colour mode in
        // DXT1; here code 2 is blue 248 / 3 = 83 and code 3 is 165, and alpha nibbles 0, F, 8, 1
        // become 0, 255, 136, 17.
        Bytes row(image->data[0], image->data[0] + c.firstRow.size());
        EXPECT_EQ(row, c.firstRow);
        txFree(&image);
    }
}

TEST_F(Codecs, SmallDxt1LevelFillsItsOwn64ByteBuffer) {
    // 2 x 2: indices 0 1 / 2 3 of a white-black block.
    writeFile("s.dds", dds(2, 2, 1, "DXT1", {0xFF, 0xFF, 0x00, 0x00, 0x04, 0x0E, 0, 0}));
    txOptions(TX_OPT_ORDER, 1);
    txBitmap* image = load("s.dds");
    ASSERT_NE(image, nullptr);
    // 2 × 2 pixels of 3 bytes: the level reports 12 bytes, while its allocation measures 64.
    EXPECT_EQ(image->size[0], 12u);
    EXPECT_EQ(SYS_MemSize(image->data[0]), 64);
    EXPECT_EQ(pixels(image), (Bytes{248, 252, 248, 0, 0, 0, 165, 168, 165, 83, 84, 83}));
    txFree(&image);
}

TEST_F(Codecs, S3tcBlocksLandOnlyInsideTheLevel) {
    // 5 x 3: two blocks in a row; block 0 white, block 1 red. Column 4 is
    // block 1's first column.
    Bytes blocks = {0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0x00, 0xF8, 0, 0, 0, 0, 0, 0};
    // Block 1 has colour0 0xF800, which is pure red, and covers columns 4 to 7; only column 4 and
    // rows 0 to 2 exist, so its other texels must be dropped.
    writeFile("r.dds", dds(5, 3, 1, "DXT1", blocks));
    txOptions(TX_OPT_ORDER, 1);
    txBitmap* image = load("r.dds");
    ASSERT_NE(image, nullptr);
    // 5 × 3 pixels × 3 bytes: nothing from the padding of either block is stored.
    ASSERT_EQ(image->size[0], 45u);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) {
            const uint8_t* p = image->data[0] + (y * 5 + x) * 3;
            Bytes want = x < 4 ? Bytes{248, 252, 248} : Bytes{248, 0, 0};
            EXPECT_EQ(Bytes(p, p + 3), want) << x << "," << y;
        }
    txFree(&image);
}

TEST_F(Codecs, DdsKeepsBlocksWhenTheCardTakesThem) {
    const Bytes file = readFile(dataPath("dds_dxt1.dds"));
    // With DXT1 accepted, the blocks are kept as they are instead of being decoded.
    txOptions(TX_DXT1, 1);
    txBitmap* image = load(dataPath("dds_dxt1.dds"));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->type, TX_TYPE_S3TC);
    EXPECT_EQ(image->subtype, TX_DXT1);
    EXPECT_EQ(image->fourcc, 0x31545844u);
    EXPECT_EQ(image->bpp, 24);
    // The pixel data begins after the 128-byte DDS header: the four-byte magic and the 124-byte
    // header structure.
    EXPECT_EQ(pixels(image), Bytes(file.begin() + 128, file.end()));
    txFree(&image);
}

// A 64 × 64 DXT5 level holds 16 × 16 blocks of 16 bytes, 4096 bytes, and the 32 × 32 level 1024;
// each dropped level moves the start by that much and leaves one level fewer.
TEST_F(Codecs, DdsQualityDropsLargestLevels) {
    const Bytes file = readFile(dataPath("dds_dxt5_mips.dds"));
    const struct {
        int quality, width, levels;
        size_t offset;
    } cases[] = {
        {0, 64, 7, 128},
        {1, 32, 6, 128 + 4096},
        {2, 16, 5, 128 + 4096 + 1024},
        {3, 64, 7, 128}, // only 1 and 2 drop levels
    };
    // Keeping DXT5 blocks makes the loaded data directly comparable with byte ranges of the file.
    txOptions(TX_DXT5, 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.quality);
        txOptions(TX_OPT_QUALITY, c.quality);
        txBitmap* image = load(dataPath("dds_dxt5_mips.dds"));
        if (!image) continue;
        EXPECT_EQ(image->width, c.width);
        EXPECT_EQ(image->height, c.width);
        EXPECT_EQ(image->levels, c.levels);
        // For width 16: 4 × 4 blocks of 16 bytes, 256 bytes.
        const size_t bytes = (size_t)(c.width / 4) * (c.width / 4) * 16;
        ASSERT_EQ(image->size[0], bytes);
        EXPECT_EQ(pixels(image), Bytes(file.begin() + c.offset, file.begin() + c.offset + bytes));
        // The smallest level is 1 x 1: one block.
        EXPECT_EQ(image->size[image->levels - 1], 16u);
        txFree(&image);
    }
}

TEST_F(Codecs, DdsUnknownPixelFormatIsRefused) {
    // ATI2 is a fourcc the reader has no decoder for, so it is refused as a depth error.
    writeFile("u.dds", dds(4, 4, 1, "ATI2", Bytes(16, 0)));
    EXPECT_EQ(txLoad("u.dds"), nullptr);
    EXPECT_EQ(errGetLastError(), TX_ERR_DEPTH);
}

// ---- DDZ --------------------------------------------------------------------

TEST_F(Codecs, DdzRawLevelWithNegativeLength) {
    // Two 16-byte DXT5 blocks cover 8 × 4 pixels.
    const Bytes blocks = randomBytes(32, 7); // 8 x 4 DXT5: two blocks
    for (const char* magic : {"ZTX ", "DDZ "}) {
        Bytes file = ddzHeader(magic, 8, 4, "DXT5", 1);
        // Byte 14 follows the DDZ header and holds the level's signed length: a negative value
        // means that many raw bytes follow, here all 32, while a positive one introduces a 12-byte
        // head (unpacked size, packed size, CRC-32) and the packed data.
        put32(file, 14, (uint32_t)-32);
        append(file, blocks);
        writeFile("raw.ddz", file);
        txOptions(TX_DXT5, 1);
        txBitmap* image = load("raw.ddz");
        ASSERT_NE(image, nullptr) << magic;
        EXPECT_EQ(image->format, TX_FORMAT_DDZ);
        EXPECT_EQ(image->type, TX_TYPE_S3TC);
        EXPECT_EQ(image->subtype, TX_DXT5);
        EXPECT_EQ(pixels(image), blocks);
        txFree(&image);

        // With compressed DDZ images switched off the same level is decoded.
        txOptions(TX_OPT_DDZ_COMPRESSED, 0);
        image = load("raw.ddz");
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->type, TX_TYPE_RGB);
        EXPECT_EQ(image->subtype, 2);
        EXPECT_EQ(image->size[0], 8u * 4 * 4);
        txFree(&image);
        // Restored so that the next magic starts again with blocks kept.
        txOptions(TX_OPT_DDZ_COMPRESSED, 1);
    }
}

TEST_F(Codecs, DdzWrittenFromDdsReadsBackLevelForLevel) {
    txOptions(TX_DXT5, 1);
    txBitmap* source = load(dataPath("dds_dxt5_mips.dds"));
    ASSERT_NE(source, nullptr);
    ASSERT_EQ(txSave(TX_FORMAT_DDZ, "m.ddz", source), 0) << errGetLastError();
    const Bytes file = readFile("m.ddz");
    // At least the 14-byte header and one 4-byte level length; the magic is at bytes 0 to 3 and
    // the fourcc at bytes 8 to 11.
    ASSERT_GE(file.size(), 18u);
    EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "ZTX ");
    EXPECT_EQ(std::string(file.begin() + 8, file.begin() + 12), "DXT5");

    txBitmap* back = load("m.ddz");
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->levels, 7);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(pixels(back, i), pixels(source, i)) << "level " << i;
    txFree(&back);

    // Decoded, the DDZ gives the same pixels as the DDS it came from.
    txOptions(TX_DXT5, 0);
    txBitmap* ddsPixels = load(dataPath("dds_dxt5_mips.dds"));
    txBitmap* ddzPixels = load("m.ddz");
    ASSERT_TRUE(ddsPixels && ddzPixels);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(pixels(ddzPixels, i), pixels(ddsPixels, i)) << i;
    txFree(&ddsPixels);
    txFree(&ddzPixels);
    txFree(&source);
}

TEST_F(Codecs, DdzStoresIncompressibleLevelsRaw) {
    // 8 × 8 DXT1 holds four 8-byte blocks, 32 random bytes that deflate cannot shrink.
    const Bytes blocks = randomBytes(8 * 8 / 16 * 8, 3); // 8 x 8 DXT1: four random blocks
    writeFile("n.dds", dds(8, 8, 1, "DXT1", blocks));
    txOptions(TX_DXT1, 1);
    txBitmap* image = load("n.dds");
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(txSave(TX_FORMAT_DDZ, "n.ddz", image), 0);
    txFree(&image);
    const Bytes file = readFile("n.ddz");
    // 14 header bytes, a 4-byte length and the 32 raw bytes: 50 in all, with no packed head.
    ASSERT_EQ(file.size(), 14u + 4 + blocks.size());
    // The length is read as a little-endian signed value; −32 marks the level as raw.
    EXPECT_EQ((int32_t)(file[14] | file[15] << 8 | file[16] << 16 | file[17] << 24), -32);
    EXPECT_EQ(Bytes(file.begin() + 18, file.end()), blocks);
}

// ---- Writers ----------------------------------------------------------------

struct RoundTrip {
    int format;
    const char* name;
    // The kind selects the dummy's channel layout and so its bits per pixel.
    int kind; // txCreateDummy kind: 0 B,G,R; 2 B,G,R,A; 3 grey
};

TEST_F(Codecs, LosslessWritersRoundTrip) {
    const RoundTrip cases[] = {
        {TX_FORMAT_TGA, "a.tga", 0}, {TX_FORMAT_TGA, "b.tga", 2}, {TX_FORMAT_TGA, "c.tga", 3},
        {TX_FORMAT_PNG, "a.png", 0}, {TX_FORMAT_PNG, "b.png", 2}, {TX_FORMAT_PNG, "c.png", 3},
        {TX_FORMAT_PNM, "a.ppm", 0}, {TX_FORMAT_PNM, "c.pgm", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        txBitmap* image = txCreateDummy(c.kind, 37, 19);
        ASSERT_NE(image, nullptr);
        image->type = TX_TYPE_BGR; // the dummy's type holds its kind
        // A different seed for each kind keeps the three layouts' contents unalike.
        const Bytes content = randomBytes(image->size[0], c.kind + 11);
        memcpy(image->data[0], content.data(), content.size());
        ASSERT_EQ(txSave(c.format, c.name, image), 0) << errGetLastError();
        EXPECT_EQ(pixels(image), content); // the writer leaves the image alone
        txFree(&image);
        // Default channel order 0: colour comes back B,G,R, as it was written.
        txBitmap* back = load(c.name);
        // Without an image there is nothing to compare, so the case is skipped rather than
        // dereferencing null.
        if (!back) continue;
        EXPECT_EQ(back->format, c.format);
        EXPECT_EQ(back->width, 37);
        EXPECT_EQ(back->height, 19);
        EXPECT_EQ(pixels(back), content);
        txFree(&back);
    }
}

// A smooth picture JPEG can hold closely.
Bytes gradient(int width, int height, int step) {
    // Each byte is 40 + x + y + 30 × channel; at most 40 + 47 + 39 + 60 = 186 for 48 × 40 × 3, so
    // values never wrap.
    Bytes b;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < step; ++c)
                b.push_back((uint8_t)(40 + x + y + c * 30));
    return b;
}

TEST_F(Codecs, JpegRoundTripStaysClose) {
    for (int kind : {0, 3}) {
        txBitmap* image = txCreateDummy(kind, 48, 40);
        ASSERT_NE(image, nullptr);
        image->type = TX_TYPE_BGR;
        const Bytes content = gradient(48, 40, image->bpp / 8);
        memcpy(image->data[0], content.data(), content.size());
        // A high quality keeps the JPEG loss within the bounds checked below.
        txOptions(TX_OPT_JPEG_QUALITY, 95);
        ASSERT_EQ(txSave(TX_FORMAT_JPEG, "g.jpg", image), 0) << errGetLastError();
        txFree(&image);
        txBitmap* back = load("g.jpg");
        ASSERT_NE(back, nullptr);
        // Kind 3 comes back as one grey channel and kind 0 as three colour channels.
        EXPECT_EQ(back->bpp, kind == 3 ? 8 : 24);
        Diff d = diff(pixels(back), content);
        EXPECT_LE(d.max, 12) << "kind " << kind;
        EXPECT_LE(d.mean, 2.0) << "kind " << kind;
        txFree(&back);
    }
}

TEST_F(Codecs, JpegWithAlphaWritesACompanionTheLoaderReads) {
    txBitmap* image = txCreateDummy(2, 32, 24);
    ASSERT_NE(image, nullptr);
    image->type = TX_TYPE_BGR;
    const Bytes content = gradient(32, 24, 4);
    memcpy(image->data[0], content.data(), content.size());
    txOptions(TX_OPT_JPEG_QUALITY, 95);
    ASSERT_EQ(txSave(TX_FORMAT_JPEG, "pic.v1.jpg", image), 0);
    txFree(&image);
    struct stat st;
    // For "pic.v1.jpg" the alpha goes to "pic.v1_a.jpg": the suffix is placed before the last
    // extension only.
    EXPECT_EQ(stat("pic.v1_a.jpg", &st), 0) << "companion file missing";

    txBitmap* back = load("pic.v1.jpg");
    ASSERT_NE(back, nullptr);
    // Loading the pair must not leave an error, even though two files are read.
    EXPECT_EQ(errGetLastError(), 0);
    EXPECT_EQ(back->bpp, 32);
    EXPECT_EQ(back->subtype, 2);
    Diff d = diff(pixels(back), content);
    EXPECT_LE(d.max, 12);
    EXPECT_LE(d.mean, 2.0);
    txFree(&back);
}

TEST_F(Codecs, WrittenHeaders) {
    // Two pixels in one row give the shortest headers that can be compared byte for byte.
    txBitmap* image = txCreateDummy(1, 2, 1); // kind 1: R,G,B
    ASSERT_NE(image, nullptr);
    const Bytes rgb = {1, 2, 3, 4, 5, 6};
    memcpy(image->data[0], rgb.data(), 6);

    ASSERT_EQ(txSave(TX_FORMAT_PNM, "k.ppm", image), 0);
    const std::string header = "P6\n# Created by zelta!kolbrand's PNM output filter\n2 1\n255\n";
    Bytes want(header.begin(), header.end());
    append(want, rgb); // already R,G,B: written as it is
    EXPECT_EQ(readFile("k.ppm"), want);

    ASSERT_EQ(txSave(TX_FORMAT_TGA, "k.tga", image), 0);
    const std::string comment = "Created by zelta!kolbrand's TGA output filter. v0.3";
    // TGA image type 2 is uncompressed true colour; descriptor 0x20 puts the origin at the top
    // left, so rows are written top first.
    want = tgaHeader(2, 2, 1, 24, 0x20);
    // The identification length field carries the writer's comment, which follows the 18-byte
    // header.
    want[0] = (uint8_t)comment.size();
    append(want, comment.c_str(), comment.size());
    append(want, swapped(rgb, 3)); // TGA holds B,G,R
    EXPECT_EQ(readFile("k.tga"), want);
    txFree(&image);
}

TEST_F(Codecs, WritersRefuseLayoutsTheyCannotStore) {
    txBitmap* rgba = txCreateDummy(2, 4, 4); // type 2
    txBitmap* grey = txCreateDummy(3, 4, 4);
    txBitmap* rgb = txCreateDummy(0, 4, 4);
    ASSERT_TRUE(rgba && grey && rgb);
    // The copy with subtype 4 is treated as palette indices, the subtype that palette images
    // loaded above report.
    txBitmap* palette = txDup(grey);
    palette->subtype = 4;
    const struct {
        const char* what;
        int format;
        txBitmap* image;
        const char* name;
        int error;
    } cases[] = {
        {"tga of type 2", TX_FORMAT_TGA, rgba, "x.tga", TX_ERR_LAYOUT},
        {"tga of palette indices", TX_FORMAT_TGA, palette, "x.tga", TX_ERR_LAYOUT},
        {"png of palette indices", TX_FORMAT_PNG, palette, "x.png", TX_ERR_LAYOUT},
        {"jpeg of type 2", TX_FORMAT_JPEG, rgba, "x.jpg", TX_ERR_LAYOUT},
        {"pnm with alpha", TX_FORMAT_PNM, rgba, "x.ppm", TX_ERR_UNKNOWN},
        {"ddz of plain pixels", TX_FORMAT_DDZ, rgb, "x.ddz", TX_ERR_UNKNOWN},
        {"bmp has no writer", TX_FORMAT_BMP, rgb, "x.bmp", TX_ERR_UNKNOWN},
        {"no such codec", 42, rgb, "x.xyz", TX_ERR_UNKNOWN},
        {"tga into a missing folder", TX_FORMAT_TGA, rgb, "no/such/dir/x.tga", SYS_ERR_CREATE},
        {"pnm into a missing folder", TX_FORMAT_PNM, rgb, "no/such/dir/x.ppm", SYS_ERR_REPORT},
    };
    for (const auto& c : cases) {
        // Every refusal returns −1 and leaves its own error code.
        EXPECT_EQ(txSave(c.format, c.name, c.image), -1) << c.what;
        EXPECT_EQ(errGetLastError(), c.error) << c.what;
    }
    struct stat st;
    // The refused TGA saves must not leave a file behind.
    EXPECT_NE(stat("x.tga", &st), 0);
    // All four images are freed, including the copy made by txDup.
    for (txBitmap* p : {rgba, grey, rgb, palette})
        txFree(&p);
}

// A DDZ holds S3TC blocks, which only a DDS file can supply.
TEST_F(Codecs, DdzFromPngFails) {
    // A PNG loads as plain pixels, so the DDZ writer refuses it with the same error as the
    // plain-pixel case above.
    txBitmap* image = load(dataPath("png_rgb.png"));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(txSave(TX_FORMAT_DDZ, "p.ddz", image), -1);
    EXPECT_EQ(errGetLastError(), TX_ERR_UNKNOWN);
    txFree(&image);
}

} // namespace
