// The attachment strip under a mail (reader), in the compose window and in
// the calendar screens: a wrapping horizontal list of cells (one widget per
// row: in style 0 the attachment chip, in style 1 the wide attachment tile)
// over the strip's controller, which holds every decision. This widget
// fills the cells from the rows' item model, maps mouse and keys to the
// controller (Ctrl-click toggles a cell in an editable list, Shift-click
// toggles and focuses, a double click opens, a press anywhere else in the
// application deselects; Delete, Ctrl+A and Space in an editable list), is
// the delegate of its cells, whose menus it serves, and shows the spam
// warning, the folder chooser and the preview. GUI thread.
#pragma once

#include <QModelIndex>
#include <QPointer>
#include <memory>

#include "UI/Components/Common/wan_horizonal_list_view.h"
#include "UI/Components/Zorvel/Attachment/attachment_chip.h"
#include "UI/Components/Zorvel/Attachment/attachment_list_controller.h"
#include "UI/Components/Zorvel/Attachment/attachment_tile.h"

namespace kvm::attachment {

class AttachmentListModel;
class AttachmentPreviewDialog;
class KVMSimpleAttachmentView;

class WANAttachmentsListView;

// One row's wide tile (style 1): the attachment tile, filled from the row
// and its place in the strip's selection. Its own menu answers a right or
// Control+left press; every other press goes on to the strip.
class AttachmentTileCell final : public RectAttachmentTile {
    Q_OBJECT
public:
    explicit AttachmentTileCell(WANAttachmentsListView& list);
    // Takes up the row's name, size, type, progress and look.
    void refresh(int row);

protected:
    // The menu came with the press; the keyboard's menu key opens it too.
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    WANAttachmentsListView& list_;
};

// A chip (style 0) is heard as a list item named by its row's accessible
// text; its remove and retry buttons are named after its file. A press
// that no button of the chip takes goes on to the strip, so a press between
// cells lands on no row.
class WANAttachmentsListView final : public WANHorizonalListView,
                                     public AttachmentListView,
                                     private WANHorizonalListViewDataSource,
                                     private AttachmentTileDelegate,
                                     private AttachmentChipDelegate {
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

    // The menu a cell's row shows (built anew each time, the row then the
    // only one selected in style 0): the chip's, or the tile's in style 1.
    QMenu* makeCellMenu(int row, QWidget* parent);
    // The chips of the rows in order (none in style 1).
    QList<KVMSimpleAttachmentView*> chips() const;
    // The open preview, if any.
    AttachmentPreviewDialog* preview() const;

    // The rows as an item model (what cells show and screen readers hear).
    AttachmentListModel* model() const { return model_; }
    // Events arrive in the strip's own coordinates.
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
    // Fills a chip from its row.
    void refreshChip(KVMSimpleAttachmentView& chip, int row);
    // The row of the chip whose state this is; -1 for none of the strip's.
    int rowOfChip(const AttachmentChip& chip) const;
    // Puts the selected attachments that are on disk on the clipboard: the
    // chips' menu offers Copy, and a Copy that copied nothing would be a
    // command that does not work.
    void copySelected();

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

    // AttachmentChipDelegate: a chip's buttons and menu act on its row.
    void onRemove(AttachmentChip&) override { controller_->onRemove(); }
    void onOpen(AttachmentChip&) override { controller_->onOpen(); }
    void onSave(AttachmentChip&) override { controller_->onSave(); }
    void onSaveToDownload(AttachmentChip&) override { controller_->onSaveToDownload(); }
    void onCopy(AttachmentChip&) override { copySelected(); }
    void onSelect(AttachmentChip& chip) override;
    void onDeselectAll(AttachmentChip&) override { controller_->deselectAll(); }
    std::optional<QStringList> applicationsCanOpenFileFromView(AttachmentChip& chip) override;
    void onOpenWithApplication(AttachmentChip& chip, const QString& application) override;
    void onRetry(AttachmentChip&) override { controller_->onRetry(); }
    bool offersFileCommands(AttachmentChip& chip) override;

    // WANHorizonalListViewDataSource
    int numberOfItemsInListView(WANHorizonalListView& list) override;
    QWidget* cellViewAtRow(WANHorizonalListView& list, int row) override;
    std::optional<QSizeF> cellSizeAtRow(WANHorizonalListView& list, int row) override;

    std::unique_ptr<AttachmentListController> controller_;
    AttachmentListModel* model_ = nullptr;
    QPointer<AttachmentPreviewDialog> preview_;
    bool filtering_ = false;
};

}  // namespace kvm::attachment
