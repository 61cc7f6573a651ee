// The log uploader over a fake feedback service and a hand-moved clock:
// two loggers of 10 files give an archive of the newest 7 of each, sent
// and then deleted; network failures (code 6) are offered again every 5 s
// until the send succeeds, once; another failure (101) is final and leaves
// the archive; without an account nothing is sent; two requests in one
// second make two archives.
#include <gtest/gtest.h>

#include <unzip.h>

#include <QDir>
#include <QFileInfo>
#include <QUrl>
#include <fstream>

#include "Biz/Logger/log_file_uploader.h"
#include "UI/Components/Common/kvm_ui_clock.h"
#include "account.h"
#include "tests/Biz/biz_test_app.h"
#include "tests/support/temp_dir.h"

namespace biz_log_file_uploader_test {

using biz::LogFileUploader;
using quenrak::test::runBizUntil;

// Walks the archive with minizip and returns its entry names in stored order; an archive that
// cannot be opened gives an empty list, so a missing file fails the comparison of names instead of
// stopping the run.
QStringList zipEntries(const QString& path) {
    QStringList names;
    unzFile zip = unzOpen64(QFile::encodeName(path).constData());
    if (!zip) return names;
    for (int rc = unzGoToFirstFile(zip); rc == UNZ_OK; rc = unzGoToNextFile(zip)) {
        char name[512];
        unz_file_info64 info;
        if (unzGetCurrentFileInfo64(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) == UNZ_OK) names << name;
    }
    unzClose(zip);
    return names;
}

QStringList archivesIn(const QString& folder) {
    return QDir(folder).entryList({QStringLiteral("compressLog-*.zip")}, QDir::Files, QDir::Name);
}

// One call of the send hook, recorded while the call runs: a successful answer lets the uploader
// delete the archive, so its entries could not be read afterwards.
struct Attempt {
    QString fileURL;
    QString content;
    QString account;
    qint64 atMs;
    QStringList entries;  // of the archive as it was sent
};

// Feeds the uploader from plain members through hooks, so a test scripts the answers, runs the
// queue or moves the clock, and then reads the recorded attempts. The hooks capture the fixture,
// so an uploader has to be a local of the test body and go before it.
class LogFileUploaderTest : public ::testing::Test {
protected:
    LogFileUploaderTest() {
        quenrak::test::bizApp();
        kvm::setUiClock(clock);
        QDir().mkpath(temporary);
        // Gives loggers two lists, a-0.log to a-9.log and b-0.log to b-9.log, twenty files in all.
        for (const char* logger : {"a", "b"}) {
            QStringList files;
            for (int i = 0; i < 10; ++i) {
                const QString path = QString::fromStdString(dir.file(std::string(logger) + "-" + std::to_string(i) + ".log"));
                // The unnamed stream closes at the end of the statement, so the text is on disk
                // before any archive is built from it.
                std::ofstream(path.toStdString()) << "line " << i << "\n";
                files << path;  // newest first
            }
            loggers << files;
        }
    }
    // Withdraws the hand-moved clock, which would otherwise stay set for tests that run later in
    // the same process.
    ~LogFileUploaderTest() override { kvm::setUiClock(nullptr); }

    LogFileUploader::Hooks hooks() {
        LogFileUploader::Hooks h;
        h.loggerFiles = [this] { return loggers; };
        h.firstAccount = [this]() -> std::optional<WANAccount> {
            // Read at each call, so a test can sign in or out while its uploader lives.
            if (!signedIn) return std::nullopt;
            auto row = std::make_shared<wan::MutableAccount>();
            row->setEmail("demo@quenrak.test");
            return WANAccount(row);
        };
        h.send = [this](const QString& url, const QString& content, const WANAccount& account, QObject*,
                        LogFileUploader::SendDone done) {
            // Recorded before done runs, because the answer may remove the file that zipEntries
            // opens. The time is that of the manual clock, so gaps between attempts compare
            // exactly.
            attempts.push_back({url, content, account.email(), clock->nowMs(), zipEntries(QUrl(url).toLocalFile())});
            // An empty answer means success and a value is the failure code; with nothing left in
            // answers the send succeeds.
            std::optional<qint64> answer;
            if (!answers.empty()) {
                answer = answers.front();
                answers.erase(answers.begin());
            }
            done(answer);
        };
        h.temporaryFolder = temporary;
        // A constant second fixes the archive's name and puts all requests of a test in the same
        // second.
        h.nowSeconds = [] { return qint64(1700000000); };
        return h;
    }

