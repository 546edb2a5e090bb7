// Files that must not load: every fixture cut short at every length, and
// headers that claim sizes the file cannot hold or that overflow. Each must
// fail with an error code, without reading past the file (the loader gets a
// buffer of exactly the file's size here, so AddressSanitizer builds catch
// any over-read) and without leaking what it allocated.

#include "tl_builders.h"

#include <sys/resource.h>
#include <zlib.h>

using namespace tltest;

static auto* const s_env = ::testing::AddGlobalTestEnvironment(new Base);

namespace {

class BadInput : public TlTest {
  protected:
    void SetUp() override {
        TlTest::SetUp();
        txInit(&memFunctions);
    }
    // Loads `bytes` through the memory file functions; returns the error
    // (0 when an image came back, which is then released).
    int loadBytes(const Bytes& bytes) {
        memFile = bytes;
        txBitmap* image = txLoad("mem");
        int error = errGetLastError();
        if (!image) return error ? error : -1;
        txFree(&image);
        return 0;
    }
};

// Files built here to cover readers the shared fixtures do not reach.
Bytes builtDdz() {
    Bytes blocks = randomBytes(16 * 3, 4); // 8 x 4 DXT5 (two blocks) and 4 x 2 (one block)
    Bytes file = ddzHeader("ZTX ", 8, 4, "DXT5", 2);
    // Level 0 as a compressed block, level 1 raw.
    uLongf packedLength = compressBound(32);
    Bytes packed(packedLength);
    compress2(packed.data(), &packedLength, blocks.data(), 32, 9);
    packed.resize(packedLength);
    Bytes head(12, 0);
    put32(head, 0, 32);
    put32(head, 4, (uint32_t)packed.size());
    put32(head, 8, (uint32_t)crc32(0, packed.data(), (uInt)packed.size()));
    put32(file, file.size(), (uint32_t)(head.size() + packed.size()));
    append(file, head);
    append(file, packed);
    put32(file, file.size(), (uint32_t)-16);
    append(file, Bytes(blocks.begin() + 32, blocks.end()));
    return file;
}

Bytes builtMappedTga() {
    Bytes file = tgaHeader(1, 3, 2, 8, 0, 256, 24);
    append(file, randomBytes(256 * 3 + 6, 8));
    return file;
}

struct Truncated {
    std::string name;
    Bytes file;
    size_t signature; // shorter than this, no codec can recognise the file
};

TEST_F(BadInput, EveryFileCutShortIsRefused) {
    std::vector<Truncated> files;
    const struct {
        const char* name;
        size_t signature;
    } fixtures[] = {
        {"bmp24_padded.bmp", 2},  {"dds_dxt1.dds", 4},         {"dds_dxt5_mips.dds", 4},
        {"jpg_baseline.jpg", 10}, {"jpg_grey.jpg", 10},        {"jpg_progressive.jpg", 10},
        {"pgm_p5.pgm", 3},        {"png_grey.png", 4},         {"png_palette.png", 4},
        {"png_rgb.png", 4},       {"png_rgb16.png", 4},        {"png_rgba.png", 4},
        {"ppm_p6.ppm", 3},        {"tga24_bottomleft.tga", 8}, {"tga24_topleft.tga", 8},
        {"tga32_alpha.tga", 8},   {"tga8_grey.tga", 8},
    };
    for (const auto& f : fixtures)
        files.push_back({f.name, readFile(dataPath(f.name)), f.signature});
    files.push_back({"built ddz", builtDdz(), 4});
    files.push_back({"built colour-mapped tga", builtMappedTga(), 8});
    files.push_back({"built dicom", dicom(3, 2, 1, Bytes{1, 2, 3, 4, 5, 6}), 132});
    files.push_back({"built bmp 8", bmp(3, 3, 8, Bytes(9, 1), 40, Bytes{1, 2, 3, 0}), 2});
    // DDS kept compressed takes another path through the reader.
    txOptions(TX_DXT5, 1);

    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        ASSERT_EQ(loadBytes(f.file), 0) << "the whole file must load";
        for (size_t length = 0; length < f.file.size(); ++length) {
            int error = loadBytes(Bytes(f.file.begin(), f.file.begin() + length));
            int expected = length < f.signature ? TX_ERR_UNKNOWN : TX_ERR_SHORT;
            ASSERT_EQ(error, expected) << "cut at " << length << " of " << f.file.size();
        }
    }
}

// A PNG whose IHDR claims the given size, with a valid CRC and a tiny IDAT.
// The baseline JPEG fixture with its frame header patched to another size.
Bytes jpegClaiming(unsigned width, unsigned height) {
    Bytes file = readFile(dataPath("jpg_baseline.jpg"));
    for (size_t i = 2; i + 9 < file.size(); ++i) {
        if (file[i] == 0xFF && (file[i + 1] == 0xC0 || file[i + 1] == 0xC2)) {
            file[i + 5] = (uint8_t)(height >> 8);
            file[i + 6] = (uint8_t)height;
            file[i + 7] = (uint8_t)(width >> 8);
            file[i + 8] = (uint8_t)width;
            return file;
        }
    }
    ADD_FAILURE() << "no frame header";
    return file;
}

Bytes bmpHeader(int32_t width, int32_t height, int bpp) {
    Bytes b = bmp(1, 1, 24, Bytes(3, 0));
    put32(b, 18, (uint32_t)width);
    put32(b, 22, (uint32_t)height);
    put16(b, 28, bpp);
    return b;
}

Bytes ddsHeader(uint32_t width, uint32_t height) {
    return dds(width, height, 1, "DXT1", Bytes(8, 0));
}

