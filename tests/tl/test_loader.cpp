// The loading pipeline and the record functions: detection by content,
// alpha-map companions, channel order, flip, texture quality, options,
// shrinking, converters, copies and their errors.

#include "tl_builders.h"

using namespace tltest;

// Drives the loader through txLoad, txOptions and txScale, and through the record functions
// (txCreateDummy, txDup, txFree, txIntensity and the converters). Each test checks the pixels, the
// record fields and the last error that the call leaves behind. Every test runs under the TlTest
// base. That base sets up a scratch working directory and default options before each test, and
// after it checks that no tracked memory is left, so every record a test gets must go back through
// txFree. Input files are either copied from the shared fixtures or built byte by byte with the
// TGA writer below. Pixels are compared as byte vectors against the R,G,B reference data.
static auto* const s_env = ::testing::AddGlobalTestEnvironment(new Base);

namespace {

class Loader : public TlTest {};

// A 24-bit TGA (origin top left) holding `bgr`.
void writeTga(const std::string& name, int width, int height, const Bytes& bgr, int bpp = 24) {
    // With bpp 8 the header uses TGA image type 3 (uncompressed grey), otherwise type 2
    // (uncompressed true colour); rows are appended top first with no padding.
    Bytes file = tgaHeader(bpp == 8 ? 3 : 2, width, height, bpp, 0x20);
    append(file, bgr);
    writeFile(name, file);
}

// Each fixture is copied under the other format's ending, so a loader that chose its decoder by
// ending would fail or report the wrong format.
TEST_F(Loader, FormatComesFromContentNotName) {
    copyData("png_rgb.png", "really_png.tga");
    copyData("tga24_topleft.tga", "really_tga.png");
    txBitmap* image = load("really_png.tga");
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->format, TX_FORMAT_PNG);
    txFree(&image);
    image = load("really_tga.png");
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->format, TX_FORMAT_TGA);
    txFree(&image);
}

