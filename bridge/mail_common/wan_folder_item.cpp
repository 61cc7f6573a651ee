#include "bridge/mail_common/wan_folder_item.h"

#include <mutex>

#include "bridge/foundation/border.h"
#include "bridge/foundation/class_registry.h"
#include "bridge/foundation/guard.h"
#include "src/mail_common/zorvel_gen/folder_item.h"

using bridge::guarded;
using bridge::toQString;
using bridge::toStd;

namespace {
const QString kEmptyText = QStringLiteral("");
}

void WANFolderItem::registerListClass() {
    static std::once_flag once;
    std::call_once(once, [] {
        ACDVariantUiConvertor::registerClassWithName("FolderItem", [](const std::shared_ptr<acd::IACDKV>& row) -> QVariant {
            auto item = std::dynamic_pointer_cast<zorvel_gen::FolderItem>(row);
            if (!item) return {};
            return QVariant::fromValue(WANFolderItem(std::move(item)));
        });
    });
}

// A getter: the core's value, or the empty value for a null item or a throw.
#define WAN_FOLDER_TEXT(method, core) \
    QString WANFolderItem::method() const { \
        return core_ ? guarded("FolderItem." #core, [&] { return toQString(bridge::need(core_)->core()); }, kEmptyText) : kEmptyText; \
    }
#define WAN_FOLDER_VALUE(type, method, core) \
    type WANFolderItem::method() const { return core_ ? guarded("FolderItem." #core, [&] { return static_cast<type>(bridge::need(core_)->core()); }) : type{}; }

WAN_FOLDER_TEXT(entryId, entry_id)
WAN_FOLDER_TEXT(folderId, folder_id)
WAN_FOLDER_VALUE(qint32, folderType, folder_type)
WAN_FOLDER_TEXT(folderPath, folder_path)
WAN_FOLDER_TEXT(groupName, group_name)
WAN_FOLDER_VALUE(qint32, level, level)
WAN_FOLDER_VALUE(qint64, order, order)
WAN_FOLDER_VALUE(bool, shouldPush, should_push)
WAN_FOLDER_VALUE(bool, isLocal, is_local)
WAN_FOLDER_VALUE(bool, isSystem, is_system)
WAN_FOLDER_VALUE(bool, isPop, is_pop)
WAN_FOLDER_VALUE(bool, isFavorite, is_favorite)
WAN_FOLDER_VALUE(qint64, orderAtCategory, order_at_category)
WAN_FOLDER_VALUE(qint64, orderAtFavorite, order_at_favorite)
WAN_FOLDER_TEXT(ownerEmail, owner_email)
WAN_FOLDER_TEXT(name, name)
WAN_FOLDER_VALUE(qint32, unreadItemCount, unread_item_count)
WAN_FOLDER_VALUE(bool, hasMore, has_more)
WAN_FOLDER_VALUE(qint32, itemsCount, items_count)
WAN_FOLDER_VALUE(bool, hasChildren, has_children)
WAN_FOLDER_VALUE(bool, isSharedFromOther, is_shared_from_other)
WAN_FOLDER_TEXT(color, color)
WAN_FOLDER_VALUE(qint64, lastVisitedDate, last_visited_date)
WAN_FOLDER_VALUE(qint64, unreadCountSinceLastVisit, unread_count_since_last_visit)
WAN_FOLDER_TEXT(parentId, parent_id)

#undef WAN_FOLDER_TEXT
#undef WAN_FOLDER_VALUE

WANUser WANFolderItem::user() const {
    return core_ ? guarded("FolderItem.user", [&] { return WANUser(bridge::need(core_)->user()); }) : WANUser();
}

void WANFolderItem::setShouldPush(bool value) {
    if (core_) bridge::guardedVoid("FolderItem.set_should_push", [&] { bridge::need(core_)->set_should_push(value); });
}

void WANFolderItem::setName(const QString& name) {
    if (core_) bridge::guardedVoid("FolderItem.set_name", [&] { bridge::need(core_)->set_name(toStd(name)); });
}

void WANFolderItem::setLastVisitedDate(qint64 date) {
    if (core_) bridge::guardedVoid("FolderItem.set_last_visited_date", [&] { bridge::need(core_)->set_last_visited_date(date); });
}

QList<WANFolderItem> WANFolderItem::subfolders() const {
    QList<WANFolderItem> out;
    if (!core_) return out;
    for (auto& item : guarded("FolderItem.subfolders", [&] { return bridge::need(core_)->subfolders(); })) {
        if (item) out.push_back(WANFolderItem(item));
    }
    return out;
}

namespace {
template <class Call>
void runStatus(const char* operation, const std::shared_ptr<zorvel_gen::FolderItem>& core, QObject* receiver,
               bridge::StatusBlock done, Call&& call) {
    auto closure = bridge::statusClosure(receiver, std::move(done));
    if (!core) {
        bridge::failWith(closure, WANError(-1, QStringLiteral("no folder"), QStringLiteral("bridge")));
        return;
    }
    bridge::guardedAsync(operation, [&] { call(closure); }, [&](const WANError& error) { bridge::failWith(closure, error); });
}
}  // namespace

void WANFolderItem::Sync(QObject* receiver, StatusBlock done) {
    runStatus("FolderItem.Sync", core_, receiver, std::move(done), [&](const auto& cb) { bridge::need(core_)->Sync(cb); });
}

void WANFolderItem::LoadMore(QObject* receiver, StatusBlock done) {
    runStatus("FolderItem.LoadMore", core_, receiver, std::move(done), [&](const auto& cb) { bridge::need(core_)->LoadMore(cb); });
}

void WANFolderItem::Delete(QObject* receiver, StatusBlock done) {
    runStatus("FolderItem.Delete", core_, receiver, std::move(done), [&](const auto& cb) { bridge::need(core_)->Delete(cb); });
}

void WANFolderItem::MoveTo(const WANFolderItem& target, QObject* receiver, StatusBlock done) {
    runStatus("FolderItem.MoveTo", core_, receiver, std::move(done),
              [&](const auto& cb) { bridge::need(core_)->MoveTo(target.toCore(), cb); });
}

WANFolderItem WANFolderItem::AddSubFolder(const QString& name, QObject* receiver, StatusBlock done) {
    std::shared_ptr<zorvel_gen::FolderItem> made;
    runStatus("FolderItem.AddSubFolder", core_, receiver, std::move(done),
              [&](const auto& cb) { made = bridge::need(core_)->AddSubFolder(toStd(name), cb); });
    return WANFolderItem(made);
}

qint32 WANFolderItem::Compare(const WANFolderItem& other) const {
    return core_ ? guarded("FolderItem.Compare", [&] { return bridge::need(core_)->Compare(other.toCore()); }) : 0;
}
