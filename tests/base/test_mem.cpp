// Memory manager: allocation records, bad releases, resizing, the allocation
// report, dumps and the shut-down.

#include "test_core_util.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

using testcore::CoreTest;
using testcore::memLines;
using testcore::memReport;
using testcore::readFile;

namespace {

// Adds two helpers to the shared fixture: one sends the log to a file, and one searches the
// allocation records that memLines reads from the scratch folder `dir`.
class MemTest : public CoreTest {
  protected:
    // Routes the log (where bad releases are reported) into the scratch folder.
    std::string startLogFile() {
        // Returns the full path so tests can read the log. Tests that look for one message note
        // the log's size before the call, then search only past that point.
        startLog({"prog", "-v", "-debug-log", "log.txt"});
        return path("log.txt");
    }
    // This is a substring match, so "reuse" finds any record whose text contains it. It stops at
    // the first hit; tests use it to ask whether a block is still listed.
    bool hasLine(const std::string& needle) {
        for (const std::string& l : memLines(dir))
            if (l.find(needle) != std::string::npos) return true;
        return false;
    }
};

// Sizes 15, 16 and 17 straddle the 16-byte alignment, and the large ones reach past small-block
// sizes. Each block must be 16-aligned, report exactly the requested size and start as all zeros.
TEST_F(MemTest, BlocksAreZeroFilledAlignedAndSized) {
    std::vector<void*> blocks;
    for (int size : {1, 15, 16, 17, 100, 4096, 100000}) {
        auto* p = (unsigned char*)SYS_MemGet(size, "sized");
        ASSERT_NE(p, nullptr) << size;
        EXPECT_EQ((uintptr_t)p % 16, 0u) << size;
        EXPECT_EQ(SYS_MemSize(p), size);
        for (int i = 0; i < size; ++i)
            ASSERT_EQ(p[i], 0) << "byte " << i << " of " << size;
        memset(p, 0xAB, (size_t)size); // the whole block is writable (ASan checks the bounds)
        blocks.push_back(p);
    }
    // Iterates by reference so SYS_MemFree can null the slot in the vector itself, which the next
    // check relies on.
    for (void*& p : blocks) {
        SYS_MemFree(&p);
        EXPECT_EQ(p, nullptr);
    }
    // Once every block is released, no record carrying the "sized" info may remain.
    EXPECT_FALSE(hasLine("sized"));
}

TEST_F(MemTest, ReusedBlocksAreZeroFilledAgain) {
    // Released small blocks come back for the next allocation of their size;
    // whatever the last owner wrote must not show through.
    for (int size : {1, 16, 40, 64, 255, 256, 257, 1000}) {
        // Three rounds per size, so the second and third allocations can receive the block that
        // the previous round filled with 0xCD.
        for (int round = 0; round < 3; ++round) {
            auto* p = (unsigned char*)SYS_MemGet(size, "reuse");
            ASSERT_NE(p, nullptr);
            for (int i = 0; i < size; ++i)
                ASSERT_EQ(p[i], 0) << size << " byte " << i;
            memset(p, 0xCD, (size_t)size);
            SYS_MemFree(&p);
        }
    }
    EXPECT_FALSE(hasLine("reuse"));
}

// This allocation makes no zero-fill promise, so the test checks only alignment, size,
// writability, the record and how release behaves.
TEST_F(MemTest, UnclearedBlocksAreTrackedAlignedAndReleasedLikeAnyOther) {
    std::string log = startLogFile();
    // Small sizes may come back from the cache of released blocks, large ones
    // straight from the system; both must be whole, listed blocks.
    for (int size : {1, 16, 200, 4096, 100000}) {
        // Fills a block of the same size with 0xEE and releases it first, so a cached reuse would
        // hand back dirty bytes.
        void* dirty = SYS_MemGet(size, "dirty");
        memset(dirty, 0xEE, (size_t)size);
        SYS_MemFree(&dirty);

        auto* p = (unsigned char*)SYS_MemGetNoClear(size, "noclear");
        // The record names the line of the allocating call, so the line just above it is captured
        // for the expected entry.
        int line = __LINE__ - 1;
        ASSERT_NE(p, nullptr) << size;
        EXPECT_EQ((uintptr_t)p % 16, 0u) << size;
        EXPECT_EQ(SYS_MemSize(p), size);
        memset(p, 0x5A, (size_t)size); // the whole block is writable (ASan checks the bounds)
        // For a 200-byte block the entry reads "[test_mem.cpp:<that line>] noclear -> 200".
        std::string entry =
            "[test_mem.cpp:" + std::to_string(line) + "] noclear -> " + std::to_string(size);
        EXPECT_TRUE(hasLine(entry)) << memReport(dir);

        // SYS_MemFree nulls `p`, so a copy keeps the old address for a second, stale release.
        void* copy = p;
        SYS_MemFree(&p);
        EXPECT_EQ(p, nullptr);
        EXPECT_FALSE(hasLine("noclear"));
        // Only text written after this offset counts, so a message left by the previous size
        // cannot satisfy the check.
        size_t logSize = readFile(log).size();
        SYS_MemFree(&copy); // a second release is caught like any other
        EXPECT_NE(readFile(log).find("Already released or corrupted memory area", logSize),
                  std::string::npos)
            << size;
    }
    // Size zero gives null here too, matching SYS_MemGet.
    EXPECT_EQ(SYS_MemGetNoClear(0, "zero"), nullptr);
}

TEST_F(MemTest, BlockReusedForAnotherSizeOfItsClassIsClearedToTheNewSize) {
    // A released block serves later allocations of any size in its class, so
    // the bytes the last owner wrote beyond the new size, or below it, must
    // not show, and the new size is what the record holds.
    struct Case {
        int first, second;
    } cases[] = {{300, 320}, {320, 257}, {700, 768}, {1000, 1024}, {4000, 3600}, {8192, 7169}};
    for (const Case& c : cases) {
        auto* p = (unsigned char*)SYS_MemGet(c.first, "first");
        ASSERT_NE(p, nullptr);
        memset(p, 0xA5, (size_t)c.first);
        void* old = p;
        SYS_MemFree(&p);
        auto* q = (unsigned char*)SYS_MemGet(c.second, "second");
        ASSERT_NE(q, nullptr);
#if !defined(__SANITIZE_ADDRESS__) // that build has no cache of released blocks
        EXPECT_EQ((void*)q, old) << c.first << " -> " << c.second << ": the class serves both";
#else
        (void)old;
#endif
        // The size on record must be the new one, e.g. 3600 and not 4000.
        EXPECT_EQ(SYS_MemSize(q), c.second);
        for (int i = 0; i < c.second; ++i)
            ASSERT_EQ(q[i], 0) << c.first << " -> " << c.second << " byte " << i;
        memset(q, 0x5A, (size_t)c.second); // ASan checks the bounds
        SYS_MemFree(&q);
    }
    EXPECT_FALSE(hasLine("first"));
    EXPECT_FALSE(hasLine("second"));
}

TEST_F(MemTest, CachedBlocksOfAnotherThreadSurviveTheShutdown) {
    // A thread keeps released blocks for its next allocations; a shut-down of
    // the memory manager on another thread must leave them usable, and a block
    // taken from that cache afterwards releases cleanly.
    std::mutex m;
    std::condition_variable cv;
    int stage = 0;
    bool released = false;
    std::string log;
    // The worker's first loop leaves released 48- and 2000-byte blocks with its thread. It then
    // signals stage 1 and parks until the shut-down is done.
    std::thread worker([&] {
        for (int size : {48, 2000}) {
            void* p = SYS_MemGet(size, "worker");
            SYS_MemFree(&p);
        }
        std::unique_lock<std::mutex> lock(m);
        stage = 1;
        cv.notify_all();
        // wait releases the mutex while blocked, which lets the main thread take it and run
        // SYS_MemDone.
        cv.wait(lock, [&] { return stage == 2; });
        released = true;
        for (int size : {48, 2000}) {
            void* p = SYS_MemGet(size, "worker");
            SYS_MemFree(&p);
            // Stays true only if every release after the shut-down nulls its variable.
            released = released && p == nullptr;
        }
    });
    {
        std::unique_lock<std::mutex> lock(m);
        cv.wait(lock, [&] { return stage == 1; });
        // Runs while the worker holds cached blocks, which is the case under test.
        SYS_MemDone();
        log = startLogFile(); // after the shut-down, which reclaims the log's own blocks
        stage = 2;
        cv.notify_all();
    }
    worker.join();
    EXPECT_TRUE(released);
    // A cached block that the shut-down spoiled would show up as a bad-release message in this
    // log.
    EXPECT_EQ(readFile(log).find("Already released"), std::string::npos) << readFile(log);
    EXPECT_FALSE(hasLine("worker"));
}

TEST_F(MemTest, SizeZeroAndNegativeGiveNullAndLinkNothing) {
    // Comparing record counts shows that a failed allocation adds no record.
    size_t before = memLines(dir).size();
    EXPECT_EQ(SYS_MemGet(0, "zero"), nullptr);
    EXPECT_EQ(SYS_MemGet(-5, "negative"), nullptr);
    EXPECT_EQ(memLines(dir).size(), before);
    EXPECT_EQ(SYS_MemSize(nullptr), -1);
    // The error code checked is the one left by SYS_MemSize(nullptr).
    EXPECT_EQ(errGetLastError(), SYS_ERR_ARGUMENT);
}

TEST_F(MemTest, InfoTextIsCutTo31Characters) {
    const char* longInfo = "an info text far longer than the record could ever hold";
    void* p = SYS_MemGet(8, longInfo);
    int line = __LINE__ - 1;
    // The cut counts the "[file:line] " prefix too. With a three-digit line the prefix is 19
    // characters, so only the first 12 of the info ("an info text") survive.
    std::string expected = "[test_mem.cpp:" + std::to_string(line) + "] " + longInfo;
    expected.resize(31);
    bool found = false;
    for (const std::string& l : memLines(dir))
        if (l == expected + " -> 8") found = true;
    EXPECT_TRUE(found) << memReport(dir);
    SYS_MemFree(&p);
}

TEST_F(MemTest, SecondReleaseThroughCopyIsReportedAndChangesNothing) {
    std::string log = startLogFile();
    // This block stays live throughout to show that a bad release leaves other records alone.
    void* keep = SYS_MemGet(32, "keep");
    void* p = SYS_MemGet(64, "victim");
    void* copy = p;
    SYS_MemFree(&p);
    EXPECT_EQ(p, nullptr);
    size_t lines = memLines(dir).size();

    SYS_MemFree(&copy);
    int line = __LINE__ - 1;
    // A rejected release does not null the caller's variable.
    EXPECT_NE(copy, nullptr) << "the variable of a bad release stays as it was";
    EXPECT_EQ(memLines(dir).size(), lines);
    EXPECT_TRUE(hasLine("keep"));

    std::string text = readFile(log);
    const std::string head = "\n!!! Already released or corrupted memory area: 0x";
    size_t at = text.find(head);
    ASSERT_NE(at, std::string::npos) << text;
    char* end = nullptr;
    // Parses the hex address that follows "0x"; `end` then points at the rest of the report.
    unsigned long long address = strtoull(text.c_str() + at + head.size(), &end, 16);
    // The address reported is 64 bytes below the pointer the caller holds.
    EXPECT_EQ(address, (unsigned long long)(uintptr_t)copy - 64) << "the record's address";
    // The test expects zero data, the position of the second SYS_MemFree and an empty info for the
    // released record.
    std::string expected = "\n!!!  - data: 0x00000000\n"
                           "!!!  - SYS_MemFree position: [test_mem.cpp:" +
                           std::to_string(line) +
                           "]\n"
                           "!!!  - SYS_MemGet info: ''\n\n";
    EXPECT_EQ(std::string(end).substr(0, expected.size()), expected);

    // Releasing through the same (now null) variable again is silent.
    size_t size = text.size();
    // `p` was nulled by the first release, so this call has nothing to release and must write
    // nothing to the log.
    SYS_MemFree(&p);
    EXPECT_EQ(readFile(log).size(), size);
    SYS_MemFree(&keep);
}

TEST_F(MemTest, ForeignPointerIsReportedNotFreed) {
    std::string log = startLogFile();
    // A pointer 128 bytes into a static buffer, so the 64 bytes below it lie inside the buffer.
    // The release must report it and leave the variable alone.
    alignas(16) static unsigned char notOurs[256];
    void* p = notOurs + 128;
    SYS_MemFree(&p);
    EXPECT_EQ(p, (void*)(notOurs + 128));
    EXPECT_NE(readFile(log).find("Already released or corrupted memory area"), std::string::npos);
}

TEST_F(MemTest, NullArgumentsAreNoOps) {
    void* null = nullptr;
    // The underscored forms take the file and line explicitly; each is given a null here.
    EXPECT_EQ(SYS_MemFree(&null), 0);
    EXPECT_EQ(_SYS_MemFree(nullptr, __FILE__, __LINE__), 0);
    EXPECT_EQ(_SYS_MemRealloc(nullptr, 10, __FILE__, __LINE__, "x"), nullptr);
    EXPECT_EQ(SYS_StrDup(nullptr), nullptr);
}

TEST(MemDeathTest, DoubleReleaseWithDebugDfreeEndsWithCode1) {
    // The threadsafe style re-runs the test program for the death statement, so the child sets its
    // own arguments and initialises the manager from scratch.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // With -debug-dfree, a second release ends the process with code 1 and writes the message to
    // stderr; the regex escapes its dots.
    EXPECT_EXIT(
        {
            testcore::setArgs({"prog", "-debug-dfree"});
            SYS_MemInit();
            void* p = SYS_MemGet(16, "twice");
            void* copy = p;
            SYS_MemFree(&p);
            SYS_MemFree(&copy);
            exit(0);
        },
        ::testing::ExitedWithCode(1),
        "error\\.\\.\\.: Memory handler already released, or corrupted\\.");
}

TEST(MemDeathTest, MessageBoxHookIsShownBeforeTheEnd) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            SYS_SetMessageBox([](const char* text, const char* caption) {
                // The hook prints to stderr so EXPECT_EXIT can match the caption and text. The
                // option is given in upper case, so this test expects the flag to be recognised
                // regardless of case.
                fprintf(stderr, "box <%s> <%s>\n", caption, text);
            });
            testcore::setArgs({"prog", "-DEBUG-DFREE"});
            SYS_MemInit();
            alignas(16) static char fake[64];
            void* p = fake + 32;
            SYS_MemFree(&p);
            exit(0);
        },
        ::testing::ExitedWithCode(1),
        "box <error...> <Memory handler already released, or corrupted.>");
}

