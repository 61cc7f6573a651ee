/*
 * Drives the page cipher through real SQLite connections on files in a temporary folder, then
 * looks at the bytes on disk, reopens the files with other keys, or decodes them with the
 * OpenSSL-based helpers. The cipher's VFS is registered before the first test, and a connection
 * that names no VFS goes through it, while one that names "unix" goes past it. A key is set right
 * after opening and before the first statement, and a wrong one shows only when a statement reads
 * the file.
 */
#include "gem/cipher/page_cipher.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/gem/cipher/cipher_test_support.h"
#include "tests/support/temp_dir.h"

namespace {

using cipher_test::Bytes;
using cipher_test::Db;
using cipher_test::exec;
using cipher_test::readFile;
using cipher_test::rows;

// These 13 bytes are fewer than the 16 of an AES key, so the tests that use this key also depend
// on the last three bytes being filled in with gem::kKeyFillByte.
const std::string kPageCipherKey = "correct horse";

class PageCipherTest : public ::testing::Test {
protected:
    // Has to come before any Db is opened, since a Db without a VFS name takes whatever default
    // SQLite has at that moment.
    static void SetUpTestSuite() { gem::registerPageCipher(); }

    // A keyed (or plain, for an empty key) database with a few hundred rows
    // spread over many pages, in rollback-journal mode.
    void build(const std::string& path, const std::string& key, int rows_count = 400) {
        // The connection closes when build returns, so callers find a finished file. A failed
        // ASSERT in here ends build, not the test that called it.
        Db db(path);
        ASSERT_EQ(db.openResult(), SQLITE_OK);
        ASSERT_EQ(gem::sqlite3_key(db, key.data(), static_cast<int>(key.size())), SQLITE_OK);
        ASSERT_EQ(exec(db, "CREATE TABLE mail(rid INTEGER PRIMARY KEY, subject TEXT, body BLOB);"
                           "CREATE INDEX mail_subject_idx ON mail(subject);"),
                  SQLITE_OK);
        // 400 rows with 300 random bytes each come to at least 120,000 bytes, about 30 pages of
        // 4096. The random bodies differ from build to build, so a test that compares rows must
        // take its expected ones from the same file.
        ASSERT_EQ(exec(db, "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM c WHERE x<" +
                               std::to_string(rows_count) +
                               ") INSERT INTO mail SELECT x, 'subject ' || x, randomblob(300) FROM c"),
                  SQLITE_OK);
    }

    // Returns the first result that is not SQLITE_OK from opening, keying or a first query. The
    // query is needed because sqlite3_key accepts a wrong key without complaint. SQLITE_ERROR
    // means that the file could be read but has no table "mail"; out is filled only on success.
    static int openWith(const std::string& path, const std::string& key, std::vector<std::string>* out = nullptr) {
        Db db(path);
        if (db.openResult() != SQLITE_OK) return db.openResult();
        int rc = gem::sqlite3_key(db, key.data(), static_cast<int>(key.size()));
        if (rc != SQLITE_OK) return rc;
        rc = exec(db, "SELECT count(*) FROM mail");
        // The body goes through hex() because rows() builds C strings, and a random blob may hold
        // a zero byte that would cut it short.
        if (rc == SQLITE_OK && out != nullptr) *out = rows(db, "SELECT rid, subject, hex(body) FROM mail ORDER BY rid");
        return rc;
    }

