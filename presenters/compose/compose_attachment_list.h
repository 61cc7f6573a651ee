// What the compose presenter asks of the attachment list of its mail: the
// loads a set-up starts, the records for saving and sending, the state the
// checks read, and the re-binding after a draft was saved. The list tells
// the presenter of every change (also the end of a load) through the
// `Modified` function it was made with, on the thread it completes on.
//
// The list is the attachment list presenter of the mail unless a maker was
// set: tests hand in their own.
//
// Threads: the presenter's (the screen's main thread).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zorvel_gen {
class AttachmentsUI;
class IPreviewService;
}  // namespace zorvel_gen

namespace wan {

class Account;
class Attachment;
class BigAttachment;

class ComposeAttachmentList {
public:
    // `added`: rows were added by the user (false: removed, or a load ended).
    using Modified = std::function<void(bool added)>;
    using Maker = std::function<std::shared_ptr<ComposeAttachmentList>(
        const std::shared_ptr<Account>& account, const std::shared_ptr<zorvel_gen::IPreviewService>& preview,
        Modified modified)>;

    virtual ~ComposeAttachmentList() = default;

    // The list as the screen sees it (null when it has no screen side).
    virtual std::shared_ptr<zorvel_gen::AttachmentsUI> ui() = 0;
    // `parentType` 0 a mail, 2 a signature; `type` 0 inline rows only, 3 all.
    virtual void LoadAttachments(int64_t parentId, int32_t parentType, const std::string& parentBizId,
                                 int32_t type) = 0;
    virtual void BuildBigAttachmentViewModel(const std::vector<std::shared_ptr<BigAttachment>>& records) = 0;
    virtual void SetAsCalendarMode(bool calendarMode) = 0;
    // Detached records of the ordinary and inline rows, for the mail row.
    virtual std::vector<std::shared_ptr<Attachment>> GenerateDataModel() = 0;
    virtual std::vector<std::shared_ptr<BigAttachment>> GenerateBigAttachmentDataModel() = 0;
    // The list holds ordinary (not inline) rows.
    virtual bool hasAttachments() = 0;
    // A big attachment of the list is still uploading.
    virtual bool hasUnfinishedBigAttachment() = 0;
    virtual bool hasChanged() = 0;
    virtual void Discard() = 0;
    virtual void RebindDataModels(const std::vector<std::shared_ptr<Attachment>>& saved) = 0;
    // No `Modified` call after this returns.
    virtual void ClearModifyDelegate() = 0;

    // Through the maker when one is set, else `MakeDefault`.
    static std::shared_ptr<ComposeAttachmentList> Make(const std::shared_ptr<Account>& account,
                                                       const std::shared_ptr<zorvel_gen::IPreviewService>& preview,
                                                       Modified modified);
    // The attachment list presenter of the mail, told to report to `modified`.
    static std::shared_ptr<ComposeAttachmentList> MakeDefault(
        const std::shared_ptr<Account>& account, const std::shared_ptr<zorvel_gen::IPreviewService>& preview,
        Modified modified);
    // Replaces the maker (null: the default again); answers the one it
    // replaced.
    static Maker SetMaker(Maker maker);
};

}  // namespace wan
