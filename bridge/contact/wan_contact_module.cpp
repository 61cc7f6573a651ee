#include "bridge/contact/wan_contact_module.h"

#include <unordered_map>

#include "account.h"
#include "bridge/foundation/border.h"
#include "bridge/foundation/guard.h"
#include "bridge/foundation/proxy_cache.h"
#include "bridge/mail/mail_answers.h"
#include "company_contact.h"
#include "contact.h"
#include "folder.h"
#include "organization.h"
#include "src/contact/module/contact_module.h"
#include "src/contact/zorvel_gen/search_contact_item.h"

using bridge::mail::Answer;
using bridge::mail::ReplyPtr;

namespace {

bridge::ProxyCache<WANContactModule, wan::ContactModule>& contactModuleProxies() {
    static auto* const instance = new bridge::ProxyCache<WANContactModule, wan::ContactModule>;
    return *instance;
}

QList<WANContact> contactModuleContacts(const wan::ContactModule::Contacts& rows) {
    QList<WANContact> out;
    out.reserve(static_cast<qsizetype>(rows.size()));
    for (const auto& row : rows) {
        if (row) out.push_back(WANContact(row));
    }
    return out;
}

std::vector<std::shared_ptr<wan::Folder>> contactModuleFolders(const QList<WANFolder>& folders) {
    std::vector<std::shared_ptr<wan::Folder>> out;
    out.reserve(static_cast<size_t>(folders.size()));
    for (const auto& folder : folders) {
        if (folder.toCore()) out.push_back(folder.toCore());
    }
    return out;
}

wan::ContactModule::Fields contactModuleFields(const QList<WANMutableBadKeyValue>& fields) {
    wan::ContactModule::Fields out;
    out.reserve(static_cast<size_t>(fields.size()));
    for (const auto& field : fields) {
        if (field.toMutableCore()) out.push_back(field.toMutableCore());
    }
    return out;
}

std::unordered_map<std::string, std::string> contactModuleExtend(const QVariantMap& extend) {
    std::unordered_map<std::string, std::string> out;
    for (const auto& [key, value] : bridge::toStdStringMap(extend)) out[key] = value;
    return out;
}

std::vector<int32_t> contactModuleTypes(const QList<qint32>& types) { return {types.begin(), types.end()}; }

std::function<void(const wan::ContactModule::Contacts&)> contactsParam(const ReplyPtr& reply,
                                                                       WANContactModule::ContactsBlock block,
                                                                       Answer kind) {
    return [reply, block = std::move(block), kind](const wan::ContactModule::Contacts& rows) {
        auto work = [block, contacts = contactModuleContacts(rows)] {
            if (block) block(contacts);
        };
        if (kind == Answer::Final) {
            reply->answer(std::move(work));
        } else {
            reply->partial(std::move(work));
        }
    };
}

// Runs an asynchronous operation: without its account (or another argument
// the core needs) the failure is answered at once and the core is not
// called; a throw is answered as the failure.
template <class Call>
WANContactModule::Cancel runContactOp(const char* operation, QObject* receiver,
                                      const WANContactModule::ErrorBlock& failure, bool valid, Call&& call) {
    auto reply = bridge::mail::Reply::to(receiver);
    if (!valid) {
        bridge::mail::fail(reply, failure, bridge::mail::invalidArgument());
        return nullptr;
    }
    WANContactModule::Cancel handle;
    bridge::guardedAsync(
        operation, [&] { handle = WANICancel::fromCore(call(reply)); },
        [&](const WANError& error) { bridge::mail::fail(reply, failure, error); });
    return handle;
}

}  // namespace

QString WANSearchContactItem::avatarId() const { return core_ ? bridge::toQString(core_->getAvatarId()) : QString(""); }
QString WANSearchContactItem::departmentId() const {
    return core_ ? bridge::toQString(core_->getDepartmentId()) : QString("");
}
QString WANSearchContactItem::displayName() const {
    return core_ ? bridge::toQString(core_->getDisplayName()) : QString("");
}
QString WANSearchContactItem::name() const { return core_ ? bridge::toQString(core_->getName()) : QString(""); }
QString WANSearchContactItem::email() const { return core_ ? bridge::toQString(core_->getEmail()) : QString(""); }
qint32 WANSearchContactItem::type() const { return core_ ? core_->getType() : 0; }