    quenrak::test::TempDir dir_;
};

TEST_F(PageCipherTest, PageOneKeepsOnlyTheHeaderFieldsInTheClear) {
    const std::string path = dir_.file("a.db");
    build(path, kPageCipherKey);
    const Bytes file = readFile(path);
    ASSERT_GE(file.size(), 4096u * 10);
    // Compares 15 characters because the sixteenth byte of SQLite's magic is the terminating zero.
    EXPECT_NE(std::string(file.begin(), file.begin() + 15), "SQLite format 3");
    EXPECT_EQ(file[16], 0x10);  // 4096, big-endian
    EXPECT_EQ(file[17], 0x00);
    EXPECT_EQ(file[20], 0);  // no reserved bytes
    // Bytes 21 to 23 hold the payload fractions, which the SQLite format fixes at 64, 32 and 32.
    // The test decoder also relies on the clear fields: it takes the page size from bytes 16 and
    // 17 before it decrypts anything.
    EXPECT_EQ(file[21], 64);
    EXPECT_EQ(file[22], 32);
    EXPECT_EQ(file[23], 32);
    // In a plain file both strings would be found: the first in the rows and the index, the second
    // in the schema table that starts on page 1.
    EXPECT_FALSE(cipher_test::contains(file, "subject 1"));
    EXPECT_FALSE(cipher_test::contains(file, "CREATE TABLE"));
}

TEST_F(PageCipherTest, IndependentDecoderYieldsAFileStockSqliteReads) {
    const std::string path = dir_.file("a.db");
    build(path, kPageCipherKey);
    std::vector<std::string> expected;
    ASSERT_EQ(openWith(path, kPageCipherKey, &expected), SQLITE_OK);
    ASSERT_EQ(expected.size(), 400u);

    const Bytes plain = cipher_test::decodeDatabase(readFile(path), cipher_test::aesKey(kPageCipherKey, gem::kKeyFillByte));
    const std::string plain_path = dir_.file("plain.db");
    cipher_test::writeFile(plain_path, plain);
    // Naming "unix" keeps the cipher out of this connection, so only a correctly decoded file can
    // be read. The integrity check covers the structure of the database but not the contents of
    // the blobs, hence the row comparison after it.
    Db stock(plain_path, "unix", SQLITE_OPEN_READONLY);
    ASSERT_EQ(stock.openResult(), SQLITE_OK);
    EXPECT_EQ(rows(stock, "PRAGMA integrity_check"), std::vector<std::string>{"ok"});
    EXPECT_EQ(rows(stock, "SELECT rid, subject, hex(body) FROM mail ORDER BY rid"), expected);
}

TEST_F(PageCipherTest, KeysDecideWhetherTheFileOpens) {
    const std::string path = dir_.file("a.db");
    build(path, kPageCipherKey);
    const struct {
        const char* name;
        std::string key;
        int expected;
    } cases[] = {
        {"same key", kPageCipherKey, SQLITE_OK},
        {"same first 16 bytes", std::string("0123456789abcdef-one"), SQLITE_NOTADB},
        {"other key", "correct horsf", SQLITE_NOTADB},
        {"key cut short", "correct hors", SQLITE_NOTADB},
        {"no key", "", SQLITE_NOTADB},
    };
    // The key cut short has 12 bytes, so its 13th AES key byte is the fill byte where the right
    // key has 'e'. One differing byte is enough to make page 1 unreadable.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(openWith(path, c.key), c.expected);
    }

    const std::string long_path = dir_.file("long.db");
    build(long_path, "0123456789abcdef-one");
    // Only the first 16 bytes count: "-one" and "-two" come after them, so both keys open the
    // file. The next key changes the 16th byte, 'f' to 'F', and fails.
    EXPECT_EQ(openWith(long_path, "0123456789abcdef-two"), SQLITE_OK);
    EXPECT_EQ(openWith(long_path, "0123456789abcdeF-one"), SQLITE_NOTADB);
}

TEST_F(PageCipherTest, WrongKeyReportsNotADatabase) {
    const std::string path = dir_.file("a.db");
    build(path, kPageCipherKey);
    Db db(path);
    ASSERT_EQ(gem::sqlite3_key(db, "wrong", 5), SQLITE_OK);  // shows only at the first read
    // The statement has to read the schema, which forces page 1 to be decrypted, yet it would
    // change nothing if the key were right. The error code and message are read straight
    // afterwards because they describe the connection's latest call.
    EXPECT_EQ(exec(db, "DROP TABLE IF EXISTS non_exist_table"), SQLITE_NOTADB);
    EXPECT_EQ(sqlite3_errcode(db), SQLITE_NOTADB);
    EXPECT_FALSE(std::string(sqlite3_errmsg(db)).empty());
    EXPECT_TRUE(gem::keyRejected(db));
}

