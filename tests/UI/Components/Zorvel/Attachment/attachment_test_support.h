// The attachment strip's test world: attachments stored in a private
// folder, services that answer from the test (downloads held until the
// test ends them), a view that records what it was asked, and an opener
// that records instead of starting programs.
#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QThread>
#include <QFile>
#include <QSemaphore>
#include <QUrl>
#include <functional>
#include <memory>

#include "UI/Components/Zorvel/Attachment/attachment_list_controller.h"
#include "UI/Components/Zorvel/Attachment/attachment_opener.h"
#include "UI/Components/Zorvel/Attachment/wan_mail_attachment_view_model.h"
#include "tests/support/temp_dir.h"

namespace quenrak::test {

// Both calls report success, so the calling code takes the path where a program was started. The
// lists keep the requests in call order.
struct RecordingOpener final : kvm::attachment::AttachmentOpener {
    QStringList opened;
    QList<QPair<QString, QString>> openedWith;
    bool openFile(const QString& path) override {
        opened << path;
        return true;
    }
    bool openFileWithApplication(const QString& path, const QString& entry) override {
        openedWith.append({path, entry});
        return true;
    }
};

// The answers come from public fields that a test may change between calls. Nothing is
// transferred: a test that plays a successful download has to write the file itself before it
// calls done.
struct FakeServices final : kvm::attachment::AttachmentListServices {
    // One held request. It stays open until the test calls done or failed, and progress may be
    // called any number of times before that.
    struct Download {
        QString localUrl;
        std::function<void(qint64, qint64)> progress;
        std::function<void()> done;
        std::function<void()> failed;
    };
    // The default returns an empty list, so a test that sets no query can still call
    // queryAttachments; an empty std::function would throw when called.
    std::function<QList<WANAttachment>(const WANMail&)> query = [](const WANMail&) { return QList<WANAttachment>(); };
    qint64 folderType = 0;
    QString downloadsPath;
    QList<Download> downloads;
    QList<kvm::attachment::DesktopApplication> applications;

    std::function<QList<WANAttachment>(const WANCalendarEvent&)> eventQuery = [](const WANCalendarEvent&) {
        return QList<WANAttachment>();
    };
    QList<WANAttachment> queryAttachments(const WANAccount&, const WANMail& mail) override { return query(mail); }
    QList<WANAttachment> queryEventAttachments(const WANAccount&, const WANCalendarEvent& event) override {
        return eventQuery(event);
    }
    // The QObject is not kept, so destroying it does not disarm the held callbacks. The test must
    // call them only while what they captured is still alive.
    void download(const WANAttachmentViewModel& model, const WANAccount&, QObject*,
                  std::function<void(qint64, qint64)> progress, std::function<void()> done,
                  std::function<void()> failed) override {
        downloads.append({model.localUrl(), std::move(progress), std::move(done), std::move(failed)});
    }
    qint64 folderTypeOfMail(const QString&) override { return folderType; }
    QString downloadsFolder() override { return downloadsPath; }
    QList<kvm::attachment::DesktopApplication> applicationsFor(const QString&) override { return applications; }
};

// Questions are answered at once from the fields, so a whole dialogue with the user runs inside
// one call and its outcome can be checked right after.
struct RecordingView final : kvm::attachment::AttachmentListView {
    bool continueOnSpam = false;
    int spamAsks = 0;
    QString folderAnswer;
    int folderAsks = 0;
    QStringList errors;
    QStringList savedNotOpened;
    QList<WANAttachmentViewModelPtr> previewItems;
    int previewIndex = -1;
    bool previewShown = false;
    QList<int> reloadedRows;
    // Once set it stays set, so a single reload from another thread shows up at the end of the
    // test, however many correct ones follow.
    bool touchedOffGuiThread = false;

    void reloadAll() override {
        // The application object's thread stands for the GUI thread, so an application must exist
        // before a reload reaches this view.
        if (QThread::currentThread() != QCoreApplication::instance()->thread()) touchedOffGuiThread = true;
    }
    void reloadRow(int row) override { reloadedRows << row; }
    bool askDangerousAttachment() override {
        ++spamAsks;
        return continueOnSpam;
    }
    void chooseFolder(std::function<void(const QString&)> chosen) override {
        ++folderAsks;
        // The callback runs before chooseFolder returns, and it runs even when folderAnswer was
        // left empty.
        chosen(folderAnswer);
    }
    void showSaveError(const QString& message) override { errors << message; }
    void showSavedNotOpened(const QString&, const QString& path) override { savedNotOpened << path; }
    void showPreview(const QList<WANAttachmentViewModelPtr>& items, int index) override {
        previewItems = items;
        previewIndex = index;
        previewShown = true;
    }
    bool previewVisible() const override { return previewShown; }
    // Only the visible flag is cleared. The items and index of the last preview remain readable
    // after closing.
    void closePreview() override { previewShown = false; }
};

// Attachments of one mail, their files in a folder of the test.
class AttachmentStore {
public:
    AttachmentStore() : root_(QString::fromStdString(dir_.path())) {
        // Both folders are made up front because opening a QFile for writing does not create
        // missing parent folders.
        QDir().mkpath(folder());
        QDir().mkpath(downloads());
        WANMutableMail mail;
        mail.setItemID(QStringLiteral("mail-1"));
        mail.setHasAttachment(true);
        mail_ = mail;
    }
    QString folder() const { return root_ + QStringLiteral("/store"); }
    QString downloads() const { return root_ + QStringLiteral("/Downloads"); }
    const WANMail& mail() const { return mail_; }

    // With onDisk false the row still carries its URL and its size, but no file is written: that
    // is an attachment not yet downloaded. Five bytes of content give a byte length of 5 either
    // way. The name is also the ID, so two rows with the same name share one ID and one file.
    WANAttachment row(const QString& name, const QByteArray& content, bool onDisk = true) const {
        const QString path = folder() + u'/' + name;
        if (onDisk) write(path, content);
        WANMutableAttachment row;
        row.setFileNameInServer(name);
        // The URL is percent-encoded, so a file called "my plan.pdf" ends in "my%20plan.pdf" here
        // while the path on disk keeps its space.
        row.setLocalURL(QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded));
        row.setByteLength(content.size());
        row.setAttachmentID(name);
        return row;
    }
    // A new row is built on each call, so with onDisk set the stored file is written again and
    // changes made to it since are lost.
    WANAttachmentViewModelPtr model(const QString& name, const QByteArray& content, bool onDisk = true) const {
        return std::make_shared<WANMailAttachmentViewModel>(row(name, content, onDisk), mail_, WANAccount());
    }
    static void write(const QString& path, const QByteArray& content) {
        QFile file(path);
        if (file.open(QIODevice::WriteOnly)) file.write(content);
    }
    // A missing file and an empty one both give an empty array, so a test that must tell them
    // apart has to check for existence separately.
    static QByteArray read(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private:
    // Must stay declared before root_, whose initializer reads this folder's path; members are
    // built in declaration order.
    TempDir dir_;
    QString root_;
    WANMail mail_;
};

}  // namespace quenrak::test
