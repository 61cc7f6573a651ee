#include "bridge/contact/wan_contact_service.h"

#include <mutex>

#include "bridge/foundation/border.h"
#include "bridge/foundation/closure.h"
#include "bridge/foundation/class_registry.h"
#include "bridge/foundation/deliver.h"
#include "bridge/foundation/guard.h"
#include "bridge/foundation/proxy_cache.h"
#include "driver/zorvel_gen/i_cancel.h"
#include "src/contact/search/contact_finder.h"
#include "src/contact/service/contact_service.h"
#include "src/contact/zorvel_gen/address_book.h"
#include "src/mail_common/folder/folder_item.h"
#include "src/skeleton/user/user.h"

namespace {

bridge::ProxyCache<WANContactService, wan::ContactService>& contactServiceProxies() {
    static auto* const instance = new bridge::ProxyCache<WANContactService, wan::ContactService>;
    return *instance;
}

std::unique_ptr<WANContactItemSQLModel> contactItemModel(std::shared_ptr<wan::ContactService::ContactModel> core) {
    if (!core) return nullptr;
    return std::make_unique<WANContactItemSQLModel>(std::move(core));
}

// The contact items of a query, to the receiver on the GUI thread: the
// first answer only, or (`many`) every answer, one per folder asked.
class ContactItemsAnswer final : public zorvel_gen::ContactItemsCallback {
public:
    ContactItemsAnswer(QObject* receiver, WANContactService::ContactItemsBlock block, bool many = false)
        : receiver_(receiver), block_(std::move(block)), many_(many) {}
    void call(const std::vector<std::shared_ptr<zorvel_gen::ContactItem>>& items) override {
        if (!many_ && answered_.exchange(true)) return;
        bridge::deliver(receiver_, [block = block_, out = bridge::contact::contactItemsFromCore(items)] {
            if (block) block(out);
        });
    }

private:
    const bridge::Receiver receiver_;
    const WANContactService::ContactItemsBlock block_;
    const bool many_;
    std::atomic<bool> answered_{false};
};

using BusinessInfoClosure = bridge::Closure<zorvel_gen::ContactBusinessInfoCallback, bridge::Shots::Once,
                                            const std::shared_ptr<zorvel_gen::ContactBusinessInfo>&>;
using MailingListsClosure = bridge::Closure<zorvel_gen::MailingListsCallback, bridge::Shots::Once,
                                            const std::vector<std::shared_ptr<zorvel_gen::MailingList>>&>;

std::shared_ptr<BusinessInfoClosure> businessInfoClosure(QObject* receiver, WANContactItem::BusinessInfoBlock block) {
    return BusinessInfoClosure::make(receiver,
                                     [block = std::move(block)](const std::shared_ptr<zorvel_gen::ContactBusinessInfo>& info) {
                                         if (block) block(WANContactBusinessInfo(info));
                                     });
}

// A query whose core throws answers an empty list, once.
template <class Query>
void queryItems(const char* operation, const std::shared_ptr<ContactItemsAnswer>& answer, Query&& query) {
    bridge::guardedAsync(operation, std::forward<Query>(query), [&](const WANError&) { answer->call({}); });
}

}  // namespace

WANFolderItem WANContactItem::folder() const {
    return WANFolderItem(shared_ ? bridge::guarded("folder", [&] { return shared_->core->folder(); }) : nullptr);
}

WANContactExts WANContactItem::extension() const {
    return WANContactExts(shared_ ? bridge::guarded("extension", [&] { return shared_->core->extension(); }) : nullptr);
}

void WANContactItem::LoadBusinessInfo(QObject* receiver, BusinessInfoBlock callback, bridge::StatusBlock failure) {
    if (!shared_) return;
    auto found = businessInfoClosure(receiver, std::move(callback));
    auto failed = bridge::statusClosure(receiver, std::move(failure));
    bridge::guardedAsync(
        "LoadBusinessInfo", [&] { shared_->core->LoadBusinessInfo(found, failed); },
        [&](const WANError& error) { bridge::failWith(failed, error); });
}

void WANContactItem::Save(QObject* receiver, bridge::StatusBlock callback) {
    if (!shared_) return;
    auto closure = bridge::statusClosure(receiver, std::move(callback));
    bridge::guardedAsync(
        "Save", [&] { shared_->core->Save(closure); }, [&](const WANError& error) { bridge::failWith(closure, error); });
}

void WANContactItem::Delete(QObject* receiver, bridge::StatusBlock callback) {
    if (!shared_) return;
    auto closure = bridge::statusClosure(receiver, std::move(callback));
    bridge::guardedAsync(
        "Delete", [&] { shared_->core->Delete(closure); }, [&](const WANError& error) { bridge::failWith(closure, error); });
}

