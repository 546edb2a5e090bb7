// The font renderer with the DejaVu faces: faces loaded once per path,
// failures and their codes, the reported size, kerning, alignment and
// clipping (a guard band around the image shows any write outside it),
// colour and opacity, and the encodings.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/sys.h"
#include "fr/fr.h"
#include "tests/common/process_log.h"
#include "tests/common/scratch.h"

namespace {

const std::string kFonts = "/usr/share/fonts/truetype/dejavu/";
const std::string kSans = kFonts + "DejaVuSans.ttf";

// An image whose pixels sit inside a larger buffer: the bytes around it must
// stay as they were, whatever is rendered.
struct GuardedImage {
    static constexpr int kGuard = 4096;
    static constexpr uint8_t kFill = 0xA5;
    std::vector<uint8_t> buffer;
    txBitmap image{};
    GuardedImage(int width, int height, int bytes) {
        buffer.assign(static_cast<size_t>(width) * height * bytes + 2 * kGuard, kFill);
        std::memset(buffer.data() + kGuard, 0, static_cast<size_t>(width) * height * bytes);
        image.type = bytes == 1 ? 3 : 2;
        image.subtype = image.type;
        image.width = width;
        image.height = height;
        image.bpp = bytes * 8;
        image.levels = 1;
        image.size[0] = width * height * bytes;
        image.data[0] = buffer.data() + kGuard;
    }
    bool GuardsIntact() const {
        for (int i = 0; i < kGuard; ++i)
            if (buffer[i] != kFill || buffer[buffer.size() - 1 - i] != kFill) return false;
        return true;
    }
    const uint8_t* Pixel(int x, int y) const {
        return image.data[0] + (static_cast<size_t>(y) * image.width + x) * (image.bpp / 8);
    }
    // Columns and rows that hold any ink (first byte non-zero).
    void Ink(int* left, int* right, int* top, int* bottom) const {
        *left = image.width, *right = -1, *top = image.height, *bottom = -1;
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x)
                if (Pixel(x, y)[0]) {
                    *left = std::min(*left, x), *right = std::max(*right, x);
                    *top = std::min(*top, y), *bottom = std::max(*bottom, y);
                }
    }
    std::vector<uint8_t> Pixels() const {
        return std::vector<uint8_t>(image.data[0], image.data[0] + image.size[0]);
    }
};

class FontRenderer : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        testcommon::StartBaseLogged("fr-test", LogPath(), {"-debug-fr"});
        ASSERT_EQ(ftInit(), 0);
        ASSERT_EQ(ftLoadFaceFile(kSans.c_str()), 0);
    }
    static std::string LogPath() {
        static const std::string path = testcommon::ProcessLogPath("VARLINGS_FR_LOG", "fr-test");
        return path;
    }
    void TearDown() override {
        for (FtFont* f : fonts)
            ftFreeFont(f);
    }
    FtFont* Font(int size, int encoding = FR_ENC_ISO_8859_1, int halign = FR_ALIGN_LEFT,
                 int valign = FR_VALIGN_TOP) {
        FtFont* f = ftNewFont(encoding, 0xFFFFFFFFu, halign, valign);
        EXPECT_NE(f, nullptr);
        EXPECT_EQ(ftSetFont(f, kSans.c_str(), size, 100, 0), 0);
        fonts.push_back(f);
        return f;
    }
    std::vector<FtFont*> fonts;
};