TEST_F(PageCipherTest, KeyRejectionTellsAWrongKeyFromADamagedFile) {
    const std::string path = dir_.file("a.db");
    build(path, kPageCipherKey);
    const std::string plain_path = dir_.file("plain.db");
    build(plain_path, "");
    const std::string junk_path = dir_.file("junk.db");
    // Bytes 16 and 17 become 0x5a5a, which is 23130 as a page size. SQLite needs a power of two
    // there, and an encrypted file keeps this field in the clear, so the junk is not a database
    // under any key.
    cipher_test::writeFile(junk_path, Bytes(8192, 0x5a));
    const struct {
        const char* name;
        std::string path;
        std::string key;
        int rc;
        bool rejected;
    } cases[] = {
        {"right key", path, kPageCipherKey, SQLITE_OK, false},
        {"wrong key", path, "wrong", SQLITE_NOTADB, true},
        {"no key for an encrypted file", path, "", SQLITE_NOTADB, true},
        {"key for a plain file", plain_path, kPageCipherKey, SQLITE_NOTADB, true},
        {"junk with a key", junk_path, kPageCipherKey, SQLITE_NOTADB, false},
        {"junk without a key", junk_path, "", SQLITE_NOTADB, false},
    };
    // The result code alone cannot tell these cases apart, as a wrong key and junk both give
    // SQLITE_NOTADB. keyRejected is asked after the failed statement and is true only where
    // another key, or none, would open the file.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Db db(c.path);
        ASSERT_EQ(gem::sqlite3_key(db, c.key.data(), static_cast<int>(c.key.size())), SQLITE_OK);
        EXPECT_EQ(exec(db, "DROP TABLE IF EXISTS non_exist_table"), c.rc);
        EXPECT_EQ(gem::keyRejected(db), c.rejected);
    }
}

TEST_F(PageCipherTest, PlainFileOpenedWithAKeyIsNotADatabase) {
    const std::string path = dir_.file("plain.db");
    build(path, "");
    const Bytes file = readFile(path);
    EXPECT_EQ(std::string(file.begin(), file.begin() + 15), "SQLite format 3");
    EXPECT_EQ(openWith(path, kPageCipherKey), SQLITE_NOTADB);
    // Opening the file again without a key also shows that the failed attempt with a key left it
    // unchanged.
    EXPECT_EQ(openWith(path, ""), SQLITE_OK);
}

TEST_F(PageCipherTest, ShortKeyEqualsKeyPaddedWithTheFillByte) {
    const std::string short_path = dir_.file("short.db");
    const std::string padded_path = dir_.file("padded.db");
    const std::string other_path = dir_.file("other.db");
    std::string padded = "k3y";
    // Three characters and 13 fill bytes make exactly 16, so this key needs no filling. The third
    // key differs from it from the fourth byte on, with \x01 in place of the fill byte.
    padded.append(13, static_cast<char>(gem::kKeyFillByte));
    // randomblob() would differ between the files: fixed contents only.
    for (const auto& [path, key] : {std::pair{short_path, std::string("k3y")}, std::pair{padded_path, padded},
                                    std::pair{other_path, std::string("k3y") + '\x01'}}) {
        Db db(path);
        ASSERT_EQ(gem::sqlite3_key(db, key.data(), static_cast<int>(key.size())), SQLITE_OK);
        ASSERT_EQ(exec(db, "CREATE TABLE t(a, b); WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM c "
                           "WHERE x<500) INSERT INTO t SELECT x, printf('%0100d', x) FROM c"),
                  SQLITE_OK);
    }
    const Bytes a = readFile(short_path);
    // 500 rows of 100 digits are over 50,000 bytes, well above five pages. The comparison below
    // therefore covers many pages after page 1, and it can hold only if the same key and the same
    // contents give the same bytes in every file.
    EXPECT_GT(a.size(), 4096u * 5);
    EXPECT_EQ(a, readFile(padded_path));
    EXPECT_NE(a, readFile(other_path));
}

TEST_F(PageCipherTest, EmptyKeyLeavesTheFileInTheClear) {
    const std::string path = dir_.file("a.db");
    Db db(path);
    EXPECT_EQ(gem::sqlite3_key(db, "", 0), SQLITE_OK);
    // A null pointer counts as an empty key whatever length comes with it.
    EXPECT_EQ(gem::sqlite3_key(db, nullptr, 5), SQLITE_OK);
    EXPECT_FALSE(gem::isKeyed(db));
    ASSERT_EQ(exec(db, "CREATE TABLE t(a); INSERT INTO t VALUES('visible text')"), SQLITE_OK);
    db.close();
    EXPECT_TRUE(cipher_test::contains(readFile(path), "visible text"));
}

