// Commit failures, injected through a VFS that answers SQLITE_FULL to
// writes of the write-ahead log while armed.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <cstring>
#include <future>

#include "gem/engine.h"
#include "gem_test_support.h"

namespace {

using gemtest::Recorder;
using gemtest::TestDatabase;

std::atomic<bool> g_fail_wal_writes{false};
sqlite3_vfs* g_base = nullptr;

struct FaultFile {
    sqlite3_file base;
    sqlite3_file* real;
    bool wal;
};

sqlite3_file* real(sqlite3_file* f) { return reinterpret_cast<FaultFile*>(f)->real; }

int faultClose(sqlite3_file* f) { return real(f)->pMethods ? real(f)->pMethods->xClose(real(f)) : SQLITE_OK; }
int faultRead(sqlite3_file* f, void* p, int n, sqlite3_int64 o) { return real(f)->pMethods->xRead(real(f), p, n, o); }
int faultWrite(sqlite3_file* f, const void* p, int n, sqlite3_int64 o) {
    if (reinterpret_cast<FaultFile*>(f)->wal && g_fail_wal_writes.load()) return SQLITE_FULL;
    return real(f)->pMethods->xWrite(real(f), p, n, o);
}
int faultTruncate(sqlite3_file* f, sqlite3_int64 s) { return real(f)->pMethods->xTruncate(real(f), s); }
int faultSync(sqlite3_file* f, int flags) { return real(f)->pMethods->xSync(real(f), flags); }
int faultFileSize(sqlite3_file* f, sqlite3_int64* s) { return real(f)->pMethods->xFileSize(real(f), s); }
int faultLock(sqlite3_file* f, int l) { return real(f)->pMethods->xLock(real(f), l); }
int faultUnlock(sqlite3_file* f, int l) { return real(f)->pMethods->xUnlock(real(f), l); }
int faultCheck(sqlite3_file* f, int* r) { return real(f)->pMethods->xCheckReservedLock(real(f), r); }
int faultControl(sqlite3_file* f, int op, void* a) { return real(f)->pMethods->xFileControl(real(f), op, a); }
int faultSector(sqlite3_file* f) { return real(f)->pMethods->xSectorSize(real(f)); }
int faultDevice(sqlite3_file* f) { return real(f)->pMethods->xDeviceCharacteristics(real(f)); }
int faultShmMap(sqlite3_file* f, int i, int s, int e, void volatile** p) {
    return real(f)->pMethods->xShmMap(real(f), i, s, e, p);
}
int faultShmLock(sqlite3_file* f, int o, int n, int fl) { return real(f)->pMethods->xShmLock(real(f), o, n, fl); }
void faultShmBarrier(sqlite3_file* f) { real(f)->pMethods->xShmBarrier(real(f)); }
int faultShmUnmap(sqlite3_file* f, int d) { return real(f)->pMethods->xShmUnmap(real(f), d); }
int faultFetch(sqlite3_file*, sqlite3_int64, int, void** p) {
    *p = nullptr;  // no memory mapping through this layer
    return SQLITE_OK;
}
int faultUnfetch(sqlite3_file*, sqlite3_int64, void*) { return SQLITE_OK; }

const sqlite3_io_methods kFaultMethods = {3,           faultClose,    faultRead,       faultWrite,  faultTruncate,
                                          faultSync,   faultFileSize, faultLock,       faultUnlock, faultCheck,
                                          faultControl, faultSector,  faultDevice,     faultShmMap, faultShmLock,
                                          faultShmBarrier, faultShmUnmap, faultFetch,  faultUnfetch};

int faultOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* out) {
    auto* file = reinterpret_cast<FaultFile*>(f);
    file->real = reinterpret_cast<sqlite3_file*>(file + 1);
    file->wal = (flags & SQLITE_OPEN_WAL) != 0;
    std::memset(file->real, 0, static_cast<size_t>(g_base->szOsFile));
    const int rc = g_base->xOpen(g_base, name, file->real, flags, out);
    file->base.pMethods = file->real->pMethods ? &kFaultMethods : nullptr;
    return rc;
}
int faultDelete(sqlite3_vfs*, const char* n, int s) { return g_base->xDelete(g_base, n, s); }
int faultAccess(sqlite3_vfs*, const char* n, int f, int* r) { return g_base->xAccess(g_base, n, f, r); }
int faultFull(sqlite3_vfs*, const char* n, int s, char* o) { return g_base->xFullPathname(g_base, n, s, o); }
int faultRandom(sqlite3_vfs*, int n, char* o) { return g_base->xRandomness(g_base, n, o); }
int faultSleep(sqlite3_vfs*, int us) { return g_base->xSleep(g_base, us); }
int faultTime(sqlite3_vfs*, double* t) { return g_base->xCurrentTime(g_base, t); }
int faultError(sqlite3_vfs*, int n, char* o) { return g_base->xGetLastError(g_base, n, o); }
int faultTime64(sqlite3_vfs*, sqlite3_int64* t) { return g_base->xCurrentTimeInt64(g_base, t); }

