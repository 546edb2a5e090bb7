// Helpers shared by the texture loader's tests: the base library started
// once per program, a scratch folder as working directory, the loader's
// options put back to their defaults, a check that a test leaves no tracked
// block behind, whole files written and read with plain stdio, the
// reference pixels of the shared fixtures, and a file-access set that
// serves the loader bytes from memory (for truncated copies of files).
#pragma once

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "base/base_internal.h"
#include "base/sys.h"
#include "tl/tl.h"
#include "tests/common/scratch.h"

namespace tltest {

using Bytes = std::vector<uint8_t>;

inline std::string dataPath(const std::string& name) {
    return std::string(VARLINGS_SOURCE_DIR) + "/tests/tl/data/" + name;
}

inline Bytes readFile(const std::string& path) {
    Bytes bytes;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) {
        ADD_FAILURE() << "cannot read " << path;
        return bytes;
    }
    uint8_t buffer[65536];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, f)) > 0)
        bytes.insert(bytes.end(), buffer, buffer + n);
    fclose(f);
    return bytes;
}

inline void writeFile(const std::string& path, const Bytes& bytes) {
    FILE* f = fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    if (!bytes.empty()) {
        ASSERT_EQ(fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
    }
    fclose(f);
}

inline void copyData(const std::string& name, const std::string& to) {
    writeFile(to, readFile(dataPath(name)));
}

// Level 0 of an image as a byte vector (size[0] bytes).
inline Bytes pixels(const txBitmap* image, int level = 0) {
    return Bytes(image->data[level], image->data[level] + image->size[level]);
}

// R,G,B reference pixels of the 33 x 21 fixtures, and R,G,B,A of the 64 x 64 ones.
inline Bytes srcRgb() {
    return readFile(dataPath("src33x21.rgb"));
}
inline Bytes srcRgba() {
    return readFile(dataPath("rgba64.rgba"));
}

// Exchanges bytes 0 and 2 of every `step`-byte pixel.
inline Bytes swapped(Bytes b, int step) {
    for (size_t i = 0; i + step <= b.size(); i += step)
        std::swap(b[i], b[i + 2]);
    return b;
}

// Keeps `keep` of every `step` bytes.
inline Bytes channels(const Bytes& b, int step, int keep) {
    Bytes out;
    for (size_t i = 0; i + step <= b.size(); i += step)
        out.insert(out.end(), &b[i], &b[i] + keep);
    return out;
}

inline Bytes randomBytes(size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    Bytes b(n);
    for (auto& v : b)
        v = (uint8_t)rng();
    return b;
}

// Largest absolute difference and mean absolute difference of two buffers.
struct Diff {
    int max = 0;
    double mean = 0;
};
inline Diff diff(const Bytes& a, const Bytes& b) {
    Diff d;
    if (a.size() != b.size() || a.empty()) {
        ADD_FAILURE() << "sizes differ: " << a.size() << " vs " << b.size();
        d.max = 256;
        return d;
    }
    long long sum = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        int e = std::abs((int)a[i] - (int)b[i]);
        d.max = std::max(d.max, e);
        sum += e;
    }
    d.mean = (double)sum / a.size();
    return d;
}

// Bytes of the tracked blocks alive now, from the allocation report.
inline long long liveBytes() {
    char path[] = "/tmp/varlings-tl-mem-XXXXXX";
    int fd = mkstemp(path);
    if (fd >= 0) close(fd);
    SYS_MemInfo(path);
    Bytes text = readFile(path);
    unlink(path);
    std::string s(text.begin(), text.end());
    size_t at = s.rfind("Total: ");
    return at == std::string::npos ? -1 : atoll(s.c_str() + at + 7);
}

// Every loader option back to its default.
inline void resetOptions() {
    static const int defaults[][2] = {{0, 1},  {1, 0},       {2, 0},       {3, 0},      {4, 0},
                                      {5, 1},  {6, 1},       {7, 100},     {8, 0},      {9, 75},
                                      {11, 9}, {TX_DXT1, 0}, {TX_DXT3, 0}, {TX_DXT5, 0}};
    for (const auto& d : defaults)
        txOptions(d[0], d[1]);
}

// ---- Files served from memory ----------------------------------------------

// The loader sees exactly `memFile` under the name "mem" (read() hands out a
// block of exactly its size, so reading past the end is caught by
// AddressSanitizer); every other name does not exist.
inline Bytes memFile;
inline bool memOpen = false;

inline int memOpenFn(const char* name) {
    memOpen = strcmp(name, "mem") == 0;
    if (!memOpen) errSetLastError(SYS_ERR_NOT_FOUND);
    return memOpen ? 0 : -1;
}
inline void* memReadFn() {
    void* block = SYS_MemGet(memFile.empty() ? 1 : memFile.size(), "test file");
    if (block && !memFile.empty()) memcpy(block, memFile.data(), memFile.size());
    return block;
}
inline int memSizeFn() {
    return (int)memFile.size();
}
inline void memCloseFn() {
    memOpen = false;
}
inline int memExistFn(const char* name) {
    return strcmp(name, "mem") == 0 ? 0 : -1;
}
inline txFunctions memFunctions = {memOpenFn, memReadFn, memSizeFn, memCloseFn, memExistFn};

// ---- Fixture ---------------------------------------------------------------

class Base : public ::testing::Environment {
  public:
    void SetUp() override {
        static char name[] = "tl_tests";
        static char* argv[] = {name, nullptr};
        SYS_BaseInit(nullptr, 1, argv, nullptr);
    }
    void TearDown() override { SYS_BaseDone(); }
};

// Runs each test in its own scratch folder with default loader options and
// fails it when it leaves tracked memory behind.
class TlTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        oldCwd = cwd;
        dir = testcommon::MakeTempDir("varlings-tl");
        ASSERT_FALSE(HasFailure());
        ASSERT_EQ(chdir(dir.c_str()), 0);
        txInit(nullptr);
        resetOptions();
        errClear();
        liveAtStart = liveBytes();
    }
    void TearDown() override {
        EXPECT_EQ(liveBytes(), liveAtStart) << "tracked memory left behind";
        txInit(nullptr);
        resetOptions();
        ASSERT_EQ(chdir(oldCwd.c_str()), 0);
        std::string command = "rm -rf '" + dir + "'";
        EXPECT_EQ(system(command.c_str()), 0);
    }

    // Loads a file of this folder and fails the test when it does not load.
    txBitmap* load(const std::string& name) {
        txBitmap* image = txLoad(name.c_str());
        EXPECT_NE(image, nullptr) << name << ": error " << errGetLastError();
        return image;
    }

    std::string dir, oldCwd;
    long long liveAtStart = 0;
};

} // namespace tltest