TEST_F(PageCipherTest, KeyingReportsWhatCannotBeKeyed) {
    Db memory(":memory:");
    EXPECT_EQ(gem::sqlite3_key(memory, "k", 1), SQLITE_OK);  // nothing on disk to encrypt
    EXPECT_FALSE(gem::isKeyed(memory));

    const std::string path = dir_.file("a.db");
    Db db(path);
    // An unknown database name gives SQLITE_ERROR and a null handle gives SQLITE_MISUSE. Neither
    // spoils db, which is keyed successfully further down.
    EXPECT_EQ(gem::sqlite3_key_v2(db, "nosuchdb", "k", 1), SQLITE_ERROR);
    EXPECT_EQ(gem::sqlite3_key(nullptr, "k", 1), SQLITE_MISUSE);

    // A handle that bypasses the cipher must not pretend to be encrypted.
    Db bypass(dir_.file("b.db"), "unix");
    // Unlike the in-memory database, this one does have a file that would stay readable, so keying
    // it is an error and not a silent success.
    EXPECT_EQ(gem::sqlite3_key(bypass, "k", 1), SQLITE_MISUSE);
    EXPECT_FALSE(gem::isKeyed(bypass));

    EXPECT_EQ(gem::sqlite3_key(db, "k", 1), SQLITE_OK);
    EXPECT_TRUE(gem::isKeyed(db));
    EXPECT_TRUE(gem::isKeyed(db, "main"));
}

TEST_F(PageCipherTest, WalModeKeepsFramesEncryptedAndRecovers) {
    const std::string path = dir_.file("wal.db");
    Db db(path);
    ASSERT_EQ(gem::sqlite3_key(db, kPageCipherKey.data(), static_cast<int>(kPageCipherKey.size())), SQLITE_OK);
    ASSERT_EQ(rows(db, "PRAGMA journal_mode=WAL"), std::vector<std::string>{"wal"});
    ASSERT_EQ(exec(db, "PRAGMA wal_autocheckpoint=0; CREATE TABLE t(a); WITH RECURSIVE c(x) AS (SELECT 1 UNION "
                       "ALL SELECT x+1 FROM c WHERE x<300) INSERT INTO t SELECT 'wal row ' || x FROM c"),
              SQLITE_OK);
    // A second connection reads the frames written by the first.
    Db reader(path);
    // A key belongs to one connection, so the second one has to set it too, even within the same
    // process.
    ASSERT_EQ(gem::sqlite3_key(reader, kPageCipherKey.data(), static_cast<int>(kPageCipherKey.size())), SQLITE_OK);
    EXPECT_EQ(rows(reader, "SELECT count(*) FROM t"), std::vector<std::string>{"300"});
    reader.close();
    EXPECT_FALSE(cipher_test::contains(readFile(path + "-wal"), "wal row"));
    EXPECT_GT(readFile(path + "-wal").size(), 4096u);
    // Copies the frames into the database file and cuts the log to zero length. Automatic
    // checkpoints were off until now, so the checks above saw all the frames still in the log.
    ASSERT_EQ(exec(db, "PRAGMA wal_checkpoint(TRUNCATE)"), SQLITE_OK);
    EXPECT_EQ(rows(db, "PRAGMA integrity_check"), std::vector<std::string>{"ok"});
    db.close();
    EXPECT_FALSE(cipher_test::contains(readFile(path), "wal row"));
    EXPECT_EQ(openWith(path, kPageCipherKey), SQLITE_ERROR);  // no table "mail": the file itself opens
}

