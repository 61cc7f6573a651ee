// `wan::MailComposePresenter`: the presenter behind one compose window, from
// creation (one factory per compose mode) to sending, saving as a draft or
// discarding. It owns the composing mail (a row of the account's composing
// folder made by the mail module), the attachment list of that mail, the
// body parts the editor shows, the To, Cc and Bcc tokens, the proposed
// senders and the fields of the calendar mode. Most edits save the mail
// locally at once (the automatic save); `Send` and `Save` check it, move it
// to the account of the chosen sender when that is another signed-in
// account, write the editing state into the row and hand it to the mail
// module, after writing the encrypted local backup (ComposeBackup).
//
// Someone else's markup never reaches the editor unfiltered: quoted bodies
// pass `SanitizeMailHtml`, and the quote headers escape every text they
// insert.
//
// A presenter let go after a save with closeAfterSave (its screen closed
// after it) takes with it the row the save went on in and the backup, once
// the draft is stored, unless that save failed.
//
// Answers: `Save` calls exactly one of its failure function or its local
// completion (then its server completion or its failure function), unless
// the presenter is gone first; a save refused because another save or a send
// runs fails with 300, a save stopped by a check with the check's code, the
// save of an invitation (calendar mode) with 401, sending nothing.
//
// Threads: no lock and no thread switch. Every operation is called on the
// screen's main thread; the set-ups block it for database reads, so none of
// them may run on a database's write queue. `Discard` and the save
// continuations hand their writes to the write queue and go on on "main"
// when the write has ended, never waiting for it. Callbacks arrive on the thread that reports (the caller, the mail
// module, the signature list, the attachment list). Continuations hold the
// presenter weakly and do nothing once it is gone.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "presenters/compose/compose_attachment_list.h"
#include "presenters/compose/mail_body_content_imp.h"
#include "presenters/zorvel_gen/attendee_token.h"
#include "presenters/zorvel_gen/mail_composer.h"
#include "src/mail/draft/mail_draft.h"

namespace zorvel_gen {
class IPreviewService;
class Signatures;
}  // namespace zorvel_gen