TEST_F(Loader, FilesThatDoNotLoad) {
    writeFile("empty.tga", {});
    writeFile("text.tga", Bytes{'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '\n'});
    // A run-length TGA is not one of ours.
    Bytes rle = tgaHeader(10, 1, 1, 24, 0);
    // One run-length packet with its pixel, so the file is well formed as a TGA; it must still be
    // refused because of its image type.
    append(rle, Bytes{0x80, 1, 2, 3});
    writeFile("rle.tga", rle);
    // Only a name that does not exist gives the not-found code; anything present but undecodable
    // gives TX_ERR_UNKNOWN.
    const struct {
        const char* name;
        int error;
    } cases[] = {
        {"missing.tga", SYS_ERR_NOT_FOUND},
        {"empty.tga", TX_ERR_UNKNOWN},
        {"text.tga", TX_ERR_UNKNOWN},
        {"rle.tga", TX_ERR_UNKNOWN},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(txLoad(c.name), nullptr) << c.name;
        EXPECT_EQ(errGetLastError(), c.error) << c.name;
    }
    // A null name is an argument error, not a missing file.
    EXPECT_EQ(txLoad(nullptr), nullptr);
    EXPECT_EQ(errGetLastError(), SYS_ERR_ARGUMENT);
}

TEST_F(Loader, AlphaMapCompanion) {
    // Copied into the scratch folder so that its companion pic_a.jpg can be written beside it.
    copyData("jpg_baseline.jpg", "pic.jpg");
    // Without a map: 24 bits and no error left behind.
    txBitmap* image = load("pic.jpg");
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->bpp, 24);
    EXPECT_EQ(errGetLastError(), 0);
    // Kept to compare the colour bytes of the alpha-merged loads below.
    const Bytes colour = pixels(image);
    txFree(&image);

    // With a 24-bit map: the first byte of every pixel as the file stores it
    // becomes the alpha, whatever channel order the loader hands out.
    const Bytes map = randomBytes(33 * 21 * 3, 5);
    writeTga("pic_a.jpg", 33, 21, map); // the companion is recognised by content too
    for (int order : {0, 1}) {
        SCOPED_TRACE(order);
        txOptions(TX_OPT_ORDER, order);
        image = load("pic.jpg");
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(errGetLastError(), 0);
        // Merging the map raises the record to 32 bits and subtype 2, the same subtype
        // txCreateDummy gives its 32-bit kind.
        EXPECT_EQ(image->bpp, 32);
        EXPECT_EQ(image->subtype, 2);
        ASSERT_EQ(image->size[0], 33u * 21 * 4);
        // The plain load above ran with order 0 (B,G,R).
        const Bytes rgb = order == 0 ? colour : swapped(colour, 3);
        // Pixel i sits at i * 4 in the output and at i * 3 in both the map and the colour buffer;
        // for example, pixel 2 compares output byte 11 with map byte 6.
        for (int i = 0; i < 33 * 21; ++i) {
            ASSERT_EQ(image->data[0][i * 4 + 3], map[i * 3]) << i;
            ASSERT_EQ(Bytes(image->data[0] + i * 4, image->data[0] + i * 4 + 3),
                      Bytes(rgb.begin() + i * 3, rgb.begin() + i * 3 + 3));
        }
        txFree(&image);
    }
    // Back to order 0 before the next load; the fixture resets options only at teardown.
    txOptions(TX_OPT_ORDER, 0);

    // An 8-bit map smaller than the image: the pixels it lacks stay opaque.
    writeTga("pic_a.jpg", 5, 2, Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 8);
    image = load("pic.jpg");
    ASSERT_NE(image, nullptr);
    // Pixel 0 takes the first map value (1) and pixel 9 the last (10).
    EXPECT_EQ(image->data[0][3], 1);
    EXPECT_EQ(image->data[0][9 * 4 + 3], 10);
    EXPECT_EQ(image->data[0][10 * 4 + 3], 255);
    txFree(&image);
}

TEST_F(Loader, AlphaMapNameRule) {
    // "_a" goes before the ending of the file part only; no ending: appended.
    mkdir("dir.v2", 0755);
    const Bytes grey = {200, 100};
    // Neither file has an ending, so both are found by content; the 8-bit map gives pixel 0 the
    // value 200.
    writeTga("dir.v2/plain", 2, 1, {1, 2, 3, 4, 5, 6});
    writeTga("dir.v2/plain_a", 2, 1, grey, 8);
    txBitmap* image = load("dir.v2/plain");
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->bpp, 32);
    EXPECT_EQ(image->data[0][3], 200);
    txFree(&image);
}

TEST_F(Loader, ChannelOrderOption) {
    // Order 1 (R,G,B): the TGA (type 0, B,G,R) is swapped, the PNG (type 1) is not.
    txOptions(TX_OPT_ORDER, 1);
    EXPECT_EQ(txOptions(TX_OPT_GET_ORDER, 0), 1);
    txBitmap* tga = load(dataPath("tga24_topleft.tga"));
    txBitmap* png = load(dataPath("png_rgb.png"));
    ASSERT_TRUE(tga && png);
    EXPECT_EQ(tga->type, TX_TYPE_BGR); // the record keeps the file's order code
    // Both must come out as R,G,B, whatever order each file stores.
    EXPECT_EQ(pixels(tga), srcRgb());
    EXPECT_EQ(pixels(png), srcRgb());
    txFree(&tga);
    txFree(&png);

    // Order 0 turns the PNG around instead.
    txOptions(TX_OPT_ORDER, 0);
    png = load(dataPath("png_rgb.png"));
    ASSERT_NE(png, nullptr);
    // With order 0 (B,G,R), bytes 0 and 2 of each PNG pixel are exchanged.
    EXPECT_EQ(pixels(png), swapped(srcRgb(), 3));
    txFree(&png);
}

