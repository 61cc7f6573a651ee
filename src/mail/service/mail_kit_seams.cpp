/*
 * Keeps the process's one set of makers behind a mutex and supplies the answers a mail module
 * gives for operations it does not override. Those fallbacks touch no shared state and call back
 * before they return, on the calling thread. The makers are handed out as copies, so a caller
 * invokes them after the lock is released.
 */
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

// Created on first use, which the language makes thread-safe, and deliberately not deleted, so the
// mutex and makers outlive other statics.
SeamStore& store() {
    static auto* instance = new SeamStore();  // read by static destructors of tests
    return *instance;
}

}  // namespace

// Null covers three cases: no root yet, an empty slot, or an object there that is not a mail
// module, which the cast turns into null.
std::shared_ptr<MailModuleApi> MailModuleApi::GetInstance() {
    auto root = SDKRoot::Process();
    return root ? std::dynamic_pointer_cast<MailModuleApi>(root->Get(kRootSlotMailModule)) : nullptr;
}

namespace {

ErrorPtr missingLayer(const char* what) { return std::make_shared<Error>(kMissingLayerCode, what, false); }

}  // namespace

void MailModuleApi::loadLocalBody(const std::shared_ptr<Mail>&, const std::shared_ptr<Account>&,
                                  std::function<void(const std::shared_ptr<MailBody>&)> callback) {
    if (callback) callback(nullptr);
}

void MailModuleApi::loadMailDetail(const std::shared_ptr<Mail>&, const std::shared_ptr<Account>&,
                                   std::function<void(const std::shared_ptr<Mail>&)>, MailFailure failure) {
    if (failure) failure(missingLayer("mail detail not available"));
}

void MailModuleApi::refreshMailReceiverList(const std::shared_ptr<Mail>&, const std::shared_ptr<Account>&,
                                            std::function<void(double)>, MailFailure failure) {
    if (failure) failure(missingLayer("receiver list not available"));
}

void MailModuleApi::refreshMailListReceiverStatus(const std::string&, const std::shared_ptr<Mail>&,
                                                  const std::shared_ptr<Account>&, std::function<void()>,
                                                  MailFailure failure) {
    if (failure) failure(missingLayer("receiver status not available"));
}

std::shared_ptr<zorvel_gen::ICancel> MailModuleApi::resendMail(const std::shared_ptr<Mail>&,
                                                               const std::shared_ptr<Account>&, MailSuccess,
                                                               MailFailure failure,
                                                               const std::shared_ptr<zorvel_gen::ProgressCallback>&) {
    if (failure) failure(missingLayer("resend not available"));
    // The failure has already run by now, so there is nothing to cancel; callers must accept a
    // null handle.
    return nullptr;
}

void MailModuleApi::reportMailAsSpam(const std::shared_ptr<Mail>&, const std::shared_ptr<Account>&) {}

std::shared_ptr<zorvel_gen::ICancel> MailModuleApi::scanAttachment(
    const std::shared_ptr<Mail>&, const std::shared_ptr<Account>&,
    std::function<void(const std::vector<std::shared_ptr<Attachment>>&)>, MailFailure failure) {
    if (failure) failure(missingLayer("attachment scan not available"));
    return nullptr;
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

// Reads and writes under one lock, so concurrent updates of different makers both survive, which
// Get followed by Set would not ensure. The mutex is not recursive: `change` must not call Get,
// Set or Update.
void MailKitSeams::Update(const std::function<void(MailKitSeams&)>& change) {
    auto& s = store();
    std::lock_guard<std::mutex> lock(s.mutex);
    change(s.seams);
}

}  // namespace wan
