// A VFS that answers SQLITE_FULL to writes of the write-ahead log while
// armed, installed as the process default over the layer's own: commits
// fail on demand. For tests of failed commits. It also counts the flushes
// of the write-ahead log to the disk.
#pragma once

#include <sqlite3.h>

#include <atomic>
#include <cstring>

#include "gem/engine.h"

namespace gemtest {

inline std::atomic<bool> g_fail_wal_writes{false};
inline std::atomic<int> g_wal_syncs{0};
inline sqlite3_vfs* g_base = nullptr;

struct FaultFile {
    sqlite3_file base;
    sqlite3_file* real;
    bool wal;
};

inline sqlite3_file* real(sqlite3_file* f) { return reinterpret_cast<FaultFile*>(f)->real; }

inline int faultClose(sqlite3_file* f) { return real(f)->pMethods ? real(f)->pMethods->xClose(real(f)) : SQLITE_OK; }
inline int faultRead(sqlite3_file* f, void* p, int n, sqlite3_int64 o) { return real(f)->pMethods->xRead(real(f), p, n, o); }
inline int faultWrite(sqlite3_file* f, const void* p, int n, sqlite3_int64 o) {
    if (reinterpret_cast<FaultFile*>(f)->wal && g_fail_wal_writes.load()) return SQLITE_FULL;
    return real(f)->pMethods->xWrite(real(f), p, n, o);
}
inline int faultTruncate(sqlite3_file* f, sqlite3_int64 s) { return real(f)->pMethods->xTruncate(real(f), s); }
inline int faultSync(sqlite3_file* f, int flags) {
    if (reinterpret_cast<FaultFile*>(f)->wal) ++g_wal_syncs;
    return real(f)->pMethods->xSync(real(f), flags);
}
inline int faultFileSize(sqlite3_file* f, sqlite3_int64* s) { return real(f)->pMethods->xFileSize(real(f), s); }
inline int faultLock(sqlite3_file* f, int l) { return real(f)->pMethods->xLock(real(f), l); }
inline int faultUnlock(sqlite3_file* f, int l) { return real(f)->pMethods->xUnlock(real(f), l); }
inline int faultCheck(sqlite3_file* f, int* r) { return real(f)->pMethods->xCheckReservedLock(real(f), r); }
inline int faultControl(sqlite3_file* f, int op, void* a) { return real(f)->pMethods->xFileControl(real(f), op, a); }
inline int faultSector(sqlite3_file* f) { return real(f)->pMethods->xSectorSize(real(f)); }
inline int faultDevice(sqlite3_file* f) { return real(f)->pMethods->xDeviceCharacteristics(real(f)); }
inline int faultShmMap(sqlite3_file* f, int i, int s, int e, void volatile** p) {
    return real(f)->pMethods->xShmMap(real(f), i, s, e, p);
}
inline int faultShmLock(sqlite3_file* f, int o, int n, int fl) { return real(f)->pMethods->xShmLock(real(f), o, n, fl); }
inline void faultShmBarrier(sqlite3_file* f) { real(f)->pMethods->xShmBarrier(real(f)); }
inline int faultShmUnmap(sqlite3_file* f, int d) { return real(f)->pMethods->xShmUnmap(real(f), d); }
inline int faultFetch(sqlite3_file*, sqlite3_int64, int, void** p) {
    *p = nullptr;  // no memory mapping through this layer
    return SQLITE_OK;
}
inline int faultUnfetch(sqlite3_file*, sqlite3_int64, void*) { return SQLITE_OK; }

inline const sqlite3_io_methods kFaultMethods = {3,           faultClose,    faultRead,       faultWrite,  faultTruncate,
                                          faultSync,   faultFileSize, faultLock,       faultUnlock, faultCheck,
                                          faultControl, faultSector,  faultDevice,     faultShmMap, faultShmLock,
                                          faultShmBarrier, faultShmUnmap, faultFetch,  faultUnfetch};

inline int faultOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* out) {
    auto* file = reinterpret_cast<FaultFile*>(f);
    file->real = reinterpret_cast<sqlite3_file*>(file + 1);
    file->wal = (flags & SQLITE_OPEN_WAL) != 0;
    std::memset(file->real, 0, static_cast<size_t>(g_base->szOsFile));
    const int rc = g_base->xOpen(g_base, name, file->real, flags, out);
    file->base.pMethods = file->real->pMethods ? &kFaultMethods : nullptr;
    return rc;
}
inline int faultDelete(sqlite3_vfs*, const char* n, int s) { return g_base->xDelete(g_base, n, s); }
inline int faultAccess(sqlite3_vfs*, const char* n, int f, int* r) { return g_base->xAccess(g_base, n, f, r); }
inline int faultFull(sqlite3_vfs*, const char* n, int s, char* o) { return g_base->xFullPathname(g_base, n, s, o); }
inline int faultRandom(sqlite3_vfs*, int n, char* o) { return g_base->xRandomness(g_base, n, o); }
inline int faultSleep(sqlite3_vfs*, int us) { return g_base->xSleep(g_base, us); }
inline int faultTime(sqlite3_vfs*, double* t) { return g_base->xCurrentTime(g_base, t); }
inline int faultError(sqlite3_vfs*, int n, char* o) { return g_base->xGetLastError(g_base, n, o); }
inline int faultTime64(sqlite3_vfs*, sqlite3_int64* t) { return g_base->xCurrentTimeInt64(g_base, t); }

inline sqlite3_vfs g_fault_vfs;

// Installs the fault VFS as the default, over whatever the layer installed.
// Each suite that installs it removes it again (removeFaultVfs), so the
// program's other tests, run in the same process, open their databases
// through the layer's own VFS as the program does.
inline void installFaultVfs() {
    gem::configureEngine();
    if (sqlite3_vfs_find("gem-test-fault")) return;
    g_base = sqlite3_vfs_find(nullptr);
    g_fault_vfs = sqlite3_vfs{};
    g_fault_vfs.iVersion = 2;
    g_fault_vfs.szOsFile = static_cast<int>(sizeof(FaultFile)) + g_base->szOsFile;
    g_fault_vfs.mxPathname = g_base->mxPathname;
    g_fault_vfs.zName = "gem-test-fault";
    g_fault_vfs.xOpen = faultOpen;
    g_fault_vfs.xDelete = faultDelete;
    g_fault_vfs.xAccess = faultAccess;
    g_fault_vfs.xFullPathname = faultFull;
    g_fault_vfs.xRandomness = faultRandom;
    g_fault_vfs.xSleep = faultSleep;
    g_fault_vfs.xCurrentTime = faultTime;
    g_fault_vfs.xGetLastError = faultError;
    g_fault_vfs.xCurrentTimeInt64 = faultTime64;
    sqlite3_vfs_register(&g_fault_vfs, 1);
}

// Puts back the default the fault VFS was installed over.
inline void removeFaultVfs() {
    if (!sqlite3_vfs_find("gem-test-fault")) return;
    sqlite3_vfs_unregister(&g_fault_vfs);
    sqlite3_vfs_register(g_base, 1);
    g_fail_wal_writes = false;
}

}  // namespace gemtest
