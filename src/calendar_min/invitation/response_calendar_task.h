// `wan::ResponseCalendarTask`: sends the user's reply to a calendar
// invitation ("responseCalendar", POST "v1/items/update", body under
// "data"). It is made and queued only by the invitation response center,
// once the reply has been recorded locally.
//
// The body is one calendar item: {"calendars": [{"action": 7, "itemID",
// "myFolderId", "recurId" (an exception only), "response": {"shouldNotify":
// true, "status"}}]}. A failed reply reports the answer's code and message,
// with the codes the system names for token expiry and the network turned
// into its own (see ReplyError), so that the token-refreshing queue
// refreshes an expired token and sends again, and a lost network is retried
// as for every business task.
//
// Threads: `process` runs on the queue's thread ("main"); the request's
// handlers only post to "main", so both task callbacks run there. The
// handlers hold the task weakly: an answer for a task that is gone is
// dropped.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "ZorvelSDK-Depends/json11/json11.h"
#include "driver/rpc/api_definition.h"
#include "src/skeleton/biz/biz_base_task.h"

namespace wan {

class MutableCalendar;
class MutableCalendarEvent;

class ResponseCalendarTask final : public BizBaseTask, public std::enable_shared_from_this<ResponseCalendarTask> {
public:
    static constexpr const char* kApiName = "responseCalendar";
    static constexpr int32_t kReplyAction = 7;
    static const ApiDefinition& Definition();

    // `calendar` and `event` must not be null.
    ResponseCalendarTask(std::string folderId, std::shared_ptr<MutableCalendar> calendar,
                         std::shared_ptr<MutableCalendarEvent> event, int32_t status,
                         std::shared_ptr<SDKContext> context, std::shared_ptr<Account> account);

    void process() override;
    KVTaskRetryType retryType(const ErrorPtr& error) override;

    // The request body.
    json11::Json Body() const;
    // The error of a failed answer: its code and message, except that the
    // codes the system has codes of its own for (a token expiry, a lost or
    // timed-out network) are reported as those.
    static ErrorPtr ReplyError(int64_t code, const std::string& message);

    const std::string folderId;
    const std::shared_ptr<MutableCalendar> calendar;
    const std::shared_ptr<MutableCalendarEvent> event;
    const int32_t status;
};

}  // namespace wan
