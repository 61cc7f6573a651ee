/*
 * Copies a big attachment row's columns into a serializer, and the keys of a JSON object into a
 * new row. The directions use separate members, so reading fills mutableBigAttachment and leaves
 * what Serialize writes unchanged.
 */
#include "src/mail/tables/big_attachment_entity.h"

#include <cstdlib>

namespace wan {

namespace {

constexpr int32_t kParentMail = 0;
constexpr int32_t kParentCalendar = 1;

}  // namespace

void BigAttachmentEntity::Serialize(const std::shared_ptr<ISerializer>& serializer) {
    if (!serializer || !bigAttachment) return;
    serializer->setString("bigAttachId", bigAttachment->bigAttachmentID());
    serializer->setString("downloadUrl", bigAttachment->downloadUrl());
    serializer->setString("previewUrl", bigAttachment->iconUrl());
    serializer->setString("fileName", bigAttachment->name());
    serializer->setLong("fileSize", bigAttachment->size());
    serializer->setString("objectType", bigAttachment->parentType() == kParentCalendar ? "calendar" : "mail");
}

void BigAttachmentEntity::Unserialize(const json11::Json& json) {
    if (mutableBigAttachment) return;
    auto row = std::make_shared<MutableBigAttachment>();
    // json11 answers a null value for a missing key, so the kind test also covers absence.
    if (const auto& v = json["downloadUrl"]; v.is_string()) row->setDownloadUrl(v.string_value());
    if (const auto& v = json["netDiskId"]; v.is_string()) row->setBigAttachmentID(v.string_value());
    if (const auto& v = json["previewUrl"]; v.is_string()) row->setIconUrl(v.string_value());
    if (const auto& v = json["fileName"]; v.is_string()) row->setName(v.string_value());
    if (const auto& v = json["fileSize"]; v.is_number()) row->setSize(v.longLong_value());
    // When the service stops keeping the file: milliseconds since 1970 in
    // the answer (a number or its text), whole seconds in the row; 0 when
    // the answer names none.
    const auto& expire = json["expireTime"];
    int64_t expireMs = 0;
    if (expire.is_number()) {
        expireMs = expire.longLong_value();
    } else if (expire.is_string()) {
        // Text without a leading number gives 0, which the test below treats like a missing time.
        expireMs = std::strtoll(expire.string_value().c_str(), nullptr, 10);
    }
    // Integer division drops the milliseconds: 1700000000999 is stored as 1700000000. Zero and
    // negative times leave the column unset.
    if (expireMs > 0) row->setExpireTime(expireMs / 1000);
    if (const auto& v = json["objectType"]; v.is_string()) {
        // Any text other than "calendar" counts as mail; without a text the parent type stays
        // unset.
        row->setParentType(v.string_value() == "calendar" ? kParentCalendar : kParentMail);
    }
    mutableBigAttachment = std::move(row);
}

}  // namespace wan
