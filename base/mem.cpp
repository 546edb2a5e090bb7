// Memory manager: tracked allocation with a hidden record in front of every
// block.
//
// A block handed out by _SYS_MemGet is laid out as [record | user bytes]. The
// record (MemRecord below, 64 bytes so that the user part keeps the 16-byte
// alignment of the system allocator) holds a guard word, the size asked for,
// the links of the allocation list and a short "[file:line] info" text.
//
// Live records are linked newest first through newer/older, which gives the
// report its order and lets the shut-down reclaim whatever is left. Next to
// the list sits an open-addressing hash set of the record addresses we own:
// every block taken from the system and not yet given back, live or waiting
// in a cache. A release first asks the set whether the address is ours, so a
// block that was already released (and whose memory may have gone back to
// the system) is recognised without touching that memory; only owned records
// are ever read, and the guard then tells live from released. The set keeps a
// release O(1) where walking the list would not.
//
// Released blocks up to 8 KiB are kept in a per-thread cache by size class and
// handed out again to the next allocation of that class on the same thread,
// so the common allocate-use-release pattern reaches neither the system
// allocator nor the set's slots, only the list.
//
// The list and the set share one small spin lock, because the music player
// and other worker threads allocate too; while the process has a single
// thread the lock is skipped. Nothing that logs or reports runs while the
// lock is held.
//
// Switches, read once by SYS_MemInit: "debug-memalloc" logs every allocation,
// "debug-memleak" writes the report at shut-down to "mf" (default
// "debug.memleaks"), "debug-dfree" makes a bad release fatal.

#include "base/mem.h"

#include "base/cfg.h"
#include "base/error.h"
#include "base/log.h"
#include "base/path.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>
#include <thread>

#include <pthread.h>
#if defined(__x86_64__)
#include <immintrin.h>
#endif
#include <sys/sysinfo.h>
#if __has_include(<sys/single_threaded.h>)
#include <sys/single_threaded.h>
#define VARLINGS_HAVE_SINGLE_THREADED 1
#else
#define VARLINGS_HAVE_SINGLE_THREADED 0
#endif

// ---- Types ------------------------------------------------------------------

// Address-checking builds read strings byte by byte (see FormatInfo) and
// cache no released blocks (see kUseCache); gcc
// and clang announce AddressSanitizer differently.
#if defined(__SANITIZE_ADDRESS__)
#define SYS_MEM_ADDRESS_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SYS_MEM_ADDRESS_CHECKED 1
#endif
#endif
#ifndef SYS_MEM_ADDRESS_CHECKED
#define SYS_MEM_ADDRESS_CHECKED 0
#endif

namespace {

constexpr uint32_t kGuardLive = 0x7A6C7421;
constexpr size_t kInfoSize = 32;

struct alignas(16) MemRecord {
    uint32_t guard;
    int32_t size;
    MemRecord* newer;
    MemRecord* older;
    char info[kInfoSize];
    int32_t cacheClass; // the per-thread cache class, -1 for blocks never cached
};
static_assert(sizeof(MemRecord) == 64, "the record must keep user blocks 16-byte aligned");

// ---- Module state -------------------------------------------------------------

// Set of owned record addresses (live blocks and cached ones): linear probing
// over a power-of-two table, 0 marks an empty slot, deletion by backward
// shift so no tombstones pile up.
struct OwnedSet {
    uintptr_t* slots = nullptr;
    size_t capacity = 0; // power of two, or 0 before the first insert
    size_t count = 0;
    unsigned shift = 64; // 64 - log2(capacity)

