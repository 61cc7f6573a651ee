// Per account the web mail's recall tasks and the people its search
// suggestions offer.
//
// A recall task is started by "task/createMailRevoke" for one mail and then
// follows the steps a test scripted for that mail (status, counts and failed
// recipients): the create answer shows the first step, and every read of the
// account's task list ("task/getTaskByType") moves each task one step on,
// staying on the last. A mail nobody scripted finishes at once: status "3",
// every recipient recalled. A test may script a mail's next recall to be
// refused instead. Once a task reaches status "3" its mail is recalled: the
// owner takes the task's mail (`takeFinished`) and removes it from every
// recipient's inbox.
//
// Not thread-safe by itself: it lives in the service state, under its lock.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace quenrak::testservice {

// One step of a recall task as the list shows it.
struct RecallStep {
    std::string status = "3";
    std::string succRevokeRcptCnt = "1";
    std::string totalRcptCnt = "1";
    // Written into "extend" as JSON texts, as the web mail does.
    nlohmann::json failedRcpList = nlohmann::json::array();
    nlohmann::json failedRcpStatus = nlohmann::json::array();
};

class RecallStore final {
public:
    // The steps the next recall of the mail goes through.
    void script(const std::string& account, const std::string& mailId, std::vector<RecallStep> steps);
    // The next recall of the mail is refused (once).
    void refuseNext(const std::string& account, const std::string& mailId);
    // Starts (or restarts) the mail's task; answers its entry, or null when
    // the recall is refused.
    std::optional<nlohmann::json> create(const std::string& account, const std::string& mailId);
    // Moves every task of the account one step on; answers all entries in
    // the order the tasks were started.
    nlohmann::json list(const std::string& account);

    // The mails whose tasks reached "3" since the last call, each once.
    std::vector<std::string> takeFinished(const std::string& account);

    // People the suggestions offer: {"encDisplayName", "email"}.
    void addSuggestPerson(const std::string& account, nlohmann::json person);
    // One "dataList" element per person whose name or address contains the
    // keyword, each with that person as its only "rcpList" member.
    nlohmann::json suggestions(const std::string& account, const std::string& keyword) const;

private:
    struct Task {
        std::string mailId;
        std::vector<RecallStep> steps;
        size_t position = 0;
        bool finishedTaken = false;
    };
    static nlohmann::json entryOf(const std::string& account, const Task& task);

    std::map<std::string, std::map<std::string, std::vector<RecallStep>>> scripts_;
    std::map<std::string, std::set<std::string>> refusals_;
    std::map<std::string, std::vector<Task>> tasks_;
    std::map<std::string, std::vector<nlohmann::json>> people_;
};

}  // namespace quenrak::testservice
