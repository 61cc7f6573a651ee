#include "src/mail/service/mail_kit_seams.h"

#include <utility>

#include "src/skeleton/sdk/sdk_root.h"
#include "src/skeleton/user/user.h"

namespace wan {

namespace {

struct SeamStore {
    std::mutex mutex;
    MailKitSeams seams;
};

SeamStore& store() {
    static auto* instance = new SeamStore();  // read by static destructors of tests
    return *instance;
}

}  // namespace

std::shared_ptr<MailModuleApi> MailModuleApi::GetInstance() {
    auto root = SDKRoot::Process();
    return root ? std::dynamic_pointer_cast<MailModuleApi>(root->Get(kRootSlotMailModule)) : nullptr;
}

std::shared_ptr<MailRevokeTaskCache> MailRevokeTaskCache::GetInstance(const std::shared_ptr<User>& user) {
    if (!user || !user->pool()) return nullptr;
    return std::dynamic_pointer_cast<MailRevokeTaskCache>(user->pool()->Get(kUserSlotMailRevokeTaskCache));
}

MailKitSeams MailKitSeams::Get() {
    auto& s = store();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.seams;
}

void MailKitSeams::Set(MailKitSeams seams) {
    auto& s = store();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.seams = std::move(seams);
}

void MailKitSeams::Update(const std::function<void(MailKitSeams&)>& change) {
    auto& s = store();
    std::lock_guard<std::mutex> lock(s.mutex);
    change(s.seams);
}

}  // namespace wan
