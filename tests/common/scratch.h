// Scratch files for tests: fresh folders under TMPDIR (or /tmp), removed
// with everything in them, and whole files written and read through plain
// stdio, so that what a test checks never depends on the file code under
// test. A fixture base runs each test inside its own fresh folder.
#pragma once

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace testcommon {

// A new folder "<TMPDIR or /tmp>/<stem>-XXXXXX"; the test fails when none
// can be made.
inline std::string MakeTempDir(const std::string& stem) {
    const char* tmp = getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + stem + "-XXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back(0);
    if (!mkdtemp(buf.data())) ADD_FAILURE() << "mkdtemp failed for " << pattern;
    return buf.data();
}

// Removes a file, or a folder with everything below it; links are removed,
// never followed.
inline void RemoveTree(const std::string& path) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) return;
    if (S_ISDIR(st.st_mode)) {
        if (DIR* d = opendir(path.c_str())) {
            while (dirent* e = readdir(d)) {
                std::string n = e->d_name;
                if (n != "." && n != "..") RemoveTree(path + "/" + n);
            }
            closedir(d);
        }
        rmdir(path.c_str());
    } else {
        unlink(path.c_str());
    }
}

// Writes the whole file; false when it could not be written completely.
inline bool WriteFile(const std::string& path, const std::string& bytes) {
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return fclose(f) == 0 && ok;
}

// The whole file, empty when it cannot be opened.
inline std::string ReadFile(const std::string& path) {
    std::string out;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return out;
    char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0)
        out.append(buf, n);
    fclose(f);
    return out;
}

// A fresh folder for the life of the object.
struct TempDir {
    std::string path;
    explicit TempDir(const std::string& stem = "varlings-test") : path(MakeTempDir(stem)) {}
    ~TempDir() { RemoveTree(path); }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string operator/(const std::string& name) const { return path + "/" + name; }
};

// Each test runs with a fresh folder as its working directory; the old one
// is restored and the folder removed afterwards. Derived fixtures call these
// first in SetUp and last in TearDown.
class ScratchDirTest : public ::testing::Test {
  protected:
    explicit ScratchDirTest(std::string stem) : stem_(std::move(stem)) {}
    void SetUp() override {
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        oldCwd = cwd;
        dir = MakeTempDir(stem_);
        ASSERT_EQ(chdir(dir.c_str()), 0);
    }
    void TearDown() override {
        if (!oldCwd.empty() && chdir(oldCwd.c_str()) != 0) ADD_FAILURE() << "chdir back failed";
        if (!dir.empty()) RemoveTree(dir);
    }
    std::string path(const std::string& name) const { return dir + "/" + name; }

    std::string oldCwd, dir;

  private:
    std::string stem_;
};

} // namespace testcommon