TEST_F(FontRenderer, FaceLoadsOncePerPathAndUnknownFacesFail) {
    FtFace* face = ftFindFace(kSans.c_str());
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->scalable, 1);
    EXPECT_EQ(face->kerning, 1);
    EXPECT_STREQ(face->name, kSans.c_str());

    // A second load of the same path reads nothing: it works even when the
    // file is gone by then.
    testcommon::TempDir dir("varlings-fr");
    const std::string copy = dir / "copy.ttf";
    ASSERT_TRUE(testcommon::WriteFile(copy, testcommon::ReadFile(kSans)));
    ASSERT_EQ(ftLoadFaceFile(copy.c_str()), 0);
    FtFace* copied = ftFindFace(copy.c_str());
    std::remove(copy.c_str());
    EXPECT_EQ(ftLoadFaceFile(copy.c_str()), 0);
    EXPECT_EQ(ftFindFace(copy.c_str()), copied);

    // Not a font: 11; a missing file: the file system's error; a face name
    // that was never loaded: 14 at ftSetFont, 11 at ftRender.
    const std::string junk = dir / "junk.ttf";
    ASSERT_TRUE(testcommon::WriteFile(junk, std::string(2000, 'x')));
    EXPECT_EQ(ftLoadFaceFile(junk.c_str()), -1);
    EXPECT_EQ(errGetLastError(), 11);
    EXPECT_EQ(ftFindFace(junk.c_str()), nullptr);
    EXPECT_EQ(ftLoadFaceFile((dir / "missing.ttf").c_str()), -1);
    EXPECT_NE(errGetLastError(), 0);
    EXPECT_EQ(ftFindFace((dir / "missing.ttf").c_str()), nullptr);

    FtFont* font = ftNewFont(FR_ENC_ISO_8859_1, 0xFFFFFFFFu, 0, 3);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(ftSetFont(font, "DejaVuSans.ttf", 12, 100, 0), -1); // not the registered path
    EXPECT_EQ(errGetLastError(), 14);
    EXPECT_EQ(font->face, nullptr);
    GuardedImage img(64, 16, 4);
    EXPECT_EQ(ftRender(font, &img.image, "Ok", nullptr, nullptr), -1);
    EXPECT_EQ(errGetLastError(), 11);
    ftFreeFont(font);
}

TEST_F(FontRenderer, ArgumentsOutOfRangeAreRefused) {
    struct Case {
        int encoding;
        bool ok;
    } encodings[] = {{1, true},  {2, true},  {20, true}, {30, true},
                     {0, false}, {3, false}, {31, false}};
    for (const Case& c : encodings) {
        SCOPED_TRACE(c.encoding);
        FtFont* f = ftNewFont(c.encoding, 0, 0, 3);
        EXPECT_EQ(f != nullptr, c.ok);
        if (!f) {
            EXPECT_EQ(errGetLastError(), 10);
        } else {
            ftFreeFont(f);
        }
    }
    FtFont* f = Font(12);
    const struct {
        int (*set)(FtFont*, int);
        int value;
        int result;
    } setters[] = {{ftSetHAlign, 0, 0},   {ftSetHAlign, 2, 0},  {ftSetHAlign, 3, -1},
                   {ftSetHAlign, -1, -1}, {ftSetVAlign, 2, 0},  {ftSetVAlign, 4, 0},
                   {ftSetVAlign, 1, -1},  {ftSetVAlign, 5, -1}, {ftSetEncoding, 20, 0},
                   {ftSetEncoding, 7, -1}};
    for (const auto& s : setters) {
        SCOPED_TRACE(s.value);
        EXPECT_EQ(s.set(f, s.value), s.result);
        EXPECT_EQ(s.set(nullptr, s.value), -1);
    }
    EXPECT_EQ(ftFreeFont(nullptr), -1);
    EXPECT_EQ(errGetLastError(), 10);
    GuardedImage img(8, 8, 4);
    EXPECT_EQ(ftRender(nullptr, &img.image, "a", nullptr, nullptr), -1);
    EXPECT_EQ(ftRender(f, nullptr, "a", nullptr, nullptr), -1);
    EXPECT_EQ(ftRender(f, &img.image, nullptr, nullptr, nullptr), -1);
    EXPECT_EQ(errGetLastError(), 10);
    img.image.type = 5; // S3TC blocks are no canvas
    EXPECT_EQ(ftRender(f, &img.image, "a", nullptr, nullptr), -1);
    EXPECT_EQ(errGetLastError(), 1005);
}

TEST_F(FontRenderer, EmptyTextDrawsAndReportsNothing) {
    GuardedImage img(64, 32, 4);
    int w = 77, h = 88;
    EXPECT_EQ(ftRender(Font(20), &img.image, "", &w, &h), 0);
    EXPECT_EQ(w, 77);
    EXPECT_EQ(h, 88);
    EXPECT_EQ(img.Pixels(), std::vector<uint8_t>(64 * 32 * 4, 0));
}

TEST_F(FontRenderer, SpacesHaveWidthButNoHeight) {
    GuardedImage img(64, 32, 4);
    int w = -1, h = -1;
    EXPECT_EQ(ftRender(Font(20), &img.image, "   ", &w, &h), 0);
    EXPECT_GT(w, 0);
    EXPECT_EQ(h, 0);
    EXPECT_EQ(img.Pixels(), std::vector<uint8_t>(64 * 32 * 4, 0));
}

