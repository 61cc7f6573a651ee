/*
 * Fetches search suggestions for one keyword through a web proxy request and turns the answer into
 * view models. process() sends the request, whose callbacks either run ParseSuggestions() or store
 * the failure in `error_`; both then go through finishOnMain(), which completes the task with
 * whatever `error_` holds. `error_` and `results_` are filled before that completion is posted, so
 * the results are to be read after the task has ended.
 */
#include "src/mail/task/search_web_suggest_task.h"

#include <utility>

#include "ZorvelSDK-Depends/json11/json11.h"
#include "attendee.h"
#include "driver/util/log_line.h"
#include "src/skeleton/sdk/post_to_main.h"

namespace wan {

namespace {

constexpr const char* kSearchWebSuggestTaskModule = "SearchWebSuggestTask";
constexpr int32_t kParseErrorCode = -2;
constexpr int32_t kScopes[] = {3, 4, 5};

// A missing key or a value of another type gives an empty string, so a person without a name or an
// address is still listed.
std::string textOf(const json11::Json& value) { return value.is_string() ? value.string_value() : std::string(); }

}  // namespace

SearchWebSuggestTask::SearchWebSuggestTask(std::shared_ptr<SDKContext> context, std::shared_ptr<Account> account,
                                           std::string keyword)
    : BizBaseTask(std::move(context), std::move(account)), keyword_(std::move(keyword)) {}

void SearchWebSuggestTask::process() {
    const std::string params = json11::Json(json11::Json::object{
                                                {"keyword", keyword_}, {"includeAliasData", 1}, {"length", 10}})
                                   .dump();
    request_ = std::make_shared<RPCWebProxyRequest>("Mail", kPath, params);
    // The keyword is what the user typed: it stays out of the log.
    LogDebug(kSearchWebSuggestTaskModule, "fetchFolderExtensionData", "", "begin search mail suggest from webmail");
    // The task owns `request_` and the request owns these callbacks: a strong pointer here would
    // close a cycle and neither would be freed.
    std::weak_ptr<SearchWebSuggestTask> weak = weak_from_this();
    request_->onSuccess = [weak](const std::string& body) {
        auto self = weak.lock();
        if (!self) return;
        // The answer's size, not its body: the suggestions are the user's
        // addresses and subjects, and no answer body is ever logged.
        LogDebug(kSearchWebSuggestTaskModule, "response", "", "SearchWebSuggestTask response of %zu bytes", body.size());
        self->ParseSuggestions(body);
        self->finishOnMain();
    };
    request_->onFailure = [weak](int32_t code, const std::string& message) {
        auto self = weak.lock();
        if (!self) return;
        self->error_ = std::make_shared<Error>(code, message, true);
        self->finishOnMain();
    };
    // No callback will ever fire without a client, so the task has to end itself here.
    if (!client) {
        error_ = std::make_shared<Error>(-999, "no rpc client found", true);
        return finishOnMain();
    }
    client->sendWebmail(request_);
}

void SearchWebSuggestTask::cancel() {
    if (request_) request_->cancel();
    BizBaseTask::cancel();
}

void SearchWebSuggestTask::ParseSuggestions(const std::string& body) {
    std::string parseError;
    const json11::Json answer = json11::Json::parse(body, parseError);
    if (!parseError.empty()) {
        error_ = std::make_shared<Error>(kParseErrorCode, parseError, true);
        return;
    }
    // An answer without a "dataList" array runs this loop zero times and ends as a success with no
    // results.
    for (const auto& element : answer["dataList"].array_items()) {
        std::vector<std::shared_ptr<Attendee>> attendees;
        for (const auto& person : element["rcpList"].array_items()) {
            if (!person.is_object()) continue;
            auto attendee = std::make_shared<MutableAttendee>();
            attendee->setName(textOf(person["encDisplayName"]));
            attendee->setEmail(textOf(person["email"]));
            attendees.push_back(std::move(attendee));
        }
        // Two elements give six results, scopes 3, 4, 5, 3, 4, 5; an element without people still
        // gives its three, with an empty list.
        for (int32_t scope : kScopes) {
            results_.push_back(std::make_shared<SessionSuggestViewModel>(keyword_, scope, attendees));
        }
    }
}

void SearchWebSuggestTask::finishOnMain() {
    // The strong pointer keeps the task alive until the posted completion has run.
    auto self = shared_from_this();
    postToMain([self] { self->complete(self->error_); });
}

}  // namespace wan