    // Fibonacci hashing: the top bits of key times 2^64 / golden ratio.
    size_t Home(uintptr_t key) const {
        return (size_t)(((uint64_t)key * 0x9E3779B97F4A7C15ull) >> shift);
    }
    static constexpr size_t kMissing = ~(size_t)0;
    // The slot holding key, or kMissing.
    size_t Find(uintptr_t key) const {
        if (!capacity) return kMissing;
        for (size_t i = Home(key);; i = (i + 1) & (capacity - 1)) {
            if (slots[i] == key) return i;
            if (slots[i] == 0) return kMissing;
        }
    }
    bool Contains(uintptr_t key) const { return Find(key) != kMissing; }
    __attribute__((noinline, cold)) bool Grow() {
        size_t newCapacity = capacity ? capacity * 2 : 1024;
        auto* newSlots = (uintptr_t*)calloc(newCapacity, sizeof(uintptr_t));
        if (!newSlots) return false;
        uintptr_t* oldSlots = slots;
        size_t oldCapacity = capacity;
        slots = newSlots;
        capacity = newCapacity;
        shift = 64;
        for (size_t c = newCapacity; c > 1; c >>= 1)
            --shift;
        for (size_t i = 0; i < oldCapacity; ++i)
            if (oldSlots[i]) Place(oldSlots[i]);
        free(oldSlots);
        return true;
    }
    void Place(uintptr_t key) {
        size_t i = Home(key);
        while (slots[i])
            i = (i + 1) & (capacity - 1);
        slots[i] = key;
    }
    bool Insert(uintptr_t key) {
        if ((count + 1) * 2 > capacity && !Grow()) return false;
        Place(key);
        ++count;
        return true;
    }
    void Erase(uintptr_t key) {
        size_t i = Find(key);
        if (i != kMissing) EraseAt(i);
    }
    void EraseAt(size_t i) {
        size_t mask = capacity - 1;
        // Backward shift: pull later members of the probe run into the hole
        // when the hole lies between their home slot and where they sit.
        size_t hole = i;
        for (size_t j = (hole + 1) & mask; slots[j]; j = (j + 1) & mask) {
            size_t home = Home(slots[j]);
            if (((j - home) & mask) >= ((j - hole) & mask)) {
                slots[hole] = slots[j];
                hole = j;
            }
        }
        slots[hole] = 0;
        --count;
    }
    void Clear() {
        free(slots);
        slots = nullptr;
        capacity = count = 0;
        shift = 64;
    }
};

class SpinLock {
    std::atomic<bool> held_{false};

