// Helpers shared by the tests of the base library's core (memory, log,
// switches, paths, strings, threads): a scratch folder as working directory,
// a command line set word by word, the allocation report as text, and a
// fixture that leaves switches, log and working directory as it found them.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

#include "base/base_internal.h"
#include "base/sys.h"
#include "tests/common/scratch.h"

namespace testcore {

inline std::string makeTempDir() {
    return testcommon::MakeTempDir("varlings-core");
}

inline void removeTree(const std::string& path) {
    testcommon::RemoveTree(path);
}

// Whole files through plain stdio, independent of the code under test.
inline bool writeFile(const std::string& path, const std::string& bytes) {
    return testcommon::WriteFile(path, bytes);
}

inline std::string readFile(const std::string& path) {
    return testcommon::ReadFile(path);
}

// The text with every decimal digit turned into '9', so that texts carrying
// dates and times compare against a fixed expectation.
inline std::string digitsMasked(std::string text) {
    for (char& c : text)
        if (c >= '0' && c <= '9') c = '9';
    return text;
}

inline bool fileExists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// Replaces the argument list with the given words (the program's path first).
inline void setArgs(std::initializer_list<const char*> words) {
    SYS_CfgRelease();
    for (const char* w : words)
        SYS_CfgAdd(w);
}

// The allocation report of this moment.
inline std::string memReport(const std::string& dir) {
    std::string path = dir + "/report.txt";
    EXPECT_EQ(SYS_MemInfo(path.c_str()), 0);
    std::string text = readFile(path);
    unlink(path.c_str());
    return text;
}

// The "info -> size bytes" lines of the allocation report, newest first.
inline std::vector<std::string> memLines(const std::string& dir) {
    std::vector<std::string> lines;
    std::string text = memReport(dir);
    size_t pos = 0;
    while ((pos = text.find(" bytes\n", pos)) != std::string::npos) {
        size_t start = text.rfind('\n', pos - 1) + 1;
        std::string line = text.substr(start, pos - start);
        if (line.rfind("Total: ", 0) != 0) lines.push_back(line);
        pos += 7;
    }
    return lines;
}

class CoreTest : public testcommon::ScratchDirTest {
  protected:
    CoreTest() : ScratchDirTest("varlings-core") {}
    void SetUp() override {
        ScratchDirTest::SetUp();
        if (HasFatalFailure()) return;
        SYS_CfgRelease();
        SYS_DbgSetFlag(0);
        errClear();
    }
    void TearDown() override {
        SYS_DbgDone();
        SYS_CfgRelease();
        ScratchDirTest::TearDown();
    }

    // Starts the log with the given command line.
    void startLog(std::initializer_list<const char*> words) {
        setArgs(words);
        SYS_DbgInit();
    }
};

} // namespace testcore
