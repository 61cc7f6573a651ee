#include "UI/Components/Zorvel/Attachment/wan_attachments_list_view.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QToolTip>

#include "ZorvelSDK-Depends/common/logger/logger.h"
#include "Infrastructure/Category/kvm_localized.h"
#include "UI/Components/Zorvel/Attachment/attachment_chip_view.h"
#include "UI/Components/Zorvel/Attachment/attachment_list_model.h"
#include "UI/Components/Zorvel/Attachment/attachment_preview_dialog.h"
#include "UI/Components/Zorvel/Attachment/attachment_type_icon.h"

namespace kvm::attachment {

namespace {
QString text(const char* key) { return kvm::localized(QString::fromLatin1(key)); }

const QString kCellIdentifier = QStringLiteral("attachment");
const QString kTileIdentifier = QStringLiteral("attachment2");

// The strip is heard as a list, its cells as its items.
QAccessibleInterface* accessibleAttachments(const QString& className, QObject* object) {
    // Only the class name may be asked first: the factory also sees
    // objects of other kinds, some of them half made.
    if (className == QLatin1String("kvm::attachment::KVMSimpleAttachmentView")) {
        return new QAccessibleWidget(static_cast<KVMSimpleAttachmentView*>(object), QAccessible::ListItem);
    }
    if (className == QLatin1String("kvm::attachment::AttachmentTileCell")) {
        return new QAccessibleWidget(static_cast<AttachmentTileCell*>(object), QAccessible::ListItem);
    }
    if (className == QLatin1String("kvm::attachment::WANAttachmentsListView")) {
        return new QAccessibleWidget(static_cast<WANAttachmentsListView*>(object), QAccessible::List);
    }
    return nullptr;
}

void installAccessibleAttachments() {
    static const bool installed = [] {
        QAccessible::installFactory(accessibleAttachments);
        return true;
    }();
    (void)installed;
}
}  // namespace

AttachmentTileCell::AttachmentTileCell(WANAttachmentsListView& list) : RectAttachmentTile(&list), list_(list) {
    // A tile never takes the keyboard: an editable strip takes it for its
    // keys, a read-only one leaves it with the pane around it.
    setFocusPolicy(Qt::NoFocus);
    setDelegate(&list);
    // The chips' fonts and greys, the name above its size.
    QFont name = fileNameLabel()->font();
    name.setPixelSize(13);
    fileNameLabel()->setFont(name);
    QFont size = fileSizeLabel()->font();
    size.setPixelSize(11);
    fileSizeLabel()->setFont(size);
    QPalette grey = fileSizeLabel()->palette();
    grey.setColor(QPalette::WindowText, QColor(134, 142, 150));
    fileSizeLabel()->setPalette(grey);
    iconView()->setAlignment(Qt::AlignCenter);
}

void AttachmentTileCell::refresh(int row) {
    const QModelIndex index = list_.model()->index(row, 0);
    setAccessibleName(index.data(Qt::AccessibleTextRole).toString());
    setEditable(list_.controller().editable);
    setAttchmentType(index.data(AttachmentListModel::BigRole).toBool() ? 1 : 0);
    const QString name = index.data(Qt::DisplayRole).toString();
    setFileName(name);
    // The type's image as the chips show it (their own drawing where the
    // program has none), a big attachment's with the cloud drive's mark.
    QImage icon(QSize(kHeight, kHeight) * devicePixelRatioF(), QImage::Format_ARGB32_Premultiplied);
    icon.setDevicePixelRatio(devicePixelRatioF());
    icon.fill(Qt::transparent);
    {
        QPainter painter(&icon);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRect type(8, 8, 32, 32);
        painter.drawImage(type, attachmentTypeIcon(index.data(AttachmentListModel::ExtensionRole).toString(), 32));
        if (isBigAttachment()) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(64, 140, 255));
            painter.drawEllipse(QRectF(type.right() - 8, type.bottom() - 8, 10, 10));
        }
    }
    iconView()->setPixmap(QPixmap::fromImage(icon));
    const int room = kWidth - kHeight - 16;
    fileNameLabel()->setText(QFontMetrics(fileNameLabel()->font()).elidedText(name, Qt::ElideMiddle, room));
    // A failure takes the size's place; the wide tile has the room for a
    // big attachment's expiry after its size.
    const QString error = index.data(AttachmentListModel::ErrorRole).toString();
    const QString expiry = index.data(AttachmentListModel::ExpiryRole).toString();
    QString size = index.data(AttachmentListModel::SizeTextRole).toString();
    if (!expiry.isEmpty()) size += QStringLiteral(" · ") + expiry;
    setFileSize(error.isEmpty() ? size : error);
    const bool running = index.data(AttachmentListModel::DownloadingRole).toBool() ||
                         (list_.controller().editable && index.data(AttachmentListModel::ProgressRole).toDouble() < 1.0);
    setProgress(running ? index.data(AttachmentListModel::ProgressRole).toDouble() * 100.0 : 0.0);
    if (index.data(AttachmentListModel::SelectedRole).toBool()) {
        select();
    } else {
        deselect();
    }
}

