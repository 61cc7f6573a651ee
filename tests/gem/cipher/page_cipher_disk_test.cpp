// Watches every byte the cipher hands to the file system: a recording VFS is
// made the default before the program's first test runs, so the cipher,
// which wraps the default of its first registration (whichever test or
// start-up step makes it, in any order of the tests), wraps it, and every
// write of every file (database, WAL, journals, temporary files) passes
// through it on its way to the disk.
#include "gem/cipher/page_cipher.h"

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/gem/cipher/cipher_test_support.h"
#include "tests/support/temp_dir.h"

namespace {

using cipher_test::Db;
using cipher_test::exec;
using cipher_test::readFile;
using cipher_test::rows;

const std::string kMarker = "Confidential-Marker-7f3a";

struct Spy {
    std::mutex mutex;
    std::vector<std::string> leaks;  // "flags name" of files written with the marker
    int unnamed_opens = 0;
};
Spy g_spy;
sqlite3_vfs* g_unix = nullptr;
sqlite3_vfs g_spy_vfs;

struct SpyFile {
    sqlite3_file base;
    sqlite3_file* real;
    int flags;
    std::string name;
    // The real file's methods but the two watched; the file's own, since
    // files of every test are opened on many threads.
    sqlite3_io_methods methods;
};

sqlite3_file* realOf(sqlite3_file* f) { return reinterpret_cast<SpyFile*>(f)->real; }

int spyWrite(sqlite3_file* f, const void* buf, int n, sqlite3_int64 off) {
    const auto* b = static_cast<const char*>(buf);
    if (std::string_view(b, static_cast<std::size_t>(n)).find(kMarker) != std::string_view::npos) {
        auto* sf = reinterpret_cast<SpyFile*>(f);
        std::lock_guard<std::mutex> lock(g_spy.mutex);
        g_spy.leaks.push_back(std::to_string(sf->flags) + " " + sf->name);
    }
    return realOf(f)->pMethods->xWrite(realOf(f), buf, n, off);
}

int spyClose(sqlite3_file* f) {
    auto* sf = reinterpret_cast<SpyFile*>(f);
    const int rc = sf->real->pMethods->xClose(sf->real);
    sqlite3_free(sf->real);
    sf->name.~basic_string();
    return rc;
}

int spyOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* out) {
    auto* sf = reinterpret_cast<SpyFile*>(f);
    sf->base.pMethods = nullptr;
    sf->real = static_cast<sqlite3_file*>(sqlite3_malloc(g_unix->szOsFile));
    std::memset(sf->real, 0, static_cast<std::size_t>(g_unix->szOsFile));
    const int rc = g_unix->xOpen(g_unix, name, sf->real, flags, out);
    if (rc != SQLITE_OK) {
        sqlite3_free(sf->real);
        return rc;
    }
    new (&sf->name) std::string(name ? name : "");
    sf->flags = flags;
    if (name == nullptr) {
        std::lock_guard<std::mutex> lock(g_spy.mutex);
        ++g_spy.unnamed_opens;
    }
    // Forward every method of the real file, except the two we watch.
    sqlite3_io_methods& methods = sf->methods;
    methods = *sf->real->pMethods;
    methods.xWrite = spyWrite;
    methods.xClose = spyClose;
    methods.xRead = [](sqlite3_file* x, void* b, int n, sqlite3_int64 o) { return realOf(x)->pMethods->xRead(realOf(x), b, n, o); };
    methods.xTruncate = [](sqlite3_file* x, sqlite3_int64 s) { return realOf(x)->pMethods->xTruncate(realOf(x), s); };
    methods.xSync = [](sqlite3_file* x, int fl) { return realOf(x)->pMethods->xSync(realOf(x), fl); };
    methods.xFileSize = [](sqlite3_file* x, sqlite3_int64* s) { return realOf(x)->pMethods->xFileSize(realOf(x), s); };
    methods.xLock = [](sqlite3_file* x, int l) { return realOf(x)->pMethods->xLock(realOf(x), l); };
    methods.xUnlock = [](sqlite3_file* x, int l) { return realOf(x)->pMethods->xUnlock(realOf(x), l); };
    methods.xCheckReservedLock = [](sqlite3_file* x, int* r) { return realOf(x)->pMethods->xCheckReservedLock(realOf(x), r); };
    methods.xFileControl = [](sqlite3_file* x, int op, void* a) { return realOf(x)->pMethods->xFileControl(realOf(x), op, a); };
    methods.xSectorSize = [](sqlite3_file* x) { return realOf(x)->pMethods->xSectorSize(realOf(x)); };
    methods.xDeviceCharacteristics = [](sqlite3_file* x) { return realOf(x)->pMethods->xDeviceCharacteristics(realOf(x)); };
    methods.xShmMap = [](sqlite3_file* x, int r, int s, int e, void volatile** p) { return realOf(x)->pMethods->xShmMap(realOf(x), r, s, e, p); };
    methods.xShmLock = [](sqlite3_file* x, int o, int n, int fl) { return realOf(x)->pMethods->xShmLock(realOf(x), o, n, fl); };
    methods.xShmBarrier = [](sqlite3_file* x) { realOf(x)->pMethods->xShmBarrier(realOf(x)); };
    methods.xShmUnmap = [](sqlite3_file* x, int d) { return realOf(x)->pMethods->xShmUnmap(realOf(x), d); };
    methods.xFetch = [](sqlite3_file* x, sqlite3_int64 o, int n, void** p) { return realOf(x)->pMethods->xFetch(realOf(x), o, n, p); };
    methods.xUnfetch = [](sqlite3_file* x, sqlite3_int64 o, void* p) { return realOf(x)->pMethods->xUnfetch(realOf(x), o, p); };
    sf->base.pMethods = &sf->methods;
    return SQLITE_OK;
}

