/*
 * Zips recent logs on a one-thread queue and mails the archive from the object's own thread.
 * `uploadLogFilesAndContent` builds on the queue and posts the path to `uploadFileWithFilePath`; a
 * success goes back to the queue for the deletion, while an error waits on the clock and then
 * either sends the same archive again or gives up. Both ends are told through `uploadFinished`.
 * `hooks_` is read from both threads and is set only in the constructor.
 */
#include "Biz/Logger/log_file_uploader.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QUrl>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include "Biz/Logger/wan_logger_imp.h"
#include "UI/Components/Common/file_compress_util.h"
#include "UI/Components/Common/kvm_ui_clock.h"
#include "ZorvelSDK-Depends/common/logger/logger.h"
#include "bridge/assistant/wan_face_feedback.h"
#include "bridge/sdk/wan_sdk_entrance.h"

namespace biz {

LogFileUploader::LogFileUploader(Hooks hooks, QObject* parent) : QObject(parent), hooks_(std::move(hooks)) {
    // One thread: archives are built one after another.
    queue_.setMaxThreadCount(1);
    queue_.setObjectName(QStringLiteral("com.marovex.uploadLogFiles"));
}

// Queued work uses `this` and `hooks_`, so it has to be done before the members go.
LogFileUploader::~LogFileUploader() { queue_.waitForDone(); }

LogFileUploader::Hooks LogFileUploader::programHooks(std::shared_ptr<WANLoggerImp> logger) {
    Hooks hooks;
    // Runs on the queue and shares ownership of the logger, which therefore outlives the caller's
    // own pointer. The flush comes before the listing so that recent entries are in the files when
    // they are zipped. All files form a single group, so the limit of 7 applies to them together.
    hooks.loggerFiles = [logger] {
        QList<QStringList> loggers;
        if (!logger) return loggers;
        logger->flush();
        QStringList files;
        for (const std::string& file : logger->allLogFiles()) files << QString::fromStdString(file);
        loggers << files;
        return loggers;
    };
    hooks.firstAccount = []() -> std::optional<WANAccount> {
        auto entrance = WANSDKEntrance::CreateEntrance();
        auto module = entrance ? entrance->accountModule() : nullptr;
        if (!module) return std::nullopt;
        const QList<WANAccount> accounts = module->getAllAccounts();
        if (accounts.isEmpty() || accounts.first().isNull()) return std::nullopt;
        return accounts.first();
    };
    hooks.send = [](const QString& fileURL, const QString& content, const WANAccount& account, QObject* receiver,
                    SendDone done) {
        auto feedback = WANFeedback::shared();
        // The -1 reported here is not a code that is retried, so the upload ends as not sent.
        if (!feedback) {
            // No account has loaded the service: nothing can be sent now.
            done(qint64(-1));
            return;
        }
        feedback->uploadFileAndContent(fileURL, content, account, receiver, [done] { done(std::nullopt); },
                                       [done](const WANError& error) { done(error.code()); });
    };
    return hooks;
}

// For second 1700000000 the names tried are compressLog-1700000000.zip, then
// compressLog-1700000000-1.zip, and so on up to -9999.
QString LogFileUploader::reserveArchivePath(const QString& folder, qint64 seconds) {
    const QString stem = QDir(folder).filePath(QStringLiteral("compressLog-%1").arg(seconds));
    for (int n = 0; n < 10000; ++n) {
        const QString path = n == 0 ? stem + QStringLiteral(".zip") : QStringLiteral("%1-%2.zip").arg(stem).arg(n);
        // O_EXCL makes the test for the name and its creation one step, so two callers cannot get
        // the same path. Mode 0600 keeps the logs readable by their owner only.
        const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
            return path;
        }
        // Only a taken name is worth another number; other errors, such as a missing folder, end
        // the search.
        if (errno != EEXIST) return {};
    }
    return {};
}

// Rounds rather than truncates: 1700000000500 ms gives 1700000001.
qint64 LogFileUploader::archiveSeconds() { return qRound64(double(QDateTime::currentMSecsSinceEpoch()) / 1000.0); }

