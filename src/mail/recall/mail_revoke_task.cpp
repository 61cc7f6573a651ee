/*
 * Asks the service to recall a mail and turns its JSON answer into a row for the recall cache.
 * `RecallWebTask` sends the request and ends the task on a transport failure; the derived task
 * adds its parameters and reads the body. The parsing helpers give empty or default values for
 * malformed fields instead of failing, so a partly broken entry still yields a row. The cache is
 * updated before the task completes.
 */
#include "src/mail/recall/mail_revoke_task.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "failed_revoke_info.h"
#include "src/mail/recall/mail_revoke_info.h"
#include "src/mail/recall/mail_revoke_task_cache.h"

namespace wan {

namespace {

std::string textOf(const json11::Json& value) { return value.is_string() ? value.string_value() : std::string(); }

// The elements of an array written as JSON text; none for anything else.
std::vector<json11::Json> arrayInText(const json11::Json& value) {
    std::string error;
    // The error text is not needed: a failed parse gives a null value, which is not an array and
    // so yields no elements.
    const json11::Json parsed = json11::Json::parse(textOf(value), error);
    return parsed.is_array() ? parsed.array_items() : std::vector<json11::Json>{};
}

// The reason at `position`, or unknown when the service gave none there.
int32_t reasonAt(const std::vector<json11::Json>& reasons, size_t position) {
    if (position >= reasons.size() || !reasons[position].is_number()) return RevokeFailedRecipient::kUnknownReason;
    const double value = reasons[position].number_value();
    // The range is checked before the cast, as converting a double that does not fit is undefined
    // in C++. A fraction such as 2.5 counts as unknown, while 7 passes here and is mapped later by
    // `RevokeFailedRecipient::reason`.
    if (value != std::floor(value) || value < std::numeric_limits<int32_t>::min() ||
        value > std::numeric_limits<int32_t>::max()) {
        return RevokeFailedRecipient::kUnknownReason;
    }
    return static_cast<int32_t>(value);
}

}  // namespace

// Reads a decimal number from the start of a string and ignores what follows: " -12abc" gives -12,
// "abc" gives 0, and "99999999999" gives 2147483647. A JSON number, not being a string, gives 0.
int32_t RevokeDecimal(const json11::Json& value) {
    if (!value.is_string()) return 0;
    const std::string& text = value.string_value();
    size_t at = 0;
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
    int64_t magnitude = 0;
    // One above the largest int32, because the smallest is -2147483648. Capping after every digit
    // keeps the product far inside int64 however long the text is; a positive value at the cap is
    // lowered by one below.
    constexpr int64_t kLimit = int64_t{std::numeric_limits<int32_t>::max()} + 1;
    for (; at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])); ++at) {
        magnitude = std::min<int64_t>(magnitude * 10 + (text[at] - '0'), kLimit);
    }
    const int64_t signedValue = negative ? -magnitude : magnitude;
    if (signedValue > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(signedValue);
}

std::shared_ptr<MutableMailRevokeTaskInfo> RevokeRowOfEntry(const json11::Json& entry, const std::string& mailId) {
    // Indexing a missing or non-object value gives a null value in json11, so absent fields end as
    // empty text or 0 and need no checks here.
    const json11::Json& request = entry["createMailRevokeTaskReq"];
    const json11::Json& extend = entry["extend"];
    auto row = std::make_shared<MutableMailRevokeTaskInfo>();
    row->setMailId(mailId);
    row->setSenderEmail(textOf(request["mailSenderEmail"]));
    row->setTaskStatus(RevokeDecimal(entry["status"]));
    row->setSuccRevokeRcptCnt(RevokeDecimal(extend["succRevokeRcptCnt"]));
    row->setTotalRcptCnt(RevokeDecimal(extend["totalRcptCnt"]));
    // Reasons and recipients are parallel arrays, each sent as JSON text and matched by position.
    // With three recipients and the reasons [2,4], the rows get 2, 4 and 6 (unknown); surplus
    // reasons are ignored.
    const auto reasons = arrayInText(extend["failedRcpStatus"]);
    std::vector<std::shared_ptr<FailedRevokeInfo>> failed;
    const auto recipients = arrayInText(extend["failedRcpList"]);
    for (size_t i = 0; i < recipients.size(); ++i) {
        const json11::Json& recipient = recipients[i];
        auto info = std::make_shared<MutableFailedRevokeInfo>();
        info->setAvatarAddr(textOf(recipient["avatarAddr"]));
        info->setDepartmentId(textOf(recipient["departmentId"]));
        info->setDisplayEmail(textOf(recipient["displayEmail"]));
        info->setDisplayName(textOf(recipient["displayName"]));
        info->setStatus(reasonAt(reasons, i));
        failed.push_back(std::move(info));
    }
    row->setFailInfoList(std::move(failed));
    return row;
}