// Before main, so before anything registers the cipher: it registers once
// per process and then stays over the spy for every later test.
const bool g_spyInstalled = [] {
    g_unix = sqlite3_vfs_find("unix");
    if (!g_unix) return false;
    g_spy_vfs = *g_unix;
    g_spy_vfs.zName = "recording";
    g_spy_vfs.szOsFile = sizeof(SpyFile);
    g_spy_vfs.xOpen = spyOpen;
    return sqlite3_vfs_register(&g_spy_vfs, 1) == SQLITE_OK;
}();

void installSpy() {
    ASSERT_TRUE(g_spyInstalled);
    gem::registerPageCipher();
    ASSERT_STREQ(sqlite3_vfs_find(nullptr)->zName, gem::kPageCipherVfsName);
}

class DiskTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { installSpy(); }
    void SetUp() override {
        std::lock_guard<std::mutex> lock(g_spy.mutex);
        g_spy.leaks.clear();
        g_spy.unnamed_opens = 0;
    }
    std::vector<std::string> leaks() {
        std::lock_guard<std::mutex> lock(g_spy.mutex);
        return g_spy.leaks;
    }
    int unnamedOpens() {
        std::lock_guard<std::mutex> lock(g_spy.mutex);
        return g_spy.unnamed_opens;
    }
    quenrak::test::TempDir dir_;
};

// Inserts the marker 1,000 times in rows large enough to spill the cache,
// then runs what makes SQLite reach for temporary storage: a sort too big
// for memory, a temporary table, and statement journals.
void writeMarkers(sqlite3* db) {
    ASSERT_EQ(exec(db, "PRAGMA cache_size=20; CREATE TABLE t(id INTEGER PRIMARY KEY, v TEXT UNIQUE, w TEXT)"), SQLITE_OK);
    ASSERT_EQ(exec(db, "BEGIN"), SQLITE_OK);
    for (int i = 0; i < 1000; ++i) {
        const std::string sql = "INSERT INTO t(v, w) VALUES('" + kMarker + std::to_string(i) + "', printf('%.500c', 'x'))";
        ASSERT_EQ(exec(db, sql), SQLITE_OK);
    }
    ASSERT_EQ(exec(db, "COMMIT"), SQLITE_OK);
    ASSERT_EQ(exec(db, "SELECT v, w FROM t ORDER BY w || v DESC"), SQLITE_OK);
    ASSERT_EQ(exec(db, "CREATE TEMP TABLE tt AS SELECT v FROM t; SELECT count(*) FROM tt"), SQLITE_OK);
    // A multi-row UPDATE that fails half way needs a statement journal.
    ASSERT_EQ(exec(db, "BEGIN"), SQLITE_OK);
    EXPECT_EQ(exec(db, "UPDATE t SET v = CASE WHEN id = 900 THEN '" + kMarker + "950' ELSE v || '!' END"),
              SQLITE_CONSTRAINT);
    ASSERT_EQ(exec(db, "UPDATE t SET w = v || w"), SQLITE_OK);
    ASSERT_EQ(exec(db, "COMMIT"), SQLITE_OK);
}

