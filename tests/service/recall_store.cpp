/*
 * Plays recall tasks through scripted steps and answers search suggestions, all from maps keyed by
 * account. A script is copied into a task by create(), list() advances the tasks, and
 * takeFinished() reads the step each one stands on without moving it. A task has at least one
 * step, which entryOf() and takeFinished() rely on when they index.
 */
#include "tests/service/recall_store.h"

#include <algorithm>
#include <utility>

namespace quenrak::testservice {

using nlohmann::json;

// Replaces an earlier script and affects only later create() calls, since a running task has its
// own steps. The script is not used up: a restarted recall follows it again.
void RecallStore::script(const std::string& account, const std::string& mailId, std::vector<RecallStep> steps) {
    scripts_[account][mailId] = std::move(steps);
}

json RecallStore::entryOf(const std::string& account, const Task& task) {
    const RecallStep& step = task.steps.at(std::min(task.position, task.steps.size() - 1));
    return {{"taskType", "MailRevokeRequest"},
            {"createMailRevokeTaskReq", {{"mailId", task.mailId}, {"mailSenderEmail", account}}},
            {"status", step.status},
            {"extend",
             {{"succRevokeRcptCnt", step.succRevokeRcptCnt},
              {"totalRcptCnt", step.totalRcptCnt},
              {"failedRcpStatus", step.failedRcpStatus.dump()},
              {"failedRcpList", step.failedRcpList.dump()}}}};
}

void RecallStore::refuseNext(const std::string& account, const std::string& mailId) {
    refusals_[account].insert(mailId);
}

std::optional<json> RecallStore::create(const std::string& account, const std::string& mailId) {
    // Erasing uses the refusal up. An existing task of the mail and its script stay untouched.
    if (refusals_[account].erase(mailId) > 0) return std::nullopt;
    Task task{mailId, {RecallStep{}}, 0};
    auto scripted = scripts_[account].find(mailId);
    if (scripted != scripts_[account].end() && !scripted->second.empty()) task.steps = scripted->second;
    // A restarted mail loses its old task and moves to the end of the list, with finishedTaken
    // false again.
    auto& tasks = tasks_[account];
    tasks.erase(std::remove_if(tasks.begin(), tasks.end(), [&](const Task& t) { return t.mailId == mailId; }),
                tasks.end());
    tasks.push_back(std::move(task));
    return entryOf(account, tasks.back());
}

json RecallStore::list(const std::string& account) {
    json entries = json::array();
    for (auto& task : tasks_[account]) {
        // Moves before answering: with three steps, create() shows the first, the first list() the
        // second, and later calls the third.
        if (task.position + 1 < task.steps.size()) task.position++;
        entries.push_back(entryOf(account, task));
    }
    return entries;
}

std::vector<std::string> RecallStore::takeFinished(const std::string& account) {
    std::vector<std::string> finished;
    for (auto& task : tasks_[account]) {
        const RecallStep& step = task.steps.at(std::min(task.position, task.steps.size() - 1));
        // Only the current step counts, so a "3" in mid-script must be taken before the next
        // list() moves past it.
        if (step.status != "3" || task.finishedTaken) continue;
        task.finishedTaken = true;
        finished.push_back(task.mailId);
    }
    return finished;
}

void RecallStore::addSuggestPerson(const std::string& account, json person) {
    people_[account].push_back(std::move(person));
}

json RecallStore::suggestions(const std::string& account, const std::string& keyword) const {
    json found = json::array();
    auto people = people_.find(account);
    if (people == people_.end()) return found;
    for (const auto& person : people->second) {
        const std::string name = person.value("encDisplayName", "");
        const std::string email = person.value("email", "");
        // Matching is by exact bytes and case-sensitive; an empty keyword finds everyone.
        if (keyword.empty() || name.find(keyword) != std::string::npos || email.find(keyword) != std::string::npos) {
            found.push_back({{"rcpList", json::array({person})}});
        }
    }
    return found;
}

}  // namespace quenrak::testservice