// The cipher's buffers follow the page size in use: the smallest and the
// largest pages, in the log and in the file, and a file whose pages grow
// under an open handle.
TEST_F(PageCipherTest, EveryPageSizeReadsBackWhatWasWritten) {
    const std::string fill = "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM c WHERE x<400) "
                             "INSERT INTO t SELECT x, 'sized row ' || x || ' ' || hex(randomblob(200)) FROM c";
    // How many rows, and the last one's start.
    const std::string probe = "SELECT count(*), (SELECT substr(b, 1, 13) FROM t WHERE a = 400) FROM t";
    // The probe takes 13 characters, exactly the length of "sized row 400", and so leaves out the
    // random part of the row.
    const std::vector<std::string> expected = {"400|sized row 400"};
    auto checkFile = [&](const std::string& path, int page_size) {
        EXPECT_FALSE(cipher_test::contains(readFile(path), "sized row"));
        Db db(path);
        ASSERT_EQ(gem::sqlite3_key(db, kPageCipherKey.data(), static_cast<int>(kPageCipherKey.size())), SQLITE_OK);
        EXPECT_EQ(rows(db, "PRAGMA page_size"), std::vector<std::string>{std::to_string(page_size)});
        EXPECT_EQ(rows(db, probe), expected);
        EXPECT_EQ(rows(db, "PRAGMA integrity_check"), std::vector<std::string>{"ok"});
    };
    // 65536 does not fit the header's two-byte page size field and is stored there as 1, a case
    // that pageSizeOf in the test helpers handles as well.
    for (const int page_size : {512, 65536}) {
        SCOPED_TRACE(page_size);
        const std::string path = dir_.file("wal-" + std::to_string(page_size) + ".db");
        {
            Db db(path);
            ASSERT_EQ(gem::sqlite3_key(db, kPageCipherKey.data(), static_cast<int>(kPageCipherKey.size())), SQLITE_OK);
            // The size must be chosen while the database is still empty and before WAL mode is
            // entered; SQLite does not change the page size of a database in WAL mode.
            ASSERT_EQ(exec(db, "PRAGMA page_size=" + std::to_string(page_size)), SQLITE_OK);
            ASSERT_EQ(rows(db, "PRAGMA journal_mode=WAL"), std::vector<std::string>{"wal"});
            ASSERT_EQ(exec(db, "PRAGMA wal_autocheckpoint=0; CREATE TABLE t(a INTEGER PRIMARY KEY, b)"), SQLITE_OK);
            ASSERT_EQ(exec(db, fill), SQLITE_OK);
            Db reader(path);
            ASSERT_EQ(gem::sqlite3_key(reader, kPageCipherKey.data(), static_cast<int>(kPageCipherKey.size())),
                      SQLITE_OK);
            EXPECT_EQ(rows(reader, probe), expected);
            EXPECT_FALSE(cipher_test::contains(readFile(path + "-wal"), "sized row"));
            ASSERT_EQ(exec(db, "PRAGMA wal_checkpoint(TRUNCATE)"), SQLITE_OK);
        }
        // Both connections are closed by now and the log has been checkpointed, so the rows must
        // come from the database file alone.
        checkFile(path, page_size);
    }
    // Rollback journal: 4 KiB pages, then 64 KiB ones by a vacuum through
    // the same handle.
    const std::string path = dir_.file("grown.db");
    {
        Db db(path);
        ASSERT_EQ(gem::sqlite3_key(db, kPageCipherKey.data(), static_cast<int>(kPageCipherKey.size())), SQLITE_OK);
        ASSERT_EQ(exec(db, "CREATE TABLE t(a INTEGER PRIMARY KEY, b)"), SQLITE_OK);
        ASSERT_EQ(exec(db, fill), SQLITE_OK);
        ASSERT_EQ(rows(db, "PRAGMA page_size"), std::vector<std::string>{"4096"});
        // On a database that already has pages the new size takes effect only at the VACUUM, which
        // rewrites the whole file. The rows must then read back through the handle that had been
        // using 4096-byte pages.
        ASSERT_EQ(exec(db, "PRAGMA page_size=65536; VACUUM"), SQLITE_OK);
        EXPECT_EQ(rows(db, probe), expected);
        // Writes large pages through the handle that began with small ones. 400 % 7 is 1, so row
        // 400 is among those changed; its new text still starts with "sized row 400", and the
        // probe's expected result stays valid.
        ASSERT_EQ(exec(db, "UPDATE t SET b = 'sized row ' || a || ' again' WHERE a % 7 = 1"), SQLITE_OK);
    }
    checkFile(path, 65536);
}