std::shared_ptr<WANContactModule> WANContactModule::GetInstance() {
    return fromCore(bridge::guarded("GetInstance", [] { return wan::ContactModule::GetInstance(); }));
}

std::shared_ptr<WANContactModule> WANContactModule::fromCore(const std::shared_ptr<wan::ContactModule>& core) {
    return contactModuleProxies().get(
        core, [](const std::shared_ptr<wan::ContactModule>& c) { return std::make_shared<WANContactModule>(c); });
}

WANContactModule::WANContactModule(std::shared_ptr<wan::ContactModule> core) : core_(std::move(core)) {}
WANContactModule::~WANContactModule() = default;

// ---- request searches

namespace {

wan::ContactModule::DomainResults domainParam(const ReplyPtr& reply, WANContactModule::DomainResultBlock block) {
    return [reply, block = std::move(block)](const std::string& keyword, int32_t domain,
                                             const wan::ContactModule::Contacts& results,
                                             const wan::ContactModule::Contacts& all) {
        reply->partial([block, keyword = bridge::toQString(keyword), domain, results = contactModuleContacts(results),
                        all = contactModuleContacts(all)] {
            if (block) block(keyword, domain, results, all);
        });
    };
}

wan::ContactModule::FinalResults finalParam(const ReplyPtr& reply, WANContactModule::FinalResultBlock block) {
    return [reply, block = std::move(block)](const std::string& keyword, const wan::ContactModule::Contacts& all) {
        reply->answer([block, keyword = bridge::toQString(keyword), all = contactModuleContacts(all)] {
            if (block) block(keyword, all);
        });
    };
}

// The request searches have no failure closure: a missing account or a
// throw ends them with one empty final answer.
template <class Call>
WANContactModule::Cancel runContactSearch(const char* operation, const QString& keyword, QObject* receiver,
                                          const WANContactModule::FinalResultBlock& final, bool valid, Call&& call) {
    auto reply = bridge::mail::Reply::to(receiver);
    auto emptyFinal = [&] {
        reply->answer([final, keyword] {
            if (final) final(keyword, {});
        });
    };
    if (!valid) {
        emptyFinal();
        return nullptr;
    }
    WANContactModule::Cancel handle;
    bridge::guardedAsync(
        operation, [&] { handle = WANICancel::fromCore(call(reply)); }, [&](const WANError&) { emptyFinal(); });
    return handle;
}

}  // namespace

WANContactModule::Cancel WANContactModule::searchContactsWithDefaultReq(const QString& keyword, bool mergeSameEmail,
                                                                        bool flat, const WANAccount& account,
                                                                        QObject* receiver, DomainResultBlock result,
                                                                        FinalResultBlock final) {
    return runContactSearch("searchContactsWithDefaultReq", keyword, receiver, final, !account.isNull(),
                            [&](const ReplyPtr& reply) {
                                return core_->searchContactsWithDefaultReq(
                                    bridge::toStd(keyword), mergeSameEmail, flat, account.toCore(),
                                    domainParam(reply, result), finalParam(reply, final));
                            });
}

WANContactModule::Cancel WANContactModule::searchContactsWithReq(const QString& keyword, qint32 domain, qint32 limit,
                                                                 bool mergeSameEmail, bool flat,
                                                                 const WANAccount& account, QObject* receiver,
                                                                 DomainResultBlock result, FinalResultBlock final) {
    return runContactSearch("searchContactsWithReq", keyword, receiver, final, !account.isNull(),
                            [&](const ReplyPtr& reply) {
                                return core_->searchContactsWithReq(bridge::toStd(keyword), domain, limit,
                                                                    mergeSameEmail, flat, account.toCore(),
                                                                    domainParam(reply, result),
                                                                    finalParam(reply, final));
                            });
}

