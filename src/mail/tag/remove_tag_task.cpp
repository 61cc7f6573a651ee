/*
 * Fills in the two parts that TagChangeTask leaves open for a removal: the request carrying the
 * tag's id, and the local delete that runs in that class's write transaction once the service
 * reported success. Returning false from the local part undoes the relation deletes together with
 * the row delete.
 */
#include "src/mail/tag/remove_tag_task.h"

#include <utility>

#include "driver/util/log_line.h"
#include "src/mail/tag/tag_util.h"
#include "tag.h"

namespace wan {

namespace {

// Forces the definition to be built during static initialization; the reference itself is not
// read.
[[maybe_unused]] const ApiDefinition& kRemoveTagRegistered = RemoveTagRequest::Definition();

}  // namespace

const ApiDefinition& RemoveTagRequest::Definition() {
    // Built once and never deleted, so references to it stay valid during process exit.
    static const ApiDefinition* definition =
        new ApiDefinition(kName, "v1/tag/remove", "POST", "api", {}, {"data"}, "data", "", false, false, "");
    return *definition;
}

RemoveTagRequest::RemoveTagRequest(std::string id) : tagId(std::move(id)) { Definition(); }

void RemoveTagRequest::serialize(const std::shared_ptr<ISerializer>& serializer) {
    serializer->setString("id", tagId);
    serializer->setBool("moxbin", false);
}

std::shared_ptr<ApiBaseResponse> RemoveTagRequest::parseResponse(const json11::Json& answer) {
    return std::make_shared<RemoveTagResponse>(answer);
}

RemoveTagTask::RemoveTagTask(std::string tagId, std::shared_ptr<SDKContext> context, std::shared_ptr<Account> account)
    : TagChangeTask(std::move(context), std::move(account)), tagId_(std::move(tagId)) {}

std::shared_ptr<ApiBaseRequest> RemoveTagTask::makeRequest() { return std::make_shared<RemoveTagRequest>(tagId_); }

bool RemoveTagTask::applyLocally(const std::shared_ptr<gem::ReadWriteConnection>& connection) {
    auto stored = TagUtil::tagWithValue(connection, tagId_);
    if (!stored) {
        LogError("RemoveTagTask", "query tag", tagId_, "query tag fail not exits, tagId: %s",
                 LogSafeText(tagId_).c_str());
    }
    // The relations go also without a local row: a later sync of the removal
    // finds no row and would leave them for good.
    if (!TagUtil::removeTagRelations(connection, tagId_)) return false;
    // Without a local row the change counts as applied; otherwise the row's delete decides whether
    // the transaction may commit.
    return !stored || stored->deleteObject(connection);
}

}  // namespace wan