TEST_F(PageCipherTest, RekeyRewritesTheFileUnderTheNewKey) {
    const std::string path = dir_.file("a.db");
    build(path, kPageCipherKey);
    std::vector<std::string> expected;
    ASSERT_EQ(openWith(path, kPageCipherKey, &expected), SQLITE_OK);

    // The two turns share one file and depend on their order: the first goes from kPageCipherKey
    // to "first new key" with a rollback journal, and the second starts from that key and goes on
    // to "second new key" in WAL mode.
    for (const char* mode : {"delete", "wal"}) {
        SCOPED_TRACE(mode);
        const std::string old_key = std::string(mode) == "delete" ? kPageCipherKey : "first new key";
        const std::string new_key = std::string(mode) == "delete" ? "first new key" : "second new key";
        Db db(path);
        ASSERT_EQ(gem::sqlite3_key(db, old_key.data(), static_cast<int>(old_key.size())), SQLITE_OK);
        ASSERT_EQ(rows(db, std::string("PRAGMA journal_mode=") + mode), std::vector<std::string>{mode});
        ASSERT_EQ(gem::sqlite3_rekey(db, new_key.data(), static_cast<int>(new_key.size())), SQLITE_OK);
        // The same handle goes on working, on the new file.
        EXPECT_EQ(rows(db, "PRAGMA journal_mode"), std::vector<std::string>{mode});
        // Row 100000 lies outside the 400 built rows and is deleted again at once, so the file can
        // still be compared with the rows read before the first rekey.
        ASSERT_EQ(exec(db, "INSERT INTO mail VALUES(100000, 'after rekey', x'00')"), SQLITE_OK);
        ASSERT_EQ(exec(db, "DELETE FROM mail WHERE rid=100000"), SQLITE_OK);
        EXPECT_EQ(rows(db, "PRAGMA integrity_check"), std::vector<std::string>{"ok"});
        db.close();

        std::vector<std::string> now;
        EXPECT_EQ(openWith(path, new_key, &now), SQLITE_OK);
        EXPECT_EQ(now, expected);
        EXPECT_EQ(openWith(path, old_key), SQLITE_NOTADB);
        EXPECT_FALSE(std::filesystem::exists(path + "-rekey"));
    }
    // The file is what the independent decoder expects for the new key.
    const Bytes plain =
        cipher_test::decodeDatabase(readFile(path), cipher_test::aesKey("second new key", gem::kKeyFillByte));
    // The last connection to close moves the log into the database file, so that file alone is
    // enough for the decoder.
    cipher_test::writeFile(dir_.file("decoded.db"), plain);
    Db stock(dir_.file("decoded.db"), "unix", SQLITE_OPEN_READONLY);
    EXPECT_EQ(rows(stock, "PRAGMA integrity_check"), std::vector<std::string>{"ok"});
}

TEST_F(PageCipherTest, RekeyToNothingLeavesAFileStockSqliteReads) {
    const std::string path = dir_.file("a.db");
    build(path, kPageCipherKey);
    std::vector<std::string> expected;
    ASSERT_EQ(openWith(path, kPageCipherKey, &expected), SQLITE_OK);
    {
        Db db(path);
        ASSERT_EQ(gem::sqlite3_key(db, kPageCipherKey.data(), static_cast<int>(kPageCipherKey.size())), SQLITE_OK);
        ASSERT_EQ(gem::sqlite3_rekey(db, nullptr, 0), SQLITE_OK);
        EXPECT_FALSE(gem::isKeyed(db));
        ASSERT_EQ(exec(db, "INSERT INTO mail VALUES(100000, 'plain now', x'00')"), SQLITE_OK);
    }
    Db stock(path, "unix", SQLITE_OPEN_READONLY);
    EXPECT_EQ(rows(stock, "PRAGMA integrity_check"), std::vector<std::string>{"ok"});
    // The 400 built rows and the one inserted after the rekey: the handle that removed the key
    // must have gone on writing in the clear.
    EXPECT_EQ(rows(stock, "SELECT count(*) FROM mail"), std::vector<std::string>{"401"});
    stock.close();

    // And back: rekeying a plain database encrypts it.
    {
        Db db(path);
        // No sqlite3_key call comes first, because a plain database has no old key to give.
        ASSERT_EQ(gem::sqlite3_rekey(db, "again", 5), SQLITE_OK);
        EXPECT_TRUE(gem::isKeyed(db));
    }
    EXPECT_EQ(openWith(path, "again"), SQLITE_OK);
    EXPECT_EQ(openWith(path, ""), SQLITE_NOTADB);
}

