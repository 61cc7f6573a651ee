/*
 * Builds the bodies of the item updates for notes and notebooks and reads their answers. Each
 * request class supplies just its one item through `item()`; the shared `serialize` wraps that
 * item with the space id and writes it as "update". Answers and local errors both become a
 * `NoteItemResponse`, and only saving a note asks for the ids in the answer as well. The endpoint
 * definitions must exist before a request is used, so they are registered both at program start
 * and from the request constructor, with a guard that runs the work once.
 */
#include "src/note/requests/note_item_requests.h"

#include <utility>

#include "driver/rpc/json_serializer.h"
#include "note_model.h"
#include "src/mail_common/tables/attachment_entity.h"

namespace wan {

namespace {

constexpr const char* kItemUpdatePath = "v2/items/update";

// Registered when the program starts, before any request is sent.
const ApiDefinition& noteItemDefinition(const char* name) {
    // Never deleted, so the definition stays valid to the end of the process, static destruction
    // included.
    return *new ApiDefinition(name, kItemUpdatePath, "POST", "api", {}, {"data"}, "data", "", false, false, "");
}

// Exists for the side effect of its initializer; the value itself is not read.
[[maybe_unused]] const bool kNoteItemDefinitionsRegistered = NoteItemRequest::RegisterDefinitions();

}  // namespace

NoteItemResponse::NoteItemResponse(const json11::Json& answer, bool readValue) : ApiBaseResponse(answer) {
    // json11 gives a null value for a missing key or a value that is not an object, so the chained
    // lookups need no checks of their own. The references point into `answer`.
    const auto& update = answer["data"]["update"];
    if (!update.is_array() || update.array_items().empty()) return;
    const auto& items = update.array_items().front()["items"];
    if (!items.is_array() || items.array_items().empty()) return;
    const auto& item = items.array_items().front();
    if (item.is_null()) return;
    if (item["success"].is_bool()) success = item["success"].bool_value();
    // Needs `success` read first. {"success": true} gives 0, {"success": false} keeps -1, and
    // {"success": true, "errorCode": 7} gives 7 with success still true.
    if (item["errorCode"].is_number()) {
        errorCode = item["errorCode"].int_value();
    } else if (success) {
        errorCode = 0;
    }
    if (item["errorMessage"].is_string()) errorMessage = item["errorMessage"].string_value();
    // The two ids are read independently: if one is absent or not a string, it stays empty and the
    // other is still taken.
    if (!readValue || item["value"].is_null()) return;
    if (item["value"]["id"].is_string()) id = item["value"]["id"].string_value();
    if (item["value"]["linkId"].is_string()) linkId = item["value"]["linkId"].string_value();
}

bool NoteItemRequest::RegisterDefinitions() {
    // The initializer of a local static runs once even with several threads calling. The
    // constructor's call covers a request built by another file's static initializer before this
    // file's own has run.
    static const bool registered = [] {
        // A new request class has to be added to this list to get its definition.
        for (const char* name : {NotebookAddRequest::kName, NotebookDeleteRequest::kName,
                                 NotebookRenameRequest::kName, NoteSaveRequest::kName, NoteMoveRequest::kName,
                                 NoteDeleteRequest::kName}) {
            noteItemDefinition(name);
        }
        return true;
    }();
    return registered;
}

NoteItemRequest::NoteItemRequest(std::string spaceId_) : spaceId(std::move(spaceId_)) { RegisterDefinitions(); }

void NoteItemRequest::serialize(const std::shared_ptr<ISerializer>& serializer) {
    ApiBaseRequest::serialize(serializer);
    // Renaming folder "f1" to "Work" in space "s1" gives [{"items": [{"action": 50, "folderName":
    // "Work", "id": "f1"}], "spaceId": "s1"}].
    json11::Json::object entry{{"spaceId", spaceId}, {"items", json11::Json::array{item()}}};
    serializer->setJson("update", json11::Json::array{std::move(entry)});
}

std::shared_ptr<ApiBaseResponse> NoteItemRequest::parseResponse(const json11::Json& answer) {
    return std::make_shared<NoteItemResponse>(answer);
}

// The code and message go to the base class; the response's own `success` and `errorCode` keep
// their defaults, false and -1.
std::shared_ptr<ApiBaseResponse> NoteItemRequest::makeErrorResponse(int32_t code, const std::string& message) {
    return std::make_shared<NoteItemResponse>(code, message);
}

NotebookAddRequest::NotebookAddRequest(std::string spaceId_, std::string name_)
    : NoteItemRequest(std::move(spaceId_)), notebookName(std::move(name_)) {}

json11::Json::object NotebookAddRequest::item() const {
    return {{"action", kActionSaveNotebook}, {"folderName", notebookName}};
}

NotebookDeleteRequest::NotebookDeleteRequest(std::string spaceId_, std::string folderId_)
    : NoteItemRequest(std::move(spaceId_)), folderId(std::move(folderId_)) {}

json11::Json::object NotebookDeleteRequest::item() const {
    return {{"action", kActionDeleteNotebook}, {"folderName", folderId}};
}

NotebookRenameRequest::NotebookRenameRequest(std::string spaceId_, std::string newName_, std::string folderId_)
    : NoteItemRequest(std::move(spaceId_)), newName(std::move(newName_)), folderId(std::move(folderId_)) {}

json11::Json::object NotebookRenameRequest::item() const {
    // "id" is written even when `folderId` is empty, so the caller must have a real folder id for
    // a rename.
    return {{"action", kActionSaveNotebook}, {"folderName", newName}, {"id", folderId}};
}

NoteSaveRequest::NoteSaveRequest(std::string spaceId_, std::shared_ptr<NoteModel> note_,
                                 std::vector<std::shared_ptr<Attachment>> resources_, std::string folderId_,
                                 std::string clientId_)
    : NoteItemRequest(std::move(spaceId_)),
      note(std::move(note_)),
      resources(std::move(resources_)),
      folderId(std::move(folderId_)),
      clientId(std::move(clientId_)) {}

json11::Json::object NoteSaveRequest::item() const {
    json11::Json::array list;
    for (const auto& resource : resources) {
        list.push_back(JSONSerializer::ToJson(std::make_shared<AttachmentEntity>(resource, "note")));
    }
    // A null note is tolerated and writes its five texts as empty strings, so the item has the
    // same members either way.
    json11::Json::object item{{"action", kActionSaveNote},
                              {"id", note ? note->itemId() : std::string()},
                              {"linkId", note ? note->linkId() : std::string()},
                              {"subject", note ? note->subject() : std::string()},
                              {"summary", note ? note->summary() : std::string()},
                              {"bodyHtml", note ? note->bodyHtml() : std::string()},
                              {"folderId", folderId},
                              {"resources", std::move(list)}};
    // Left out when empty, rather than sent as an empty text.
    if (!clientId.empty()) item["clientId"] = clientId;
    return item;
}

std::shared_ptr<ApiBaseResponse> NoteSaveRequest::parseResponse(const json11::Json& answer) {
    return std::make_shared<NoteItemResponse>(answer, true);
}

NoteMoveRequest::NoteMoveRequest(std::string spaceId_, std::string linkId_, std::string folderId_)
    : NoteItemRequest(std::move(spaceId_)), linkId(std::move(linkId_)), folderId(std::move(folderId_)) {}

json11::Json::object NoteMoveRequest::item() const {
    return {{"action", kActionMoveNote}, {"linkId", linkId}, {"folderId", folderId}};
}

NoteDeleteRequest::NoteDeleteRequest(std::string spaceId_, std::string linkId_)
    : NoteItemRequest(std::move(spaceId_)), linkId(std::move(linkId_)) {}

json11::Json::object NoteDeleteRequest::item() const {
    return {{"action", kActionDeleteNote}, {"linkId", linkId}};
}

}  // namespace wan