TEST_F(MemTest, ReallocKeepsContentsAndZeroFillsTheRest) {
    char* p = nullptr;
    // With a null variable, realloc allocates.
    ASSERT_NE(SYS_MemRealloc(&p, 4, "grow"), nullptr); // null variable: allocates
    ASSERT_NE(p, nullptr);
    memcpy(p, "abc", 4);
    // Growing keeps "abc" and its terminator, and bytes 4 to 99 must be zero.
    ASSERT_NE(SYS_MemRealloc(&p, 100, "grow"), nullptr);
    EXPECT_STREQ(p, "abc");
    for (int i = 4; i < 100; ++i)
        ASSERT_EQ(p[i], 0);
    EXPECT_EQ(SYS_MemSize(p), 100);
    // Shrinking to 2 keeps "ab" and records the new size.
    ASSERT_NE(SYS_MemRealloc(&p, 2, "shrink"), nullptr);
    EXPECT_EQ(SYS_MemSize(p), 2);
    EXPECT_EQ(memcmp(p, "ab", 2), 0);
    // Only the newest block is live.
    int live = 0;
    for (const std::string& l : memLines(dir))
        if (l.find("grow") != std::string::npos || l.find("shrink") != std::string::npos) ++live;
    // After two resizes exactly one grow/shrink record must remain, so each realloc drops the
    // record of the block it replaced.
    EXPECT_EQ(live, 1);

    // Size zero releases the block, returns null and nulls the variable.
    EXPECT_EQ(SYS_MemRealloc(&p, 0, "gone"), nullptr);
    EXPECT_EQ(p, nullptr);
    EXPECT_FALSE(hasLine("shrink"));
}

