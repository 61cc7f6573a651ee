// The item-update requests of the notes kit. All six post to
// "v2/items/update" with "fp" and, in the JSON object of the parameter
// "data", "update": one entry {"spaceId", "items": [one item]} whose
// number "action" picks the operation: 50 adds a notebook ("folderName")
// or, with "id", renames one; 52 deletes a notebook (its folder id in
// "folderName"); 1 saves a note, 4 moves it ("linkId", "folderId"), 3
// deletes it ("linkId").
//
// Every answer is read the same way (`NoteItemResponse`): the first item
// of the first entry of "data"."update" gives "success" (a boolean),
// "errorCode" (a number; otherwise 0 when success is true, else -1) and
// "errorMessage" (a text); any other shape leaves success false, code -1
// and an empty message. A save's answer also gives "value"."id" and
// "value"."linkId".
//
// Threads: a request is built on one thread and then only read.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ZorvelSDK-Depends/json11/json11.h"
#include "attachment.h"
#include "driver/rpc/api_base_request.h"
#include "driver/rpc/api_base_response.h"
#include "driver/rpc/api_definition.h"

namespace wan {

class NoteModel;

// One answer class for the six requests, where each could have one of its
// own (with nested parameter records): every answer has the same shape,
// and the save's two ids are its only addition. Each request's item is
// built by its `item()`.
class NoteItemResponse : public ApiBaseResponse {
public:
    explicit NoteItemResponse(const json11::Json& answer, bool readValue = false);
    NoteItemResponse(int32_t code, const std::string& message) : ApiBaseResponse(code, message) {}

    bool success = false;
    int32_t errorCode = -1;
    std::string errorMessage;
    // Save answers only.
    std::string id;
    std::string linkId;
};

// One request of the family; subclasses give the name and the item.
class NoteItemRequest : public ApiBaseRequest {
public:
    static constexpr int32_t kActionSaveNote = 1;
    static constexpr int32_t kActionDeleteNote = 3;
    static constexpr int32_t kActionMoveNote = 4;
    static constexpr int32_t kActionSaveNotebook = 50;
    static constexpr int32_t kActionDeleteNotebook = 52;

    explicit NoteItemRequest(std::string spaceId);
    // The endpoint records of the six requests, registered once.
    static bool RegisterDefinitions();

    void serialize(const std::shared_ptr<ISerializer>& serializer) override;
    std::shared_ptr<ApiBaseResponse> parseResponse(const json11::Json& answer) override;
    std::shared_ptr<ApiBaseResponse> makeErrorResponse(int32_t code, const std::string& message) override;

    // The one item of the request.
    virtual json11::Json::object item() const = 0;

    const std::string spaceId;
};

class NotebookAddRequest final : public NoteItemRequest {
public:
    static constexpr const char* kName = "addNotebook";
    NotebookAddRequest(std::string spaceId, std::string name);
    std::string name() override { return kName; }
    json11::Json::object item() const override;
    const std::string notebookName;
};

class NotebookDeleteRequest final : public NoteItemRequest {
public:
    static constexpr const char* kName = "deleteNotebook";
    NotebookDeleteRequest(std::string spaceId, std::string folderId);
    std::string name() override { return kName; }
    json11::Json::object item() const override;
    const std::string folderId;
};

class NotebookRenameRequest final : public NoteItemRequest {
public:
    static constexpr const char* kName = "renameNotebook";
    NotebookRenameRequest(std::string spaceId, std::string newName, std::string folderId);
    std::string name() override { return kName; }
    json11::Json::object item() const override;
    const std::string newName;
    const std::string folderId;
};

class NoteSaveRequest final : public NoteItemRequest {
public:
    static constexpr const char* kName = "saveNote";
    // `resources` are written in order as attachment objects of the owner
    // kind "note". A save given a client id writes it as "clientId", by
    // which the service recognises a repeat of a save it has made.
    NoteSaveRequest(std::string spaceId, std::shared_ptr<NoteModel> note,
                    std::vector<std::shared_ptr<Attachment>> resources, std::string folderId,
                    std::string clientId = "");
    std::string name() override { return kName; }
    json11::Json::object item() const override;
    std::shared_ptr<ApiBaseResponse> parseResponse(const json11::Json& answer) override;
    const std::shared_ptr<NoteModel> note;
    const std::vector<std::shared_ptr<Attachment>> resources;
    const std::string folderId;
    const std::string clientId;
};

class NoteMoveRequest final : public NoteItemRequest {
public:
    static constexpr const char* kName = "moveNote";
    NoteMoveRequest(std::string spaceId, std::string linkId, std::string folderId);
    std::string name() override { return kName; }
    json11::Json::object item() const override;
    const std::string linkId;
    const std::string folderId;
};

class NoteDeleteRequest final : public NoteItemRequest {
public:
    static constexpr const char* kName = "deleteNote";
    NoteDeleteRequest(std::string spaceId, std::string linkId);
    std::string name() override { return kName; }
    json11::Json::object item() const override;
    const std::string linkId;
};

}  // namespace wan
