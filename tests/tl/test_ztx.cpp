// The ztx tool as a user runs it: its output, the files it writes, and its
// exit codes (0 done, 1 bad file, 2 bad usage).

#include "tl_builders.h"

#include <sys/wait.h>

using namespace tltest;

// Runs the built ztx program through a shell and checks what it prints, the exit status it returns
// and the files it leaves in the test's scratch folder. ztx() collects standard output and
// standard error through one pipe and turns the wait status into the exit code. Files written by
// the tool are read back in this process with the loader, under the same fixture as the loader
// tests, so any option set here is reset after each test.
static auto* const s_env = ::testing::AddGlobalTestEnvironment(new Base);

namespace {

// code is the tool's exit status, or -1 when it could not be started or did not exit normally.
struct ToolRun {
    int code;
    std::string out; // standard output and standard error together
};

ToolRun ztx(const std::string& arguments) {
    // Arguments reach the shell unquoted, so callers wrap paths in single quotes; 2>&1 folds
    // standard error into the pipe.
    std::string command = std::string(VARLINGS_BINARY_DIR) + "/bin/ztx " + arguments + " 2>&1";
    ToolRun run{-1, ""};
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return run;
    char buffer[4096];
    size_t n;
    // Output is read to end of file before pclose, which waits for the program and returns its
    // wait status.
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        run.out.append(buffer, n);
    int status = pclose(pipe);
    run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

class Ztx : public TlTest {};

TEST_F(Ztx, InfoReportsTheImage) {
    const struct {
        const char* file;
        const char* text;
    } cases[] = {
        {"png_rgba.png",
         "format: Portable Network Graphics format (PNG)\nwidth: 64\nheight: 64\nbits: 32\n"
         "levels: 1\nsubtype: colour and alpha\nlayout: RGB with alpha, 8 bits per channel\n"},
        {"tga8_grey.tga",
         "format: Targa (TGA)\nwidth: 33\nheight: 21\nbits: 8\nlevels: 1\nsubtype: luminance\n"
         "layout: grey, 8 bits\n"},
        {"dds_dxt5_mips.dds",
         "format: Windows DirectDrawSurface (DDS)\nwidth: 64\nheight: 64\nbits: 32\nlevels: 7\n"
         "subtype: DXT5 blocks\nlayout: DXT5 (S3TC), 7 mipmap levels\n"},
    };
    for (const auto& c : cases) {
        // The whole output must match byte for byte, including the final newline.
        ToolRun run = ztx("info '" + dataPath(c.file) + "'");
        EXPECT_EQ(run.code, 0) << c.file;
        EXPECT_EQ(run.out, c.text) << c.file;
    }
}

TEST_F(Ztx, ConvertPicksFormatFromEndingOrOption) {
    const std::string in = dataPath("png_rgb.png");
    // The first output takes TGA from its ending, the second forces PNM whatever the .img ending
    // says, and the third sets JPEG quality to 100.
    ASSERT_EQ(ztx("convert '" + in + "' out.tga").code, 0);
    ASSERT_EQ(ztx("convert '" + in + "' out.img -format pnm").code, 0);
    ASSERT_EQ(ztx("convert '" + in + "' out.jpg -quality 100").code, 0);
    // Every output holds the same picture as the input.
    txOptions(TX_OPT_ORDER, 1);
    // The picture has hard colour edges, which JPEG's halved chroma blurs.
    const struct {
        const char* name;
        int format;
        double tolerance;
    } outputs[] = {{"out.tga", TX_FORMAT_TGA, 0},
                   {"out.img", TX_FORMAT_PNM, 0},
                   {"out.jpg", TX_FORMAT_JPEG, 6.0}};
    // Lossless outputs must match exactly (mean 0), while the JPEG may be off by a mean of 6 per
    // byte. Order 1 makes every output come back as R,G,B, like the reference.
    for (const auto& o : outputs) {
        txBitmap* image = load(o.name);
        ASSERT_NE(image, nullptr) << o.name;
        EXPECT_EQ(image->format, o.format) << o.name;
        EXPECT_LE(diff(pixels(image), srcRgb()).mean, o.tolerance) << o.name;
        txFree(&image);
    }
    // -quality reaches the JPEG writer.
    ASSERT_EQ(ztx("convert '" + in + "' low.jpg -quality 5").code, 0);
    // At quality 5 the file must be under half the size of the quality 100 one.
    EXPECT_LT(readFile("low.jpg").size(), readFile("out.jpg").size() / 2);
}

TEST_F(Ztx, ConvertDdsToDdzKeepsTheBlocks) {
    // The .ztx ending selects the packed DDS writer; info must then report that format and all 7
    // levels.
    ASSERT_EQ(ztx("convert '" + dataPath("dds_dxt5_mips.dds") + "' m.ztx").code, 0);
    ToolRun run = ztx("info m.ztx");
    EXPECT_EQ(run.code, 0);
    EXPECT_NE(run.out.find("format: Z packed DDS (ZTX)\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("levels: 7\n"), std::string::npos) << run.out;
}

TEST_F(Ztx, LogLinesFollowTheLoaderSwitch) {
    const std::string convert = "convert '" + dataPath("png_rgb.png") + "' out.tga -c";
    // Without "debug-tl" only the lines that are always written appear.
    ToolRun quiet = ztx(convert);
    ASSERT_EQ(quiet.code, 0);
    // The TGA writer's lines, with their source-file prefix, appear in both runs, but the loader's
    // Load bitmap line must not.
    EXPECT_NE(quiet.out.find("[TL][tga][tl_tga.cpp:"), std::string::npos) << quiet.out;
    EXPECT_NE(quiet.out.find("txTgaWrite()] smp->type: 1\n"), std::string::npos) << quiet.out;
    EXPECT_NE(quiet.out.find("txTgaWrite()] smp->subtype: 0\n"), std::string::npos) << quiet.out;
    EXPECT_EQ(quiet.out.find("Load bitmap: "), std::string::npos) << quiet.out;

    ToolRun verbose = ztx(convert + " -debug-tl");
    ASSERT_EQ(verbose.code, 0);
    // Each verbose line carries the calling function in its prefix, and the path appears exactly
    // as passed on the command line.
    EXPECT_NE(verbose.out.find("txLoad()] Load bitmap: " + dataPath("png_rgb.png") + "\n"),
              std::string::npos)
        << verbose.out;
    EXPECT_NE(verbose.out.find("txLoad()] type: Portable Network Graphics format (PNG)\n"),
              std::string::npos)
        << verbose.out;
    // png_rgb.png has no companion map, so the lookup reports that none was found.
    EXPECT_NE(verbose.out.find("txAddAlphaChannel()] alpha map not found.\n"), std::string::npos)
        << verbose.out;
    EXPECT_NE(verbose.out.find("[TL][tga][tl_tga.cpp:"), std::string::npos) << verbose.out;
}

TEST_F(Ztx, ExitCodes) {
    // Three bytes are too few to be any known format.
    writeFile("junk.tga", Bytes{1, 2, 3});
    // Both headers come with a tiny IDAT. 46000 x 46000 = 2116000000 pixels is over the reported
    // budget, while 4000 x 4000 = 16000000 is under it, so only the missing data is reported for
    // it.
    writeFile("huge.png", pngClaiming(46000, 46000));
    writeFile("claims.png", pngClaiming(4000, 4000));
    const Bytes png = readFile(dataPath("png_rgb.png"));
    // Half of the fixture's bytes, so the file ends before the data its header and chunk lengths
    // promise.
    writeFile("cut.png", Bytes(png.begin(), png.begin() + (long)png.size() / 2));
    // The image data garbled in the middle; every chunk keeps its length.
    Bytes damaged = png;
    // A string copy lets find locate the IDAT tag; the four bytes before the tag hold the chunk
    // length, big-endian.
    const std::string text(damaged.begin(), damaged.end());
    const size_t idat = text.find("IDAT");
    ASSERT_NE(idat, std::string::npos);
    const size_t length = (size_t)damaged[idat - 4] << 24 | damaged[idat - 3] << 16 |
                          damaged[idat - 2] << 8 | damaged[idat - 1];
    // XOR flips bits from length / 4 to length / 2 past the tag, so the length and the tag stay
    // intact and only the compressed data is disturbed.
    for (size_t i = idat + 4 + length / 4; i < idat + 4 + length / 2; ++i)
        damaged[i] ^= 0x55;
    writeFile("damaged.png", damaged);
    const struct {
        std::string arguments;
        int code;
        const char* says;
    } cases[] = {
        {"--help", 0, "usage: ztx info FILE"},
        {"", 2, "usage:"},
        {"frobnicate x", 2, "unknown command"},
        {"info", 2, "usage:"},
        {"convert a.png", 2, "usage:"},
        {"convert '" + dataPath("png_rgb.png") + "' out.xyz", 2, "use -format"},
        {"convert '" + dataPath("png_rgb.png") + "' out.tga -format gif", 2,
         "unknown output format \"gif\"; ztx writes tga, png"},
        {"convert '" + dataPath("png_rgb.png") + "' out.jpg -quality high", 2, "quality"},
        {"convert '" + dataPath("png_rgb.png") + "' out.jpg -quality", 2, "usage:"},
        {"info missing.png", 1, "file not found"},
        {"info junk.tga", 1, "format not recognised"},
        {"convert junk.tga out.png", 1, "format not recognised"},
        {"convert '" + dataPath("png_rgb.png") + "' out.ddz", 1, "DDZ output needs a DDS input"},
        {"convert '" + dataPath("png_rgb.png") + "' no/such/dir/out.tga", 1, "cannot be created"},
        {"info .", 1, ".: a directory, not an image file"},
        {"info huge.png", 1, "more pixels than the loader's budget of 536870912"},
        {"info claims.png", 1, "does not hold what its header claims"},
        {"info cut.png", 1, "does not hold what its header claims"},
        {"info damaged.png", 1, "damaged image data"},
    };
    // Each case checks the exit code and one message fragment, and shows the full output on
    // failure.
    for (const auto& c : cases) {
        ToolRun run = ztx(c.arguments);
        EXPECT_EQ(run.code, c.code) << c.arguments << "\n" << run.out;
        EXPECT_NE(run.out.find(c.says), std::string::npos) << c.arguments << "\n" << run.out;
        // One message per failure, and never the two causes in one breath.
        EXPECT_EQ(run.out.find("read incomplete"), std::string::npos) << run.out;
        EXPECT_EQ(run.out.find("Is a directory"), std::string::npos) << run.out;
        EXPECT_EQ(run.out.find("memory or damaged"), std::string::npos) << run.out;
    }
    struct stat st;
    // Neither refused convert to out.tga (unknown format, missing directory) may have created it
    // in the scratch folder.
    EXPECT_NE(stat("out.tga", &st), 0);
}

} // namespace
