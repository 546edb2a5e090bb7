// Threads and mutexes on POSIX threads.
//
// A thread is a record in the thread list (newest first): its name, body,
// argument, and two words another thread polls, the stop request and the
// state (0 created, 1 running, 2 ended, 3 stop requested). The start routine
// stores the thread's id in the record before the body runs, so a body finds
// its own record with SYS_ThreadSelf; the state becomes 2 whenever the thread
// ends, by returning or through SYS_ThreadExit, so SYS_ThreadKill, which asks
// for the stop and joins, always sees it end.
//
// Stopping is cooperative: a body polls SYS_ThreadExit(SYS_ThreadSelf()) and
// leaves with SYS_ThreadExit(null). SYS_ThreadSelf waits 25 ms before it
// looks, which paces the music player's polling loop.
//
// A mutex is a tracked block holding a recursive mutex, so a thread that
// already holds it may enter again, as callers of the framework expect. A
// priority the system refuses (raising one needs privileges) is not an error:
// the thread runs at the default.

#include "base/thread.h"

#include "base/error.h"
#include "base/list.h"
#include "base/log.h"
#include "base/mem.h"
#include "base/thread.h"
#include "base/time.h"

#include <cerrno>
#include <mutex>
#include <new>

#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

struct SYS_Mutex_s {
    std::recursive_mutex m;
};

// ---- Types --------------------------------------------------------------------

namespace {

// The public record followed by what only this file needs.
struct ThreadImpl {
    SYS_Thread_t t;
    pthread_t pthread;
    int priority;
};

// ---- Module state -------------------------------------------------------------

std::mutex s_listLock;
SYS_List_t* s_list = nullptr; // ThreadImpl records, newest first

// ---- Internal helpers -----------------------------------------------------------

// Nice value for a priority; values outside -1..2 leave the default.
void ApplyPriority(int priority) {
    int nice;
    switch (priority) {
    case -1:
        nice = 5;
        break;
    case 1:
        nice = -5;
        break;
    case 2:
        nice = -10;
        break;
    default:
        return;
    }
    // Refused without privileges; the thread then keeps the default.
    setpriority(PRIO_PROCESS, (id_t)syscall(SYS_gettid), nice);
}

// Marks the thread ended however it leaves its start routine, including the
// unwinding of pthread_exit.
struct EndMark {
    SYS_Thread_t* t;
    ~EndMark() { t->state = SYS_THREAD_ENDED; }
};

void* StartRoutine(void* argument) {
    auto* impl = (ThreadImpl*)argument;
    impl->t.id = (unsigned long)pthread_self();
    ApplyPriority(impl->priority);
    EndMark mark{&impl->t};
    impl->t.function(impl->t.argument);
    return nullptr;
}

bool InList(SYS_Thread_p thread) {
    for (SYS_List_t* node = s_list; node; node = node->next)
        if (node->data == thread) return true;
    return false;
}

void FreeRecord(ThreadImpl* impl) {
    SYS_MemFree(&impl->t.name);
    impl->~ThreadImpl();
    SYS_MemFree(&impl);
}

} // namespace

// ---- Mutexes --------------------------------------------------------------------

SYS_Thread_Mutex_p SYS_MutexCreate() {
    void* block = SYS_MemGet(sizeof(SYS_Mutex_s), "SYS_MutexCreate: CS");
    if (!block) {
        errSetLastError(SYS_ERR_MEMORY);
        return nullptr;
    }
    return new (block) SYS_Mutex_s;
}

int SYS_MutexDestroy(SYS_Thread_Mutex_p m) {
    if (!m) return 0;
    m->~SYS_Mutex_s();
    SYS_MemFree(&m);
    return 0;
}

int SYS_MutexLock(SYS_Thread_Mutex_p m) {
    if (m) m->m.lock();
    return 0;
}

int SYS_MutexUnlock(SYS_Thread_Mutex_p m) {
    if (m) m->m.unlock();
    return 0;
}

// ---- Threads --------------------------------------------------------------------

// Nothing to choose or create on POSIX: there is one mutex kind, and the
// thread-list lock is a static mutex that is ready before the first call.
void SYS_ThreadInit() {}

void SYS_ThreadDone() {
    std::lock_guard<std::mutex> lock(s_listLock);
    for (SYS_List_t* node = s_list; node; node = node->next)
        SYS_LOG(SYS_DBG_LEVEL_INFO, "[thread]", "!!! Unterminated thread: \"%s\"\n",
                ((SYS_Thread_p)node->data)->name);
    // The records go with the memory manager's shut-down; forget them here so
    // that nothing walks freed nodes afterwards.
    s_list = nullptr;
}

