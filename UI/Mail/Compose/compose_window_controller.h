// The compose window's decisions, without a widget: what the window writes
// (a new mail, a reply, a reply to all, a forward, an edited draft, a mail
// sent again, a restored unsent mail, the forward of an event), the presenter
// it owns, the initial values a caller hands in, the title, the focus, the
// load callbacks, closing; sending, saving and the local autosave
// (compose_sending.cpp); attachments (compose_attachments.cpp); and the
// bridge between toolbar, editor and page.
//
// Page answers are asynchronous, so a send and a draft save are each one
// chain of steps (commit the header, pause autosave, make the inline images
// final, gather the mentions, read the body, hand it over) under one busy
// state: a second send or save asked while a chain runs is dropped.
//
// The presenter and the attachment list reach the controller through small
// proxies that hold it weakly, so no presenter keeps a closed window alive;
// their callbacks are moved to the GUI thread by the environment's `post`.
//
// Threads: the GUI thread. Delays and timers go through the injected clock.
#pragma once

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "UI/Components/Zorvel/H5/kvm_inline_image_url_protocol.h"
#include "UI/Mail/Compose/compose_views.h"
#include "bridge/presenters/wan_mail_composer.h"
#include "bridge/records/wan_mail.h"

namespace wan {
class Account;
class CalendarEvent;
class CalendarInstance;
}  // namespace wan

namespace compose {

// Kinds of compose window.
enum ComposeKind : int64_t {
    kComposeNew = 0,
    kComposeReply = 1,
    kComposeReplyAll = 2,
    kComposeForward = 3,
    kComposeEditDraft = 4,
    kComposeForwardCalendar = 5,
};

// The title key of a kind ("mail.compose.title.default" past 0 to 4).
QString titleKeyForKind(int64_t kind);
// The kind a restored composing mail opens as: its `referType` when 0 to 4, else new.
int64_t kindForReferType(int64_t referType);

// A recipient a caller hands to the window.
struct ComposeRecipient {
    QString email;
    QString name;
    std::optional<QString> displayName;

    // None unless `email` is a valid address; else the part before "@" as
    // both name and display name.
    static std::optional<ComposeRecipient> withEmail(const QString& email);
    // One address of a list as people write them: "Ann Lee <ann@x.test>",
    // "\"Lee, Ann\" <ann@x.test>" (quotes and their backslash escapes
    // taken off) or a bare address (named as `withEmail` names it). None
    // unless the address is valid.
    static std::optional<ComposeRecipient> fromAddress(const QString& text);
};

// A comma-separated address list split at the commas outside double quotes
// and angle brackets, each part trimmed, empty parts left out.
QStringList splitAddressList(const QString& list);

// The token name of a To recipient: the display name when non-empty, else
// the name when non-empty, else the address.
QString toTokenName(const ComposeRecipient& recipient);
// The token name of a Cc or Bcc recipient: the display name when present
// (even empty), else the address.
QString ccTokenName(const ComposeRecipient& recipient);

// What a window composes, as its factory fills it in.
struct ComposeSource {
    int64_t composeAction = kComposeNew;
    WANMail referMail;
    std::shared_ptr<wan::CalendarEvent> referCalendarEvent;
    std::shared_ptr<wan::CalendarInstance> referCalendarInstance;
    WANMail restoredComposingMail;
    WANMail mailForSendAgain;
    bool forwardAttachmentsOnReply = false;
    bool automaticlySaveDraftToServer = false;
    bool enableMultiAccounts = false;

    // Initial values, taken only by windows that refer to no mail and no event.
    QString subject;
    QString body;
    bool isHtml = false;
    QList<ComposeRecipient> to;
    QList<ComposeRecipient> cc;
    QList<ComposeRecipient> bcc;

    static ComposeSource defaultSource();
    static ComposeSource forReply(const WANMail& mail, bool replyAll, bool forwardAttachments);
    static ComposeSource forForward(const WANMail& mail);
    static ComposeSource forEditDraft(const WANMail& mail);
    static ComposeSource forSendAgain(const WANMail& mail);
    // To and Cc from the mail's lists, named by the attendees (no display
    // names); Bcc, subject and body are not taken.
    static ComposeSource forSameRecipients(const WANMail& mail);
    static ComposeSource forComposingMail(const WANMail& mail);
    static ComposeSource forForwardCalendar(const std::shared_ptr<wan::CalendarEvent>& event,
                                            const std::shared_ptr<wan::CalendarInstance>& instance);

