// Sends the application's recent log files to the help desk: the newest 7
// files of each file logger go into one zip archive in the temporary
// folder, which is mailed with the user's text from the first account of
// the core's list through the feedback service. A failure with a network
// code (4 or 6) is offered again 5 s later, for as long as it lasts; a
// sent archive is deleted, one that failed otherwise stays.
//
// Threads: the object lives on the GUI thread. Archives are built, and
// sent ones removed, on its own serial queue; the account is read and the
// service called on the GUI thread, where the service answers. Retries
// wait on the interface's clock (`kvm::uiClock`). A request made while
// another runs builds its own archive under its own name.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <functional>
#include <optional>

#include "bridge/account/wan_account_module.h"

class WANFeedback;

namespace biz {

class WANLoggerImp;

// An object with hooks rather than a class of class operations: the zip,
// the account and the feedback service are seams the tests replace, and
// the queue and the retries belong to one uploader.
class LogFileUploader : public QObject {
    Q_OBJECT

public:
    // How a send ended: no code for success, else the error's code.
    using SendDone = std::function<void(std::optional<qint64> errorCode)>;
    struct Hooks {
        // Each file logger's log files, newest first, logger after logger.
        // Called on the uploader's queue.
        std::function<QList<QStringList>()> loggerFiles;
        // The first account of the core's list; none when no one is signed in.
        std::function<std::optional<WANAccount>()> firstAccount;
        // Mails the archive (a file URL) with the text from the account;
        // `done` once, on the GUI thread, while `receiver` lives.
        std::function<void(const QString& fileURL, const QString& content, const WANAccount& account,
                           QObject* receiver, SendDone done)>
            send;
        // Where archives go (empty: the system's temporary folder).
        QString temporaryFolder;
        // Seconds since 1970 (empty: the system clock).
        std::function<qint64()> nowSeconds;
    };

    static constexpr int kFilesPerLogger = 7;
    static constexpr qint64 kRetryDelayMs = 5000;

    explicit LogFileUploader(Hooks hooks, QObject* parent = nullptr);
    // Waits for the queue's work in hand.
    ~LogFileUploader() override;

    // The hooks of the running program: the logger's files, the SDK
    // context's first account and the feedback service's mail.
    static Hooks programHooks(std::shared_ptr<WANLoggerImp> logger);

    void uploadLogFiles() { uploadLogFilesAndContent(QString()); }
    // Returns at once: the archive is built on the queue, then sent.
    void uploadLogFilesAndContent(const QString& content);

    QStringList logFilePaths() const;
    static QStringList firstK(int k, const QStringList& strings) { return strings.mid(0, qMax(0, k)); }
    // Writes the archive; false when it could not be written.
    static bool compressWithPath(const QString& archivePath, const QStringList& filePaths);
    // Builds an archive of `logFilePaths` in the temporary folder and answers
    // its path (empty when none could be written), without sending it.
    // Any thread.
    QString compressedLogFile() const;
    // Sends an archive; GUI thread.
    void uploadFileWithFilePath(const QString& archivePath, const QString& content);
    static bool shouldDeleteFilesAfterUploadFinished() { return true; }
    static bool shouldRetryWithError(qint64 code) { return code == 4 || code == 6; }

    // A new name "compressLog-<seconds>.zip" in `folder`, or with "-<n>"
    // after the seconds when that name is taken, reserved by creating the
    // file (empty), so that two archives of one second both survive; empty
    // when no file could be created.
    static QString reserveArchivePath(const QString& folder, qint64 seconds);
    // The seconds an archive made now is named by: the time since 1970 to
    // the nearest second.
    static qint64 archiveSeconds();

signals:
    // An archive was sent (and deleted) or given up; for those who wait.
    void uploadFinished(const QString& archivePath, bool sent);

private:
    void updateAfterFileUploadFinished(const QString& archivePath);

    Hooks hooks_;
    QThreadPool queue_;
};

}  // namespace biz
