#include "UI/Components/Zorvel/Attachment/wan_attachments_list_view.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>

#include "Infrastructure/Category/kvm_localized.h"
#include "UI/Components/Zorvel/Attachment/attachment_cell_delegate.h"
#include "UI/Components/Zorvel/Attachment/attachment_list_model.h"
#include "UI/Components/Zorvel/Attachment/attachment_preview_dialog.h"

namespace kvm::attachment {

namespace {
QString text(const char* key) { return kvm::localized(QString::fromLatin1(key)); }
}  // namespace

WANAttachmentsListView::WANAttachmentsListView(QWidget* parent, std::shared_ptr<AttachmentListServices> services)
    : QListView(parent), controller_(std::make_unique<AttachmentListController>(this, std::move(services))) {
    model_ = new AttachmentListModel(*controller_, this);
    delegate_ = new AttachmentCellDelegate(this);
    setModel(model_);
    setItemDelegate(delegate_);
    setViewMode(QListView::ListMode);
    setFlow(QListView::LeftToRight);
    setWrapping(true);
    setResizeMode(QListView::Adjust);
    setSpacing(4);  // 8 between cells
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::ClickFocus);
    setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    connect(controller_.get(), &AttachmentListController::styleChanged, this, &WANAttachmentsListView::applyStyle);
}

WANAttachmentsListView::~WANAttachmentsListView() {
    if (filtering_) qApp->removeEventFilter(this);
    if (preview_) preview_->deleteLater();
}

void WANAttachmentsListView::setEditable(bool editable) {
    controller_->editable = editable;
    delegate_->setEditable(editable);
    // Only a compose list takes the keyboard for itself.
    setFocusPolicy(editable ? Qt::StrongFocus : Qt::ClickFocus);
}

void WANAttachmentsListView::applyStyle() {
    delegate_->setStyle(controller_->attachmentStyle());
    scheduleDelayedItemsLayout();
    updateGeometry();
    viewport()->update();
}

int WANAttachmentsListView::heightForWidth(int width) const {
    const int rows = model_->rowCount();
    if (rows == 0) return 20;
    // The list view's own flow: each cell takes its width plus the spacing
    // on both sides, and a row wraps when the next cell would pass the edge.
    const int gap = 2 * spacing();
    const int available = std::max(1, width - 2 * frameWidth());
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    int x = 0, height = 0, rowHeight = 0;
    for (int row = 0; row < rows; ++row) {
        const QSize cell = delegate_->sizeHint(option, model_->index(row, 0)) + QSize(gap, gap);
        if (x > 0 && x + cell.width() > available) {
            height += rowHeight;
            x = 0;
            rowHeight = 0;
        }
        x += cell.width();
        rowHeight = std::max(rowHeight, cell.height());
    }
    return height + rowHeight + 2 * frameWidth();
}

QSize WANAttachmentsListView::sizeHint() const {
    if (model_->rowCount() == 0) return QSize(200, 20);
    const int width = std::max(200, QListView::sizeHint().width());
    return QSize(width, heightForWidth(width));
}

// ---- the controller's view

void WANAttachmentsListView::reloadAll() {
    const int before = model_->rowCount();
    model_->reloadAll();
    if (model_->rowCount() != before) updateGeometry();
    viewport()->update();
}

void WANAttachmentsListView::reloadRow(int row) { model_->reloadRow(row); }

bool WANAttachmentsListView::askDangerousAttachment() {
    QMessageBox box(QMessageBox::Critical, QString(), text("mail.openAttachWarning.title"), QMessageBox::NoButton,
                    this);
    QPushButton* stop = box.addButton(text("mail.openlink.stop"), QMessageBox::RejectRole);
    QPushButton* go = box.addButton(text("mail.openlink.continue"), QMessageBox::AcceptRole);
    box.setDefaultButton(stop);
    box.exec();
    return box.clickedButton() == go;
}

void WANAttachmentsListView::chooseFolder(std::function<void(const QString&)> chosen) {
    auto* dialog = new QFileDialog(window(), text("mail.attachment.save.title"));
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly, true);
    dialog->setLabelText(QFileDialog::Accept, text("mail.attachment.save"));
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QFileDialog::finished, this, [dialog, chosen = std::move(chosen)](int result) {
        const QStringList files = dialog->selectedFiles();
        chosen(result == QDialog::Accepted && !files.isEmpty() ? files.first() : QString());
    });
    dialog->open();
}

void WANAttachmentsListView::showSaveError(const QString& message) {
    QMessageBox::warning(this, QString(), message);
}

void WANAttachmentsListView::showSavedNotOpened(const QString& fileName, const QString& savedPath) {
    QMessageBox::information(this, QString(), text("mail.attachment.savedNotOpened").arg(fileName, savedPath));
}