// ---- live list and refresh

std::unique_ptr<WANContactSQLModel> WANContactModule::contactModel(const QString& filter, const QString& sortTerm,
                                                                   const QString& groupBy,
                                                                   const WANAccount& account) {
    if (account.isNull()) return nullptr;
    auto core = bridge::guarded("contactModel", [&] {
        return core_->contactModel(bridge::toStd(filter), bridge::toStd(sortTerm), bridge::toStd(groupBy),
                                   account.toCore());
    });
    if (!core) return nullptr;
    return std::make_unique<WANContactSQLModel>(std::move(core));
}

WANContactModule::Cancel WANContactModule::refreshContactInFolder(const WANFolder& folder, const WANAccount& account,
                                                                  QObject* receiver, DoneBlock success,
                                                                  ErrorBlock failure) {
    return runContactOp("refreshContactInFolder", receiver, failure, !account.isNull(), [&](const ReplyPtr& reply) {
        return core_->refreshContactInFolder(folder.toCore(), account.toCore(), bridge::mail::noParam(reply, success),
                                             bridge::mail::errorParam(reply, failure));
    });
}

WANContactModule::Cancel WANContactModule::refreshContactInFolders(const QList<WANFolder>& folders,
                                                                   const WANAccount& account, QObject* receiver,
                                                                   DoneBlock success, ErrorBlock failure) {
    return runContactOp("refreshContactInFolders", receiver, failure, !account.isNull(), [&](const ReplyPtr& reply) {
        return core_->refreshContactInFolders(contactModuleFolders(folders), account.toCore(),
                                              bridge::mail::noParam(reply, success),
                                              bridge::mail::errorParam(reply, failure));
    });
}

bool WANContactModule::isContactExistedInDefaultFolder(const WANContact& contact, const WANAccount& account) {
    if (contact.isNull() || account.isNull()) return false;
    return bridge::guarded("isContactExistedInDefaultFolder",
                           [&] { return core_->isContactExistedInDefaultFolder(contact.toCore(), account.toCore()); });
}

// ---- changes

WANContactModule::Cancel WANContactModule::addContact2DefaultFolder(const WANMutableContact& contact,
                                                                    const QList<WANMutableBadKeyValue>& extendList,
                                                                    const WANAccount& account, QObject* receiver,
                                                                    DoneBlock success, ErrorBlock failure) {
    return addContact2DefaultFolderEx(contact, extendList, account, receiver, {}, std::move(success),
                                      std::move(failure));
}

WANContactModule::Cancel WANContactModule::addContact2DefaultFolderEx(const WANMutableContact& contact,
                                                                      const QList<WANMutableBadKeyValue>& extendList,
                                                                      const WANAccount& account, QObject* receiver,
                                                                      DoneBlock modifyFinished, DoneBlock success,
                                                                      ErrorBlock failure) {
    return runContactOp("addContact2DefaultFolderEx", receiver, failure,
                        !account.isNull() && contact.toMutableCore(), [&](const ReplyPtr& reply) {
                            return core_->addContact2DefaultFolderEx(
                                contact.toMutableCore(), contactModuleFields(extendList), account.toCore(),
                                bridge::mail::noParam(reply, modifyFinished, Answer::Partial),
                                bridge::mail::noParam(reply, success), bridge::mail::errorParam(reply, failure));
                        });
}

