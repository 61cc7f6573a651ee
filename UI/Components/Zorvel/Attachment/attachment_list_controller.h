// The decisions of the attachment strip, without a widget: which rows are
// shown and selected, which attachments download and with what progress,
// and what open, open with, save, remove and retry do. The strip's widget
// (`WANAttachmentsListView`) forwards its events here and implements
// `AttachmentListView`; the core is reached through `AttachmentListServices`
// and files leave through the installed `AttachmentOpener`.
//
// GUI thread, but for the attachment rows of a mail, which are read on the
// global thread pool and handed back through the GUI-thread helper; a late
// answer for a mail that is no longer the list's key object is dropped.
#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "UI/Components/Zorvel/Attachment/kvm_image_attachment_browser.h"
#include "UI/Components/Zorvel/Attachment/wan_attachment_view_model.h"
#include "UI/Components/Common/xdg_applications.h"
#include "bridge/foundation/wan_error.h"
#include "bridge/records/wan_account.h"
#include "bridge/records/wan_big_attachment.h"
#include "bridge/records/wan_calendar_event.h"
#include "bridge/records/wan_mail.h"

namespace kvm::attachment {

// What the controller asks of the widget.
class AttachmentListView {
public:
    virtual ~AttachmentListView() = default;
    virtual void reloadAll() = 0;
    virtual void reloadRow(int row) = 0;
    // The warning before an attachment of a spam mail is used; true to go on.
    virtual bool askDangerousAttachment() = 0;
    // A folder for saving; `chosen` gets its path, or nothing when cancelled.
    virtual void chooseFolder(std::function<void(const QString& folder)> chosen) = 0;
    virtual void showSaveError(const QString& message) = 0;
    // A file that would run code was saved instead of opened.
    virtual void showSavedNotOpened(const QString& fileName, const QString& savedPath) = 0;
    // The preview of the attachments given (all on disk), from `index`.
    virtual void showPreview(const QList<WANAttachmentViewModelPtr>& items, int index) = 0;
    virtual bool previewVisible() const = 0;
    virtual void closePreview() = 0;
};

// What the controller asks of the core and the desktop.
class AttachmentListServices {
public:
    virtual ~AttachmentListServices() = default;
    // Pool thread: the ordinary attachment rows of a stored mail.
    virtual QList<WANAttachment> queryAttachments(const WANAccount& account, const WANMail& mail) = 0;
    // Pool thread: the ordinary attachment rows of a stored calendar event
    // (the file module's, parent type 1).
    virtual QList<WANAttachment> queryEventAttachments(const WANAccount& account, const WANCalendarEvent& event);
    // Downloads the attachment's file; exactly one of `done` and `failed`
    // follows, on the GUI thread, and nothing once `receiver` is gone.
    virtual void download(const WANAttachmentViewModel& model, const WANAccount& account, QObject* receiver,
                          std::function<void(qint64 done, qint64 total)> progress, std::function<void()> done,
                          std::function<void()> failed) = 0;
    // The type of the folder of the mail with this item id; 0 when unknown.
    virtual qint64 folderTypeOfMail(const QString& itemId) = 0;
    virtual QString downloadsFolder() = 0;
    virtual QList<DesktopApplication> applicationsFor(const QString& extension) = 0;
};

// The core's file, mail and folder modules, the first account, the
// desktop's folders and applications.
std::shared_ptr<AttachmentListServices> defaultAttachmentListServices();

// The owner's part; every operation is optional.
class WANAttachmentsListViewDelegate {
public:
    virtual ~WANAttachmentsListViewDelegate() = default;
    virtual void removeAttachments(const QList<WANAttachmentViewModelPtr>&) {}
    virtual bool canHandleAttachment(const WANAttachmentViewModelPtr&) { return false; }
    virtual void openAttachment(const WANAttachmentViewModelPtr&) {}
    virtual bool handlesRetry() const { return false; }
    virtual void retryUploadAttachment(const WANAttachmentViewModelPtr&) {}
};

struct ClickModifiers {
    bool toggle = false;  // Ctrl: add to or take from the selection (editable lists)
    bool shift = false;
};

class AttachmentListController final : public QObject {
    Q_OBJECT
public:
    AttachmentListController(AttachmentListView* view, std::shared_ptr<AttachmentListServices> services);
    ~AttachmentListController() override;

    // Set-up by the owner.
    bool editable = false;
    bool autoDownload = false;
    WANAccount account;
    // Held weakly by the owner's contract: it outlives the list or clears it.
    WANAttachmentsListViewDelegate* delegate = nullptr;

