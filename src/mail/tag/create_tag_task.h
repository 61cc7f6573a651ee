// Creates a mail tag on the service ("v1/tag/add") and stores the answered
// tag in the account's Tag table at once, without waiting for a tag sync.
//
// The caller hears on "main", after the row's write has committed: success,
// or the answer's error, or a failure when the answer names no tag or the
// row could not be written (nothing is stored then).
#pragma once

#include <memory>
#include <string>

#include "driver/rpc/api_base_request.h"
#include "driver/rpc/api_base_response.h"
#include "driver/rpc/api_definition.h"
#include "src/skeleton/biz/biz_base_task.h"

namespace wan {

class CreateTagResponse final : public ApiBaseResponse {
public:
    explicit CreateTagResponse(const json11::Json& answer);

    std::string color;
    std::string id;
};

class CreateTagRequest final : public ApiBaseRequest {
public:
    static constexpr const char* kName = "createTag";
    static const ApiDefinition& Definition();

    explicit CreateTagRequest(std::string tagName);

    std::string name() override { return kName; }
    // Only "name" and "moxbin": the service takes no "fp" here.
    void serialize(const std::shared_ptr<ISerializer>& serializer) override;
    std::shared_ptr<ApiBaseResponse> parseResponse(const json11::Json& answer) override;

    const std::string tagName;
};

class CreateTagTask final : public BizBaseTask, public std::enable_shared_from_this<CreateTagTask> {
public:
    static constexpr int32_t kNotStoredCode = 300;

    CreateTagTask(std::string tagName, std::shared_ptr<SDKContext> context, std::shared_ptr<Account> account);

    const char* className() override { return "CreateTagTask"; }
    const char* taskName() const { return "CreateTagTask"; }
    void process() override;
    void processCreateTagResponse(const std::shared_ptr<CreateTagResponse>& answer);

private:
    void finishOnMain(ErrorPtr error);

    const std::string tagName_;
};

}  // namespace wan
