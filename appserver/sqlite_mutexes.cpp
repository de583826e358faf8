/*
 * Supplies SQLite with a table of lock functions over pthread mutexes. MutexAlloc hands out either
 * a heap mutex or a slot of a fixed array, as SQLite's opaque pointer type, and the other
 * functions cast that pointer back to lock, try, unlock or free it.
 */
#include "appserver/sqlite_mutexes.h"

#include <pthread.h>
#include <soci/sqlite3/soci-sqlite3.h>

#include <array>
#include <new>

namespace appserver {

namespace {

using sqlite_api::sqlite3_mutex;

struct Mutex {
    pthread_mutex_t handle;
};

// A recursive mutex may be locked again by its holder and needs as many unlocks. The attributes
// are read only at initialisation, so they can be destroyed right after.
void Init(Mutex& m, bool recursive) {
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_settype(&attributes,
                              recursive ? PTHREAD_MUTEX_RECURSIVE : PTHREAD_MUTEX_ADAPTIVE_NP);
    pthread_mutex_init(&m.handle, &attributes);
    pthread_mutexattr_destroy(&attributes);
}

// SQLite's static mutexes (SQLITE_MUTEX_STATIC_MAIN and on): never freed, not recursive.
constexpr int firstStatic = SQLITE_MUTEX_STATIC_MAIN;
// Indexed by type less the first static one: type 2 takes slot 0, type 17 the last.
std::array<Mutex, 16> statics;

Mutex* Of(sqlite3_mutex* m) {
    return reinterpret_cast<Mutex*>(m);
}

int MutexInit() {
    // Runs once even when threads race here or SQLite starts again, since initialising a live
    // mutex twice is undefined.
    static const bool done = [] {
        for (Mutex& m : statics)
            Init(m, false);
        return true;
    }();
    return done ? SQLITE_OK : SQLITE_ERROR;
}

// The static mutexes stay initialised, because a later MutexInit will not set them up again.
int MutexEnd() {
    return SQLITE_OK;
}

sqlite3_mutex* MutexAlloc(int type) {
    if (type == SQLITE_MUTEX_FAST || type == SQLITE_MUTEX_RECURSIVE) {
        auto* m = new (std::nothrow) Mutex;
        if (m)
            Init(*m, type == SQLITE_MUTEX_RECURSIVE);
        // A failed allocation passes through as null.
        return reinterpret_cast<sqlite3_mutex*>(m);
    }
    const int index = type - firstStatic;
    if (index < 0 || index >= static_cast<int>(statics.size()))
        return nullptr; // SQLite then reports SQLITE_NOMEM for that lock
    return reinterpret_cast<sqlite3_mutex*>(&statics[static_cast<std::size_t>(index)]);
}

bool IsStatic(const Mutex* m) {
    return m >= statics.data() && m < statics.data() + statics.size();
}

void MutexFree(sqlite3_mutex* m) {
    Mutex* mutex = Of(m);
    // Static mutexes live in the array, not on the heap, so deleting one would be undefined.
    if (!mutex || IsStatic(mutex))
        return;
    pthread_mutex_destroy(&mutex->handle);
    delete mutex;
}

void MutexEnter(sqlite3_mutex* m) {
    pthread_mutex_lock(&Of(m)->handle);
}

int MutexTry(sqlite3_mutex* m) {
    return pthread_mutex_trylock(&Of(m)->handle) == 0 ? SQLITE_OK : SQLITE_BUSY;
}

void MutexLeave(sqlite3_mutex* m) {
    pthread_mutex_unlock(&Of(m)->handle);
}

// Only SQLite's debugging builds ask these, in assertions; as its own mutexes answer there
// when they cannot tell.
int MutexHeld(sqlite3_mutex*) {
    return 1;
}
int MutexNotHeld(sqlite3_mutex*) {
    return 1;
}

} // namespace

bool UseSpinningSqliteMutexes() {
    // Filled by position, in the member order of sqlite3_mutex_methods. Enter, leave and free
    // share a signature, so swapping them would still compile.
    static sqlite_api::sqlite3_mutex_methods methods = {MutexInit,  MutexEnd,   MutexAlloc,
                                                        MutexFree,  MutexEnter, MutexTry,
                                                        MutexLeave, MutexHeld,  MutexNotHeld};
    return sqlite_api::sqlite3_config(SQLITE_CONFIG_MUTEX, &methods) == SQLITE_OK;
}

} // namespace appserver
