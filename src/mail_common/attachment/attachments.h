// The ordered attachments (or inline resources) of one owner: a mail in the
// reader, a draft, a compose signature, a calendar event draft.
//
// Filled from the owner's rows, from copies of another owner's rows (a
// quoted or forwarded mail) or from local files and assets the user adds;
// new and copied rows are bound to no database, and the collection never
// writes a row. The owner hears every addition and removal through its
// change listener (mask 4) and may refuse an addition through the delegate
// (a size limit). Editable collections give their items a reference back,
// through which an item's `Delete` removes it.
//
// Threads: used from one thread at a time ("main"); `LoadAttachments` reads
// on a read queue and changes the list on "main".
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "attachment.h"
#include "driver/event/listener_registry.h"
#include "src/mail_common/attachment/attachment_item.h"
#include "src/mail_common/root/recipients.h"
#include "src/mail_common/zorvel_gen/attachments.h"

namespace wan {

class Account;

class AttachmentsDelegate {
public:
    virtual ~AttachmentsDelegate() = default;
    // Named for when they are asked (before an addition, which the delegate
    // may refuse; after a removal), which "added" and "removed" would blur.
    // 0 accepts. With `checkLimit` false the delegate must accept and only
    // account for the size.
    virtual int32_t WillAddAttachment(int64_t size, bool checkLimit) = 0;
    virtual void DidRemoveAttachment(int64_t size) = 0;
};

class Attachments final : public zorvel_gen::Attachments,
                          public std::enable_shared_from_this<Attachments>,
                          public ItemCollection {
public:
    static constexpr int32_t kChangedAttachments = 4;
    static constexpr int32_t kNotEditable = 213;
    static constexpr int32_t kIsDirectory = 255;
    static constexpr int32_t kAlreadyAdded = 258;
    static constexpr const char* kInlinePrefix = "__nimbra_";

    Attachments(std::shared_ptr<Account> account, std::string parentItemId, bool editable, std::string businessType,
                std::string ownerEmail);

    void SetChangeListener(const std::weak_ptr<IChangeListener>& listener) { changeListener_ = listener; }
    void SetDelegate(const std::weak_ptr<AttachmentsDelegate>& delegate) { delegate_ = delegate; }
    void SetListenerRegistry(std::shared_ptr<ListenerRegistry> registry) { registry_ = std::move(registry); }
    // The space the owner lives in (a note's notebook): the items made
    // afterwards name it in their download addresses.
    void SetSpaceID(std::string spaceId) { spaceId_ = std::move(spaceId); }

    void LoadFromAttachments(const std::vector<std::shared_ptr<Attachment>>& rows, bool includeAll, bool inlineWanted);
    void CopyFromAttachments(const std::string& sourceItemId, const std::vector<std::shared_ptr<Attachment>>& rows,
                             bool inlineWanted, bool replaceItemId, const std::string& businessType);
    void LoadAttachments(const std::string& parentItemId, int64_t parentRid, int32_t parentType, bool isInline);
    std::vector<std::shared_ptr<Attachment>> GetAttachmentEntities() const;
    // A copy bound to no database (see the columns copied in the .cpp).
    static std::shared_ptr<MutableAttachment> CopyAttachmentRow(const Attachment& source, bool replaceItemId,
                                                                const std::string& itemId);

    std::shared_ptr<zorvel_gen::AttachmentItem> item(int32_t index) override;
    int32_t count() override { return static_cast<int32_t>(items_.size()); }
    std::shared_ptr<zorvel_gen::AttachmentItem> lastItem() override;
    int32_t AddFile(const std::string& path, bool isInline) override;
    int32_t AddAsset(const std::shared_ptr<zorvel_gen::Asset>& asset) override;
    void Remove(int32_t index) override;
    void Clear() override;
    void RemoveAt(int32_t index) override { Remove(index); }

private:
    std::shared_ptr<AttachmentItem> makeItem(std::shared_ptr<Attachment> row, const std::string& parentItemId,
                                             int32_t index, const std::string& businessType, bool backReference);
    // The delegate's answer to an addition the user asked for, or the
    // duplicate code; 0 when it may go ahead.
    int32_t admit(const std::string& path, int64_t size);
    void appendAdded(std::shared_ptr<MutableAttachment> row);
    void notify(bool inlineRows);

    const std::shared_ptr<Account> account_;
    const std::string ownerEmail_;
    std::vector<std::shared_ptr<AttachmentItem>> items_;
    std::shared_ptr<ListenerRegistry> registry_;
    std::weak_ptr<IChangeListener> changeListener_;
    std::weak_ptr<AttachmentsDelegate> delegate_;
    const std::string parentItemId_;
    const bool editable_;
    const std::string businessType_;
    std::string spaceId_;
};

}  // namespace wan
