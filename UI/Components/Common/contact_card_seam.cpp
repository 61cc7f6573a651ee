#include "UI/Components/Common/contact_card_seam.h"

#include <QLabel>

#include "Infrastructure/Category/unset_seam.h"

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

}  // namespace kvm