WANContactItem::WANContactItem(std::shared_ptr<zorvel_gen::ContactItem> core) {
    if (!core) return;
    auto shared = std::make_shared<Shared>();
    shared->concrete = dynamic_cast<wan::ContactItem*>(core.get());
    shared->core = std::move(core);
    shared_ = std::move(shared);
}

const std::shared_ptr<zorvel_gen::ContactItem>& WANContactItem::toCore() const {
    static const std::shared_ptr<zorvel_gen::ContactItem> none;
    return shared_ ? shared_->core : none;
}

namespace {

// The core item's getters copy each text out of its stored row; a list
// cell only compares it with the text it converted last time. The core's
// own item class is read on its stored row by reference, as its getters
// read it ("" without one), and any other item through its getters.
const std::string& contactItemNoText() {
    static const std::string* const none = new std::string;
    return *none;
}

template <const std::string& (wan::Contact::*column)() const>
const std::string& contactItemColumn(const wan::ContactItem& item) {
    const std::shared_ptr<wan::Contact>& row = item.storedRow();
    return row ? ((*row).*column)() : contactItemNoText();
}

const std::string& contactItemShownName(const wan::ContactItem& item) {
    const std::shared_ptr<wan::Contact>& row = item.storedRow();
    return row ? wan::ContactItem::shownName(*row) : contactItemNoText();
}

}  // namespace

