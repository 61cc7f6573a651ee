// The compact folder list's widget: the compose button over a list of
// 40-point icon rows, each with the folder's or tag's name as its tool tip
// and a red dot for unread mail. GUI thread.
#pragma once

#include <QStyledItemDelegate>
#include <QWidget>

#include "UI/Mail/Session/compact_folder_list.h"

class QListView;
class KVMButton1;

namespace mailsession {

class CompactFolderDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;
};

class CompactFolderListWidget : public QWidget, public CompactFolderListView {
    Q_OBJECT

public:
    explicit CompactFolderListWidget(CompactFolderListController& controller, QWidget* parent = nullptr);
    ~CompactFolderListWidget() override;

    int selectedRow() const override;
    void selectRow(int row) override;
    void reloadRows() override;

    QListView* list() const { return list_; }
    KVMButton1* composeButton() const { return compose_; }

private:
    CompactFolderListController& controller_;
    QListView* list_ = nullptr;
    KVMButton1* compose_ = nullptr;
};

}  // namespace mailsession