  public:
    void lock() {
        while (held_.exchange(true, std::memory_order_acquire))
            while (held_.load(std::memory_order_relaxed))
                std::this_thread::yield();
    }
    void unlock() { held_.store(false, std::memory_order_release); }
};

// True while the process has one thread only. The C library clears its flag
// when the first further thread is created and never sets it again, and
// nothing can create a thread while the only thread is inside the memory
// manager, so skipping the lock then is safe. It halves the cost of an
// allocation in the common single-threaded stretches (loading, tools, tests);
// the system allocator takes the same shortcut.
inline bool SingleThreaded() {
#if VARLINGS_HAVE_SINGLE_THREADED
    return __libc_single_threaded;
#else
    return false;
#endif
}

struct LockGuard {
    SpinLock& l;
    bool locked;
    explicit LockGuard(SpinLock& lock) : l(lock), locked(!SingleThreaded()) {
        if (locked) l.lock();
    }
    void unlock() {
        if (locked) l.unlock();
        locked = false;
    }
    ~LockGuard() { unlock(); }
};

SpinLock s_lock;
MemRecord* s_head = nullptr; // newest live record
OwnedSet s_owned;

bool s_logAlloc = false;   // "debug-memalloc"
bool s_writeLeaks = false; // "debug-memleak"
bool s_fatalFree = false;  // "debug-dfree"
char* s_reportName = nullptr;

void DefaultMessageBox(const char* text, const char* caption) {
    fprintf(stderr, "%s: %s\n", caption, text);
    fflush(stderr);
}
std::atomic<SYS_MessageBox_t> s_messageBox{DefaultMessageBox};

// ---- Internal helpers -----------------------------------------------------------

MemRecord* RecordOf(void* block) {
    return (MemRecord*)((char*)block - sizeof(MemRecord));
}
void* BlockOf(MemRecord* r) {
    return (char*)r + sizeof(MemRecord);
}

// "[file:line] info" cut to 31 characters. Written by hand because this runs
// on every allocation and a general formatter costs more than the allocation.
void FormatInfo(char* out, const char* file, int line, const char* info) {
    // The "[file:line] " part is made once per call site and thread and then
    // copied whole: allocations come in runs from the same place, and call
    // sites pass __FILE__, a full path that would be scanned every time.
    thread_local const char* lastFile = nullptr;
    thread_local int lastLine = 0;
    thread_local size_t prefixLength = 0;
    thread_local char prefix[kInfoSize];
    if (!file) file = "(null)";
    if (file != lastFile || line != lastLine) {
        lastFile = file;
        lastLine = line;
        int n = snprintf(prefix, sizeof prefix, "[%s:%d] ", SYS_SourceName(file), line);
        prefixLength = n < 0 ? 0 : n >= (int)kInfoSize ? kInfoSize - 1 : (size_t)n;
    }
    memcpy(out, prefix, kInfoSize);
    char* p = out + prefixLength;
    char* end = out + kInfoSize - 1;
    if (!info) info = "(null)";
#if !SYS_MEM_ADDRESS_CHECKED && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    // Eight bytes at a time, as the C library's string functions do: a read
    // that stays inside one page cannot fault, even past the terminator
    // (which is why an address-checking build takes the byte loop instead).
    while (end - p >= 8 && ((uintptr_t)info & 4095) <= 4096 - 8) {
        uint64_t word;
        memcpy(&word, info, 8);
        memcpy(p, &word, 8);
        uint64_t zero = (word - 0x0101010101010101ull) & ~word & 0x8080808080808080ull;
        if (zero) {
            p += __builtin_ctzll(zero) / 8; // little-endian: lowest set bit = first NUL
            *p = 0;
            return;
        }
        p += 8;
        info += 8;
    }
#endif
    while (p < end && *info)
        *p++ = *info++;
    *p = 0;
}

void Link(MemRecord* r) {
    r->older = s_head;
    if (s_head) s_head->newer = r;
    s_head = r;
}

void Unlink(MemRecord* r) {
    if (r->newer) r->newer->older = r->older;
    if (r->older) r->older->newer = r->newer;
    if (s_head == r) s_head = r->older;
    r->newer = r->older = nullptr;
}

// The C library's memset, called through a pointer so that the compiler
// cannot put an inline "rep stos" in its place, which is several times
// slower on blocks of a few KiB.
void* (*volatile s_memset)(void*, int, size_t) = memset;

#if defined(__x86_64__)
// Clears n bytes (at least 32, a multiple of 16) from a 16-byte aligned
// address with 32-byte stores, all but the first and last aligned.
__attribute__((target("avx2"))) void ClearAvx2(char* p, size_t n) {
    char* end = p + n;
    __m256i zero = _mm256_setzero_si256();
    _mm256_storeu_si256((__m256i*)p, zero);
    for (char* q = (char*)(((uintptr_t)p + 32) & ~(uintptr_t)31); q + 32 <= end; q += 32)
        _mm256_store_si256((__m256i*)q, zero);
    _mm256_storeu_si256((__m256i*)(end - 32), zero);
}
#endif

// Clears a user block up to its size rounded to 16 (every block holds at
// least that much). A block of up to 128 bytes is cleared with whole 16-byte
// stores inline, because a call into the C library's memset costs as much as
// the rest of a small allocation (the empty asm keeps the compiler from turning
// the loop back into that call); blocks up to a few KiB with an AVX2 loop
// where the processor has one, larger ones by memset, which switches to
// stores that bypass the cache when that pays.
inline void ClearBlock(void* block, size_t size) {
    size_t n = (size + 15) & ~(size_t)15;
    if (n > 128) {
#if defined(__x86_64__)
        static const bool avx2 = (__builtin_cpu_init(), __builtin_cpu_supports("avx2"));
        if (n <= 16384 && avx2) {
            ClearAvx2((char*)block, n);
            return;
        }
#endif
        s_memset(block, 0, n);
        return;
    }
    typedef long long Chunk __attribute__((vector_size(16), aligned(16)));
    auto* c = (Chunk*)block;
    for (size_t i = 0; i < n / 16; ++i) {
        c[i] = Chunk{0, 0};
        asm volatile("" : : "r"(c + i));
    }
}

// A block of at least 16-byte alignment; `zeroed` when the system cleared it.
// Large blocks that must be cleared come from calloc, which gets fresh pages
// from the kernel already cleared instead of touching every page; small ones
// (and those the caller fills itself) from malloc, whose per-thread cache
// calloc bypasses.
constexpr size_t kCallocFrom = 64 * 1024;

void* SystemAlloc(size_t bytes, bool& zeroed, bool clear) {
    zeroed = false;
    if constexpr (alignof(std::max_align_t) >= 16) {
        if (clear && bytes >= kCallocFrom) {
            zeroed = true;
            return calloc(1, bytes);
        }
        return malloc(bytes);
    } else {
        return aligned_alloc(16, bytes);
    }
}

// ---- Per-thread cache of released blocks ----
//
// A released block of at most kCachedMax user bytes is kept in a per-thread
// cache by size class and handed out again to the next allocation of that
// class on the same thread, without a round trip through the system
// allocator. Classes are 16 bytes apart up to 256 and four per doubling above
// (320, 384, 448, 512, 640, ...); a block that may be cached is taken from
// the system with the full capacity of its class, so any block of the class
// can serve any size in it.
//
// A cached block is not live (guard 0, out of the list) but stays in the set
// of owned blocks, because its memory has not gone back to the system: the
// common allocate-release pair then touches neither the set's slots nor the
// system allocator, and releasing a cached block again still reads only
// memory we own and is reported like any other bad release.
//
// Each class keeps a bounded number of blocks and the whole cache at most
// kCacheBytes, so a burst of releases cannot pin much memory. The cache is
// emptied when its thread ends; SYS_MemDone empties the calling thread's
// cache, while other threads' caches stay owned until their threads end.
// Builds with the address checker leave the cache out, so that a use after
// release stays visible.
constexpr bool kUseCache = !SYS_MEM_ADDRESS_CHECKED;
constexpr int kCachedMax = 8192;
constexpr int kCacheClasses = 16 + 4 * 5; // 16..256 by 16, then 257..8192
constexpr size_t kCacheBytes = 256 * 1024;

// The class of a user size (1..kCachedMax).
inline int SizeClass(int size) {
    if (size <= 256) return (size + 15) / 16 - 1;
    int b = 31 - __builtin_clz((unsigned)(size - 1)); // 2^b < size <= 2^(b+1)
    return 16 + (b - 8) * 4 + ((size - 1 - (1 << b)) >> (b - 2));
}

struct ClassTable {
    size_t capacity[kCacheClasses];     // user bytes of every block of the class
    unsigned char limit[kCacheClasses]; // cached blocks kept at most
};
// Plenty of small blocks, and about 16 KiB worth of the larger ones.
constexpr ClassTable MakeClassTable() {
    ClassTable t{};
    for (int c = 0; c < kCacheClasses; ++c) {
        int k = c - 16, b = 8 + k / 4;
        t.capacity[c] = c < 16 ? (size_t)(c + 1) * 16
                               : ((size_t)1 << b) + (size_t)(k % 4 + 1) * ((size_t)1 << (b - 2));
        size_t n = 16 * 1024 / t.capacity[c];
        t.limit[c] = (unsigned char)(n > 32 ? 32 : n < 2 ? 2 : n);
    }
    return t;
}
constexpr ClassTable kClasses = MakeClassTable();
static_assert(kClasses.capacity[kCacheClasses - 1] == kCachedMax, "the classes end at kCachedMax");

// The cache class of a block of `size` user bytes, or -1 when it is not cached.
inline int CacheClass(int size) {
    return kUseCache && size <= kCachedMax ? SizeClass(size) : -1;
}

// Cached blocks of one class are chained through their `older` link.
struct BlockCache {
    MemRecord* head[kCacheClasses];
    unsigned char count[kCacheClasses];
    size_t bytes;
    bool registered;
};
thread_local BlockCache t_cache; // zero-initialised, so no per-access set-up

pthread_key_t s_cacheKey;
pthread_once_t s_cacheKeyOnce = PTHREAD_ONCE_INIT;

// Takes every cached block out of the set and gives it back to the system.
void EmptyCache(BlockCache* cache) {
    {
        LockGuard g(s_lock);
        for (int c = 0; c < kCacheClasses; ++c)
            for (MemRecord* r = cache->head[c]; r; r = r->older)
                s_owned.Erase((uintptr_t)r);
    }
    for (int c = 0; c < kCacheClasses; ++c) {
        for (MemRecord* r = cache->head[c]; r;) {
            MemRecord* older = r->older;
            free(r);
            r = older;
        }
        cache->head[c] = nullptr;
        cache->count[c] = 0;
    }
    cache->bytes = 0;
}

// A release that comes later in the thread's end (another destructor)
// registers again, and the C library runs this once more.
void EmptyCacheAtThreadEnd(void* cache) {
    EmptyCache((BlockCache*)cache);
    ((BlockCache*)cache)->registered = false;
}

void CreateCacheKey() {
    pthread_key_create(&s_cacheKey, EmptyCacheAtThreadEnd);
}

inline MemRecord* CacheTake(int cls) {
    MemRecord* r = t_cache.head[cls];
    if (!r) return nullptr;
    t_cache.head[cls] = r->older;
    --t_cache.count[cls];
    t_cache.bytes -= kClasses.capacity[cls];
    return r;
}

// Keeps a released block when its class and the cache have room.
inline bool CacheKeep(int cls, MemRecord* r) {
    if (cls < 0 || t_cache.count[cls] >= kClasses.limit[cls] ||
        t_cache.bytes + kClasses.capacity[cls] > kCacheBytes)
        return false;
    if (__builtin_expect(!t_cache.registered, 0)) {
        // The key's destructor empties the cache when the thread ends.
        pthread_once(&s_cacheKeyOnce, CreateCacheKey);
        if (pthread_setspecific(s_cacheKey, &t_cache) != 0) return false;
        t_cache.registered = true;
    }
    r->older = t_cache.head[cls];
    t_cache.head[cls] = r;
    ++t_cache.count[cls];
    t_cache.bytes += kClasses.capacity[cls];
    return true;
}

// Reports a release that found no live block. The word in the guard position
// and the info text are shown only when the record could be read safely and
// is not simply a released block waiting in a cache (guard 0, stale text); a
// block that is not in the set is never read.
__attribute__((noinline, cold)) void ReportBadRelease(MemRecord* r, const char* file, int line) {
    uint32_t guard = 0;
    char info[kInfoSize];
    info[0] = 0;
    {
        LockGuard g(s_lock);
        if (s_owned.Contains((uintptr_t)r) && r->guard != 0) {
            guard = r->guard;
            memcpy(info, r->info, kInfoSize);
            info[kInfoSize - 1] = 0;
        }
    }
    SYS_DbgPrintf(0,
                  "\n!!! Already released or corrupted memory area: 0x%llx\n"
                  "!!!  - data: 0x%08x\n"
                  "!!!  - SYS_MemFree position: [%s:%d]\n"
                  "!!!  - SYS_MemGet info: '%s'\n\n",
                  (unsigned long long)(uintptr_t)r, guard, file ? SYS_SourceName(file) : "(null)",
                  line, info);
    if (s_fatalFree) {
        s_messageBox.load()("Memory handler already released, or corrupted.", "error...");
        exit(1);
    }
}

// Unlinks a live block and caches it or gives it back to the system; reports
// (and releases nothing) otherwise. Returns true when the block was released.
inline bool Release(void* block, const char* file, int line) {
    MemRecord* r = RecordOf(block);
    {
        LockGuard g(s_lock);
        size_t slot = s_owned.Find((uintptr_t)r);
        if (__builtin_expect(slot == OwnedSet::kMissing || r->guard != kGuardLive, 0)) {
            g.unlock();
            ReportBadRelease(r, file, line);
            return false;
        }
        r->guard = 0;
        Unlink(r);
        // The cache is the thread's own; deciding under the lock lets a block
        // that goes back to the system leave the set in the same step.
        if (CacheKeep(r->cacheClass, r)) return true;
        s_owned.EraseAt(slot);
    }
    free(r);
    return true;
}

// The live record of a block, or null; the caller holds the lock.
MemRecord* LiveRecord(void* block) {
    MemRecord* r = RecordOf(block);
    if (!s_owned.Contains((uintptr_t)r) || r->guard != kGuardLive) return nullptr;
    return r;
}

// Fills the record of a block about to be handed out and links it, entering
// a block fresh from the system into the set. False when the set cannot grow.
inline bool Enter(MemRecord* r, bool fresh, int size, int cls, const char* file, int line,
                  const char* info) {
    r->guard = kGuardLive;
    r->size = size;
    r->newer = r->older = nullptr;
    r->cacheClass = cls;
    FormatInfo(r->info, file, line, info);
    if (__builtin_expect(s_logAlloc, 0))
        SYS_LOG(SYS_DBG_LEVEL_INFO, "[mem]", " - allocated: 0x%llx '%s'\n",
                (unsigned long long)(uintptr_t)r, r->info);
    LockGuard g(s_lock);
    if (fresh && !s_owned.Insert((uintptr_t)r)) return false;
    Link(r);
    return true;
}

// An allocation the cache cannot serve: a block from the system with the
// full capacity of its class.
__attribute__((noinline)) void* AllocateFresh(int size, int cls, bool clear, const char* file,
                                              int line, const char* info) {
    size_t capacity = cls >= 0 ? kClasses.capacity[cls] : ((size_t)size + 15) & ~(size_t)15;
    bool zeroed = false;
    auto* r = (MemRecord*)SystemAlloc(sizeof(MemRecord) + capacity, zeroed, clear);
    if (!r) return nullptr;
    // Record and user part are cleared separately: a memset over the whole
    // fresh block would be turned into calloc, which bypasses the allocator's
    // fast per-thread cache and costs several times as much.
    if (clear && !zeroed) ClearBlock(BlockOf(r), (size_t)size);
    if (!Enter(r, true, size, cls, file, line, info)) {
        free(r);
        return nullptr;
    }
    return BlockOf(r);
}

// The shared body of _SYS_MemGet and _SYS_MemGetNoClear.
template <bool kClear>
inline void* Allocate(int size, const char* file, int line, const char* info) {
    if (size <= 0) return nullptr;
    int cls = CacheClass(size);
    MemRecord* r = cls >= 0 ? CacheTake(cls) : nullptr;
    if (!r) return AllocateFresh(size, cls, kClear, file, line, info);
    if (kClear) ClearBlock(BlockOf(r), (size_t)size);
    Enter(r, false, size, cls, file, line, info); // a cached block is in the set already
    return BlockOf(r);
}

} // namespace

