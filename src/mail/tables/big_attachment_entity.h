// The service's form of a big attachment inside a mail item.
//
// Writing: an entity made over a big attachment writes its keys (Serialize).
// Reading: an empty entity reads one element of an item's "bigAttachList"
// (Unserialize) into a new unbound writable row, taken from
// `mutableBigAttachment`. The keys differ between the two directions: the
// cloud-drive id is written as "bigAttachId" but read from "netDiskId"; the
// owner rid and the upload row never travel.
//
// The table has one column after "size": "expireTime", read from the item's
// "expireTime", because the service stops serving a big attachment's file
// then, and the reader's tile and the compose list say so; it sits last so
// that every other column keeps its place, in the table and in message
// field 9 stored inside mails.
//
// Threads: an entity belongs to the thread that uses it.
#pragma once

#include <memory>

#include "big_attachment.h"
#include "driver/serializer/i_serializer.h"
#include "driver/serializer/i_unserialzable.h"

namespace wan {

class BigAttachmentEntity : public ISerializable, public IUnserialzable {
public:
    BigAttachmentEntity() = default;
    explicit BigAttachmentEntity(std::shared_ptr<BigAttachment> row) : bigAttachment(std::move(row)) {}

    // Writes every key, empty texts and 0 included: "bigAttachId",
    // "downloadUrl", "previewUrl", "fileName", "fileSize" (64-bit) and
    // "objectType" ("calendar" for parent type 1, "mail" otherwise). Nothing
    // without a row.
    void Serialize(const std::shared_ptr<ISerializer>& serializer);
    void serialize(const std::shared_ptr<ISerializer>& serializer) override { Serialize(serializer); }

    // The first call makes `mutableBigAttachment` (no context, rid 0) and
    // sets each column whose key holds a value of the right kind; a missing
    // key or another kind leaves the column unset. Later calls change
    // nothing.
    void Unserialize(const json11::Json& json) override;

    std::shared_ptr<BigAttachment> bigAttachment;
    std::shared_ptr<MutableBigAttachment> mutableBigAttachment;
};

}  // namespace wan
