/*
 * Sends a tag's new name and colour to the service and writes the same values to the stored tag
 * row. The task supplies two steps to its base class: one builds the request, the other changes
 * the row on the connection it is given. The row is found by the tag's value, which is also the id
 * sent.
 */
#include "src/mail/tag/update_tag_task.h"

#include <utility>

#include "driver/util/log_line.h"
#include "src/mail/tag/tag_util.h"
#include "tag.h"

namespace wan {

namespace {

// Binding this reference calls Definition() while the program's statics are set up, before any
// request object is made.
[[maybe_unused]] const ApiDefinition& kUpdateTagRegistered = UpdateTagRequest::Definition();

}  // namespace

const ApiDefinition& UpdateTagRequest::Definition() {
    // Built on the first call, whichever static initialiser makes it, and never deleted, so
    // references to it stay valid until the process ends.
    static const ApiDefinition* definition =
        new ApiDefinition(kName, "v1/tag/update", "POST", "api", {}, {"data"}, "data", "", false, false, "");
    return *definition;
}

UpdateTagRequest::UpdateTagRequest(std::string name, std::string id, std::string colour)
    : tagName(std::move(name)), tagId(std::move(id)), color(std::move(colour)) {
    Definition();
}

void UpdateTagRequest::serialize(const std::shared_ptr<ISerializer>& serializer) {
    serializer->setString("name", tagName);
    serializer->setString("id", tagId);
    serializer->setString("color", color);
    serializer->setBool("moxbin", false);
}

std::shared_ptr<ApiBaseResponse> UpdateTagRequest::parseResponse(const json11::Json& answer) {
    return std::make_shared<UpdateTagResponse>(answer);
}

UpdateTagTask::UpdateTagTask(std::string tagId, std::string tagName, std::string color,
                             std::shared_ptr<SDKContext> context, std::shared_ptr<Account> account)
    : TagChangeTask(std::move(context), std::move(account)),
      tagName_(std::move(tagName)),
      tagId_(std::move(tagId)),
      color_(std::move(color)) {}

std::shared_ptr<ApiBaseRequest> UpdateTagTask::makeRequest() {
    // The request takes the name before the id, the task the id before the name. All are strings,
    // so the compiler would not notice a swap.
    return std::make_shared<UpdateTagRequest>(tagName_, tagId_, color_);
}

bool UpdateTagTask::applyLocally(const std::shared_ptr<gem::ReadWriteConnection>& connection) {
    auto stored = TagUtil::tagWithValue(connection, tagId_);
    if (!stored) {
        LogError("UpdateTagTask", "query tag", tagName_, "query tag fail not exits tagName: %s, tagId: %s",
                 LogSafeText(tagName_).c_str(), LogSafeText(tagId_).c_str());
        // A tag with no stored row is logged and answered with true, the same as a finished
        // update; no row is inserted for it.
        return true;
    }
    auto row = stored->mutableCopy();
    row->setTagColor(color_);
    row->setTagName(tagName_);
    row->setIsTop(true);
    row->setTagType(0);
    return row->updateObject(connection);
}

}  // namespace wan