// ---- Public functions -------------------------------------------------------------

void* _SYS_MemGet(int size, const char* file, int line, const char* info) {
    return Allocate<true>(size, file, line, info);
}

void* _SYS_MemGetNoClear(int size, const char* file, int line, const char* info) {
    return Allocate<false>(size, file, line, info);
}

int _SYS_MemFree(void** pointer, const char* file, int line) {
    if (!pointer || !*pointer) return 0;
    if (Release(*pointer, file, line)) *pointer = nullptr;
    return 0;
}

void* _SYS_MemRealloc(void** pointer, int size, const char* file, int line, const char* info) {
    if (!pointer) return nullptr;
    if (!*pointer) {
        if (size <= 0) return nullptr;
        *pointer = _SYS_MemGet(size, file, line, info);
        return *pointer;
    }
    if (size <= 0) {
        _SYS_MemFree(pointer, file, line);
        return nullptr;
    }
    int oldSize;
    {
        LockGuard g(s_lock);
        MemRecord* r = LiveRecord(*pointer);
        oldSize = r ? r->size : -1;
    }
    if (oldSize < 0) {
        // Copying from a block that is not live would read memory that may
        // have gone back to the system: report it and leave everything alone.
        Release(*pointer, file, line);
        return nullptr;
    }
    void* fresh = _SYS_MemGet(size, file, line, info);
    if (!fresh) return nullptr;
    memcpy(fresh, *pointer, (size_t)(oldSize < size ? oldSize : size));
    Release(*pointer, file, line);
    *pointer = fresh;
    return fresh;
}

