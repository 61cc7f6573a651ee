// Removes one of the account's tags on the service ("removeTag", POST
// "v1/tag/remove") and then locally: its Tag row and, in the same
// transaction, its MailTagRelation and SessionTagRelation rows, so that no
// mail or conversation list keeps a tag that is gone.
//
// Threads and answers: as every tag change (tag_change_task.h).
#pragma once

#include <memory>
#include <string>

#include "driver/rpc/api_definition.h"
#include "src/mail/tag/tag_change_task.h"

namespace wan {

class RemoveTagResponse final : public TagChangeResponse {
public:
    using TagChangeResponse::TagChangeResponse;
};

class RemoveTagRequest final : public ApiBaseRequest {
public:
    static constexpr const char* kName = "removeTag";
    static const ApiDefinition& Definition();

    explicit RemoveTagRequest(std::string tagId);

    std::string name() override { return kName; }
    // "id", "moxbin" (false), in that order; no "fp".
    void serialize(const std::shared_ptr<ISerializer>& serializer) override;
    std::shared_ptr<ApiBaseResponse> parseResponse(const json11::Json& answer) override;

    const std::string tagId;
};

class RemoveTagTask final : public TagChangeTask {
public:
    RemoveTagTask(std::string tagId, std::shared_ptr<SDKContext> context, std::shared_ptr<Account> account);

    const char* className() override { return "RemoveTagTask"; }

protected:
    std::shared_ptr<ApiBaseRequest> makeRequest() override;
    bool applyLocally(const std::shared_ptr<gem::ReadWriteConnection>& connection) override;

private:
    const std::string tagId_;
};

}  // namespace wan
