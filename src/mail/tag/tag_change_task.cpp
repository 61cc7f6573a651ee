/*
 * Runs a tag change in two stages, the service first and the user database second. process sends
 * the request a subclass builds, an accepted answer goes to processUpdateTagResponse, which runs
 * the subclass's applyLocally in a write transaction, and the outcomes leave through finishOnMain.
 * A refused or unanswered request therefore never reaches the database.
 */
#include "src/mail/tag/tag_change_task.h"

#include <utility>

#include "driver/error/error.h"
#include "gem/context.h"
#include "src/skeleton/sdk/post_to_main.h"

namespace wan {

TagChangeResponse::TagChangeResponse(const json11::Json& answer)
    : ApiBaseResponse(answer),
      success(answer["resultCode"].is_string() && answer["resultCode"].string_value() == "success") {}

TagChangeTask::TagChangeTask(std::shared_ptr<SDKContext> context, std::shared_ptr<Account> account)
    : BizBaseTask(std::move(context), std::move(account)) {}

void TagChangeTask::process() {
    auto request = makeRequest();
    std::weak_ptr<TagChangeTask> weak = weak_from_this();
    request->onSuccess = [weak](const std::shared_ptr<ApiBaseResponse>& response) {
        auto self = weak.lock();
        if (!self) return;
        auto answer = std::dynamic_pointer_cast<TagChangeResponse>(response);
        // An answer of another type is replaced by one built from null JSON. Its success is false,
        // so it fails like an answer without "resultCode".
        self->processUpdateTagResponse(answer ? answer : std::make_shared<TagChangeResponse>(json11::Json()));
    };
    request->onFailure = [weak](const std::shared_ptr<ApiBaseResponse>& response) {
        auto self = weak.lock();
        if (!self) return;
        // With no response object there is no service code to pass on, and -999 takes its place.
        self->finishOnMain(std::make_shared<Error>(response ? response->resultCode : -999,
                                                   response ? response->resultMsg : std::string(), true));
    };
    sendRequest(request);
}

void TagChangeTask::processUpdateTagResponse(const std::shared_ptr<TagChangeResponse>& response) {
    // An answer that does not say "success" leaves it open whether the
    // service changed the tag: the task fails rather than never ending.
    if (!response || !response->success) {
        return finishOnMain(std::make_shared<Error>(kNotAppliedCode, "", false));
    }
    auto database = GetContext();
    if (!database) {
        return finishOnMain(
            std::make_shared<Error>(kNotAppliedCode, "the account's user database is not open", false));
    }
    std::weak_ptr<TagChangeTask> weak = weak_from_this();
    // Blocks until the transaction has ended, so success is posted only after the commit.
    auto result = database->executeReadWriteAndWaitInTransaction(
        [weak](const std::shared_ptr<gem::ReadWriteConnection>& connection, bool& rollback) {
            auto self = weak.lock();
            if (self && !self->applyLocally(connection)) rollback = true;
        });
    // Covers both a rollback requested by applyLocally and a transaction that failed by itself;
    // the fallback text serves the case where no message came with it.
    if (!result.committed()) {
        return finishOnMain(std::make_shared<Error>(
            kNotAppliedCode, result.message.empty() ? "the tag change was not stored" : result.message, false));
    }
    finishOnMain(nullptr);
}

void TagChangeTask::finishOnMain(ErrorPtr error) {
    std::weak_ptr<TagChangeTask> weak = weak_from_this();
    postToMain([weak, error = std::move(error)] {
        if (auto self = weak.lock()) self->complete(error);
    });
}

}  // namespace wan
