// The rows of the folder sidebar: the presenter's sectioned list (the
// bridge's item model in its two-level layout) flattened into one list
// with a header row before each section's folders and tags, and what each
// row shows (icon, name, badge, arrow, indentation, star), worked out from
// the row wrappers and the display rules.
//
// A change of the source is passed on as the smallest remove and insert of
// rows that turns the old list into the new one (rows are known by kind,
// section and row id), then a data change of every row, so that the
// selection of rows that stay is kept. GUI thread.
#pragma once

#include <QAbstractListModel>
#include <QColor>
#include <QFontMetrics>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "bridge/records/wan_folder.h"
#include "bridge/records/wan_tag.h"

namespace mailsession {

// The sidebar's sections (group values of the presenter).
namespace sidebar_group {
inline constexpr qint64 kFavorite = 0;
inline constexpr qint64 kFolder = 1;
inline constexpr qint64 kTag = 2;
inline constexpr qint64 kOther = 3;
}  // namespace sidebar_group

// Badge numbers: nothing below 1, the number up to 1000, then "999+".
QString folderCount(qint64 count);

// What a folder or tag row shows.
struct SidebarRowLook {
    QString glyph;
    int glyphWidth = 64;
    QColor glyphColor;
    QString name;
    QString tooltip;
    QString badge;
    QColor badgeColor;  // invalid: the badge style's own colour
    bool arrowShown = false;
    QString arrowGlyph;
    // The arrow's leading offset, which indents the whole row; may be
    // negative for a deep folder in a narrow sidebar.
    int indent = 4;
    bool starAllowed = false;  // the hover star replaces the badge
    bool favorited = false;
};

// The inputs of a folder row that do not come from its wrapper.
struct FolderRowContext {
    int tableWidth = 200;
    qint64 group = sidebar_group::kFolder;
    bool collapsed = false;
    qint64 outboxCount = 0;  // read only for the outbox
    qint64 badgeCountMode = 0;
};

SidebarRowLook folderRowLook(const WANFolder& folder, const FolderRowContext& context, const QFontMetrics& badgeFont);
SidebarRowLook tagRowLook(const WANTag& tag);

// What a section header shows.
struct SidebarHeaderLook {
    QString title;  // empty for an unknown group
    bool known = false;
    bool canCollapse = false;
    bool canCreate = false;
};
SidebarHeaderLook headerLook(qint64 group);

// Heights of the rows: the first header 30, later headers 41, rows 32.
int sidebarRowHeight(bool header, int row);

class FolderSidebarRows : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role {
        ObjectRole = Qt::UserRole + 1,  // WANFolder or WANTag; the group value for a header
        GroupRole,
        HeaderRole,
        CollapsedRole,  // a header's section or a folder's children
        OutboxCountRole,
    };

    struct Entry {
        bool header = false;
        qint64 group = 0;
        WANFolder folder;
        WANTag tag;
        bool collapsed = false;
        qint64 outboxCount = 0;
        QString key;
    };

    // Fills what an entry shows beyond its wrapper (collapse states, the
    // outbox count) each time the rows are worked out.
    using Decorate = std::function<void(Entry&)>;

    explicit FolderSidebarRows(QObject* parent = nullptr);

    // The sectioned source (null: no rows). Not owned.
    void setSourceModel(QAbstractItemModel* source);
    QAbstractItemModel* sourceModel() const { return source_; }
    void setDecorate(Decorate decorate) { decorate_ = std::move(decorate); }
    // Works the rows out again from the source.
    void refresh();
    // Inside `refresh`, until just before `refreshed`: a selection change
    // the view makes now is its own reaction to rows going, not a choice.
    bool isRefreshing() const { return refreshing_; }

    // Drags and drops, decided by the sidebar: `row` is the target row and
    // `above` whether the drop falls between it and the row before.
    struct DragDrop {
        std::function<QMimeData*(const QList<int>& rows)> mimeData;
        std::function<bool(const QMimeData* data, int row, bool above)> canDrop;
        std::function<bool(const QMimeData* data, int row, bool above)> drop;
    };
    void setDragDrop(DragDrop handlers) { dragDrop_ = std::move(handlers); }
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    Qt::DropActions supportedDragActions() const override { return Qt::MoveAction; }
    Qt::DropActions supportedDropActions() const override { return Qt::MoveAction; }
    bool canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                         const QModelIndex& parent) const override;
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override;

    const Entry* entry(int row) const;
    int count() const { return static_cast<int>(entries_.size()); }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

signals:
    // After the rows were worked out again.
    void refreshed();

private:
    std::vector<Entry> read() const;

    QPointer<QAbstractItemModel> source_;
    std::vector<QMetaObject::Connection> connections_;
    Decorate decorate_;
    DragDrop dragDrop_;
    std::vector<Entry> entries_;
    bool refreshing_ = false;
};

}  // namespace mailsession
