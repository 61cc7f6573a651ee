/*
 * Turns a two-level source model into the flat rows of the sidebar and works out their look. A
 * change signalled by the source leads to refresh, which has read build a complete new list and
 * then edits the old one by comparing keys. The other model functions answer from the stored
 * entries and do not go back to the source. Drags and drops are reduced to row numbers and handed
 * to the callbacks given to setDragDrop. The look functions keep no state and work from their
 * arguments.
 */
#include "UI/Mail/Session/folder_sidebar_rows.h"

#include <QMetaType>
#include <utility>

#include "Infrastructure/Category/kvm_localized.h"
#include "UI/Mail/Session/folder_display_rules.h"
#include "UI/Mail/Session/folder_sidebar_drag_drop.h"
#include "bridge/foundation/acd_item_model.h"

namespace mailsession {

namespace {

const QColor kArrowColor(102, 102, 102);
const QColor kOutboxRed(250, 71, 66);
const QColor kImportantStar(234, 101, 21);

// Accepts hex digits with or without the leading #, so "ff8800" and "#ff8800" give the same
// colour. Empty or unreadable text falls back to the arrow grey; so does a colour name, since
// "red" becomes "#red".
QColor tagColor(const QString& text) {
    QString hex = text.trimmed();
    if (!hex.isEmpty() && !hex.startsWith(QLatin1Char('#'))) hex.prepend(QLatin1Char('#'));
    const QColor color = QColor::fromString(hex);
    return color.isValid() ? color : kArrowColor;
}

// Folders refused here keep their badge under the mouse, as no star takes its place.
bool starAllowedForFolder(qint64 type) {
    return type != folder_type::kInbox && type != folder_type::kUnread && type != folder_type::kFlagged;
}

}  // namespace

QString folderCount(qint64 count) {
    if (count < 1) return {};
    if (count > 1000) return QStringLiteral("999+");
    return QString::number(count);
}

SidebarRowLook folderRowLook(const WANFolder& folder, const FolderRowContext& context, const QFontMetrics& badgeFont) {
    SidebarRowLook look;
    if (folder.isNull()) return look;
    const qint64 type = folder.type();
    look.glyph = iconName(type);
    look.glyphColor = iconColor(type);
    look.name = displayName(folder).value_or(QString());
    look.starAllowed = starAllowedForFolder(type);
    look.favorited = folder.isFavorited();
    // System folders leave early with a fixed indent, no arrow and no tooltip; what follows this
    // block is for other folders.
    if (isSystemFolder(type)) {
        switch (type) {
            case folder_type::kOutbox:
                // The outbox counts what the caller supplies, not the folder's unread mails.
                look.badge = folderCount(context.outboxCount);
                look.badgeColor = kOutboxRed;
                break;
            case folder_type::kDrafts:
                break;
            case folder_type::kSpam:
                if (context.badgeCountMode == 1) look.badge = folderCount(folder.unreadCount());
                break;
            default:
                look.badge = folderCount(folder.unreadCount());
                break;
        }
        look.indent = 4;
        return look;
    }
    look.badge = folderCount(folder.unreadCount());
    look.tooltip = look.name;
    look.arrowShown = folder.hasChildFolder();
    int indent = folder.level() * 12 + 4;
    // The indent gives way to the badge in steps of 12 until the badge width plus 84 fits beside
    // it. With a table width of 200, a badge of 30 and level 8, the indent starts at 100 and drops
    // to 88 and then 76, where 114 fits into 124. A missing badge counts as width 0.
    const int badgeWidth = badgeFont.horizontalAdvance(look.badge);
    while (badgeWidth + 84 > context.tableWidth - indent) indent -= 12;
    // Favorites form a flat list, so this overrides both the arrow and the indent worked out from
    // the folder's level.
    if (context.group == sidebar_group::kFavorite) {
        look.arrowShown = false;
        indent = 4;
    }
    look.indent = indent;
    look.arrowGlyph = context.collapsed ? QStringLiteral("line_arrow_right") : QStringLiteral("line_arrow_down");
    return look;
}

SidebarRowLook tagRowLook(const WANTag& tag) {
    SidebarRowLook look;
    if (tag.isNull()) return look;
    if (tag.tagValue() == tag_value::kImportantStar) {
        look.glyph = QStringLiteral("star");
        look.glyphWidth = 64;
        look.glyphColor = kImportantStar;
    } else {
        look.glyph = QStringLiteral("mark");
        look.glyphWidth = 32;
        look.glyphColor = tagColor(tag.tagColor());
        look.tooltip = displayName(tag);
    }
    look.name = displayName(tag);
    look.indent = 4;
    // Tests for any important value, not just the star tag handled above, so a tag may show the
    // plain mark and still have no hover star.
    look.starAllowed = !isImportantTagValue(tag.tagValue());
    look.favorited = tag.isFavorited();
    return look;
}

SidebarHeaderLook headerLook(qint64 group) {
    struct Row {
        qint64 group;
        const char* key;
        bool collapse;
        bool create;
    };
    // Holds the keys only; the title is localized again on each call.
    static const Row rows[] = {
        {sidebar_group::kFavorite, "folder.list.section.favorite", false, false},
        {sidebar_group::kFolder, "folder.list.section.mail_Folders", true, true},
        {sidebar_group::kTag, "folder.list.section.tags", true, true},
        {sidebar_group::kOther, "folder.list.section.other_mailbox", true, false},
    };
    for (const Row& row : rows) {
        if (row.group == group) return {kvm::localized(QString::fromLatin1(row.key)), true, row.collapse, row.create};
    }
    return {};
}

int sidebarRowHeight(bool header, int row) {
    if (!header) return 32;
    return row == 0 ? 30 : 41;
}

FolderSidebarRows::FolderSidebarRows(QObject* parent) : QAbstractListModel(parent) {}

void FolderSidebarRows::setSourceModel(QAbstractItemModel* source) {
    // Has to come before the new connections, or a replaced source that is still alive would go on
    // triggering refreshes.
    for (const auto& connection : connections_) disconnect(connection);
    connections_.clear();
    source_ = source;
    if (source) {
        auto again = [this] { refresh(); };
        connections_.push_back(connect(source, &QAbstractItemModel::modelReset, this, again));
        connections_.push_back(connect(source, &QAbstractItemModel::rowsInserted, this, again));
        connections_.push_back(connect(source, &QAbstractItemModel::rowsRemoved, this, again));
        connections_.push_back(connect(source, &QAbstractItemModel::rowsMoved, this, again));
        connections_.push_back(connect(source, &QAbstractItemModel::layoutChanged, this, again));
        connections_.push_back(connect(source, &QAbstractItemModel::dataChanged, this, again));
    }
    // Runs for a null source too, which is what empties the list.
    refresh();
}

std::vector<FolderSidebarRows::Entry> FolderSidebarRows::read() const {
    std::vector<Entry> out;
    // Also null once the source has been destroyed, because source_ is a QPointer.
    if (!source_) return out;
    const int sections = source_->rowCount();
    for (int s = 0; s < sections; ++s) {
        const QModelIndex section = source_->index(s, 0);
        Entry header;
        header.header = true;
        header.group = section.data(bridge::ACDItemModel::ObjectRole).toLongLong();
        // Keys decide which rows count as the same in refresh. They carry the group because one
        // folder can stand in two sections: row id 42 gives "f0:42" under favorites and "f1:42"
        // under folders.
        header.key = QStringLiteral("h%1").arg(header.group);
        if (decorate_) decorate_(header);
        out.push_back(header);
        const int rows = source_->rowCount(section);
        for (int r = 0; r < rows; ++r) {
            const QVariant object = source_->index(r, 0, section).data(bridge::ACDItemModel::ObjectRole);
            Entry item;
            item.group = header.group;
            if (object.metaType() == QMetaType::fromType<WANFolder>()) {
                item.folder = object.value<WANFolder>();
                item.key = QStringLiteral("f%1:%2").arg(item.group).arg(item.folder.rid());
            } else if (object.metaType() == QMetaType::fromType<WANTag>()) {
                item.tag = object.value<WANTag>();
                item.key = QStringLiteral("t%1:%2").arg(item.group).arg(item.tag.rid());
            } else {
                // Objects of other types get no row, so apart from the headers each entry has been
                // filled from a folder or a tag. Row numbers therefore cannot be computed from the
                // source's positions.
                continue;
            }
            // Called once the group, wrapper and key are set, so the hook can tell which row it is
            // filling.
            if (decorate_) decorate_(item);
            out.push_back(std::move(item));
        }
    }
    return out;
}

void FolderSidebarRows::refresh() {
    std::vector<Entry> next = read();
    // Keeps the earlier value, so that a refresh started from within another does not clear the
    // flag too soon.
    const bool outer = std::exchange(refreshing_, true);
    const size_t oldCount = entries_.size();
    const size_t newCount = next.size();
    // Counts the rows that match from the top; the tail below counts those that match from the
    // bottom. From A B C D to A X D both are 1, so rows 1 to 2 are removed and row 1 is inserted.
    // Rows that merely changed places are removed and inserted as well.
    size_t head = 0;
    while (head < oldCount && head < newCount && entries_[head].key == next[head].key) ++head;
    size_t tail = 0;
    // The limits keep the tail from counting rows already in the head. From A A to A the head is 1
    // and nothing is left for the tail, so exactly one row goes.
    while (tail < oldCount - head && tail < newCount - head &&
           entries_[oldCount - 1 - tail].key == next[newCount - 1 - tail].key) {
        ++tail;
    }
    // Rows [head, oldCount - tail) go, rows [head, newCount - tail) come.
    if (oldCount - tail > head) {
        // Qt takes the last row as inclusive, hence the minus 1. Views must be told before the
        // entries change and again afterwards, or their indexes and selection no longer match.
        beginRemoveRows({}, static_cast<int>(head), static_cast<int>(oldCount - tail - 1));
        entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(head),
                       entries_.begin() + static_cast<std::ptrdiff_t>(oldCount - tail));
        endRemoveRows();
    }
    if (newCount - tail > head) {
        beginInsertRows({}, static_cast<int>(head), static_cast<int>(newCount - tail - 1));
        // Copied rather than moved, because the whole of next is still needed below.
        entries_.insert(entries_.begin() + static_cast<std::ptrdiff_t>(head),
                        next.begin() + static_cast<std::ptrdiff_t>(head),
                        next.begin() + static_cast<std::ptrdiff_t>(newCount - tail));
        endInsertRows();
    }
    // The keys already agree at this point. This swaps in the fresh wrappers and decorated values
    // for the rows that stayed, which the data change then announces.
    entries_ = std::move(next);
    if (!entries_.empty()) emit dataChanged(index(0), index(static_cast<int>(entries_.size()) - 1));
    refreshing_ = outer;
    emit refreshed();
}

