// The calendar folders to pick from, one row each: the folder's colour
// swatch and its display name ("calendar.local.defaultfolderName" for the
// user's own default calendar), the chosen folder's row marked as
// selected. Picking another row hands that folder to `chooseFolderBlock`,
// once; the list neither closes nor moves its mark itself: whoever shows
// it decides. The editor shows it in a popover at the pointer.
#pragma once

#include <QList>
#include <QListView>
#include <QSize>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <functional>

#include "bridge/records/wan_folder.h"

namespace kvm {

// A folder row: the colour swatch (the item's decoration colour), then
// the name; 27 high.
class FolderSwatchDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

class CalendarFolderChooser final : public QListView {
    Q_OBJECT

public:
    CalendarFolderChooser(QList<WANFolder> folders, quint64 selectedFolderRID, QWidget* parent = nullptr);

    // 200 wide, 27 a folder and 21 more.
    static QSize sizeFor(int folderCount) { return QSize(200, 27 * folderCount + 21); }
    const QList<WANFolder>& folders() const { return folders_; }

    std::function<void(const WANFolder&)> chooseFolderBlock;

private:
    QList<WANFolder> folders_;
    QStandardItemModel model_;
};

using KVMChooseCalendarFolderViewController = CalendarFolderChooser;

}  // namespace kvm
