// The card of one address that the mail screens open from a sender, a
// recipient token or an avatar. The contacts screens, above the mail
// screens, install the maker at start; until then (and in tests of the mail
// screens) a card is a plain label of the name and the address, and a
// program that never installs the maker is reported as an unset seam. GUI
// thread.
#pragma once

#include <QString>
#include <QWidget>
#include <functional>

namespace kvm {

using ContactCardMaker = std::function<QWidget*(const QString& name, const QString& email)>;
void setContactCardMaker(ContactCardMaker maker);
// A new card (the caller shows it); never null.
QWidget* makeContactCard(const QString& name, const QString& email);

}  // namespace kvm