    // Runs the uploader's queue and the event loop until `finished` arrives.
    std::optional<bool> waitForFinish(LogFileUploader& uploader) {
        // Stays empty when the signal never comes, which equals neither true nor false, so a
        // caller expecting either one fails.
        std::optional<bool> sent;
        auto connection = QObject::connect(&uploader, &LogFileUploader::uploadFinished,
                                           [&](const QString&, bool ok) { sent = ok; });
        runBizUntil([&] { return sent.has_value(); }, 10000);
        // The slot writes to a local of this call, so it must be gone before the return; a later
        // upload would otherwise write to a dead variable.
        QObject::disconnect(connection);
        return sent;
    }

    // Moves the clock until the next attempt is made (or `limitMs` passes).
    void advanceUntilAttempts(size_t count, qint64 limitMs) {
        // Small steps let each retry run at its own due time: 5000 ms is ten steps of 500. A
        // single large jump would blur the times the attempts record.
        for (qint64 moved = 0; attempts.size() < count && moved <= limitMs; moved += 500) {
            clock->advance(500);
            QCoreApplication::processEvents();
        }
    }

    quenrak::test::TempDir dir;
    // Built from dir, which therefore has to be declared before it.
    const QString temporary = QString::fromStdString(dir.file("tmp"));
    std::shared_ptr<kvm::ManualUiClock> clock = std::make_shared<kvm::ManualUiClock>();
    QList<QStringList> loggers;
    bool signedIn = true;
    std::vector<std::optional<qint64>> answers;  // one per attempt; success past the end
    std::vector<Attempt> attempts;
};

TEST_F(LogFileUploaderTest, TheNewestSevenOfEachLoggerAreMailedWithTheTextAndTheArchiveIsDeleted) {
    LogFileUploader uploader(hooks());
    uploader.uploadLogFilesAndContent(QStringLiteral("abc\n 手机:123"));
    EXPECT_TRUE(attempts.empty()) << "the request returns before the archive is built";
    ASSERT_EQ(waitForFinish(uploader), std::optional<bool>(true));

    ASSERT_EQ(attempts.size(), 1u);
    const Attempt& sent = attempts[0];
    EXPECT_EQ(sent.content, QStringLiteral("abc\n 手机:123"));
    EXPECT_EQ(sent.account, QStringLiteral("demo@quenrak.test"));
    EXPECT_TRUE(sent.fileURL.startsWith(QStringLiteral("file://"))) << sent.fileURL.toStdString();
    EXPECT_EQ(QFileInfo(QUrl(sent.fileURL).toLocalFile()).fileName(), QStringLiteral("compressLog-1700000000.zip"));
    // The lists run newest first, so indexes 0 to 6 stay and 7 to 9 are left out. The entries
    // carry bare file names, logger a's seven before logger b's.
    QStringList expected;
    for (const char* logger : {"a", "b"}) {
        for (int i = 0; i < 7; ++i) expected << QStringLiteral("%1-%2.log").arg(logger).arg(i);
    }
    EXPECT_EQ(sent.entries, expected);
    EXPECT_TRUE(archivesIn(temporary).isEmpty());
}

TEST_F(LogFileUploaderTest, NetworkFailuresAreOfferedAgainEveryFiveSecondsUntilOneSendSucceeds) {
    // Four failures and then the default success make five attempts, 20 s from first to last, well
    // inside the 60 s limit below. Code 4 is offered again just as 6 is.
    answers = {qint64(6), qint64(6), qint64(4), qint64(6)};
    LogFileUploader uploader(hooks());
    uploader.uploadLogFiles();
    ASSERT_TRUE(runBizUntil([&] { return !attempts.empty(); }, 10000));
    advanceUntilAttempts(5, 60000);
    ASSERT_EQ(waitForFinish(uploader), std::optional<bool>(true));

    ASSERT_EQ(attempts.size(), 5u);
    for (size_t i = 1; i < attempts.size(); ++i) {
        EXPECT_EQ(attempts[i].atMs - attempts[i - 1].atMs, LogFileUploader::kRetryDelayMs) << i;
        EXPECT_EQ(attempts[i].fileURL, attempts[0].fileURL);
        EXPECT_EQ(attempts[i].content, QString());
    }
    // Room for twelve more retries, had one still been scheduled.
    clock->advance(60000);
    QCoreApplication::processEvents();
    EXPECT_EQ(attempts.size(), 5u) << "a sent archive is not offered again";
    EXPECT_TRUE(archivesIn(temporary).isEmpty());
}

TEST_F(LogFileUploaderTest, OtherFailuresAreFinalAndLeaveTheArchive) {
    for (const qint64 code : {qint64(101), qint64(-1), qint64(300)}) {
        SCOPED_TRACE(code);
        attempts.clear();
        answers = {code};
        // A final failure leaves its archive behind, and the next round uses the same second;
        // without this removal the new archive would get another name and the listing below would
        // hold two.
        for (const QString& stale : archivesIn(temporary)) QFile::remove(QDir(temporary).filePath(stale));
        LogFileUploader uploader(hooks());
        uploader.uploadLogFiles();
        ASSERT_TRUE(runBizUntil([&] { return !attempts.empty(); }, 10000));
        std::optional<bool> sent;
        QObject::connect(&uploader, &LogFileUploader::uploadFinished, [&](const QString&, bool ok) { sent = ok; });
        // Far past the retry delay, so a code wrongly taken for a network failure would show up as
        // a second attempt.
        clock->advance(60000);
        QCoreApplication::processEvents();
        EXPECT_EQ(sent, std::optional<bool>(false));
        EXPECT_EQ(attempts.size(), 1u);
        EXPECT_EQ(archivesIn(temporary), QStringList{QStringLiteral("compressLog-1700000000.zip")});
    }
}

TEST_F(LogFileUploaderTest, WithoutAnAccountNothingIsSentAndTheArchiveStays) {
    signedIn = false;
    LogFileUploader uploader(hooks());
    uploader.uploadLogFilesAndContent(QStringLiteral("text"));
    ASSERT_EQ(waitForFinish(uploader), std::optional<bool>(false));
    EXPECT_TRUE(attempts.empty());
    EXPECT_EQ(archivesIn(temporary).size(), 1);

    // Nor for a path that is empty or names no file.
    signedIn = true;
    // Signed in again, so that the path alone can be what stops the send.
    uploader.uploadFileWithFilePath(QString(), QStringLiteral("text"));
    uploader.uploadFileWithFilePath(QDir(temporary).filePath(QStringLiteral("gone.zip")), QStringLiteral("text"));
    EXPECT_TRUE(attempts.empty());
}

TEST_F(LogFileUploaderTest, TwoRequestsInOneSecondMakeTwoArchives) {
    // Final failures keep both archives on disk, where their names can be compared; a success
    // would delete them.
    answers = {qint64(101), qint64(101)};
    LogFileUploader uploader(hooks());
    uploader.uploadLogFilesAndContent(QStringLiteral("first"));
    uploader.uploadLogFilesAndContent(QStringLiteral("second"));
    ASSERT_TRUE(runBizUntil([&] { return attempts.size() == 2; }, 10000));
    EXPECT_NE(attempts[0].fileURL, attempts[1].fileURL);
    // Sorted by name, and "-" comes before ".", so the numbered second archive is listed first.
    EXPECT_EQ(archivesIn(temporary), (QStringList{QStringLiteral("compressLog-1700000000-1.zip"),
                                                  QStringLiteral("compressLog-1700000000.zip")}));
    for (const Attempt& attempt : attempts) EXPECT_EQ(attempt.entries.size(), 14);
}

}  // namespace biz_log_file_uploader_test
