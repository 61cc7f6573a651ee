#include "bridge/contact/wan_contact_service.h"

#include <mutex>

#include "bridge/foundation/border.h"
#include "bridge/foundation/class_registry.h"
#include "bridge/foundation/deliver.h"
#include "bridge/foundation/guard.h"
#include "bridge/foundation/proxy_cache.h"
#include "src/contact/service/contact_service.h"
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

class ContactItemsAnswer final : public zorvel_gen::ContactItemsCallback {
public:
    ContactItemsAnswer(QObject* receiver, WANContactService::ContactItemsBlock block)
        : receiver_(receiver), block_(std::move(block)) {}
    void call(const std::vector<std::shared_ptr<zorvel_gen::ContactItem>>& items) override {
        if (answered_.exchange(true)) return;
        QList<WANContactItem> out;
        for (const auto& item : items) {
            if (item) out.push_back(WANContactItem(item));
        }
        bridge::deliver(receiver_, [block = block_, out] {
            if (block) block(out);
        });
    }

private:
    const bridge::Receiver receiver_;
    const WANContactService::ContactItemsBlock block_;
    std::atomic<bool> answered_{false};
};

}  // namespace

#define QK_CONTACT_ITEM_TEXT(getter) \
    QString WANContactItem::getter() const { return core_ ? bridge::toQString(core_->getter()) : QString(""); }
#define QK_CONTACT_ITEM_SET(setter) \
    void WANContactItem::setter(const QString& value) { \
        if (core_) core_->setter(bridge::toStd(value));   \
    }
QK_CONTACT_ITEM_TEXT(itemId)
QK_CONTACT_ITEM_TEXT(entryId)
QK_CONTACT_ITEM_TEXT(avatarId)
QK_CONTACT_ITEM_TEXT(name)
QK_CONTACT_ITEM_SET(setName)
QK_CONTACT_ITEM_TEXT(email)
QK_CONTACT_ITEM_SET(setEmail)
QK_CONTACT_ITEM_TEXT(firstName)
QK_CONTACT_ITEM_SET(setFirstName)
QK_CONTACT_ITEM_TEXT(middleName)
QK_CONTACT_ITEM_SET(setMiddleName)
QK_CONTACT_ITEM_TEXT(lastName)
QK_CONTACT_ITEM_SET(setLastName)
QK_CONTACT_ITEM_TEXT(mobile)
QK_CONTACT_ITEM_SET(setMobile)
QK_CONTACT_ITEM_TEXT(phoneExt)
QK_CONTACT_ITEM_TEXT(groupName)
QK_CONTACT_ITEM_TEXT(remark)
QK_CONTACT_ITEM_TEXT(pinyin)
QK_CONTACT_ITEM_TEXT(jianpin)
#undef QK_CONTACT_ITEM_TEXT
#undef QK_CONTACT_ITEM_SET

qint32 WANContactItem::type() const { return core_ ? core_->type() : 0; }

QSet<QString> WANContactItem::aliases() const {
    QSet<QString> out;
    if (!core_) return out;
    for (const auto& alias : core_->aliases()) out.insert(bridge::toQString(alias));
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

void WANContactService::QueryContactsFromAddressBook(qint32 prerequisite, bool shouldFlatForEmail, QObject* receiver,
                                                     ContactItemsBlock block) {
    auto answer = std::make_shared<ContactItemsAnswer>(receiver, std::move(block));
    bridge::guardedAsync(
        "QueryContactsFromAddressBook",
        [&] { core_->QueryContactsFromAddressBook(prerequisite, shouldFlatForEmail, answer); },
        [&](const WANError&) { answer->call({}); });
}
