// How the loader reads files through the default file access: it picks the
// codec from the file's first bytes and reads PNM samples straight from the
// file into the image, while other file access functions hand over whole
// files. Both roads must give the same records, whatever the format, the
// header length (samples starting before, at or after the end of those
// first bytes) and the wanted channel order, and a file cut short on disk
// must be refused exactly as the same bytes served from memory are.

#include "tl_builders.h"

using namespace tltest;

static auto* const s_env = ::testing::AddGlobalTestEnvironment(new Base);

namespace {

class FileReads : public TlTest {
  protected:
    // Loads the file `name` of the scratch folder, through the default file
    // access or through memory; the error is left in `error`.
    txBitmap* loadFrom(bool disk, const std::string& name, int& error) {
        if (disk) {
            txInit(nullptr);
            txBitmap* image = txLoad(name.c_str());
            error = errGetLastError();
            return image;
        }
        memFile = readFile(name);
        txInit(&memFunctions);
        txBitmap* image = txLoad("mem");
        error = errGetLastError();
        txInit(nullptr);
        return image;
    }
};

// A PNM file whose samples start at `offset` (a comment fills the header up).
Bytes pnm(bool colour, int width, int height, size_t offset, const Bytes& samples) {
    const std::string size = std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    const std::string magic = colour ? "P6\n" : "P5\n";
    const size_t fixed = magic.size() + size.size() + 2; // "#" and its LF
    EXPECT_GE(offset, fixed);
    std::string header = magic + "#" + std::string(offset - fixed, 'c') + "\n" + size;
    Bytes file(header.begin(), header.end());
    append(file, samples);
    return file;
}

// Both records hold the same image, level for level.
void expectSame(const txBitmap* a, const txBitmap* b) {
    EXPECT_EQ(a->type, b->type);
    EXPECT_EQ(a->subtype, b->subtype);
    EXPECT_EQ(a->format, b->format);
    EXPECT_EQ(a->width, b->width);
    EXPECT_EQ(a->height, b->height);
    EXPECT_EQ(a->bpp, b->bpp);
    EXPECT_EQ(a->levels, b->levels);
    for (int i = 0; i < a->levels; ++i) {
        SCOPED_TRACE("level " + std::to_string(i));
        EXPECT_EQ(pixels(a, i), pixels(b, i));
    }
    EXPECT_EQ(a->palette != nullptr, b->palette != nullptr);
    if (a->palette && b->palette) {
        EXPECT_EQ(memcmp(a->palette, b->palette, 1024), 0);
    }
}

TEST_F(FileReads, EveryFormatReadsFromDiskAsFromMemory) {
    std::vector<std::pair<std::string, Bytes>> files;
    for (const char* name :
         {"bmp24_padded.bmp", "dds_dxt1.dds", "dds_dxt5_mips.dds", "jpg_baseline.jpg",
          "jpg_grey.jpg", "jpg_progressive.jpg", "pgm_p5.pgm", "png_grey.png", "png_palette.png",
          "png_rgb.png", "png_rgb16.png", "png_rgba.png", "ppm_p6.ppm", "tga24_bottomleft.tga",
          "tga24_topleft.tga", "tga32_alpha.tga", "tga8_grey.tga"})
        files.push_back({name, readFile(dataPath(name))});
    // Larger than the bytes the codec is picked from.
    files.push_back({"dicom.dcm", dicom(70, 60, 1, randomBytes(70 * 60, 3))});
    files.push_back({"big.bmp", bmp(50, 40, 24, randomBytes(50 * 40 * 3, 4))});
    files.push_back({"big.ppm", pnm(true, 50, 40, 80, randomBytes(50 * 40 * 3, 5))});
    Bytes tga = tgaHeader(2, 40, 40, 32, 0x20);
    append(tga, randomBytes(40 * 40 * 4, 6));
    files.push_back({"big.tga", tga});

    for (int order : {0, 1}) {
        txOptions(TX_OPT_ORDER, order);
        for (const auto& [name, bytes] : files) {
            SCOPED_TRACE(name + ", order " + std::to_string(order));
            writeFile(name, bytes);
            int diskError = 0, memoryError = 0;
            txBitmap* fromDisk = loadFrom(true, name, diskError);
            txBitmap* fromMemory = loadFrom(false, name, memoryError);
            ASSERT_NE(fromDisk, nullptr) << "error " << diskError;
            ASSERT_NE(fromMemory, nullptr) << "error " << memoryError;
            expectSame(fromDisk, fromMemory);
            txFree(&fromDisk);
            txFree(&fromMemory);
        }
    }
}

TEST_F(FileReads, PnmSamplesWhereverTheHeaderEnds) {
    // 4096 bytes decide the codec; the samples start inside them, exactly at
    // their end, just after it, or far beyond (a header of long comments).
    struct Case {
        bool colour;
        size_t offset;
    };
    const Case cases[] = {
        {true, 20},   {true, 4000}, {true, 4095}, {true, 4096},
        {true, 4097}, {true, 6000}, {false, 30},  {false, 4096},
    };
    const int width = 45, height = 37; // more samples than 4096 bytes either way
    for (const auto& c : cases) {
        const int step = c.colour ? 3 : 1;
        const Bytes samples = randomBytes((size_t)width * height * step, (unsigned)c.offset);
        Bytes file = pnm(c.colour, width, height, c.offset, samples);
        append(file, Bytes{'t', 'a', 'i', 'l'}); // bytes after the samples are ignored
        writeFile("s.ppm", file);
        for (int order : {0, 1}) {
            SCOPED_TRACE("offset " + std::to_string(c.offset) + (c.colour ? " P6" : " P5") +
                         ", order " + std::to_string(order));
            txOptions(TX_OPT_ORDER, order);
            txBitmap* image = load("s.ppm");
            if (!image) continue;
            EXPECT_EQ(image->format, TX_FORMAT_PNM);
            EXPECT_EQ(image->type, TX_TYPE_BGR);
            EXPECT_EQ(image->bpp, 8 * step);
            EXPECT_EQ(image->subtype, c.colour ? 0 : 3);
            EXPECT_EQ(image->size[0], samples.size());
            // Files hold R,G,B; order 0 wants B,G,R.
            EXPECT_EQ(pixels(image), c.colour && order == 0 ? swapped(samples, 3) : samples);
            txFree(&image);
        }
    }
}

TEST_F(FileReads, PnmCutShortOnDiskIsRefused) {
    // Samples that run past the first 4096 bytes, so every kind of cut is
    // met: in the header, in the samples read with the header, in the rest.
    const Bytes file = pnm(true, 40, 40, 100, randomBytes(40 * 40 * 3, 7));
    for (size_t length = 0; length < file.size(); ++length) {
        // A new file each time: rewriting one in place makes the file
        // system flush it on every close.
        unlink("cut.ppm");
        writeFile("cut.ppm", Bytes(file.begin(), file.begin() + length));
        txBitmap* image = txLoad("cut.ppm");
        int error = errGetLastError();
        ASSERT_EQ(image, nullptr) << "cut at " << length;
        ASSERT_EQ(error, length < 3 ? TX_ERR_UNKNOWN : TX_ERR_SHORT) << "cut at " << length;
    }
}

TEST_F(FileReads, PnmAlphaCompanionFromDisk) {
    // The map is read after the image's own file is closed; both are large
    // enough to be read in two steps.
    const int width = 48, height = 40;
    const Bytes rgb = randomBytes((size_t)width * height * 3, 8);
    const Bytes grey = randomBytes((size_t)width * height, 9);
    writeFile("a.ppm", pnm(true, width, height, 60, rgb));
    writeFile("a_a.ppm", pnm(false, width, height, 4200, grey));
    txOptions(TX_OPT_ORDER, 1);
    txBitmap* image = load("a.ppm");
    if (!image) return;
    EXPECT_EQ(image->bpp, 32);
    EXPECT_EQ(image->subtype, 2);
    Bytes rgba;
    for (size_t i = 0; i < grey.size(); ++i)
        rgba.insert(rgba.end(), {rgb[i * 3], rgb[i * 3 + 1], rgb[i * 3 + 2], grey[i]});
    EXPECT_EQ(pixels(image), rgba);
    txFree(&image);
}

} // namespace
