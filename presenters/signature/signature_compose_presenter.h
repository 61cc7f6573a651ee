// `wan::SignatureComposePresenter`: the core side of the signature editor.
// It finds the signature the user edits in the account's signature list
// (the last local one, else the first), hands its body to the editor once
// its images are in the attachment list, and stores the edited body as the
// account's local signature: the ComposeSignature row with `isLocal` 1
// (made as "Local", "local_signature" when there is none) and its
// attachment rows (parent type 2, downloaded), written in one transaction.
// Nothing is sent to the service. Every save ends, committed or not, with
// the signature loaded again (the list reloaded, the local signature taken
// as the one edited) and the editor answered once through
// `OnLoadSignature` with the body now stored, so that no editor waits for
// a save that never reports.
//
// No screen of this program makes it: the preferences' signature pane edits
// any of up to ten signatures of the mail root's collection, each kept in
// step with the service, while this presenter always writes the one local
// row, so that the pane driving it would store every signature's edit in
// that row. It is the core side for an editor of the local signature alone.
//
// Threads: the editor calls on "main"; the list's continuation runs on
// "main", the attachment list reports where it reports, the write runs on
// the user database's write queue. Continuations hold the presenter
// weakly; a write already handed over still completes.
#pragma once

#include <memory>
#include <string>

#include "presenters/zorvel_gen/attachments_ui.h"
#include "presenters/zorvel_gen/signature_compose.h"

namespace zorvel_gen {
class Signature;
class Signatures;
}  // namespace zorvel_gen

namespace wan {

class Account;
class AttachmentsPresenter;

class SignatureComposePresenter final : public zorvel_gen::SignatureComposeUI,
                                        public zorvel_gen::AttachmentsInterface,
                                        public std::enable_shared_from_this<SignatureComposePresenter> {
public:
    static constexpr const char* kSignatureBizId = "signature";
    static constexpr int32_t kSignatureParent = 2;
    static constexpr int32_t kDownloaded = 2;

    explicit SignatureComposePresenter(std::shared_ptr<Account> account);

    std::shared_ptr<zorvel_gen::AttachmentsUI> attachmentsUi() override;
    std::string signatureBody() override;
    // Replays the body at once when loading has ended.
    void AddInterface(const std::shared_ptr<zorvel_gen::SignatureComposeInterface>& ui) override;
    void LoadSignature() override;
    void UpdateSignature(const std::string& body) override;

    // zorvel_gen::AttachmentsInterface: the list's update ends loading.
    void OnAttachmentsUpdate(zorvel_gen::AttachmentType type, const std::string& parentBizId) override;
    void OnUpdateAttachmentFailure(int32_t, const std::string&) override {}
    void OnAttachmentUploadProgressChanged(const std::shared_ptr<zorvel_gen::AttachmentViewModel>&, int64_t,
                                           int64_t) override {}
    void onAttachmentUploadFinished(const std::shared_ptr<zorvel_gen::AttachmentViewModel>&) override {}
    void onAttachmentUploadFailed(const std::shared_ptr<zorvel_gen::AttachmentViewModel>&,
                                  const std::shared_ptr<zorvel_gen::Error>&) override {}

    // The account's signature list (null without a signed-in user or root).
    static std::shared_ptr<zorvel_gen::Signatures> SignaturesOf(const std::shared_ptr<Account>& account);

private:
    void onSignaturesLoaded(const std::shared_ptr<zorvel_gen::Signatures>& signatures);
    void finishLoading();

    const std::shared_ptr<Account> account_;
    std::shared_ptr<zorvel_gen::Signature> currentSignature_;
    const std::shared_ptr<AttachmentsPresenter> attachmentsPresenter_;
    std::shared_ptr<zorvel_gen::SignatureComposeInterface> ui_;
    bool loaded_ = false;
    std::shared_ptr<zorvel_gen::AttachmentsInterface> listInterface_;
};

}  // namespace wan