sqlite3_vfs g_fault_vfs;

// Installs the fault VFS as the default, over whatever the layer installed.
void installFaultVfs() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    gem::configureEngine();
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

struct CommitFailureTest : ::testing::Test {
    static void SetUpTestSuite() { installFaultVfs(); }
    void SetUp() override {
        ASSERT_TRUE(db.exec("CREATE TABLE t (rid INTEGER PRIMARY KEY, v)"));
        db.drainNotices();
        db.context->addChangeResponder(recorder);
    }
    void TearDown() override { g_fail_wal_writes = false; }

    TestDatabase db;
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
};

TEST_F(CommitFailureTest, FailedCommitRollsBackReportsFailureAndAnnouncesNothing) {
    std::promise<gem::TransactionResult> reported;
    db.context->executeReadWrite2([&](const std::shared_ptr<gem::ReadWriteConnection>& c,
                                      gem::TransactionCompletion& completion) {
        c->query("INSERT INTO t VALUES (1, 'lost')")->execute();
        g_fail_wal_writes = true;
        completion = [&](const gem::TransactionResult& result) { reported.set_value(result); };
    });
    const gem::TransactionResult result = reported.get_future().get();
    g_fail_wal_writes = false;
    EXPECT_EQ(result.outcome, gem::TransactionOutcome::kCommitFailed);
    EXPECT_EQ(result.code & 0xff, SQLITE_FULL);
    db.drainNotices();
    EXPECT_TRUE(recorder->notices().empty());
    EXPECT_EQ(db.scalar("SELECT count(*) FROM t"), 0);

    // The next job starts a transaction of its own: its rollback does not
    // reach back, and its commit announces only its own row.
    auto next = db.context->executeReadWriteAndWait([](const std::shared_ptr<gem::ReadWriteConnection>& c) {
        c->query("INSERT INTO t VALUES (2, 'kept')")->execute();
    });
    EXPECT_TRUE(next.committed());
    db.drainNotices();
    EXPECT_EQ(recorder->notices(), (std::vector<std::pair<std::string, gem::RowIdSet>>{{"t", {2}}}));
    EXPECT_EQ(db.scalar("SELECT count(*) FROM t"), 1);
}

TEST_F(CommitFailureTest, FailedBeginDoesNotRunTheFunction) {
    // A foreign handle holding the write lock makes "begin" fail (busy).
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open_v2(db.path.c_str(), &other, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    bool ran = false;
    auto result = db.context->executeReadWriteAndWait([&](const std::shared_ptr<gem::ReadWriteConnection>&) {
        ran = true;
    });
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_EQ(result.outcome, gem::TransactionOutcome::kBeginFailed);
    EXPECT_EQ(result.code & 0xff, SQLITE_BUSY);
    EXPECT_FALSE(ran);
}

}  // namespace
