// zpack, run as a program: round trips, byte-identical packs from the same
// tree, packs that the virtual file system mounts, messages and exit codes
// for bad packs and bad usage, and extraction that stays inside its folder.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "base/sys.h"
#include "tests/common/scratch.h"

namespace fs = std::filesystem;

namespace {

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteAll(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string ShellQuote(const std::string& s) {
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

struct Outcome {
    int code = -1; // exit code; -1 when killed by a signal
    std::string out, err;
};

class Zpack : public testing::Test {
  protected:
    void SetUp() override {
        root_ = testcommon::MakeTempDir("varlings-zpack");
        ASSERT_FALSE(HasFailure());
    }
    void TearDown() override { testcommon::RemoveTree(root_.string()); }

    Outcome Zp(const std::vector<std::string>& args) {
        std::string command = ShellQuote(ZPACK_PATH);
        for (const std::string& a : args)
            command += " " + ShellQuote(a);
        fs::path out = root_ / "stdout", err = root_ / "stderr";
        command += " >" + ShellQuote(out) + " 2>" + ShellQuote(err);
        int status = std::system(command.c_str());
        Outcome r;
        r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.out = ReadAll(out);
        r.err = ReadAll(err);
        // Under the sanitizers a fault in zpack also exits with 1: it must
        // not pass for a refused pack.
        EXPECT_EQ(r.err.find("Sanitizer"), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("runtime error"), std::string::npos) << r.err;
        return r;
    }

    // A tree with compressible, incompressible, empty and nested files.
    std::map<std::string, std::string> MakeTree(const fs::path& dir, bool reverse_order = false) {
        std::mt19937 random(7);
        std::string noise(50000, 0);
        for (char& c : noise)
            c = (char)random();
        std::string text;
        for (int i = 0; i < 800; ++i)
            text += "line " + std::to_string(i % 17) + " of the pack test\n";
        std::map<std::string, std::string> files = {
            {"a.txt", text},
            {"bin/noise.dat", noise},
            {"empty", ""},
            {"deep/er/still/with blank.txt", "x y z\n"},
            {".hidden", "h"},
            {"Z-upper", "upper case sorts first"},
            {"deep/er/\xc3\xa4.txt", "non-ASCII name"},
        };
        std::vector<std::pair<std::string, std::string>> order(files.begin(), files.end());
        if (reverse_order) std::reverse(order.begin(), order.end());
        for (auto& [name, bytes] : order)
            WriteAll(dir / name, bytes);
        return files;
    }

    // Every regular file below dir, by its relative path.
    static std::map<std::string, std::string> Tree(const fs::path& dir) {
        std::map<std::string, std::string> files;
        for (auto& e : fs::recursive_directory_iterator(dir))
            if (e.is_regular_file())
                files[e.path().lexically_relative(dir).generic_string()] = ReadAll(e.path());
        return files;
    }

    fs::path root_;
};

TEST_F(Zpack, CreateThenExtractGivesTheSameFiles) {
    auto files = MakeTree(root_ / "src");
    Outcome c = Zp({"create", (root_ / "p.dat").string(), (root_ / "src").string()});
    ASSERT_EQ(c.code, 0) << c.err;

    Outcome x = Zp({"extract", (root_ / "p.dat").string(), (root_ / "out").string()});
    ASSERT_EQ(x.code, 0) << x.err;
    EXPECT_EQ(Tree(root_ / "out"), files);

    for (auto& [name, bytes] : files) {
        Outcome cat = Zp({"cat", (root_ / "p.dat").string(), name});
        EXPECT_EQ(cat.code, 0) << name << cat.err;
        EXPECT_TRUE(cat.out == bytes) << name;
    }
    Outcome v = Zp({"verify", (root_ / "p.dat").string()});
    EXPECT_EQ(v.code, 0) << v.err;
}

// Names in byte order with "/" between parts; text is stored compressed,
// noise and the empty file raw.
TEST_F(Zpack, ListShowsEveryEntry) {
    auto files = MakeTree(root_ / "src");
    ASSERT_EQ(Zp({"create", (root_ / "p.dat").string(), (root_ / "src").string()}).code, 0);
    Outcome l = Zp({"list", (root_ / "p.dat").string()});
    ASSERT_EQ(l.code, 0) << l.err;

    std::vector<std::string> names;
    std::map<std::string, std::vector<std::string>> fields;
    std::istringstream lines(l.out);
    std::string line;
    while (std::getline(lines, line)) {
        std::vector<std::string> f;
        std::istringstream cols(line);
        std::string col;
        while (std::getline(cols, col, '\t'))
            f.push_back(col);
        ASSERT_EQ(f.size(), 4u) << line;
        names.push_back(f[0]);
        fields[f[0]] = f;
    }
    std::vector<std::string> expected;
    for (auto& [name, bytes] : files)
        expected.push_back(name); // std::map: byte order
    EXPECT_EQ(names, expected);
    for (auto& [name, bytes] : files)
        EXPECT_EQ(fields[name][1], std::to_string(bytes.size())) << name;
    EXPECT_EQ(fields["a.txt"][3], "compressed");
    EXPECT_LT(std::stoul(fields["a.txt"][2]), files["a.txt"].size());
    EXPECT_EQ(fields["bin/noise.dat"][3], "raw");
    EXPECT_EQ(fields["bin/noise.dat"][2], "50000");
    EXPECT_EQ(fields["empty"][3], "raw");
    EXPECT_EQ(fields["empty"][2], "0");
}

// The same tree gives the same bytes, whenever and in whatever order its
// files were made, and wherever it lies.
TEST_F(Zpack, SameTreeSameBytes) {
    MakeTree(root_ / "one");
    MakeTree(root_ / "elsewhere" / "two", true);
    fs::last_write_time(root_ / "elsewhere" / "two" / "a.txt",
                        fs::file_time_type::clock::now() - std::chrono::hours(48));
    ASSERT_EQ(Zp({"create", (root_ / "1.dat").string(), (root_ / "one").string()}).code, 0);
    ASSERT_EQ(Zp({"create", (root_ / "2.dat").string(), (root_ / "one").string()}).code, 0);
    ASSERT_EQ(
        Zp({"create", (root_ / "3.dat").string(), (root_ / "elsewhere" / "two").string()}).code, 0);
    std::string first = ReadAll(root_ / "1.dat");
    ASSERT_GT(first.size(), 12u);
    EXPECT_TRUE(first == ReadAll(root_ / "2.dat"));
    EXPECT_TRUE(first == ReadAll(root_ / "3.dat"));
}

// A pack written into the tree it is made from does not contain itself.
TEST_F(Zpack, PackInsideItsOwnTree) {
    auto files = MakeTree(root_ / "src");
    std::string pack = (root_ / "src" / "data.dat").string();
    ASSERT_EQ(Zp({"create", pack, (root_ / "src").string()}).code, 0);
    ASSERT_EQ(Zp({"create", pack, (root_ / "src").string()}).code, 0);
    Outcome l = Zp({"list", pack});
    EXPECT_EQ(l.out.find("data.dat"), std::string::npos) << l.out;
    ASSERT_EQ(Zp({"extract", pack, (root_ / "out").string()}).code, 0);
    EXPECT_EQ(Tree(root_ / "out"), files);
}

// One rule for every symbolic link, whatever it leads to: not followed, not
// packed, named in a warning; the rest of the tree is packed as usual.
TEST_F(Zpack, LinksAreSkippedWithAWarning) {
    auto files = MakeTree(root_ / "src");
    fs::path src = root_ / "src";
    WriteAll(root_ / "outside" / "secret.txt", "outside the tree");
    const struct {
        const char* name;
        fs::path target;
        bool directory;
    } links[] = {
        {"to-file", src / files.begin()->first, false},
        {"to-outside-file", root_ / "outside" / "secret.txt", false},
        {"to-folder", root_ / "outside", true},
        {"dangling", root_ / "nothing-here", false},
        {"loop", src / "loop", false},
    };
    for (const auto& l : links) {
        if (l.directory)
            fs::create_directory_symlink(l.target, src / l.name);
        else
            fs::create_symlink(l.target, src / l.name);
    }
    std::string pack = (root_ / "p.dat").string();
    Outcome c = Zp({"create", pack, src.string()});
    ASSERT_EQ(c.code, 0) << c.err;
    for (const auto& l : links)
        EXPECT_NE(
            c.err.find("zpack: warning: " + (src / l.name).string() + ": symbolic link, skipped"),
            std::string::npos)
            << c.err;
    ASSERT_EQ(Zp({"extract", pack, (root_ / "out").string()}).code, 0);
    EXPECT_EQ(Tree(root_ / "out"), files);
    EXPECT_NE(Zp({"--help"}).out.find("never follows symbolic links"), std::string::npos);
}

// What zpack writes is what the program mounts.
TEST_F(Zpack, PackMountsThroughTheFileSystem) {
    auto files = MakeTree(root_ / "src");
    std::string pack = (root_ / "p.dat").string();
    ASSERT_EQ(Zp({"create", pack, (root_ / "src").string()}).code, 0);

    // Mounted from an empty folder, so no loose file can answer for an entry.
    fs::create_directories(root_ / "empty-cwd");
    auto old_dir = fs::current_path();
    fs::current_path(root_ / "empty-cwd");
    ASSERT_EQ(SYS_FilePackOpen(pack.c_str()), 0) << errGetLastError();
    for (auto& [name, bytes] : files) {
        EXPECT_EQ(SYS_FileSize(name.c_str()), (int)bytes.size()) << name;
        SYS_File_t* f = SYS_FileOpen(name.c_str(), 0);
        ASSERT_NE(f, nullptr) << name;
        std::string got(bytes.size() + 16, '\0');
        int n = SYS_FileRead(f, got.data(), (int)got.size());
        got.resize(n > 0 ? n : 0);
        EXPECT_TRUE(got == bytes) << name;
        SYS_FileClose(f);
    }
    SYS_FileDone();
    fs::current_path(old_dir);
}

TEST_F(Zpack, UsageAndBadFiles) {
    MakeTree(root_ / "src");
    std::string pack = (root_ / "p.dat").string();
    ASSERT_EQ(Zp({"create", pack, (root_ / "src").string()}).code, 0);
    std::string good = ReadAll(pack);
    WriteAll(root_ / "text.txt", "this is no pack at all, just text\n");
    WriteAll(root_ / "short.dat", good.substr(0, 7));
    WriteAll(root_ / "cut.dat", good.substr(0, good.size() - 5));

    struct {
        std::vector<std::string> args;
        int code;
        std::string message; // expected in standard error (or standard output for --help)
    } cases[] = {
        {{}, 2, "usage: zpack"},
        {{"--help"}, 0, "zpack create PACK DIR"},
        {{"frobnicate", pack}, 2, "unknown command 'frobnicate'"},
        {{"list"}, 2, "list takes 1 operand"},
        {{"create", pack}, 2, "create takes 2 operand"},
        {{"cat", pack, "a", "b"}, 2, "cat takes 2 operand"},
        {{"list", (root_ / "missing.dat").string()},
         1,
         "missing.dat: cannot read: No such file or directory"},
        {{"verify", (root_ / "text.txt").string()}, 1, "text.txt: not a pack file (wrong magic)"},
        {{"list", (root_ / "short.dat").string()},
         1,
         "short.dat: too short to be a pack file (7 bytes)"},
        {{"extract", (root_ / "cut.dat").string(), (root_ / "out").string()},
         1,
         "cut.dat: truncated or damaged"},
        {{"list", (root_ / "src").string()}, 1, "src: cannot read: is a directory"},
        {{"cat", pack, "no/such/entry"}, 1, "p.dat: no entry named 'no/such/entry'"},
        {{"create", pack, (root_ / "missing-dir").string()},
         1,
         "missing-dir: No such file or directory"},
        {{"create", pack, (root_ / "text.txt").string()}, 1, "text.txt: not a directory"},
    };
    for (auto& c : cases) {
        Outcome r = Zp(c.args);
        std::string joined;
        for (auto& a : c.args)
            joined += a + " ";
        EXPECT_EQ(r.code, c.code) << joined << "\n" << r.err;
        EXPECT_NE((c.code == 0 ? r.out : r.err).find(c.message), std::string::npos)
            << joined << "\n"
            << r.err;
    }
    // A failed create leaves the earlier pack untouched.
    EXPECT_TRUE(ReadAll(pack) == good);
    EXPECT_FALSE(fs::exists(root_ / "out" / "a.txt"));
}

// Every cut of a pack is reported as a bad pack (exit 1, never a crash).
TEST_F(Zpack, EveryTruncationIsRefused) {
    MakeTree(root_ / "src");
    std::string pack = (root_ / "p.dat").string();
    ASSERT_EQ(Zp({"create", pack, (root_ / "src").string()}).code, 0);
    std::string good = ReadAll(pack);
    std::string cut = (root_ / "cut.dat").string();
    // Every length near both ends, and a stride through the middle.
    for (size_t n = 0; n < good.size(); n += (n < 64 || n + 64 > good.size()) ? 1 : 997) {
        WriteAll(cut, good.substr(0, n));
        Outcome r = Zp({"list", cut});
        EXPECT_EQ(r.code, 1) << n << " bytes\n" << r.err;
        EXPECT_NE(r.err.find("cut.dat: "), std::string::npos) << n;
    }
}

// Changing any byte of the catalog block, or of a compressed entry's stream
// or CRC field, makes verify fail. (An entry block's size field is not
// covered by its CRC, and raw entries carry none, so those bytes are left
// out.)
TEST_F(Zpack, VerifyFindsDamagedBlocks) {
    WriteAll(root_ / "src" / "text.txt", std::string(3000, 'a') + "tail");
    WriteAll(root_ / "src" / "more.txt", std::string(2000, 'b'));
    std::string pack = (root_ / "p.dat").string();
    ASSERT_EQ(Zp({"create", pack, (root_ / "src").string()}).code, 0);
    std::string good = ReadAll(pack);
    auto u32 = [&](size_t at) {
        return (uint32_t)(unsigned char)good[at] | (uint32_t)(unsigned char)good[at + 1] << 8 |
               (uint32_t)(unsigned char)good[at + 2] << 16 |
               (uint32_t)(unsigned char)good[at + 3] << 24;
    };
    uint32_t catalog = u32(8);
    // Both entries are compressed blocks laid back to back from offset 12.
    std::vector<size_t> positions;
    for (size_t block = 12; block < catalog; block += 12 + u32(block + 4))
        for (size_t i = block + 4; i < block + 12 + u32(block + 4); ++i)
            positions.push_back(i);
    for (size_t i = catalog; i < good.size(); ++i)
        positions.push_back(i);
    ASSERT_GT(positions.size(), 40u);

    std::string bad = (root_ / "bad.dat").string();
    for (size_t at : positions) {
        std::string damaged = good;
        damaged[at] ^= 0x20;
        WriteAll(bad, damaged);
        Outcome r = Zp({"verify", bad});
        EXPECT_EQ(r.code, 1) << "byte " << at << "\n" << r.out;
    }
}

// Entry names that would land outside the target folder are refused, with a
// message naming them, and nothing is written for them; the others are
// written as usual.
TEST_F(Zpack, ExtractStaysInsideItsFolder) {
    fs::path outside = root_ / "outside";
    fs::create_directories(outside);
    fs::path target = root_ / "box" / "target";
    fs::create_directories(target);
    fs::create_directory_symlink(outside, target / "link");

    std::string absolute = (outside / "abs.txt").string();
    struct {
        std::string name;
        bool refused;
    } entries[] = {
        {"good.txt", false},
        {"../evil1.txt", true},
        {absolute, true},
        {"sub/../../evil3.txt", true},
        {"sub\\..\\..\\evil4.txt", true},
        {"..", true},
        {"", true},
        {"./dot.txt", true},
        {"a//b.txt", true},
        {"link/escape.txt", true},
        {"win\\style\\name.txt", false},
        {"good.txt/child.txt", true},
    };
    std::vector<SYS_PackItem_t> items;
    for (auto& e : entries)
        items.push_back({e.name.c_str(), "payload", 7});
    std::string pack = (root_ / "evil.dat").string();
    ASSERT_EQ(SYS_PackWrite(pack.c_str(), items.data(), (int)items.size()), 0);

    Outcome r = Zp({"extract", pack, target.string()});
    EXPECT_EQ(r.code, 1);
    for (auto& e : entries)
        if (e.refused) {
            EXPECT_NE(r.err.find("entry '" + e.name + "' refused"), std::string::npos)
                << e.name << "\n"
                << r.err;
        }
    EXPECT_EQ(ReadAll(target / "good.txt"), "payload");
    EXPECT_EQ(ReadAll(target / "win" / "style" / "name.txt"), "payload");
    EXPECT_TRUE(fs::is_empty(outside));
    EXPECT_EQ(Tree(root_ / "box"),
              (std::map<std::string, std::string>{{"target/good.txt", "payload"},
                                                  {"target/win/style/name.txt", "payload"}}));
    EXPECT_FALSE(fs::exists(root_ / "evil1.txt"));
    EXPECT_FALSE(fs::exists(root_ / "evil3.txt"));
    EXPECT_FALSE(fs::exists(root_ / "evil4.txt"));
}

} // namespace