namespace {

using ContactChange = wan::ContactModule::CancelPtr (wan::ContactModule::*)(
    const std::shared_ptr<wan::MutableContact>&, const wan::ContactModule::Fields&,
    const std::shared_ptr<wan::Folder>&, const std::shared_ptr<wan::Account>&, wan::ContactModule::Success,
    wan::ContactModule::Success, wan::ContactModule::Failure);

// Adding needs a folder too, but the core answers a missing one itself
// (code 1), which callers rely on; updating and deleting are refused here.
WANContactModule::Cancel contactChange(const char* operation, const std::shared_ptr<wan::ContactModule>& core,
                                       ContactChange change, bool folderChecked, const WANMutableContact& contact,
                                       const QList<WANMutableBadKeyValue>& extendList, const WANFolder& folder,
                                       const WANAccount& account, QObject* receiver,
                                       WANContactModule::DoneBlock modifyFinished, WANContactModule::DoneBlock success,
                                       WANContactModule::ErrorBlock failure) {
    const bool valid = contact.toMutableCore() && (!folderChecked || (!folder.isNull() && !account.isNull()));
    return runContactOp(operation, receiver, failure, valid, [&](const ReplyPtr& reply) {
        return ((*core).*change)(contact.toMutableCore(), contactModuleFields(extendList), folder.toCore(),
                                 account.toCore(), bridge::mail::noParam(reply, modifyFinished, Answer::Partial),
                                 bridge::mail::noParam(reply, success), bridge::mail::errorParam(reply, failure));
    });
}

}  // namespace

WANContactModule::Cancel WANContactModule::addContact(const WANMutableContact& contact,
                                                      const QList<WANMutableBadKeyValue>& extendList,
                                                      const WANFolder& folder, const WANAccount& account,
                                                      QObject* receiver, DoneBlock success, ErrorBlock failure) {
    return contactChange("addContact", core_, &wan::ContactModule::addContactEx, false, contact, extendList, folder,
                         account, receiver, {}, std::move(success), std::move(failure));
}

WANContactModule::Cancel WANContactModule::addContactEx(const WANMutableContact& contact,
                                                        const QList<WANMutableBadKeyValue>& extendList,
                                                        const WANFolder& folder, const WANAccount& account,
                                                        QObject* receiver, DoneBlock modifyFinished,
                                                        DoneBlock success, ErrorBlock failure) {
    return contactChange("addContactEx", core_, &wan::ContactModule::addContactEx, false, contact, extendList, folder,
                         account, receiver, std::move(modifyFinished), std::move(success), std::move(failure));
}

WANContactModule::Cancel WANContactModule::updateContact(const WANMutableContact& contact,
                                                         const QList<WANMutableBadKeyValue>& extendList,
                                                         const WANFolder& folder, const WANAccount& account,
                                                         QObject* receiver, DoneBlock success, ErrorBlock failure) {
    return contactChange("updateContact", core_, &wan::ContactModule::updateContactEx, true, contact, extendList,
                         folder, account, receiver, {}, std::move(success), std::move(failure));
}

WANContactModule::Cancel WANContactModule::updateContactEx(const WANMutableContact& contact,
                                                           const QList<WANMutableBadKeyValue>& extendList,
                                                           const WANFolder& folder, const WANAccount& account,
                                                           QObject* receiver, DoneBlock modifyFinished,
                                                           DoneBlock success, ErrorBlock failure) {
    return contactChange("updateContactEx", core_, &wan::ContactModule::updateContactEx, true, contact, extendList,
                         folder, account, receiver, std::move(modifyFinished), std::move(success),
                         std::move(failure));
}

WANContactModule::Cancel WANContactModule::deleteContact(const WANMutableContact& contact,
                                                         const QList<WANMutableBadKeyValue>& extendList,
                                                         const WANFolder& folder, const WANAccount& account,
                                                         QObject* receiver, DoneBlock success, ErrorBlock failure) {
    return contactChange("deleteContact", core_, &wan::ContactModule::deleteContactEx, true, contact, extendList,
                         folder, account, receiver, {}, std::move(success), std::move(failure));
}

WANContactModule::Cancel WANContactModule::deleteContactEx(const WANMutableContact& contact,
                                                           const QList<WANMutableBadKeyValue>& extendList,
                                                           const WANFolder& folder, const WANAccount& account,
                                                           QObject* receiver, DoneBlock modifyFinished,
                                                           DoneBlock success, ErrorBlock failure) {
    return contactChange("deleteContactEx", core_, &wan::ContactModule::deleteContactEx, true, contact, extendList,
                         folder, account, receiver, std::move(modifyFinished), std::move(success),
                         std::move(failure));
}

// ---- company directory

