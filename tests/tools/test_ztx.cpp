// ztx, run as a program: converting palette, 16-bit and S3TC images to PNG
// and TGA with the pixels the loader gives, and "info" naming the layout.
#include <gtest/gtest.h>
#include <png.h>

#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "base/sys.h"
#include "tests/common/media_probe.h"
#include "tests/common/scratch.h"
#include "tl/tl.h"

namespace {
// The loader tests' images, made by another image program (see its README).
const std::string kData = VARLINGS_SOURCE_DIR "/tests/tl/data/";

// 8-bit R,G,B,A pixels, top row first.
struct Rgba {
    int width = 0, height = 0;
    std::vector<unsigned char> px;
};

// A PNG read by libpng's own simplified reader (palette looked up there).
Rgba ReadWithLibpng(const std::string& path) {
    Rgba r;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return r;
    image.format = PNG_FORMAT_RGBA;
    r.px.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, r.px.data(), 0, nullptr)) return Rgba();
    r.width = (int)image.width;
    r.height = (int)image.height;
    return r;
}

// Raw reference pixels (3 or 4 bytes each) as R,G,B,A.
Rgba ReadRaw(const std::string& path, int width, int height, int step) {
    const std::string b = testcommon::ReadFile(path);
    Rgba r;
    r.width = width;
    r.height = height;
    for (int i = 0; i < width * height; ++i)
        for (int c = 0; c < 4; ++c)
            r.px.push_back(c < step ? (unsigned char)b[i * step + c] : 255);
    return r;
}

// An image as the texture loader gives it, S3TC decoded, in R,G,B(,A) order.
Rgba ReadWithLoader(const std::string& path) {
    Rgba r;
    for (int option : {TX_DXT1, TX_DXT3, TX_DXT5})
        txOptions(option, 0);
    txOptions(TX_OPT_ORDER, TX_TYPE_RGB);
    txBitmap* image = txLoad(path.c_str());
    if (!image) return r;
    const int step = image->bpp / 8;
    if (step >= 3) {
        r.width = image->width;
        r.height = image->height;
        for (int i = 0; i < image->width * image->height; ++i)
            for (int c = 0; c < 4; ++c)
                r.px.push_back(c < step ? image->data[0][i * step + c] : 255);
    }
    txFree(&image);
    return r;
}

class ZtxConvert : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        const char* argv[] = {"test"};
        SYS_BaseInit(nullptr, 1, (char**)argv, nullptr);
        txInit(nullptr);
    }
    void SetUp() override { dir_ = testcommon::MakeTempDir("varlings-ztx"); }
    void TearDown() override { testcommon::RemoveTree(dir_); }

    // Runs ztx; its exit code, with standard output in *out.
    int Run(const std::vector<std::string>& args, std::string* out = nullptr) {
        std::vector<std::string> all = {ZTX_PATH};
        all.insert(all.end(), args.begin(), args.end());
        int status = -1;
        std::string text = testcommon::RunForOutput(all, &status);
        if (out) *out = text;
        return status;
    }
    std::string dir_;
};
} // namespace

TEST_F(ZtxConvert, ConvertsWhatTheLoaderReadsToPngAndTga) {
    struct Case {
        const char* input;
        Rgba (*expected)();
    } cases[] = {
        // The palette looked up by libpng itself.
        {"png_palette.png", [] { return ReadWithLibpng(kData + "png_palette.png"); }},
        // 16 bits per channel of the 8-bit source: back to the source exactly.
        {"png_rgb16.png", [] { return ReadRaw(kData + "src33x21.rgb", 33, 21, 3); }},
        // S3TC: the pixels the loader decodes.
        {"dds_dxt1.dds", [] { return ReadWithLoader(kData + "dds_dxt1.dds"); }},
        {"dds_dxt5_mips.dds", [] { return ReadWithLoader(kData + "dds_dxt5_mips.dds"); }},
    };
    for (const Case& c : cases) {
        const Rgba want = c.expected();
        ASSERT_GT(want.width, 0) << c.input;
        for (const char* ending : {"png", "tga"}) {
            SCOPED_TRACE(std::string(c.input) + " to " + ending);
            const std::string out = dir_ + "/out." + ending;
            ASSERT_EQ(Run({"convert", kData + c.input, out}), 0);
            const Rgba got = ReadWithLoader(out);
            ASSERT_EQ(got.width, want.width);
            ASSERT_EQ(got.height, want.height);
            EXPECT_TRUE(got.px == want.px);
        }
    }
    // The loader's S3TC decoding is itself close to the picture compressed.
    const Rgba source = ReadRaw(kData + "rgba64.rgba", 64, 64, 4);
    for (const char* dds : {"dds_dxt1.dds", "dds_dxt5_mips.dds"}) {
        const Rgba decoded = ReadWithLoader(kData + dds);
        ASSERT_EQ(decoded.px.size(), source.px.size());
        int worst = 0;
        for (size_t i = 0; i < source.px.size(); i += 4)
            for (int c = 0; c < 3; ++c)
                worst = std::max(worst, std::abs(decoded.px[i + c] - source.px[i + c]));
        EXPECT_LE(worst, 40) << dds;
    }
}