TEST_F(MemTest, ReallocOfBlockThatIsNotLiveLeavesEverythingAlone) {
    std::string log = startLogFile();
    void* p = SYS_MemGet(16, "first");
    void* stale = p;
    SYS_MemFree(&p);
    size_t lines = memLines(dir).size();
    // A stale pointer makes realloc fail without allocating, without touching the variable and
    // with the bad-release message logged.
    EXPECT_EQ(SYS_MemRealloc(&stale, 32, "second"), nullptr);
    EXPECT_NE(stale, nullptr);
    EXPECT_EQ(memLines(dir).size(), lines);
    EXPECT_NE(readFile(log).find("Already released or corrupted memory area"), std::string::npos);
}

TEST_F(MemTest, StrDupCopiesAndNamesTheText) {
    char* copy = SYS_StrDup("hi");
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy, "hi");
    // The size includes the terminator: "hi" takes 3 bytes, and the record info is "StrDup: hi".
    EXPECT_EQ(SYS_MemSize(copy), 3);
    EXPECT_TRUE(hasLine("] StrDup: hi -> 3"));
    SYS_MemFree(&copy);
}

TEST_F(MemTest, ReportListsNewestFirstWithTotal) {
    // Start from an empty list so the whole report is known.
    SYS_MemDone();
    // digitsMasked turns each digit into 9, so the start time and the zero total compare as fixed
    // text.
    EXPECT_EQ(testcore::digitsMasked(memReport(dir)),
              "\n--- zelta!kolbrand memory manager\n--- started : 99999999 999999\n\n"
              "No memory allocated.\n\n\nTotal: 9 bytes\n---\n");

    void* a = SYS_MemGet(10, "older");
    int lineA = __LINE__ - 1;
    void* b = SYS_MemGet(32, "newer");
    int lineB = __LINE__ - 1;
    // Records are listed newest first, so `b` comes before `a`, and the total is 10 + 32 = 42.
    std::string expected = "Unreleased memory:\n\n[test_mem.cpp:" + std::to_string(lineB) +
                           "] newer -> 32 bytes\n[test_mem.cpp:" + std::to_string(lineA) +
                           "] older -> 10 bytes\n\n\nTotal: 42 bytes\n---\n";
    std::string text = memReport(dir);
    ASSERT_GE(text.size(), expected.size());
    // Only the tail is compared, because the header above it holds the start time.
    EXPECT_EQ(text.substr(text.size() - expected.size()), expected) << text;
    SYS_MemFree(&a);
    SYS_MemFree(&b);
}

