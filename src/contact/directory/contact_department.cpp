/*
 * Fetches a department's children page by page through the contact module and grows the lists the
 * accessors hand out. A call hops to main, then joins the page in flight or sends a new request;
 * the reply hops back to main and is merged before the waiting callers are answered. LoadMore
 * touches the offset, the lists and the waiter list on main only, which is why there is no lock.
 */
#include "src/contact/directory/contact_department.h"

#include <utility>

#include "department.h"
#include "member.h"
#include "organization.h"
#include "src/contact/directory/enterprise_contact_item.h"
#include "src/contact/module/contact_module.h"
#include "src/contact/service/contact_module_seam.h"
#include "src/skeleton/sdk/post_to_main.h"

namespace wan {

ContactDepartment::ContactDepartment(std::shared_ptr<Account> account, std::string departmentId, std::string name,
                                     std::string email)
    : account_(std::move(account)),
      name_(std::move(name)),
      departmentId_(std::move(departmentId)),
      email_(std::move(email)) {}

// A null department gives a node with an empty id and name.
ContactDepartment::ContactDepartment(std::shared_ptr<Account> account, const std::shared_ptr<Department>& department,
                                     std::string email)
    : ContactDepartment(std::move(account), department ? department->id() : std::string(),
                        department ? department->name() : std::string(), std::move(email)) {}

void ContactDepartment::LoadMore(const std::shared_ptr<zorvel_gen::BaseErrorCallback>& callback) {
    // Both run on "main": the merge writes the lists there.
    std::weak_ptr<ContactDepartment> weak = weak_from_this();
    // Holds the node weakly, so a queued call does not keep it alive.
    runOnMain([weak, callback] {
        auto self = weak.lock();
        if (!self) {
            if (callback) callback->call(kReleasedCode, "the department is gone", "");
            return;
        }
        if (self->waiting_) {
            self->waiting_->push_back(callback);
            return;
        }
        // Held apart from the node, so the continuations can still answer once it is gone.
        auto waiters = std::make_shared<Waiters>(Waiters{callback});
        auto module = ContactModule::GetInstance();
        if (!module) {
            answer(waiters, ContactModuleSeams::kNoModuleCode, "no contact module", "");
            return;
        }
        // Set only after the module check: set earlier, that return would leave it in place and
        // later calls would queue behind a page never asked for.
        self->waiting_ = waiters;
        module->getOrganization(
            self->email_, self->departmentId_, self->offset_, kPageLength, self->account_,
            [weak, waiters](const std::shared_ptr<Organization>& page) {
                postToMain([weak, waiters, page] {
                    auto node = weak.lock();
                    if (!node) return answer(waiters, kReleasedCode, "the department is gone", "");
                    // Cleared before answering: a callback that calls LoadMore again must start
                    // the next page, not append to the list that answer is looping over.
                    node->waiting_.reset();
                    node->MergeOrganization(page);
                    answer(waiters, 0, "", "");
                });
            },
            [weak, waiters](const ErrorPtr& error) {
                postToMain([weak, waiters, error] {
                    // The offset stays as it was, so the next LoadMore asks for the same page
                    // again.
                    if (auto node = weak.lock()) node->waiting_.reset();
                    answer(waiters, error ? error->error_code() : -1, error ? error->error_msg() : "",
                           error ? error->domain() : "");
                });
            });
    });
}

void ContactDepartment::answer(const std::shared_ptr<Waiters>& waiters, int64_t code, const std::string& message,
                               const std::string& domain) {
    for (const auto& callback : *waiters) {
        if (callback) callback->call(code, message, domain);
    }
}

void ContactDepartment::MergeOrganization(const std::shared_ptr<Organization>& page) {
    if (!page) return;
    const auto departments = page->departments();
    const auto members = page->members();
    // Counts the entries as received, including null ones skipped below, so the offset keeps step
    // with the service's positions: 50 entries with one null add 50 here but only 49 nodes.
    offset_ += static_cast<int32_t>(departments.size() + members.size());
    if (parents_.empty()) {
        for (const auto& ancestor : page->parent()) {
            if (ancestor) parents_.push_back(std::make_shared<ContactDepartment>(account_, ancestor, email_));
        }
    }
    for (const auto& department : departments) {
        if (department) subDepartments_.push_back(std::make_shared<ContactDepartment>(account_, department, email_));
    }
    for (const auto& member : members) {
        if (member) members_.push_back(std::make_shared<EnterpriseContactItem>(account_, member));
    }
    // With a total of 120, pages of 50, 50 and 20 move the offset to 50, 100 and 120, and only the
    // last clears the flag.
    more_ = page->total() > offset_;
}

// A null department gives an empty object. For a chain A > B > C, C gets B as "parentId" and A as
// "topParentId"; A itself has no "parentId" and is its own top.
json11::Json DepartmentToNavJson(const std::shared_ptr<Department>& department) {
    if (!department) return json11::Json::object{};
    json11::Json::object out{{"encName", department->name()},
                             {"id", department->id()},
                             {"name", department->name()},
                             {"visible", true}};
    if (department->parent()) out["parentId"] = department->parent()->id();
    std::shared_ptr<Department> top = department;
    // Bounded by the chain a stored row can hold; a cycle cannot form in
    // detached records, which own their parents.
    while (top->parent()) top = top->parent();
    out["topParentId"] = top->id();
    return out;
}

}  // namespace wan
