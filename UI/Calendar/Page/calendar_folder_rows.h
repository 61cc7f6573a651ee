// The rows of the calendar folder list: the account's live calendar folder
// list (one top row per folder kind, the kind's folders under it) with what
// the list shows of each folder added: its title (the account's own
// calendar under its standard name), its check mark (shown unless the
// folder is hidden), its colour and the row heights. Rows follow the live
// list in place, so a selection survives a change of it; the hidden set is
// kept (painting reads no settings) and read again, with the colours, on
// `refreshDecorations`. A check changed through
// `setData` is handed to the owner, which writes the hidden set.
// GUI thread.
#pragma once

#include <QColor>
#include <QIdentityProxyModel>
#include <QSet>
#include <QStyledItemDelegate>
#include <functional>

#include "bridge/records/wan_folder.h"

namespace calendarui {

class KVMCalendarFolderRows : public QIdentityProxyModel {
    Q_OBJECT

public:
    enum Role { FolderRidRole = Qt::UserRole + 40, ColorRole };
    static constexpr int kFirstGroupHeight = 30;
    static constexpr int kOtherGroupHeight = 41;
    static constexpr int kFolderHeight = 28;

    struct Source {
        std::function<QSet<quint64>()> hidden;
        std::function<QColor(quint64 rid)> color;
        // The user checked (true) or unchecked a folder.
        std::function<void(quint64 rid, bool checked)> setChecked;
    };

    explicit KVMCalendarFolderRows(Source source, QObject* parent = nullptr);

    static bool isGroup(const QModelIndex& index) { return index.isValid() && !index.parent().isValid(); }
    WANFolder folderAt(const QModelIndex& index) const;
    QModelIndex indexOfFolder(quint64 rid) const;
    // Checks and colours changed outside: every row is told.
    void refreshDecorations();

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    void readHidden();

    Source source_;
    QSet<quint64> hidden_;
};

// Paints a group's title, or a folder's round check box in its colour and
// its title; a click on the box toggles the check (Space does too).
class KVMCalendarFolderDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The check box of a folder row drawn in `row`.
    static QRectF checkBoxRect(const QRect& row);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

protected:
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
};

}  // namespace calendarui