TEST_F(MemTest, ReportFileThatCannotBeCreatedGivesError9) {
    // A report path inside a missing folder fails with -1 and SYS_ERR_REPORT.
    EXPECT_EQ(SYS_MemInfo(path("missing/dir/report").c_str()), -1);
    EXPECT_EQ(errGetLastError(), SYS_ERR_REPORT);
}

TEST_F(MemTest, DumpWritesTheBlockBytes) {
    auto* p = (unsigned char*)SYS_MemGet(5, "dump/me");
    int line = __LINE__ - 1;
    // The bytes include 0x00 and 0xff, and the 5-byte string constructor below keeps the embedded
    // zero for the comparison.
    memcpy(p, "\x01\x02\x00\xff\x7f", 5);
    ASSERT_EQ(SYS_MemDump(p), 0);
    // The dump file is named after the record's position and info, with '/' turned into '_'.
    std::string name = "[test_mem.cpp:" + std::to_string(line) + "] dump_me.memdump";
    EXPECT_EQ(readFile(path(name)), std::string("\x01\x02\x00\xff\x7f", 5));
    SYS_MemFree(&p);
    EXPECT_EQ(SYS_MemDump(nullptr), -1);
    EXPECT_EQ(errGetLastError(), SYS_ERR_ARGUMENT);
}