void AttachmentTileCell::contextMenuEvent(QContextMenuEvent* event) {
    event->accept();
    if (event->reason() == QContextMenuEvent::Mouse) return;
    if (delegate()) delegate()->onSelect(this);
    QMenu* menu = operationMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

WANAttachmentsListView::WANAttachmentsListView(QWidget* parent, std::shared_ptr<AttachmentListServices> services)
    : WANHorizonalListView(parent),
      controller_(std::make_unique<AttachmentListController>(this, std::move(services))) {
    installAccessibleAttachments();
    model_ = new AttachmentListModel(*controller_, this);
    // Wrapping rows, 8 between cells; an empty strip is 20 high.
    useSingleLineMode = false;
    itemSize = QSizeF(KVMSimpleAttachmentView::kWidth, KVMSimpleAttachmentView::kHeight);
    itemMargin = QSizeF(8, 8);
    emptySize = QSizeF(200, 20);
    // Said in the size policy as well: a scroll area asks only that.
    QSizePolicy policy = sizePolicy();
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    registerCellView([this] { return new KVMSimpleAttachmentView(this); }, kCellIdentifier);
    registerCellView([this] { return new AttachmentTileCell(*this); }, kTileIdentifier);
    dataSource = this;
    // Read-only until the owner says otherwise: a click on a reader's tile
    // leaves Space, Select All, the arrows and Page Down to the pane.
    setFocusPolicy(Qt::NoFocus);
    setMouseTracking(true);
    connect(controller_.get(), &AttachmentListController::styleChanged, this, &WANAttachmentsListView::applyStyle);
}

WANAttachmentsListView::~WANAttachmentsListView() {
    if (filtering_) qApp->removeEventFilter(this);
    if (preview_) preview_->deleteLater();
}

void WANAttachmentsListView::setEditable(bool editable) {
    controller_->editable = editable;
    // Only an editable list takes the keyboard for itself.
    setFocusPolicy(editable ? Qt::StrongFocus : Qt::NoFocus);
}

void WANAttachmentsListView::applyStyle() {
    itemSize = controller_->attachmentStyle() == 1
                   ? QSizeF(RectAttachmentTile::kWidth, RectAttachmentTile::kHeight)
                   : QSizeF(KVMSimpleAttachmentView::kWidth, KVMSimpleAttachmentView::kHeight);
    reloadData();
    update();
}

int WANAttachmentsListView::numberOfItemsInListView(WANHorizonalListView&) { return model_->rowCount(); }

QWidget* WANAttachmentsListView::cellViewAtRow(WANHorizonalListView&, int row) {
    // The style is set before the first rows are shown: a row's cell is of
    // the style's kind.
    if (controller_->attachmentStyle() == 1) {
        auto* tile = dynamic_cast<AttachmentTileCell*>(dequeueCellForIdentifier(kTileIdentifier, row));
        if (tile) tile->refresh(row);
        return tile;
    }
    auto* chip = dynamic_cast<KVMSimpleAttachmentView*>(dequeueCellForIdentifier(kCellIdentifier, row));
    if (chip) refreshChip(*chip, row);
    return chip;
}

// Both cell kinds have one size whatever they show: a name too long for
// it is elided, a failure is a mark, not a text.
std::optional<QSizeF> WANAttachmentsListView::cellSizeAtRow(WANHorizonalListView&, int) { return itemSize; }

void WANAttachmentsListView::refreshChip(KVMSimpleAttachmentView& chip, int row) {
    const QModelIndex index = model_->index(row, 0);
    const auto model = controller_->at(row);
    if (!model) return;
    chip.setDelegate(this);
    chip.setEditable(controller_->editable);
    chip.setAttchmentType(model->isBigAttachment() ? AttachmentChip::kBigAttachmentType : 0);
    const QString name = model->fileName();
    chip.setFileName(name);
    // The size, and how long the service keeps a big attachment.
    const QString size = index.data(AttachmentListModel::SizeTextRole).toString();
    const QString expiry = index.data(AttachmentListModel::ExpiryRole).toString();
    chip.setFileSize(expiry.isEmpty() ? size : QStringLiteral("%1 %2").arg(size, expiry));
    chip.setProgress(controller_->shownProgress(row));
    const WANError error = controller_->error(row);
    if (error.isValid()) {
        chip.setError(error.code());
        // The service's own words after the code, where it gave some.
        if (!error.message().isEmpty()) {
            chip.errorInfoImageView()->setToolTip(chip.chip().errorToolTip() + u' ' + error.message());
        }
    } else {
        chip.clearError();
    }
    if (controller_->isSelected(row)) {
        chip.select();
    } else {
        chip.deselect();
    }
    chip.setAccessibleName(index.data(Qt::AccessibleTextRole).toString());
    chip.removeButton()->setAccessibleName(QStringLiteral("%1 %2").arg(text("attachment.remove"), name));
    chip.retryButton()->setAccessibleName(QStringLiteral("%1 %2").arg(text("mail.attachment.retry"), name));
}

QList<KVMSimpleAttachmentView*> WANAttachmentsListView::chips() const {
    QList<KVMSimpleAttachmentView*> out;
    for (int row = 0; row < model_->rowCount(); ++row) {
        if (auto* chip = dynamic_cast<KVMSimpleAttachmentView*>(cellForRow(row))) out << chip;
    }
    return out;
}

int WANAttachmentsListView::rowOfChip(const AttachmentChip& chip) const {
    for (int row = 0; row < model_->rowCount(); ++row) {
        auto* view = dynamic_cast<KVMSimpleAttachmentView*>(cellForRow(row));
        if (view && &view->chip() == &chip) return row;
    }
    return -1;
}

int WANAttachmentsListView::heightForWidth(int width) const { return WANHorizonalListView::heightForWidth(width); }

QSize WANAttachmentsListView::sizeHint() const {
    if (model_->rowCount() == 0) return QSize(200, 20);
    const int width = 256;
    return QSize(width, heightForWidth(width));
}

QRect WANAttachmentsListView::visualRect(const QModelIndex& index) const {
    if (!index.isValid() || index.row() >= model_->rowCount()) return {};
    QWidget* cell = cellForRow(index.row());
    return cell ? cell->geometry() : QRect();
}

int WANAttachmentsListView::rowAt(const QPoint& point) const {
    const int rows = model_->rowCount();
    for (int row = 0; row < rows; ++row) {
        QWidget* cell = cellForRow(row);
        if (cell && cell->isVisibleTo(this) && cell->geometry().contains(point)) return row;
    }
    return -1;
}

// ---- the controller's view

void WANAttachmentsListView::reloadAll() {
    model_->reloadAll();
    reloadData();
    update();
}

void WANAttachmentsListView::reloadRow(int row) {
    model_->reloadRow(row);
    // Cells keep their size whatever they show: the cell takes up its row
    // again where it is.
    if (row >= 0 && row < model_->rowCount()) reloadItem(row);
}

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

AttachmentPreviewDialog* WANAttachmentsListView::preview() const { return preview_; }

bool WANAttachmentsListView::previewVisible() const { return preview_ && preview_->isVisible(); }

void WANAttachmentsListView::closePreview() {
    if (preview_) preview_->close();
}

// ---- events

void WANAttachmentsListView::press(QMouseEvent* event, int clickCount) {
    zorvel::Logger::debug("attachment list mouse down");
    const int row = rowAt(event->position().toPoint());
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

// Moving the pointer selects nothing and drags nothing.
void WANAttachmentsListView::mouseMoveEvent(QMouseEvent* event) { event->accept(); }

bool WANAttachmentsListView::event(QEvent* event) {
    // The file name as the tooltip of the cell under the pointer.
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const int row = rowAt(help->pos());
        if (row < 0) {
            QToolTip::hideText();
            event->ignore();
            return true;
        }
        QToolTip::showText(help->globalPos(), model_->index(row, 0).data(Qt::ToolTipRole).toString(), this,
                           visualRect(model_->index(row, 0)));
        return true;
    }
    return WANHorizonalListView::event(event);
}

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
    if (auto* tile = dynamic_cast<AttachmentTileCell*>(cellForRow(row))) {
        QMenu* menu = tile->operationMenu();
        if (parent) menu->setParent(parent, menu->windowFlags());
        return menu;
    }
    auto* chip = dynamic_cast<KVMSimpleAttachmentView*>(cellForRow(row));
    return chip && controller_->at(row) ? chip->makeMenu(true, false, parent) : nullptr;
}