char* _SYS_StrDup(const char* text, const char* file, int line) {
    if (!text) return nullptr;
    size_t length = strlen(text);
    if (length >= (size_t)INT32_MAX) return nullptr;
    // "StrDup: %s" of the text, cut to what the record can hold anyway.
    char info[kInfoSize] = "StrDup: ";
    size_t prefix = strlen(info);
    size_t room = sizeof info - 1 - prefix;
    size_t take = length < room ? length : room;
    memcpy(info + prefix, text, take);
    info[prefix + take] = 0;
    auto* copy = (char*)_SYS_MemGet((int)length + 1, file, line, info);
    if (copy) memcpy(copy, text, length + 1);
    return copy;
}

int SYS_MemSize(void* block) {
    errClear();
    if (!block) {
        errSetLastError(SYS_ERR_ARGUMENT);
        return -1;
    }
    LockGuard g(s_lock);
    MemRecord* r = LiveRecord(block);
    if (!r) {
        errSetLastError(SYS_ERR_ARGUMENT);
        return -1;
    }
    return r->size;
}

unsigned long long SYS_MemTotal() {
    struct sysinfo si {};
    if (sysinfo(&si) != 0) return 0;
    return (unsigned long long)si.totalram * si.mem_unit;
}

unsigned long long SYS_MemAvail() {
    // MemAvailable counts reclaimable cache as the kernel sees it; sysinfo's
    // free figure leaves the page cache out and reads far too low.
    std::ifstream meminfo("/proc/meminfo");
    std::string key;
    unsigned long long kb;
    while (meminfo >> key >> kb) {
        if (key == "MemAvailable:") return kb * 1024ull;
        meminfo.ignore(256, '\n');
    }
    struct sysinfo si {};
    if (sysinfo(&si) != 0) return 0;
    return (unsigned long long)si.freeram * si.mem_unit;
}

