// Helpers shared by the file-system tests: a scratch folder per test, whole
// files written and read with plain stdio (independent of the code under
// test), test data of known compressibility, and a fixture base that leaves
// the file system unmounted and the working directory as it found it.
#pragma once

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "base/sys.h"
#include "tests/common/scratch.h"

namespace testfs {

inline std::string makeTempDir() {
    return testcommon::MakeTempDir("varlings-fs");
}

inline void removeTree(const std::string& path) {
    testcommon::RemoveTree(path);
}

inline void writeFile(const std::string& path, const std::string& bytes) {
    ASSERT_TRUE(testcommon::WriteFile(path, bytes)) << path;
}

inline std::string readFile(const std::string& path) {
    return testcommon::ReadFile(path);
}

// Bytes that zlib cannot shrink.
inline std::string randomBytes(size_t n, unsigned seed) {
    std::mt19937 gen(seed);
    std::string s(n, 0);
    for (char& c : s)
        c = (char)(gen() & 0xff);
    return s;
}

// Text-like bytes that compress several times over but are not one repeated run.
inline std::string textBytes(size_t n, unsigned seed) {
    static const char* words[] = {"layer ", "scene ",   "metaball ", "walker ", "eye ",
                                  "\n",     "texture ", "0.75 ",     "1280 ",   "720 "};
    std::mt19937 gen(seed);
    std::string s;
    while (s.size() < n)
        s += words[gen() % 10];
    s.resize(n);
    return s;
}

// Bytes placed so that they end exactly where an inaccessible page begins:
// reading one byte past them crashes the test, with or without a sanitizer.
class GuardedBytes {
  public:
    explicit GuardedBytes(const void* bytes, size_t size) : size_(size) {
        long page = sysconf(_SC_PAGESIZE);
        span_ = ((size + page - 1) / page + 1) * page;
        base_ = (unsigned char*)mmap(nullptr, span_, PROT_READ | PROT_WRITE,
                                     MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (base_ == MAP_FAILED) {
            ADD_FAILURE() << "mmap failed";
            base_ = nullptr;
            return;
        }
        mprotect(base_ + span_ - page, page, PROT_NONE);
        data_ = base_ + span_ - page - size;
        if (size) memcpy(data_, bytes, size);
    }
    ~GuardedBytes() {
        if (base_) munmap(base_, span_);
    }
    GuardedBytes(const GuardedBytes&) = delete;
    GuardedBytes& operator=(const GuardedBytes&) = delete;
    const unsigned char* data() const { return data_; }
    int size() const { return (int)size_; }

  private:
    unsigned char* base_ = nullptr;
    unsigned char* data_ = nullptr;
    size_t size_, span_ = 0;
};

// Number of open descriptors of this process.
inline int openDescriptors() {
    int n = 0;
    if (DIR* d = opendir("/proc/self/fd")) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.') ++n;
        closedir(d);
    }
    return n;
}

// Reads an open file to its end through SYS_FileRead.
inline std::string readAll(SYS_File_t* file, int chunk = 4096) {
    std::string out;
    std::vector<char> buf(chunk);
    int n;
    while ((n = SYS_FileRead(file, buf.data(), chunk)) > 0)
        out.append(buf.data(), n);
    return out;
}

// Each test gets its own folder as working directory and a clean file system.
class FsTest : public testcommon::ScratchDirTest {
  protected:
    FsTest() : ScratchDirTest("varlings-fs") {}
    void SetUp() override {
        ScratchDirTest::SetUp();
        if (HasFatalFailure()) return;
        errClear();
    }
    void TearDown() override {
        SYS_FileDone();
        ScratchDirTest::TearDown();
    }
};

} // namespace testfs
