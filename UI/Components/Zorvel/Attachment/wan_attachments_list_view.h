// The attachment strip under a mail (reader), in the compose window and in
// the calendar screens: a wrapping horizontal list of cells (one widget per
// row: a chip drawn by the cell painter from the rows' item model, or in
// style 1 the wide attachment tile) over the strip's controller, which
// holds every decision. This widget maps mouse and keys to the controller
// (Ctrl-click toggles a chip in an editable list, Shift-click toggles and
// focuses, a double click opens, a press anywhere else in the application
// deselects), shows the chips' menu (a tile opens its own on a right or
// Control+left press), the spam warning, the folder chooser and the
// preview. GUI thread.
#pragma once

#include <QModelIndex>
#include <QPointer>
#include <memory>

#include "UI/Components/Common/wan_horizonal_list_view.h"
#include "UI/Components/Zorvel/Attachment/attachment_list_controller.h"
#include "UI/Components/Zorvel/Attachment/attachment_tile.h"

namespace kvm::attachment {

class AttachmentCellDelegate;
class AttachmentListModel;
class AttachmentPreviewDialog;

class WANAttachmentsListView;

// One row's cell: painted by the strip's cell painter from the row's model
// index. The strip takes every mouse event (the cell lets them through), so
// a press between cells lands on no row. A screen reader hears it as a list
// item named by the row's accessible text.
class AttachmentCell final : public QWidget {
    Q_OBJECT
public:
    explicit AttachmentCell(WANAttachmentsListView& list);
    // Takes up the row's texts again (name, tooltip) and repaints.
    void refresh(int row);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    WANAttachmentsListView& list_;
};

// One row's wide tile (style 1): the attachment tile, filled from the row
// and kept in the strip's selected look. Its own menu answers a right or
// Control+left press; every other press goes on to the strip.
class AttachmentTileCell final : public RectAttachmentTile {
    Q_OBJECT
public:
    explicit AttachmentTileCell(WANAttachmentsListView& list);
    // Takes up the row's name, size, type, progress and look.
    void refresh(int row);

protected:
    void paintEvent(QPaintEvent* event) override;
    // The menu came with the press; the keyboard's menu key opens it too.
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    WANAttachmentsListView& list_;
};

class WANAttachmentsListView final : public WANHorizonalListView,
                                     public AttachmentListView,
                                     private WANHorizonalListViewDataSource,
                                     private AttachmentTileDelegate {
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

    // The menu a cell's row shows (built anew each time): a chip's, or the
    // tile's own in style 1.
    QMenu* makeCellMenu(int row, QWidget* parent);
    // The open preview, if any.
    AttachmentPreviewDialog* preview() const { return preview_; }

    // The rows as an item model (what cells paint and screen readers hear).
    AttachmentListModel* model() const { return model_; }
    AttachmentCellDelegate& cellPainter() const { return *delegate_; }
    // The strip paints its cells itself: events arrive in its own
    // coordinates.
    QWidget* viewport() { return this; }
    // Where a row's cell lies in the strip (empty for a row not shown).
    QRect visualRect(const QModelIndex& index) const;
    // The row whose cell lies under a point, -1 between cells.
    int rowAt(const QPoint& point) const;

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
    bool event(QEvent* event) override;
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

    friend class AttachmentTileCell;
    // AttachmentTileDelegate: a tile's command acts on its row.
    void onRemove(AttachmentTileBase* tile) override;
    void onOpen(AttachmentTileBase* tile) override;
    void onSave(AttachmentTileBase* tile) override;
    void onSaveToDownload(AttachmentTileBase* tile) override;
    void onCopy(AttachmentTileBase*) override {}
    void onSelect(AttachmentTileBase* tile) override;
    void onDeselectAll(AttachmentTileBase* tile) override;
    QStringList applicationsCanOpenFileFromView(AttachmentTileBase* tile) override;
    void onOpenWithApplication(AttachmentTileBase* tile, const QString& application) override;
    void onRetry(AttachmentTileBase* tile) override;

    // WANHorizonalListViewDataSource
    int numberOfItemsInListView(WANHorizonalListView& list) override;
    QWidget* cellViewAtRow(WANHorizonalListView& list, int row) override;
    std::optional<QSizeF> cellSizeAtRow(WANHorizonalListView& list, int row) override;

    std::unique_ptr<AttachmentListController> controller_;
    AttachmentListModel* model_ = nullptr;
    AttachmentCellDelegate* delegate_ = nullptr;
    QPointer<AttachmentPreviewDialog> preview_;
    bool filtering_ = false;
};

}  // namespace kvm::attachment
