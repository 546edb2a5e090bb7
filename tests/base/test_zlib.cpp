// Compressed blocks: layout of what SYS_ZCompress makes, blocks made by zlib
// directly, damaged blocks, checksums and the compression level.
#include <zlib.h>

#include <cstdint>
#include <cstring>

#include "tests/base/test_file_util.h"

namespace {

// Head fields are 32-bit little-endian: byte 0 is the least significant.
uint32_t get32(const unsigned char* p) {
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

void put32(unsigned char* p, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = (unsigned char)(v >> (8 * i));
}

// A block assembled with zlib's own compress2, not with the code under test.
std::vector<unsigned char> zlibBlock(const std::string& data) {
    // Block layout: original size, stream length and the CRC-32 of the stream, 4 bytes each, then
    // the zlib stream from offset 12. compress2 replaces len, the compressBound worst case, with
    // the real length.
    uLongf len = compressBound(data.size());
    std::vector<unsigned char> block(12 + len);
    EXPECT_EQ(compress2(block.data() + 12, &len, (const Bytef*)data.data(), data.size(), 6), Z_OK);
    block.resize(12 + len);
    put32(block.data(), (uint32_t)data.size());
    put32(block.data() + 4, (uint32_t)len);
    // The checksum covers the compressed stream, not the original data.
    put32(block.data() + 8, (uint32_t)crc32(0, block.data() + 12, len));
    return block;
}

// Copies the tracked block into a vector and frees it, so tests compare plain bytes.
std::vector<unsigned char> compressWithSys(const std::string& data) {
    void* block = nullptr;
    int length = 0;
    EXPECT_EQ(SYS_ZCompress(data.data(), (int)data.size(), &block, &length), 0);
    std::vector<unsigned char> out((unsigned char*)block, (unsigned char*)block + length);
    SYS_MemFree(&block);
    return out;
}

struct Sample {
    const char* what;
    std::string data;
};

// The samples range from a single byte through highly compressible and text data to random bytes
// that barely compress.
std::vector<Sample> samples() {
    return {{"one byte", "x"},
            {"repeated", std::string(100000, 'a')},
            {"text", testfs::textBytes(300000, 1)},
            {"random", testfs::randomBytes(70000, 2)}};
}

TEST(ZBlock, CompressWritesHeadAndAZlibStreamThatZlibReads) {
    for (const Sample& s : samples()) {
        SCOPED_TRACE(s.what);
        std::vector<unsigned char> block = compressWithSys(s.data);
        ASSERT_GE(block.size(), 12u);
        uint32_t stream = get32(block.data() + 4);
        EXPECT_EQ(get32(block.data()), s.data.size());
        EXPECT_EQ(stream + 12, block.size());
        EXPECT_EQ(get32(block.data() + 8), crc32(0, block.data() + 12, stream));

        // One spare byte makes an over-long result show up as a length mismatch at the next check.
        std::vector<unsigned char> back(s.data.size() + 1);
        uLongf back_len = back.size();
        ASSERT_EQ(uncompress(back.data(), &back_len, block.data() + 12, stream), Z_OK);
        ASSERT_EQ(back_len, s.data.size());
        EXPECT_EQ(memcmp(back.data(), s.data.data(), back_len), 0);
    }
}

TEST(ZBlock, UncompressReadsBlocksMadeByZlibAndByCompress) {
    for (const Sample& s : samples()) {
        SCOPED_TRACE(s.what);
        for (const std::vector<unsigned char>& block :
             {zlibBlock(s.data), compressWithSys(s.data)}) {
            void* data = nullptr;
            int length = -1;
            // The unsized form reads the block's length from its head alone. The sized form below
            // is also given the block's real size.
            ASSERT_EQ(SYS_ZUncompress(block.data(), &data, &length), 0);
            ASSERT_EQ(length, (int)s.data.size());
            EXPECT_EQ(memcmp(data, s.data.data(), length), 0);
            // The result is a tracked block of exactly length bytes.
            EXPECT_EQ(SYS_MemSize(data), length);
            SYS_MemFree(&data);

            ASSERT_EQ(SYS_ZUncompressSized(block.data(), (int)block.size(), &data, &length), 0);
            EXPECT_EQ(length, (int)s.data.size());
            SYS_MemFree(&data);
        }
    }
}

// The refusal of sizes beyond deflate's ratio must leave real streams alone:
// runs of one byte are what compresses best.
TEST(ZBlock, TheMostCompressibleDataStillInflates) {
    // 4u << 20 is 4194304 zero bytes, far past the other sizes, and the sized form must still
    // accept it.
    for (size_t size : {1u, 258u, 65536u, 4u << 20}) {
        SCOPED_TRACE(size);
        const std::string data(size, '\0');
        const std::vector<unsigned char> block = zlibBlock(data);
        void* out = nullptr;
        int length = -1;
        ASSERT_EQ(SYS_ZUncompressSized(block.data(), (int)block.size(), &out, &length), 0);
        EXPECT_EQ(length, (int)size);
        SYS_MemFree(&out);
    }
}

TEST(ZBlock, EmptyBlockFromZlibGivesZeroLength) {
    std::vector<unsigned char> block = zlibBlock("");
    void* data = nullptr;
    int length = -1;
    ASSERT_EQ(SYS_ZUncompress(block.data(), &data, &length), 0);
    EXPECT_EQ(length, 0);
    // Even a zero-length result comes back as a non-null block, which the caller frees.
    EXPECT_NE(data, nullptr);
    SYS_MemFree(&data);
}

TEST(ZBlock, SameInputGivesSameBytes) {
    std::string data = testfs::textBytes(50000, 3);
    // Output is deterministic, which the level test relies on when it compares blocks.
    EXPECT_EQ(compressWithSys(data), compressWithSys(data));
}

// Every damaged block fails with error 8 and hands back no buffer. Each block
// ends at an inaccessible page, so a read past its stored bytes crashes.
TEST(ZBlock, DamagedBlocksFailWithError8) {
    const std::string data = testfs::textBytes(20000, 4);
    const std::vector<unsigned char> good = compressWithSys(data);
    const uint32_t stream = get32(good.data() + 4);

    struct Case {
        const char* what;
        std::vector<unsigned char> block;
        bool sized_only; // only the sized form can see this damage
    };
    std::vector<Case> cases;
    { // the stream is cut and the head says so: the stream never ends
        // The head states the cut length, so inflate runs out of input before the stream's end.
        std::vector<unsigned char> b(good.begin(), good.begin() + 12 + stream / 2);
        put32(b.data() + 4, stream / 2);
        cases.push_back({"stream cut short", b, false});
    }
    {
        std::vector<unsigned char> b = good;
        // Stream bytes 20 to 59 are flipped with 0x5a.
        for (size_t i = 12 + 20; i < 12 + 60; ++i)
            b[i] ^= 0x5a;
        cases.push_back({"stream bytes damaged", b, false});
    }
    {
        std::vector<unsigned char> b = good;
        // Offset 12 holds the first byte of the zlib header.
        b[12] = 0x00; // not a zlib header
        cases.push_back({"bad zlib header", b, false});
    }
    { // the head claims the whole stream, but the block was cut
        // The head keeps the full stream length while only half is stored. Only the sized form
        // knows the real block size, so only it is checked here.
        std::vector<unsigned char> b(good.begin(), good.begin() + 12 + stream / 2);
        cases.push_back({"head claims more than is stored", b, true});
    }
    {
        // 7 bytes cannot hold the 12-byte head.
        std::vector<unsigned char> b(good.begin(), good.begin() + 7);
        cases.push_back({"shorter than a head", b, true});
    }
    { // more output than the head's size allows
        std::vector<unsigned char> b = good;
        // The stream inflates to twice the size the head allows.
        put32(b.data(), (uint32_t)data.size() / 2);
        cases.push_back({"size field too small", b, false});
    }
    // Deflate cannot inflate a stream to more than about 1032 times its
    // length: heads claiming more are refused before the output is taken.
    for (uint32_t claim : {0x7fffffffu, stream * 1032u + 1025u}) {
        std::vector<unsigned char> b = good;
        put32(b.data(), claim);
        cases.push_back({"size beyond what the stream can hold", b, false});
    }

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The guarded copy ends at an inaccessible page, so reading past the block's bytes
        // crashes.
        testfs::GuardedBytes guarded(c.block.data(), c.block.size());
        // out starts non-null so the test sees that failure clears it.
        void* out = (void*)&cases; // must be reset to null
        int length = 0;
        EXPECT_EQ(SYS_ZUncompressSized(guarded.data(), guarded.size(), &out, &length), -1);
        EXPECT_EQ(errGetLastError(), SYS_ERR_COMPRESS);
        EXPECT_EQ(out, nullptr);
        if (!c.sized_only) {
            out = (void*)&cases;
            EXPECT_EQ(SYS_ZUncompress(guarded.data(), &out, &length), -1);
            EXPECT_EQ(errGetLastError(), SYS_ERR_COMPRESS);
            EXPECT_EQ(out, nullptr);
        }
    }
}

// Refused inputs are null pointers, zero lengths and missing out parameters. Each gives -1 and
// SYS_ERR_ARGUMENT.
TEST(ZBlock, BadArgumentsGiveError10) {
    char byte = 'x';
    void* block = nullptr;
    int length = 0;
    EXPECT_EQ(SYS_ZCompress(nullptr, 1, &block, &length), -1);
    EXPECT_EQ(errGetLastError(), SYS_ERR_ARGUMENT);
    EXPECT_EQ(SYS_ZCompress(&byte, 0, &block, &length), -1);
    EXPECT_EQ(errGetLastError(), SYS_ERR_ARGUMENT);
    EXPECT_EQ(SYS_ZCompress(&byte, 1, nullptr, &length), -1);
    EXPECT_EQ(errGetLastError(), SYS_ERR_ARGUMENT);
    EXPECT_EQ(SYS_ZCompress(&byte, 1, &block, nullptr), -1);
    EXPECT_EQ(errGetLastError(), SYS_ERR_ARGUMENT);
    EXPECT_EQ(SYS_ZUncompress(nullptr, &block, &length), -1);
    EXPECT_EQ(errGetLastError(), SYS_ERR_ARGUMENT);
    EXPECT_EQ(SYS_ZUncompress(&byte, nullptr, &length), -1);
    EXPECT_EQ(errGetLastError(), SYS_ERR_ARGUMENT);
    EXPECT_EQ(SYS_ZCrc32(nullptr, 4), -1);
    EXPECT_EQ(errGetLastError(), SYS_ERR_ARGUMENT);
    EXPECT_EQ(SYS_ZAdler(&byte, 0), -1);
    EXPECT_EQ(errGetLastError(), SYS_ERR_ARGUMENT);
    // None of the failed calls writes a block.
    EXPECT_EQ(block, nullptr);
}

TEST(ZBlock, ChecksumsMatchTheStandardCheckValues) {
    EXPECT_EQ(SYS_ZCrc32("123456789", 9), 0xCBF43926L);
    EXPECT_EQ(SYS_ZAdler("Wikipedia", 9), 0x11E60398L);
    // After the successful checksum calls, the last error must read 0.
    EXPECT_EQ(errGetLastError(), 0);
}

TEST(ZBlock, CompressionLevelIsUsedAndOutOfRangeLevelsAreRefused) {
    const std::string data = testfs::textBytes(200000, 5);
    // at9 is made before any level is set here. The final comparison with level 9 output shows
    // that the starting level gives the same bytes as level 9.
    const std::vector<unsigned char> at9 = compressWithSys(data);

    ASSERT_EQ(SYS_ZSetCompLevel(0), 0);
    const std::vector<unsigned char> at0 = compressWithSys(data);
    // At level 0 the stream only stores, so framing makes it longer than the input.
    EXPECT_GT(get32(at0.data() + 4), data.size()); // level 0 only stores

    for (int bad : {-1, 10, 100}) {
        EXPECT_EQ(SYS_ZSetCompLevel(bad), -1);
        EXPECT_EQ(errGetLastError(), SYS_ERR_RANGE);
    }
    // Refused levels leave level 0 in effect.
    EXPECT_EQ(compressWithSys(data), at0); // still level 0

    // Setting level 9 back leaves later tests with the level they started with.
    ASSERT_EQ(SYS_ZSetCompLevel(9), 0);
    EXPECT_EQ(compressWithSys(data), at9);
}

} // namespace