namespace wan {

class Account;
class Folder;
class MailModule;
class MutableCalendar;
class MutableCalendarEvent;
class MutableMail;
class MutableMailBody;
class RecurrenceRule;

class MailComposePresenter final : public zorvel_gen::MailComposer,
                                   public std::enable_shared_from_this<MailComposePresenter> {
public:
    using Tokens = std::vector<std::shared_ptr<zorvel_gen::AttendeeToken>>;
    using Senders = std::vector<std::shared_ptr<zorvel_gen::MailProposeSender>>;

    static constexpr const char* kModule = "MailComposePresenter";
    // A body of this many bytes or more is too large to save or send.
    static constexpr size_t kBodySizeLimit = 0x280000;
    static constexpr int32_t kRecipientEmptyCode = 0;
    static constexpr int32_t kRecipientInvalidCode = 1;
    static constexpr int32_t kBigAttachmentUploadingCode = 3;
    static constexpr int32_t kAttachmentNotDownloadedCode = 4;
    static constexpr int32_t kBigAttachmentUnsupportedCode = 5;
    static constexpr int32_t kBodyTooLargeCode = 300;
    static constexpr int32_t kBusyCode = 300;
    static constexpr int32_t kCalendarUnavailableCode = 400;
    // A Save of an invitation, refused.
    static constexpr int32_t kInvitationNotSavedCode = 401;

    // Use the factories of zorvel_gen::MailComposer; public for make_shared.
    MailComposePresenter(std::shared_ptr<Account> account, std::shared_ptr<zorvel_gen::IPreviewService> preview);
    ~MailComposePresenter() override;

    // ---- zorvel_gen::MailComposer
    std::shared_ptr<Account> account() override { return account_; }
    std::shared_ptr<Mail> mail() override;
    std::shared_ptr<zorvel_gen::AttachmentsUI> attachmentsUi() override;
    void AddInterface(const std::shared_ptr<zorvel_gen::MailComposerInterface>& ui) override;
    void AssignComposingMail(const std::shared_ptr<Mail>& mail) override;
    void SetSubject(const std::string& subject) override;
    void SetMailBody(const std::string& body, bool isFullBody, bool isHtml) override;
    void SetMailDraft(const std::string& body, bool isFullBody) override;
    void SetSendSeparately(bool separately) override;
    void SetNeedReceipt(bool receipt) override;
    void SetIsUrgent(bool urgent) override;
    void SetTimingSend(const std::string& timing) override;
    bool GetNeedReceipt() override;
    bool GetIsUrgent() override;
    std::string GetTimingSend() override;
    void SelectSender(const std::shared_ptr<zorvel_gen::MailProposeSender>& sender) override {
        selectedSender_ = sender;
    }
    void SetUseLocalSignature(bool useLocal) override { useLocalSignature_ = useLocal; }
    void AddAttendeeTokensAsRecipients(const Tokens& tokens, int32_t kind) override;
    void RemoveAttendeeTokensFromRecipients(const Tokens& tokens, int32_t kind) override;
    void ResetAttendeeTokens(const Tokens& tokens, int32_t kind) override;
    void SetAtRecipients(const Tokens& tokens) override;
    std::vector<int32_t> AllPossibleMailSizeIfCompressEnabled() override { return {}; }
    bool HasChanged() override;
    void Send(float unused) override;
    bool isSendable() override { return checkMailValidity(false, false, false); }
    bool canSaveDraftToServer() override { return checkMailValidity(true, false, false); }
    void Save(bool closeAfterSave, Done localDone, Done serverDone, Failure failure,
              const std::shared_ptr<zorvel_gen::ProgressCallback>& progress) override;
    void SaveOrFailOffline(bool closeAfterSave, Done serverDone, Failure failure) override;
    void Discard() override;
    int64_t GetComposeId() override;
    std::shared_ptr<zorvel_gen::Signature> CurrentSignature() override { return currentSignature_; }
    void SetAsCalendar(bool asCalendar) override;
    bool GetAsCalendar() override { return asCalendar_; }
    void SetIsAllDay(bool allDay) override { isAllDay_ = allDay; }
    void SetLocation(const std::string& location) override { location_ = location; }
    void SetEventTime(int64_t start, int64_t end) override {
        startTime_ = start;
        endTime_ = end;
    }
    void SetAlarm(int64_t alarm) override { alarm_ = alarm; }
    std::shared_ptr<RecurrenceRule> GetEditableRecurrenceRule() override;
    std::vector<std::shared_ptr<Folder>> CandidateCalendarFolders() override;
    void SetCalendarFolder(const std::shared_ptr<Folder>& folder) override { calendarFolder_ = folder; }
    void FixSendError() override {}

    // The attachment list changed (also the end of a load a set-up started).
    void onAttachmentsModified(bool added);

    // ---- set-ups, run by the factories
    void SetupReplyMail(const std::shared_ptr<Mail>& mail, KVMailReferType type, bool withAttachment);
    void SetupForwardMail(const std::shared_ptr<Mail>& mail, KVMailReferType type);
    void SetupForwardCalendar(const std::shared_ptr<CalendarEvent>& event,
                              const std::shared_ptr<CalendarInstance>& instance, KVMailReferType type);
    void SetupDraftMail(const std::shared_ptr<Mail>& mail, KVMailReferType type);
    void SetupSendAgainMail(const std::shared_ptr<Mail>& mail, KVMailReferType type);
    void SetupForwardAsAttachment(const std::shared_ptr<Mail>& mail);
    void SetupSignature();

    // ---- for tests and the bridge
    const std::shared_ptr<MailBodyContentImp>& bodyContent() const { return bodyContent_; }
    const Tokens& tokens(int32_t kind) const;
    const Senders& proposedSenders() const { return proposedSenders_; }
    const std::shared_ptr<zorvel_gen::MailProposeSender>& selectedSender() const { return selectedSender_; }
    int32_t loadState() const { return loadState_; }
    bool isSaving() const { return isSaving_; }
    bool isSending() const { return isSending_; }
    const std::string& safeBoxFileName() const { return safeBoxFileName_; }
    const std::shared_ptr<MutableMail>& composingMail() const { return composingMail_; }

    // The header above a quoted mail; empty without the SDK entrance. Every
    // name, address, date and subject in it is escaped.
    static std::string BuildQuoteHeader(const std::shared_ptr<Mail>& mail);
    static std::string BuildCalendarQuoteHeader(const std::shared_ptr<CalendarEvent>& event);
    // The signature a composition gets: one marked for the mode (new mails
    // and edited drafts, else replies) that is not local, unless the local
    // one is preferred; else the local one; else the first; else none.
    static std::shared_ptr<zorvel_gen::Signature> ChooseSignature(
        const std::shared_ptr<zorvel_gen::Signatures>& signatures, KVMailReferType quoteReferType, bool useLocal);
    // A stored body made fit for the editor: line breaks become "</br>"
    // (removed for `contentType` 0), tabs go.
    static std::string NormalizeBody(std::string body, int32_t contentType);

private:
    friend class zorvel_gen::MailComposer;

    // ---- creation (mail_compose_presenter.cpp)
    void Init();
    void CopyDraftContent(const std::shared_ptr<Mail>& mail);
    // Makes a copy of `mail` the composing mail, with its quote (cleaned),
    // its stored body and its subject.
    void TakeOverMail(const std::shared_ptr<Mail>& mail);
    void LoadComposeState();
    Tokens& tokenList(int32_t kind);
    static std::shared_ptr<zorvel_gen::AttendeeToken> TokenOf(const std::shared_ptr<Attendee>& attendee);
    void LoadMailAttachments(const std::shared_ptr<Mail>& mail, int32_t type, bool withBig);

    // ---- quoting, signatures, senders (mail_compose_quote.cpp)
    void SetupBasedQuoteMail(const std::shared_ptr<Mail>& mail, KVMailReferType type);
    void ApplyStoredQuote(const std::shared_ptr<Mail>& mail, const std::string& text, bool fullBody,
                          KVMailReferType type);
    void OnQuotedBodyLoaded(const std::shared_ptr<Mail>& source, const std::shared_ptr<Mail>& loaded,
                            KVMailReferType type);
    void SetQuoteHeader(const std::shared_ptr<Mail>& mail);
    void OnSignaturesReady(const std::shared_ptr<zorvel_gen::Signatures>& signatures);
    void SetupProposeSenders();
    bool SwitchSenderAccountIfNeeded();

    // ---- editing (mail_compose_editing.cpp)
    void autoSaveDraft();
    void updateSendable();

    // ---- saving and sending (mail_compose_saving.cpp)
    bool checkMailValidity(bool isDraft, bool report, bool skipBigAttachments);
    bool checkSenderAndAttachments();
    bool hasIncompatibleAttachments();
    bool prepareForSend();
    void updateComposingMail();
    // The invitation of the calendar mode, built from the editing state.
    void updateComposingCalendar();
    // Hands the invitation to the calendar kit; the composition is
    // discarded and the window closed only once the kit reports it sent.
    // A failure leaves the composition, its backup and a fresh invitation
    // for another try and clears the busy flags.
    void sendInvitation();
    // Sets the composing mail's attachment columns from `rows` and `big`
    // and stores the rows with it.
    void storeAttachments(const std::vector<std::shared_ptr<Attachment>>& rows,
                          const std::vector<std::shared_ptr<BigAttachment>>& big);
    void writeSafeBoxBackup();
    void removeSafeBoxBackup();
    void reportFailure(int32_t code, const std::string& message);
    void save(bool closeAfterSave, Done localDone, Done serverDone, Failure failure,
              const std::shared_ptr<zorvel_gen::ProgressCallback>& progress, bool endOnNetworkError);
    void onSaveDraftToLocalSuccess();
    // Deletes the row a closing save went on in (while it is still in the
    // composing folder) and the backup; see `closingCopyRid_`.
    void dropClosingCopy();
    // Puts the server's id into the stored row on the write queue, then
    // adopts the saved draft and runs `then` on "main".
    void onSaveDraftToServerSuccess(int64_t rid, std::function<void()> then);
    void setupDraftCopy(const std::shared_ptr<Mail>& saved);
    void adoptSavedDraft(const std::shared_ptr<Mail>& saved);
    void copyDraftAttachments(const std::shared_ptr<Mail>& saved);
    static std::string attendeeNameOfToken(const std::shared_ptr<zorvel_gen::AttendeeToken>& token);
    // The JSON array text holding the quoted mail's message id, as a reply
    // of an account of protocol 1 refers to it.
    std::string referItemIDOfMessage() const;

    std::string safeBoxFileName_;
    std::shared_ptr<MutableMail> composingMail_;
    std::shared_ptr<Account> account_;
    KVMailReferType referType_ = KVMailReferTypeNew;
    std::shared_ptr<ComposeAttachmentList> attachmentsUi_;
    std::shared_ptr<MailModule> mailModule_;
    std::shared_ptr<zorvel_gen::MailComposerInterface> ui_;
    std::shared_ptr<MailBodyContentImp> bodyContent_;
    Tokens toTokens_, ccTokens_, bccTokens_;
    std::shared_ptr<zorvel_gen::Signature> currentSignature_;
    std::shared_ptr<RecurrenceRule> recurrenceRule_;
    std::shared_ptr<MutableCalendarEvent> calendarEvent_;
    std::shared_ptr<MutableCalendar> calendar_;
    std::vector<std::shared_ptr<Folder>> candidateCalendarFolders_;
    std::shared_ptr<Folder> calendarFolder_;
    std::shared_ptr<zorvel_gen::MailProposeSender> selectedSender_;
    Senders proposedSenders_;
    std::string location_;
    std::string quotedMessageID_;
    int64_t startTime_ = 0;
    int64_t endTime_ = 0;
    int64_t alarm_ = -1;
    int32_t loadState_ = 0;
    bool changed_ = false;
    bool bodyReady_ = true;
    bool assigned_ = false;
    bool replyWithAttachment_ = false;
    KVMailReferType quoteReferType_ = KVMailReferTypeNew;
    bool useLocalSignature_ = false;
    bool asCalendar_ = false;
    bool isAllDay_ = false;
    bool senderAccountSwitched_ = false;
    bool isSaving_ = false;
    bool isSending_ = false;
    bool closeAfterSave_ = false;
    // The row a save with closeAfterSave went on in once the draft was
    // stored, while that save has not failed and nothing was sent or saved
    // since (0 otherwise): the screen closes after such a save, so the row
    // holds nothing but a copy of the draft.
    uint64_t closingCopyRid_ = 0;
    std::shared_ptr<Mail> savingMail_;
    std::shared_ptr<MutableMailBody> savingMailBody_;
    std::string referItemIDOfBase_;
    // The code of the last check that failed, for the failure function of
    // a stopped `Save`.
    int32_t lastCheckFailure_ = 0;
    // What the body and attachment writes last stored for the composing
    // row, so that an edit of the subject or a flag does not write the same
    // body and attachment rows again (most edits change neither).
    struct StoredParts {
        std::weak_ptr<MutableMail> mail;
        uint64_t rid = 0;
        bool hasBody = false;
        std::string body;
        bool fullBody = false;
        bool hasAttachments = false;
        std::vector<std::string> attachments;
    };
    StoredParts stored_;
};

}  // namespace wan
