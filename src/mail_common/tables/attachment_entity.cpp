#include "src/mail_common/tables/attachment_entity.h"

#include <utility>

#include "ZorvelSDK-Depends/common/util/string_utils.h"
#include "driver/cache/cache_center.h"
#include "gem/sql_query.h"
#include "src/skeleton/sdk/sdk_context.h"

namespace wan {

const char* const kAttachmentsUpdateNotice = "AttachmentsUpdate";
const char* const kResourcesUpdateNotice = "ResourcesUpdate";

namespace {

constexpr const char* kAttachmentMailCacheName = "mail";
constexpr const char* kNoteOwner = "note";

}  // namespace

AttachmentEntity::AttachmentEntity(std::shared_ptr<Attachment> row, std::string ownerKind)
    : ownerKind_(std::move(ownerKind)), row_(std::move(row)) {}

void AttachmentEntity::Unserialize(const json11::Json& json) {
    id_ = json["id"].string_value();
    if (id_.empty() && !json["attachmentId"].is_null()) id_ = json["attachmentId"].string_value();
    name_ = json["name"].string_value();
    size_ = json["size"].longLong_value();
    tempLocation_ = json["tempLocation"].string_value();
    if (json["width"].is_number()) width_ = json["width"].number_value();
    if (json["height"].is_number()) height_ = json["height"].number_value();
    localId_ = json["localId"].string_value();
    volumes_ = json["volums"].string_value();
    duration_ = json["duration"].int_value();
    tempUrl_ = json["tempUrl"].string_value();
    contentId_ = json["contentId"].string_value();
}

void AttachmentEntity::Serialize(const std::shared_ptr<ISerializer>& serializer) {
    if (!serializer || !row_) return;
    const Attachment& row = *row_;
    if (!row.tempLocationAtServer().empty()) {
        serializer->setString(ownerKind_ == kNoteOwner ? "tempUrl" : "tempLocation", row.tempLocationAtServer());
    }
    if (!row.attachmentID().empty()) serializer->setString("id", row.attachmentID());
    if (!row.contentID().empty()) serializer->setString("contentId", row.contentID());
    serializer->setString("name", row.fileNameInServer());
    serializer->setLong("size", row.byteLength());
    // The service takes the two sizes as single-precision numbers.
    serializer->setFloat("width", static_cast<float>(row.width()));
    serializer->setFloat("height", static_cast<float>(row.height()));
    serializer->setString("localID", row.localID());
    if (!row.originID().empty()) serializer->setString("originId", row.originID());
    if (!row.originSpaceID().empty()) serializer->setString("originSpaceId", row.originSpaceID());
    if (!row.originToken().empty()) serializer->setString("originToken", row.originToken());
    if (!row.itemId().empty()) {
        serializer->setString("objectId", row.itemId());
        serializer->setCString("objectType", "mail");
    }
}

std::shared_ptr<MutableAttachment> AttachmentEntity::newRow(int64_t parentRID, int32_t parentType,
                                                            const std::string& itemId) const {
    auto row = std::make_shared<MutableAttachment>();
    row->setAttachmentID(id_);
    if (!localId_.empty()) row->setLocalID(localId_);
    if (!name_.empty()) row->setFileNameInServer(name_);
    if (!tempLocation_.empty()) row->setTempLocationAtServer(tempLocation_);
    if (!contentId_.empty()) row->setContentID(contentId_);
    if (!itemId.empty()) row->setItemId(itemId);
    row->setIsInline(inline_);
    row->setWidth(width_);
    row->setHeight(height_);
    row->setByteLength(size_);
    row->setParentRID(parentRID);
    row->setParentType(parentType);
    // Download state, dates, origin, type and encoding stay unset: the
    // insert writes their defaults.
    row->setScanResult(0);
    return row;
}

void AttachmentEntity::placeLocalFile(MutableAttachment& row, const gem::Context& context) {
    // The context carries the account's address as its name.
    auto cache = CacheCenter::sharedInstance()->GetCache(kAttachmentMailCacheName, context.name(), std::string());
    if (!cache) return;
    // The cache reduces the service's name to one safe path component.
    const std::string path = cache->GetCachePath(zorvel::StringUtils::generateUUID(), row.fileNameInServer());
    const std::string documents = SDKContext::sharedInstance()->GetConfigValue(kConfigDocPath);
    row.setRelativePath(zorvel::StringUtils::relativePath2Path(path, documents));
    row.setLocalURL(zorvel::StringUtils::URLFromFilePath(path));
}

std::shared_ptr<Attachment> AttachmentEntity::saveToParent(const std::shared_ptr<gem::ReadWriteConnection>& connection,
                                                           const std::shared_ptr<gem::Context>& context,
                                                           int64_t parentRID, int32_t parentType,
                                                           const std::string& itemId) {
    if (id_.empty() || !context || !connection) return nullptr;
    if (auto query = Attachment::queryWithCondition("parentRID = ? AND attachmentID = ? AND parentType = ?",
                                                    connection, true)) {
        query->bind(parentRID);
        query->bind(id_);
        query->bind(parentType);
        if (query->next()) {
            auto stored = Attachment::objectFromQuery(query, 0, true);
            query->reset();
            return stored;
        }
        query->reset();
    }
    auto row = newRow(parentRID, parentType, itemId);
    placeLocalFile(*row, *context);
    row->addToContext(context);
    // A parent must never list a row that is not in the table.
    if (!row->insertObject(connection)) return nullptr;
    return row;
}

std::shared_ptr<MutableAttachment> AttachmentEntity::toMutableAttachment(const std::shared_ptr<gem::Context>& context,
                                                                         int64_t parentRID, int32_t parentType) const {
    if (id_.empty() || !context) return nullptr;
    auto row = newRow(parentRID, parentType, std::string());
    placeLocalFile(*row, *context);
    row->addToContext(context);
    return row;
}

std::vector<std::shared_ptr<Attachment>> AttachmentEntity::attachmentsInParentOnConnection(
    int64_t parentRID, const std::shared_ptr<gem::Connection>& connection, int32_t parentType) {
    auto query = Attachment::queryWithCondition("parentRID = ? AND parentType = ?", connection, false);
    if (!query) return {};
    query->bind(parentRID);
    query->bind(parentType);
    return Attachment::objectsFromQuery(query);
}

std::vector<std::shared_ptr<Attachment>> AttachmentEntity::attachmentsInParent(
    int64_t parentRID, const std::shared_ptr<gem::Context>& context, int32_t parentType) {
    std::vector<std::shared_ptr<Attachment>> rows;
    if (!context) return rows;
    context->executeReadAndWait([&](const std::shared_ptr<gem::ReadConnection>& connection) {
        rows = attachmentsInParentOnConnection(parentRID, connection, parentType);
    });
    return rows;
}

}  // namespace wan
