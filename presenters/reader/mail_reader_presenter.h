// `wan::MailReaderPresenter`: what a reading screen shows of one mail: its
// body with the mail's content type, the sender and the To and Cc
// recipients as tokens, a short send-time text, the read flag and the
// mail's attachment list.
//
// The body comes from the local database; a mail without a body row has its
// detail loaded from the service, then its body read again. Delivery is
// driven by the attachment list: `Load` registers the reader with it and
// each report of the list for the current mail delivers the body held, or
// starts reading it. After a delivery in answer to a report the reader
// unregisters from the list.
//
// An attempt that ends without a body (the detail load failed, or the body
// is still missing after it) answers the screen with an empty body, so
// that no screen waits for ever; the next report of the list tries again.
//
// Each read takes the mail it is for on "main" and its result is dropped
// there when another mail has been loaded meanwhile, so that a quick switch
// never shows one mail's body under another.
//
// Threads: every operation is called on "main". Body reads run on the
// serial thread "mail.reader"; their results and the screen calls come on
// "main" (a body replayed by `AddInterface` on the caller's thread, one
// delivered from a list report on the thread the list reports on). Posted
// work holds the reader weakly and stops once it is gone.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ZorvelSDK-Depends/zorvel_gen/platform_thread.h"
#include "presenters/zorvel_gen/attachments_ui.h"
#include "presenters/zorvel_gen/mail_reader.h"

namespace wan {

class Account;
class AttachmentsPresenter;
class Mail;
class MailBody;
class MailModule;

class MailReaderPresenter final : public zorvel_gen::MailReader,
                                  public zorvel_gen::AttachmentsInterface,
                                  public std::enable_shared_from_this<MailReaderPresenter> {
public:
    using Tokens = std::vector<std::shared_ptr<zorvel_gen::AttendeeToken>>;
    static constexpr const char* kReaderThreadName = "mail.reader";

    explicit MailReaderPresenter(std::shared_ptr<Account> account);

    // A mail with another `itemID` than the current one drops the body, the
    // tokens and the attachment list first; a null mail is ignored.
    void Load(const std::shared_ptr<Mail>& mail) override;
    void AddInterface(const std::shared_ptr<zorvel_gen::MailReaderInterface>& ui) override;
    std::shared_ptr<zorvel_gen::AttachmentsUI> attachmentsUi() override;
    std::string body() override;
    // The same token objects on every call for one mail; kinds other than
    // To and Cc, and no mail, give none.
    Tokens recipient(int32_t kind) override;
    // A new token on every call; both texts empty without a sender (or a
    // mail).
    std::shared_ptr<zorvel_gen::AttendeeToken> sender() override;
    // Today "H:M", yesterday "Yesterday H:M", else "Y/M/D", no number padded
    // (local time, hours 0 to 23); "" without a mail.
    std::string timeDisplay() override;
    bool isRead() override;
    std::shared_ptr<zorvel_gen::MailRevokeController> mailRevokeController() override { return nullptr; }
    std::shared_ptr<zorvel_gen::PackAttachmentsContoller> packAttachmentsController() override { return nullptr; }

    // The text of `timeDisplay` for a send date (seconds since 1970) in the
    // local zone, against the local date of now.
    static std::string TimeText(int64_t sendDateSeconds);

    // zorvel_gen::AttachmentsInterface: only the list's update acts.
    void OnAttachmentsUpdate(zorvel_gen::AttachmentType type, const std::string& parentBizId) override;
    void OnUpdateAttachmentFailure(int32_t, const std::string&) override {}
    void OnAttachmentUploadProgressChanged(const std::shared_ptr<zorvel_gen::AttachmentViewModel>&, int64_t,
                                           int64_t) override {}
    void onAttachmentUploadFinished(const std::shared_ptr<zorvel_gen::AttachmentViewModel>&) override {}
    void onAttachmentUploadFailed(const std::shared_ptr<zorvel_gen::AttachmentViewModel>&,
                                  const std::shared_ptr<zorvel_gen::Error>&) override {}

private:
    void registerWithList();
    void unregisterFromList();
    // Reads the body of `mail` on "mail.reader"; `afterDetail` is the read
    // that follows a detail load.
    void readBody(const std::shared_ptr<Mail>& mail, bool afterDetail);
    void onBodyRead(const std::shared_ptr<Mail>& mail, const std::shared_ptr<MailBody>& found, bool afterDetail);
    // Ends an attempt for `mail` that found no body: the screen gets an
    // empty one, once.
    void answerNoBody(const std::shared_ptr<Mail>& mail);
    bool isCurrent(const std::shared_ptr<Mail>& mail) const;
    void deliver();

    std::shared_ptr<zorvel_gen::MailReaderInterface> ui_;
    std::shared_ptr<Mail> mail_;
    const std::shared_ptr<Account> account_;
    std::shared_ptr<MailBody> body_;
    const std::shared_ptr<AttachmentsPresenter> attachments_;
    const std::shared_ptr<MailModule> mailModule_;
    Tokens toTokens_;
    Tokens ccTokens_;
    std::shared_ptr<zorvel_gen::PlatformThread> readerThread_;
    // What the list calls back: a forwarder holding this reader weakly.
    std::shared_ptr<zorvel_gen::AttachmentsInterface> listInterface_;
};

}  // namespace wan
