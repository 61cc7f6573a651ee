// Renames and recolours one of the account's tags on the service
// ("updateTag", POST "v1/tag/update") and then in its Tag row, which
// becomes an ordinary tag shown at the top (isTop 1, tagType 0). The name
// and colour are stored as given, empty ones included.
//
// Threads and answers: as every tag change (tag_change_task.h).
#pragma once

#include <memory>
#include <string>

#include "driver/rpc/api_definition.h"
#include "src/mail/tag/tag_change_task.h"

namespace wan {

class UpdateTagResponse final : public TagChangeResponse {
public:
    using TagChangeResponse::TagChangeResponse;
};

class UpdateTagRequest final : public ApiBaseRequest {
public:
    static constexpr const char* kName = "updateTag";
    static const ApiDefinition& Definition();

    UpdateTagRequest(std::string name, std::string tagId, std::string color);

    std::string name() override { return kName; }
    // "name", "id", "color", "moxbin" (false), in that order; no "fp".
    void serialize(const std::shared_ptr<ISerializer>& serializer) override;
    std::shared_ptr<ApiBaseResponse> parseResponse(const json11::Json& answer) override;

    const std::string tagName;
    const std::string tagId;
    const std::string color;
};

class UpdateTagTask final : public TagChangeTask {
public:
    UpdateTagTask(std::string tagId, std::string tagName, std::string color, std::shared_ptr<SDKContext> context,
                  std::shared_ptr<Account> account);

    const char* className() override { return "UpdateTagTask"; }

protected:
    std::shared_ptr<ApiBaseRequest> makeRequest() override;
    bool applyLocally(const std::shared_ptr<gem::ReadWriteConnection>& connection) override;

private:
    const std::string tagName_;
    const std::string tagId_;
    const std::string color_;
};

}  // namespace wan