TEST_F(ZtxConvert, GreyStaysGreyAndJpegTakesTheDecodedColours) {
    // Grey into PNG and TGA keeps one channel; a DXT1 file becomes a JPEG.
    for (const char* ending : {"png", "tga"}) {
        const std::string out = dir_ + "/grey." + ending;
        ASSERT_EQ(Run({"convert", kData + "png_grey.png", out}), 0);
        std::string info;
        ASSERT_EQ(Run({"info", out}, &info), 0);
        EXPECT_NE(info.find("layout: grey, 8 bits\n"), std::string::npos) << info;
    }
    const std::string jpeg = dir_ + "/dxt1.jpg";
    ASSERT_EQ(Run({"convert", kData + "dds_dxt1.dds", jpeg, "-quality", "95"}), 0);
    const Rgba got = ReadWithLoader(jpeg), want = ReadWithLoader(kData + "dds_dxt1.dds");
    ASSERT_EQ(got.px.size(), want.px.size());
    long long error = 0;
    for (size_t i = 0; i < got.px.size(); ++i)
        error += std::abs(got.px[i] - want.px[i]);
    EXPECT_LT((double)error / (double)got.px.size(), 6.0); // lossy, but the same picture
}

TEST_F(ZtxConvert, InfoNamesTheLayout) {
    // Colours the palette image uses, counted from libpng's reading.
    const Rgba palette = ReadWithLibpng(kData + "png_palette.png");
    std::set<std::vector<unsigned char>> colours;
    for (size_t i = 0; i < palette.px.size(); i += 4)
        colours.insert({palette.px[i], palette.px[i + 1], palette.px[i + 2]});
    ASSERT_GT(colours.size(), 1u);
    struct Case {
        std::string file, layout, subtype;
    } cases[] = {
        {"dds_dxt5_mips.dds", "DXT5 (S3TC), 7 mipmap levels", "DXT5 blocks"},
        {"dds_dxt1.dds", "DXT1 (S3TC), 1 mipmap level", "DXT1 blocks"},
        {"png_palette.png", "palette, " + std::to_string(colours.size()) + " colours used",
         "palette indices"},
        {"png_rgb16.png", "RGB, 16 bits per channel", "none of the writers' layouts"},
        {"png_grey.png", "grey, 8 bits", "luminance"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        std::string out;
        ASSERT_EQ(Run({"info", kData + c.file}, &out), 0);
        EXPECT_NE(out.find("layout: " + c.layout + "\n"), std::string::npos) << out;
        // The subtype in words, never the loader's raw number.
        EXPECT_NE(out.find("subtype: " + c.subtype + "\n"), std::string::npos) << out;
        // The numbers stay as before the words.
        EXPECT_NE(out.find("width: "), std::string::npos);
        EXPECT_NE(out.find("levels: "), std::string::npos);
    }
}

// What ztx says where a first try goes wrong: the reason, and what would
// work instead; standard error, with the exit code of a bad file (1) or a
// bad command line (2).
TEST_F(ZtxConvert, MessagesSayWhatIsWrongAndWhatWorks) {
    testcommon::WriteFile(dir_ + "/anim.gif",
                          std::string("GIF89a\x01\x00\x01\x00\x00\x00\x00;", 13));
    testcommon::WriteFile(dir_ + "/photo.webp",
                          std::string("RIFF\x20\x00\x00\x00WEBPVP8 \x10\x00\x00\x00", 20));
    const std::string png = kData + "png_rgb.png";
    struct Case {
        std::vector<std::string> args;
        int code;
        std::string says, never;
    } cases[] = {
        {{"convert", png, dir_ + "/out.ddz"},
         1,
         "DDZ output needs a DDS input with S3TC blocks (DXT1, DXT3 or DXT5); " + png +
             " is a Portable Network Graphics",
         "format not recognised"},
        {{"convert", png, dir_ + "/out.bmp", "-format", "bmp"},
         2,
         "unknown output format \"bmp\"; ztx writes tga, png, jpg (jpeg), pnm (ppm, pgm) and "
         "ddz (ztx)",
         ""},
        {{"convert", png, dir_ + "/out.xyz"},
         2,
         "use -format or one of the endings of tga, png",
         ""},
        {{"info", dir_ + "/anim.gif"},
         1,
         "format not recognised (the loader reads TGA, BMP, PNG, JPEG, DDS, DDZ, PNM and DICOM)",
         "writer"},
        {{"info", dir_ + "/photo.webp"}, 1, "format not recognised (the loader reads", "writer"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[1]);
        std::string command = ZTX_PATH;
        for (const std::string& a : c.args)
            command += " '" + a + "'";
        int status = -1;
        const std::string said = testcommon::RunForOutput({"sh", "-c", command + " 2>&1"}, &status);
        EXPECT_EQ(status, c.code) << said;
        EXPECT_NE(said.find(c.says), std::string::npos) << said;
        if (!c.never.empty()) {
            EXPECT_EQ(said.find(c.never), std::string::npos) << said;
        }
    }
    // Nothing is written for a refused conversion.
    EXPECT_FALSE(std::ifstream(dir_ + "/out.ddz").good());
    // A DDS input does make a DDZ file.
    EXPECT_EQ(Run({"convert", kData + "dds_dxt1.dds", dir_ + "/ok.ddz"}), 0);
    EXPECT_TRUE(std::ifstream(dir_ + "/ok.ddz").good());
}
