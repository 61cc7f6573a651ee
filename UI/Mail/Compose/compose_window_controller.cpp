/*
 * Turns a compose source into a mail presenter, carries the presenter's reports to the window's
 * views, and settles what becomes of the mail when the window closes. `windowDidLoad` builds the
 * presenter, fills in the starting values and then attaches two proxies, which bring callbacks
 * over to the GUI thread. Work that finishes later holds a weak reference to the `alive_` flag, so
 * an answer arriving after the controller has gone is dropped. Closing runs from `requestClose`
 * through the editor's body to `decideClose`, and ends in `windowWillClose`. Free functions parse
 * addresses, read loosely typed style values and reopen unsent mails.
 */
#include "UI/Mail/Compose/compose_window_controller.h"

#include <QCoreApplication>
#include <algorithm>
#include <QFile>
#include <QLoggingCategory>
#include <QMetaObject>
#include <QPointer>
#include <QSet>
#include <QThread>
#include <QTimer>
#include <QVariantList>

#include "Infrastructure/Category/kvm_localized.h"
#include "Infrastructure/Category/nsstring_wanex.h"
#include "UI/Mail/Compose/compose_attachments.h"
#include "UI/Mail/Session/session_mail_rules.h"
#include "bridge/mail_common/wan_signatures.h"
#include "bridge/records/wan_account.h"
#include "bridge/records/wan_calendar_event.h"
#include "bridge/records/wan_calendar_instance.h"

