/*
 * Builds small SQLite files in a temporary folder, damages, locks or keys some of them, and checks
 * what the integrity check, the copy and the repair return and leave on disk. Fixtures are written
 * and read back through separate raw SQLite handles, closed before the call under test except
 * where a lock is the point. The tests that open a database configure the engine before their
 * first handle. In the cases here 0 means success, 3 a file that does not exist, 4 a source that
 * stayed locked, 2 a file the repair could not read, and -1 a failed check.
 */
#include "gem/database_maintenance.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "gem/engine.h"
#include "tests/support/capture_logger.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Opening creates the file when it is absent, so this both makes a fixture and changes one. The
// handle has no key, and the script may hold several statements.
void run(const std::string& path, const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

// Opens `path` keyed with `key` (none when empty) and answers the first
// column of `sql`'s rows joined by "|". A statement that fails answers what
// it read so far, or, with `errors`, "error: " and SQLite's message.
std::string keyedText(const std::string& path, const std::string& key, const char* sql, bool errors = true) {
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    // The key is applied before any statement, because opening alone does not read the file: a
    // wrong key shows up only when the statement is prepared or stepped.
    gem::applyKey(db, key);
    std::string out;
    sqlite3_stmt* q = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &q, nullptr);
    if (rc == SQLITE_OK) {
        while ((rc = sqlite3_step(q)) == SQLITE_ROW) {
            if (!out.empty()) out += "|";
            const auto* t = sqlite3_column_text(q, 0);
            out += t ? reinterpret_cast<const char*>(t) : "NULL";
        }
    }
    // The message is taken before finalize and close, while the handle still holds it. A statement
    // without rows ends in SQLITE_DONE and answers an empty string, which is how callers check
    // that a CREATE or INSERT worked.
    if (errors && rc != SQLITE_OK && rc != SQLITE_DONE) out = std::string("error: ") + sqlite3_errmsg(db);
    sqlite3_finalize(q);
    sqlite3_close(db);
    return out;
}

std::string text(const std::string& path, const char* sql) { return keyedText(path, "", sql, false); }

TEST(DatabaseMaintenanceTest, IntegrityCheckAnswersByState) {
    quenrak::test::TempDir dir;
    gem::configureEngine();
    const std::string missing = dir.file("missing.sqlite");
    EXPECT_EQ(gem::checkDatabaseIntegrity(missing), 3);
    // A plain sqlite3_open would create the missing file, so the check must notice its absence
    // without leaving one behind.
    EXPECT_FALSE(fs::exists(missing));

    const std::string good = dir.file("good.sqlite");
    run(good, "CREATE TABLE t (a); INSERT INTO t VALUES (1);");
    EXPECT_EQ(gem::checkDatabaseIntegrity(good), 0);

    const std::string garbage = dir.file("garbage.sqlite");
    // The repeated byte gives the file no SQLite header, so it exists but is not a database.
    std::ofstream(garbage, std::ios::binary) << std::string(8192, '\x5a');
    EXPECT_EQ(gem::checkDatabaseIntegrity(garbage), -1);
}

TEST(DatabaseMaintenanceTest, CopyReplacesTheDestination) {
    quenrak::test::TempDir dir;
    gem::configureEngine();
    const std::string source = dir.file("a.sqlite");
    const std::string destination = dir.file("b.sqlite");
    run(source, "CREATE TABLE t (a); INSERT INTO t VALUES ('copied');");
    // The destination starts with another table, so reading t from it later proves that its
    // content was replaced.
    run(destination, "CREATE TABLE old (x);");
    EXPECT_EQ(gem::copyDatabase(source, destination), 0);
    EXPECT_EQ(text(destination, "SELECT a FROM t"), "copied");
    EXPECT_EQ(gem::copyDatabase(dir.file("none.sqlite"), destination), 3);
}