TEST_F(Loader, FlipOption) {
    txOptions(TX_OPT_FLIP, 1);
    // Order 1 keeps the PNG's R,G,B as stored, so only the row order differs from the reference.
    txOptions(TX_OPT_ORDER, 1);
    txBitmap* image = load(dataPath("png_rgb.png"));
    ASSERT_NE(image, nullptr);
    const Bytes src = srcRgb();
    // Rows are 33 * 3 = 99 bytes, and output row r must equal source row 20 - r; for example, row
    // 0 holds the reference's last row, bytes 1980 to 2078.
    for (int r = 0; r < 21; ++r)
        EXPECT_EQ(Bytes(image->data[0] + r * 99, image->data[0] + r * 99 + 99),
                  Bytes(src.begin() + (20 - r) * 99, src.begin() + (21 - r) * 99))
            << "row " << r;
    txFree(&image);
}

TEST_F(Loader, QualityShrinksSingleLevelImages) {
    // 256 x 128 with a pattern whose 2 x 2 and 4 x 4 averages are known.
    Bytes bgr(256 * 128 * 3);
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 256; ++x)
            for (int c = 0; c < 3; ++c)
                bgr[(y * 256 + x) * 3 + c] = (uint8_t)((x & 1) * 100 + (y & 1) * 50 + c);
    writeTga("big.tga", 256, 128, bgr);
    const struct {
        int quality, width, height;
    } cases[] = {{0, 256, 128}, {1, 128, 64}, {2, 64, 32}, {7, 64, 32}};
    for (const auto& c : cases) {
        txOptions(TX_OPT_QUALITY, c.quality);
        txBitmap* image = load("big.tga");
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->width, c.width) << c.quality;
        EXPECT_EQ(image->height, c.height) << c.quality;
        // The shrunk record stays at 3 bytes per pixel, e.g. 64 * 32 * 3 = 6144 bytes at quality
        // 2.
        EXPECT_EQ(image->size[0], (uint32_t)(c.width * c.height * 3));
        // A 2 x 2 box holds one pixel of each parity and a 4 x 4 box holds four of each, so both
        // give 75 + c for channel c.
        if (c.quality != 0) {
            // Every box holds the four corners equally: (0 + 100 + 50 + 150) / 4 = 75.
            for (uint32_t i = 0; i < image->size[0]; i += 3)
                ASSERT_EQ(Bytes(image->data[0] + i, image->data[0] + i + 3), (Bytes{75, 76, 77}));
        }
        txFree(&image);
    }
}

TEST_F(Loader, ScaleBoxFilter) {
    // 3 x 2 grey to 2 x 1: columns 0-1 go to target 0, column 2 to target 1.
    txBitmap* image = txCreateDummy(3, 3, 2);
    ASSERT_NE(image, nullptr);
    // Row 0 is 10, 20, 200; row 1 is 31, 40, 100.
    const Bytes grey = {10, 20, 200, 31, 40, 100};
    memcpy(image->data[0], grey.data(), 6);
    // The average is truncated: 10 + 20 + 31 + 40 = 101 over four gives 25, and column 2's 200 +
    // 100 over two gives 150.
    EXPECT_EQ(txScale(image, 2, 1), 0);
    EXPECT_EQ(image->width, 2);
    EXPECT_EQ(image->height, 1);
    EXPECT_EQ(pixels(image), (Bytes{25, 150})); // 101/4 = 25.25, 300/2
    txFree(&image);
}