void WANAttachmentsListView::contextMenuEvent(QContextMenuEvent* event) {
    // A right press on a cell reaches the cell, which opens its menu; what
    // lands here is the menu key, for the focused row.
    const bool key = event->reason() == QContextMenuEvent::Keyboard;
    const int row = key ? controller_->focusedRow() : rowAt(event->pos());
    if (row < 0 || !controller_->at(row)) return;
    // A tile's menu adds its row to the selection; a chip's makes it the
    // only one.
    if (controller_->attachmentStyle() == 1) controller_->onSelect(row);
    QMenu* menu = makeCellMenu(row, this);
    if (!menu) return;
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const QWidget* cell = cellForRow(row);
    menu->popup(key && cell ? mapToGlobal(cell->geometry().center()) : event->globalPos());
}

// ---- the tiles' commands

void WANAttachmentsListView::onSelect(AttachmentTileBase* tile) {
    const int row = rowForCell(tile);
    if (row >= 0) controller_->onSelect(row);
}
void WANAttachmentsListView::onDeselectAll(AttachmentTileBase*) { controller_->deselectAll(); }
void WANAttachmentsListView::onOpen(AttachmentTileBase*) { controller_->onOpen(); }
void WANAttachmentsListView::onSave(AttachmentTileBase*) { controller_->onSave(); }
void WANAttachmentsListView::onSaveToDownload(AttachmentTileBase*) { controller_->onSaveToDownload(); }
void WANAttachmentsListView::onRemove(AttachmentTileBase*) { controller_->onRemove(); }
void WANAttachmentsListView::onRetry(AttachmentTileBase*) { controller_->onRetry(); }