// A text the core's item reads from its stored row.
#define QK_CONTACT_ITEM_STORED_TEXT(getter, slot, read)                                                  \
    const QString& WANContactItem::getter() const {                                                       \
        if (!shared_) return bridge::ColumnCache::emptyText();                                              \
        const Shared& held = *shared_;                                                                      \
        if (held.concrete) return held.texts.text(slot, read(*held.concrete));                              \
        return held.texts.text(slot, bridge::guarded(#getter, [&] { return held.core->getter(); }));       \
    }
#define QK_CONTACT_ITEM_COLUMN(getter, slot, column) \
    QK_CONTACT_ITEM_STORED_TEXT(getter, slot, contactItemColumn<&wan::Contact::column>)
// A text the core's item makes on each call.
#define QK_CONTACT_ITEM_TEXT(getter, slot)                                                               \
    const QString& WANContactItem::getter() const {                                                       \
        if (!shared_) return bridge::ColumnCache::emptyText();                                              \
        const Shared& held = *shared_;                                                                      \
        return held.texts.text(slot, bridge::guarded(#getter, [&] {                                         \
                                   return held.concrete ? held.concrete->getter() : held.core->getter();    \
                               }));                                                                         \
    }
#define QK_CONTACT_ITEM_SET(setter) \
    void WANContactItem::setter(const QString& value) { \
        if (shared_) bridge::guardedVoid(#setter, [&] { shared_->core->setter(bridge::toStd(value)); }); \
    }
QK_CONTACT_ITEM_COLUMN(itemId, 0, itemID)
QK_CONTACT_ITEM_TEXT(entryId, 1)
QK_CONTACT_ITEM_COLUMN(avatarId, 2, avatarID)
QK_CONTACT_ITEM_STORED_TEXT(name, 3, contactItemShownName)
QK_CONTACT_ITEM_SET(setName)
QK_CONTACT_ITEM_COLUMN(email, 4, email)
QK_CONTACT_ITEM_SET(setEmail)
QK_CONTACT_ITEM_COLUMN(firstName, 5, firstName)
QK_CONTACT_ITEM_SET(setFirstName)
QK_CONTACT_ITEM_COLUMN(middleName, 6, middleName)
QK_CONTACT_ITEM_SET(setMiddleName)
QK_CONTACT_ITEM_COLUMN(lastName, 7, lastName)
QK_CONTACT_ITEM_SET(setLastName)
QK_CONTACT_ITEM_COLUMN(mobile, 8, mobile)
QK_CONTACT_ITEM_SET(setMobile)
QK_CONTACT_ITEM_COLUMN(phoneExt, 9, phoneExt)
QK_CONTACT_ITEM_COLUMN(groupName, 10, groupName)
QK_CONTACT_ITEM_COLUMN(remark, 11, remark)
QK_CONTACT_ITEM_COLUMN(pinyin, 12, pinYinName)
QK_CONTACT_ITEM_COLUMN(jianpin, 13, jianPinName)
#undef QK_CONTACT_ITEM_STORED_TEXT
#undef QK_CONTACT_ITEM_COLUMN
#undef QK_CONTACT_ITEM_TEXT
#undef QK_CONTACT_ITEM_SET

qint32 WANContactItem::type() const { return shared_ ? bridge::guarded("type", [&] { return shared_->core->type(); }) : 0; }

QSet<QString> WANContactItem::aliases() const {
    QSet<QString> out;
    if (!shared_) return out;
    for (const auto& alias : shared_->core->aliases()) out.insert(bridge::toQString(alias));
    return out;
}

namespace bridge::contact {

void registerContactItemClass() {
    static std::once_flag once;
    std::call_once(once, [] {
        ACDVariantUiConvertor::registerClassWithName(
            "ContactItem", [](const std::shared_ptr<acd::IACDKV>& object) -> QVariant {
                auto item = std::dynamic_pointer_cast<zorvel_gen::ContactItem>(object);
                if (!item) return {};
                return QVariant::fromValue(WANContactItem(std::move(item)));
            });
    });
}

}  // namespace bridge::contact

void WANContactService::Install() {
    bridge::contact::registerContactItemClass();
    bridge::guardedVoid("Install", [] { wan::ContactService::Install(); });
}

std::shared_ptr<WANContactService> WANContactService::GetInstance(const WANUser& user) {
    auto core = std::dynamic_pointer_cast<wan::User>(user.toCore());
    if (!core) return nullptr;
    return contactServiceProxies().get(
        bridge::guarded("GetInstance", [&] { return wan::ContactService::GetInstance(core); }),
        [](const std::shared_ptr<wan::ContactService>& c) { return std::make_shared<WANContactService>(c); });
}

void WANContactService::setAddressBook(std::shared_ptr<WANAddressBook> book) {
    bridge::contact::setAddressBook(std::move(book));
}

WANContactService::WANContactService(std::shared_ptr<wan::ContactService> core) : core_(std::move(core)) {}
WANContactService::~WANContactService() = default;

WANContactItem WANContactService::CreateContact() {
    return WANContactItem(bridge::guarded("CreateContact", [&] { return core_->CreateContact(); }));
}

WANContactItem WANContactService::CreateContactInFolder(const WANFolderItem& folder) {
    return WANContactItem(
        bridge::guarded("CreateContactInFolder", [&] { return core_->CreateContactInFolder(folder.toCore()); }));
}

WANContactFinder WANContactService::CreateFinder() {
    return WANContactFinder(bridge::guarded(
        "CreateFinder", [&]() -> std::shared_ptr<zorvel_gen::ContactFinder> { return core_->CreateFinder(); }));
}

std::unique_ptr<WANContactService::FolderItemModel> WANContactService::GetContactFolderModel() {
    WANFolderItem::registerListClass();
    auto core = bridge::guarded("GetContactFolderModel", [&] { return core_->GetContactFolderModel(); });
    if (!core) return nullptr;
    return std::make_unique<FolderItemModel>(std::move(core));
}

std::unique_ptr<WANContactItemSQLModel> WANContactService::GetContactSQLModel(const QString& filter,
                                                                              const QString& sortTerm,
                                                                              const QString& groupBy) {
    return contactItemModel(bridge::guarded("GetContactSQLModel", [&] {
        return core_->GetContactSQLModel(bridge::toStd(filter), bridge::toStd(sortTerm), bridge::toStd(groupBy));
    }));
}

std::unique_ptr<WANContactItemSQLModel> WANContactService::GetContactSQLModelWithTypes(const QList<qint32>& types,
                                                                                       const QString& sortTerm,
                                                                                       const QString& groupBy) {
    return contactItemModel(bridge::guarded("GetContactSQLModelWithTypes", [&] {
        return core_->GetContactSQLModelWithTypes(std::vector<int32_t>(types.begin(), types.end()),
                                                  bridge::toStd(sortTerm), bridge::toStd(groupBy));
    }));
}

std::unique_ptr<WANContactItemSQLModel> WANContactService::GetRecentContactSQLModel() {
    return contactItemModel(bridge::guarded("GetRecentContactSQLModel", [&] { return core_->GetRecentContactSQLModel(); }));
}

std::unique_ptr<WANContactItemSQLModel> WANContactService::GetFollowedContactSQLModel() {
    return contactItemModel(
        bridge::guarded("GetFollowedContactSQLModel", [&] { return core_->GetFollowedContactSQLModel(); }));
}

void WANContactService::SyncAllContactFolders(QObject* receiver, bridge::StatusBlock callback) {
    auto closure = bridge::statusClosure(receiver, std::move(callback));
    bridge::guardedAsync(
        "SyncAllContactFolders", [&] { core_->SyncAllContactFolders(closure); },
        [&](const WANError& error) { bridge::failWith(closure, error); });
}

void WANContactService::QueryContactsInFolder(const WANFolderItem& folder, bool flat, QObject* receiver,
                                              ContactItemsBlock block) {
    auto answer = std::make_shared<ContactItemsAnswer>(receiver, std::move(block));
    queryItems("QueryContactsInFolder", answer, [&] { core_->QueryContactsInFolder(folder.toCore(), flat, answer); });
}

void WANContactService::QueryContactsInFolders(const QList<WANFolderItem>& folders, bool flat, QObject* receiver,
                                               ContactItemsBlock block) {
    auto answer = std::make_shared<ContactItemsAnswer>(receiver, std::move(block), true);
    std::vector<std::shared_ptr<zorvel_gen::FolderItem>> core;
    core.reserve(static_cast<size_t>(folders.size()));
    for (const WANFolderItem& folder : folders) core.push_back(folder.toCore());
    queryItems("QueryContactsInFolders", answer, [&] { core_->QueryContactsInFolders(core, flat, answer); });
}

void WANContactService::QueryContactsFromAddressBook(qint32 prerequisite, bool shouldFlatForEmail, QObject* receiver,
                                                     ContactItemsBlock block) {
    auto answer = std::make_shared<ContactItemsAnswer>(receiver, std::move(block));
    queryItems("QueryContactsFromAddressBook", answer,
               [&] { core_->QueryContactsFromAddressBook(prerequisite, shouldFlatForEmail, answer); });
}

void WANContactService::QueryContactWithEmail(const QString& email, QObject* receiver, ContactItemsBlock block) {
    auto answer = std::make_shared<ContactItemsAnswer>(receiver, std::move(block));
    queryItems("QueryContactWithEmail", answer, [&] { core_->QueryContactWithEmail(bridge::toStd(email), answer); });
}

void WANContactService::QueryContactWithItemId(const QString& itemId, QObject* receiver, ContactItemsBlock block) {
    auto answer = std::make_shared<ContactItemsAnswer>(receiver, std::move(block));
    queryItems("QueryContactWithItemId", answer, [&] { core_->QueryContactWithItemId(bridge::toStd(itemId), answer); });
}

void WANContactService::QueryContactWithItemIdOrEmail(const QString& itemId, const QString& email, QObject* receiver,
                                                      ContactItemsBlock block) {
    auto answer = std::make_shared<ContactItemsAnswer>(receiver, std::move(block));
    queryItems("QueryContactWithItemIdOrEmail", answer, [&] {
        core_->QueryContactWithItemIdOrEmail(bridge::toStd(itemId), bridge::toStd(email), answer);
    });
}

void WANContactService::QueryContactWithABEntry(const WANABEntry& entry, QObject* receiver, ContactItemsBlock block) {
    auto answer = std::make_shared<ContactItemsAnswer>(receiver, std::move(block));
    queryItems("QueryContactWithABEntry", answer,
               [&] { core_->QueryContactWithABEntry(bridge::contact::addressBookEntry(entry), answer); });
}

void WANContactService::QuerySelfBusinessInfo(QObject* receiver, BusinessInfoBlock block) {
    auto closure = businessInfoClosure(receiver, std::move(block));
    bridge::guardedAsync(
        "QuerySelfBusinessInfo", [&] { core_->QuerySelfBusinessInfo(closure); },
        [&](const WANError&) { closure->call(nullptr); });
}

namespace {

template <class Query>
std::shared_ptr<WANICancel> mailingLists(const char* operation, QObject* receiver,
                                         WANContactService::MailingListsBlock complete, bridge::StatusBlock failure,
                                         Query&& query) {
    auto lists = MailingListsClosure::make(
        receiver, [complete = std::move(complete)](const std::vector<std::shared_ptr<zorvel_gen::MailingList>>& found) {
            if (complete) complete(bridge::contact::mailingListsFromCore(found));
        });
    auto failed = bridge::statusClosure(receiver, std::move(failure));
    std::shared_ptr<zorvel_gen::ICancel> handle;
    bridge::guardedAsync(
        operation, [&] { handle = query(lists, failed); },
        [&](const WANError& error) {
            // One answer in all: a list already delivered is not followed by
            // the throw's failure.
            if (!lists->answered()) bridge::failWith(failed, error);
        });
    return WANICancel::fromCore(handle);
}

}  // namespace

std::shared_ptr<WANICancel> WANContactService::QueryAllMailingList(qint32 offset, qint32 pageSize, QObject* receiver,
                                                                   MailingListsBlock complete,
                                                                   bridge::StatusBlock failure) {
    return mailingLists("QueryAllMailingList", receiver, std::move(complete), std::move(failure),
                        [&](const auto& lists, const auto& failed) {
                            return core_->QueryAllMailingList(offset, pageSize, lists, failed);
                        });
}

std::shared_ptr<WANICancel> WANContactService::QueryMyMailingList(qint32 offset, qint32 pageSize, QObject* receiver,
                                                                  MailingListsBlock complete,
                                                                  bridge::StatusBlock failure) {
    return mailingLists("QueryMyMailingList", receiver, std::move(complete), std::move(failure),
                        [&](const auto& lists, const auto& failed) {
                            return core_->QueryMyMailingList(offset, pageSize, lists, failed);
                        });
}
