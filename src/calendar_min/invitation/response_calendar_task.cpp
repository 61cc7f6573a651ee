/*
 * Carries one recorded reply to the service as a single call. `process` sends the result of `Body`
 * through the account's client, and two handlers bring the answer back to "main", where the task
 * completes with null or with an error. `ReplyError` settles which code that error carries, and
 * `retryType` judges an error to choose between another try and the base task's own rule.
 */
#include "src/calendar_min/invitation/response_calendar_task.h"

#include <utility>

#include "calendar.h"
#include "calendar_event.h"
#include "calendar_recurrence.h"
#include "driver/error/error.h"
#include "driver/rpc/rpc_http_client.h"
#include "src/calendar_min/codec/calendar_codec.h"
#include "src/skeleton/account/token/fake_request.h"
#include "src/skeleton/sdk/post_to_main.h"

namespace wan {

namespace {

// The generic code of a service failure the system has no code of its own
// for (Error::TranslateCode).
constexpr int32_t kGenericServiceFailure = 300;

// Builds the definition during static initialization, before a task is made; the constructor names
// this reference so that it counts as used.
const ApiDefinition& registered = ResponseCalendarTask::Definition();

}  // namespace

const ApiDefinition& ResponseCalendarTask::Definition() {
    static const ApiDefinition* definition =
        new ApiDefinition(kApiName, "v1/items/update", "POST", "api", {}, {"data"}, "data", "", false, false, "");
    return *definition;
}

ResponseCalendarTask::ResponseCalendarTask(std::string folderId_, std::shared_ptr<MutableCalendar> calendar_,
                                           std::shared_ptr<MutableCalendarEvent> event_, int32_t status_,
                                           std::shared_ptr<SDKContext> context, std::shared_ptr<Account> account)
    : BizBaseTask(std::move(context), std::move(account)),
      folderId(std::move(folderId_)),
      calendar(std::move(calendar_)),
      event(std::move(event_)),
      status(status_) {
    (void)registered;
}

json11::Json ResponseCalendarTask::Body() const {
    json11::Json::object item{
        {"response", json11::Json::object{{"shouldNotify", true}, {"status", AttendeeStatusToJson(status)}}},
        {"itemID", calendar ? calendar->itemID() : std::string()},
        {"action", kReplyAction},
        {"myFolderId", folderId},
    };
    if (auto rule = event ? event->recurrenceRule() : nullptr) {
        // Milliseconds of a present-day time lie beyond 32 bits.
        if (rule->recurIDForException() > 0) {
            // The cast comes before the multiplication, so the product is formed in 64 bits:
            // 1700000000 seconds become 1700000000000.
            item["recurId"] =
                json11::Json::object{{"dateTime", static_cast<long long>(rule->recurIDForException()) * 1000LL}};
        }
    }
    return json11::Json::object{{"calendars", json11::Json::array{std::move(item)}}};
}

ErrorPtr ResponseCalendarTask::ReplyError(int64_t code, const std::string& message) {
    const int32_t translated = Error::TranslateCode(code);
    // A positive code that translates to nothing better than 300 keeps its own value, so the
    // caller can still tell such failures apart. Zero, negative and specifically translated codes
    // take the other path.
    if (code > 0 && translated == kGenericServiceFailure) return std::make_shared<Error>(code, message, false);
    return std::make_shared<Error>(code, message, true);
}

KVTaskRetryType ResponseCalendarTask::retryType(const ErrorPtr& error) {
    // Once `retryCount` reaches the limit, a network error is left to the base task like any other
    // error.
    if (Error::IsNetworkError(error) && retryCount < RPCBaseTask::kRetryLimit) return KVTaskRetryTypeRetry;
    return BizBaseTask::retryType(error);
}

void ResponseCalendarTask::process() {
    auto http = std::dynamic_pointer_cast<RPCHttpClient>(client);
    if (!http) {
        complete(std::make_shared<Error>(RPCHttpClient::kLocalFailureCode, "no rpc client for the account", false));
        return;
    }
    auto request = std::make_shared<FakeRequest>(kApiName);
    request->requestId = identifier();
    // Held weakly because the request stores the handlers: a strong pointer there would keep the
    // task alive for as long as the request exists.
    std::weak_ptr<ResponseCalendarTask> weak = weak_from_this();
    request->onSuccess = [weak](const std::shared_ptr<ApiBaseResponse>&) {
        auto self = weak.lock();
        if (!self || !self->successCallback) return;
        // Locked a second time on "main", since the task may go away between the answer and the
        // posted call.
        postToMain([weak] {
            if (auto task = weak.lock()) task->complete(nullptr);
        });
    };
    request->onFailure = [weak](const std::shared_ptr<ApiBaseResponse>& response) {
        auto self = weak.lock();
        if (!self || !self->failureCallback) return;
        auto error = response ? ReplyError(response->resultCode, response->resultMsg)
                              : std::make_shared<Error>(RPCHttpClient::kLocalFailureCode, "no answer", false);
        postToMain([weak, error] {
            if (auto task = weak.lock()) task->complete(error);
        });
    };
    // Both handlers are set before the request goes out, so even an immediate answer finds them.
    markStartTime();
    http->hack_send(request, Body(), {}, nullptr, "");
}

}  // namespace wan