TEST_F(MemTest, ShutdownWritesReportToAbsoluteNameAndReclaimsEverything) {
    // -debug-memleak with -mf asks for a leak report at shut-down under the name leaks.txt;
    // SYS_MemInit reads these arguments.
    testcore::setArgs({"prog", "-debug-memleak", "-mf", "leaks.txt"});
    SYS_MemInit();
    SYS_CfgRelease();
    // Deliberately never released, so the report must list it.
    void* leak = SYS_MemGet(77, "leaked");
    int line = __LINE__ - 1;
    (void)leak;
    ASSERT_EQ(mkdir(path("elsewhere").c_str(), 0755), 0);
    // The working folder changes before the shut-down, yet the test expects the report in the
    // original folder.
    ASSERT_EQ(chdir(path("elsewhere").c_str()), 0); // the report must not follow

    SYS_MemDone();
    std::string text = readFile(path("leaks.txt"));
    EXPECT_NE(text.find("[test_mem.cpp:" + std::to_string(line) + "] leaked -> 77 bytes\n"),
              std::string::npos)
        << text;
    // The report also lists the manager's own StrDup copy of the report name, which starts with
    // '/'.
    EXPECT_NE(text.find("] StrDup: /"), std::string::npos) << "the report name's own copy";
    EXPECT_TRUE(memLines(dir).empty());
    // Returns to the scratch folder so later tests resolve paths there.
    ASSERT_EQ(chdir(dir.c_str()), 0);
}

TEST_F(MemTest, ThreadsAllocatingTogetherKeepTheListWhole) {
    size_t before = memLines(dir).size();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([] {
            std::vector<void*> held;
            for (int i = 0; i < 20000; ++i) {
                held.push_back(SYS_MemGet(16 + i % 64, "mt"));
                if (i % 3 == 0) {
                    SYS_MemFree(&held.back());
                    held.pop_back();
                }
                if (held.size() > 500) {
                    for (void*& p : held)
                        SYS_MemFree(&p);
                    held.clear();
                }
            }
            for (void*& p : held)
                SYS_MemFree(&p);
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(memLines(dir).size(), before);
}

TEST_F(MemTest, PhysicalMemoryIsReported) {
    unsigned long long total = SYS_MemTotal(), avail = SYS_MemAvail();
    // Total memory must exceed 16 MiB, and available memory must lie between 0 and the total.
    EXPECT_GT(total, 16ull << 20);
    EXPECT_GT(avail, 0ull);
    EXPECT_LE(avail, total);
}

} // namespace
