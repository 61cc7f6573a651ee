// Shared ends of the mail kit's small server tasks: the error a refused
// answer reports, and completing a task on "main", where its callers hear.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "driver/error/error.h"
#include "driver/rpc/api_base_response.h"
#include "gem/transaction_result.h"
#include "src/skeleton/sdk/post_to_main.h"

namespace wan {

// The answer's code and message with the built-in texts; a missing answer
// is a local failure (-999).
inline ErrorPtr ErrorOfAnswer(const std::shared_ptr<ApiBaseResponse>& answer) {
    if (!answer) return std::make_shared<Error>(-999, "no answer", false);
    return std::make_shared<Error>(answer->resultCode, answer->resultMsg, true);
}

// Completes the task later on "main"; nothing once the task is gone.
template <class Task>
void CompleteOnMain(const std::shared_ptr<Task>& task, ErrorPtr error) {
    std::weak_ptr<Task> weak = task;
    postToMain([weak, error = std::move(error)] {
        if (auto self = weak.lock()) self->complete(error);
    });
}

// What a task reports when its rows could not be committed.
inline constexpr int32_t kRowsNotStoredCode = 300;

// The end of a task's write job: `answer` runs on "main" with null after a
// commit, else with the write's failure, so that nobody hears of rows that
// are not there.
inline gem::TransactionCompletion AnswerOnMainAfterWrite(std::function<void(const ErrorPtr&)> answer,
                                                         std::string whatFailed) {
    return [answer = std::move(answer), whatFailed = std::move(whatFailed)](const gem::TransactionResult& result) {
        ErrorPtr error;
        if (!result.committed()) {
            error = std::make_shared<Error>(kRowsNotStoredCode, result.message.empty() ? whatFailed : result.message,
                                            false);
        }
        postToMain([answer, error] { answer(error); });
    };
}

}  // namespace wan
