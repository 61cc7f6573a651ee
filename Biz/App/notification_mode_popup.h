// The desktop notification pop-up of the general preferences: a button
// showing the chosen item's title that opens a menu of the items, item i
// standing for mode i. The first item ("the chosen folders") carries a
// submenu whose one entry is a view (the folder chooser); choosing in that
// view is how the first item is chosen, while a plain item is chosen with a
// click. GUI thread.
#pragma once

#include <QList>
#include <QPointer>
#include <QPushButton>
#include <QStringList>

class QAction;
class QActionGroup;
class QMenu;

namespace biz {

class NotificationModePopUp final : public QPushButton {
    Q_OBJECT

public:
    NotificationModePopUp(const QStringList& titles, QWidget* parent = nullptr);

    int count() const { return int(items_.size()); }
    int currentIndex() const { return current_; }
    // Shows item `index` as chosen (no `activated`).
    void setCurrentIndex(int index);
    QString itemText(int index) const;
    void setItemText(int index, const QString& text);
    int findText(const QString& text) const;

    QMenu* popUpMenu() const { return menu_; }
    QAction* item(int index) const { return items_.value(index); }
    // The first item's submenu holding `view` (which it owns) as its one
    // entry; null before a view is given.
    void setFirstItemView(QWidget* view);
    QMenu* firstItemMenu() const { return submenu_; }
    QWidget* firstItemView() const { return view_.data(); }

signals:
    // The user chose item `index` from the menu.
    void activated(int index);

private:
    void showChosen();

    QMenu* menu_;
    QActionGroup* group_;
    QList<QAction*> items_;
    QMenu* submenu_ = nullptr;
    QPointer<QWidget> view_;
    int current_ = -1;
};

}  // namespace biz
