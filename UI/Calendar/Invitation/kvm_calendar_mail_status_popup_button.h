// The control that answers an invitation: it shows the current answer and
// offers the others as menu items; a choice runs the block its owner set.
// It knows nothing of mails or the calendar: the owner sends the answer and,
// once it has succeeded, gives the new status back with `setResponseStatus`
// (a choice alone changes nothing here).
#pragma once

#include <QPixmap>
#include <QToolButton>
#include <functional>

class QMenu;

namespace kvm::calendar {

class KVMCalendarMailStatusPopupButton : public QToolButton {
    Q_OBJECT
public:
    explicit KVMCalendarMailStatusPopupButton(QWidget* parent = nullptr);

    // Stores the status and rebuilds the menu (see `responseMenuFor`).
    void setResponseStatus(int status);
    int responseStatus() const { return status_; }

    void setAcceptBlock(std::function<void()> block) { accept_ = std::move(block); }
    void setDeclineBlock(std::function<void()> block) { decline_ = std::move(block); }
    void setSuspendBlock(std::function<void()> block) { suspend_ = std::move(block); }

    QMenu* choices() const { return menu_; }

    // Where the chevron is drawn in a button of `size`.
    static QRect chevronRect(QSize size);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void chosen(int status);

    QMenu* menu_ = nullptr;
    QPixmap chevron_;
    int status_ = 0;
    std::function<void()> accept_;
    std::function<void()> decline_;
    std::function<void()> suspend_;
};

}  // namespace kvm::calendar
