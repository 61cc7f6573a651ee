#include "src/mail/tag/create_tag_task.h"

#include <utility>

#include "driver/error/error.h"
#include "gem/context.h"
#include "src/mail/tag/tag_util.h"
#include "src/skeleton/sdk/post_to_main.h"
#include "tag.h"

namespace wan {

namespace {

[[maybe_unused]] const ApiDefinition& kCreateTagRegistered = CreateTagRequest::Definition();

}  // namespace

CreateTagResponse::CreateTagResponse(const json11::Json& answer)
    : ApiBaseResponse(answer), color(answer["data"]["color"].string_value()), id(answer["data"]["id"].string_value()) {}

const ApiDefinition& CreateTagRequest::Definition() {
    static const ApiDefinition* definition =
        new ApiDefinition(kName, "v1/tag/add", "POST", "api", {}, {"data"}, "data", "", false, false, "");
    return *definition;
}

CreateTagRequest::CreateTagRequest(std::string name) : tagName(std::move(name)) { Definition(); }

void CreateTagRequest::serialize(const std::shared_ptr<ISerializer>& serializer) {
    serializer->setString("name", tagName);
    serializer->setBool("moxbin", false);
}

std::shared_ptr<ApiBaseResponse> CreateTagRequest::parseResponse(const json11::Json& answer) {
    return std::make_shared<CreateTagResponse>(answer);
}

CreateTagTask::CreateTagTask(std::string tagName, std::shared_ptr<SDKContext> context, std::shared_ptr<Account> account)
    : BizBaseTask(std::move(context), std::move(account)), tagName_(std::move(tagName)) {}

void CreateTagTask::process() {
    auto request = std::make_shared<CreateTagRequest>(tagName_);
    std::weak_ptr<CreateTagTask> weak = weak_from_this();
    request->onSuccess = [weak](const std::shared_ptr<ApiBaseResponse>& response) {
        auto self = weak.lock();
        if (!self) return;
        auto answer = std::dynamic_pointer_cast<CreateTagResponse>(response);
        self->processCreateTagResponse(answer ? answer : std::make_shared<CreateTagResponse>(json11::Json()));
    };
    request->onFailure = [weak](const std::shared_ptr<ApiBaseResponse>& response) {
        auto self = weak.lock();
        if (!self) return;
        self->finishOnMain(std::make_shared<Error>(response ? response->resultCode : -999,
                                                   response ? response->resultMsg : std::string(), true));
    };
    // Straight through the client, not as the task's cancel handle: a cancel
    // (the health check ends a task that runs too long) does not drop a
    // creation the service may already have made; its answer still stores
    // the tag, rather than leaving it to the next tag sync.
    if (!client) {
        complete(std::make_shared<Error>(-999, "no request or rpcclient not found", false));
        return;
    }
    markStartTime();
    client->send(request, nullptr);
}

void CreateTagTask::processCreateTagResponse(const std::shared_ptr<CreateTagResponse>& answer) {
    // A tag without an id could never be matched by a later sync or used on
    // a mail: storing it would leave a row nothing can reach.
    if (answer->id.empty()) {
        return finishOnMain(std::make_shared<Error>(kNotStoredCode, "the tag answer names no tag", false));
    }
    auto database = GetContext();
    if (!database) {
        return finishOnMain(std::make_shared<Error>(kNotStoredCode, "the account's user database is not open", false));
    }
    const std::string id = answer->id;
    const std::string color = answer->color;
    const std::string name = tagName_;
    bool written = false;
    auto result = database->executeReadWriteAndWait([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
        auto stored = TagUtil::tagWithValue(c, id);
        auto row = stored ? stored->mutableCopy() : std::make_shared<MutableTag>(database);
        row->setTagValue(id);
        row->setTagColor(color);
        row->setTagName(name);
        row->setIsTop(true);
        row->setTagType(0);
        written = stored ? row->updateObject(c) : row->insertObject(c);
    });
    if (!result.committed() || !written) {
        return finishOnMain(std::make_shared<Error>(
            kNotStoredCode, result.message.empty() ? "the tag was not stored" : result.message, false));
    }
    finishOnMain(nullptr);
}

void CreateTagTask::finishOnMain(ErrorPtr error) {
    std::weak_ptr<CreateTagTask> weak = weak_from_this();
    postToMain([weak, error = std::move(error)] {
        if (auto self = weak.lock()) self->complete(error);
    });
}

}  // namespace wan
