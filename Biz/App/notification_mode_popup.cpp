/*
 * Builds the button's menu with one checkable action per title and keeps the current index, the
 * check marks and the button's text and tool tip in step. A click and a call from code both pass
 * through setCurrentIndex, which ends in showChosen, but only the click goes on to emit activated.
 */
#include "Biz/App/notification_mode_popup.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QWidgetAction>

namespace biz {

NotificationModePopUp::NotificationModePopUp(const QStringList& titles, QWidget* parent)
    : QPushButton(parent), menu_(new QMenu(this)), group_(new QActionGroup(this)) {
    group_->setExclusive(true);
    for (int index = 0; index < titles.size(); ++index) {
        QAction* action = menu_->addAction(titles[index]);
        action->setCheckable(true);
        group_->addAction(action);
        // The index is set before the signal goes out, so a receiver that reads currentIndex()
        // gets the new choice.
        connect(action, &QAction::triggered, this, [this, index] {
            setCurrentIndex(index);
            emit activated(index);
        });
        items_.push_back(action);
    }
    setMenu(menu_);
    // As wide as the button, as the other pop-ups of the pane.
    connect(menu_, &QMenu::aboutToShow, this, [this] { menu_->setMinimumWidth(width()); });
    setCurrentIndex(titles.isEmpty() ? -1 : 0);
}

void NotificationModePopUp::setCurrentIndex(int index) {
    // With three items, -1 to 2 are taken and 3 leaves the former choice standing; -1 unchecks
    // every item and empties the button's text.
    if (index < -1 || index >= count()) return;
    current_ = index;
    for (int i = 0; i < count(); ++i) items_[i]->setChecked(i == index);
    showChosen();
}

QString NotificationModePopUp::itemText(int index) const {
    // item() gives null for an index outside the list, -1 included.
    const QAction* action = item(index);
    return action ? action->text() : QString();
}

void NotificationModePopUp::setItemText(int index, const QString& text) {
    QAction* action = item(index);
    if (!action) return;
    action->setText(text);
    // The submenu copied its title when it was made, so it has to be renamed separately.
    if (submenu_ && index == 0) submenu_->setTitle(text);
    showChosen();
}

int NotificationModePopUp::findText(const QString& text) const {
    for (int i = 0; i < count(); ++i) {
        if (items_[i]->text() == text) return i;
    }
    return -1;
}

void NotificationModePopUp::setFirstItemView(QWidget* view) {
    if (!view || items_.isEmpty() || submenu_) return;
    submenu_ = new QMenu(items_[0]->text(), menu_);
    auto* entry = new QWidgetAction(submenu_);
    // The action takes ownership of the view here; a view turned away above stays the caller's.
    entry->setDefaultWidget(view);
    submenu_->addAction(entry);
    view_ = view;
    items_[0]->setMenu(submenu_);
}

void NotificationModePopUp::showChosen() {
    const QString text = itemText(current_);
    setText(text);
    setToolTip(text);
}

}  // namespace biz
