// The card of one address that the mail screens open from a sender, a
// recipient token or an avatar. The contacts screens, above the mail
// screens, install the maker at start; until then (and in tests of the mail
// screens) a card is a plain label of the name and the address, and a
// program that never installs the maker is reported as an unset seam. GUI
// thread.
#pragma once

#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>
#include <functional>

namespace kvm {

using ContactCardMaker = std::function<QWidget*(const QString& name, const QString& email)>;
void setContactCardMaker(ContactCardMaker maker);
// A new card (the caller shows it); never null.
QWidget* makeContactCard(const QString& name, const QString& email);

// The one address card a view shows in a popover at a time, and its only
// owner: showing the next card deletes the one before, the card is deleted
// once its popover closes, and with its owner. A view that shows cards keeps
// one of these (or one per place it shows them from). GUI thread.
class ShownContactCard {
public:
    ShownContactCard() = default;
    ShownContactCard(ShownContactCard&& other) noexcept;
    ShownContactCard& operator=(ShownContactCard&& other) noexcept;
    ShownContactCard(const ShownContactCard&) = delete;
    ShownContactCard& operator=(const ShownContactCard&) = delete;
    ~ShownContactCard();

    // Takes `card` over and shows it in a popover beside `at` of `anchor`
    // (its whole rect when empty), closing the card shown before.
    void show(QWidget* card, QWidget* anchor, QRect at = {}, Qt::Edge edge = Qt::BottomEdge);
    // The card, until it is closed or replaced.
    QWidget* card() const { return card_; }
    bool isOpen() const;
    // Closes the card's popover and deletes the card.
    void close();

private:
    QPointer<QWidget> card_;
};

}  // namespace kvm