void WANAttachmentsListView::showPreview(const QList<WANAttachmentViewModelPtr>& items, int index) {
    QList<AttachmentPreviewDialog::Item> shown;
    for (const auto& item : items) shown.append({item->fullPath(), item->fileName()});
    if (!preview_) preview_ = new AttachmentPreviewDialog(window());
    preview_->setItems(std::move(shown), index);
    preview_->show();
    preview_->raise();
    preview_->activateWindow();
}

bool WANAttachmentsListView::previewVisible() const { return preview_ && preview_->isVisible(); }

void WANAttachmentsListView::closePreview() {
    if (preview_) preview_->close();
}

// ---- events

void WANAttachmentsListView::press(QMouseEvent* event, int clickCount) {
    const QModelIndex index = indexAt(event->position().toPoint());
    const int row = index.isValid() ? index.row() : -1;
    if (event->button() == Qt::RightButton) {
        // The menu acts on the row under the pointer (contextMenuEvent);
        // a right press on empty space clears the selection.
        if (row < 0) controller_->mousePress(-1, false, {}, 1);
        return;
    }
    ClickModifiers modifiers;
    modifiers.toggle = event->modifiers() & Qt::ControlModifier;
    modifiers.shift = event->modifiers() & Qt::ShiftModifier;
    controller_->mousePress(row, event->button() == Qt::LeftButton, modifiers, clickCount);
    if (controller_->editable) setFocus(Qt::MouseFocusReason);
}

void WANAttachmentsListView::mousePressEvent(QMouseEvent* event) { press(event, 1); }

void WANAttachmentsListView::mouseDoubleClickEvent(QMouseEvent* event) { press(event, 2); }

// The base class would start a rubber band or drag selection of its own.
void WANAttachmentsListView::mouseMoveEvent(QMouseEvent* event) { event->accept(); }

void WANAttachmentsListView::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::SelectAll)) {
        controller_->selectAllKey();
    } else if (event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) {
        controller_->deleteKey();
    } else if (event->key() == Qt::Key_Space) {
        controller_->spaceKey();
    }
    // Every other key stops here: arrows do not move a selection the
    // strip keeps itself.
    event->accept();
}

QMenu* WANAttachmentsListView::makeCellMenu(int row, QWidget* parent) {
    auto* menu = new QMenu(parent);
    menu->addAction(text("mail.attachment.open"), this, [this] { controller_->onOpen(); });
    QMenu* openWith = menu->addMenu(text("mail.attachment.openWith"));
    const QStringList applications = controller_->applicationsCanOpen(row);
    for (const QString& name : applications) {
        openWith->addAction(name, this, [this, row, name] { controller_->onOpenWith(row, name); });
    }
    openWith->setEnabled(!applications.isEmpty());
    menu->addSeparator();
    menu->addAction(text("mail.attachment.saveAs"), this, [this] { controller_->onSave(); });
    menu->addAction(text("mail.attachment.saveToDownload"), this, [this] { controller_->onSaveToDownload(); });
    if (controller_->editable) {
        menu->addSeparator();
        menu->addAction(text("mail.attachment.remove"), this, [this] { controller_->onRemove(); });
        if (controller_->error(row).isValid()) {
            menu->addAction(text("mail.attachment.retry"), this, [this] { controller_->onRetry(); });
        }
    }
    return menu;
}

void WANAttachmentsListView::contextMenuEvent(QContextMenuEvent* event) {
    const QModelIndex index = indexAt(event->pos());
    if (!index.isValid()) return;
    // A chip's menu acts on that chip alone; a tile's adds it.
    if (controller_->attachmentStyle() == 0) controller_->deselectAll();
    controller_->onSelect(index.row());
    QMenu* menu = makeCellMenu(index.row(), this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void WANAttachmentsListView::showEvent(QShowEvent* event) {
    QListView::showEvent(event);
    if (!filtering_) {
        qApp->installEventFilter(this);
        filtering_ = true;
    }
}

void WANAttachmentsListView::hideEvent(QHideEvent* event) {
    QListView::hideEvent(event);
    if (filtering_) {
        qApp->removeEventFilter(this);
        filtering_ = false;
    }
}

bool WANAttachmentsListView::eventFilter(QObject* watched, QEvent* event) {
    // A left press anywhere outside the strip deselects its cells (the
    // focused row stays); the event goes on unchanged. A press in a popup
    // (the cells' own menu above all) leaves them: the menu's command acts
    // on the selection when the button comes up.
    if (event->type() == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const bool inPopup = watched->isWidgetType() &&
                             static_cast<QWidget*>(watched)->window()->windowType() == Qt::Popup;
        if (mouse->button() == Qt::LeftButton && watched->isWidgetType() && !inPopup) {
            const QPoint local = mapFromGlobal(mouse->globalPosition().toPoint());
            if (!rect().contains(local)) controller_->pressOutside();
        }
    }
    return QListView::eventFilter(watched, event);
}

}  // namespace kvm::attachment
