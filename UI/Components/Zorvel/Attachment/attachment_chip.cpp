/*
 * Keeps the state one attachment chip shows and passes the user's actions to its delegate; a small
 * asset class after it reads a local file on demand. Setters only change fields, so whoever
 * displays the chip has to refresh itself afterwards. Order matters in two places: the type goes
 * before the name, because the icon is composed when the name is set, and the menu, remove and
 * retry make the chip the only selection before anything else happens.
 */
#include "UI/Components/Zorvel/Attachment/attachment_chip.h"

#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPalette>
#include <cmath>

#include "Infrastructure/Category/kvm_localized.h"
#include "Infrastructure/Category/nsstring_wanex.h"
#include "UI/Components/Zorvel/Attachment/attachment_type_icon.h"
#include "UI/Components/Zorvel/Attachment/wan_mail_attachment_view_model.h"

namespace kvm::attachment {

QString AttachmentChip::sizeTextForBytes(qint64 bytes) { return QStringLiteral("(%1)").arg(sizeText(bytes)); }

// Only the last suffix counts: "a.tar.gz" is looked up as "gz". A later change of type leaves this
// icon as it is until the name is set again.
void AttachmentChip::setFileName(const QString& name) {
    fileName_ = name;
    // The type's named image, else the strip's drawn one, so that a type
    // without a picture still shows its label.
    icon_ = attachmentTypeIcon(QFileInfo(name).suffix(), 48)
                .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (!isBig_) return;
    const QImage badge = kvm::string::namedImage(QStringLiteral("file_icon_BIG"));
    if (badge.isNull()) return;
    QPainter painter(&icon_);
    painter.drawImage(QRect(0, 0, 29, 14), badge);
}

// Turning big keeps the progress fields; the next `setProgress` fills them.
void AttachmentChip::setAttchmentType(unsigned type) {
    isBig_ = type == kBigAttachmentType;
    if (isBig_) return;
    progressShown_ = false;
    progress_ = 0;
}

void AttachmentChip::setProgress(double progress) {
    if (!isBig_) return;
    // 0.5 shows the bar and 0.99995 hides it; 0 shows an empty track. The value is stored
    // unclamped, and the view clamps it when painting.
    progressShown_ = std::abs(progress - 1.0) > 0.0001;
    progress_ = progress;
}

void AttachmentChip::setError(std::optional<qint64> errorCode) {
    // An empty code does not end a failure; `clearError` does.
    if (!errorCode) return;
    errorShown_ = true;
    errorToolTip_ =
        QStringLiteral("%1(%2)").arg(kvm::localized(QStringLiteral("mail.compose.upload.fail"))).arg(*errorCode);
    retryShown_ = true;
}

void AttachmentChip::clearError() {
    errorShown_ = false;
    retryShown_ = false;
    errorToolTip_ = QStringLiteral("...");
}

void AttachmentChip::select() {
    if (!selected_) selected_ = true;
}

void AttachmentChip::deselect() {
    if (selected_) selected_ = false;
}

bool AttachmentChip::toggleSelect() {
    selected_ = !selected_;
    return selected_;
}

QColor AttachmentChip::backgroundColor() const {
    if (selected_) return QPalette().color(QPalette::Active, QPalette::Highlight);
    return isBig_ ? bigBackground() : normalBackground();
}

// Deselecting comes first, since the other order would drop this chip's own selection again.
// `selected_` is not touched here: it follows when the list calls `select` and `deselect`.
void AttachmentChip::becomeOnlySelection() {
    if (!delegate) return;
    delegate->onDeselectAll(*this);
    delegate->onSelect(*this);
}

// The selection has already changed when the items are returned, even if the user then picks none.
// A read-only big attachment yields an empty list, which is not the same as the nullopt of a press
// that gets no menu.
std::optional<QList<ChipMenuItem>> AttachmentChip::menuForPress(bool rightButton, bool controlHeld) {
    if (!rightButton && !controlHeld) return std::nullopt;
    becomeOnlySelection();
    using Action = ChipMenuItem::Action;
    QList<ChipMenuItem> items;
    if (editable) {
        items.append({Action::Remove, QStringLiteral("attachment.remove"), {}});
        items.append({Action::Separator, {}, {}});
    }
    // Without a delegate the file commands are still listed, with an empty open-with submenu.
    if (!isBig_ && (!delegate || delegate->offersFileCommands(*this))) {
        QStringList applications;
        if (delegate) applications = delegate->applicationsCanOpenFileFromView(*this).value_or(QStringList());
        items.append({Action::Open, QStringLiteral("attachment.open"), {}});
        items.append({Action::OpenWith, QStringLiteral("attachment.open.with"), applications});
        items.append({Action::Separator, {}, {}});
        items.append({Action::Save, QStringLiteral("attachment.save"), {}});
        items.append({Action::SaveToDownload, QStringLiteral("attachment.save.2download"), {}});
        items.append({Action::Separator, {}, {}});
        items.append({Action::Copy, QStringLiteral("attachment.copy"), {}});
    }
    return items;
}

void AttachmentChip::onRemoveClicked() {
    // The list removes the selected attachments: make this the only one.
    becomeOnlySelection();
    // No member is used after this call; keep it last, as the list may drop the chip while
    // removing the row.
    if (delegate) delegate->onRemove(*this);
}

void AttachmentChip::onRetryClicked() {
    becomeOnlySelection();
    if (delegate) delegate->onRetry(*this);
    // Runs after the delegate, so the chip must outlive `onRetry`. `retryShown_` stays set; the
    // view offers the button only while both flags are.
    errorShown_ = false;
}

// This and the handlers below leave the selection alone: `menuForPress` has already set it.
void AttachmentChip::onOpenClicked() {
    if (delegate) delegate->onOpen(*this);
}

void AttachmentChip::onOpenWith(const QString& application) {
    if (delegate) delegate->onOpenWithApplication(*this, application);
}

void AttachmentChip::onSaveClicked() {
    if (delegate) delegate->onSave(*this);
}

void AttachmentChip::onSaveDownloadClicked() {
    if (delegate) delegate->onSaveToDownload(*this);
}

void AttachmentChip::onCopyClicked() {
    if (delegate) delegate->onCopy(*this);
}

// Name, size, icon, type and `retryShown_` survive, so the next row must set its own; the retry
// button still disappears because `errorShown_` is cleared.
void AttachmentChip::prepareForReuse() {
    progress_ = 0;
    progressShown_ = false;
    selected_ = false;
    hovered_ = false;
    errorShown_ = false;
}

}  // namespace kvm::attachment

namespace zorvel {

std::shared_ptr<WANFileAsset> WANFileAsset::withFilePathURL(const QUrl& fileUrl) {
    return std::make_shared<WANFileAsset>(fileUrl, false);
}

std::shared_ptr<WANFileAsset> WANFileAsset::withImagePathURL(const QUrl& fileUrl) {
    return std::make_shared<WANFileAsset>(fileUrl, true);
}

QString WANFileAsset::localUrl() const { return fileUrl_.toString(QUrl::FullyEncoded); }

QString WANFileAsset::resourceName() const { return fileUrl_.fileName(); }

// Asked of the file system at each call, so it follows a file that changes. 0 can also mean an
// empty file.
qint64 WANFileAsset::byteSize() const {
    const QFileInfo info(fileUrl_.toLocalFile());
    return info.exists() ? info.size() : 0;
}

// Loads the whole file into memory at each call.
QByteArray WANFileAsset::contentData() const {
    QFile file(fileUrl_.toLocalFile());
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

}  // namespace zorvel
