#include "src/contact/service/contact_module_seam.h"

#include <mutex>
#include <utility>

namespace wan {

namespace {

std::mutex& seamLock() {
    static auto* lock = new std::mutex();
    return *lock;
}

ContactModuleSeams::RefreshFolders& refreshSeam() {
    static auto* refresh = new ContactModuleSeams::RefreshFolders();
    return *refresh;
}

ContactModuleSeams::ChangeContact& changeSeam() {
    static auto* change = new ContactModuleSeams::ChangeContact();
    return *change;
}

}  // namespace

void ContactModuleSeams::SetChangeContact(ChangeContact change) {
    std::lock_guard<std::mutex> lock(seamLock());
    changeSeam() = std::move(change);
}

void ContactModuleSeams::ChangeContactInFolder(int32_t action, const std::shared_ptr<MutableContact>& contact,
                                               const std::vector<std::shared_ptr<MutableBadKeyValue>>& extensions,
                                               const std::shared_ptr<Folder>& folder,
                                               const std::shared_ptr<Account>& account, Success success,
                                               Failure failure) {
    ChangeContact change;
    {
        std::lock_guard<std::mutex> lock(seamLock());
        change = changeSeam();
    }
    if (change) return change(action, contact, extensions, folder, account, std::move(success), std::move(failure));
    if (failure) failure(std::make_shared<Error>(kNoModuleCode, "no contact module", false));
}

void ContactModuleSeams::SetRefreshContactInFolders(RefreshFolders refresh) {
    std::lock_guard<std::mutex> lock(seamLock());
    refreshSeam() = std::move(refresh);
}

void ContactModuleSeams::RefreshContactInFolders(const std::vector<std::shared_ptr<Folder>>& folders,
                                                 const std::shared_ptr<Account>& account, Success success,
                                                 Failure failure) {
    RefreshFolders refresh;
    {
        std::lock_guard<std::mutex> lock(seamLock());
        refresh = refreshSeam();
    }
    if (refresh) return refresh(folders, account, std::move(success), std::move(failure));
    if (failure) failure(std::make_shared<Error>(kNoModuleCode, "no contact module", false));
}

}  // namespace wan