    // Whether the initial values apply: no mail replied to, forwarded or
    // edited and no event.
    bool takesInitialValues() const;
};

// Timers and the time of day.
struct ComposeClock {
    // Runs `work` once, `ms` milliseconds from now.
    std::function<void(int ms, std::function<void()> work)> after;
    // Runs `work` every `ms` milliseconds until the answered function is called.
    std::function<std::function<void()>(int ms, std::function<void()> work)> every;
    std::function<QDateTime()> now;

    // Qt timers on the calling thread and the local time.
    static ComposeClock system();
};

// What the controller reads and does beyond its views. Empty members take
// the program's own (documented at each).
struct ComposeEnvironment {
    ComposeClock clock = ComposeClock::system();
    // Moves a presenter callback to the GUI thread; empty: runs it at once
    // when called there, else queues it to the application object.
    std::function<void(std::function<void()>)> post;
    // The first account of the account module; empty: the module's.
    std::function<std::shared_ptr<wan::Account>()> firstAccount;
    // The core presenter for a source and an account (the controller
    // reaches it through `WANMailComposer`); empty: the composer's factory
    // for the kind.
    std::function<std::shared_ptr<zorvel_gen::MailComposer>(const ComposeSource&,
                                                            const std::shared_ptr<wan::Account>&)>
        makeComposer;
    // A recipient token; empty: `GenerateAttendeeToken`.
    std::function<Token(const QString& email, const QString& name)> makeToken;
    // A file or image chosen by the user as an asset (`embedded` for an
    // image put into the body); empty: a plain file asset.
    std::function<AssetPtr(const QString& path, bool embedded)> makeFileAsset;
    // A text of the "KVMLocalized" table; empty: `kvm::localized`.
    std::function<QString(const QString& key)> localize;
    // The "ShowAtMentionWarning" setting; empty: the UI setting centre's.
    std::function<bool()> showAtMentionWarning;
    std::function<void(bool)> setShowAtMentionWarning;
    // Stores Shift+Ctrl+Return as the send shortcut; empty: in the settings.
    std::function<void()> storeSendShortcut;
    // The page template of the mail compose editor; empty: the program's
    // "mail_compose.html", read once per process.
    std::function<QString()> composeTemplate;
    // The inline-image requests' registry of providers (the window serves
    // its signature's pictures while it is open); empty: none.
    std::function<void(zorvel::KVMInlineImageProvider*)> addImageProvider;
    std::function<void(zorvel::KVMInlineImageProvider*)> removeImageProvider;
    // Keeps a text under a name in the background (the content at each
    // local save, as "composing_mail"); empty: the program's temporary
    // folder (`biz::saveTmpContent`).
    std::function<void(const QString& key, const QString& content)> saveTmpContent;
};

class ComposeWindowController final : public ComposeEditorEvents,
                                      public ComposeHeaderEvents,
                                      public ComposeToolbarEvents {
public:
    static constexpr int kAutoSaveTipCheckMs = 20000;
    static constexpr int kHideTipMs = 100;
    static constexpr const char* kErrorDomain = "MailCompose";
    // A save for signing out waits this long while another save or send
    // is gathered, or while the presenter answers that another save of the
    // mail runs (`kSaveBusyCode`), at most `kSaveBusyTries` times (20 s).
    static constexpr int kBusyRetryMs = 200;
    static constexpr qint64 kSaveBusyCode = 300;
    static constexpr int kSaveBusyTries = 100;

    struct Views {
        ComposeWindowUI& window;
        ComposeHeaderUI& header;
        ComposeEditorUI& editor;
        ComposeToolbarUI& toolbar;
        ComposePrompts& prompts;
    };

    ComposeWindowController(ComposeSource source, Views views, ComposeEnvironment environment = {});
    ~ComposeWindowController() override;
    ComposeWindowController(const ComposeWindowController&) = delete;
    ComposeWindowController& operator=(const ComposeWindowController&) = delete;

    // Sets the window up, makes the presenter and takes its state.
    void windowDidLoad();
    // The window's close button: commits, then discards, saves or asks.
    // The window stays open; the controller closes it when it may.
    void requestClose();
    // The window has closed.
    void windowWillClose();

    // Actions.
    void sendButtonClick();
    void saveDocument();
    void cancelAutoSend();
    // The sender pop-up's choice: shown as its title and, when it is one
    // of the presenter's senders, the mail's sender.
    void onSelectSender(const QString& title);

    // The program is ending: what is typed since the last local save is
    // saved locally now; `done` once it is written (at once when nothing
    // changed). A save that fails never calls it: the caller waits a while
    // only.
    void saveLocallyNow(std::function<void()> done);

    // Signing out. Whether the mail holds anything its close would ask to
    // keep; `done` once (false for a closed window, or one that closes
    // before the page answers).
    void hasChangesToKeep(std::function<void(bool changed)> done);
    // Saves the mail as a draft on the service, then the window closes;
    // `done` once, when the service has answered: false when it refused or
    // could not be reached (the upload is not kept for later), when the
    // mail may not go to the service as it is (the user is told why), or
    // when the window closes before the service answered. A window already
    // closed has nothing left to keep: true.
    void saveDraftBeforeSignOut(std::function<void(bool saved)> done);

    // Open compose windows of the process.
    static int openWindowCount();
    static bool isVisible() { return openWindowCount() > 0; }

    // ---- presenter callbacks (through the proxy)
    void onAutoSaveBegin();
    void onAutoSaveSuccess();
    void onSaveDraftBegin();
    void onSaveDraftFinish(bool success);
    void onLoadBody(const std::shared_ptr<WANMailBodyContent>& content);
    void onLoadSubject(const QString& subject);
    void onLoadAttendeeTokens(const Tokens& tokens, int32_t kind);
    using ProposedSender = std::shared_ptr<WANMailProposeSender>;
    // The presenter's senders; a title chosen later with `onSelectSender`
    // hands the sender of that address to the presenter.
    void onLoadProposedSender(const QList<ProposedSender>& senders);
    // The addresses alone (nothing to hand to the presenter on a choice).
    void onLoadProposedSender(const QStringList& senders);
    void onSendableChanged(bool sendable);
    void onComposeComplete();
    void onComposeFailure(int32_t code, const QString& message);

    // ---- attachment list callbacks (through the proxy)
    void onAttachmentsUpdate(int64_t event);
    void onUpdateAttachmentFailure(int64_t type, const QString& message);
    void onAttachmentUploadProgressChanged(const WANAttachmentViewModelPtr& row, int64_t sent, int64_t total);
    void onAttachmentUploadFinished(const WANAttachmentViewModelPtr& row);
    void onAttachmentUploadFailed(const WANAttachmentViewModelPtr& row, qint64 code, const QString& error);
    // From the attachment list.
    void removeAttachments(const QList<WANAttachmentViewModelPtr>& rows);
    void retryUploadAttachment(const WANAttachmentViewModelPtr& row);
    // Names the mail after a not embedded file while the subject is empty.
    void applyAttachmentAsSubject(const AssetPtr& asset);

    // ---- ComposeEditorEvents
    QList<zorvel::KVMInlineImageSource> inlineResources() override;
    bool shouldAutoSave() override { return true; }
    void didAddFileFromWebView(const AssetPtr& asset, bool isBigAttachment) override;
    void didAddInlineAttachment(const WANAttachment& attachment, const QString& mailId) override;
    void willPickImage() override;
    void styleProperty(unsigned kind, const QVariant& value) override;
    void toggleAutoSave() override;
    void saveDraft(const QString& content, bool isFullBody) override;
    void contentDidLoaded() override { editorContentShown_ = true; }
    void atRecipientsChanged() override;

    // ---- ComposeHeaderEvents
    void onToggleAddAttachments() override { chooseAttachments(false); }
    void onToggleBigAddAttachments() override { chooseAttachments(true); }
    void subjectTextDidChange(const QString& text) override;

    // ---- ComposeToolbarEvents
    void toolbarOnToggleBold() override { views_.editor.toggleBold(); }
    void toolbarOnToggleItalic() override { views_.editor.toggleItalic(); }
    void toolbarOnToggleUnderline() override { views_.editor.toggleUnderline(); }
    void toolbarOnSetColor(const QColor& colour) override { views_.editor.setBodyTextColor(colour); }
    void toolbarOnSetBackgroundColor(const QColor& colour) override { views_.editor.setBodyBackgroundColor(colour); }
    void toolbarOnSetFontFamily(const QString& family) override { views_.editor.setBodyTextFontFamily(family); }
    void toolbarOnSetFontSize(unsigned points) override { views_.editor.setBodyTextFontSize(points); }
    void toolbarOnSetAlignment(unsigned alignment) override { views_.editor.setAlignment(alignment); }
    void toolbarOnMarkLink(const QString& address) override { views_.editor.markLink(address); }
    void toolbarOnToggleSpellCheck() override { views_.editor.checkSpell(); }
    void toolbarOnSelectListType(const QString& style) override { views_.editor.setListBullets(style); }
    void toolbarOnSelectLineHeight(double factor) override { views_.editor.setLineHeight(factor); }
    void toolbarOnInsertTable(unsigned rows, unsigned columns) override { views_.editor.insertTable(rows, columns); }
    void toolbarOnInsertImage(const QString& path) override;

    // The page's mentions, de-duplicated by address, become To recipients
    // and the mail's mentioned people.
    void addAtRecipients(const QList<AtMention>& mentions);

    // State, for the window and for tests.
    const ComposeSource& source() const { return source_; }
    int64_t composeAction() const { return source_.composeAction; }
    const std::shared_ptr<WANMailComposer>& presenter() const { return presenter_; }
    const QString& title() const { return title_; }
    bool isSavingDraft() const { return isSavingDraft_; }
    bool shouldClose() const { return shouldClose_; }
    bool automaticlySaveDraftToServer() const { return source_.automaticlySaveDraftToServer; }
    bool autoSendAfterBigAttachmentUpload() const { return autoSendAfterBigAttachmentUpload_; }
    uint64_t autoSaveCount() const { return autoSaveCount_; }
    const QString& currentContent() const { return currentContent_; }
    // Whether a body names an address of this program ("quenrak:"), which
    // no recipient can open and which tells which mail it came from.
    static bool hasLocalAddress(const QString& body);
    const Tokens& atMentionedRecipients() const { return atMentionedRecipients_; }
    // A send or a draft save is being gathered.
    bool isBusy() const { return busy_; }
    bool isClosed() const { return closed_; }
    // What the window serves of its signature's pictures.
    zorvel::KVMInlineImageProvider* imageProvider() const { return imageProvider_.get(); }

    // A pasted picture ("cid:" and its id) whose file could not be found:
    // while the body shows it, the mail is neither sent nor saved to the
    // service, and the user is told why.
    void pictureNotCarried(const QString& cid) { uncarriedPictures_.insert(cid); }

private:
    class ComposerProxy;
    class AttachmentProxy;
    void leaveImageProviders();

    QString text(const QString& key) const;
    Token makeToken(const QString& email, const QString& name) const;
    void setWindowTitleByKind();
    void registerHotKey();
    std::shared_ptr<WANMailComposer> createPresenter(const std::shared_ptr<wan::Account>& account);
    void applyInitialValues();
    std::shared_ptr<WANAttachmentsUI> attachments() const;

    // Sending and saving.
    void startSend();
    void doSendMail();
    void sendAfterMentionCheck();
    // `quiet`: the periodic save, which says nothing when it cannot save.
    void saveDraftToServer(bool quiet = false);
    // Commit, pause, make images final, gather mentions, hand the body over;
    // then `next`. Nothing when a chain already runs.
    void gatherBody(std::function<void()> next);
    void tryAutoSend();
    void showAutoSaveTip();
    void hideAutoSaveTipLater();
    void autoSaveTipChecker();
    void closeAfterCompletion();
    void decideClose(const std::optional<zorvel::KVMComposeBodyResult>& body);
    // What a close would ask to keep: a changed body or anything the
    // presenter holds changed.
    bool changesToKeep(const std::optional<zorvel::KVMComposeBodyResult>& body);
    // Answers a caller waits for. Each is given once: by its chain, or
    // false by the controller's end while the controller still owes it.
    using OwedAnswer = std::shared_ptr<std::function<void(bool)>>;
    OwedAnswer owe(std::function<void(bool)> done);
    // The answer no longer waits on this controller (the presenter gives it).
    void disown(const OwedAnswer& answer);
    static void pay(const OwedAnswer& answer, bool value);
    void saveForSignOut(const OwedAnswer& answer, int triesLeft);

    void closeNow();
    void showAlert(int64_t code, const QString& message, bool withSuggestion);

    // Attachments.
    void chooseAttachments(bool big);
    void addAssets(const QList<AssetPtr>& assets, bool big);

    // A function that runs `work` only while this controller lives.
    std::function<void()> guarded(std::function<void()> work) const;

    ComposeSource source_;
    Views views_;
    ComposeEnvironment environment_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

    std::shared_ptr<WANMailComposer> presenter_;
    std::shared_ptr<ComposerProxy> composerProxy_;
    std::shared_ptr<AttachmentProxy> attachmentProxy_;
    std::function<void()> stopTipTimer_;
    std::unique_ptr<zorvel::KVMInlineImageProvider> imageProvider_;

    QString title_;
    QString currentContent_;
    // The editor shows its first content (body, signature, quote), and has
    // handed what it shows to the presenter at least once.
    bool editorContentShown_ = false;
    bool editorDraftHanded_ = false;
    // The last body the page handed over differed from the one before.
    bool contentChanged_ = false;
    // Told at the next local save written; how many were written.
    std::vector<std::function<void()>> localSaveWaiters_;
    uint64_t localSavesWritten_ = 0;
    // The body last read for a send or a save.
    QString gatheredBody_;
    // Whether the last read of the body got an answer from the page.
    bool gatheredReadable_ = false;
    // Pasted pictures no part carries, and whether the body read last
    // still shows one of them.
    QSet<QString> uncarriedPictures_;
    bool gatheredUncarried_ = false;
    Tokens atMentionedRecipients_;
    QList<ProposedSender> proposedSenders_;
    uint64_t autoSaveCount_ = 0;
    bool isSavingDraft_ = false;
    bool shouldClose_ = false;
    bool autoSendAfterBigAttachmentUpload_ = false;
    bool isSubjectLoaded_ = false;
    bool isBodyLoaded_ = false;
    // The body the editor has was handed over with its quote still loading.
    bool quoteStillLoading_ = false;
    bool busy_ = false;
    bool loaded_ = false;
    bool closing_ = false;
    bool closed_ = false;
    std::vector<OwedAnswer> owedAnswers_;
};

// Reopens unsent mails after login: asks for the account's composing mails
// (answered later) and opens one window per mail, in the order given, until
// `maxCount` are open; `done` hears the opened windows' handles. Without any
// account nothing is asked and `done` never runs.
struct RestoreComposeHooks {
    std::function<std::shared_ptr<wan::Account>()> firstAccount;
    std::function<void(const std::shared_ptr<wan::Account>&, std::function<void(const QList<WANMail>&)>)>
        queryComposingMails;
    // Makes and shows the window of one restored mail; answers its handle.
    std::function<QObject*(const ComposeSource&)> open;
};
void restoreMailComposeIfNeeded(const std::shared_ptr<wan::Account>& account, int maxCount,
                                const RestoreComposeHooks& hooks, std::function<void(const QList<QObject*>&)> done);

// The tolerant readers of a page value: an integer (−1 for a value that is
// neither a text nor a number; a text gives its leading number), a boolean
// (false for anything else) and a text (the value's description).
int64_t safeIntegerValue(const QVariant& value);
bool safeBoolValue(const QVariant& value);
QString safeStringValue(const QVariant& value);

}  // namespace compose