SYS_Thread_p SYS_ThreadCreate(SYS_Thread_proc function, void* argument, int priority,
                              const char* name) {
    errClear();
    if (!function) {
        errSetLastError(SYS_ERR_ARGUMENT);
        return nullptr;
    }
    void* block = SYS_MemGet(sizeof(ThreadImpl), "SYS_ThreadCreate: new entry");
    if (!block) {
        errSetLastError(SYS_ERR_MEMORY);
        return nullptr;
    }
    auto* impl = new (block) ThreadImpl{};
    SYS_Thread_p t = &impl->t;
    t->name = SYS_StrDup(name ? name : "");
    t->function = function;
    t->argument = argument;
    t->state = SYS_THREAD_CREATED;
    impl->priority = priority;
    impl->t.handle = &impl->pthread;
    if (!t->name) {
        FreeRecord(impl);
        errSetLastError(SYS_ERR_MEMORY);
        return nullptr;
    }
    {
        std::lock_guard<std::mutex> lock(s_listLock);
        SYS_List_t* list = SYS_ListAddFirst(s_list, t);
        if (!list) {
            FreeRecord(impl);
            errSetLastError(SYS_ERR_MEMORY);
            return nullptr;
        }
        s_list = list;
    }
    SYS_LOG(SYS_DBG_LEVEL_INFO, "[thread]", "create thread: \"%s\"\n", t->name);

    if (pthread_create(&impl->pthread, nullptr, StartRoutine, impl) != 0) {
        {
            std::lock_guard<std::mutex> lock(s_listLock);
            s_list = SYS_ListDelItem(s_list, t);
        }
        FreeRecord(impl);
        errClear();
        errSetLastError(SYS_ERR_MEMORY);
        return nullptr;
    }
    // A body that ends at once has already set state 2; that must stay.
    int expected = SYS_THREAD_CREATED;
    t->state.compare_exchange_strong(expected, SYS_THREAD_RUNNING);
    SYS_LOG(SYS_DBG_LEVEL_INFO, "[thread]", "thread created: \"%s\" (priority: %d)\n", t->name,
            priority);
    return t;
}

SYS_Thread_p SYS_ThreadSelf() {
    SYS_Sleep(25);
    unsigned long self = (unsigned long)pthread_self();
    {
        std::lock_guard<std::mutex> lock(s_listLock);
        for (SYS_List_t* node = s_list; node; node = node->next) {
            auto* t = (SYS_Thread_p)node->data;
            if (t->id == self) return t;
        }
    }
    SYS_DbgPrintf(0, "[thread] (%s:%d) !!! list is NULL\n", SYS_SourceName(__FILE__), __LINE__);
    exit(1);
}

int SYS_ThreadExit(SYS_Thread_p thread) {
    if (thread) return thread->stop || thread->state == SYS_THREAD_STOPPING ? 1 : 0;
    SYS_Thread_p self = SYS_ThreadSelf();
    self->stop = 0;
    self->state = SYS_THREAD_ENDED;
    SYS_LOG(SYS_DBG_LEVEL_INFO, "[thread]", "[SYS_ThreadExit] thread: '%s' state: %d\n", self->name,
            self->state.load());
    pthread_exit(nullptr);
}

int SYS_ThreadKill(SYS_Thread_p thread) {
    errClear();
    bool known;
    {
        std::lock_guard<std::mutex> lock(s_listLock);
        known = thread && InList(thread);
    }
    auto* impl = (ThreadImpl*)thread;
    // A record that is not in the list was never made here or is already
    // released; a thread cannot wait for itself to end.
    if (!known || pthread_equal(impl->pthread, pthread_self())) {
        errSetLastError(SYS_ERR_ARGUMENT);
        return -1;
    }
    SYS_LOG(SYS_DBG_LEVEL_INFO, "[thread]", "[SYS_ThreadKill] terminate thread: \"%s\"\n",
            thread->name);
    int state = thread->state;
    while (state != SYS_THREAD_ENDED &&
           !thread->state.compare_exchange_weak(state, SYS_THREAD_STOPPING)) {
    }
    thread->stop = 1;
    pthread_join(impl->pthread, nullptr);
    for (;;) {
        SYS_LOG(SYS_DBG_LEVEL_INFO, "[thread]", "[SYS_ThreadKill] thread: '%s' state: %d\n",
                thread->name, thread->state.load());
        if (thread->state == SYS_THREAD_ENDED) break;
        SYS_Sleep(100);
    }
    {
        std::lock_guard<std::mutex> lock(s_listLock);
        s_list = SYS_ListDelItem(s_list, thread);
    }
    FreeRecord(impl);
    errClear();
    return 0;
}