namespace compose {

Q_LOGGING_CATEGORY(lcComposeWindow, "quenrak.compose.window")

namespace {

// Windows that have loaded and not yet closed. `windowDidLoad` adds one; either `windowWillClose`
// or the destructor takes it back, and `closed_` keeps the two from both doing so.
std::atomic<int> gOpenComposeWindows{0};

std::string utf8(const QString& s) { return s.toStdString(); }
QString qs(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

// ---------------------------------------------------------------- kinds

QString titleKeyForKind(int64_t kind) {
    // `kComposeForwardCalendar` has no case of its own here, so a forwarded event gets the default
    // title, as does an unknown kind.
    switch (kind) {
    case kComposeNew: return QStringLiteral("mail.compose.title.compose");
    case kComposeReply: return QStringLiteral("mail.compose.title.reply");
    case kComposeReplyAll: return QStringLiteral("mail.compose.title.replyall");
    case kComposeForward: return QStringLiteral("mail.compose.title.forward");
    case kComposeEditDraft: return QStringLiteral("mail.compose.title.editDraft");
    default: return QStringLiteral("mail.compose.title.default");
    }
}

// Relies on the mail kinds being consecutive numbers from `kComposeNew` to `kComposeEditDraft`. A
// stored value outside that range opens as a new mail instead of reaching `createPresenter` and
// the titles as an unknown kind.
int64_t kindForReferType(int64_t referType) {
    return referType >= kComposeNew && referType <= kComposeEditDraft ? referType : kComposeNew;
}

std::optional<ComposeRecipient> ComposeRecipient::withEmail(const QString& email) {
    if (!kvm::string::isValidEmailAddress(email)) return std::nullopt;
    const QString local = email.left(email.indexOf(QLatin1Char('@')));
    return ComposeRecipient{email, local, local};
}

std::optional<ComposeRecipient> ComposeRecipient::fromAddress(const QString& text) {
    const QString trimmed = text.trimmed();
    // The last "<" counts, so one inside the written name does not cut the address short. Text
    // without the closing bracket at its end is tried as a bare address.
    const qsizetype open = trimmed.lastIndexOf(QLatin1Char('<'));
    if (open < 0 || !trimmed.endsWith(QLatin1Char('>'))) return withEmail(trimmed);
    auto recipient = withEmail(trimmed.mid(open + 1, trimmed.size() - open - 2).trimmed());
    if (!recipient) return std::nullopt;
    QString name = trimmed.left(open).trimmed();
    // The length check keeps a name that is a single quote mark from counting as both the opening
    // and the closing quote.
    if (name.size() >= 2 && name.startsWith(QLatin1Char('"')) && name.endsWith(QLatin1Char('"'))) {
        const QString quoted = name.mid(1, name.size() - 2);
        name.clear();
        for (qsizetype i = 0; i < quoted.size(); ++i) {
            // A backslash gives way to the character after it, so an escaped quote or backslash
            // comes out plain. A backslash at the very end has nothing to escape and stays.
            if (quoted.at(i) == u'\\' && i + 1 < quoted.size()) ++i;
            name += quoted.at(i);
        }
        name = name.trimmed();
    }
    if (!name.isEmpty()) {
        recipient->name = name;
        recipient->displayName = name;
    }
    return recipient;
}

QStringList splitAddressList(const QString& list) {
    QStringList out;
    QString current;
    bool quoted = false;
    int angle = 0;
    for (qsizetype i = 0; i < list.size(); ++i) {
        const QChar c = list.at(i);
        // An escaped character is copied together with its backslash, so an escaped quote does not
        // end the quoted part, and `fromAddress` can still undo the escape later.
        if (quoted && c == u'\\' && i + 1 < list.size()) {
            current += c;
            current += list.at(++i);
            continue;
        }
        if (c == u'"') quoted = !quoted;
        if (!quoted && c == u'<') ++angle;
        // A stray ">" must not take the depth below zero: the split needs exactly 0, so later
        // commas would stop separating.
        if (!quoted && c == u'>' && angle > 0) --angle;
        if (c == u',' && !quoted && angle == 0) {
            if (!current.trimmed().isEmpty()) out << current.trimmed();
            current.clear();
            continue;
        }
        current += c;
    }
    if (!current.trimmed().isEmpty()) out << current.trimmed();
    return out;
}

// The first non-empty one of display name, name and address, in that order.
QString toTokenName(const ComposeRecipient& recipient) {
    if (recipient.displayName && !recipient.displayName->isEmpty()) return *recipient.displayName;
    if (!recipient.name.isEmpty()) return recipient.name;
    return recipient.email;
}

// Unlike `toTokenName`, this does not look at `name`, and it takes a display name that is set even
// when it is empty. A recipient with a name but no display name is therefore shown by address in
// Cc and Bcc.
QString ccTokenName(const ComposeRecipient& recipient) {
    return recipient.displayName ? *recipient.displayName : recipient.email;
}

ComposeSource ComposeSource::defaultSource() { return {}; }

ComposeSource ComposeSource::forReply(const WANMail& mail, bool replyAll, bool forwardAttachments) {
    ComposeSource s;
    s.referMail = mail;
    s.forwardAttachmentsOnReply = forwardAttachments;
    s.composeAction = replyAll ? kComposeReplyAll : kComposeReply;
    return s;
}

ComposeSource ComposeSource::forForward(const WANMail& mail) {
    ComposeSource s;
    s.referMail = mail;
    s.composeAction = kComposeForward;
    return s;
}

// The automatic-save flag makes `decideClose` save a changed draft straight away, without the
// question other mails get.
ComposeSource ComposeSource::forEditDraft(const WANMail& mail) {
    ComposeSource s;
    s.referMail = mail;
    s.automaticlySaveDraftToServer = true;
    s.composeAction = kComposeEditDraft;
    return s;
}

// Leaves `referMail` null and the compose action at its default; `createPresenter` recognises this
// source by `mailForSendAgain`.
ComposeSource ComposeSource::forSendAgain(const WANMail& mail) {
    ComposeSource s;
    s.mailForSendAgain = mail;
    return s;
}

// Copies only the To and Cc people into an otherwise default source, and a null mail gives an
// empty one. Display names stay unset, so through the token name helpers a To person shows by name
// and a Cc person by address.
ComposeSource ComposeSource::forSameRecipients(const WANMail& mail) {
    ComposeSource s;
    if (mail.isNull()) return s;
    for (const WANAttendee& a : kvm::attendeesOf(mail.toRecipients())) s.to.push_back({a.email(), a.name(), {}});
    for (const WANAttendee& a : kvm::attendeesOf(mail.ccRecipients())) s.cc.push_back({a.email(), a.name(), {}});
    return s;
}

// Brings back the kind the mail was begun as, so a restored reply gets the reply title and starts
// with the focus in the body.
ComposeSource ComposeSource::forComposingMail(const WANMail& mail) {
    ComposeSource s;
    s.restoredComposingMail = mail;
    s.composeAction = mail.isNull() ? kComposeNew : kindForReferType(mail.referType());
    return s;
}

ComposeSource ComposeSource::forForwardCalendar(const std::shared_ptr<wan::CalendarEvent>& event,
                                                const std::shared_ptr<wan::CalendarInstance>& instance) {
    ComposeSource s;
    s.referCalendarEvent = event;
    s.referCalendarInstance = instance;
    s.composeAction = kComposeForwardCalendar;
    return s;
}

// A mail or calendar reference brings its own content, so the source's own subject, body and
// recipients are not applied over it. The event and its instance count only together, as in
// `createPresenter`.
bool ComposeSource::takesInitialValues() const {
    return referMail.isNull() && !(referCalendarEvent && referCalendarInstance);
}

// Timers are tied to the application object, not to a window, so they keep running after a window
// has gone. Callers therefore wrap their work in `guarded`, and must call the function `every`
// returns to end a repeating timer.
ComposeClock ComposeClock::system() {
    ComposeClock c;
    c.after = [](int ms, std::function<void()> work) { QTimer::singleShot(ms, QCoreApplication::instance(), std::move(work)); };
    c.every = [](int ms, std::function<void()> work) -> std::function<void()> {
        auto* timer = new QTimer(QCoreApplication::instance());
        QObject::connect(timer, &QTimer::timeout, timer, std::move(work));
        timer->start(ms);
        QPointer<QTimer> held(timer);
        return [held] {
            // Deleting later lets the work stop its own timer from inside the timeout. The
            // `QPointer` makes a second stop, or one after the application has gone, do nothing.
            if (held) held->deleteLater();
        };
    };
    c.now = [] { return QDateTime::currentDateTime(); };
    return c;
}

// ---------------------------------------------------------------- proxies

// The presenter's callback object: moves each call to the GUI thread and
// drops it once the controller is gone.
class ComposeWindowController::ComposerProxy final : public zorvel_gen::MailComposerInterface {
public:
    ComposerProxy(ComposeWindowController* owner, std::weak_ptr<bool> alive,
                  std::function<void(std::function<void()>)> post)
        : owner_(owner), alive_(std::move(alive)), post_(std::move(post)) {}

    void onAutoSaveBegin() override { deliver([](auto& c) { c.onAutoSaveBegin(); }); }
    void onAutoSaveSuccess() override { deliver([](auto& c) { c.onAutoSaveSuccess(); }); }
    void onSaveDraftBegin() override { deliver([](auto& c) { c.onSaveDraftBegin(); }); }
    void onSaveDraftFinish(bool success) override { deliver([success](auto& c) { c.onSaveDraftFinish(success); }); }
    // The content is converted before it is posted, so the queued call owns what it needs and does
    // not depend on the caller's reference staying valid. The other callbacks copy their strings
    // and lists for the same reason.
    void onLoadBody(const std::shared_ptr<zorvel_gen::MailBodyContent>& content) override {
        deliver([content = WANMailBodyContent::fromCore(content)](auto& c) { c.onLoadBody(content); });
    }
    void onLoadSubject(const std::string& subject) override {
        deliver([s = qs(subject)](auto& c) { c.onLoadSubject(s); });
    }
    void onLoadAttendeeTokens(const std::vector<std::shared_ptr<zorvel_gen::AttendeeToken>>& tokens,
                              int32_t kind) override {
        deliver([tokens, kind](auto& c) { c.onLoadAttendeeTokens(tokens, kind); });
    }
    void onLoadProposedSender(const std::vector<std::shared_ptr<zorvel_gen::MailProposeSender>>& senders) override {
        deliver([senders = WANMailProposeSender::fromCore(senders)](auto& c) { c.onLoadProposedSender(senders); });
    }
    void onSendSeparatelyChanged(bool) override {}
    void onSendableChanged(bool sendable) override { deliver([sendable](auto& c) { c.onSendableChanged(sendable); }); }
    void onComposeComplete() override { deliver([](auto& c) { c.onComposeComplete(); }); }
    void onComposeFailure(int32_t code, const std::string& message) override {
        deliver([code, m = qs(message)](auto& c) { c.onComposeFailure(code, m); });
    }

private:
    template <class F>
    void deliver(F f) {
        // The owner is a plain pointer and is touched only if the flag still exists when the call
        // runs. That check belongs inside the posted call: the controller may go between the
        // posting and the running.
        auto call = [owner = owner_, alive = alive_, f = std::move(f)] {
            if (alive.lock()) f(*owner);
        };
        post_(std::move(call));
    }

    ComposeWindowController* owner_;
    std::weak_ptr<bool> alive_;
    std::function<void(std::function<void()>)> post_;
};

// The attachment list's callback object (the window is never held by it).
class ComposeWindowController::AttachmentProxy final : public zorvel_gen::AttachmentsInterface {
public:
    AttachmentProxy(ComposeWindowController* owner, std::weak_ptr<bool> alive,
                    std::function<void(std::function<void()>)> post)
        : owner_(owner), alive_(std::move(alive)), post_(std::move(post)) {}

    void OnAttachmentsUpdate(zorvel_gen::AttachmentType type, const std::string&) override {
        deliver([e = static_cast<int64_t>(type)](auto& c) { c.onAttachmentsUpdate(e); });
    }
    void OnUpdateAttachmentFailure(int32_t code, const std::string& message) override {
        deliver([code, m = qs(message)](auto& c) { c.onUpdateAttachmentFailure(code, m); });
    }
    void OnAttachmentUploadProgressChanged(const std::shared_ptr<zorvel_gen::AttachmentViewModel>& row, int64_t sent,
                                           int64_t total) override {
        deliver([row = WANAttachmentViewModel::fromCore(row), sent, total](auto& c) {
            c.onAttachmentUploadProgressChanged(row, sent, total);
        });
    }
    void onAttachmentUploadFinished(const std::shared_ptr<zorvel_gen::AttachmentViewModel>& row) override {
        deliver([row = WANAttachmentViewModel::fromCore(row)](auto& c) { c.onAttachmentUploadFinished(row); });
    }
    void onAttachmentUploadFailed(const std::shared_ptr<zorvel_gen::AttachmentViewModel>& row,
                                  const std::shared_ptr<zorvel_gen::Error>& error) override {
        // A failure reported without an error object arrives as code 0 with an empty text.
        QString text = error ? qs(error->error_msg()) : QString();
        const qint64 code = error ? error->error_code() : 0;
        deliver([row = WANAttachmentViewModel::fromCore(row), code, text](auto& c) {
            c.onAttachmentUploadFailed(row, code, text);
        });
    }

private:
    template <class F>
    void deliver(F f) {
        post_([owner = owner_, alive = alive_, f = std::move(f)] {
            if (alive.lock()) f(*owner);
        });
    }

    ComposeWindowController* owner_;
    std::weak_ptr<bool> alive_;
    std::function<void(std::function<void()>)> post_;
};

// ---------------------------------------------------------------- controller

ComposeWindowController::ComposeWindowController(ComposeSource source, Views views, ComposeEnvironment environment)
    : source_(std::move(source)), views_(views), environment_(std::move(environment)) {
    // By default, work runs at once when already on the application's thread, or when there is no
    // application to queue on; otherwise it is queued there. A callback raised on the GUI thread
    // thus re-enters the controller before the presenter's call returns, so state has to be in
    // order before calling the presenter.
    if (!environment_.post) {
        environment_.post = [](std::function<void()> work) {
            QCoreApplication* app = QCoreApplication::instance();
            if (!app || QThread::currentThread() == app->thread())
                work();
            else
                QMetaObject::invokeMethod(app, std::move(work), Qt::QueuedConnection);
        };
    }
    // Each missing clock function is filled in separately, so an environment may replace just one,
    // such as `now`, and keep the system's timers.
    if (!environment_.clock.after || !environment_.clock.every || !environment_.clock.now) {
        const ComposeClock system = ComposeClock::system();
        if (!environment_.clock.after) environment_.clock.after = system.after;
        if (!environment_.clock.every) environment_.clock.every = system.every;
        if (!environment_.clock.now) environment_.clock.now = system.now;
    }
}

ComposeWindowController::~ComposeWindowController() {
    // The flag is cleared before the owed answers are paid. It still exists while this destructor
    // runs, so a weak reference can still be locked; it is the false value that tells guarded work
    // to stay away.
    qCInfo(lcComposeWindow) << "KVMMailComposeWindowController dealloc";
    *alive_ = false;
    // What this window still owed is answered: it has nothing more to say.
    for (const OwedAnswer& answer : std::exchange(owedAnswers_, {})) pay(answer, false);
    // The views may already be gone: only the process-wide state and the
    // presenter's hold are undone here.
    if (loaded_ && !closed_) {
        // Reached only when the window is destroyed without having gone through `windowWillClose`.
        closed_ = true;
        --gOpenComposeWindows;
        if (stopTipTimer_) stopTipTimer_();
        if (presenter_) presenter_->AddInterface(nullptr);
        if (auto list = attachments()) list->AddInterface(nullptr);
    }
    // A second removal is harmless.
    leaveImageProviders();
}

int ComposeWindowController::openWindowCount() { return gOpenComposeWindows.load(); }

// Wraps work so that it does nothing once the controller is going or gone. Locking keeps only the
// flag alive, not the controller, so the work must run on the controller's own thread.
std::function<void()> ComposeWindowController::guarded(std::function<void()> work) const {
    return [alive = std::weak_ptr<bool>(alive_), work = std::move(work)] {
        if (auto a = alive.lock(); a && *a) work();
    };
}

QString ComposeWindowController::text(const QString& key) const {
    return environment_.localize ? environment_.localize(key) : kvm::localized(key);
}

// May give a null token; the callers here test the result before adding it.
Token ComposeWindowController::makeToken(const QString& email, const QString& name) const {
    if (environment_.makeToken) return environment_.makeToken(email, name);
    return zorvel_gen::AttendeeToken::GenerateAttendeeToken(utf8(email), utf8(name));
}

void ComposeWindowController::setWindowTitleByKind() {
    title_ = text(titleKeyForKind(source_.composeAction));
    views_.window.setWindowTitle(title_);
}

// Registers no key itself. It only runs the environment's hook for storing the send shortcut, if
// there is one.
void ComposeWindowController::registerHotKey() {
    if (environment_.storeSendShortcut) environment_.storeSendShortcut();
}

// Picks the presenter by what the source carries, in a fixed order: a referred mail, a calendar
// event with its instance, a restored mail, a mail to send again, and otherwise a blank one. The
// order decides when a source holds more than one. A `makeComposer` hook in the environment
// replaces the whole choice.
std::shared_ptr<WANMailComposer> ComposeWindowController::createPresenter(
    const std::shared_ptr<wan::Account>& core) {
    if (environment_.makeComposer) return WANMailComposer::fromCore(environment_.makeComposer(source_, core));
    const WANAccount account(core);
    if (!source_.referMail.isNull()) {
        const WANMail& mail = source_.referMail;
        switch (source_.composeAction) {
        case kComposeReply:
        case kComposeReplyAll:
            return WANMailComposer::CreateInstanceForReplyMail(mail, source_.composeAction == kComposeReplyAll,
                                                               source_.forwardAttachmentsOnReply, account);
        case kComposeForward: return WANMailComposer::CreateInstanceForForwardMail(mail, account);
        case kComposeEditDraft: return WANMailComposer::CreateInstanceForUpdateDraft(mail, account);
        // A referred mail with a kind that does not use it starts a blank mail.
        default: return WANMailComposer::CreateInstance(account);
        }
    }
    if (source_.referCalendarEvent && source_.referCalendarInstance)
        return WANMailComposer::CreateInstanceForForwardCalendar(WANCalendarEvent(source_.referCalendarEvent),
                                                                 WANCalendarInstance(source_.referCalendarInstance),
                                                                 account);
    if (!source_.restoredComposingMail.isNull())
        return WANMailComposer::CreateInstanceForComposingMail(source_.restoredComposingMail, account);
    if (!source_.mailForSendAgain.isNull())
        return WANMailComposer::CreateInstanceForSendAgain(source_.mailForSendAgain, account);
    return WANMailComposer::CreateInstance(account);
}

void ComposeWindowController::applyInitialValues() {
    // Restored and send-again sources pass this test too, but their factories fill in no subject,
    // body or recipients, so nothing is set over the mail's own content.
    if (!source_.takesInitialValues() || !presenter_) return;
    if (!source_.subject.isEmpty()) presenter_->SetSubject(source_.subject);
    if (!source_.body.isEmpty()) presenter_->SetMailBody(source_.body, false, source_.isHtml);
    auto tokens = [this](const QList<ComposeRecipient>& list, bool to) {
        Tokens out;
        for (const ComposeRecipient& r : list) {
            // An address for which no token could be made is left out, and the rest of the list
            // still goes in.
            if (Token t = makeToken(r.email, to ? toTokenName(r) : ccTokenName(r))) out.push_back(t);
        }
        return out;
    };
    const Tokens to = tokens(source_.to, true);
    const Tokens cc = tokens(source_.cc, false);
    const Tokens bcc = tokens(source_.bcc, false);
    if (!to.empty()) presenter_->AddAttendeeTokensAsRecipients(to, kTo);
    if (!cc.empty()) presenter_->AddAttendeeTokensAsRecipients(cc, kCc);
    if (!bcc.empty()) presenter_->AddAttendeeTokensAsRecipients(bcc, kBcc);
}

// Null while there is no presenter, as when nobody is signed in, so callers test it.
std::shared_ptr<WANAttachmentsUI> ComposeWindowController::attachments() const {
    return presenter_ ? presenter_->attachmentsUi() : nullptr;
}

void ComposeWindowController::windowDidLoad() {
    // A second call must not run: it would count the window twice and start another tip timer,
    // losing the function that stops the first.
    if (loaded_) return;
    loaded_ = true;
    ++gOpenComposeWindows;
    setWindowTitleByKind();
    registerHotKey();
    isSubjectLoaded_ = false;
    isBodyLoaded_ = false;
    quoteStillLoading_ = false;

    views_.window.setAutoSaveTipVisible(false);
    views_.editor.setEvents(this);
    views_.header.setEvents(this);
    views_.toolbar.setEvents(this);
    views_.window.setAttachmentListHidden(false);
    views_.editor.setComposeTemplate(environment_.composeTemplate ? environment_.composeTemplate() : QString());

    // Without an account there is no presenter. The window still opens, but it has nothing to
    // save, and `requestClose` closes it at once.
    const std::shared_ptr<wan::Account> account = environment_.firstAccount ? environment_.firstAccount() : nullptr;
    if (account) {
        presenter_ = createPresenter(account);
        if (presenter_) {
            // Runs before the proxy is attached, so whatever the presenter reports while it takes
            // these values does not reach the controller. From `AddInterface` on, callbacks may
            // come at any moment, which is why the load flags were reset and the views connected
            // earlier.
            applyInitialValues();
            composerProxy_ = std::make_shared<ComposerProxy>(this, alive_, environment_.post);
            presenter_->AddInterface(composerProxy_);
            if (auto list = attachments()) {
                attachmentProxy_ = std::make_shared<AttachmentProxy>(this, alive_, environment_.post);
                list->AddInterface(attachmentProxy_);
            }
        }
    }
    if (account) {
        // In a reply the recipients are already known, so typing starts in the body; other kinds
        // start in the To field.
        if (source_.composeAction == kComposeReply || source_.composeAction == kComposeReplyAll)
            views_.editor.setFocus(true);
        else
            views_.header.focusToField();
    }
    views_.header.setMailComposer(presenter_);
    views_.window.setSenderPopupHidden(!source_.enableMultiAccounts);

    autoSaveCount_ = 0;
    // The timer belongs to the clock, so the stop function kept here must be called on closing;
    // until then `guarded` covers a tick that comes too late.
    stopTipTimer_ = environment_.clock.every(kAutoSaveTipCheckMs, guarded([this] { autoSaveTipChecker(); }));
    views_.window.hideAutoSendTip();
    // The provider asks for the signature when an image is wanted, not now, so a signature changed
    // meanwhile is the one used. It gets null when the window or the presenter is gone.
    imageProvider_ = std::make_unique<SignatureImageProvider>(
        [guard = std::weak_ptr<bool>(alive_), this]() -> std::shared_ptr<zorvel_gen::Signature> {
            auto a = guard.lock();
            return a && *a && presenter_ ? presenter_->CurrentSignature().toCore() : nullptr;
        },
        environment_.post);
    if (environment_.addImageProvider) environment_.addImageProvider(imageProvider_.get());
    autoSendAfterBigAttachmentUpload_ = false;
}

void ComposeWindowController::leaveImageProviders() {
    // The environment is handed a plain pointer to a provider this controller owns, so it has to
    // be taken back before `imageProvider_` is destroyed. Both ways of ending call this.
    if (imageProvider_ && environment_.removeImageProvider) environment_.removeImageProvider(imageProvider_.get());
}

// ---- load callbacks

void ComposeWindowController::onLoadSubject(const QString& subject) {
    // Only the first subject is taken, so a later report cannot overwrite what the user has typed
    // since. An empty one counts as loaded too, and leaves the title by kind.
    if (isSubjectLoaded_) return;
    isSubjectLoaded_ = true;
    views_.header.setSubject(subject);
    if (!subject.isEmpty()) {
        title_ = subject;
        views_.window.setWindowTitle(title_);
    }
}

void ComposeWindowController::onLoadBody(const std::shared_ptr<WANMailBodyContent>& content) {
    // The body goes to the editor once; but a body whose quote was still
    // being fetched is followed by the one with the quote, which must
    // reach the editor too or the reply shows no quote.
    if (isBodyLoaded_ && !quoteStillLoading_) return;
    isBodyLoaded_ = true;
    // Decides whether one more body may follow. A body with its quote still loading sets this to
    // true, so the next one passes; that one, with its quote complete, sets it to false, and a
    // third is dropped. Null content counts as complete and loads an empty body.
    quoteStillLoading_ = content && content->isQuotedBodyLoading();
    zorvel::KVMEditorBody body;
    if (content) {
        body.body = content->body();
        body.quotedBody = content->quotedBody();
        body.quotedBodyHeader = content->quotedBodyHeader();
        body.signature = content->signature();
        body.isDraft = content->isDraft();
        body.isFullBody = content->isFullBody();
        body.isQuotedBodyLoading = content->isQuotedBodyLoading();
    }
    views_.editor.loadBody(body);
}

void ComposeWindowController::onLoadAttendeeTokens(const Tokens& tokens, int32_t kind) {
    if (kind < kTo || kind > kBcc) return;
    views_.header.setTokens(kind, tokens);
    // Put off through the clock rather than done inside the presenter's callback, and guarded
    // because the window may have gone by then.
    if (kind == kBcc) environment_.clock.after(0, guarded([this] { views_.header.showCCAndBCC(); }));
}

void ComposeWindowController::onLoadProposedSender(const QStringList& senders) {
    if (!source_.enableMultiAccounts) return;
    views_.window.setSenderItems(senders);
    for (const QString& s : senders) {
        // The title becomes the first sender without this prefix. Senders with it still appear in
        // the pop-up, and if the whole list has it the title stays as it was.
        if (!s.startsWith(QStringLiteral("pemolo-"))) {
            views_.window.setSenderTitle(s);
            return;
        }
    }
}

void ComposeWindowController::onLoadProposedSender(const QList<ProposedSender>& senders) {
    if (!source_.enableMultiAccounts) return;
    proposedSenders_.clear();
    QStringList list;
    for (const auto& sender : senders) {
        // Null senders are skipped in both lists, so the pop-up shows just the addresses
        // `onSelectSender` can find again.
        if (!sender) continue;
        proposedSenders_.push_back(sender);
        list.push_back(sender->email());
    }
    onLoadProposedSender(list);
}

void ComposeWindowController::onSelectSender(const QString& title) {
    views_.window.setSenderTitle(title);
    // The mail goes from the chosen address: the presenter switches the
    // account when it prepares the send or the save.
    if (!presenter_) return;
    // The pop-up gives back only its text, so the sender is found by an exact match with its
    // address. A title that matches none changes the label but not the presenter's sender.
    for (const auto& sender : proposedSenders_) {
        if (sender->email() == title) {
            presenter_->SelectSender(sender);
            return;
        }
    }
}

void ComposeWindowController::subjectTextDidChange(const QString& textValue) {
    // Trimming is for the title alone: "  Lunch " shows as "Lunch", while the presenter gets the
    // text as typed. A blank subject brings back the title by kind.
    const QString trimmed = textValue.trimmed();
    if (trimmed.isEmpty())
        setWindowTitleByKind();
    else {
        title_ = trimmed;
        views_.window.setWindowTitle(title_);
    }
    if (presenter_) presenter_->SetSubject(textValue);
}

// ---- closing

void ComposeWindowController::requestClose() {
    // `closing_` is set before the window is told to close, so a close request raised by that very
    // closing ends here.
    if (closed_ || closing_) return;
    if (!presenter_) {
        closeNow();
        return;
    }
    // The header is bound before the body is requested, so that `HasChanged`, asked once the body
    // arrives, can count what was typed there.
    views_.header.bindData();
    views_.editor.getPrepareSendBody(false, false, [guard = std::weak_ptr<bool>(alive_), this](const auto& body) {
        if (auto a = guard.lock(); a && *a) decideClose(body);
    });
}

bool ComposeWindowController::changesToKeep(const std::optional<zorvel::KVMComposeBodyResult>& body) {
    // A body read before the editor has measured what it loaded is changed
    // only by the user's own edits.
    const bool bodyChanged = body && ((body->isChanged && body->changedByUser) || body->isforwardedChanged);
    return bodyChanged || (presenter_ && presenter_->HasChanged());
}

void ComposeWindowController::hasChangesToKeep(std::function<void(bool changed)> done) {
    // Asks the same question as closing does, but closes and saves nothing. A window already
    // closing, or one without a presenter, answers false at once.
    if (closed_ || closing_ || !presenter_) {
        done(false);
        return;
    }
    // The answer is recorded before the editor is asked. If the window goes before the body comes
    // back, the destructor answers false, so the asker is not left waiting.
    const OwedAnswer answer = owe(std::move(done));
    views_.header.bindData();
    views_.editor.getPrepareSendBody(false, false, [guard = std::weak_ptr<bool>(alive_), this, answer](const auto& body) {
        auto a = guard.lock();
        if (!a || !*a) return;
        // Taken off the list before it is paid, so that if `done` ends the window, the destructor
        // does not find it there.
        disown(answer);
        pay(answer, !closed_ && !closing_ && changesToKeep(body));
    });
}

// The list and the editor's callback share one function object, so emptying it in `pay` is seen by
// both.
ComposeWindowController::OwedAnswer ComposeWindowController::owe(std::function<void(bool)> done) {
    auto answer = std::make_shared<std::function<void(bool)>>(std::move(done));
    owedAnswers_.push_back(answer);
    return answer;
}

void ComposeWindowController::disown(const OwedAnswer& answer) {
    owedAnswers_.erase(std::remove(owedAnswers_.begin(), owedAnswers_.end(), answer), owedAnswers_.end());
}

void ComposeWindowController::pay(const OwedAnswer& answer, bool value) {
    if (!answer || !*answer) return;
    // The function is emptied before it is called, so an answer is given once even if the call
    // leads back here. No member is touched, so the callee may destroy the controller.
    std::exchange(*answer, {})(value);
}

void ComposeWindowController::decideClose(const std::optional<zorvel::KVMComposeBodyResult>& body) {
    // The body arrives later than the request, so the window may have closed in the meantime; the
    // state is tested again.
    if (closed_ || closing_ || !presenter_) return;
    if (body && body->isChanged) qCInfo(lcComposeWindow) << "<Mail Compose> body changed";
    // Nothing worth keeping: the composing mail is thrown away and the window closes without a
    // question.
    if (!changesToKeep(body)) {
        presenter_->Discard();
        closeNow();
        return;
    }
    if (source_.automaticlySaveDraftToServer) {
        // Set before the save starts, so that a save finishing at once already finds the wish to
        // close.
        shouldClose_ = true;
        saveDraftToServer();
        return;
    }
    views_.prompts.askSaveOnClose([guard = std::weak_ptr<bool>(alive_), this](SaveOnCloseAnswer answer) {
        auto a = guard.lock();
        if (!a || !*a || closed_) return;
        switch (answer) {
        case SaveOnCloseAnswer::Save:
            shouldClose_ = true;
            saveDraftToServer();
            break;
        // Cancelling changes no state, so the window stays open and may be asked to close again.
        case SaveOnCloseAnswer::Cancel: break;
        case SaveOnCloseAnswer::Discard:
            if (presenter_) presenter_->Discard();
            closeNow();
            break;
        }
    });
}

void ComposeWindowController::closeNow() {
    if (closed_) return;
    // Set before the view is told to close, so a close event it raises does not start another
    // round of questions. If the view itself leads to `windowWillClose`, `closed_` makes the call
    // below do nothing.
    closing_ = true;
    views_.window.closeWindow();
    windowWillClose();
}

void ComposeWindowController::windowWillClose() {
    // A window that never loaded was not counted and has nothing attached, so it is left alone.
    // Setting `closed_` first makes the teardown run once.
    if (closed_ || !loaded_) return;
    closed_ = true;
    --gOpenComposeWindows;
    if (stopTipTimer_) {
        stopTipTimer_();
        stopTipTimer_ = nullptr;
    }
    views_.editor.clear();
    // The views hold a plain pointer to this controller as their listener and may outlive it, so
    // each is disconnected here, as are the presenter and the attachment list.
    views_.editor.setEvents(nullptr);
    views_.header.setEvents(nullptr);
    views_.toolbar.setEvents(nullptr);
    if (presenter_) presenter_->AddInterface(nullptr);
    if (auto list = attachments()) list->AddInterface(nullptr);
    autoSendAfterBigAttachmentUpload_ = false;
    views_.window.hideAutoSendTip();
    leaveImageProviders();
}

// ---- editor, toolbar and page bridge

void ComposeWindowController::styleProperty(unsigned kind, const QVariant& value) {
    // The editor's values arrive loosely typed, so they pass through the tolerant readers below
    // before the toolbar sees them. Unknown kinds are ignored.
    switch (kind) {
    case kStyleFontSize: views_.toolbar.updateFontSize(safeIntegerValue(value)); break;
    case kStyleFontFamily: views_.toolbar.updateFontFamily(safeStringValue(value)); break;
    case kStyleBold: views_.toolbar.updateBold(safeBoolValue(value)); break;
    case kStyleItalic: views_.toolbar.updateItalic(safeBoolValue(value)); break;
    case kStyleUnderline: views_.toolbar.updateUnderLine(safeBoolValue(value)); break;
    case kStyleForeColor: views_.toolbar.updateForegroundColor(safeStringValue(value)); break;
    default: break;
    }
}

void ComposeWindowController::addAtRecipients(const QList<AtMention>& mentions) {
    Tokens tokens;
    QSet<QString> taken;
    for (const AtMention& m : mentions) {
        // Mentions without an address or a name are skipped, and of several with the same address
        // the first wins. The comparison is exact, so addresses that differ in letter case count
        // as two.
        if (m.email.isEmpty() || m.displayName.isEmpty() || taken.contains(m.email)) continue;
        taken.insert(m.email);
        if (Token t = makeToken(m.email, m.displayName)) tokens.push_back(t);
    }
    atMentionedRecipients_ = tokens;
    if (!presenter_) return;
    if (!tokens.empty()) presenter_->AddAttendeeTokensAsRecipients(tokens, kTo);
    // Set even when the list is empty, so removing the last mention clears the presenter's record.
    // People added to To by earlier mentions are not taken out here.
    presenter_->SetAtRecipients(tokens);
}

void ComposeWindowController::atRecipientsChanged() { views_.window.setSendEnabled(true); }

void ComposeWindowController::willPickImage() {
    views_.prompts.chooseImage([guard = std::weak_ptr<bool>(alive_), this](const QString& path) {
        auto a = guard.lock();
        // An empty path means no picture was chosen.
        if (!a || !*a || path.isEmpty()) return;
        toolbarOnInsertImage(path);
    });
}

// ---- tolerant readers

int64_t safeIntegerValue(const QVariant& value) {
    // Numbers are truncated towards zero, so 14.9 gives 14. Text gives its leading number, or 0
    // when it has none or the number is too large. Other types, an invalid value among them, give
    // -1, which sets "no number" apart from a real 0.
    switch (value.typeId()) {
    case QMetaType::Bool: return value.toBool() ? 1 : 0;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort: return value.toLongLong();
    case QMetaType::Double:
    case QMetaType::Float: return static_cast<int64_t>(value.toDouble());
    case QMetaType::QString: {
        // The leading number, as a text reader takes it ("14px" is 14).
        const QString s = value.toString().trimmed();
        int i = 0;
        if (i < s.size() && (s[i] == QLatin1Char('-') || s[i] == QLatin1Char('+'))) ++i;
        while (i < s.size() && s[i].isDigit()) ++i;
        bool ok = false;
        // For "14px" the scan stops at index 2 and "14" is converted. For "bold" it stops at 0,
        // the empty text fails to convert, and the result is 0.
        const qint64 n = s.left(i).toLongLong(&ok);
        return ok ? n : 0;
    }
    default: return -1;
    }
}

bool safeBoolValue(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::Bool: return value.toBool();
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double: return value.toDouble() != 0.0;
    case QMetaType::QString: {
        const QString s = value.toString().trimmed();
        if (s.isEmpty()) return false;
        const QChar c = s[0];
        // Text is true when it starts with Y or T in either case, or has a leading number other
        // than zero: "true" and "2" are true, while "0", "false" and "on" are not.
        if (c == QLatin1Char('Y') || c == QLatin1Char('y') || c == QLatin1Char('T') || c == QLatin1Char('t'))
            return true;
        return safeIntegerValue(value) != 0;
    }
    default: return false;
    }
}

QString safeStringValue(const QVariant& value) {
    if (value.typeId() == QMetaType::QString) return value.toString();
    // An invalid value becomes this visible text, while a valid but empty string stays empty, so
    // the two can be told apart.
    if (!value.isValid()) return QStringLiteral("(null)");
    return value.toString();
}

// ---- restoring

void restoreMailComposeIfNeeded(const std::shared_ptr<wan::Account>& given, int maxCount,
                                const RestoreComposeHooks& hooks, std::function<void(const QList<QObject*>&)> done) {
    std::shared_ptr<wan::Account> account = given;
    if (!account && hooks.firstAccount) account = hooks.firstAccount();
    // `done` is not called on this path: without an account or a way to ask for mails, nothing is
    // reported.
    if (!account || !hooks.queryComposingMails) return;
    // `open` is copied and `done` moved into the callback, because the mails may arrive after the
    // caller's `hooks` are gone.
    hooks.queryComposingMails(account, [maxCount, open = hooks.open, done = std::move(done)](const QList<WANMail>& mails) {
        QList<QObject*> opened;
        for (const WANMail& mail : mails) {
            // Counts windows that really opened, not mails tried. With a limit of 2 and three
            // mails, if the first yields no window, the second and third still open.
            if (opened.size() >= maxCount) break;
            if (!open) break;
            if (QObject* window = open(ComposeSource::forComposingMail(mail))) opened.push_back(window);
        }
        // Also called with an empty list, for instance when the folder holds no mails or the limit
        // is 0.
        if (done) done(opened);
    });
}

}  // namespace compose
