// Search suggestions from the web mail while the user types: the people
// matching the keyword ("quenrak/openapi/navigate/searchSuggestion.txt",
// "keyword", "includeAliasData" 1, "length" 10). Each element of the
// answer's "dataList" gives three suggestions, scopes 3, 4 and 5, each with
// the keyword and the people of the element's "rcpList". Nothing is stored.
//
// Ends once, on "main": with success (the results, possibly none); with the
// request's code and message when it fails; with -2 and the parser's text
// for an answer that is no JSON. `cancel` stops the request in flight; the
// cancel calls nothing itself, the transport's answer to it ends the task.
//
// Threads: runs on its queue's thread; answers and callbacks on "main";
// `cancel` from any thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "src/mail/task/session_suggest_view_model.h"
#include "src/skeleton/biz/biz_base_task.h"

namespace wan {

class SearchWebSuggestTask final : public BizBaseTask, public std::enable_shared_from_this<SearchWebSuggestTask> {
public:
    static constexpr const char* kPath = "quenrak/openapi/navigate/searchSuggestion.txt";
    static constexpr const char* kQueueId = "com.marovex.quenrak.mail.suggest";

    SearchWebSuggestTask(std::shared_ptr<SDKContext> context, std::shared_ptr<Account> account, std::string keyword);

    const char* className() override { return "SearchWebSuggestTask"; }
    void process() override;
    void cancel() override;

    void ParseSuggestions(const std::string& body);
    std::vector<std::shared_ptr<SessionSuggestViewModel>> GetResults() const { return results_; }

private:
    void finishOnMain();

    std::shared_ptr<RPCWebProxyRequest> request_;
    const std::string keyword_;
    ErrorPtr error_;
    std::vector<std::shared_ptr<SessionSuggestViewModel>> results_;
};

}  // namespace wan
