// The recall of one sent mail on the web mail's open API, and the reading
// of the service's recall tasks into the user's recall cache.
//
// `MailRevokeTask` asks the service to start the recall
// ("quenrak/openapi/task/createMailRevoke.txt?", parameter "mailId") and
// stores the state the answer reports for the mail: from its "task", else
// from the first matching entry of its "taskList", else state 1 (running).
// It succeeds once the state is stored; an answer whose "resultCode" is not
// the text "success" fails with 300 and an empty message, leaving the cache
// alone; a failed request fails with the request's code and message.
//
// A task entry becomes a row as follows: "status", "succRevokeRcptCnt" and
// "totalRcptCnt" are decimal texts (`RevokeDecimal`); "failedRcpList" and
// "failedRcpStatus" of "extend" are JSON texts of two arrays, one failed
// recipient per element of the first with its reason at the same position
// of the second. A reason that is missing there, or no integer, is
// `RevokeFailedRecipient::kUnknownReason`: the service's lists need not be
// the same length.
//
// Threads: "main" (its queue and the web-mail answers run there).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "ZorvelSDK-Depends/json11/json11.h"
#include "mail_revoke_task_info.h"
#include "src/skeleton/biz/biz_base_task.h"

namespace wan {

class MailRevokeTaskCache;

// The kind of the service's recall tasks.
inline constexpr const char* kMailRevokeTaskType = "MailRevokeRequest";

// A decimal text as the service writes counts and states: leading blanks
// and a sign are taken, reading stops at the first non-digit; no leading
// number, or no text at all (a JSON number included), gives 0. Values
// beyond 32 bits are held at the nearest end.
int32_t RevokeDecimal(const json11::Json& value);

// The row of one task entry, without a database context. `mailId` is the
// row's mail id.
std::shared_ptr<MutableMailRevokeTaskInfo> RevokeRowOfEntry(const json11::Json& entry, const std::string& mailId);

// One web-mail request of the recall API; the answer text goes to
// `HandleResponse`, which ends the task. A failed request ends it with the
// request's code and message.
class RecallWebTask : public BizBaseTask, public std::enable_shared_from_this<RecallWebTask> {
public:
    RecallWebTask(std::shared_ptr<SDKContext> context, const std::string& accountKey, std::string path);

    void process() override;
    // Stops the request in flight, then cancels the task.
    void cancel() override;

    virtual void HandleResponse(const std::string& body) = 0;

protected:
    // Parameters of the request before it goes out.
    virtual void AddParams(RPCWebProxyRequest&) {}

private:
    const std::string path_;
    std::shared_ptr<RPCWebProxyRequest> request_;
};

class MailRevokeTask final : public RecallWebTask {
public:
    static constexpr const char* kPath = "quenrak/openapi/task/createMailRevoke.txt?";
    static constexpr int32_t kRefusedCode = 300;

    MailRevokeTask(std::shared_ptr<SDKContext> context, const std::string& accountKey, std::string mailId,
                   std::shared_ptr<MailRevokeTaskCache> cache);

    const char* className() override { return "MailRevokeTask"; }
    void HandleResponse(const std::string& body) override;
    // Stores the entry's row when it is a recall of this task's mail.
    bool ParseTask(const json11::Json& entry);

protected:
    void AddParams(RPCWebProxyRequest& request) override;

private:
    const std::string mailId_;
    const std::shared_ptr<MailRevokeTaskCache> cache_;
};

}  // namespace wan