// Kerning moves the second glyph; the reported width is the plain sum of the
// advances. DejaVu Sans kerns "To" and "AV" but has no pair for "Ok".
TEST_F(FontRenderer, KerningMovesTheGlyphButNotTheWidth) {
    FtFont* font = Font(40);
    auto inkStart = [&](const char* text, int* width) {
        GuardedImage img(200, 60, 4);
        EXPECT_EQ(ftRender(font, &img.image, text, width, nullptr), 0);
        int l, r, t, b;
        img.Ink(&l, &r, &t, &b);
        return l;
    };
    for (const char* pair : {"To", "AV"}) {
        SCOPED_TRACE(pair);
        const char first[2] = {pair[0], 0}, second[2] = {pair[1], 0};
        int wPair = 0, wFirst = 0, wSecond = 0;
        inkStart(pair, &wPair);
        inkStart(first, &wFirst);
        inkStart(second, &wSecond);
        EXPECT_EQ(wPair, wFirst + wSecond);
        // The same pair with the face's kerning switched off.
        GuardedImage both(200, 60, 4), alone(200, 60, 4);
        ftRender(font, &both.image, pair, nullptr, nullptr);
        FtFace* face = ftFindFace(kSans.c_str());
        face->kerning = 0;
        ftRender(font, &alone.image, pair, nullptr, nullptr);
        face->kerning = 1;
        int l1, r1, t1, b1, l2, r2, t2, b2;
        both.Ink(&l1, &r1, &t1, &b1);
        alone.Ink(&l2, &r2, &t2, &b2);
        EXPECT_EQ(l1, l2);     // the first glyph stays where it was
        EXPECT_LT(r1, r2 - 1); // the second one moved left by the pair's kerning
    }
    int w = 0, wo = 0, wk = 0;
    inkStart("Ok", &w);
    inkStart("O", &wo);
    inkStart("k", &wk);
    EXPECT_EQ(w, wo + wk);
}

TEST_F(FontRenderer, AlignmentPlacesTheTextAndClipsWhatDoesNotFit) {
    struct Case {
        int halign, valign;
        const char* text;
        int width, height;
    } cases[] = {
        {FR_ALIGN_LEFT, FR_VALIGN_TOP, "Hello", 200, 60},
        {FR_ALIGN_RIGHT, FR_VALIGN_BOTTOM, "Hello", 200, 60},
        {FR_ALIGN_CENTER, FR_VALIGN_CENTER, "Hello", 200, 60},
        // Wider than the image, and in the first case taller: clipped.
        {FR_ALIGN_CENTER, FR_VALIGN_CENTER, "Wide text, much wider than this", 60, 12},
        {FR_ALIGN_RIGHT, FR_VALIGN_BOTTOM, "Wide text, much wider than this", 60, 48},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " " + std::to_string(c.halign));
        for (int bytes : {1, 3, 4}) {
            GuardedImage img(c.width, c.height, bytes);
            int w = 0, h = 0;
            ASSERT_EQ(ftRender(Font(24, FR_ENC_ISO_8859_1, c.halign, c.valign), &img.image, c.text,
                               &w, &h),
                      0);
            EXPECT_TRUE(img.GuardsIntact()) << bytes << " bytes per pixel";
            int l, r, t, b;
            img.Ink(&l, &r, &t, &b);
            ASSERT_GE(r, 0) << "no ink";
            if (w > c.width) {
                EXPECT_LE(l, 1);
                EXPECT_GE(r, c.width - 4);
                continue;
            }
            if (c.halign == FR_ALIGN_LEFT) {
                EXPECT_LE(l, 3);
            }
            if (c.halign == FR_ALIGN_RIGHT) {
                EXPECT_GE(r, c.width - 4);
            }
            if (c.halign == FR_ALIGN_CENTER) {
                EXPECT_LE(std::abs((l + r) - (c.width - 1)), 4);
            }
            if (c.valign == FR_VALIGN_TOP) {
                EXPECT_LT(t, c.height / 3);
            }
            if (c.valign == FR_VALIGN_BOTTOM) {
                EXPECT_GT(b, c.height / 2);
            }
        }
    }
    // An explicit position: the first glyph's box starts at x exactly.
    GuardedImage img(100, 60, 4);
    FtFont* f = Font(24);
    ASSERT_EQ(ftSetPosition(f, 30, 10), 0);
    ASSERT_EQ(ftRender(f, &img.image, "H", nullptr, nullptr), 0);
    int l, r, t, b;
    img.Ink(&l, &r, &t, &b);
    EXPECT_EQ(l, 30);
    EXPECT_GE(t, 10);
}

