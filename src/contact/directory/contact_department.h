// One department of the user's organisation as the user browses it: its
// name, the departments above it, the child departments and members loaded
// so far, and whether the service holds more. `LoadMore` fetches the next
// page of up to 50 children through the contact module.
//
// Pages merge on "main": the lists are written there only, and the
// accessors (read on "main") hand out copies. While a page is on its way a
// further `LoadMore` sends nothing: it hears the outcome of the page in
// flight, so that no offset is asked for twice.
//
// Every `LoadMore` is answered once. A failure reaches its callers even
// when the node was released meanwhile; a page that arrives for a released
// node is dropped, and its callers hear 213 (nothing was added).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ZorvelSDK-Depends/json11/json11.h"
#include "driver/zorvel_gen/callbacks.h"
#include "src/contact/zorvel_gen/contact_item.h"
#include "src/contact/zorvel_gen/directory.h"

namespace wan {

class Account;
class Department;
class Organization;

class ContactDepartment final : public zorvel_gen::ContactDepartment,
                                public std::enable_shared_from_this<ContactDepartment> {
public:
    static constexpr int32_t kPageLength = 50;

    ContactDepartment(std::shared_ptr<Account> account, std::string departmentId, std::string name,
                      std::string email);
    ContactDepartment(std::shared_ptr<Account> account, const std::shared_ptr<Department>& department,
                      std::string email);

    std::string departmentName() override { return name_; }
    std::vector<std::shared_ptr<zorvel_gen::ContactDepartment>> subDepartments() override { return subDepartments_; }
    std::vector<std::shared_ptr<zorvel_gen::ContactDepartment>> parentDepartments() override { return parents_; }
    std::vector<std::shared_ptr<zorvel_gen::ContactItem>> members() override { return members_; }
    bool shouldLoadMore() override { return more_; }
    void LoadMore(const std::shared_ptr<zorvel_gen::BaseErrorCallback>& callback) override;

    // Appends one page: its children counted into the offset, the ancestors
    // taken from the first page that has any.
    void MergeOrganization(const std::shared_ptr<Organization>& page);

    const std::string& departmentId() const { return departmentId_; }
    int32_t offset() const { return offset_; }

private:

    const std::shared_ptr<Account> account_;
    std::vector<std::shared_ptr<zorvel_gen::ContactDepartment>> parents_;
    std::vector<std::shared_ptr<zorvel_gen::ContactDepartment>> subDepartments_;
    std::vector<std::shared_ptr<zorvel_gen::ContactItem>> members_;
    const std::string name_;
    const std::string departmentId_;
    const std::string email_;
    int32_t offset_ = 0;
    bool more_ = true;
    using Waiters = std::vector<std::shared_ptr<zorvel_gen::BaseErrorCallback>>;
    static constexpr int32_t kReleasedCode = 213;
    static void answer(const std::shared_ptr<Waiters>& waiters, int64_t code, const std::string& message,
                       const std::string& domain);

    // The callers waiting for the page in flight, shared with its
    // continuations so that they reach them without the node; null while
    // no page is on its way.
    std::shared_ptr<Waiters> waiting_;
};

// A department as the web pages' organisation navigation lists it.
json11::Json DepartmentToNavJson(const std::shared_ptr<Department>& department);

}  // namespace wan