WANCompanyContact WANContactModule::getLocalCompanyContactInfo(const QString& email, const WANAccount& account) {
    if (account.isNull()) return {};
    return WANCompanyContact(bridge::guarded("getLocalCompanyContactInfo", [&] {
        return core_->getLocalCompanyContactInfo(bridge::toStd(email), account.toCore());
    }));
}

WANContactModule::Cancel WANContactModule::getCompanyContactInfo(const QString& email, const WANAccount& account,
                                                                 QObject* receiver, CompanySuccessBlock success,
                                                                 CompanyFailureBlock failure) {
    ErrorBlock failWithEmail = [failure, email](const WANError& error) {
        if (failure) failure(email, error);
    };
    return runContactOp("getCompanyContactInfo", receiver, failWithEmail, !account.isNull(), [&](const ReplyPtr& reply) {
        return core_->getCompanyContactInfo(
            bridge::toStd(email), account.toCore(),
            [reply, success](const std::string& address, const std::shared_ptr<wan::CompanyContact>& card) {
                reply->answer([success, address = bridge::toQString(address), card = WANCompanyContact(card)] {
                    if (success) success(address, card);
                });
            },
            [reply, failure](const std::string& address, const wan::ErrorPtr& error) {
                reply->answer([failure, address = bridge::toQString(address), error = WANError::fromCore(error)] {
                    if (failure) failure(address, error);
                });
            });
    });
}

WANContactModule::Cancel WANContactModule::getOrganization(const QString& email, const QString& departmentId,
                                                           qint32 offset, qint32 length, const WANAccount& account,
                                                           QObject* receiver, OrganizationBlock success,
                                                           ErrorBlock failure) {
    return runContactOp("getOrganization", receiver, failure, !account.isNull(), [&](const ReplyPtr& reply) {
        return core_->getOrganization(
            bridge::toStd(email), bridge::toStd(departmentId), offset, length, account.toCore(),
            [reply, success](const std::shared_ptr<wan::Organization>& organization) {
                reply->answer([success, page = WANOrganization(organization)] {
                    if (success) success(page);
                });
            },
            bridge::mail::errorParam(reply, failure));
    });
}

// ---- searches

WANContactModule::Cancel WANContactModule::searchContacts(const QString& keyword, qint32 searchScope,
                                                          const QList<qint32>& folderTypes, const QVariantMap& extend,
                                                          qint32 offset, qint32 length, bool flat,
                                                          const WANAccount& account, QObject* receiver,
                                                          ContactsBlock result, DoneBlock success,
                                                          ErrorBlock failure) {
    return runContactOp("searchContacts", receiver, failure, !account.isNull(), [&](const ReplyPtr& reply) {
        return core_->searchContacts(bridge::toStd(keyword), searchScope, contactModuleTypes(folderTypes),
                                     contactModuleExtend(extend), offset, length, flat, account.toCore(),
                                     contactsParam(reply, result, Answer::Partial),
                                     bridge::mail::noParam(reply, success), bridge::mail::errorParam(reply, failure));
    });
}

WANContactModule::Cancel WANContactModule::searchContactsEx(const QString& keyword, bool onlyOrganizationContact,
                                                            qint32 length, const WANAccount& account,
                                                            QObject* receiver, SearchItemsBlock result,
                                                            ErrorBlock failure) {
    return runContactOp("searchContactsEx", receiver, failure, !account.isNull(), [&](const ReplyPtr& reply) {
        return core_->searchContactsEx(
            bridge::toStd(keyword), onlyOrganizationContact, length, account.toCore(),
            [reply, result](const wan::ContactModule::SearchHits& hits) {
                QList<WANSearchContactItem> items;
                for (const auto& hit : hits) {
                    if (hit) items.push_back(WANSearchContactItem(hit));
                }
                reply->answer([result, items] {
                    if (result) result(items);
                });
            },
            bridge::mail::errorParam(reply, failure));
    });
}

