#include "UI/Mail/Compose/attendee_completion_cell.h"

#include "UI/Components/Common/kvm_avatar_views.h"
#include "UI/Components/Common/kvm_ui_configuration.h"

namespace {

constexpr int kLeft = 10;
constexpr int kGap = 8;
constexpr int kNameHeight = 17;
constexpr int kEmailHeight = 15;

// The styled text as label markup: every character escaped, each run of one
// colour in a span of it, so no part of a name or address is read as markup.
QString markupOf(const kvm::KVMAttributedString& text) {
    QString html;
    int at = 0;
    while (at < text.text.size()) {
        const QColor color = text.foregroundAt(at);
        int end = at + 1;
        while (end < text.text.size() && text.foregroundAt(end) == color) ++end;
        const QString run = text.text.mid(at, end - at).toHtmlEscaped();
        html += color.isValid() ? QStringLiteral("<span style=\"color:%1\">%2</span>").arg(color.name(), run) : run;
        at = end;
    }
    return QStringLiteral("<span style=\"white-space:pre\">%1</span>").arg(html);
}

// The label's text with the term's first match in the highlight colour;
// the plain text in the label's colour when there is no term.
kvm::KVMAttributedString highlighted(QLabel* label, const QString& text, const QString& term, const QColor& color,
                                     const QColor& highlight) {
    kvm::KVMAttributedString styled;
    if (!term.isEmpty()) {
        if (auto made = kvm::attributed::fromString(text, color, term, highlight, label->font(), true)) styled = *made;
    }
    if (styled.text.isEmpty()) {
        styled.text = text;
        QTextCharFormat format;
        format.setForeground(color);
        styled.formats = {{0, static_cast<int>(text.size()), format}};
    }
    label->setTextFormat(Qt::RichText);
    label->setText(markupOf(styled));
    return styled;
}

}  // namespace

WANAttendeeCellView::WANAttendeeCellView(QWidget* parent)
    : QWidget(parent), avatarView_(new QLabel(this)), emailLabel_(new QLabel(this)), nameLabel_(new QLabel(this)) {
    setObjectName(QStringLiteral("WANAttendeeCellView"));
    const KVMUIConfiguration& ui = KVMUIConfiguration::shared();
    avatarView_->setScaledContents(true);
    avatarView_->resize(kAvatarSize, kAvatarSize);
    nameLabel_->setFont(ui.r13Font());
    emailLabel_->setFont(ui.r12Font());
    for (QLabel* label : {nameLabel_, emailLabel_}) label->setTextInteractionFlags(Qt::NoTextInteraction);
}

void WANAttendeeCellView::fill(const QString& email, const QString& displayName, const QString& term) {
    const KVMUIConfiguration& ui = KVMUIConfiguration::shared();
    kvm::avatar::setImageWithEmail(avatarView_, email, displayName);
    nameText_ = highlighted(nameLabel_, displayName, term, ui.t3Color(), ui.t5Color());
    emailText_ = highlighted(emailLabel_, email, term, ui.t2Color(), ui.t5Color());
    // The list reads a row by its name and address.
    setAccessibleName(displayName == email ? email : displayName + QLatin1Char(' ') + email);
}

void WANAttendeeCellView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The list's row is 36 tall with 2 of spacing below it.
    const int rowHeight = 36;
    avatarView_->move(kLeft, (rowHeight - kAvatarSize) / 2);
    const int textLeft = kLeft + kAvatarSize + kGap;
    const int textWidth = qMax(0, width() - textLeft - kLeft);
    const int top = (rowHeight - kNameHeight - kEmailHeight) / 2;
    nameLabel_->setGeometry(textLeft, top, textWidth, kNameHeight);
    emailLabel_->setGeometry(textLeft, top + kNameHeight, textWidth, kEmailHeight);
}
