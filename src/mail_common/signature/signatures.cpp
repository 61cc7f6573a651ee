#include "src/mail_common/signature/signatures.h"

#include <utility>

#include "ZorvelSDK-Depends/common/util/string_utils.h"
#include "account.h"
#include "driver/platform/platform_imp_holder.h"
#include "driver/task/am_task_center.h"
#include "driver/util/log_line.h"
#include "gem/context.h"
#include "src/mail_common/attachment/preview_service.h"
#include "src/mail_common/folder/folder_item_tasks.h"
#include "src/mail_common/signature/refresh_signatures_task.h"
#include "src/mail_common/signature/update_signature_task.h"
#include "src/mail_common/tables/attachment_entity.h"
#include "src/skeleton/sdk/post_to_main.h"
#include "src/skeleton/sdk/sdk_context.h"
#include "src/skeleton/sdk/sdk_root.h"

namespace wan {

namespace {

constexpr const char* kReleasedText = "the signature list was released";

ErrorPtr released() { return std::make_shared<Error>(kErrorCanceled, kReleasedText, false); }

// Queues a task, or fails it at once when nothing runs tasks (after logout).
void queueTask(const std::shared_ptr<AMBaseTask>& task) {
    if (auto center = SDKRoot::GetTaskCenter()) {
        center->addTask(task, Signatures::kQueueId);
    } else {
        task->complete(MakeError(kErrorCanceled));
    }
}

std::shared_ptr<zorvel_gen::KeyChain> keyChain() { return PlatformImpHolder::sharedInstance()->key_chain.load(); }

}  // namespace

Signatures::Signatures(std::shared_ptr<Account> account) : account_(std::move(account)) {}

std::shared_ptr<zorvel_gen::Signature> Signatures::item(int32_t index) {
    if (index < 0 || index >= count()) return nullptr;
    return list_[static_cast<size_t>(index)];
}

void Signatures::setAutoSelect(bool value) {
    autoSelect_ = value;
    if (auto keys = keyChain()) keys->put(kAutoSelectKey, value ? "1" : "0");
}

void Signatures::Ready(const std::shared_ptr<zorvel_gen::BaseCallback>& callback) {
    if (!callback) return;
    {
        std::lock_guard<std::mutex> lock(readyMutex_);
        if (!loaded_) {
            readyCallbacks_.push_back(callback);
            return;
        }
    }
    callback->call();
}

void Signatures::answerReady() {
    std::vector<std::shared_ptr<zorvel_gen::BaseCallback>> waiting;
    {
        std::lock_guard<std::mutex> lock(readyMutex_);
        waiting.swap(readyCallbacks_);
    }
    // Outside the lock: a callback may ask again.
    for (const auto& callback : waiting) callback->call();
}

void Signatures::Init() {
    std::weak_ptr<Signatures> weak = weak_from_this();
    LoadSignatures([weak] {
        auto self = weak.lock();
        if (self) self->answerReady();
    });
    auto keys = keyChain();
    autoSelect_ = keys && keys->get(kAutoSelectKey) == "1";
}

void Signatures::LoadSignatures(std::function<void()> done, std::function<void()> gone) {
    auto database = account_ ? SDKContext::sharedInstance()->GetContext(account_->email()) : nullptr;
    std::weak_ptr<Signatures> weak = weak_from_this();
    auto deliver = [weak, done, gone](std::vector<std::shared_ptr<ComposeSignature>> rows, ResourceRows resources) {
        postToMain([weak, done, gone, rows = std::move(rows), resources = std::move(resources)] {
            auto self = weak.lock();
            if (!self) {
                if (gone) gone();
                return;
            }
            self->OnSignaturesLoaded(rows, resources);
            if (done) done();
        });
    };
    const bool started = database && database->executeRead([deliver](const std::shared_ptr<gem::ReadConnection>& c) {
        auto rows = ComposeSignature::allObjects(c);
        ResourceRows resources;
        for (const auto& row : rows) {
            if (!row->hasAttachments()) continue;
            auto found = AttachmentEntity::attachmentsInParentOnConnection(static_cast<int64_t>(row->rid()), c,
                                                                           kAttachmentParentSignature);
            if (found.empty()) {
                LogError("Signatures", "LoadSignatures", "", "signature has attachment, but query nothing");
            }
            resources[row->rid()] = std::move(found);
        }
        deliver(std::move(rows), std::move(resources));
    });
    // Without the user's database (signed out) there is nothing to list: the
    // list empties and the caller still hears the end.
    if (!started) deliver({}, {});
}

void Signatures::OnSignaturesLoaded(const std::vector<std::shared_ptr<ComposeSignature>>& rows,
                                    const ResourceRows& resources) {
    const bool hadDatabase = account_ && SDKContext::sharedInstance()->GetContext(account_->email());
    list_.clear();
    hasLocal_ = false;
    for (const auto& row : rows) {
        if (row->isLocal()) hasLocal_ = true;
        auto it = resources.find(row->rid());
        auto signature = std::make_shared<Signature>(account_, row->isLocal(), row,
                                                     it == resources.end() ? std::vector<std::shared_ptr<Attachment>>()
                                                                           : it->second);
        signature->AttachResourceListener();
        list_.push_back(std::move(signature));
    }
    if (!hasLocal_ && list_.empty() && hadDatabase) CreateDefaultSignature();
    // Loaded once the list is in place; whoever waited hears it now.
    {
        std::lock_guard<std::mutex> lock(readyMutex_);
        loaded_ = true;
    }
    answerReady();
}

void Signatures::CreateDefaultSignature() {
    auto signature = CreateSignature(kDefaultTitle);
    auto sdk = SDKContext::sharedInstance();
    std::string model = sdk->GetConfigValue(kConfigDeviceModel);
    if (const size_t dash = model.find('-'); dash != std::string::npos && dash > 0) model = model.substr(0, dash);
    const std::string from =
        zorvel::StringUtils::string_format("from %s %s", sdk->GetConfigValue(kConfigDisplayName).c_str(), model.c_str());
    const std::string address = PreviewService::BaseOf(account_ ? account_->email() : std::string(), "webmail");
    signature->setBody(zorvel::StringUtils::string_format(
        "<a href=\"%s\" style=\"text-decoration:none; color: #3A91FC;\">%s</a>", address.c_str(), from.c_str()));
    signature->Save();
}

std::shared_ptr<zorvel_gen::Signature> Signatures::CreateSignature(const std::string& title) {
    auto signature = std::make_shared<Signature>(account_, true, nullptr, std::vector<std::shared_ptr<Attachment>>());
    signature->AttachResourceListener();
    signature->setSignatureTitle(title);
    signature->Save();
    hasLocal_ = true;
    list_.push_back(signature);
    return signature;
}

std::shared_ptr<zorvel_gen::Signature> Signatures::GetSignature(const std::string& itemId) {
    for (const auto& signature : list_) {
        if (signature->itemId() == itemId) return signature;
    }
    return nullptr;
}

std::shared_ptr<zorvel_gen::Signature> Signatures::firstSynced(bool forNew) {
    for (const auto& signature : list_) {
        if (signature->isLocal()) continue;
        if (forNew ? signature->isForNew() : signature->isForResponse()) return signature;
    }
    return nullptr;
}

std::shared_ptr<zorvel_gen::Signature> Signatures::GetSignatureForNew() { return firstSynced(true); }

std::shared_ptr<zorvel_gen::Signature> Signatures::GetSignatureForReply() { return firstSynced(false); }

void Signatures::changeDefault(const std::shared_ptr<zorvel_gen::Signature>& chosen, bool forNew) {
    auto target = std::dynamic_pointer_cast<Signature>(chosen);
    if (!target) return;
    std::weak_ptr<Signatures> weak = weak_from_this();
    LoadSignatures([weak, target, forNew] {
        auto self = weak.lock();
        if (!self) return;
        // Matched by rid: the caller's object may come from an older list.
        for (const auto& signature : self->list_) {
            if (signature->rid() == target->rid()) {
                forNew ? target->setIsForNew(true) : target->setIsForResponse(true);
                target->Save();
            } else if (forNew ? signature->isForNew() : signature->isForResponse()) {
                forNew ? signature->setIsForNew(false) : signature->setIsForResponse(false);
                signature->Save();
            }
        }
    });
}

void Signatures::ChangeSignatureForNew(const std::shared_ptr<zorvel_gen::Signature>& signature) {
    changeDefault(signature, true);
}

void Signatures::ChangeSignatureForResponse(const std::shared_ptr<zorvel_gen::Signature>& signature) {
    changeDefault(signature, false);
}

void Signatures::deleteLocally(const std::shared_ptr<Signature>& signature,
                               const std::shared_ptr<zorvel_gen::BaseErrorCallback>& callback) {
    auto self = shared_from_this();
    // Holds the collection until the reload is queued.
    signature->LocalDelete([self, callback](const ErrorPtr& failure) {
        self->LoadSignatures([callback, failure] { AnswerCallback(callback, failure); });
    });
}

void Signatures::DeleteSignature(const std::shared_ptr<zorvel_gen::Signature>& chosen,
                                 const std::shared_ptr<zorvel_gen::BaseErrorCallback>& callback) {
    auto signature = std::dynamic_pointer_cast<Signature>(chosen);
    if (!signature) {
        AnswerCallback(callback, std::make_shared<Error>(-1, "not a signature of this list", false));
        return;
    }
    if (signature->isLocal()) return deleteLocally(signature, callback);
    auto task = std::make_shared<UpdateSignatureTask>(SDKContext::sharedInstance(), account_, signature, true);
    std::weak_ptr<Signatures> weak = weak_from_this();
    task->successCallback = [weak, signature, callback] {
        auto self = weak.lock();
        if (!self) return AnswerCallback(callback, released());
        self->deleteLocally(signature, callback);
    };
    task->failureCallback = [callback](const ErrorPtr& error) { AnswerCallback(callback, error ? error : MakeError(-1)); };
    queueTask(task);
}

void Signatures::Sync(const std::shared_ptr<zorvel_gen::BaseErrorCallback>& callback) {
    if (!account_ || account_->emailProtocolType() != 0) return AnswerCallback(callback, nullptr);
    std::weak_ptr<Signatures> weak = weak_from_this();
    const std::string email = account_->email();
    // The last step: a reload, then the answer.
    auto finish = [weak, callback](const ErrorPtr& failure) {
        auto self = weak.lock();
        if (!self) return AnswerCallback(callback, released());
        postToMain([weak, callback, failure] {
            auto self = weak.lock();
            if (!self) return AnswerCallback(callback, released());
            self->LoadSignatures([callback, failure] { AnswerCallback(callback, failure); },
                                 [callback] { AnswerCallback(callback, released()); });
        });
    };
    auto refresh = std::make_shared<RefreshSignaturesTask>(SDKContext::sharedInstance(), email);
    // A refused refresh still reloads: another refresh of the same folder
    // (the mail module's, after sign-in) may have stored the service's
    // signatures meanwhile, and a list kept from before them would give a
    // new mail the default signature instead of the one marked for it.
    refresh->failureCallback = [finish](const ErrorPtr& error) { finish(error ? error : MakeError(-1)); };
    refresh->successCallback = [weak, callback, finish, email] {
        auto self = weak.lock();
        if (!self) return AnswerCallback(callback, released());
        self->OnRefreshSignatureSuccess([finish, email](int32_t uploaded, ErrorPtr failure) {
            if (uploaded <= 0) return finish(failure);
            // Uploads gave the service new items: bring them (and their ids'
            // rows) back before the final reload.
            auto again = std::make_shared<RefreshSignaturesTask>(SDKContext::sharedInstance(), email);
            again->successCallback = [finish, failure] { finish(failure); };
            again->failureCallback = [finish, failure](const ErrorPtr& error) { finish(failure ? failure : error); };
            queueTask(again);
        });
    };
    queueTask(refresh);
}

void Signatures::OnRefreshSignatureSuccess(std::function<void(int32_t uploaded, ErrorPtr failure)> finished) {
    std::weak_ptr<Signatures> weak = weak_from_this();
    auto gone = [finished] { finished(0, released()); };
    LoadSignatures([weak, finished, gone] {
        auto self = weak.lock();
        if (!self) return gone();
        struct Progress {
            int32_t pending = 0;
            int32_t uploaded = 0;
            ErrorPtr failure;
        };
        // Changed only on "main", where every task reports.
        auto progress = std::make_shared<Progress>();
        auto settle = [progress, finished] {
            if (--progress->pending == 0) finished(progress->uploaded, progress->failure);
        };
        std::vector<std::shared_ptr<UpdateSignatureTask>> tasks;
        for (const auto& signature : self->list_) {
            if (!signature->isLocal() && !signature->needSync()) continue;
            auto task = std::make_shared<UpdateSignatureTask>(SDKContext::sharedInstance(), self->account_, signature,
                                                              false);
            task->successCallback = [progress, settle] {
                runOnMain([progress, settle] {
                    progress->uploaded++;
                    settle();
                });
            };
            task->failureCallback = [progress, settle](const ErrorPtr& error) {
                runOnMain([progress, settle, error] {
                    if (!progress->failure) progress->failure = error ? error : MakeError(-1);
                    settle();
                });
            };
            tasks.push_back(std::move(task));
        }
        progress->pending = static_cast<int32_t>(tasks.size());
        if (tasks.empty()) return finished(0, nullptr);
        for (const auto& task : tasks) queueTask(task);
    }, gone);
}

}  // namespace wan