RecallWebTask::RecallWebTask(std::shared_ptr<SDKContext> context, const std::string& accountKey, std::string path)
    : BizBaseTask(std::move(context), accountKey), path_(std::move(path)) {}

void RecallWebTask::process() {
    request_ = std::make_shared<RPCWebProxyRequest>("", path_, "");
    // The task owns the request and the request owns these callbacks, so a strong pointer would
    // keep both alive in a cycle. An answer that comes after the task is gone is dropped.
    std::weak_ptr<RecallWebTask> weak = weak_from_this();
    request_->onSuccess = [weak](const std::string& body) {
        if (auto self = weak.lock()) self->HandleResponse(body);
    };
    request_->onFailure = [weak](int32_t code, const std::string& message) {
        if (auto self = weak.lock()) self->complete(std::make_shared<Error>(code, message, true));
    };
    // The derived class fills in its parameters here, before the request is sent.
    AddParams(*request_);
    if (!client) {
        // Without a client no callback would ever come, so the task is ended here.
        complete(std::make_shared<Error>(-999, "no rpc client found", true));
        return;
    }
    client->sendWebmail(request_);
}

void RecallWebTask::cancel() {
    // There is no request yet when the cancel comes before `process`.
    if (request_) request_->cancel();
    BizBaseTask::cancel();
}

MailRevokeTask::MailRevokeTask(std::shared_ptr<SDKContext> context, const std::string& accountKey,
                               std::string mailId, std::shared_ptr<MailRevokeTaskCache> cache)
    : RecallWebTask(std::move(context), accountKey, kPath), mailId_(std::move(mailId)), cache_(std::move(cache)) {}

void MailRevokeTask::AddParams(RPCWebProxyRequest& request) { request.setParam("mailId", mailId_); }

// True means that the entry is a recall of this very mail; with a cache, its row has then been
// stored too. Entries of other task types or other mails leave the cache untouched.
bool MailRevokeTask::ParseTask(const json11::Json& entry) {
    if (!entry["taskType"].is_string() || entry["taskType"].string_value() != kMailRevokeTaskType) return false;
    const json11::Json& request = entry["createMailRevokeTaskReq"];
    if (!request.is_object() || textOf(request["mailId"]) != mailId_) return false;
    if (cache_) cache_->UpdateTaskInfo(RevokeRowOfEntry(entry, mailId_));
    return true;
}

void MailRevokeTask::HandleResponse(const std::string& body) {
    std::string error;
    const json11::Json answer = json11::Json::parse(body, error);
    const json11::Json& code = answer["resultCode"];
    // A body that is not JSON parses to null, has no result code and so ends as a refusal too.
    if (!code.is_string() || code.string_value() != "success") {
        complete(std::make_shared<Error>(kRefusedCode, "", false));
        return;
    }
    // The single `task` is tried first, and the list only if that did not match. The search stops
    // at the first match, so later entries for the same mail are not read.
    bool taken = answer["task"].is_object() && ParseTask(answer["task"]);
    if (!taken && answer["taskList"].is_array()) {
        for (const auto& entry : answer["taskList"].array_items()) {
            if ((taken = ParseTask(entry))) break;
        }
    }
    if (!taken && cache_) {
        // The service took the recall but did not list it yet: running.
        auto row = std::make_shared<MutableMailRevokeTaskInfo>();
        row->setMailId(mailId_);
        row->setTaskStatus(1);
        cache_->UpdateTaskInfo(row);
    }
    // Last, so that whoever is told of the end already finds the row in the cache. A recall the
    // service has accepted ends without an error even if no entry matched.
    complete(nullptr);
}

}  // namespace wan
