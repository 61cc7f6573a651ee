// The signature item of the service, both ways: the item sync applies each
// "signature" item of the signature folder ("8") to the ComposeSignature
// and Attachment tables through one entity, and the signature upload writes
// a signature as one item of "v1/items/update" through one.
//
// Read: "itemId", "signatureTitle", "tags" ("TagsignatureIdForNew" value 1,
// "TagsignatureIdForResponse" value 2; "x-nimbra-mail-preview" skips the
// item), "date" (milliseconds, a number or a decimal text; any other text
// reads 0), "bodyHTML" and "resourceList" (inline resources, parent type 2).
// Sent: "itemId" (not for a local signature) and "action"; for action 2
// also the title, "folderId" "8", "tags", "resourceList" (when there are
// resources), "date" (seconds), "referType" 1 and "bodyHTML".
//
// A full sync removes only the rows that are in step with the service
// (neither local nor marked for upload), with their resource rows: a
// signature made or changed on the device survives it and is uploaded by
// the same collection sync; the service's copy of a signature edited here
// and not uploaded yet does not overwrite the edit.
//
// Threads: every step but `serialize` runs inside the sync's write job;
// `serialize` runs where the update request is built and only reads.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "compose_signature.h"
#include "driver/serializer/i_serializer.h"
#include "src/mail_common/sync/sync_entity.h"
#include "src/mail_common/tables/attachment_entity.h"

namespace wan {

class Signature;

class SignatureSyncEntity final : public ISyncEntity, public ISerializable {
public:
    static constexpr const char* kItemType = "signature";
    static constexpr const char* kFolderId = "8";
    static constexpr const char* kTagForNew = "TagsignatureIdForNew";
    static constexpr const char* kTagForResponse = "TagsignatureIdForResponse";
    static constexpr const char* kPreviewTag = "x-nimbra-mail-preview";
    static constexpr int32_t kActionTags = 6;

    SignatureSyncEntity() = default;
    // For the upload: the signature and the action to write.
    SignatureSyncEntity(std::shared_ptr<Signature> signature, int32_t action);

    void ParseItem(const json11::Json& item) override;
    void OnFullSyncBegin(const std::shared_ptr<SyncContext>& context) override;
    bool ExistsLocally(const std::shared_ptr<SyncContext>& context) override;
    void OnCreate(const std::shared_ptr<SyncContext>& context) override;
    void OnModify(const std::shared_ptr<SyncContext>& context) override;
    void OnDelete(const std::shared_ptr<SyncContext>& context) override;
    void OnAction(int32_t action, const std::shared_ptr<SyncContext>& context) override;

    void serialize(const std::shared_ptr<ISerializer>& serializer) override;

    // The parsed row; null for a skipped item.
    const std::shared_ptr<MutableComposeSignature>& row() const { return row_; }

private:
    std::shared_ptr<ComposeSignature> findStored(const std::shared_ptr<SyncContext>& context) const;
    void applyParsedValues(MutableComposeSignature& stored) const;
    // Replaces the row's resource rows by the parsed ones.
    void writeResources(const std::shared_ptr<SyncContext>& context);
    void writeRow(const std::shared_ptr<SyncContext>& context, bool isNew);
    bool folderExists(const std::shared_ptr<SyncContext>& context) const;

    std::shared_ptr<MutableComposeSignature> row_;
    std::vector<std::shared_ptr<AttachmentEntity>> resources_;
    bool hasResourceList_ = false;
    bool keepsLocalEdit_ = false;
    std::shared_ptr<Signature> signature_;
    int32_t action_ = 0;
};

class SignatureSyncEntityFactory final : public ISyncEntityFactory {
public:
    std::shared_ptr<ISyncEntity> Create() override { return std::make_shared<SignatureSyncEntity>(); }
};

}  // namespace wan