QStringList LogFileUploader::logFilePaths() const {
    QStringList paths;
    if (!hooks_.loggerFiles) return paths;
    // The lists come newest first, so of nine files the two oldest are left out.
    for (const QStringList& files : hooks_.loggerFiles()) paths << firstK(kFilesPerLogger, files);
    return paths;
}

bool LogFileUploader::compressWithPath(const QString& archivePath, const QStringList& filePaths) {
    QString error;
    if (FileCompressUtil::zipCompressFiles(filePaths, archivePath, &error)) return true;
    zorvel::Logger::error("log upload: the archive was not written: " + error.toStdString());
    return false;
}

QString LogFileUploader::compressedLogFile() const {
    const QString folder = hooks_.temporaryFolder.isEmpty() ? QDir::tempPath() : hooks_.temporaryFolder;
    const qint64 seconds = hooks_.nowSeconds ? hooks_.nowSeconds() : archiveSeconds();
    const QString path = reserveArchivePath(folder, seconds);
    if (path.isEmpty()) {
        zorvel::Logger::error("log upload: no archive could be made in the temporary folder");
        return {};
    }
    if (!compressWithPath(path, logFilePaths())) {
        // The name was reserved with an empty file, which would otherwise stay behind after a
        // failed zip.
        QFile::remove(path);
        return {};
    }
    return path;
}

void LogFileUploader::uploadLogFilesAndContent(const QString& content) {
    const QPointer<LogFileUploader> self(this);
    queue_.start([this, self, content] {
        // `this` stays valid here: the destructor waits for the queue.
        const QString archive = compressedLogFile();
        // An empty path is posted as well: `uploadFileWithFilePath` reports it as not sent, so a
        // failed build still ends in a signal.
        QMetaObject::invokeMethod(
            this,
            [self, archive, content] {
                if (self) self->uploadFileWithFilePath(archive, content);
            },
            Qt::QueuedConnection);
    });
}

void LogFileUploader::uploadFileWithFilePath(const QString& archivePath, const QString& content) {
    // Read again for each attempt, so a retry uses whichever account is first by then, and gives
    // up if there is none.
    const std::optional<WANAccount> account = hooks_.firstAccount ? hooks_.firstAccount() : std::nullopt;
    // The existence test matters for retries too, since the file may have been removed during the
    // wait.
    if (!account || archivePath.isEmpty() || !QFileInfo::exists(archivePath) || !hooks_.send) {
        emit uploadFinished(archivePath, false);
        return;
    }
    const QString url = QUrl::fromLocalFile(archivePath).toString(QUrl::FullyEncoded);
    const QPointer<LogFileUploader> self(this);
    hooks_.send(url, content, *account, this, [self, archivePath, content](std::optional<qint64> errorCode) {
        if (!self) return;
        if (!errorCode) {
            self->updateAfterFileUploadFinished(archivePath);
            return;
        }
        zorvel::Logger::info("log upload: the feedback mail failed with " + std::to_string(*errorCode));
        // The network may come back: the same archive is offered again.
        kvm::uiClock().schedule(kRetryDelayMs, self, [self, archivePath, content, code = *errorCode] {
            if (!self) return;
            // Decided after the wait, so a final failure is also reported 5 s late. Code 6 sends
            // again, with no limit on the attempts; code -1 emits false and leaves the archive in
            // place.
            if (shouldRetryWithError(code)) {
                self->uploadFileWithFilePath(archivePath, content);
            } else {
                emit self->uploadFinished(archivePath, false);
            }
        });
    });
}

// The signal is posted after the removal was tried, so listeners normally find the file gone. It
// is emitted on the object's thread, not on the queue's.
void LogFileUploader::updateAfterFileUploadFinished(const QString& archivePath) {
    const QPointer<LogFileUploader> self(this);
    queue_.start([this, self, archivePath] {
        if (shouldDeleteFilesAfterUploadFinished()) QFile::remove(archivePath);  // a failure is of no consequence
        QMetaObject::invokeMethod(
            this,
            [self, archivePath] {
                if (self) emit self->uploadFinished(archivePath, true);
            },
            Qt::QueuedConnection);
    });
}

}  // namespace biz