const FolderSidebarRows::Entry* FolderSidebarRows::entry(int row) const {
    if (row < 0 || row >= count()) return nullptr;
    // Points into the stored entries, which refresh replaces, so the pointer must not be kept
    // across a refresh.
    return &entries_[static_cast<size_t>(row)];
}

// A row has no children, so a valid parent gives 0, as Qt expects of a list.
int FolderSidebarRows::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : count(); }

QVariant FolderSidebarRows::data(const QModelIndex& index, int role) const {
    const Entry* e = entry(index.row());
    if (!e || index.column() != 0) return {};
    switch (role) {
        case Qt::DisplayRole:
            if (e->header) return headerLook(e->group).title;
            if (!e->folder.isNull()) return displayName(e->folder).value_or(QString());
            return displayName(e->tag);
        case ObjectRole:
            if (e->header) return e->group;
            if (!e->folder.isNull()) return QVariant::fromValue(e->folder);
            return QVariant::fromValue(e->tag);
        case GroupRole:
            return e->group;
        case HeaderRole:
            return e->header;
        case CollapsedRole:
            return e->collapsed;
        case OutboxCountRole:
            return e->outboxCount;
        default:
            return {};
    }
}

Qt::ItemFlags FolderSidebarRows::flags(const QModelIndex& index) const {
    const Entry* e = entry(index.row());
    // The invalid index is the root of the list and the parent of a drop between two rows; without
    // this flag a view would not offer such drops. Whether a drop is allowed is decided in
    // canDropMimeData.
    if (!e) return Qt::ItemIsDropEnabled;
    if (e->header) return Qt::ItemIsEnabled | Qt::ItemIsDropEnabled;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDropEnabled;
    // Only the account's own folders can be dragged.
    if (e->group == sidebar_group::kFolder && !e->folder.isNull()) flags |= Qt::ItemIsDragEnabled;
    return flags;
}

