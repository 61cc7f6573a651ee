// The notification folder chooser of the preferences: the account's server
// mail folders (not trash, spam, outbox, sent or drafts) in their order,
// 18-point rows with a tick beside each folder whose new mail raises a
// desktop notification, indented 10 points a level, and a 1-point divider
// row before each section of the folder list. Clicking a folder
// switches its push flag at once; the inbox always notifies and cannot be
// switched. The tick follows the folder row as the core stores the flag.
// GUI thread.
#pragma once

#include <QImage>
#include <QListView>
#include <QStyledItemDelegate>
#include <QWidget>
#include <functional>
#include <memory>

#include "UI/Mail/Session/folder_sidebar_core.h"

namespace bridge {
class ACDItemModel;
}

namespace mailsession {

class NotificationFolderDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    static constexpr int kRowHeight = 18;
    static constexpr int kDividerHeight = 1;
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // The tick of a folder `level` deep in a row.
    static QRect tickRect(const QRect& row, qint64 level);
    // Whether a folder shows its tick.
    static bool ticked(const WANFolder& folder);
    // The tick's picture: "selected-indicator-highlighted" on a chosen row,
    // "selected-indicator-normal" on the others.
    static QImage tickImage(bool selected);
};

// The sections' group-header cell (`KVMFolderGroupCell`) is not built: no
// list makes it, and the lists here are painted by delegates, not made of
// cell views from interface files.

class KVMMailFolderSubscribeSettingView : public QWidget {
    Q_OBJECT

public:
    explicit KVMMailFolderSubscribeSettingView(FolderSidebarCore& core, QWidget* parent = nullptr);
    ~KVMMailFolderSubscribeSettingView() override;

    // Binds the table to the account's folders; once, after making.
    void setupAdapter();
    // Told after a folder's flag was switched.
    void setSelectionDidChanged(std::function<void()> changed) { selectionDidChanged_ = std::move(changed); }

    QListView* tableView() const { return table_; }
    // The table's rows: a divider (no object) before each section's folders.
    QAbstractItemModel* rows() const { return rows_.get(); }
    // The table's action on a click.
    void folderSelected();

private:
    FolderSidebarCore& core_;
    QListView* table_ = nullptr;
    std::unique_ptr<bridge::ACDItemModel> sections_;
    std::unique_ptr<QAbstractItemModel> rows_;
    std::function<void()> selectionDidChanged_;
};

}  // namespace mailsession