TEST_F(FontRenderer, ColourBytesAndOpacity) {
    // Bytes 0-2 take the colour's top three bytes; the low byte scales the
    // coverage, which also accumulates into the alpha byte.
    GuardedImage img(80, 40, 4);
    FtFont* f = Font(30);
    ASSERT_EQ(ftSetColor(f, 0xC8643280u), 0); // 200, 100, 50 at half opacity
    ASSERT_EQ(ftRender(f, &img.image, "I", nullptr, nullptr), 0);
    int solid = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 80; ++x) {
            const uint8_t* p = img.Pixel(x, y);
            EXPECT_LE(p[0], 200 * 128 / 255 + 1);
            EXPECT_LE(p[1], p[0]);
            EXPECT_LE(p[2], p[1]);
            if (p[3] == 128) {
                solid++;
                EXPECT_EQ(p[0], 200 * 128 / 255);
                EXPECT_EQ(p[1], 100 * 128 / 255);
                EXPECT_EQ(p[2], 50 * 128 / 255);
            }
        }
    EXPECT_GT(solid, 20); // the stem of the I is fully covered
}

TEST_F(FontRenderer, EncodingsRenderTheSameGlyphs) {
    // "Grüße" in ISO 8859-1, UTF-8 and UCS-2 (big-endian, ending at a zero unit).
    const char latin1[] = "Gr\xFC\xDF"
                          "e";
    const char utf8[] = "Gr\xC3\xBC\xC3\x9F"
                        "e";
    const char ucs2[] = {0, 'G', 0, 'r', 0, '\xFC', 0, '\xDF', 0, 'e', 0, 0};
    struct Case {
        int encoding;
        const char* text;
    } cases[] = {{FR_ENC_ISO_8859_1, latin1}, {FR_ENC_UTF8, utf8}, {FR_ENC_UCS2, ucs2}};
    std::vector<uint8_t> reference;
    int refWidth = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.encoding);
        GuardedImage img(160, 40, 4);
        int w = 0;
        ASSERT_EQ(ftRender(Font(24, c.encoding), &img.image, c.text, &w, nullptr), 0);
        if (reference.empty()) {
            reference = img.Pixels();
            refWidth = w;
            continue;
        }
        EXPECT_EQ(w, refWidth);
        EXPECT_EQ(img.Pixels(), reference);
    }
    // The umlaut is a real glyph, not the missing-glyph box: it differs
    // from a plain "u".
    GuardedImage plain(160, 40, 4);
    ftRender(Font(24), &plain.image, "Grue", nullptr, nullptr);
    EXPECT_NE(plain.Pixels(), reference);
    // A broken UTF-8 sequence renders as a replacement and the rest survives.
    GuardedImage broken(160, 40, 4);
    int w = 0;
    EXPECT_EQ(ftRender(Font(24, FR_ENC_UTF8), &broken.image,
                       "a\xC3"
                       "b",
                       &w, nullptr),
              0);
    EXPECT_TRUE(broken.GuardsIntact());
    EXPECT_GT(w, 0);
}