QStringList WANAttachmentsListView::applicationsCanOpenFileFromView(AttachmentTileBase* tile) {
    const int row = rowForCell(tile);
    return row >= 0 ? controller_->applicationsCanOpen(row) : QStringList();
}

void WANAttachmentsListView::onOpenWithApplication(AttachmentTileBase* tile, const QString& application) {
    const int row = rowForCell(tile);
    if (row >= 0) controller_->onOpenWith(row, application);
}

// ---- the chips' commands

void WANAttachmentsListView::onSelect(AttachmentChip& chip) {
    const int row = rowOfChip(chip);
    if (row >= 0) controller_->onSelect(row);
}

std::optional<QStringList> WANAttachmentsListView::applicationsCanOpenFileFromView(AttachmentChip& chip) {
    const int row = rowOfChip(chip);
    return row >= 0 ? controller_->applicationsCanOpen(row) : QStringList();
}

void WANAttachmentsListView::onOpenWithApplication(AttachmentChip& chip, const QString& application) {
    const int row = rowOfChip(chip);
    if (row >= 0) controller_->onOpenWith(row, application);
}

bool WANAttachmentsListView::offersFileCommands(AttachmentChip& chip) {
    // A read-only list fetches a file before it opens or saves it. In an
    // editable one a file not on this computer (a forwarded attachment
    // still on the service) is the mail's to carry, not one to open yet.
    if (!controller_->editable) return true;
    const auto model = controller_->at(rowOfChip(chip));
    return model && model->isLocalExist() && QFileInfo(model->fullPath()).isFile();
}

void WANAttachmentsListView::copySelected() {
    QList<QUrl> urls;
    QStringList paths;
    for (int row : controller_->selectedRows()) {
        const auto model = controller_->at(row);
        if (!model || !model->isLocalExist()) continue;
        urls << QUrl::fromLocalFile(model->fullPath());
        paths << model->fullPath();
    }
    if (urls.isEmpty()) return;
    auto* data = new QMimeData;
    data->setUrls(urls);
    data->setText(paths.join(u'\n'));
    QGuiApplication::clipboard()->setMimeData(data);
}

void WANAttachmentsListView::showEvent(QShowEvent* event) {
    WANHorizonalListView::showEvent(event);
    if (!filtering_) {
        qApp->installEventFilter(this);
        filtering_ = true;
    }
}

void WANAttachmentsListView::hideEvent(QHideEvent* event) {
    WANHorizonalListView::hideEvent(event);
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
    return WANHorizonalListView::eventFilter(watched, event);
}

}  // namespace kvm::attachment
