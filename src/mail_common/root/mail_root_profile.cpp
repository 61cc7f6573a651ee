// The mail root's profile steps: loading the stored profile into the user,
// and the part of set-up that waits for it.
#include <algorithm>
#include <utility>

#include "account.h"
#include "account_profile.h"
#include "driver/util/log_line.h"
#include "folder.h"
#include "gem/context.h"
#include "gem/sql_query.h"
#include "src/mail_common/folder/folder_cache.h"
#include "src/mail_common/folder/folder_item.h"
#include "src/mail_common/root/mail_root.h"
#include "src/mail_common/sync/sync_dispatcher.h"
#include "src/mail_common/tables/folder_lookup.h"
#include "src/skeleton/sdk/cb_wrapper.h"
#include "src/skeleton/sdk/post_to_main.h"
#include "src/skeleton/sdk/sdk_context.h"
#include "src/skeleton/user/user.h"

namespace wan {

namespace {

using CallbackWrapper = _cbwrapper<zorvel_gen::BaseErrorCallback, void, int64_t, const std::string&, const std::string&>;

}  // namespace

void MailRoot::LoadUserProfile(std::function<void(bool found)> done) {
    std::weak_ptr<MailRoot> weak = weak_from_this();
    auto database = context_ ? context_->GetContext(email_) : nullptr;
    const uint64_t resets = resets_;
    auto deliver = [weak, done, resets](std::vector<std::shared_ptr<AccountProfile>> rows) {
        postToMain([weak, done, resets, rows = std::move(rows)] {
            auto self = weak.lock();
            // After a reset the new run reads the profile again itself.
            if (!self || self->resets_ != resets) return;
            const bool found = !rows.empty();
            if (found && self->user_) self->user_->SetProfile(rows.front());
            if (done) done(found);
        });
    };
    if (!database || !database->executeRead([deliver](const std::shared_ptr<gem::ReadConnection>& connection) {
            deliver(AccountProfile::allObjects(connection));
        })) {
        deliver({});
    }
}

void MailRoot::SyncProfileIfNeeded() {
    auto own = user_ ? user_->account() : nullptr;
    if (!own || own->emailProtocolType() != 0) {
        // Other protocols have no profile: a usable folder list is enough.
        const bool was = setupComplete_;
        setupComplete_ = true;
        EndSetupRun(0, "");
        if (!was) OnFoldersLoad();
        return;
    }
    std::weak_ptr<MailRoot> weak = weak_from_this();
    LoadUserProfile([weak](bool found) {
        auto self = weak.lock();
        if (!self) return;
        const bool was = self->setupComplete_;
        self->setupComplete_ = found;
        LogInfo("MailRoot", "SyncProfileIfNeeded", "", "user(%s) load profile complete, found = %d",
                self->email_.c_str(), found ? 1 : 0);
        if (found) {
            self->EndSetupRun(0, "");
            if (!was) self->OnFoldersLoad();
            return;
        }
        if (self->profileFolderSyncRequested_) return;
        if (self->profileAnsweredMissing_ && !self->profileAskAgain_) return;
        auto cache = self->folderCache();
        auto profileFolder = cache ? cache->folderWithType(kLocalFolderProfile) : nullptr;
        // Without the profile folder there is nothing to sync; the next look
        // (the folder list is then incomplete) carries set-up on.
        if (!profileFolder) return;
        auto row = profileFolder->folder();
        const bool fromKey = row && !row->syncKey().empty();
        // The cache may still show the row from before its key was emptied;
        // the look of its rebuild asks.
        if (self->profileFromNothingWanted_ && fromKey) return;
        self->profileAskAgain_ = false;
        self->profileFromNothingWanted_ = false;
        CancelTimer(self->profileAgainTimer_);
        self->profileFolderSyncRequested_ = true;
        self->profileAskedFromKey_ = fromKey;
        // The profile service answers through "ProfileRefreshed"; without it
        // (no worker for the account) that notice never comes, so the
        // dispatcher's refusal stands in for it.
        profileFolder->Sync(std::make_shared<CallbackWrapper>(
            [weak](int64_t code, const std::string& message, const std::string& domain) {
                if (code != SyncDispatcher::kNoWorkerErrorCode || domain != SyncDispatcher::kErrorDomain) return;
                runOnMain([weak, code, message] {
                    auto root = weak.lock();
                    if (!root) return;
                    root->OnProfileRefreshed(
                        {{"account", root->email_}, {"code", json11::Json(static_cast<long long>(code))},
                         {"msg", message}});
                });
            }));
    });
}

void MailRoot::ResyncProfileFromNothing() {
    auto database = context_ ? context_->GetContext(email_) : nullptr;
    if (!database) return;
    LogInfo("MailRoot", "ResyncProfileFromNothing", "",
            "user(%s) no profile behind the profile folder's sync point, syncing it from nothing", email_.c_str());
    std::weak_ptr<MailRoot> weak = weak_from_this();
    database->executeWrite(
        [](const std::shared_ptr<gem::ReadWriteConnection>& connection, bool& rollback, gem::TransactionCompletion&) {
            auto query = Folder::queryWithCondition("type = ?", connection);
            if (query) query->bind(int32_t{kLocalFolderProfile});
            for (const auto& row : Folder::objectsFromQuery(query)) {
                if (!row || row->syncKey().empty()) continue;
                auto emptied = row->mutableCopy();
                emptied->setSyncKey("");
                if (!emptied->updateObject(connection)) rollback = true;
            }
        },
        [weak](const gem::TransactionResult& result) {
            if (!result.committed()) return;
            postToMain([weak] {
                auto self = weak.lock();
                if (!self || !self->setupWaiters_ || self->setupComplete_) return;
                self->profileAskAgain_ = true;
                self->profileFromNothingWanted_ = true;
                self->SyncProfileIfNeeded();
            });
        });
}

void MailRoot::ArmProfileAgain() {
    const double delay = profileAgainDelay_;
    profileAgainDelay_ = std::min(lookAgainCap_, profileAgainDelay_ * 2);
    ArmTimer(&MailRoot::profileAgainTimer_, delay, &MailRoot::OnProfileAgainTimer);
}

void MailRoot::OnProfileAgainTimer() {
    if (!setupWaiters_ || setupComplete_) return;
    profileAskAgain_ = true;
    SyncProfileIfNeeded();
}

}  // namespace wan