TEST_F(PageCipherTest, RekeyInterruptedFromTheRenameOnSaysWhichKeyIsInForce) {
    using gem::KeyInForce;
    using gem::RekeyStep;
    const std::string new_key = "the new key";
    struct Case {
        const char* what;
        std::optional<RekeyStep> failing;
        int fault;
        KeyInForce in_force;
        bool handle_works;
    };
    const std::vector<Case> cases = {
        {"nothing fails", std::nullopt, SQLITE_OK, KeyInForce::kNew, true},
        {"the rename fails", RekeyStep::kRename, SQLITE_IOERR, KeyInForce::kOld, true},
        // The file is the new one, though a crash could still bring the old
        // one back: the caller hears of both.
        {"the folder sync fails", RekeyStep::kSyncFolder, SQLITE_IOERR_DIR_FSYNC, KeyInForce::kNew, true},
        {"the reopen fails", RekeyStep::kReopen, SQLITE_CANTOPEN, KeyInForce::kNew, false},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        const std::string path = dir_.file("rekey" + std::to_string(i) + ".db");
        build(path, kPageCipherKey, 50);
        std::vector<std::string> expected;
        ASSERT_EQ(openWith(path, kPageCipherKey, &expected), SQLITE_OK);

        std::vector<RekeyStep> steps;
        // The hook is called with each step as the rekey reaches it, and a result other than
        // SQLITE_OK makes that step fail. An empty c.failing equals no step, so in the first case
        // the hook only records.
        gem::setRekeyFaultForTesting([&](RekeyStep step) {
            steps.push_back(step);
            return c.failing == step ? c.fault : SQLITE_OK;
        });
        Db db(path);
        ASSERT_EQ(gem::sqlite3_key(db, kPageCipherKey.data(), static_cast<int>(kPageCipherKey.size())), SQLITE_OK);
        // Starts out as the opposite of the expected answer, so the check below passes only if
        // rekeyDatabase really sets it.
        KeyInForce in_force = c.in_force == KeyInForce::kNew ? KeyInForce::kOld : KeyInForce::kNew;
        const int rc = gem::rekeyDatabase(db, nullptr, new_key.data(), static_cast<int>(new_key.size()), &in_force);
        // The hook refers to steps and c, which last for one turn of the loop, so it is removed as
        // soon as the rekey is over.
        gem::setRekeyFaultForTesting(nullptr);
        EXPECT_EQ(rc, c.fault);
        EXPECT_EQ(in_force, c.in_force);
        // A failed folder sync does not end the work: the reopen must still be tried, so that the
        // handle ends up on the new file. Only a failed rename is left out of this check.
        if (c.failing != RekeyStep::kRename) {
            EXPECT_EQ(steps, (std::vector<RekeyStep>{RekeyStep::kRename, RekeyStep::kSyncFolder, RekeyStep::kReopen}));
        }
        EXPECT_EQ(exec(db, "SELECT count(*) FROM mail") == SQLITE_OK, c.handle_works);
        db.close();

        // The reported key is put to the test: it must open the file with its rows intact, and the
        // other key must be turned away. This holds even when the rekey returned an error.
        const bool renewed = in_force == KeyInForce::kNew;
        std::vector<std::string> now;
        EXPECT_EQ(openWith(path, renewed ? new_key : kPageCipherKey, &now), SQLITE_OK);
        EXPECT_EQ(now, expected);
        EXPECT_EQ(openWith(path, renewed ? kPageCipherKey : new_key), SQLITE_NOTADB);
        EXPECT_FALSE(std::filesystem::exists(path + "-rekey"));
    }
}