WANContactModule::Cancel WANContactModule::searchContactsExCompatible(const QString& keyword,
                                                                      bool onlyOrganizationContact, qint32 length,
                                                                      const WANAccount& account, QObject* receiver,
                                                                      ContactsBlock result, ErrorBlock failure) {
    return runContactOp("searchContactsExCompatible", receiver, failure, !account.isNull(),
                        [&](const ReplyPtr& reply) {
                            return core_->searchContactsExCompatible(
                                bridge::toStd(keyword), onlyOrganizationContact, length, account.toCore(),
                                contactsParam(reply, result, Answer::Final), bridge::mail::errorParam(reply, failure));
                        });
}

WANContactModule::Cancel WANContactModule::searchLocalContacts(const QString& keyword, qint32 searchScope,
                                                               const QList<qint32>& folderTypes, qint32 offset,
                                                               qint32 length, bool flat, const WANAccount& account,
                                                               QObject* receiver, ContactsBlock success,
                                                               ErrorBlock failure) {
    return searchLocalContactsWithCompareOption(keyword, 1, searchScope, folderTypes, offset, length, flat, account,
                                                receiver, std::move(success), std::move(failure));
}

WANContactModule::Cancel WANContactModule::searchLocalContactsWithCompareOption(
    const QString& keyword, qint32 compareOption, qint32 searchScope, const QList<qint32>& folderTypes, qint32 offset,
    qint32 length, bool flat, const WANAccount& account, QObject* receiver, ContactsBlock success,
    ErrorBlock failure) {
    return runContactOp(
        "searchLocalContactsWithCompareOption", receiver, failure, !account.isNull(), [&](const ReplyPtr& reply) {
            return core_->searchLocalContactsWithCompareOption(
                bridge::toStd(keyword), compareOption, searchScope, contactModuleTypes(folderTypes), offset, length,
                flat, account.toCore(), contactsParam(reply, success, Answer::Final),
                bridge::mail::errorParam(reply, failure));
        });
}

WANContactModule::Cancel WANContactModule::searchServiceContacts(const QString& keyword, const QVariantMap& extend,
                                                                 qint32 offset, qint32 length,
                                                                 const WANAccount& account, QObject* receiver,
                                                                 ContactsBlock success, ErrorBlock failure) {
    return runContactOp("searchServiceContacts", receiver, failure, !account.isNull(), [&](const ReplyPtr& reply) {
        return core_->searchServiceContacts(bridge::toStd(keyword), contactModuleExtend(extend), offset, length,
                                            account.toCore(), contactsParam(reply, success, Answer::Final),
                                            bridge::mail::errorParam(reply, failure));
    });
}

// ---- local look-ups: the empty answer without an account

QList<WANContact> WANContactModule::findContactsWithEmailInFolders(const QString& email,
                                                                   const QList<WANFolder>& folders,
                                                                   bool includeExtendEmail, qint32 limit,
                                                                   const WANAccount& account) {
    if (account.isNull()) return {};
    return contactModuleContacts(bridge::guarded("findContactsWithEmailInFolders", [&] {
        return core_->findContactsWithEmailInFolders(bridge::toStd(email), contactModuleFolders(folders),
                                                     includeExtendEmail, limit, account.toCore());
    }));
}

namespace {

template <class Call>
WANContact contactModuleOne(const char* operation, const WANAccount& account, Call&& call) {
    if (account.isNull()) return {};
    return WANContact(bridge::guarded(operation, std::forward<Call>(call)));
}

template <class Call>
QList<WANContact> contactModuleMany(const char* operation, const WANAccount& account, Call&& call) {
    if (account.isNull()) return {};
    return contactModuleContacts(bridge::guarded(operation, std::forward<Call>(call)));
}

}  // namespace

WANContact WANContactModule::findContactWithEmailInFolders(const QString& email, const QList<WANFolder>& folders,
                                                           bool includeExtendEmail, const WANAccount& account) {
    return contactModuleOne("findContactWithEmailInFolders", account, [&] {
        return core_->findContactWithEmailInFolders(bridge::toStd(email), contactModuleFolders(folders),
                                                    includeExtendEmail, account.toCore());
    });
}

