// What the contact data kit asks of the contact module, the process-wide
// contact facade that is built on top of this kit and installs itself here:
// the refresh of an account's contact folders through the item sync, and
// the add, update and delete of one contact (written locally, then queued
// for upload). Until the module has installed a function, a call answers
// at once with `kNoModuleCode`, on the calling thread.
//
// Threads: installing and calling may happen on any thread; the functions
// are copied out under a lock and called outside it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "driver/error/error.h"

namespace wan {

class Account;
class Folder;
class MutableBadKeyValue;
class MutableContact;

class ContactModuleSeams final {
public:
    static constexpr int32_t kNoModuleCode = 300;

    using Success = std::function<void()>;
    using Failure = std::function<void(const ErrorPtr&)>;
    // Syncs the contact items of the folders; ends once, with one of the two.
    using RefreshFolders = std::function<void(const std::vector<std::shared_ptr<Folder>>&,
                                              const std::shared_ptr<Account>&, Success, Failure)>;

    // 1 add, 2 update, 3 delete: the contact with its complete extension
    // list, in the folder; ends once.
    using ChangeContact = std::function<void(int32_t action, const std::shared_ptr<MutableContact>&,
                                             const std::vector<std::shared_ptr<MutableBadKeyValue>>&,
                                             const std::shared_ptr<Folder>&, const std::shared_ptr<Account>&, Success,
                                             Failure)>;

    static void SetRefreshContactInFolders(RefreshFolders refresh);
    static void SetChangeContact(ChangeContact change);
    static void ChangeContactInFolder(int32_t action, const std::shared_ptr<MutableContact>& contact,
                                      const std::vector<std::shared_ptr<MutableBadKeyValue>>& extensions,
                                      const std::shared_ptr<Folder>& folder, const std::shared_ptr<Account>& account,
                                      Success success, Failure failure);
    static void RefreshContactInFolders(const std::vector<std::shared_ptr<Folder>>& folders,
                                        const std::shared_ptr<Account>& account, Success success, Failure failure);
};

}  // namespace wan
