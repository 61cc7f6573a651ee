/*
 * Judges an address when its text is set and derives the token's look from the result. setValue
 * works out both flags, and the title colour, image and tooltip read them later, so new text has
 * to go through setValue for the look to follow.
 */
#include "UI/Components/Common/MTTokenField/mt_email_text_attachment.h"

#include "Infrastructure/Category/kvm_localized.h"
#include "Infrastructure/Category/nsstring_wanex.h"
#include "UI/Components/Common/kvm_ui_configuration.h"

QColor EmailTextAttachment::normalColor() const {
    // Highlight is tested before selection, so a token that is both gets the paler highlight
    // colour.
    if (highlighted()) return QColor(191, 225, 255);
    if (selected()) return QColor(54, 144, 255);
    return QColor(218, 238, 255);
}

std::optional<QColor> EmailTextAttachment::titleColorAnswer() const {
    if (isInvalidAddress) return QColor(Qt::red);
    const unsigned s = style.value_or(0);
    if (s == 0) return QColor(153, 153, 153);
    if (s == 1) return isForeignAddress ? QColor(255, 160, 51) : QColor(51, 51, 51);
    return QColor(102, 102, 102);
}

QImage EmailTextAttachment::attachImageAnswer() const {
    if (!attachImage.isNull()) return attachImage;
    const unsigned s = style.value_or(0);
    if (isForeignAddress && (s == 2 || s == 3)) {
        // Asked on every layout of the field (each typed key): drawn once.
        if (warningImage_.isNull()) {
            warningImage_ = KVMUIConfiguration::iconImageProvider()(QStringLiteral("exclamatory_mark"), 32, Qt::white);
        }
        return warningImage_;
    }
    return QImage();
}

QString EmailTextAttachment::toolTip() const {
    if (!isForeignAddress) return value;
    return QStringLiteral("%1 \r\n%2").arg(value, kvm::localized(QStringLiteral("common.foreignDomain.tip")));
}

void EmailTextAttachment::setValue(const QString& text) {
    isForeignAddress = kvm::string::isForeignDomainAddress(text);
    isInvalidAddress = !text.trimmed().isEmpty() && !kvm::string::isValidEmailAddress(text.trimmed());
    value = text;
}
