// Reading a 20 MB pack through the virtual file system against zlib's own
// uncompress over the same blocks, side by side in one run, plus the cost of
// a name lookup over many mounted entries.
//
// Every entry is compressible, to different degrees (text-like, noisy
// gradients like photographs, sparse tables), so every entry is stored as a
// compressed block and the baseline decompresses exactly the blocks the pack
// holds. The baseline writes into one buffer allocated up front; the pack
// path pays for everything a caller pays for: lookup, reading the stored
// bytes from the file, decompressing into a fresh buffer and copying out.
//
//   build/bin/bench_pack --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true
// prints both throughputs (medians of the repetitions, which are interleaved
// so a busy machine hurts both alike) and their ratio (the target is >= 0.9).

#include <benchmark/benchmark.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "base/sys.h"

namespace {

struct Corpus {
    std::string dir, pack;
    std::vector<std::string> names;
    std::vector<std::string> data;
    std::vector<std::vector<unsigned char>> blocks; // what the pack stores per entry
    size_t total = 0;
    size_t largest = 0;
};

std::string textLike(size_t n, std::mt19937& gen) {
    static const char* words[] = {"layer ",   "scene ", "metaball ", "walker ", "eye ", "\n",
                                  "texture ", "0.75 ",  "1280 ",     "720 ",    "key ", "pos "};
    std::string s;
    while (s.size() < n) {
        s += words[gen() % 12];
        if (gen() % 7 == 0) s += std::to_string(gen() % 100000) + " ";
    }
    s.resize(n);
    return s;
}

std::string gradient(size_t n, std::mt19937& gen) {
    std::string s(n, 0);
    int noise = 4 + gen() % 24;
    for (size_t i = 0; i < n; ++i)
        s[i] = (char)(((i % 1024) / 4 + (i / 4096) + (int)(gen() % noise)) & 0xff);
    return s;
}

std::string sparse(size_t n, std::mt19937& gen) {
    std::string s(n, 0);
    for (size_t i = 0; i < n; i += 1 + gen() % 64)
        s[i] = (char)(gen() & 0xff);
    return s;
}

bool corpusBuilt = false;

const Corpus& corpus() {
    static Corpus c = [] {
        corpusBuilt = true;
        Corpus c;
        const char* tmp = getenv("TMPDIR") ? getenv("TMPDIR") : "/tmp";
        std::string pattern = std::string(tmp) + "/varlings-bench-XXXXXX";
        std::vector<char> buf(pattern.begin(), pattern.end());
        buf.push_back(0);
        if (!mkdtemp(buf.data())) abort();
        c.dir = buf.data();
        c.pack = c.dir + "/bench.dat";

        std::mt19937 gen(1234);
        while (c.total < 20u * 1024 * 1024) {
            size_t size = 4096 + gen() % (512 * 1024);
            int kind = (int)(c.names.size() % 3);
            std::string d = kind == 0   ? textLike(size, gen)
                            : kind == 1 ? gradient(size, gen)
                                        : sparse(size, gen);
            c.names.push_back("data\\entry" + std::to_string(c.names.size()) + ".bin");
            c.total += d.size();
            c.largest = std::max(c.largest, d.size());
            c.data.push_back(std::move(d));
        }
        std::vector<SYS_PackItem_t> items;
        for (size_t i = 0; i < c.names.size(); ++i) {
            items.push_back({c.names[i].c_str(), c.data[i].data(), (int)c.data[i].size()});
            void* block = nullptr;
            int length = 0;
            if (SYS_ZCompress(c.data[i].data(), (int)c.data[i].size(), &block, &length) != 0 ||
                length >= (int)c.data[i].size())
                abort(); // every entry is meant to be stored compressed
            c.blocks.emplace_back((unsigned char*)block, (unsigned char*)block + length);
            SYS_MemFree(&block);
        }
        if (SYS_PackWrite(c.pack.c_str(), items.data(), (int)items.size()) != 0 ||
            SYS_FilePackOpen(c.pack.c_str()) != 0)
            abort();
        // The timed loop does not look at what it reads; check it once here.
        std::vector<char> out(c.largest);
        for (size_t i = 0; i < c.names.size(); ++i) {
            SYS_File_t* f = SYS_FileOpen(c.names[i].c_str(), SYS_FILE_READ);
            int n = f ? SYS_FileRead(f, out.data(), (int)out.size()) : -1;
            if (n != (int)c.data[i].size() || memcmp(out.data(), c.data[i].data(), n) != 0) abort();
            SYS_FileClose(f);
        }
        return c;
    }();
    return c;
}

void BM_PackReadEveryEntry(benchmark::State& state) {
    const Corpus& c = corpus();
    std::vector<char> out(c.largest);
    for (auto _ : state) {
        for (const std::string& name : c.names) {
            SYS_File_t* f = SYS_FileOpen(name.c_str(), SYS_FILE_READ);
            int n = SYS_FileRead(f, out.data(), (int)out.size());
            SYS_FileClose(f);
            benchmark::DoNotOptimize(n);
        }
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)c.total);
}

