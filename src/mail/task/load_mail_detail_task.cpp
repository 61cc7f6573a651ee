#include "src/mail/task/load_mail_detail_task.h"

#include <utility>

#include "driver/error/error.h"
#include "driver/util/log_line.h"
#include "gem/context.h"
#include "src/mail/codec/mail_sync_entity.h"
#include "src/mail/service/mail_util.h"
#include "src/skeleton/sdk/post_to_main.h"

namespace wan {

namespace {

constexpr const char* kLoadMailDetailTaskModule = "LoadMailDetailTask";

}  // namespace

LoadMailDetailTask::LoadMailDetailTask(std::shared_ptr<Mail> mail, std::shared_ptr<SDKContext> context,
                                       std::shared_ptr<Account> account, const zorvel_gen::BizConfig& config)
    : BizBaseTask(std::move(context), std::move(account)),
      mail_(std::move(mail)),
      config_(config),
      name_(std::string("LoadMailDetailTask_") + (mail_ ? mail_->itemID() : std::string())) {
    endOnNetworkError = config_.loadDetailCancelOnUnreachable;
}

LoadMailDetailTask::LoadMailDetailTask(std::string itemId, std::string messageId, std::shared_ptr<SDKContext> context,
                                       std::shared_ptr<Account> account, const zorvel_gen::BizConfig& config)
    : BizBaseTask(std::move(context), std::move(account)),
      itemId_(std::move(itemId)),
      messageId_(std::move(messageId)),
      config_(config),
      name_("LoadMailDetailTask_" + itemId_) {
    endOnNetworkError = config_.loadDetailCancelOnUnreachable;
}

std::shared_ptr<Mail> LoadMailDetailTask::result() const {
    std::lock_guard<std::mutex> lock(resultMutex_);
    return result_;
}

void LoadMailDetailTask::pause(const ErrorPtr&) {}

void LoadMailDetailTask::process() {
    if (mail_) return loadMailDetailByMail();
    loadMailDetailWithParams(LoadMailParams{itemId_, messageId_, false, true, false});
}

void LoadMailDetailTask::loadMailDetailByMail() {
    const std::string& itemId = mail_->itemID();
    if (!itemId.empty()) return loadMailDetailWithParams(LoadMailParams{itemId, mail_->messageID(), false, true, false});
    failOnMain(kNoItemIdCode, std::string(), false);
}

void LoadMailDetailTask::loadMailDetailWithParams(const LoadMailParams& params) {
    auto request = std::make_shared<ApiLoadMailDetailRequest>(params);
    std::weak_ptr<LoadMailDetailTask> weak = weak_from_this();
    const std::string itemId = params.itemId;
    request->onSuccess = [weak, itemId](const std::shared_ptr<ApiBaseResponse>& response) {
        auto self = weak.lock();
        if (!self) return;
        auto answer = std::dynamic_pointer_cast<ApiLoadMailDetailResponse>(response);
        if (!answer) return self->failOnMain(kLocalFailureCode, "the detail answer could not be read", false);
        self->store(answer, itemId);
    };
    request->onFailure = [weak](const std::shared_ptr<ApiBaseResponse>& response) {
        auto self = weak.lock();
        if (!self) return;
        self->failOnMain(response ? response->resultCode : -999, response ? response->resultMsg : std::string(), true);
    };
    sendRequest(request);
}

void LoadMailDetailTask::store(const std::shared_ptr<ApiLoadMailDetailResponse>& answer, const std::string& itemId) {
    auto database = GetContext();
    if (!database) return failOnMain(kLocalFailureCode, "the account's user database is not open", false);
    const json11::Json data = answer->json["data"];
    std::weak_ptr<LoadMailDetailTask> weak = weak_from_this();
    // Filled by the job, read after it on "main".
    auto stored = std::make_shared<std::shared_ptr<Mail>>();
    auto reason = std::make_shared<std::string>();
    database->executeWrite(
        [weak, data, itemId, database, stored, reason](const std::shared_ptr<gem::ReadWriteConnection>& connection,
                                                        bool& rollback, gem::TransactionCompletion&) {
            if (weak.expired()) {
                rollback = true;
                return;
            }
            auto local = MailUtil::mailWithItemId(connection, itemId);
            auto entity = std::make_shared<MailSyncEntity>(local, false);
            entity->Unserialize(data);
            // Without an id the answer cannot be matched later: storing it
            // would make a mail every later look-up takes for an unsent one.
            if (entity->itemID().empty()) {
                *reason = "the detail answer names no mail";
                rollback = true;
                return;
            }
            bool written = false;
            if (local && entity->OnLoadDetailHit(connection, database)) {
                written = true;
                *stored = entity->Item();
            } else if (!entity->writeFailed()) {
                // Not stored under the asked id (or not at all): a new mail.
                written = entity->BuildMail(connection, database, true);
                *stored = entity->workingMail();
            }
            if (!written || !*stored) {
                *reason = "the detail was not stored";
                rollback = true;
            }
        },
        [weak, stored, reason](const gem::TransactionResult& result) {
            const bool committed = result.committed();
            std::string why = reason->empty() ? result.message : *reason;
            postToMain([weak, stored, committed, why] {
                auto self = weak.lock();
                if (!self) return;
                if (!committed) {
                    LogError(kLoadMailDetailTaskModule, "loadMailDetailWithParams", "", "%s", LogSafeText(why).c_str());
                    return self->complete(std::make_shared<Error>(
                        kLocalFailureCode, why.empty() ? "the detail was not stored" : why, false));
                }
                {
                    std::lock_guard<std::mutex> lock(self->resultMutex_);
                    self->result_ = *stored;
                }
                self->complete(nullptr);
            });
        });
}

void LoadMailDetailTask::failOnMain(int32_t code, const std::string& message, bool translate) {
    std::weak_ptr<LoadMailDetailTask> weak = weak_from_this();
    postToMain([weak, code, message, translate] {
        if (auto self = weak.lock()) self->complete(std::make_shared<Error>(code, message, translate));
    });
}

}  // namespace wan