TEST_F(Loader, ScaleNeverMagnifies) {
    txBitmap* image = txCreateDummy(0, 8, 4);
    ASSERT_NE(image, nullptr);
    const Bytes content = randomBytes(image->size[0], 9);
    memcpy(image->data[0], content.data(), content.size());
    // Each target exceeds 8 x 4 on at least one side. txScale then returns 0 and changes neither
    // the size nor the pixels, even where the other side (4 in 16 x 4, 2 in 9 x 2) would shrink.
    const int targets[][2] = {{16, 8}, {16, 4}, {8, 5}, {9, 2}};
    for (const auto& t : targets) {
        EXPECT_EQ(txScale(image, t[0], t[1]), 0);
        EXPECT_EQ(image->width, 8);
        EXPECT_EQ(image->height, 4);
        EXPECT_EQ(pixels(image), content);
    }
    // A zero side is an argument error, while a null record has its own error code.
    EXPECT_EQ(txScale(image, 0, 2), -1);
    EXPECT_EQ(errGetLastError(), SYS_ERR_ARGUMENT);
    EXPECT_EQ(txScale(nullptr, 1, 1), -1);
    EXPECT_EQ(errGetLastError(), TX_ERR_NO_IMAGE);
    txFree(&image);
}

TEST_F(Loader, Options) {
    // Option 10 is refused; resetOptions also jumps from 9 to 11.
    EXPECT_EQ(txOptions(10, 1), -1);
    EXPECT_EQ(errGetLastError(), SYS_ERR_ARGUMENT);
    // A large code outside the known options is refused the same way.
    EXPECT_EQ(txOptions(0x83F1, 1), -1);
    EXPECT_EQ(errGetLastError(), SYS_ERR_ARGUMENT);
    txOptions(TX_OPT_ORDER, 1);
    EXPECT_EQ(txOptions(TX_OPT_GET_ORDER, 0), 1);
    EXPECT_EQ(txOptions(TX_OPT_GET_ORDER, 0), 1); // asking changes nothing
    txOptions(TX_OPT_ORDER, 0);
    // The value passed with a GET is ignored: 1 here still reads back 0.
    EXPECT_EQ(txOptions(TX_OPT_GET_ORDER, 1), 0);
}

TEST_F(Loader, DisableSwitchKeepsDxt1Decoded) {
    // The switch is added to the base configuration and followed by txInit, so it is in place when
    // the loader initialises.
    SYS_CfgAdd("-disable-dxt1");
    txInit(nullptr);
    // Both options ask to keep compressed blocks; with the switch only the DXT1 file comes out
    // decoded to RGB, while DXT5 stays S3TC.
    txOptions(TX_DXT1, 1);
    txOptions(TX_DXT5, 1);
    txBitmap* dxt1 = load(dataPath("dds_dxt1.dds"));
    txBitmap* dxt5 = load(dataPath("dds_dxt5_mips.dds"));
    ASSERT_TRUE(dxt1 && dxt5);
    EXPECT_EQ(dxt1->type, TX_TYPE_RGB);
    EXPECT_EQ(dxt5->type, TX_TYPE_S3TC);
    txFree(&dxt1);
    txFree(&dxt5);
    // Put the command line back for the other tests.
    SYS_CfgRelease();
    // The same program name Base passed at start-up.
    SYS_CfgAdd("tl_tests");
}

// ---- Records ------------------------------------------------------------

TEST_F(Loader, CreateDummyKinds) {
    // The kind is stored as both type and subtype, and each record is one zero-filled level of 5 *
    // 3 * bpp / 8 bytes, e.g. 60 bytes at 32 bits.
    const struct { int kind, bpp; } cases[] = {{0, 24}, {1, 24}, {2, 32}, {3, 8}};
    for (const auto& c : cases) {
        txBitmap* image = txCreateDummy(c.kind, 5, 3);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->type, c.kind);
        EXPECT_EQ(image->subtype, c.kind);
        EXPECT_EQ(image->bpp, c.bpp);
        EXPECT_EQ(image->levels, 1);
        EXPECT_EQ(image->size[0], (uint32_t)(5 * 3 * c.bpp / 8));
        EXPECT_EQ(pixels(image), Bytes(image->size[0], 0));
        txFree(&image);
    }
    // Kinds outside 0 to 3 are argument errors.
    for (int kind : {-1, 4}) {
        EXPECT_EQ(txCreateDummy(kind, 5, 3), nullptr);
        EXPECT_EQ(errGetLastError(), SYS_ERR_ARGUMENT);
    }
    // A zero side and an oversize image both give null; 60000 * 60000 * 3 is about 10.8 billion
    // bytes. No error code is checked here.
    EXPECT_EQ(txCreateDummy(0, 0, 3), nullptr);
    EXPECT_EQ(txCreateDummy(0, 60000, 60000), nullptr); // more bytes than a block can hold
}