TEST(DatabaseMaintenanceTest, ACopyFromALockedSourceGivesUpAndLeavesTheDestination) {
    quenrak::test::TempDir dir;
    gem::configureEngine();
    const std::string source = dir.file("a.sqlite");
    const std::string destination = dir.file("b.sqlite");
    run(source, "CREATE TABLE t (a); INSERT INTO t VALUES ('new');");
    run(destination, "CREATE TABLE old (x); INSERT INTO old VALUES ('kept');");
    sqlite3* writer = nullptr;
    ASSERT_EQ(sqlite3_open(source.c_str(), &writer), SQLITE_OK);
    // The open exclusive transaction keeps other connections from reading the source until the
    // COMMIT further down.
    ASSERT_EQ(sqlite3_exec(writer, "BEGIN EXCLUSIVE; INSERT INTO t VALUES ('pending');", nullptr, nullptr, nullptr),
              SQLITE_OK);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(gem::copyDatabase(source, destination), 4);
    // The copy may wait for the lock for a while, but has to give up within a bound instead of
    // blocking for good.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_EQ(text(destination, "SELECT x FROM old"), "kept");
    EXPECT_FALSE(std::filesystem::exists(destination + ".copying"));

    sqlite3_exec(writer, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(writer);
    EXPECT_EQ(gem::copyDatabase(source, destination), 0);
    // The row that was pending is committed by now, so the copy holds both 'new' and 'pending'.
    EXPECT_EQ(text(destination, "SELECT count(*) FROM t"), "2");
}

TEST(DatabaseMaintenanceTest, RepairRebuildsKeepsVersionAndLeavesNoClearTextBehind) {
    quenrak::test::TempDir dir;
    gem::configureEngine();
    const std::string path = dir.file("user.sqlite");
    // The values are ones a dump as SQL text can spoil: a comment marker inside a string, a
    // doubled quote, a blob with a zero byte and a NULL. The id in loose is no key, so SQLite
    // accepts 2 twice.
    run(path,
        "CREATE TABLE Mail (rid INTEGER PRIMARY KEY AUTOINCREMENT, subject TEXT, body BLOB);"
        "INSERT INTO Mail (subject, body) VALUES ('hello -- world', x'00ff'), ('it''s', NULL);"
        "CREATE TABLE loose (id INTEGER, v TEXT);"
        "INSERT INTO loose VALUES (1, 'a'), (2, 'b'), (2, 'dup'), (3, 'c');"
        "CREATE INDEX Mail_subject_idx ON Mail (subject);"
        "CREATE VIEW subjects AS SELECT subject FROM Mail;"
        "CREATE TRIGGER t AFTER INSERT ON loose BEGIN UPDATE Mail SET subject = subject; END;"
        "PRAGMA user_version = 5;");
    quenrak::test::ScopedCaptureLogger log;
    EXPECT_EQ(gem::dumpAndReloadDatabase(path, "kept"), 0);
    // Flushed so that the repair's messages have reached the capture before it is searched.
    quenrak::test::CaptureLogger::flush();
    EXPECT_TRUE(log->contains("duplicate rid detected 2"));
    EXPECT_FALSE(log->contains("dup'"));  // the row's values stay out of the log
    EXPECT_EQ(text(path, "PRAGMA user_version"), "5");
    // hex() gives an empty string for NULL as well as for an empty blob, so typeof() is what tells
    // them apart.
    EXPECT_EQ(text(path, "SELECT subject || ':' || typeof(body) || hex(body) FROM Mail ORDER BY rid"),
              "hello -- world:blob00FF|it's:null");
    EXPECT_EQ(text(path, "SELECT id || v FROM loose ORDER BY id"), "1a|2b|3c");  // the duplicate id is dropped
    EXPECT_EQ(text(path, "SELECT count(*) FROM subjects"), "2");
    // The counter has to survive the rebuild: at 2 the next new mail gets rid 3.
    EXPECT_EQ(text(path, "SELECT seq FROM sqlite_sequence WHERE name = 'Mail'"), "2");
    EXPECT_EQ(text(path, "SELECT name FROM sqlite_master WHERE type IN ('index','trigger','view') ORDER BY name"),
              "Mail_subject_idx|subjects|t");
    EXPECT_TRUE(fs::exists(dir.file("kept/user.sqlite")));
    for (const auto& entry : fs::directory_iterator(dir.path())) {
        const std::string name = entry.path().filename().string();
        // Searching from four characters before the end makes this a suffix test: "user.sql" is
        // searched from index 4 and matches, while "user.sqlite" is searched from 7, sees "lite"
        // and does not.
        EXPECT_EQ(name.find(".sql", name.size() >= 4 ? name.size() - 4 : 0), std::string::npos) << name;
        EXPECT_EQ(name.find("_backup.db"), std::string::npos) << name;
    }
    EXPECT_EQ(gem::dumpAndReloadDatabase(dir.file("none.sqlite")), 3);
}

TEST(DatabaseMaintenanceTest, RepairOfAnUnreadableFileChangesNothing) {
    quenrak::test::TempDir dir;
    gem::configureEngine();
    const std::string path = dir.file("noise.db");
    std::ofstream(path, std::ios::binary) << std::string(4096, '\x11');
    EXPECT_EQ(gem::dumpAndReloadDatabase(path, "kept"), 2);
    // A repair that reads nothing must leave the file's size as it was and make neither the kept
    // folder nor a backup.
    EXPECT_EQ(fs::file_size(path), 4096u);
    EXPECT_FALSE(fs::exists(dir.file("kept")));
    EXPECT_FALSE(fs::exists(dir.file("noise_backup.db")));
}

// A table whose tree was damaged so that both passes of the repair read
// some rows: its last leaf holds a copy of its first, and the leaf after the
// first is garbage. The forward pass reads the first leaf, then fails; the
// reverse pass reads the copy first, then everything back to the garbage.
TEST(DatabaseMaintenanceTest, RepairWritesARowSeenByBothPassesOnce) {
    quenrak::test::TempDir dir;
    gem::configureEngine();
    const std::string path = dir.file("user.sqlite");
    // With 512-byte pages and subjects of 100 digits about four rows fit on a leaf, so 60 rows
    // need some fifteen leaves under one interior root. The page size has to be set before the
    // first table is made.
    run(path,
        "PRAGMA page_size = 512;"
        "CREATE TABLE Mail (rid INTEGER PRIMARY KEY, subject TEXT);"
        "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 60) "
        "INSERT INTO Mail SELECT x, printf('%0100d', x) FROM c;");
    const int64_t root = std::stoll(text(path, "SELECT rootpage FROM sqlite_master WHERE name = 'Mail'"));

    constexpr size_t kPage = 512;
    std::vector<unsigned char> file;
    {
        std::ifstream in(path, std::ios::binary);
        file.assign(std::istreambuf_iterator<char>(in), {});
    }
    // SQLite numbers pages from 1, so page 3 starts at byte 1024.
    auto page = [&](uint32_t number) { return file.data() + (number - 1) * kPage; };
    // Integers in the file are big-endian: the bytes 01 02 give 258.
    auto be = [](const unsigned char* p, int n) {
        uint32_t v = 0;
        for (int i = 0; i < n; ++i) v = (v << 8) | p[i];
        return v;
    };
    const unsigned char* interior = page(static_cast<uint32_t>(root));
    ASSERT_EQ(interior[0], 0x05) << "the table's root is one interior page";
    const uint32_t cells = be(interior + 3, 2);
    // Three cells and the rightmost child make at least four leaves, so the first, second and last
    // are different pages.
    ASSERT_GE(cells, 3u);
    // The two-byte cell offsets start at byte 12 of the page, and each cell begins with its
    // child's page number. The rightmost child has no cell; its number stands at byte 8.
    const uint32_t first = be(interior + be(interior + 12, 2), 4);
    const uint32_t second = be(interior + be(interior + 14, 2), 4);
    const uint32_t last = be(interior + 8, 4);
    std::copy(page(first), page(first) + kPage, page(last));
    // 0xEE is not a valid page type, so a scan fails on reaching this leaf from either side.
    std::fill(page(second), page(second) + kPage, 0xEE);
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    }
    // Two rows fit within the first leaf, so the query stops before it reaches the garbage.
    const std::string firstRows = text(path, "SELECT group_concat(rid) FROM (SELECT rid FROM Mail LIMIT 2)");
    ASSERT_EQ(firstRows.substr(0, 2), "1,") << "the first leaf still reads";

    EXPECT_EQ(gem::dumpAndReloadDatabase(path, "kept"), 0);
    EXPECT_EQ(text(path, "PRAGMA integrity_check"), "ok");
    // Rid 1 stands on the first leaf and on its copy at the end, so both passes meet it.
    EXPECT_EQ(text(path, "SELECT count(*) FROM Mail WHERE rid = 1"), "1");
    EXPECT_EQ(text(path, "SELECT count(*) - count(DISTINCT rid) FROM Mail"), "0");
    // The forward pass alone would save just the first leaf's few rows, so a count above 20 shows
    // that the reverse pass added its own.
    EXPECT_GT(std::atoi(text(path, "SELECT count(*) FROM Mail").c_str()), 20) << "the rows past the damage are back";
}

