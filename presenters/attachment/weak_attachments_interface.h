// `wan::WeakAttachmentsInterface<Owner>`: what an owner of an attachment
// list registers as the list's screen when it wants the list's reports
// itself. The list holds its screen strongly; registering the owner
// directly would make owner and list keep each other alive for as long as
// the registration lasts (for ever, when the awaited report never comes).
// This forwarder holds the owner weakly and drops reports once it is gone.
//
// Threads: reports are forwarded on the thread the list reports on.
#pragma once

#include <memory>
#include <string>

#include "presenters/zorvel_gen/attachments_ui.h"

namespace wan {

template <class Owner>
class WeakAttachmentsInterface final : public zorvel_gen::AttachmentsInterface {
public:
    explicit WeakAttachmentsInterface(std::weak_ptr<Owner> owner) : owner_(std::move(owner)) {}

    void OnAttachmentsUpdate(zorvel_gen::AttachmentType type, const std::string& parentBizId) override {
        if (auto owner = owner_.lock()) owner->OnAttachmentsUpdate(type, parentBizId);
    }
    void OnUpdateAttachmentFailure(int32_t code, const std::string& message) override {
        if (auto owner = owner_.lock()) owner->OnUpdateAttachmentFailure(code, message);
    }
    void OnAttachmentUploadProgressChanged(const std::shared_ptr<zorvel_gen::AttachmentViewModel>& row, int64_t sent,
                                           int64_t total) override {
        if (auto owner = owner_.lock()) owner->OnAttachmentUploadProgressChanged(row, sent, total);
    }
    void onAttachmentUploadFinished(const std::shared_ptr<zorvel_gen::AttachmentViewModel>& row) override {
        if (auto owner = owner_.lock()) owner->onAttachmentUploadFinished(row);
    }
    void onAttachmentUploadFailed(const std::shared_ptr<zorvel_gen::AttachmentViewModel>& row,
                                  const std::shared_ptr<zorvel_gen::Error>& error) override {
        if (auto owner = owner_.lock()) owner->onAttachmentUploadFailed(row, error);
    }

private:
    const std::weak_ptr<Owner> owner_;
};

}  // namespace wan