TEST_F(Loader, FreeAndDup) {
    txBitmap* none = nullptr;
    // txFree takes the address of the pointer; a null record behind it is an argument error, and a
    // null address also fails.
    EXPECT_EQ(txFree(&none), -1);
    EXPECT_EQ(errGetLastError(), SYS_ERR_ARGUMENT);
    EXPECT_EQ(txFree(nullptr), -1);
    EXPECT_EQ(txDup(nullptr), nullptr);
    EXPECT_EQ(errGetLastError(), TX_ERR_NO_IMAGE);

    // A mipmapped record with a palette: the copy owns copies of everything.
    txOptions(TX_DXT5, 1);
    txBitmap* image = load(dataPath("dds_dxt5_mips.dds"));
    ASSERT_NE(image, nullptr);
    // The palette comes from the tracked allocator, so the fixture's leak check shows whether each
    // record's txFree releases it.
    image->palette = (uint8_t*)SYS_MemGet(1024, "test palette");
    image->palette[5] = 9;
    txBitmap* copy = txDup(image);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->levels, image->levels);
    EXPECT_EQ(copy->fourcc, image->fourcc);
    ASSERT_NE(copy->palette, image->palette);
    EXPECT_EQ(copy->palette[5], 9);
    for (int i = 0; i < image->levels; ++i) {
        // Each level must be a separate block holding equal bytes.
        EXPECT_NE(copy->data[i], image->data[i]);
        EXPECT_EQ(pixels(copy, i), pixels(image, i));
    }
    txFree(&image);
    // txFree sets the caller's pointer to null.
    EXPECT_EQ(image, nullptr);
    EXPECT_EQ(copy->palette[5], 9); // still readable after the original is gone
    txFree(&copy);
}

TEST_F(Loader, Intensity) {
    txBitmap* image = txCreateDummy(0, 2, 1);
    ASSERT_NE(image, nullptr);
    // Two 24-bit pixels: 255, 0, 0 and 10, 20, 31.
    const Bytes px = {255, 0, 0, 10, 20, 31};
    memcpy(image->data[0], px.data(), 6);
    txBitmap* weighted = txIntensity(image, 1);
    txBitmap* plain = txIntensity(image, 0);
    ASSERT_TRUE(weighted && plain);
    // Both results are new 8-bit grey records; the source stays and is freed on its own.
    EXPECT_EQ(weighted->bpp, 8);
    EXPECT_EQ(weighted->subtype, 3);
    // (77*255) >> 8 = 76; (77*10 + 150*20 + 29*31) >> 8 = 4669 >> 8 = 18.
    EXPECT_EQ(pixels(weighted), (Bytes{76, 18}));
    // The unweighted mean truncates: 255 / 3 = 85, and 61 / 3 = 20.33 gives 20.
    EXPECT_EQ(pixels(plain), (Bytes{85, 20}));
    txFree(&weighted);
    txFree(&plain);
    txFree(&image);

    // An 8-bit source is a depth error; a null source gives TX_ERR_UNKNOWN, not the no-image code
    // that txScale uses.
    txBitmap* grey = txCreateDummy(3, 2, 2);
    EXPECT_EQ(txIntensity(grey, 1), nullptr);
    EXPECT_EQ(errGetLastError(), TX_ERR_DEPTH);
    EXPECT_EQ(txIntensity(nullptr, 1), nullptr);
    EXPECT_EQ(errGetLastError(), TX_ERR_UNKNOWN);
    txFree(&grey);
}

