// `WANContactService`: the Qt face of one signed-in user's contact service,
// one proxy per core service (`GetInstance`, null before the user's data has
// loaded), with its live contact lists and address-book query; and
// `WANContactItem`, the value the lists' rows and the queries hand over.
//
// The class side installs the kit's service factories (`Install`, with the
// other kits, before the core starts) and the address book
// (`setAddressBook`). Rows of contact-item lists reach the screens as
// `WANContactItem` once `Install` or the contact class map has run.
#pragma once

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>

#include "bridge/contact/wan_address_book.h"
#include "bridge/contact/wan_contact_views.h"
#include "bridge/foundation/column_cache.h"
#include "bridge/mail_common/wan_folder_item.h"
#include "bridge/mail_common/wan_folder_sql_model.h"
#include "bridge/foundation/sql_list_model.h"
#include "bridge/user/wan_user.h"
#include "company_contact.h"
#include "contact.h"
#include "src/contact/item/contact_item.h"

namespace wan {
class ContactService;
class Folder;
class FolderItem;
}  // namespace wan

// One contact as the screens see it: stored, unsaved, or a directory or
// address-book entry. A value over the core's item; null when default-made.
// A list paints the same texts of the same row again and again: the texts
// already converted are kept (shared by the copies) while the core's text
// stays the same, and answered by reference: a text stays valid while this
// wrapper or a copy of it lives.
class WANContactItem {
public:
    // The business-info, company-info and status callbacks of the views in
    // closure form (bridge/foundation/closure.h).
    using BusinessInfoBlock = std::function<void(const WANContactBusinessInfo& info)>;

    WANContactItem() = default;
    explicit WANContactItem(std::shared_ptr<zorvel_gen::ContactItem> core);
    bool isNull() const { return !shared_; }
    bool operator==(const WANContactItem& other) const { return toCore() == other.toCore(); }
    const std::shared_ptr<zorvel_gen::ContactItem>& toCore() const;
    static const QStringList& operationNames();

    WANFolderItem folder() const;
    const QString& itemId() const;
    const QString& entryId() const;
    const QString& avatarId() const;
    const QString& name() const;
    void setName(const QString& name);
    const QString& email() const;
    void setEmail(const QString& email);
    const QString& firstName() const;
    void setFirstName(const QString& name);
    const QString& middleName() const;
    void setMiddleName(const QString& name);
    const QString& lastName() const;
    void setLastName(const QString& name);
    const QString& mobile() const;
    void setMobile(const QString& mobile);
    const QString& phoneExt() const;
    const QString& groupName() const;
    const QString& remark() const;
    qint32 type() const;
    const QString& pinyin() const;
    const QString& jianpin() const;
    QSet<QString> aliases() const;
    WANContactExts extension() const;
    // The card with its department loaded (null: none), or the failure;
    // one of the two once.
    void LoadBusinessInfo(QObject* receiver, BusinessInfoBlock callback, bridge::StatusBlock failure);
    void Save(QObject* receiver, bridge::StatusBlock callback);
    void Delete(QObject* receiver, bridge::StatusBlock callback);

private:
    // The item and its converted texts in one block: a copy of the wrapper
    // (as every read through a list's row makes) takes one reference.
    struct Shared {
        std::shared_ptr<zorvel_gen::ContactItem> core;
        // The core's own item class when it is one (the stored contacts of
        // every list): its texts are read on its stored row by reference,
        // and its other getters called directly (it is final).
        wan::ContactItem* concrete = nullptr;
        bridge::ColumnCacheOf<14> texts;
    };
    std::shared_ptr<const Shared> shared_;
};
Q_DECLARE_METATYPE(WANContactItem)

// The user's live contact list; rows are `WANContactItem`.
class WANContactItemSQLModel final : public bridge::SQLListModel<wan::ContactItem, wan::Contact> {
public:
    using bridge::SQLListModel<wan::ContactItem, wan::Contact>::SQLListModel;
};

// A live list of cached business cards; rows are `WANCompanyContact`
// ("CompanyContact" is registered for it, so that the list shows its cards
// rather than a row of nothing for each).
class WANCompanyContactSQLModel final : public bridge::SQLListModel<wan::CompanyContact, wan::CompanyContact> {
public:
    using bridge::SQLListModel<wan::CompanyContact, wan::CompanyContact>::SQLListModel;
};

