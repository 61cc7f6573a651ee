/*
 * Keeps the functions that the directory kit installs and forwards the contact kit's requests to
 * them. All of them sit in one process-wide table behind one mutex. Each forwarder copies its
 * function out of the table, then either calls the copy or takes the fallback for an empty slot. A
 * slot can be replaced at any time; a call already under way finishes with the function it copied.
 */
#include "src/contact/service/directory_seam.h"

#include <mutex>
#include <utility>

namespace wan {

namespace {

// An empty slot means nothing is installed. Setting an empty function therefore puts its requests
// back on the fallback.
struct DirectoryFunctions {
    std::mutex lock;
    DirectorySeams::EntryItem entry;
    DirectorySeams::MemberItem member;
    DirectorySeams::QueryMailingLists mailingLists;
    DirectorySeams::LoadDepartment department;
};

// The table is created on first use and not destroyed, so it can still be reached while other
// static objects are being torn down.
DirectoryFunctions& directoryFunctions() {
    static auto* functions = new DirectoryFunctions();
    return *functions;
}

// The return value is copied before the guard releases the mutex. Calling the function under the
// lock would deadlock as soon as it used this class again, since the mutex is not recursive.
template <class F>
F copyOf(F DirectoryFunctions::*member) {
    std::lock_guard<std::mutex> lock(directoryFunctions().lock);
    return directoryFunctions().*member;
}

ErrorPtr noDirectory() {
    return std::make_shared<Error>(DirectorySeams::kNoDirectoryCode, "no company directory", false);
}

}  // namespace

// Both makers change under one lock, so no reader can copy one while the pair is half replaced.
void DirectorySeams::SetItemMakers(EntryItem entry, MemberItem member) {
    std::lock_guard<std::mutex> lock(directoryFunctions().lock);
    directoryFunctions().entry = std::move(entry);
    directoryFunctions().member = std::move(member);
}

void DirectorySeams::SetQueryMailingLists(QueryMailingLists query) {
    std::lock_guard<std::mutex> lock(directoryFunctions().lock);
    directoryFunctions().mailingLists = std::move(query);
}

void DirectorySeams::SetLoadDepartment(LoadDepartment load) {
    std::lock_guard<std::mutex> lock(directoryFunctions().lock);
    directoryFunctions().department = std::move(load);
}

std::shared_ptr<zorvel_gen::ContactItem> DirectorySeams::ItemForEntry(
    const std::shared_ptr<Account>& account, const std::shared_ptr<zorvel_gen::AddressBookEntry>& entry) {
    auto make = copyOf(&DirectoryFunctions::entry);
    return make ? make(account, entry) : nullptr;
}

std::shared_ptr<zorvel_gen::ContactItem> DirectorySeams::ItemForMember(const std::shared_ptr<Account>& account,
                                                                       const std::string& email,
                                                                       const std::string& name) {
    auto make = copyOf(&DirectoryFunctions::member);
    return make ? make(account, email, name) : nullptr;
}

std::shared_ptr<zorvel_gen::ICancel> DirectorySeams::MailingListsOf(
    int32_t kind, int32_t offset, int32_t pageSize, const std::shared_ptr<User>& user,
    const std::shared_ptr<zorvel_gen::PlatformThread>& thread, std::function<void(const MailingLists&)> success,
    Failure failure) {
    auto query = copyOf(&DirectoryFunctions::mailingLists);
    // The callbacks are moved only on this returning path, so the failure below is still intact
    // when nothing is installed.
    if (query) return query(kind, offset, pageSize, user, thread, std::move(success), std::move(failure));
    if (failure) failure(noDirectory());
    return nullptr;
}

void DirectorySeams::DepartmentOf(const std::string& email, const std::string& departmentId,
                                  const std::string& departmentName, const std::shared_ptr<Account>& account,
                                  std::function<void(const std::shared_ptr<zorvel_gen::ContactDepartment>&)> success,
                                  Failure failure) {
    // As with the mailing lists, an empty slot ends the request with the failure before this
    // returns; the success is then not called.
    auto load = copyOf(&DirectoryFunctions::department);
    if (load) return load(email, departmentId, departmentName, account, std::move(success), std::move(failure));
    if (failure) failure(noDirectory());
}

}  // namespace wan