TEST_F(PageCipherTest, RekeyRefusesWhileTheFileIsInUse) {
    const std::string path = dir_.file("a.db");
    build(path, kPageCipherKey);
    Db db(path);
    ASSERT_EQ(gem::sqlite3_key(db, kPageCipherKey.data(), static_cast<int>(kPageCipherKey.size())), SQLITE_OK);
    ASSERT_EQ(exec(db, "SELECT 1 FROM mail LIMIT 1"), SQLITE_OK);

    ASSERT_EQ(exec(db, "BEGIN; INSERT INTO mail VALUES(100000, 'pending', x'00')"), SQLITE_OK);
    // The refusal must leave the open transaction alone, since the COMMIT that follows has to
    // succeed and its row is counted below.
    EXPECT_EQ(gem::sqlite3_rekey(db, "new", 3), SQLITE_BUSY);
    ASSERT_EQ(exec(db, "COMMIT"), SQLITE_OK);

    {
        // Just having the file open is enough for the refusal: this connection sets no key and
        // runs no statement.
        Db other(path);
        EXPECT_EQ(gem::sqlite3_rekey(db, "new", 3), SQLITE_BUSY);
    }
    // Nothing changed: the old key still opens the file, rows intact.
    EXPECT_EQ(rows(db, "SELECT count(*) FROM mail"), std::vector<std::string>{"401"});
    db.close();
    EXPECT_EQ(openWith(path, kPageCipherKey), SQLITE_OK);
    EXPECT_EQ(openWith(path, "new"), SQLITE_NOTADB);
}

TEST_F(PageCipherTest, AttachWithAKeyEncryptsOnlyThatDatabase) {
    const std::string main_path = dir_.file("main.db");
    const std::string keyed_path = dir_.file("keyed.db");
    const std::string plain_path = dir_.file("plain.db");
    {
        Db db(main_path);
        ASSERT_EQ(gem::sqlite3_key(db, kPageCipherKey.data(), static_cast<int>(kPageCipherKey.size())), SQLITE_OK);
        // The attached database gets a key of its own, different from the main one, and the next
        // attach passes no key, so one connection serves three databases under different rules.
        ASSERT_EQ(gem::attachDatabase(db, keyed_path, "keyed", "attach key", 10), SQLITE_OK);
        ASSERT_EQ(gem::attachDatabase(db, plain_path, "plain", nullptr, 0), SQLITE_OK);
        EXPECT_TRUE(gem::isKeyed(db, "keyed"));
        EXPECT_FALSE(gem::isKeyed(db, "plain"));
        ASSERT_EQ(exec(db, "CREATE TABLE keyed.t(a); INSERT INTO keyed.t VALUES('attached secret');"
                           "CREATE TABLE plain.t(a); INSERT INTO plain.t VALUES('attached clear');"),
                  SQLITE_OK);
        // One transaction across both files goes through a super-journal.
        ASSERT_EQ(exec(db, "BEGIN; INSERT INTO keyed.t VALUES('two'); INSERT INTO plain.t VALUES('two'); COMMIT"),
                  SQLITE_OK);
    }
    EXPECT_FALSE(cipher_test::contains(readFile(keyed_path), "attached secret"));
    EXPECT_TRUE(cipher_test::contains(readFile(plain_path), "attached clear"));

    Db db(dir_.file("other.db"));
    // Unlike sqlite3_key, attaching reports a wrong key at once. The next line uses the name "k"
    // again, so the failed attempt must not leave a database attached under it.
    EXPECT_EQ(gem::attachDatabase(db, keyed_path, "k", "wrong key!", 10), SQLITE_NOTADB);
    ASSERT_EQ(gem::attachDatabase(db, keyed_path, "k", "attach key", 10), SQLITE_OK);
    EXPECT_EQ(rows(db, "SELECT a FROM k.t ORDER BY rowid"), (std::vector<std::string>{"attached secret", "two"}));
    // A name with quotes or SQL in it is a name, not SQL.
    EXPECT_EQ(gem::attachDatabase(db, dir_.file("x'; DROP TABLE t; --.db"), "x\"y", nullptr, 0), SQLITE_OK);
    // The file exists under this literal name, so the quote in the path did not end the string
    // early and no part of the path was run as SQL.
    EXPECT_TRUE(std::filesystem::exists(dir_.file("x'; DROP TABLE t; --.db")));
}

}  // namespace
