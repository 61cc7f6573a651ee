/*
 * Runs anti-spam list requests as tasks, with two base classes holding the flow and small
 * subclasses supplying only the request. The single task sends one request and completes with its
 * outcome; the batch task sends the next address from the handler of the previous answer until its
 * working list is empty. Both send through sendFor, which ties the answer to the task's lifetime.
 * Tasks must be owned by a shared_ptr before process() runs, because every step uses
 * shared_from_this().
 */
#include "src/mail/antispam/anti_spam_tasks.h"

#include <utility>

#include "src/mail/task/task_answers.h"

namespace wan {

namespace {

// Sends `request` for the task and hands the answer to `done` (accepted or
// not) while the task lives.
template <class Task, class Done>
void sendFor(const std::shared_ptr<Task>& task, const std::shared_ptr<ApiBaseRequest>& request, Done done) {
    // The request holds these callbacks, so a strong pointer in them would let a request keep its
    // task alive. If the task is gone when the answer comes, the answer is dropped and nothing is
    // completed.
    std::weak_ptr<Task> weak = task;
    request->onSuccess = [weak, done](const std::shared_ptr<ApiBaseResponse>& answer) {
        if (auto self = weak.lock()) done(*self, answer, true);
    };
    request->onFailure = [weak, done](const std::shared_ptr<ApiBaseResponse>& answer) {
        if (auto self = weak.lock()) done(*self, answer, false);
    };
    // Sent last, so both callbacks are in place before any answer can arrive.
    task->sendRequest(request);
}

}  // namespace

// ---- single requests

AntiSpamListSingleTask::AntiSpamListSingleTask(std::shared_ptr<SDKContext> context, std::shared_ptr<Account> account)
    : BizBaseTask(std::move(context), std::move(account)) {}

// makeRequest builds a new request on each run, so a task that runs again does not reuse an old
// request or its callbacks.
void AntiSpamListSingleTask::process() {
    sendFor(shared_from_this(), makeRequest(),
            [](AntiSpamListSingleTask& self, const std::shared_ptr<ApiBaseResponse>& answer, bool accepted) {
                // Virtual, so a subclass can take data from an accepted answer before the task
                // completes.
                if (accepted) return self.processResponse(answer);
                // A refusal does not go through processResponse, so overrides see accepted answers
                // only.
                CompleteOnMain(self.shared_from_this(), ErrorOfAnswer(answer));
            });
}

// A null error means success. An override has to end by calling this, or the task never completes.
void AntiSpamListSingleTask::processResponse(const std::shared_ptr<ApiBaseResponse>&) {
    CompleteOnMain(shared_from_this(), nullptr);
}

AddAntiSpamListTask::AddAntiSpamListTask(bool blackList, std::string address, bool removeFromOther,
                                         std::shared_ptr<SDKContext> context, std::shared_ptr<Account> account)
    : AntiSpamListSingleTask(std::move(context), std::move(account)),
      blackList(blackList),
      address(std::move(address)),
      removeFromOther(removeFromOther) {}

std::shared_ptr<ApiBaseRequest> AddAntiSpamListTask::makeRequest() {
    return std::make_shared<AddAntiSpamListRequest>(blackList, address, removeFromOther);
}

DelAntiSpamListTask::DelAntiSpamListTask(bool blackList, std::string address, std::shared_ptr<SDKContext> context,
                                         std::shared_ptr<Account> account)
    : AntiSpamListSingleTask(std::move(context), std::move(account)),
      blackList(blackList),
      address(std::move(address)) {}

std::shared_ptr<ApiBaseRequest> DelAntiSpamListTask::makeRequest() {
    return std::make_shared<DelAntiSpamListRequest>(blackList, address);
}

LoadAntiSpamListTask::LoadAntiSpamListTask(bool blackList, int32_t offset, int32_t length,
                                           std::shared_ptr<SDKContext> context, std::shared_ptr<Account> account)
    : AntiSpamListSingleTask(std::move(context), std::move(account)),
      blackList(blackList),
      offset(offset),
      length(length) {}

std::shared_ptr<ApiBaseRequest> LoadAntiSpamListTask::makeRequest() {
    return std::make_shared<LoadAntiSpamListRequest>(blackList, offset, length);
}

void LoadAntiSpamListTask::processResponse(const std::shared_ptr<ApiBaseResponse>& answer) {
    auto page = std::dynamic_pointer_cast<LoadAntiSpamListResponse>(answer);
    // An accepted answer of another type gives an empty list, so addressList() is not null after
    // success.
    addressList_ = page ? page->addressList() : std::make_shared<AddressList>();
    // Completion comes after the page is stored, so a caller told of success can read
    // addressList() right away.
    AntiSpamListSingleTask::processResponse(answer);
}

// ---- batches

AntiSpamListBatchTask::AntiSpamListBatchTask(AddressList addresses, std::shared_ptr<SDKContext> context,
                                             std::shared_ptr<Account> account)
    : BizBaseTask(std::move(context), std::move(account)), addresses(std::move(addresses)) {}

void AntiSpamListBatchTask::process() {
    // The requests consume pending_, while addresses is const and stays whole for another run.
    pending_ = addresses;
    // Reset with the list, or a success from an earlier run would hide a run in which every
    // address was refused.
    anySucceeded_ = false;
    // Needed because processRequest returns silently on an empty list, which would leave the
    // caller waiting.
    if (pending_.empty()) return CompleteOnMain(shared_from_this(), nullptr);
    processRequest();
}

void AntiSpamListBatchTask::processRequest() {
    if (pending_.empty()) return;
    // The address is moved out before pop_back destroys its slot. Taking from the back avoids
    // shifting the rest: for [a, b, c] the requests go out as c, b, a.
    const std::string address = std::move(pending_.back());
    pending_.pop_back();
    sendFor(shared_from_this(), makeRequest(address),
            [](AntiSpamListBatchTask& self, const std::shared_ptr<ApiBaseResponse>& answer, bool accepted) {
                self.processResponse(answer, accepted);
            });
}

// For [a, b, c] with c refused, b accepted and a refused, b sets anySucceeded_ and the task ends
// without error after a. If b were refused too, it would end with the error of a's answer.
void AntiSpamListBatchTask::processResponse(const std::shared_ptr<ApiBaseResponse>& answer, bool succeeded) {
    if (succeeded) anySucceeded_ = true;
    // The next request starts only from here, after the previous answer, which keeps one in flight
    // and means pending_ is not changed by two answers at once.
    if (!pending_.empty()) return processRequest();
    CompleteOnMain(shared_from_this(), anySucceeded_ ? nullptr : ErrorOfAnswer(answer));
}

AddAntiSpamListForBatchTask::AddAntiSpamListForBatchTask(bool blackList, AddressList addresses, bool removeFromOther,
                                                         std::shared_ptr<SDKContext> context,
                                                         std::shared_ptr<Account> account)
    : AntiSpamListBatchTask(std::move(addresses), std::move(context), std::move(account)),
      blackList(blackList),
      removeFromOther(removeFromOther) {}

// Called once per address; the list choice and removeFromOther are the same for the whole batch.
std::shared_ptr<ApiBaseRequest> AddAntiSpamListForBatchTask::makeRequest(const std::string& address) {
    return std::make_shared<AddAntiSpamListRequest>(blackList, address, removeFromOther);
}

DelAntiSpamListForBatchTask::DelAntiSpamListForBatchTask(bool blackList, AddressList addresses,
                                                         std::shared_ptr<SDKContext> context,
                                                         std::shared_ptr<Account> account)
    : AntiSpamListBatchTask(std::move(addresses), std::move(context), std::move(account)), blackList(blackList) {}

// Builds the same request as the single delete task, so the service sees a batch as separate
// deletions.
std::shared_ptr<ApiBaseRequest> DelAntiSpamListForBatchTask::makeRequest(const std::string& address) {
    return std::make_shared<DelAntiSpamListRequest>(blackList, address);
}

}  // namespace wan
