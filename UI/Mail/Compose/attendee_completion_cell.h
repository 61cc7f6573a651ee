// `WANAttendeeCellView`: one row of the attendee completion list. The
// person's avatar on the left, the display name above the address, each
// with the first case-insensitive occurrence of the search term in the
// highlight colour. The list owns the cell and handles its clicks; the cell
// only shows. GUI thread.
#pragma once

#include <QLabel>
#include <QString>
#include <QWidget>

#include "Infrastructure/Category/nsattributedstring_wanex.h"

class WANAttendeeCellView final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kAvatarSize = 28;

    explicit WANAttendeeCellView(QWidget* parent = nullptr);

    // Shows the person. An empty term highlights nothing.
    void fill(const QString& email, const QString& displayName, const QString& term);

    QLabel* avatarView() const { return avatarView_; }
    QLabel* emailLabel() const { return emailLabel_; }
    QLabel* nameLabel() const { return nameLabel_; }
    // What each label shows, with its colours.
    const kvm::KVMAttributedString& emailText() const { return emailText_; }
    const kvm::KVMAttributedString& nameText() const { return nameText_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QLabel* avatarView_;
    QLabel* emailLabel_;
    QLabel* nameLabel_;
    kvm::KVMAttributedString emailText_;
    kvm::KVMAttributedString nameText_;
};