int SYS_MemInfo(const char* path) {
    errClear();
    if (!path) path = "debug.memleaks";
    SYS_LOG(SYS_DBG_LEVEL_INFO, "[mem]", "dump allocation list to '%s'.\n", path);
    FILE* f = fopen(path, "w+");
    if (!f) {
        errSetLastError(SYS_ERR_REPORT);
        return -1;
    }
    fputs("\n--- zelta!kolbrand memory manager\n", f);
    char* stamp = SYS_DbgTimeString();
    fprintf(f, "--- started : %s\n", stamp ? stamp : "");
    SYS_MemFree(&stamp);
    fputs("\n", f);

    // Written under the lock so that a block freed by another thread meanwhile
    // is never read; nothing inside allocates or logs.
    unsigned long long total = 0;
    {
        LockGuard g(s_lock);
        if (!s_head) {
            fputs("No memory allocated.\n", f);
        } else {
            fputs("Unreleased memory:\n\n", f);
            for (MemRecord* r = s_head; r; r = r->older) {
                fprintf(f, "%s -> %d bytes\n", r->info, r->size);
                total += (unsigned)r->size;
            }
        }
    }
    fprintf(f, "\n\nTotal: %llu bytes\n---\n", total);
    fclose(f);
    return 0;
}

int SYS_MemDump(void* block) {
    errClear();
    if (!block) {
        errSetLastError(SYS_ERR_ARGUMENT);
        return -1;
    }
    char info[kInfoSize];
    int size;
    {
        LockGuard g(s_lock);
        MemRecord* r = LiveRecord(block);
        if (!r) {
            errSetLastError(SYS_ERR_ARGUMENT);
            return -1;
        }
        memcpy(info, r->info, kInfoSize);
        size = r->size;
    }
    // The info text names a source position and a free text; a "/" in it
    // would send the dump into another directory.
    for (char* p = info; *p; ++p)
        if (*p == '/') *p = '_';
    char name[kInfoSize + 16];
    snprintf(name, sizeof name, "%s.memdump", info);
    FILE* f = fopen(name, "wb+");
    if (!f) {
        errSetLastError(SYS_ERR_REPORT);
        return -1;
    }
    fwrite(block, 1, (size_t)size, f);
    fclose(f);
    return 0;
}

