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

// The forwarders that follow the rules are generated (wan_contact_service_ops.cpp,
// from wan_contact_service.proxy.json); here are the contact item's cached
// texts and the service's operations with something of their own.

namespace {

using MailingListsClosure = bridge::Closure<zorvel_gen::MailingListsCallback, bridge::Shots::Once,
                                            const std::vector<std::shared_ptr<zorvel_gen::MailingList>>&>;

}  // namespace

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
QK_CONTACT_ITEM_COLUMN(itemId, 0, itemID)
QK_CONTACT_ITEM_TEXT(entryId, 1)
QK_CONTACT_ITEM_COLUMN(avatarId, 2, avatarID)
QK_CONTACT_ITEM_STORED_TEXT(name, 3, contactItemShownName)
QK_CONTACT_ITEM_COLUMN(email, 4, email)
QK_CONTACT_ITEM_COLUMN(firstName, 5, firstName)
QK_CONTACT_ITEM_COLUMN(middleName, 6, middleName)
QK_CONTACT_ITEM_COLUMN(lastName, 7, lastName)
QK_CONTACT_ITEM_COLUMN(mobile, 8, mobile)
QK_CONTACT_ITEM_COLUMN(phoneExt, 9, phoneExt)
QK_CONTACT_ITEM_COLUMN(groupName, 10, groupName)
QK_CONTACT_ITEM_COLUMN(remark, 11, remark)
QK_CONTACT_ITEM_COLUMN(pinyin, 12, pinYinName)
QK_CONTACT_ITEM_COLUMN(jianpin, 13, jianPinName)
#undef QK_CONTACT_ITEM_STORED_TEXT
#undef QK_CONTACT_ITEM_COLUMN
#undef QK_CONTACT_ITEM_TEXT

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
    return bridge::proxyOf<WANContactService>(
        bridge::guarded("GetInstance", [&] { return wan::ContactService::GetInstance(core); }));
}

void WANContactService::setAddressBook(std::shared_ptr<WANAddressBook> book) {
    bridge::contact::setAddressBook(std::move(book));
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