// A user database is keyed: its check and its repair read it only with its
// own key, and the rebuilt file is keyed again, never left in the clear.
TEST(DatabaseMaintenanceTest, KeyedFileIsCheckedAndRebuiltOnlyWithItsKey) {
    quenrak::test::TempDir dir;
    gem::configureEngine();
    const std::string key = "0123456789abcdef";
    const std::string path = dir.file("user.sqlite");
    ASSERT_EQ(keyedText(path, key, "CREATE TABLE Mail (rid INTEGER PRIMARY KEY, subject TEXT)"), "");
    ASSERT_EQ(keyedText(path, key, "INSERT INTO Mail VALUES (1, 'secret subject')"), "");
    ASSERT_EQ(keyedText(path, key, "PRAGMA user_version = 7"), "");

    EXPECT_EQ(gem::checkDatabaseIntegrity(path, key), 0);
    EXPECT_EQ(gem::checkDatabaseIntegrity(path, "fedcba9876543210"), -1);
    EXPECT_EQ(gem::checkDatabaseIntegrity(path), -1);

    const auto size_before = fs::file_size(path);
    // A wrong key looks like an unreadable file to the repair, which must then change nothing.
    // This runs before the repair with the right key, so the original is still there to compare.
    EXPECT_EQ(gem::dumpAndReloadDatabase(path, "kept", "fedcba9876543210"), 2);
    EXPECT_EQ(fs::file_size(path), size_before);
    EXPECT_FALSE(fs::exists(dir.file("kept")));
    EXPECT_EQ(keyedText(path, key, "SELECT subject FROM Mail"), "secret subject");

    EXPECT_EQ(gem::dumpAndReloadDatabase(path, "kept", key), 0);
    EXPECT_EQ(keyedText(path, key, "SELECT subject FROM Mail"), "secret subject");
    EXPECT_EQ(keyedText(path, key, "PRAGMA user_version"), "7");
    EXPECT_EQ(gem::checkDatabaseIntegrity(path, key), 0);
    // rfind with position 0 matches only at the start, so this asks whether the answer begins with
    // "error: ".
    EXPECT_EQ(keyedText(path, "", "SELECT subject FROM Mail").rfind("error: ", 0), 0u) << "the rebuilt file is keyed";
    std::ifstream raw(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(raw)), {});
    // Searching the raw bytes also finds clear text left in pages that no query would return.
    EXPECT_EQ(bytes.find("secret subject"), std::string::npos);
}

TEST(DatabaseMaintenanceTest, VersionGateComparesFieldByField) {
    struct Case {
        const char* have;
        const char* need;
        int sign;
    };
    for (const Case& c : {Case{"3.8.11.1", "3.8.7", 1}, Case{"3.8.6", "3.8.7", -1}, Case{"3.8.7", "3.8.7", 0},
                          Case{"3.8", "3.8.7", -1}, Case{"3.40.1", "3.8.7", 1}}) {
        const int result = gem::compareVersions(c.have, c.need);
        // Only the sign is compared, so the function may return any size of number: 4 becomes 1 -
        // 0 = 1 and -4 becomes 0 - 1 = -1.
        EXPECT_EQ((result > 0) - (result < 0), c.sign) << c.have << " vs " << c.need;
    }
}

}  // namespace