SYS_MessageBox_t SYS_SetMessageBox(SYS_MessageBox_t box) {
    SYS_MessageBox_t old = s_messageBox.exchange(box ? box : DefaultMessageBox);
    return old == DefaultMessageBox ? nullptr : old;
}

void SYS_MemInit() {
    s_logAlloc = SYS_CfgGet("debug-memalloc", 0) != 0;
    s_writeLeaks = SYS_CfgGet("debug-memleak", 0) != 0;
    s_fatalFree = SYS_CfgGet("debug-dfree", 0) != 0;
    const char* name = SYS_CfgGetString("mf");
    errClear(); // a bare "-mf" is not an error of the start-up
    SYS_MemFree(&s_reportName);
    s_reportName = SYS_PathAbsolute(name ? name : "debug.memleaks");
}

void SYS_MemDone() {
    if (s_writeLeaks) SYS_MemInfo(s_reportName);
    SYS_MemFree(&s_reportName);
    EmptyCache(&t_cache);
    LockGuard g(s_lock);
    while (s_head) {
        MemRecord* r = s_head;
        s_head = r->older;
        s_owned.Erase((uintptr_t)r);
        free(r);
    }
    // Blocks in the caches of threads still running stay owned until those
    // threads end.
    if (!s_owned.count) s_owned.Clear();
    s_logAlloc = s_writeLeaks = s_fatalFree = false;
}

void* PasMemGet(int size, const char* info) {
    return _SYS_MemGet(size, "[pas]", 0, info);
}

void PasMemFree(void** pointer) {
    _SYS_MemFree(pointer, "[pas]", 0);
}
