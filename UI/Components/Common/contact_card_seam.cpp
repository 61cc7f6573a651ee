#include "UI/Components/Common/contact_card_seam.h"

#include <QLabel>

#include "Infrastructure/Category/unset_seam.h"
#include "UI/Components/Common/kvm_popover.h"

namespace kvm {

namespace {

ContactCardMaker& installed() {
    static ContactCardMaker maker;
    return maker;
}

}  // namespace

void setContactCardMaker(ContactCardMaker maker) { installed() = std::move(maker); }

QWidget* makeContactCard(const QString& name, const QString& email) {
    if (installed()) {
        if (QWidget* card = installed()(name, email)) return card;
    } else {
        reportUnsetSeam("kvm::setContactCardMaker");
    }
    // The callers show what they get: the name and the address at least.
    auto* card = new QLabel;
    card->setObjectName(QStringLiteral("contactCard"));
    card->setContentsMargins(12, 8, 12, 8);
    card->setTextFormat(Qt::PlainText);
    card->setText(QStringLiteral("%1\n%2").arg(name, email));
    return card;
}

ShownContactCard::ShownContactCard(ShownContactCard&& other) noexcept : card_(other.card_) { other.card_ = nullptr; }

ShownContactCard& ShownContactCard::operator=(ShownContactCard&& other) noexcept {
    if (this != &other) {
        close();
        card_ = other.card_;
        other.card_ = nullptr;
    }
    return *this;
}

ShownContactCard::~ShownContactCard() { close(); }

void ShownContactCard::show(QWidget* card, QWidget* anchor, QRect at, Qt::Edge edge) {
    close();
    if (!card) return;
    card_ = card;
    // Its popover deletes it when it closes, by the user's hand or ours.
    popover::setDeletesContentOnClose(card);
    popover::popoverWithPositioningView(card, anchor, at, edge);
    // Not shown (no anchor): nothing else would ever delete it.
    if (!popover::isPopoverShowing(card)) close();
}

bool ShownContactCard::isOpen() const { return card_ && card_->isVisible(); }

void ShownContactCard::close() {
    QWidget* card = card_;
    card_ = nullptr;
    if (!card) return;
    popover::close(card);
    // Later, as a card may be closed from a press on itself.
    card->deleteLater();
}

}  // namespace kvm
