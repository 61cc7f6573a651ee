// The attachment strip under a mail (reader), in the compose window and in
// the calendar screens: a wrapping `QListView` of painted cells over the
// strip's controller, which holds every decision. This widget maps mouse
// and keys to the controller (Ctrl-click toggles a row in an editable
// list, Shift-click toggles and focuses, a double click opens, a press
// anywhere else in the application deselects), shows the cells' menu, the
// spam warning, the folder chooser and the preview. GUI thread.
#pragma once

#include <QListView>
#include <QPointer>
#include <memory>

#include "UI/Components/Zorvel/Attachment/attachment_list_controller.h"

namespace kvm::attachment {

class AttachmentCellDelegate;
class AttachmentListModel;
class AttachmentPreviewDialog;

class WANAttachmentsListView final : public QListView, public AttachmentListView {
    Q_OBJECT
public:
    explicit WANAttachmentsListView(QWidget* parent = nullptr,
                                    std::shared_ptr<AttachmentListServices> services = defaultAttachmentListServices());
    ~WANAttachmentsListView() override;

    AttachmentListController& controller() { return *controller_; }

    void setEditable(bool editable);
    void setAutoDownload(bool on) { controller_->autoDownload = on; }
    void setAccount(const WANAccount& account) { controller_->account = account; }
    void setDelegate(WANAttachmentsListViewDelegate* delegate) { controller_->delegate = delegate; }
    // Before the first attachments are shown.
    void setAttachmentStyle(qint64 style) { controller_->setAttachmentStyle(style); }

    void refreshAttachments(QList<WANAttachmentViewModelPtr> attachments) {
        controller_->refreshAttachments(std::move(attachments));
    }
    void refreshAttachmentsFromMail(const WANMail& mail) { controller_->refreshAttachmentsFromMail(mail); }
    void refreshAttachmentsFromCalendar(const WANCalendarEvent& event) {
        controller_->refreshAttachmentsFromCalendar(event);
    }

    // The menu a cell's row shows (built anew each time).
    QMenu* makeCellMenu(int row, QWidget* parent);
    // The open preview, if any.
    AttachmentPreviewDialog* preview() const { return preview_; }

    // AttachmentListView
    void reloadAll() override;
    void reloadRow(int row) override;
    bool askDangerousAttachment() override;
    void chooseFolder(std::function<void(const QString&)> chosen) override;
    void showSaveError(const QString& message) override;
    void showSavedNotOpened(const QString& fileName, const QString& savedPath) override;
    void showPreview(const QList<WANAttachmentViewModelPtr>& items, int index) override;
    bool previewVisible() const override;
    void closePreview() override;

    // As tall as the wrapped cells at a width, so that a layout gives the
    // strip the room of its rows.
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void press(QMouseEvent* event, int clickCount);
    void applyStyle();

    std::unique_ptr<AttachmentListController> controller_;
    AttachmentListModel* model_ = nullptr;
    AttachmentCellDelegate* delegate_ = nullptr;
    QPointer<AttachmentPreviewDialog> preview_;
    bool filtering_ = false;
};

}  // namespace kvm::attachment
