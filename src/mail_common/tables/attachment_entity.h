// The service's attachment object and the rows of the Attachment table.
//
// Reading: a sync entity unserialises each attachment object of an item into
// an entity, sets the inline flag by the list the object came in, and either
// saves it as a row of the parent (saveToParent) or builds an unsaved row
// (toMutableAttachment). Writing: an entity made over a row writes the
// service's object for it (Serialize). A parent's rows are read by the pair
// (parentRID, parentType), since rids of different parent tables overlap.
//
// A new row's local file lies in the account's "mail" cache: under a fresh
// entry of that cache, with the service's file name reduced to one safe path
// component, so that no name from the service can place a file elsewhere;
// `fileNameInServer` keeps the service's name for display.
//
// Threads: an entity belongs to the thread that uses it. saveToParent and
// attachmentsInParentOnConnection run inside a job on their connection's
// queue; attachmentsInParent waits for a read connection and must not be
// called from one of the database's own queues.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "attachment.h"
#include "driver/serializer/i_serializer.h"
#include "driver/serializer/i_unserialzable.h"
#include "gem/connection.h"
#include "gem/context.h"

namespace wan {

// Parents of attachment rows (the parentType column).
enum AttachmentParentType : int32_t {
    kAttachmentParentMail = 0,
    kAttachmentParentCalendar = 1,
    kAttachmentParentSignature = 2,
    kAttachmentParentNote = 3,
};

// Notices of the attachment collections, sent after they loaded or copied
// the attachments of an owner.
extern const char* const kAttachmentsUpdateNotice;  // "AttachmentsUpdate": ordinary attachments
extern const char* const kResourcesUpdateNotice;    // "ResourcesUpdate": inline resources

class AttachmentEntity : public ISerializable, public IUnserialzable {
public:
    // `row` is the row to write (null for an entity made to read);
    // `ownerKind` is "note" for the note kit, empty otherwise.
    explicit AttachmentEntity(std::shared_ptr<Attachment> row = nullptr, std::string ownerKind = std::string());

    // Writes the row's fields under the service's keys; nothing without a row.
    void Serialize(const std::shared_ptr<ISerializer>& serializer);
    void serialize(const std::shared_ptr<ISerializer>& serializer) override { Serialize(serializer); }
    // Fills the entity from one attachment object of the service. The id is
    // "id", or "attachmentId" when that is empty; width and height are taken
    // only from numbers.
    void Unserialize(const json11::Json& json) override;

    // The parent's row for this attachment: the stored one when the parent
    // already has a row with this attachment id (left as stored), else a new
    // row, inserted. Null when the entity has no id, without a context, or
    // when the insert failed.
    std::shared_ptr<Attachment> saveToParent(const std::shared_ptr<gem::ReadWriteConnection>& connection,
                                             const std::shared_ptr<gem::Context>& context, int64_t parentRID,
                                             int32_t parentType, const std::string& itemId);
    // A new row for the parent, bound to the context and not inserted; null
    // when the entity has no id or without a context.
    std::shared_ptr<MutableAttachment> toMutableAttachment(const std::shared_ptr<gem::Context>& context,
                                                           int64_t parentRID, int32_t parentType) const;

    // The parent's rows, read on a read connection of `context` while the
    // caller waits; in the database's order.
    static std::vector<std::shared_ptr<Attachment>> attachmentsInParent(int64_t parentRID,
                                                                        const std::shared_ptr<gem::Context>& context,
                                                                        int32_t parentType);
    static std::vector<std::shared_ptr<Attachment>> attachmentsInParentOnConnection(
        int64_t parentRID, const std::shared_ptr<gem::Connection>& connection, int32_t parentType);

    void setInline(bool value) { inline_ = value; }
    bool isInline() const { return inline_; }
    const std::string& id() const { return id_; }
    const std::string& name() const { return name_; }
    const std::string& tempLocation() const { return tempLocation_; }
    const std::string& localId() const { return localId_; }
    const std::string& volumes() const { return volumes_; }
    const std::string& tempUrl() const { return tempUrl_; }
    const std::string& contentId() const { return contentId_; }
    const std::string& ownerKind() const { return ownerKind_; }
    int64_t size() const { return size_; }
    int32_t duration() const { return duration_; }
    double width() const { return width_; }
    double height() const { return height_; }
    const std::shared_ptr<Attachment>& row() const { return row_; }

private:
    // The columns a new row takes from the entity and the parent.
    std::shared_ptr<MutableAttachment> newRow(int64_t parentRID, int32_t parentType, const std::string& itemId) const;
    // Gives a new row its local file path in the account's "mail" cache.
    static void placeLocalFile(MutableAttachment& row, const gem::Context& context);

    std::string id_;
    std::string name_;
    std::string tempLocation_;
    std::string localId_;
    std::string volumes_;
    std::string tempUrl_;
    std::string contentId_;
    std::string ownerKind_;
    int64_t size_ = 0;
    int32_t duration_ = 0;
    double width_ = 0;
    double height_ = 0;
    bool inline_ = false;
    std::shared_ptr<Attachment> row_;
};

}  // namespace wan