void BM_ZlibUncompressSameBlocks(benchmark::State& state) {
    const Corpus& c = corpus();
    std::vector<unsigned char> out(c.largest);
    for (auto _ : state) {
        for (const std::vector<unsigned char>& b : c.blocks) {
            uLongf length = out.size();
            uLong stream = (uLong)b[4] | (uLong)b[5] << 8 | (uLong)b[6] << 16 | (uLong)b[7] << 24;
            int r = uncompress(out.data(), &length, b.data() + 12, stream);
            benchmark::DoNotOptimize(r);
        }
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)c.total);
}

// Existence checks over 5000 entries in four mounted packs, most of them hits
// in the oldest pack (the slowest case: every newer pack is asked first).
void BM_PackLookup(benchmark::State& state) {
    static std::vector<std::string> names = [] {
        const Corpus& c = corpus();
        std::vector<std::string> all;
        for (int p = 0; p < 4; ++p) {
            std::vector<std::string> own;
            std::vector<SYS_PackItem_t> items;
            for (int i = 0; i < 1250; ++i)
                own.push_back("pack" + std::to_string(p) + "/n" + std::to_string(i) + ".tga");
            for (const std::string& n : own)
                items.push_back({n.c_str(), "x", 1});
            std::string path = c.dir + "/lookup" + std::to_string(p) + ".dat";
            if (SYS_PackWrite(path.c_str(), items.data(), (int)items.size()) != 0 ||
                SYS_FilePackOpen(path.c_str()) != 0)
                abort();
            all.insert(all.end(), own.begin(), own.end());
        }
        return all;
    }();
    size_t i = 0;
    for (auto _ : state) {
        int r = SYS_FileExist(names[i].c_str());
        benchmark::DoNotOptimize(r);
        i = (i + 1) % names.size();
    }
}

BENCHMARK(BM_PackReadEveryEntry)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ZlibUncompressSameBlocks)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_PackLookup);

// Keeps the throughputs so the ratio can be printed after the run.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    double pack = 0, zlib = 0;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            // With repetitions, the median stands for the benchmark.
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name != "median") continue;
            auto it = r.counters.find("bytes_per_second");
            if (it == r.counters.end()) continue;
            std::string name = r.benchmark_name();
            if (name.find("PackReadEveryEntry") != std::string::npos) pack = it->second;
            if (name.find("ZlibUncompressSameBlocks") != std::string::npos) zlib = it->second;
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (reporter.pack > 0 && reporter.zlib > 0) {
        const Corpus& c = corpus();
        printf("pack: %zu entries, %.1f MB; through the file system %.1f MB/s, zlib uncompress "
               "%.1f MB/s, ratio %.3f (target >= 0.9)\n",
               c.names.size(), c.total / 1048576.0, reporter.pack / 1048576.0,
               reporter.zlib / 1048576.0, reporter.pack / reporter.zlib);
    }
    SYS_FileDone();
    if (corpusBuilt) {
        const Corpus& c = corpus();
        unlink(c.pack.c_str());
        for (int p = 0; p < 4; ++p)
            unlink((c.dir + "/lookup" + std::to_string(p) + ".dat").c_str());
        rmdir(c.dir.c_str());
    }
    benchmark::Shutdown();
    return 0;
}