// A 16-bit (or 48-bit) image takes the ink in the first byte of each pixel,
// where an 8-bit image takes it; the other bytes keep what they held.
TEST_F(FontRenderer, AnyDepthOfWholeBytesTakesTheInk) {
    GuardedImage gray(120, 40, 1);
    int w1 = 0, h1 = 0;
    ASSERT_EQ(ftRender(Font(20), &gray.image, "Hg", &w1, &h1), 0);
    for (int bytes : {2, 6}) {
        SCOPED_TRACE(bytes);
        GuardedImage img(120, 40, bytes);
        for (int i = 0; i < 120 * 40; ++i)
            std::memset(img.image.data[0] + i * bytes + 1, 0x3C, bytes - 1);
        int w = 0, h = 0;
        ASSERT_EQ(ftRender(Font(20), &img.image, "Hg", &w, &h), 0);
        EXPECT_EQ(w, w1);
        EXPECT_EQ(h, h1);
        EXPECT_TRUE(img.GuardsIntact());
        int inked = 0, same = 0, kept = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 120; ++x) {
                const uint8_t* p = img.Pixel(x, y);
                inked += p[0] ? 1 : 0;
                same += p[0] == gray.Pixel(x, y)[0] ? 1 : 0;
                for (int b = 1; b < bytes; ++b)
                    kept += p[b] == 0x3C ? 1 : 0;
            }
        EXPECT_GT(inked, 30);
        EXPECT_EQ(same, 120 * 40);
        EXPECT_EQ(kept, 120 * 40 * (bytes - 1));
    }
    // Depths that are not whole bytes, and pixels that are not all there.
    GuardedImage odd(16, 16, 2);
    for (int bpp : {4, 12}) {
        odd.image.bpp = bpp;
        EXPECT_EQ(ftRender(Font(12), &odd.image, "a", nullptr, nullptr), -1) << bpp;
        EXPECT_EQ(errGetLastError(), 1005);
    }
    odd.image.bpp = 16;
    odd.image.size[0] = 16 * 16; // half of what 16 x 16 x 2 bytes need
    EXPECT_EQ(ftRender(Font(12), &odd.image, "a", nullptr, nullptr), -1);
    EXPECT_EQ(errGetLastError(), 1005);
    EXPECT_TRUE(odd.GuardsIntact());
}

// Sizes are bounded where they are set, and one text's glyphs by a budget,
// so no size and no length can overflow the line box or run for long.
TEST_F(FontRenderer, SizesAndTextsAreBounded) {
    FtFont* f = Font(12);
    const struct {
        int size;
        int result;
    } sizes[] = {{0, 0},           {FR_MAX_SIZE, 0}, {FR_MAX_SIZE + 1, -1}, {2000000, -1},
                 {2147483647, -1}, {-1, -1},         {-2147483647 - 1, -1}};
    for (const auto& c : sizes) {
        SCOPED_TRACE(c.size);
        ASSERT_EQ(ftSetFont(f, kSans.c_str(), 12, 100, 0), 0);
        EXPECT_EQ(ftSetFont(f, kSans.c_str(), c.size, 100, 0), c.result);
        EXPECT_EQ(f->size, c.result == 0 ? c.size : 12);
        if (c.result) {
            EXPECT_EQ(errGetLastError(), 10);
        }
    }
    GuardedImage img(256, 64, 4);
    ASSERT_EQ(ftSetFont(f, kSans.c_str(), FR_MAX_SIZE, 100, 0), 0);
    const std::string text(4000, 'W');
    EXPECT_EQ(ftRender(f, &img.image, text.c_str(), nullptr, nullptr), -1);
    EXPECT_EQ(errGetLastError(), 5);
    EXPECT_TRUE(img.GuardsIntact());
    // At the largest size a short text still renders, clipped to the image.
    int w = 0, h = 0;
    EXPECT_EQ(ftRender(f, &img.image, "Wa", &w, &h), 0);
    EXPECT_GT(w, 256);
    EXPECT_TRUE(img.GuardsIntact());
}

TEST_F(FontRenderer, VerboseLinesNameTheFaceAndTheText) {
    const size_t mark = testcommon::ReadFile(LogPath()).size();
    GuardedImage img(100, 40, 4);
    ftRender(Font(16), &img.image, "Log me", nullptr, nullptr);
    const std::string log = testcommon::ReadSince(LogPath(), mark);
    EXPECT_NE(log.find("[fr]["), std::string::npos);
    EXPECT_NE(log.find("! set font: " + kSans), std::string::npos);
    EXPECT_NE(log.find("[fr][ttf]["), std::string::npos);
    EXPECT_NE(log.find(" - rendering: Log me..."), std::string::npos);
    EXPECT_NE(log.find(" - bitmap size: "), std::string::npos);
    // Each line names the module's source and the function that wrote it.
    EXPECT_NE(log.find("[fr][FR:"), std::string::npos);
    EXPECT_NE(log.find(":ftSetFont()] ! set font: "), std::string::npos);
    EXPECT_NE(log.find("[fr][ttf][ttf:"), std::string::npos);
    EXPECT_NE(log.find(":FR_Render()]  - rendering: Log me..."), std::string::npos);
    EXPECT_EQ(log.find("fr.cpp:"), std::string::npos);
    EXPECT_EQ(log.find("ttf.cpp:"), std::string::npos);
}

} // namespace
