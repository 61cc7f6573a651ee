// The attachment list a composition gets unless a test hands in its own: the
// attachment list presenter of the mail, with this adapter as its modify
// delegate (cleared before the adapter goes).
#include <memory>
#include <utility>

#include "presenters/attachment/attachments_presenter.h"
#include "presenters/compose/compose_attachment_list.h"
#include "src/mail_common/file/file_module.h"

namespace wan {

namespace {

// Forwards list calls to an AttachmentsPresenter and passes its modification reports on to a
// `Modified` function. The presenter receives this object as a raw pointer, so the destructor has
// to break that link.
class AttachmentsPresenterList final : public ComposeAttachmentList, public AttachmentsModifyDelegate {
public:
    // `modified_` is declared before `list_`, so it is already in place when the presenter
    // receives `this` during construction.
    AttachmentsPresenterList(const std::shared_ptr<Account>& account,
                             const std::shared_ptr<zorvel_gen::IPreviewService>& preview, Modified modified)
        : modified_(std::move(modified)),
          list_(std::make_shared<AttachmentsPresenter>(account, FileModule::GetInstance(), preview, this, false,
                                                       nullptr)) {}
    // ui() shares ownership of the list, so a screen may keep it after this adapter is destroyed;
    // without this call the list could then report to a dead object.
    ~AttachmentsPresenterList() override { list_->ClearModifyDelegate(); }

    std::shared_ptr<zorvel_gen::AttachmentsUI> ui() override { return list_; }
    // The cast checks no range: the caller must pass a number that AttachmentType defines.
    void LoadAttachments(int64_t parentId, int32_t parentType, const std::string& parentBizId, int32_t type) override {
        list_->LoadAttachments(parentId, parentType, parentBizId, static_cast<zorvel_gen::AttachmentType>(type));
    }
    void BuildBigAttachmentViewModel(const std::vector<std::shared_ptr<BigAttachment>>& records) override {
        list_->BuildBigAttachmentViewModel(records);
    }
    void SetAsCalendarMode(bool calendarMode) override { list_->SetAsCalendarMode(calendarMode); }
    std::vector<std::shared_ptr<Attachment>> GenerateDataModel() override { return list_->GenerateDataModel(); }
    std::vector<std::shared_ptr<BigAttachment>> GenerateBigAttachmentDataModel() override {
        return list_->GenerateBigAttachmentDataModel();
    }
    bool hasAttachments() override { return !list_->attachments().empty(); }
    bool hasUnfinishedBigAttachment() override { return list_->HasUnfinishedBigAttachment(); }
    bool hasChanged() override { return list_->hasChanged(); }
    void Discard() override { list_->Discard(); }
    void RebindDataModels(const std::vector<std::shared_ptr<Attachment>>& saved) override {
        list_->RebindDataModels(saved);
    }
    // Empties only the function held here. The list keeps this object as its delegate until the
    // destructor runs, and reports arriving in between end in onAttachmentsModified without
    // effect.
    void ClearModifyDelegate() override { modified_ = nullptr; }

    void onAttachmentsModified(bool added) override {
        if (modified_) modified_(added);
    }

private:
    Modified modified_;
    const std::shared_ptr<AttachmentsPresenter> list_;
};

}  // namespace

std::shared_ptr<ComposeAttachmentList> ComposeAttachmentList::MakeDefault(
    const std::shared_ptr<Account>& account, const std::shared_ptr<zorvel_gen::IPreviewService>& preview,
    Modified modified) {
    return std::make_shared<AttachmentsPresenterList>(account, preview, std::move(modified));
}

}  // namespace wan