TEST_F(Loader, Converters) {
    const Bytes bgr = {1, 2, 3, 4, 5, 6};
    const Bytes bgra = {1, 2, 3, 9, 4, 5, 6, 8};
    const struct {
        const char* name;
        int kind; // 0: 24-bit bgr, 2: 32-bit bgra, 3: grey {7, 8}
        int (*convert)(txBitmap*);
        int result, error, bpp, subtype;
        Bytes after;
    } cases[] = {
        {"32to24", 2, tx32to24, 0, 0, 24, 0, {1, 2, 3, 4, 5, 6}},
        {"32to24 on 24", 0, tx32to24, 0, 0, 24, 0, bgr},
        {"24to32", 0, tx24to32, 0, 0, 32, 0, {1, 2, 3, 255, 4, 5, 6, 255}},
        {"24to32 on 8", 3, tx24to32, 0, 0, 8, 3, {7, 8}},
        {"8to24", 3, tx8to24, 0, 0, 24, 0, {7, 7, 7, 8, 8, 8}},
        {"8to24 on 24", 0, tx8to24, -1, TX_ERR_DEPTH, 24, 0, bgr},
        {"swap 24", 0, txSwapRB, 0, 0, 24, 0, {3, 2, 1, 6, 5, 4}},
        {"swap 32", 2, txSwapRB, 0, 0, 32, 2, {3, 2, 1, 9, 6, 5, 4, 8}},
        {"swap 8", 3, txSwapRB, -1, TX_ERR_UNKNOWN, 8, 3, {7, 8}},
        {"24to8 offset 1", 0, [](txBitmap* i) { return tx24to8(i, 1); }, 0, 0, 8, 3, {2, 5}},
        {"24to8 on 32", 2, [](txBitmap* i) { return tx24to8(i, 2); }, 0, 0, 8, 3, {3, 6}},
        {"24to8 on 8",
         3,
         [](txBitmap* i) { return tx24to8(i, 0); },
         -1,
         TX_ERR_DEPTH,
         8,
         3,
         {7, 8}},
    };
    // tx24to8 with offset k keeps byte k of each pixel: offset 1 of 1..6 gives 2, 5, and offset 2
    // on the 32-bit pixels gives 3, 6. A swap on 32 bits leaves the alpha bytes 9 and 8 in place.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh 2 x 1 record for each case, so no case sees another's changes.
        txBitmap* image = txCreateDummy(c.kind, 2, 1);
        ASSERT_NE(image, nullptr);
        // Binding the conditional's temporary to a const reference keeps it alive for the loop
        // body.
        const Bytes& start = c.kind == 0 ? bgr : c.kind == 2 ? bgra : Bytes{7, 8};
        memcpy(image->data[0], start.data(), start.size());
        EXPECT_EQ(c.convert(image), c.result);
        // A success must read 0 even after a failing case before it, so some call among create,
        // convert and free leaves the last error at 0.
        EXPECT_EQ(errGetLastError(), c.error);
        EXPECT_EQ(image->bpp, c.bpp);
        EXPECT_EQ(image->subtype, c.subtype);
        EXPECT_EQ(pixels(image), c.after);
        txFree(&image);
    }
}

TEST_F(Loader, ConvertersChangeEveryLevel) {
    // Decoded because the fixture left the DXT5 option at its default.
    txBitmap* image = load(dataPath("dds_dxt5_mips.dds")); // decoded: 32 bits, 7 levels
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(tx32to24(image), 0);
    for (int i = 0; i < image->levels; ++i) {
        // Sides run from 64 down to 1 over the 7 levels; for example, level 3 is 8 * 8 * 3 = 192
        // bytes after the conversion.
        const int side = std::max(1, 64 >> i);
        EXPECT_EQ(image->size[i], (uint32_t)(side * side * 3)) << "level " << i;
    }
    txFree(&image);
}

} // namespace