QStringList FolderSidebarRows::mimeTypes() const {
    return {QString::fromLatin1(kSessionListDragType), QString::fromLatin1(kFolderListDragType)};
}

QMimeData* FolderSidebarRows::mimeData(const QModelIndexList& indexes) const {
    // Given null, a Qt view starts no drag.
    if (!dragDrop_.mimeData) return nullptr;
    QList<int> rows;
    for (const QModelIndex& index : indexes) rows.push_back(index.row());
    return dragDrop_.mimeData(rows);
}

namespace {
// A drop on a row, or between rows (the row below the gap); false for the
// space below the last row.
bool dropTarget(int row, const QModelIndex& parent, int count, int& target, bool& above) {
    // Qt reports a drop on an item through a valid parent and a drop in a gap through the row
    // alone. Parent row 4 gives target 4 and not above; row 4 without a parent gives target 4 and
    // above. In a list of 10 rows, row 10 and row -1 are refused.
    if (parent.isValid()) {
        target = parent.row();
        above = false;
        return true;
    }
    if (row < 0 || row >= count) return false;
    target = row;
    above = true;
    return true;
}
}  // namespace

bool FolderSidebarRows::canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int,
                                        const QModelIndex& parent) const {
    int target = -1;
    bool above = false;
    // dropTarget comes last since it fills target and above, which are used only if it succeeds.
    if (action != Qt::MoveAction || !dragDrop_.canDrop || !dropTarget(row, parent, count(), target, above)) return false;
    return dragDrop_.canDrop(data, target, above);
}

bool FolderSidebarRows::dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int,
                                     const QModelIndex& parent) {
    int target = -1;
    bool above = false;
    if (action != Qt::MoveAction || !dragDrop_.drop || !dropTarget(row, parent, count(), target, above)) return false;
    // Asks canDrop again at the moment of the drop, as the rows may have changed since the last
    // hover. It is called without a test for being set, so handlers that supply drop must supply
    // canDrop too.
    return dragDrop_.canDrop(data, target, above) && dragDrop_.drop(data, target, above);
}

}  // namespace mailsession