Bytes ddzClaiming(int width, int height, uint32_t unpacked) {
    Bytes file = ddzHeader("ZTX ", width, height, "DXT1", 1);
    put32(file, 14, 20);
    Bytes head(12, 0);
    put32(head, 0, unpacked);
    put32(head, 4, 8);
    append(file, head);
    append(file, Bytes(8, 0));
    return file;
}

Bytes text(const std::string& s, size_t extra = 0) {
    Bytes b(s.begin(), s.end());
    b.resize(b.size() + extra, 0);
    return b;
}

TEST_F(BadInput, HeadersClaimingImpossibleSizes) {
    Bytes tgaHuge = tgaHeader(2, 65535, 65535, 32, 0x20);
    append(tgaHuge, Bytes(64, 0));
    Bytes tgaZero = tgaHeader(2, 0, 5, 24, 0x20);
    append(tgaZero, Bytes(64, 0));
    const struct {
        const char* what;
        Bytes file;
        int error;
    } cases[] = {
        {"tga 65535 x 65535", tgaHuge, SYS_ERR_RANGE},
        {"tga zero width", tgaZero, TX_ERR_SHORT},
        {"bmp zero width", bmpHeader(0, 4, 24), TX_ERR_SHORT},
        {"bmp negative width", bmpHeader(-4, 4, 24), TX_ERR_SHORT},
        {"bmp overflowing size", bmpHeader(0x7FFFFFFF, 0x7FFFFFFF, 32), SYS_ERR_RANGE},
        {"bmp most negative height", bmpHeader(4, INT32_MIN, 24), TX_ERR_SHORT},
        {"bmp more rows than bytes", bmpHeader(1000, 1000, 24), TX_ERR_SHORT},
        {"pnm zero size", text("P6\n0 0\n255\n", 16), TX_ERR_SHORT},
        {"pnm negative size", text("P5\n-5 3\n255\n", 16), TX_ERR_SHORT},
        {"pnm overflowing size", text("P6\n4294967297 3\n255\n", 16), TX_ERR_SHORT},
        {"pnm more pixels than bytes", text("P6\n60000 60000\n255\n", 16), SYS_ERR_RANGE},
        {"pnm more rows than bytes", text("P6\n100 100\n255\n", 16), TX_ERR_SHORT},
        {"dds zero width", ddsHeader(0, 4), TX_ERR_SHORT},
        {"dds 4294967295 wide", ddsHeader(0xFFFFFFFF, 4), SYS_ERR_RANGE},
        {"dds more blocks than pixels allowed", ddsHeader(65536, 65536), SYS_ERR_RANGE},
        {"dds more blocks than bytes", ddsHeader(4096, 4096), TX_ERR_SHORT},
        {"ddz negative width", ddzClaiming(-8, 8, 32), TX_ERR_SHORT},
        {"ddz more pixels than allowed", ddzClaiming(32767, 32767, 0x7FFFFFFF), SYS_ERR_RANGE},
        {"ddz block bigger than it can inflate", ddzClaiming(8192, 8192, 0x7FFFFFFF), TX_ERR_SHORT},
        {"ddz block smaller than its level", ddzClaiming(8, 8, 16), TX_ERR_SHORT},
        // The pixel budget (2^29) is checked first, then what the file can hold.
        {"png 60000 x 60000", pngClaiming(60000, 60000), SYS_ERR_RANGE},
        {"png 46000 x 46000", pngClaiming(46000, 46000), SYS_ERR_RANGE},
        {"png 65536 x 8193", pngClaiming(65536, 8193), SYS_ERR_RANGE},
        {"png 65536 x 8192, the budget itself", pngClaiming(65536, 8192), TX_ERR_SHORT},
        {"png 23170 x 23170", pngClaiming(23170, 23170), TX_ERR_SHORT},
        {"png 2^31 wide", pngClaiming(0x7FFFFFFF, 1),
         SYS_ERR_COMPRESS}, // libpng refuses the header
        {"jpeg 65000 x 65000", jpegClaiming(65000, 65000), SYS_ERR_RANGE},
        {"jpeg 8000 x 8000", jpegClaiming(8000, 8000), TX_ERR_SHORT},
        {"dicom rows without pixels", dicom(5000, 5000, 1, Bytes(16, 0)), TX_ERR_SHORT},
        {"dicom five samples", dicom(2, 2, 5, Bytes(20, 0)), TX_ERR_DEPTH},
    };
    for (const auto& c : cases)
        EXPECT_EQ(loadBytes(c.file), c.error) << c.what;
}

} // namespace

namespace {

// A 1 x 1 PNG whose next chunk's length field claims 0x7fffffff bytes,
// followed by a few bytes only: under 50 bytes in all.
Bytes pngWithHugeChunk(const char* type) {
    Bytes file = pngClaiming(1, 1);
    file.resize(8 + 25); // signature and IHDR
    append(file, Bytes{0x7F, 0xFF, 0xFF, 0xFF});
    append(file, type, 4);
    append(file, text("Comment"));
    return file;
}

long PeakKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// libpng would take (and touch) what the chunk claims before noticing the
// file ends; its chunk limit refuses the chunk first.
TEST_F(BadInput, ChunksClaimingGigabytesAreRefusedWithoutTakingThem) {
    for (const char* type : {"tEXt", "zTXt", "iTXt", "iCCP", "sPLT", "prIV"}) {
        Bytes file = pngWithHugeChunk(type);
        ASSERT_LT(file.size(), 50u);
        const long before = PeakKilobytes();
        EXPECT_NE(loadBytes(file), 0) << type;
        EXPECT_LT(PeakKilobytes() - before, 64 * 1024) << type << ": peak grew by kilobytes";
    }
}

} // namespace
