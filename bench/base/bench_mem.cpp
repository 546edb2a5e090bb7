// Cost of the tracked allocator against the system allocator, and of a log
// call while the log is off.
//
//   build/bin/bench_mem
//
// Targets: a _SYS_MemGet + _SYS_MemFree pair costs at most twice a malloc +
// free pair of the same size; SYS_DbgMessage with logging off costs at most
// 10 ns. Both sides of each comparison run in the same program, one after
// the other, so they see the same machine load.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>
#include <unistd.h>

#include "base/sys.h"

namespace {

void BM_MallocFree(benchmark::State& state) {
    size_t size = (size_t)state.range(0);
    for (auto _ : state) {
        void* p = malloc(size);
        benchmark::DoNotOptimize(p);
        free(p);
    }
}

void BM_SysMemGetFree(benchmark::State& state) {
    int size = (int)state.range(0);
    for (auto _ : state) {
        void* p = _SYS_MemGet(size, __FILE__, __LINE__, "bench");
        benchmark::DoNotOptimize(p);
        _SYS_MemFree(&p, __FILE__, __LINE__);
    }
}

// Both pairs again with the block written whole before it is released, as
// a program uses its blocks: the tracked side clears every byte before the
// caller writes it, which is what the zero-fill promise costs.
void BM_MallocWriteFree(benchmark::State& state) {
    size_t size = (size_t)state.range(0);
    for (auto _ : state) {
        void* p = malloc(size);
        benchmark::DoNotOptimize(p);
        memset(p, 0x5A, size);
        benchmark::ClobberMemory();
        free(p);
    }
}

void BM_SysMemGetWriteFree(benchmark::State& state) {
    int size = (int)state.range(0);
    for (auto _ : state) {
        void* p = _SYS_MemGet(size, __FILE__, __LINE__, "bench");
        benchmark::DoNotOptimize(p);
        memset(p, 0x5A, (size_t)size);
        benchmark::ClobberMemory();
        _SYS_MemFree(&p, __FILE__, __LINE__);
    }
}

// The same pair while many other blocks are live, as in a loaded program:
// the release must not get slower with the length of the allocation list.
void BM_SysMemGetFreeWithLiveBlocks(benchmark::State& state) {
    std::vector<void*> live(100000);
    for (void*& p : live)
        p = SYS_MemGet(32, "live");
    int size = (int)state.range(0);
    for (auto _ : state) {
        void* p = _SYS_MemGet(size, __FILE__, __LINE__, "bench");
        benchmark::DoNotOptimize(p);
        _SYS_MemFree(&p, __FILE__, __LINE__);
    }
    for (void*& p : live)
        SYS_MemFree(&p);
}

void BM_DbgMessageOff(benchmark::State& state) {
    SYS_DbgSetFlag(0);
    int value = 42;
    for (auto _ : state) {
        benchmark::DoNotOptimize(value);
        SYS_DbgMessage(SYS_DBG_LEVEL_INFO, "[bench][%s:%d:%s()] value %d\n", "bench_mem.cpp", 1,
                       "f", value);
    }
}

void BM_LogMacroOff(benchmark::State& state) {
    SYS_DbgSetFlag(0);
    int value = 42;
    for (auto _ : state) {
        benchmark::DoNotOptimize(value);
        SYS_LOG(SYS_DBG_LEVEL_INFO, "[bench]", "value %d\n", value);
    }
}

// For comparison only: one entry with the log on (open, append, close).
void BM_DbgMessageToFile(benchmark::State& state) {
    char name[] = "/tmp/varlings-bench-log-XXXXXX";
    int fd = mkstemp(name);
    if (fd >= 0) close(fd);
    SYS_DbgLogFile(name);
    SYS_DbgSetFlag(SYS_DBG_ON);
    for (auto _ : state)
        SYS_DbgMessage(SYS_DBG_LEVEL_INFO, "[bench] entry %d\n", 1);
    SYS_DbgSetFlag(0);
    unlink(name);
}

// Once a second thread has existed the memory manager takes its lock on
// every call; these run last because the process stays in that state.
void StartHelperThread() {
    static std::thread helper([] {});
    if (helper.joinable()) helper.join();
}

void BM_MallocFreeAfterThread(benchmark::State& state) {
    StartHelperThread();
    BM_MallocFree(state);
}

void BM_SysMemGetFreeAfterThread(benchmark::State& state) {
    StartHelperThread();
    BM_SysMemGetFree(state);
}

} // namespace

BENCHMARK(BM_MallocFree)->Arg(16)->Arg(64)->Arg(256)->Arg(1024)->Arg(4096);
BENCHMARK(BM_SysMemGetFree)->Arg(16)->Arg(64)->Arg(256)->Arg(1024)->Arg(4096);
BENCHMARK(BM_MallocWriteFree)->Arg(256)->Arg(1024)->Arg(4096);
BENCHMARK(BM_SysMemGetWriteFree)->Arg(256)->Arg(1024)->Arg(4096);
BENCHMARK(BM_SysMemGetFreeWithLiveBlocks)->Arg(64);
BENCHMARK(BM_DbgMessageOff);
BENCHMARK(BM_LogMacroOff);
BENCHMARK(BM_DbgMessageToFile);
BENCHMARK(BM_MallocFreeAfterThread)->Arg(64);
BENCHMARK(BM_SysMemGetFreeAfterThread)->Arg(64);

BENCHMARK_MAIN();