    // 0 chips (200 x 40), 1 tiles (240 x 48); other values change nothing.
    void setAttachmentStyle(qint64 style);
    qint64 attachmentStyle() const { return style_; }

    // Filling the list. The owner's progress and failure reports stay with
    // the attachments still shown.
    void refreshAttachments(QList<WANAttachmentViewModelPtr> attachments);
    void refreshAttachmentsFromMail(const WANMail& mail);
    void refreshAttachmentsFromMail(const WANMail& mail, const QList<WANAttachment>& rows,
                                    const QList<WANBigAttachment>& bigRows = {});
    // An event's stored attachments, read on the pool; an answer that comes
    // after the list has moved on to another mail or event is dropped.
    void refreshAttachmentsFromCalendar(const WANCalendarEvent& event);
    // The owner's report on the row showing the model (that very object, else
    // the first with its local URL and id); nothing when none shows it.
    void updateAttachmentProgress(const WANAttachmentViewModelPtr& model, double progress);
    void updateAttachmentError(const WANAttachmentViewModelPtr& model, const WANError& error);
    const std::optional<WANMail>& keyObject() const { return keyObject_; }
    void prepareForReuse();

    // What the rows show.
    int count() const { return static_cast<int>(attachments_.size()); }
    WANAttachmentViewModelPtr at(int row) const;
    const QList<WANAttachmentViewModelPtr>& attachments() const { return attachments_; }
    // The progress a row shows, 0 to 1: upload progress when editable,
    // download progress otherwise; an owner's later report wins.
    double shownProgress(int row) const;
    bool isDownloading(int row) const;
    WANError error(int row) const { return errors_.value(row); }
    bool isSelected(int row) const { return selected_.contains(row); }
    QList<int> selectedRows() const;
    int focusedRow() const { return focused_; }

    // Events (widget coordinates already mapped to rows; -1 for no row).
    void mousePress(int row, bool leftButton, ClickModifiers modifiers, int clickCount);
    void pressOutside() { deselectAll(); }
    void selectAllKey();
    void deleteKey();
    void spaceKey();

    // The cells' menu actions.
    void onSelect(int row);
    void deselectAll();
    void selectAll();
    void onOpen();
    void onOpenWith(int row, const QString& applicationName);
    QStringList applicationsCanOpen(int row);
    void onSave();
    void onSaveToDownload();
    void onRemove();
    void onRetry();

    // Saves one attachment into a folder, or under a file path; downloads
    // it first when its file is not on disk.
    void saveAttachment(const WANAttachmentViewModelPtr& model, const QString& destination, int row);

signals:
    void styleChanged();

private:
    using Completion = std::function<void()>;
    void startAutomaticDownloads();
    void download(const WANAttachmentViewModelPtr& model, Completion completion);
    bool passesSpamCheck();
    bool shows(const WANAttachmentViewModelPtr& model) const;
    QList<int> rowsNamingAttachments(const QList<int>& rows) const;
    void openOne(const WANAttachmentViewModelPtr& model);
    void openOnDisk(const WANAttachmentViewModelPtr& model);
    double uploadProgress(const WANAttachmentViewModelPtr& model) const;
    double downloadProgress(const WANAttachmentViewModelPtr& model) const;
    int rowOf(const WANAttachmentViewModelPtr& model) const;
    void select(int row) { if (row >= 0) selected_.insert(row); }
    void reloadRow(int row);

    AttachmentListView* const view_;
    const std::shared_ptr<AttachmentListServices> services_;
    qint64 style_ = 0;
    std::optional<WANMail> keyObject_;
    std::optional<WANCalendarEvent> keyEvent_;
    QList<WANAttachmentViewModelPtr> attachments_;
    QHash<QString, double> progressMap_;  // localUrl -> percent
    QSet<QString> downloading_;
    QHash<QString, QString> appPathMap_;  // display name -> desktop entry
    QHash<int, double> reportedProgress_;  // owner's reports by row, 0 to 1
    QHash<int, WANError> errors_;
    QSet<int> selected_;
    int focused_ = -1;
    // What the preview steps through.
    KVMImageAttachmentBrowser browser_;
};

// The target of a save into `folder` under `name`: the name itself while
// free, else "<stem>-1.<ext>", "<stem>-2.<ext>", ... ("NOTES-1" without an
// extension).
QString uniqueTargetPath(const QString& folder, const QString& name);

}  // namespace kvm::attachment
