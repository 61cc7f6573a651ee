// The contact kit's view objects from the Qt side: a contact search
// (`WANContactFinder`), a person's company-directory card
// (`WANContactBusinessInfo`), a department node of the directory
// (`WANContactDepartment`), a contact's extension fields (`WANContactExts`,
// `WANContactExtInfo`) and a mailing list (`WANMailingList`).
//
// Each is a value over one core object: copies share it, a default-made one
// is null, reads empty values and does nothing. Getters and setters run on
// the caller's thread. Every answer of the core, whatever thread it comes
// on, reaches its receiver on the GUI thread, and nothing reaches a
// receiver that is gone. A throw of the core gives a synchronous
// operation's empty value and an asynchronous one's failure
// (-1, what, "exception").
#pragma once

#include <QDebug>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "bridge/account/login_values.h"
#include "bridge/foundation/error_closure.h"
#include "bridge/mail_common/wan_mail_root.h"
#include "src/contact/zorvel_gen/contact_exts.h"
#include "src/contact/zorvel_gen/contact_finder.h"
#include "src/contact/zorvel_gen/directory.h"

class WANContactItem;

namespace bridge::contact {
// The items of a core list, nulls skipped, in order. The contact bridge's
// list converters (contacts, contact items, search hits) are plain
// functions where they are used: a class that only holds one static
// converter adds nothing in C++.
QList<WANContactItem> contactItemsFromCore(const std::vector<std::shared_ptr<zorvel_gen::ContactItem>>& items);
}  // namespace bridge::contact

class WANContactFinder {
public:
    // One domain's newly found contacts; the last call carries domain 255
    // and everything found.
    using ResultsBlock = std::function<void(const QString& keyword, qint32 domain, const QList<WANContactItem>& contacts)>;

    WANContactFinder() = default;
    explicit WANContactFinder(std::shared_ptr<zorvel_gen::ContactFinder> core) : core_(std::move(core)) {}
    bool isNull() const { return !core_; }
    const std::shared_ptr<zorvel_gen::ContactFinder>& toCore() const { return core_; }
    static const QStringList& operationNames();

    void setKeyword(const QString& keyword);
    void setScope(qint32 scope);
    void setDomain(qint32 domain);
    void setPageSize(qint32 size);
    void setLimit(qint32 limit);
    void setFlat(bool flat);
    // Every call of every later search reaches the receiver; an empty
    // block takes the callback away.
    void setResultsCallback(QObject* receiver, ResultsBlock callback);
    void setFailureBack(QObject* receiver, bridge::StatusBlock callback);
    std::shared_ptr<WANICancel> Search(qint64 compareOption);

private:
    std::shared_ptr<zorvel_gen::ContactFinder> core_;
};

class WANContactDepartment {
public:
    WANContactDepartment() = default;
    explicit WANContactDepartment(std::shared_ptr<zorvel_gen::ContactDepartment> core) : core_(std::move(core)) {}
    bool isNull() const { return !core_; }
    bool operator==(const WANContactDepartment& other) const { return core_ == other.core_; }
    const std::shared_ptr<zorvel_gen::ContactDepartment>& toCore() const { return core_; }
    static const QStringList& operationNames();

    QString departmentName() const;
    QList<WANContactDepartment> subDepartments() const;
    QList<WANContactDepartment> parentDepartments() const;
    QList<WANContactItem> members() const;
    bool shouldLoadMore() const;
    // The next page of children; the block hears the end once.
    void LoadMore(QObject* receiver, bridge::StatusBlock callback);

private:
    std::shared_ptr<zorvel_gen::ContactDepartment> core_;
};

class WANContactBusinessInfo {
public:
    WANContactBusinessInfo() = default;
    explicit WANContactBusinessInfo(std::shared_ptr<zorvel_gen::ContactBusinessInfo> core) : core_(std::move(core)) {}
    bool isNull() const { return !core_; }
    const std::shared_ptr<zorvel_gen::ContactBusinessInfo>& toCore() const { return core_; }
    static const QStringList& operationNames();

    QString workNo() const;
    QString jobTitle() const;
    QString email() const;
    QString departmentName() const;
    WANContactDepartment department() const;
    QString name() const;
    QString nickName() const;
    QString mobile() const;
    QString phone() const;
    QString companyName() const;

private:
    std::shared_ptr<zorvel_gen::ContactBusinessInfo> core_;
};

class WANContactExtInfo {
public:
    WANContactExtInfo() = default;
    explicit WANContactExtInfo(std::shared_ptr<zorvel_gen::ContactExtInfo> core) : core_(std::move(core)) {}
    bool isNull() const { return !core_; }
    static const QStringList& operationNames();

    qint32 type() const;
    QString key() const;
    QString value() const;
    void Delete();

private:
    std::shared_ptr<zorvel_gen::ContactExtInfo> core_;
};

class WANContactExts {
public:
    WANContactExts() = default;
    explicit WANContactExts(std::shared_ptr<zorvel_gen::ContactExts> core) : core_(std::move(core)) {}
    bool isNull() const { return !core_; }
    static const QStringList& operationNames();

    qint32 count() const;
    // Null for an index outside 0 to count - 1.
    WANContactExtInfo item(qint32 index) const;
    WANContactExtInfo Add(qint32 type, const QString& key, const QString& value);
    // An index outside 0 to count - 1 removes nothing.
    void Remove(qint32 index);
    void RemoveAll();

private:
    std::shared_ptr<zorvel_gen::ContactExts> core_;
};

class WANMailingList {
public:
    WANMailingList() = default;
    explicit WANMailingList(std::shared_ptr<zorvel_gen::MailingList> core) : core_(std::move(core)) {}
    bool isNull() const { return !core_; }
    static const QStringList& operationNames();

    QString email() const;
    QString name() const;
    // The list's own description text (also what the list prints as).
    QString description() const;
    qint32 memberNumber() const;
    qint32 maxMemberNumber() const;
    WANAddressEntry applicant() const;
    QList<WANContactItem> approvers() const;
    QList<WANContactItem> admins() const;
    QList<WANContactItem> members() const;
    // The block hears the end of the load once. The handle cancels the
    // queued load; null when none was queued.
    std::shared_ptr<WANICancel> LoadApproversAndAdmins(QObject* receiver, bridge::StatusBlock callback);
    std::shared_ptr<WANICancel> LoadMembers(QObject* receiver, bridge::StatusBlock callback);

private:
    std::shared_ptr<zorvel_gen::MailingList> core_;
};

// A list prints as its description text.
QDebug operator<<(QDebug debug, const WANMailingList& list);

namespace bridge::contact {
QList<WANMailingList> mailingListsFromCore(const std::vector<std::shared_ptr<zorvel_gen::MailingList>>& lists);
}  // namespace bridge::contact
