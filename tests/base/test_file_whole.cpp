// Whole files: SYS_FileReadWhole through the file system (loose files,
// mounted directories, pack entries stored raw and compressed, empty and
// large files, a file whose size the system cannot tell) and
// SYS_FileReadWholeDisk for plain disk files, with the errors of each.
#include <cerrno>
#include <cstring>

#include "tests/base/test_file_util.h"

namespace {

using testfs::FsTest;

// What the error callback was last handed.
struct Report {
    int calls = 0, code = 0;
    std::string text;
};
Report g_report;
void Record(int code, const char* text) {
    ++g_report.calls;
    g_report.code = code;
    g_report.text = text ? text : "";
}

class Whole : public FsTest {
  protected:
    void SetUp() override {
        FsTest::SetUp();
        g_report = {};
        before_ = errSetCallback(Record);
    }
    void TearDown() override {
        errSetCallback(before_);
        FsTest::TearDown();
    }
    // SYS_FileReadWhole as a string; checks the zero byte behind the data and
    // releases the block.
    std::string Read(const char* name) {
        int size = -7;
        char* data = (char*)SYS_FileReadWhole(name, SYS_FILE_READ, &size, "test whole");
        if (!data) {
            EXPECT_EQ(size, 0) << name;
            return "<null>";
        }
        EXPECT_GE(SYS_MemSize(data), size + 1) << name;
        EXPECT_EQ(data[size], 0) << name;
        std::string bytes(data, (size_t)size);
        SYS_MemFree(&data);
        EXPECT_EQ(data, nullptr);
        return bytes;
    }

  private:
    errCallback_t before_ = nullptr;
};

TEST_F(Whole, ReadsEveryKindOfSourceWhole) {
    const std::string big = testfs::randomBytes(3 << 20, 1), text = testfs::textBytes(200000, 2);
    ASSERT_EQ(mkdir(path("mnt").c_str(), 0755), 0);
    testfs::writeFile(path("loose.bin"), big);
    testfs::writeFile(path("empty"), "");
    testfs::writeFile(path("mnt/in-dir.txt"), text);
    const SYS_PackItem_t items[] = {{"packed.txt", text.data(), (int)text.size()},
                                    {"packed.bin", big.data(), (int)big.size()},
                                    {"packed-empty", "", 0},
                                    {"sub\\named.txt", "abc", 3}};
    ASSERT_EQ(SYS_PackWrite(path("p.dat").c_str(), items, 4), 0);
    ASSERT_EQ(SYS_FilePackOpen(path("mnt").c_str()), 0);
    ASSERT_EQ(SYS_FilePackOpen(path("p.dat").c_str()), 0);
    const struct {
        const char* name;
        const std::string& bytes;
    } cases[] = {
        {"loose.bin", big},   {"empty", ""},
        {"in-dir.txt", text}, {"packed.txt", text}, // compressed in the pack
        {"packed.bin", big},                        // stored raw
        {"packed-empty", ""}, {"sub\\named.txt", "abc"},
    };
    for (const auto& c : cases) {
        const std::string got = Read(c.name);
        EXPECT_EQ(got.size(), c.bytes.size()) << c.name;
        EXPECT_TRUE(got == c.bytes) << c.name;
        EXPECT_EQ(errGetLastError(), 0) << c.name;
    }
    EXPECT_EQ(g_report.calls, 0);
}

TEST_F(Whole, FileOfUnknownSizeIsReadToItsEnd) {
    // The system gives no size for it (0): the block has to grow.
    const std::string expected = testfs::readFile("/proc/self/cmdline");
    ASSERT_GT(expected.size(), 8u);
    EXPECT_EQ(Read("/proc/self/cmdline"), expected);
}

TEST_F(Whole, FailuresGiveTheirCodesAndNoBlock) {
    const int descriptors = testfs::openDescriptors();
    // A name nobody holds: the open's code, reported with the name.
    EXPECT_EQ(Read("missing.txt"), "<null>");
    EXPECT_EQ(errGetLastError(), SYS_ERR_UNSUPPORTED);
    EXPECT_EQ(g_report.calls, 1);
    EXPECT_EQ(g_report.text, "missing.txt");
    // A directory opens but ends before the size it was opened with.
    ASSERT_EQ(mkdir(path("folder").c_str(), 0755), 0);
    EXPECT_EQ(Read("folder"), "<null>");
    EXPECT_EQ(errGetLastError(), SYS_ERR_READ);
    int size = 5;
    EXPECT_EQ(SYS_FileReadWhole(nullptr, SYS_FILE_READ, &size, "x"), nullptr);
    EXPECT_EQ(errGetLastError(), SYS_ERR_ARGUMENT);
    testfs::writeFile(path("there"), "x");
    EXPECT_EQ(SYS_FileReadWhole("there", SYS_FILE_READ, nullptr, "x"), nullptr);
    EXPECT_EQ(errGetLastError(), SYS_ERR_ARGUMENT);
    EXPECT_EQ(testfs::openDescriptors(), descriptors);
}

TEST_F(Whole, DiskVariantReadsOnlyTheDisk) {
    const std::string big = testfs::randomBytes(5 << 20, 3);
    testfs::writeFile(path("big.bin"), big);
    testfs::writeFile(path("empty"), "");
    const SYS_PackItem_t item = {"packed.txt", "in the pack", 11};
    ASSERT_EQ(SYS_PackWrite(path("p.dat").c_str(), &item, 1), 0);
    ASSERT_EQ(SYS_FilePackOpen(path("p.dat").c_str()), 0);
    ASSERT_EQ(mkdir(path("folder").c_str(), 0755), 0);

    std::vector<uint8_t> bytes = {1, 2, 3};
    ASSERT_EQ(SYS_FileReadWholeDisk(path("big.bin").c_str(), &bytes), 0);
    EXPECT_TRUE(std::string(bytes.begin(), bytes.end()) == big);
    EXPECT_EQ(SYS_FileReadWholeDisk(path("empty").c_str(), &bytes), 0);
    EXPECT_TRUE(bytes.empty());

    const struct {
        std::string path;
        int code, reason;
    } failures[] = {
        {path("missing"), SYS_ERR_NOT_FOUND, ENOENT},
        {"packed.txt", SYS_ERR_NOT_FOUND, ENOENT}, // held by the pack only
        {path("folder"), SYS_ERR_READ, EISDIR},
    };
    for (const auto& f : failures) {
        bytes = {1, 2, 3};
        errno = 0;
        EXPECT_EQ(SYS_FileReadWholeDisk(f.path.c_str(), &bytes), -1) << f.path;
        EXPECT_EQ(errno, f.reason) << f.path;
        EXPECT_EQ(errGetLastError(), f.code) << f.path;
        EXPECT_TRUE(bytes.empty()) << f.path;
    }
    // The caller names the file its own way: nothing reaches the callback.
    EXPECT_EQ(g_report.calls, 0);
    EXPECT_EQ(SYS_FileReadWholeDisk(nullptr, &bytes), -1);
    EXPECT_EQ(errGetLastError(), SYS_ERR_ARGUMENT);
}

} // namespace
