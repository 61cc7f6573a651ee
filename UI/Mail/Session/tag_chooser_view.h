// The tag chooser's panel: the tag rows with their tick boxes and colour
// squares, the row for a new tag's name, and the create, remove-all and
// confirm buttons, over the chooser's controller. GUI thread.
#pragma once

#include <QListView>
#include <QStyledItemDelegate>
#include <QWidget>

#include "UI/Mail/Session/tag_chooser.h"

class QLineEdit;
class QPushButton;

namespace mailsession {

class TagChooserDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    explicit TagChooserDelegate(const TagChooserController& controller, QObject* parent = nullptr)
        : QStyledItemDelegate(parent), controller_(controller) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    const TagChooserController& controller_;
};

class KVMMailTagSettingViewController : public QWidget {
    Q_OBJECT

public:
    explicit KVMMailTagSettingViewController(TagChooserController& controller, QWidget* parent = nullptr);

    QListView* tableView() const { return table_; }
    QPushButton* createTagButton() const { return create_; }
    QPushButton* removeAllTagButton() const { return removeAll_; }
    QPushButton* commitButton() const { return commit_; }
    QLineEdit* tagNameTextField() const { return name_; }

private:
    void sync();

    TagChooserController& controller_;
    QListView* table_ = nullptr;
    QPushButton* create_ = nullptr;
    QPushButton* removeAll_ = nullptr;
    QPushButton* commit_ = nullptr;
    QWidget* nameRow_ = nullptr;
    QLineEdit* name_ = nullptr;
};

}  // namespace mailsession
