// `WANContactModule`: the Qt face of the process-wide contact module, one
// proxy per core module (`GetInstance`, null before the SDK has set the
// module up). Every operation names the account it works for.
//
// Operations call the core on the caller's thread. An asynchronous
// operation takes its receiver and closures: every answer reaches the
// receiver on the GUI thread, its final answer (success or failure) once,
// and nothing reaches a receiver that is gone. A null account, contact or
// folder where the core needs one is answered once with
// `WANError`(300, "invalid argument") through the failure closure, without
// calling the core; a synchronous operation answers its empty value. Any
// closure may be empty: it is a closure that does nothing. A throw from the
// core is answered as `WANError`(-1, what, "exception").
#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <memory>

#include "bridge/account/login_values.h"
#include "bridge/contact/contact_rows.h"
#include "bridge/foundation/sql_list_model.h"
#include "bridge/foundation/wan_error.h"
#include "bridge/records/wan_account.h"
#include "bridge/records/wan_bad_key_value.h"
#include "bridge/records/wan_company_contact.h"
#include "bridge/records/wan_contact.h"
#include "bridge/records/wan_folder.h"
#include "bridge/records/wan_organization.h"

namespace wan {
class Contact;
class ContactModule;
}  // namespace wan
namespace zorvel_gen {
class SearchContactItem;
}  // namespace zorvel_gen

// One person of the service's recipient search, a value over the core's
// item (null when default-made).
class WANSearchContactItem {
public:
    WANSearchContactItem() = default;
    explicit WANSearchContactItem(std::shared_ptr<zorvel_gen::SearchContactItem> core) : core_(std::move(core)) {}
    bool isNull() const { return !core_; }
    QString getAvatarId() const;
    QString getDepartmentId() const;
    QString getDisplayName() const;
    QString getName() const;
    QString getEmail() const;
    // The core's 32-bit kind, widened with its sign.
    qint64 getType() const;

private:
    std::shared_ptr<zorvel_gen::SearchContactItem> core_;
};

// The live contact list of the module's `contactModel`: rows are `WANContact`
// once the contact class map is loaded.
class WANContactSQLModel final : public bridge::SQLListModel<wan::Contact, wan::Contact> {
public:
    using bridge::SQLListModel<wan::Contact, wan::Contact>::SQLListModel;
};

class WANContactModule {
public:
    // The search result, final, item and company callbacks in closure form
    // (bridge/foundation/closure.h).
    using DoneBlock = std::function<void()>;
    using ErrorBlock = std::function<void(const WANError& error)>;
    using ContactsBlock = std::function<void(const QList<WANContact>& contacts)>;
    using OrganizationBlock = std::function<void(const WANOrganization& organization)>;
    // One searched domain's hits and everything merged so far.
    using DomainResultBlock = std::function<void(const QString& keyword, qint32 domain, const QList<WANContact>& results,
                                                 const QList<WANContact>& all)>;
    using FinalResultBlock = std::function<void(const QString& keyword, const QList<WANContact>& all)>;
    using CompanySuccessBlock = std::function<void(const QString& email, const WANCompanyContact& card)>;
    using CompanyFailureBlock = std::function<void(const QString& email, const WANError& error)>;
    using SearchItemsBlock = std::function<void(const QList<WANSearchContactItem>& items)>;
    using Cancel = std::shared_ptr<WANICancel>;

    // The operations of the proxy, in declaration order.
    static const QStringList& operationNames();

    static std::shared_ptr<WANContactModule> GetInstance();
    static std::shared_ptr<WANContactModule> fromCore(const std::shared_ptr<wan::ContactModule>& core);
    explicit WANContactModule(std::shared_ptr<wan::ContactModule> core);
    ~WANContactModule();
    const std::shared_ptr<wan::ContactModule>& toCore() const { return core_; }

