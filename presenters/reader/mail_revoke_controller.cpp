#include "presenters/reader/mail_revoke_controller.h"

#include <algorithm>
#include <unordered_set>
#include <utility>
#include <vector>

#include "ZorvelSDK-Depends/common/util/html_entities.h"
#include "ZorvelSDK-Depends/common/util_entrance/global_native_imp_holder.h"
#include "ZorvelSDK-Depends/json11/json11.h"
#include "account.h"
#include "driver/rpc/rpc_client_factory.h"
#include "driver/rpc/rpc_web_proxy_request.h"
#include "driver/util/clock.h"
#include "src/mail/module/mail_module.h"
#include "src/mail/recall/mail_revoke_task.h"
#include "src/mail/recall/revoke_status_refresher.h"
#include "src/skeleton/sdk/post_to_main.h"

namespace wan {

namespace {

constexpr int32_t kTaskFinished = 3;
constexpr int32_t kTaskCancelled = 4;
constexpr int32_t kTaskFailed = 5;
// Mail ids of the tested form end in "$" and 12 characters.
constexpr size_t kTestedIdTail = 12;

bool isSuccess(const json11::Json& answer) {
    const json11::Json& code = answer["resultCode"];
    return code.is_string() && code.string_value() == "success";
}

}  // namespace

void MailRevokeCallback::call(const std::string& text) {
    if (!function_) return;
    std::vector<char> decoded(text.size() + 1);
    const size_t length = decode_html_entities_utf8(decoded.data(), text.c_str());
    const std::string plain(decoded.data(), length);
    const size_t brace = plain.find('{');
    if (brace == std::string::npos) return function_(text, false);
    function_(plain.substr(brace), true);
}

MailRevokeController::MailRevokeController(std::shared_ptr<Account> account,
                                           std::shared_ptr<zorvel_gen::MailRevokeInterface> ui)
    : account_(std::move(account)), mailModule_(MailModule::GetInstance()), ui_(std::move(ui)) {}

MailRevokeController::~MailRevokeController() {
    // A repeating timer outlives its target otherwise, firing every second
    // for as long as the process runs.
    auto timer = zorvel::GlobalNativeImpHolder::sharedInstance()->timer.load();
    if (!timer) return;
    for (const auto& [mailId, poll] : polls_) timer->InvalidateTimer(poll.timerId);
}

void MailRevokeController::revokeMail(const std::string& mailId) {
    if (polls_.count(mailId)) return;
    auto known = taskInfos_.find(mailId);
    if (known != taskInfos_.end() && known->second && known->second->taskStatus() == kTaskFinished && ui_) {
        ui_->OnRevokeTaskFinished(mailId, getMailRevokeStatus(mailId), getMailRevokeFailCount(mailId));
        return;
    }
    std::weak_ptr<MailRevokeController> weak = weak_from_this();
    auto created = std::make_shared<MailRevokeCallback>([weak, mailId](const std::string& text, bool found) {
        if (auto self = weak.lock()) self->onCreateReply(mailId, text, found);
    });
    revokeEmail(mailId, account_, created);
}

void MailRevokeController::revokeEmail(const std::string& mailId, const std::shared_ptr<Account>& account,
                                       const std::shared_ptr<MailRevokeCallback>& callback) {
    auto client = account ? RPCClientFactory::sharedInstance()->get_client(account->email()) : nullptr;
    if (!client) {
        postToMain([callback] { callback->call(""); });
        return;
    }
    auto request = std::make_shared<RPCWebProxyRequest>("", kCreatePath, "");
    request->setParam("mailId", mailId);
    request->onSuccess = [callback](const std::string& body) {
        postToMain([callback, body] { callback->call(body); });
    };
    request->onFailure = [callback](int32_t, const std::string& message) {
        postToMain([callback, message] { callback->call(message); });
    };
    client->sendWebmail(request);
}

void MailRevokeController::onCreateReply(const std::string& mailId, const std::string& text, bool found) {
    std::string error;
    const json11::Json answer = found ? json11::Json::parse(text, error) : json11::Json();
    // A reply that is no readable object is no acceptance: the screen must
    // hear of it rather than wait for a poll that never starts.
    if (found && error.empty() && isSuccess(answer)) {
        if (!polls_.count(mailId)) startPoll(mailId);
        return;
    }
    if (ui_) ui_->OnRevokeFailed(mailId);
}

void MailRevokeController::startPoll(const std::string& mailId) {
    auto timer = zorvel::GlobalNativeImpHolder::sharedInstance()->timer.load();
    if (!timer) {
        if (ui_) ui_->OnRevokeFailed(mailId);
        return;
    }
    std::weak_ptr<MailRevokeController> weak = weak_from_this();
    const int32_t id = timer->CreateTimer(kPollSeconds, true, [weak, mailId] {
        if (auto self = weak.lock()) self->tick(mailId);
    });
    // The row of an earlier task of this mail tells nothing about this one.
    taskInfos_.erase(mailId);
    polls_[mailId] = Poll{id, NowMillis(), listReadsSent_ + 1};
}

void MailRevokeController::tick(const std::string& mailId) {
    auto poll = polls_.find(mailId);
    if (poll == polls_.end()) return;
    auto known = taskInfos_.find(mailId);
    const bool readSinceStart = lastReadAnswered_ >= poll->second.firstRead;
    const std::shared_ptr<MailRevokeTaskInfo> row =
        known == taskInfos_.end() || !readSinceStart ? nullptr : known->second;
    if (!row || row->taskStatus() < kTaskFinished) {
        if (NowMillis() - poll->second.startedMillis < RevokeStatusRefresher::WaitLimit().count()) {
            if (listReadsInFlight_ == 0) getTaskByType();
            return;
        }
        endPoll(mailId);
        if (ui_) ui_->OnRevokeFailed(mailId);
        return;
    }
    // Ended before the screen hears it, so that a screen that recalls the
    // mail again from its callback starts a new recall.
    endPoll(mailId);
    if (!ui_) return;
    switch (row->taskStatus()) {
        case kTaskFinished:
            ui_->OnRevokeTaskFinished(mailId, getMailRevokeStatus(mailId), getMailRevokeFailCount(mailId));
            break;
        case kTaskCancelled:
            ui_->OnRevokeCanceld(mailId);
            break;
        case kTaskFailed:
            ui_->OnRevokeFailed(mailId);
            break;
        default:
            break;
    }
}

void MailRevokeController::endPoll(const std::string& mailId) {
    auto poll = polls_.find(mailId);
    if (poll == polls_.end()) return;
    if (auto timer = zorvel::GlobalNativeImpHolder::sharedInstance()->timer.load()) {
        timer->InvalidateTimer(poll->second.timerId);
    }
    polls_.erase(poll);
}

void MailRevokeController::getTaskByType() {
    if (!mailModule_) return;
    const uint64_t read = ++listReadsSent_;
    ++listReadsInFlight_;
    std::weak_ptr<MailRevokeController> weak = weak_from_this();
    auto callback = std::make_shared<MailRevokeCallback>([weak, read](const std::string& text, bool found) {
        if (auto self = weak.lock()) self->onListReply(read, text, found);
    });
    // The module answers every request, also one it refuses or that fails.
    mailModule_->passThroughAjaxRequest(kListPath, account_, callback);
}

void MailRevokeController::onListReply(uint64_t read, const std::string& text, bool found) {
    if (listReadsInFlight_ > 0) --listReadsInFlight_;
    if (!found) return;
    std::string error;
    const json11::Json answer = json11::Json::parse(text, error);
    if (!error.empty() || !isSuccess(answer)) return;
    std::unordered_set<std::string> taken;
    for (const auto& entry : answer["taskList"].array_items()) {
        const json11::Json& type = entry["taskType"];
        if (!type.is_string() || type.string_value() != kMailRevokeTaskType) continue;
        const json11::Json& id = entry["createMailRevokeTaskReq"]["mailId"];
        const std::string mailId = id.is_string() ? id.string_value() : std::string();
        if (!taken.insert(mailId).second) continue;
        // A read sent before the mail's current task started shows an
        // earlier task.
        if (auto poll = polls_.find(mailId); poll != polls_.end() && read < poll->second.firstRead) continue;
        taskInfos_[mailId] = RevokeRowOfEntry(entry, mailId);
    }
    lastReadAnswered_ = std::max(lastReadAnswered_, read);
}

int32_t MailRevokeController::RevokeStatusOf(const std::string& mailId,
                                             const std::shared_ptr<MailRevokeTaskInfo>& row) {
    if (!row) {
        const size_t dollar = mailId.rfind('$');
        return dollar != std::string::npos && mailId.size() - dollar == kTestedIdTail + 1 ? 1 : 0;
    }
    const int32_t state = row->taskStatus();
    if (state < kTaskFinished) return 2;
    if (state == kTaskFinished && row->totalRcptCnt() == row->succRevokeRcptCnt()) return 3;
    if (state == kTaskFinished && row->totalRcptCnt() > row->succRevokeRcptCnt()) return 4;
    if (state == kTaskFailed && row->totalRcptCnt() > row->succRevokeRcptCnt()) return 5;
    return 0;
}

int32_t MailRevokeController::getMailRevokeStatus(const std::string& mailId) {
    auto known = taskInfos_.find(mailId);
    return RevokeStatusOf(mailId, known == taskInfos_.end() ? nullptr : known->second);
}

int32_t MailRevokeController::getMailRevokeFailCount(const std::string& mailId) {
    auto known = taskInfos_.find(mailId);
    if (known == taskInfos_.end() || !known->second) return 0;
    return known->second->totalRcptCnt() - known->second->succRevokeRcptCnt();
}

}  // namespace wan

namespace zorvel_gen {

std::shared_ptr<MailRevokeController> MailRevokeController::createInstance(
    const std::shared_ptr<wan::Account>& account, const std::shared_ptr<MailRevokeInterface>& ui) {
    if (!account) return nullptr;
    return std::make_shared<wan::MailRevokeController>(account, ui);
}

}  // namespace zorvel_gen
