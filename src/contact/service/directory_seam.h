// What the contact kit asks of the company-directory kit, which is built on
// top of it and installs its functions here: directory contact items (for
// a system address-book entry, or for an address no contact has), the
// company's mailing lists, and a person's department node. Until the
// directory kit has installed a function, the item makers answer null and
// the requests fail at once with `kNoDirectoryCode` on the calling thread.
//
// Threads: installing and calling may happen on any thread; the functions
// are copied out under a lock and called outside it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "driver/error/error.h"
#include "driver/zorvel_gen/i_cancel.h"
#include "src/contact/zorvel_gen/address_book.h"
#include "src/contact/zorvel_gen/contact_item.h"
#include "src/contact/zorvel_gen/directory.h"

namespace zorvel_gen {
class PlatformThread;
}  // namespace zorvel_gen

namespace wan {

class Account;
class User;

class DirectorySeams final {
public:
    static constexpr int32_t kNoDirectoryCode = 300;

    using Failure = std::function<void(const ErrorPtr&)>;
    using EntryItem = std::function<std::shared_ptr<zorvel_gen::ContactItem>(
        const std::shared_ptr<Account>&, const std::shared_ptr<zorvel_gen::AddressBookEntry>&)>;
    // An unsaved directory member with that address and name.
    using MemberItem = std::function<std::shared_ptr<zorvel_gen::ContactItem>(
        const std::shared_ptr<Account>&, const std::string& email, const std::string& name)>;
    // kind 0: every mailing list of the company, 1: the user's own. The
    // request runs on the task queue "normal_queue_id"; the lists are bound
    // to the user and the thread. Ends once, with one of the two.
    using MailingLists = std::vector<std::shared_ptr<zorvel_gen::MailingList>>;
    using QueryMailingLists = std::function<std::shared_ptr<zorvel_gen::ICancel>(
        int32_t kind, int32_t offset, int32_t pageSize, const std::shared_ptr<User>&,
        const std::shared_ptr<zorvel_gen::PlatformThread>&, std::function<void(const MailingLists&)>, Failure)>;
    // The department's node, filled from the directory's organization
    // answer (offset 0, length 50) as seen by `email`. Ends once.
    using LoadDepartment = std::function<void(
        const std::string& email, const std::string& departmentId, const std::string& departmentName,
        const std::shared_ptr<Account>&, std::function<void(const std::shared_ptr<zorvel_gen::ContactDepartment>&)>,
        Failure)>;

    static void SetItemMakers(EntryItem entry, MemberItem member);
    static void SetQueryMailingLists(QueryMailingLists query);
    static void SetLoadDepartment(LoadDepartment load);

    static std::shared_ptr<zorvel_gen::ContactItem> ItemForEntry(
        const std::shared_ptr<Account>& account, const std::shared_ptr<zorvel_gen::AddressBookEntry>& entry);
    static std::shared_ptr<zorvel_gen::ContactItem> ItemForMember(const std::shared_ptr<Account>& account,
                                                                  const std::string& email, const std::string& name);
    // Null while no directory kit (the failure has been called then).
    static std::shared_ptr<zorvel_gen::ICancel> MailingListsOf(
        int32_t kind, int32_t offset, int32_t pageSize, const std::shared_ptr<User>& user,
        const std::shared_ptr<zorvel_gen::PlatformThread>& thread, std::function<void(const MailingLists&)> success,
        Failure failure);
    static void DepartmentOf(const std::string& email, const std::string& departmentId,
                             const std::string& departmentName, const std::shared_ptr<Account>& account,
                             std::function<void(const std::shared_ptr<zorvel_gen::ContactDepartment>&)> success,
                             Failure failure);
};

}  // namespace wan
