// The company-directory objects the contact kit hands on without building
// them: a department node, a mailing list, and the callbacks that carry
// them with a person's business information. The directory kit gives these
// interfaces their operations and makes the objects (through
// `wan::DirectorySeams`); here they are only passed along.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zorvel_gen {

class AddressEntry;
class BaseErrorCallback;
class ContactItem;
class ICancel;

class ContactDepartment {
public:
    virtual ~ContactDepartment() = default;
    virtual std::string departmentName() = 0;
    virtual std::vector<std::shared_ptr<ContactDepartment>> subDepartments() = 0;
    virtual std::vector<std::shared_ptr<ContactDepartment>> parentDepartments() = 0;
    virtual std::vector<std::shared_ptr<ContactItem>> members() = 0;
    virtual bool shouldLoadMore() = 0;
    // The next page of children; the callback (may be null) hears the end.
    virtual void LoadMore(const std::shared_ptr<BaseErrorCallback>& callback) = 0;
};

class MailingList {
public:
    virtual ~MailingList() = default;
    // The address the list shows.
    virtual std::string email() = 0;
    virtual std::string name() = 0;
    virtual std::string description() = 0;
    virtual int32_t memberNumber() = 0;
    virtual int32_t maxMemberNumber() = 0;
    // Never null (empty texts when the list names no applicant).
    virtual std::shared_ptr<AddressEntry> applicant() = 0;
    virtual std::vector<std::shared_ptr<ContactItem>> approvers() = 0;
    virtual std::vector<std::shared_ptr<ContactItem>> admins() = 0;
    virtual std::vector<std::shared_ptr<ContactItem>> members() = 0;
    // The callbacks (may be null) hear (0, "", "") for a load that succeeded,
    // the error for one that failed (also once the list is released). Each
    // answers the queued load as its cancel handle.
    virtual std::shared_ptr<ICancel> LoadApproversAndAdmins(const std::shared_ptr<BaseErrorCallback>& callback) = 0;
    virtual std::shared_ptr<ICancel> LoadMembers(const std::shared_ptr<BaseErrorCallback>& callback) = 0;
};

class ContactBusinessInfo {
public:
    virtual ~ContactBusinessInfo() = default;
    virtual std::string workNo() = 0;
    virtual std::string jobTitle() = 0;
    virtual std::string email() = 0;
    virtual std::string departmentName() = 0;
    // Null until the department has been loaded.
    virtual std::shared_ptr<ContactDepartment> department() = 0;
    virtual std::string name() = 0;
    virtual std::string nickName() = 0;
    virtual std::string mobile() = 0;
    // The row's indirect (switchboard) number.
    virtual std::string phone() = 0;
    virtual std::string companyName() = 0;
};

// Called with one business information; null when there is none.
class ContactBusinessInfoCallback {
public:
    virtual ~ContactBusinessInfoCallback() = default;
    virtual void call(const std::shared_ptr<ContactBusinessInfo>& info) = 0;
};

class MailingListsCallback {
public:
    virtual ~MailingListsCallback() = default;
    virtual void call(const std::vector<std::shared_ptr<MailingList>>& lists) = 0;
};

}  // namespace zorvel_gen
