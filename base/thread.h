// Named worker threads with a cooperative stop request, and mutexes.
#pragma once

#include <atomic>

typedef void (*SYS_Thread_proc)(void* argument);

// Thread record, owned by the thread list.
typedef struct SYS_Thread_s {
    void* handle;           // system thread (platform layer)
    std::atomic<int> stop;  // set to 1 by SYS_ThreadKill
    std::atomic<int> state; // 0 created, 1 running, 2 ended, 3 stop requested
    SYS_Thread_proc function;
    void* argument;
    char* name;
    std::atomic<unsigned long> id; // system thread id, stored by the thread itself
} SYS_Thread_t;
typedef SYS_Thread_t* SYS_Thread_p;

enum {
    SYS_THREAD_CREATED = 0,
    SYS_THREAD_RUNNING = 1,
    SYS_THREAD_ENDED = 2,
    SYS_THREAD_STOPPING = 3
};

typedef struct SYS_Mutex_s* SYS_Thread_Mutex_p;

// Thread support start-up (first step of SYS_BaseInit) and shut-down.
void SYS_ThreadInit();
void SYS_ThreadDone();

SYS_Thread_Mutex_p SYS_MutexCreate();
int SYS_MutexDestroy(SYS_Thread_Mutex_p m);
int SYS_MutexLock(SYS_Thread_Mutex_p m);
int SYS_MutexUnlock(SYS_Thread_Mutex_p m);

// Starts a thread; priority 0 normal, 1 above normal, 2 highest, -1 below normal.
SYS_Thread_p SYS_ThreadCreate(SYS_Thread_proc function, void* argument, int priority,
                              const char* name);
SYS_Thread_p SYS_ThreadSelf();
// With a record: 1 if it was asked to stop. With null: ends the calling thread.
int SYS_ThreadExit(SYS_Thread_p thread);
int SYS_ThreadKill(SYS_Thread_p thread);