WANContact WANContactModule::findContactWithEmailInFolder(const QString& email, const WANFolder& folder,
                                                          bool includeExtendEmail, const WANAccount& account) {
    return contactModuleOne("findContactWithEmailInFolder", account, [&] {
        return core_->findContactWithEmailInFolder(bridge::toStd(email), folder.toCore(), includeExtendEmail,
                                                   account.toCore());
    });
}

WANContact WANContactModule::findContactWithItemIDInFolders(const QString& itemID, const QList<WANFolder>& folders,
                                                            const WANAccount& account) {
    return contactModuleOne("findContactWithItemIDInFolders", account, [&] {
        return core_->findContactWithItemIDInFolders(bridge::toStd(itemID), contactModuleFolders(folders),
                                                     account.toCore());
    });
}

WANContact WANContactModule::findContactWithItemIDInFolder(const QString& itemID, const WANFolder& folder,
                                                           const WANAccount& account) {
    return contactModuleOne("findContactWithItemIDInFolder", account, [&] {
        return core_->findContactWithItemIDInFolder(bridge::toStd(itemID), folder.toCore(), account.toCore());
    });
}

WANContact WANContactModule::findContactWithItemID(const QString& itemID, const WANAccount& account) {
    return contactModuleOne("findContactWithItemID", account,
                            [&] { return core_->findContactWithItemID(bridge::toStd(itemID), account.toCore()); });
}

WANContact WANContactModule::findContactWithRid(qint64 rid, const WANAccount& account) {
    return contactModuleOne("findContactWithRid", account,
                            [&] { return core_->findContactWithRid(rid, account.toCore()); });
}

QList<WANContact> WANContactModule::findContactsInFolder(const WANFolder& folder, const WANAccount& account) {
    return findContactsWithFlatInFolder(folder, false, account);
}

QList<WANContact> WANContactModule::findContactsWithFlatInFolder(const WANFolder& folder, bool flat,
                                                                 const WANAccount& account) {
    return contactModuleMany("findContactsWithFlatInFolder", account, [&] {
        return core_->findContactsWithFlatInFolder(folder.toCore(), flat, account.toCore());
    });
}

QList<WANContact> WANContactModule::findContactsInFolders(const QList<WANFolder>& folders, const WANAccount& account) {
    return findContactsWithFlatInFolders(folders, false, account);
}

QList<WANContact> WANContactModule::findContactsWithFlatInFolders(const QList<WANFolder>& folders, bool flat,
                                                                  const WANAccount& account) {
    return contactModuleMany("findContactsWithFlatInFolders", account, [&] {
        return core_->findContactsWithFlatInFolders(contactModuleFolders(folders), flat, account.toCore());
    });
}

QList<WANBadKeyValue> WANContactModule::findExtendList(const WANContact& contact, const WANAccount& account) {
    if (account.isNull() || contact.isNull()) return {};
    const auto rows =
        bridge::guarded("findExtendList", [&] { return core_->findExtendList(contact.toCore(), account.toCore()); });
    QList<WANBadKeyValue> out;
    for (const auto& row : rows) {
        if (row) out.push_back(WANBadKeyValue(row));
    }
    return out;
}

QList<WANContact> WANContactModule::findContactsInAttendees(const QString& keyword, const WANAccount& account) {
    return findContactsInAttendeesWithCompareOption(keyword, 1, 0, account);
}

QList<WANContact> WANContactModule::findContactsInAttendeesWithLimit(const QString& keyword, qint32 limit,
                                                                     const WANAccount& account) {
    return findContactsInAttendeesWithCompareOption(keyword, 1, limit, account);
}

QList<WANContact> WANContactModule::findContactsInAttendeesWithCompareOption(const QString& keyword,
                                                                             qint32 compareOption, qint32 limit,
                                                                             const WANAccount& account) {
    return contactModuleMany("findContactsInAttendeesWithCompareOption", account, [&] {
        return core_->findContactsInAttendeesWithCompareOption(bridge::toStd(keyword), compareOption, limit,
                                                               account.toCore());
    });
}