class WANContactService {
public:
    // The error, contact-items, business-info and mailing-lists callbacks
    // in closure form (bridge/foundation/closure.h).
    using ContactItemsBlock = std::function<void(const QList<WANContactItem>& items)>;
    using BusinessInfoBlock = WANContactItem::BusinessInfoBlock;
    using MailingListsBlock = std::function<void(const QList<WANMailingList>& lists)>;
    using FolderItemModel = WANFolderItemSQLModel;

    // The instance operations, in declaration order.
    static const QStringList& operationNames();

    // Registers the kit's service factories and the "ContactItem" rows.
    static void Install();
    static std::shared_ptr<WANContactService> GetInstance(const WANUser& user);
    // Installs the system address book for the core (null: none).
    static void setAddressBook(std::shared_ptr<WANAddressBook> book);

    explicit WANContactService(std::shared_ptr<wan::ContactService> core);
    ~WANContactService();
    const std::shared_ptr<wan::ContactService>& toCore() const { return core_; }

    WANContactItem CreateContact();
    // Null folder: the contact goes to the default folder when saved.
    WANContactItem CreateContactInFolder(const WANFolderItem& folder);
    WANContactFinder CreateFinder();
    // A new live list of the user's contact folders on every call; rows are
    // `WANFolderItem`.
    std::unique_ptr<FolderItemModel> GetContactFolderModel();
    std::unique_ptr<WANContactItemSQLModel> GetContactSQLModel(const QString& filter, const QString& sortTerm,
                                                               const QString& groupBy);
    std::unique_ptr<WANContactItemSQLModel> GetContactSQLModelWithTypes(const QList<qint32>& types,
                                                                        const QString& sortTerm,
                                                                        const QString& groupBy);
    // Both wrap the one list the service keeps; null while its folder is
    // missing.
    std::unique_ptr<WANContactItemSQLModel> GetRecentContactSQLModel();
    std::unique_ptr<WANContactItemSQLModel> GetFollowedContactSQLModel();
    // One answer, on the GUI thread, while the receiver lives.
    void SyncAllContactFolders(QObject* receiver, bridge::StatusBlock callback);
    // The contact queries answer once, on the GUI thread, while the receiver
    // lives; a throw answers an empty list.
    void QueryContactsInFolder(const WANFolderItem& folder, bool flat, QObject* receiver, ContactItemsBlock block);
    // One answer per folder, in the folders' order (none for no folders).
    void QueryContactsInFolders(const QList<WANFolderItem>& folders, bool flat, QObject* receiver,
                                ContactItemsBlock block);
    void QueryContactsFromAddressBook(qint32 prerequisite, bool shouldFlatForEmail, QObject* receiver,
                                      ContactItemsBlock block);
    void QueryContactWithEmail(const QString& email, QObject* receiver, ContactItemsBlock block);
    void QueryContactWithItemId(const QString& itemId, QObject* receiver, ContactItemsBlock block);
    void QueryContactWithItemIdOrEmail(const QString& itemId, const QString& email, QObject* receiver,
                                       ContactItemsBlock block);
    // The entry as a value (wan_address_book.h).
    void QueryContactWithABEntry(const WANABEntry& entry, QObject* receiver, ContactItemsBlock block);
    // The user's own card (null: none), once.
    void QuerySelfBusinessInfo(QObject* receiver, BusinessInfoBlock block);
    // One page of the company's (or the user's own) mailing lists, or the
    // failure; one of the two once. Null when nothing was queued.
    std::shared_ptr<WANICancel> QueryAllMailingList(qint32 offset, qint32 pageSize, QObject* receiver,
                                                    MailingListsBlock complete, bridge::StatusBlock failure);
    std::shared_ptr<WANICancel> QueryMyMailingList(qint32 offset, qint32 pageSize, QObject* receiver,
                                                   MailingListsBlock complete, bridge::StatusBlock failure);

private:
    const std::shared_ptr<wan::ContactService> core_;
};

namespace bridge::contact {
// Once per process: "ContactItem" rows cross as `WANContactItem`.
void registerContactItemClass();
}  // namespace bridge::contact