    Cancel searchContactsWithDefaultReq(const QString& keyword, bool mergeSameEmail, bool flat,
                                        const WANAccount& account, QObject* receiver, DomainResultBlock result,
                                        FinalResultBlock final);
    Cancel searchContactsWithReq(const QString& keyword, qint32 domain, qint32 limit, bool mergeSameEmail, bool flat,
                                 const WANAccount& account, QObject* receiver, DomainResultBlock result,
                                 FinalResultBlock final);
    // Null without an account.
    std::unique_ptr<WANContactSQLModel> contactModel(const QString& filter, const QString& sortTerm,
                                                     const QString& groupBy, const WANAccount& account);
    Cancel refreshContactInFolder(const WANFolder& folder, const WANAccount& account, QObject* receiver,
                                  DoneBlock success, ErrorBlock failure);
    Cancel refreshContactInFolders(const QList<WANFolder>& folders, const WANAccount& account, QObject* receiver,
                                   DoneBlock success, ErrorBlock failure);
    bool isContactExistedInDefaultFolder(const WANContact& contact, const WANAccount& account);
    Cancel addContact2DefaultFolder(const WANMutableContact& contact, const QList<WANMutableBadKeyValue>& extendList,
                                    const WANAccount& account, QObject* receiver, DoneBlock success,
                                    ErrorBlock failure);
    Cancel addContact2DefaultFolderEx(const WANMutableContact& contact, const QList<WANMutableBadKeyValue>& extendList,
                                      const WANAccount& account, QObject* receiver, DoneBlock modifyFinished,
                                      DoneBlock success, ErrorBlock failure);
    Cancel addContact(const WANMutableContact& contact, const QList<WANMutableBadKeyValue>& extendList,
                      const WANFolder& folder, const WANAccount& account, QObject* receiver, DoneBlock success,
                      ErrorBlock failure);
    Cancel addContactEx(const WANMutableContact& contact, const QList<WANMutableBadKeyValue>& extendList,
                        const WANFolder& folder, const WANAccount& account, QObject* receiver,
                        DoneBlock modifyFinished, DoneBlock success, ErrorBlock failure);
    Cancel updateContact(const WANMutableContact& contact, const QList<WANMutableBadKeyValue>& extendList,
                         const WANFolder& folder, const WANAccount& account, QObject* receiver, DoneBlock success,
                         ErrorBlock failure);
    Cancel updateContactEx(const WANMutableContact& contact, const QList<WANMutableBadKeyValue>& extendList,
                           const WANFolder& folder, const WANAccount& account, QObject* receiver,
                           DoneBlock modifyFinished, DoneBlock success, ErrorBlock failure);
    Cancel deleteContact(const WANMutableContact& contact, const QList<WANMutableBadKeyValue>& extendList,
                         const WANFolder& folder, const WANAccount& account, QObject* receiver, DoneBlock success,
                         ErrorBlock failure);
    Cancel deleteContactEx(const WANMutableContact& contact, const QList<WANMutableBadKeyValue>& extendList,
                           const WANFolder& folder, const WANAccount& account, QObject* receiver,
                           DoneBlock modifyFinished, DoneBlock success, ErrorBlock failure);
    // A change the service refused (the contact's `unsentChange`): sent
    // again, or let go of, as the core module's operations of these names.
    Cancel resendContactChange(const WANContact& contact, const WANAccount& account, QObject* receiver,
                               DoneBlock success, ErrorBlock failure);
    Cancel dropContactChange(const WANContact& contact, const WANAccount& account, QObject* receiver,
                             DoneBlock success, ErrorBlock failure);
    qint64 unsentChangeCount(const WANAccount& account);
    WANCompanyContact getLocalCompanyContactInfo(const QString& email, const WANAccount& account);
    Cancel getCompanyContactInfo(const QString& email, const WANAccount& account, QObject* receiver,
                                 CompanySuccessBlock success, CompanyFailureBlock failure);
    Cancel getOrganization(const QString& email, const QString& departmentId, qint32 offset, qint32 length,
                           const WANAccount& account, QObject* receiver, OrganizationBlock success,
                           ErrorBlock failure);
    Cancel searchContacts(const QString& keyword, qint32 searchScope, const QList<qint32>& folderTypes,
                          const QVariantMap& extend, qint32 offset, qint32 length, bool flat,
                          const WANAccount& account, QObject* receiver, ContactsBlock result, DoneBlock success,
                          ErrorBlock failure);
    Cancel searchContactsEx(const QString& keyword, bool onlyOrganizationContact, qint32 length,
                            const WANAccount& account, QObject* receiver, SearchItemsBlock result,
                            ErrorBlock failure);
    Cancel searchContactsExCompatible(const QString& keyword, bool onlyOrganizationContact, qint32 length,
                                      const WANAccount& account, QObject* receiver, ContactsBlock result,
                                      ErrorBlock failure);
    Cancel searchLocalContacts(const QString& keyword, qint32 searchScope, const QList<qint32>& folderTypes,
                               qint32 offset, qint32 length, bool flat, const WANAccount& account,
                               QObject* receiver, ContactsBlock success, ErrorBlock failure);
    Cancel searchLocalContactsWithCompareOption(const QString& keyword, qint32 compareOption, qint32 searchScope,
                                                const QList<qint32>& folderTypes, qint32 offset, qint32 length,
                                                bool flat, const WANAccount& account, QObject* receiver,
                                                ContactsBlock success, ErrorBlock failure);
    Cancel searchServiceContacts(const QString& keyword, const QVariantMap& extend, qint32 offset, qint32 length,
                                 const WANAccount& account, QObject* receiver, ContactsBlock success,
                                 ErrorBlock failure);
    QList<WANContact> findContactsWithEmailInFolders(const QString& email, const QList<WANFolder>& folders,
                                                     bool includeExtendEmail, qint32 limit,
                                                     const WANAccount& account);
    WANContact findContactWithEmailInFolders(const QString& email, const QList<WANFolder>& folders,
                                             bool includeExtendEmail, const WANAccount& account);
    WANContact findContactWithEmailInFolder(const QString& email, const WANFolder& folder, bool includeExtendEmail,
                                            const WANAccount& account);
    WANContact findContactWithItemIDInFolders(const QString& itemID, const QList<WANFolder>& folders,
                                              const WANAccount& account);
    WANContact findContactWithItemIDInFolder(const QString& itemID, const WANFolder& folder,
                                             const WANAccount& account);
    WANContact findContactWithItemID(const QString& itemID, const WANAccount& account);
    WANContact findContactWithRid(qint64 rid, const WANAccount& account);
    QList<WANContact> findContactsInFolder(const WANFolder& folder, const WANAccount& account);
    QList<WANContact> findContactsWithFlatInFolder(const WANFolder& folder, bool flat, const WANAccount& account);
    QList<WANContact> findContactsInFolders(const QList<WANFolder>& folders, const WANAccount& account);
    QList<WANContact> findContactsWithFlatInFolders(const QList<WANFolder>& folders, bool flat,
                                                    const WANAccount& account);
    QList<WANBadKeyValue> findExtendList(const WANContact& contact, const WANAccount& account);
    QList<WANContact> findContactsInAttendees(const QString& keyword, const WANAccount& account);
    QList<WANContact> findContactsInAttendeesWithLimit(const QString& keyword, qint32 limit,
                                                       const WANAccount& account);
    QList<WANContact> findContactsInAttendeesWithCompareOption(const QString& keyword, qint32 compareOption,
                                                               qint32 limit, const WANAccount& account);

private:
    const std::shared_ptr<wan::ContactModule> core_;
};
