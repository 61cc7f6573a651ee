// What the contact data kit asks of the contact module, the process-wide
// contact facade that is built on top of this kit and installs itself here:
// for now, the refresh of an account's contact folders through the item
// sync. Until the module has installed a function, a call answers at once
// with `kNoModuleCode`, on the calling thread.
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

class ContactModuleSeams final {
public:
    static constexpr int32_t kNoModuleCode = 300;

    using Success = std::function<void()>;
    using Failure = std::function<void(const ErrorPtr&)>;
    // Syncs the contact items of the folders; ends once, with one of the two.
    using RefreshFolders = std::function<void(const std::vector<std::shared_ptr<Folder>>&,
                                              const std::shared_ptr<Account>&, Success, Failure)>;

    static void SetRefreshContactInFolders(RefreshFolders refresh);
    static void RefreshContactInFolders(const std::vector<std::shared_ptr<Folder>>& folders,
                                        const std::shared_ptr<Account>& account, Success success, Failure failure);
};

}  // namespace wan