TEST_F(DiskTest, MarkerNeverReachesTheDiskInAnyJournalMode) {
    for (const char* mode : {"wal", "persist", "truncate"}) {
        SCOPED_TRACE(mode);
        const std::string path = dir_.file(std::string(mode) + ".db");
        Db db(path);
        ASSERT_EQ(gem::sqlite3_key(db, "disk key", 8), SQLITE_OK);
        ASSERT_EQ(rows(db, std::string("PRAGMA journal_mode=") + mode), std::vector<std::string>{mode});
        ASSERT_EQ(exec(db, "PRAGMA wal_autocheckpoint=0"), SQLITE_OK);
        writeMarkers(db);
        EXPECT_EQ(rows(db, "SELECT count(*) FROM t WHERE v LIKE '" + kMarker + "%'"), std::vector<std::string>{"1000"});
        // The companions as they are before any checkpoint or cleanup.
        for (const char* suffix : {"", "-wal", "-journal"}) {
            EXPECT_FALSE(cipher_test::contains(readFile(path + suffix), kMarker)) << suffix;
        }
        if (std::string(mode) == "wal") {
            EXPECT_GT(readFile(path + "-wal").size(), 100000u);
        }
        if (std::string(mode) == "persist") {
            EXPECT_GT(readFile(path + "-journal").size(), 4096u);
        }
        db.close();
        EXPECT_FALSE(cipher_test::contains(readFile(path), kMarker));
        EXPECT_EQ(leaks(), std::vector<std::string>{});
        EXPECT_EQ(unnamedOpens(), 0) << "temporary files went to the disk";
    }
}

TEST_F(DiskTest, PlainDatabasesAreWrittenAsIs) {
    // The spy does see plain text when there is some: the check above means
    // something.
    const std::string path = dir_.file("plain.db");
    Db db(path);
    ASSERT_EQ(exec(db, "CREATE TABLE t(v); INSERT INTO t VALUES('" + kMarker + "')"), SQLITE_OK);
    db.close();
    EXPECT_EQ(leaks().size(), 1u);
    EXPECT_TRUE(cipher_test::contains(readFile(path), kMarker));
}

TEST_F(DiskTest, KeyedAttachedDatabaseKeepsTheMarkerOffTheDisk) {
    Db db(dir_.file("main.db"));  // the main database itself is plain
    ASSERT_EQ(gem::attachDatabase(db, dir_.file("aux.db"), "aux", "aux key", 7), SQLITE_OK);
    ASSERT_EQ(exec(db, "PRAGMA cache_size=20; PRAGMA aux.cache_size=20; CREATE TABLE aux.t(v)"), SQLITE_OK);
    ASSERT_EQ(exec(db, "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM c WHERE x<1000) "
                       "INSERT INTO aux.t SELECT '" + kMarker + "' || x || printf('%.300c', 'y') FROM c"),
              SQLITE_OK);
    ASSERT_EQ(exec(db, "SELECT v FROM aux.t ORDER BY substr(v, 30) || v"), SQLITE_OK);
    db.close();
    EXPECT_EQ(leaks(), std::vector<std::string>{});
    EXPECT_EQ(unnamedOpens(), 0);
}

}  // namespace
