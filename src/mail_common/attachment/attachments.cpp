#include "src/mail_common/attachment/attachments.h"

#include <utility>

#include "ZorvelSDK-Depends/common/util/file_utils.h"
#include "ZorvelSDK-Depends/common/util/string_utils.h"
#include "ZorvelSDK-Depends/common/util_entrance/global_native_imp_holder.h"
#include "account.h"
#include "gem/context.h"
#include "gem/sql_query.h"
#include "src/mail_common/tables/attachment_entity.h"
#include "src/skeleton/sdk/post_to_main.h"
#include "src/skeleton/sdk/sdk_context.h"

namespace wan {

namespace {

std::shared_ptr<zorvel_gen::PlatformFileManager> attachmentsFileManager() {
    return zorvel::GlobalNativeImpHolder::sharedInstance()->file_manager.load();
}

std::string attachmentsDocumentsDirectory() { return SDKContext::sharedInstance()->GetConfigValue(kConfigDocPath); }

}  // namespace

Attachments::Attachments(std::shared_ptr<Account> account, std::string parentItemId, bool editable,
                         std::string businessType, std::string ownerEmail)
    : account_(std::move(account)),
      ownerEmail_(std::move(ownerEmail)),
      parentItemId_(std::move(parentItemId)),
      editable_(editable),
      businessType_(std::move(businessType)) {}

std::shared_ptr<AttachmentItem> Attachments::makeItem(std::shared_ptr<Attachment> row, const std::string& parentItemId,
                                                      int32_t index, const std::string& businessType,
                                                      bool backReference) {
    auto item = std::make_shared<AttachmentItem>(account_, ownerEmail_, std::move(row), parentItemId, index,
                                                 businessType, spaceId_);
    if (backReference) item->SetCollection(std::static_pointer_cast<ItemCollection>(shared_from_this()));
    return item;
}

void Attachments::LoadFromAttachments(const std::vector<std::shared_ptr<Attachment>>& rows, bool includeAll,
                                      bool inlineWanted) {
    auto delegate = delegate_.lock();
    int32_t index = 0;
    for (const auto& row : rows) {
        if (!row || (!includeAll && row->isInline() != inlineWanted)) continue;
        if (delegate) delegate->WillAddAttachment(row->byteLength(), false);
        items_.push_back(makeItem(row, parentItemId_, index++, businessType_, editable_));
    }
}

std::shared_ptr<MutableAttachment> Attachments::CopyAttachmentRow(const Attachment& source, bool replaceItemId,
                                                                  const std::string& itemId) {
    auto copy = std::make_shared<MutableAttachment>();
    copy->setFileNameInServer(source.fileNameInServer());
    copy->setContentID(source.contentID());
    copy->setByteLength(source.byteLength());
    copy->setRelativePath(source.relativePath());
    copy->setIsInline(source.isInline());
    copy->setLocalID(source.localID());
    copy->setTempLocationAtServer(source.tempLocationAtServer());
    copy->setAttachmentID(source.attachmentID());
    copy->setItemId(source.itemId());
    copy->setParentType(source.parentType());
    copy->setWidth(source.width());
    copy->setHeight(source.height());
    copy->setScanResult(source.scanResult());
    if (replaceItemId) copy->setItemId(itemId);
    copy->setLocalURL(zorvel::StringUtils::URLFromFilePath(
        zorvel::StringUtils::fullPathFromRelativePath(source.relativePath(), attachmentsDocumentsDirectory())));
    return copy;
}

void Attachments::notify(bool inlineRows) {
    if (registry_) registry_->Notify(inlineRows ? kResourcesUpdateNotice : kAttachmentsUpdateNotice, 0, "", "");
}

void Attachments::CopyFromAttachments(const std::string& sourceItemId,
                                      const std::vector<std::shared_ptr<Attachment>>& rows, bool inlineWanted,
                                      bool replaceItemId, const std::string& businessType) {
    auto delegate = delegate_.lock();
    int32_t index = count();
    for (const auto& row : rows) {
        if (!row || row->isInline() != inlineWanted) continue;
        if (delegate) delegate->WillAddAttachment(row->byteLength(), false);
        // Addresses of the copies still point at the source item.
        items_.push_back(makeItem(CopyAttachmentRow(*row, replaceItemId, sourceItemId), sourceItemId, index++,
                                  businessType.empty() ? businessType_ : businessType, true));
    }
    notify(inlineWanted);
}

void Attachments::LoadAttachments(const std::string& parentItemId, int64_t parentRid, int32_t parentType,
                                  bool isInline) {
    auto database = account_ ? SDKContext::sharedInstance()->GetContext(account_->email()) : nullptr;
    if (!database) return;
    std::weak_ptr<Attachments> weak = weak_from_this();
    database->executeRead([weak, parentItemId, parentRid, parentType, isInline](
                              const std::shared_ptr<gem::ReadConnection>& connection) {
        if (weak.expired()) return;
        std::vector<std::shared_ptr<Attachment>> rows;
        if (auto query =
                Attachment::queryWithCondition("parentRID = ? AND parentType = ? AND isInline = ?", connection)) {
            query->bind(parentRid);
            query->bind(parentType);
            query->bind(int32_t{isInline ? 1 : 0});
            rows = Attachment::objectsFromQuery(query);
        }
        postToMain([weak, rows = std::move(rows), parentItemId, isInline] {
            auto self = weak.lock();
            if (!self) return;
            int32_t index = self->count();
            for (const auto& row : rows) {
                std::shared_ptr<Attachment> shown = row;
                if (self->editable_) shown = CopyAttachmentRow(*row, false, std::string());
                self->items_.push_back(self->makeItem(shown, parentItemId, index++, self->businessType_, true));
            }
            self->notify(isInline);
        });
    });
}

std::vector<std::shared_ptr<Attachment>> Attachments::GetAttachmentEntities() const {
    std::vector<std::shared_ptr<Attachment>> rows;
    rows.reserve(items_.size());
    for (const auto& item : items_) rows.push_back(item->GetAttachment());
    return rows;
}

std::shared_ptr<zorvel_gen::AttachmentItem> Attachments::item(int32_t index) {
    if (index < 0 || index >= count()) return nullptr;
    return items_[static_cast<size_t>(index)];
}

std::shared_ptr<zorvel_gen::AttachmentItem> Attachments::lastItem() {
    return items_.empty() ? nullptr : items_.back();
}

int32_t Attachments::admit(const std::string& path, int64_t size) {
    // A file already in the list is refused before it is counted: the
    // delegate's total is what is attached.
    for (const auto& item : items_) {
        if (item->localPath() == path) return kAlreadyAdded;
    }
    if (auto delegate = delegate_.lock()) {
        if (const int32_t code = delegate->WillAddAttachment(size, true); code != 0) return code;
    }
    return 0;
}

void Attachments::appendAdded(std::shared_ptr<MutableAttachment> row) {
    items_.push_back(makeItem(std::move(row), std::string(), count(), businessType_, true));
    if (auto listener = changeListener_.lock()) listener->OnChanged(kChangedAttachments);
}

int32_t Attachments::AddFile(const std::string& path, bool isInline) {
    if (!editable_) return kNotEditable;
    auto files = attachmentsFileManager();
    if (files && files->IsPathDir(path)) return kIsDirectory;
    const int64_t size = files ? files->GetFileSize(path) : 0;
    if (const int32_t code = admit(path, size); code != 0) return code;
    auto row = std::make_shared<MutableAttachment>();
    row->setByteLength(size);
    row->setRelativePath(zorvel::StringUtils::relativePath2Path(path, attachmentsDocumentsDirectory()));
    row->setFileNameInServer(zorvel::FileUtils::fileNameFromfilePath(path));
    row->setIsInline(isInline);
    row->setDownloadStatus(2);
    row->setLocalURL(zorvel::StringUtils::URLFromFilePath(path));
    row->setWidth(0.0);
    row->setHeight(0.0);
    row->setScanResult(0);
    if (isInline) row->setContentID(kInlinePrefix + zorvel::StringUtils::md5(path));
    appendAdded(std::move(row));
    return 0;
}

int32_t Attachments::AddAsset(const std::shared_ptr<zorvel_gen::Asset>& asset) {
    if (!editable_) return kNotEditable;
    if (!asset) return kIsDirectory;
    const std::string path = zorvel::StringUtils::FilePathFromURL(asset->localUrl());
    const int64_t size = asset->byteSize();
    if (const int32_t code = admit(path, size); code != 0) return code;
    auto row = std::make_shared<MutableAttachment>();
    row->setByteLength(size);
    row->setRelativePath(zorvel::StringUtils::relativePath2Path(path, attachmentsDocumentsDirectory()));
    row->setFileNameInServer(zorvel::FileUtils::fileNameFromfilePath(path));
    row->setIsInline(asset->isEmbedded());
    row->setDownloadStatus(2);
    row->setLocalURL(asset->localUrl());
    row->setWidth(static_cast<double>(asset->width()));
    row->setHeight(static_cast<double>(asset->height()));
    row->setScanResult(0);
    if (!asset->thumbnailPath().empty()) {
        row->setThumbnailPath(zorvel::StringUtils::relativePath2Path(asset->thumbnailPath(), attachmentsDocumentsDirectory()));
    }
    if (asset->isEmbedded()) row->setContentID(kInlinePrefix + zorvel::StringUtils::md5(path));
    appendAdded(std::move(row));
    return 0;
}

void Attachments::Remove(int32_t index) {
    if (!editable_ || index < 0 || index >= count()) return;
    for (size_t i = static_cast<size_t>(index) + 1; i < items_.size(); ++i) {
        items_[i]->setIndex(items_[i]->index() - 1);
    }
    const auto removed = items_[static_cast<size_t>(index)];
    if (auto delegate = delegate_.lock()) delegate->DidRemoveAttachment(removed->size());
    items_.erase(items_.begin() + index);
    if (auto listener = changeListener_.lock()) listener->OnChanged(kChangedAttachments);
}

void Attachments::Clear() {
    if (!editable_) return;
    // The delegate hears every size that leaves: a running total that kept
    // them would refuse later files as too large with nothing attached.
    if (auto delegate = delegate_.lock()) {
        for (const auto& item : items_) delegate->DidRemoveAttachment(item->size());
    }
    items_.clear();
}

}  // namespace wan
