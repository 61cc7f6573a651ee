/*
 * Gathers the body, inline images, attachments and header values the reader shows for one mail or
 * calendar event. Lookups of accounts, bodies, folders, attachments and recall state go through
 * one process-wide table of functions, which tests or callers can replace. A load that needs the
 * database copies its records on the GUI thread, reads on the pool, and delivers through the view
 * model's anchor back to the GUI thread, where results are stored and the receiver is answered. A
 * missing body adds a service fetch and a second read. Derived values are computed afresh on each
 * call. Sources must be installed before a view model is made, because its constructor takes the
 * account from them.
 */
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/mail_detail_view_model.h"

#include "Infrastructure/Category/kvm_localized.h"
#include <QCoreApplication>
#include <QThread>
#include <QThreadPool>

#include "Infrastructure/Category/kvm_sdk_context.h"
#include "Infrastructure/Category/nsdate_zorvel.h"
#include "bridge/foundation/deliver.h"
#include "bridge/mail/wan_mail_module.h"
#include "bridge/mail/wan_mail_revoke_controller.h"
#include "bridge/mail_common/wan_attachments.h"
#include "bridge/mail_common/wan_folder_module.h"
#include "bridge/presenters/wan_reader_services.h"
#include "bridge/records/wan_calendar.h"
#include "bridge/records/wan_folder.h"
#include "bridge/user/wan_user.h"
#include "presenters/zorvel_gen/attachments_ui.h"

namespace kvm {
namespace {

// These numbers are passed unchanged to the folder and attachment queries, so they must stay equal
// to the values the core uses for the same types.
constexpr qint32 kFolderDrafts = 3;
constexpr qint32 kFolderSent = 4;
constexpr qint32 kFolderOutbox = 7;
constexpr qint32 kParentMail = 0;
constexpr qint32 kParentEvent = 1;
constexpr qint32 kInlineKind = 0;
constexpr qint32 kOtherKind = 1;

// Each function looks up its module when called, not when the table is built, so a module that
// appears later is still found. Without its module a function answers with a neutral value: a null
// record, an empty list, -1 for a folder or 0 for the recall state.
MailDetailSources defaultSources() {
    MailDetailSources s;
    s.firstAccount = [] { return sdkContext().firstAccount(); };
    s.readMailBody = [](const WANAccount& account, const WANMail& mail) {
        auto module = WANMailModule::GetInstance();
        return module ? module->readMailBody(account, mail) : WANMailBody();
    };
    s.loadMailDetail = [](const WANMail& mail, const WANAccount& account, std::function<void(const WANMail&)> done,
                          std::function<void()> fail) {
        auto module = WANMailModule::GetInstance();
        // The caller waits for one of the two callbacks, so a missing module has to be reported as
        // a failure instead of returning silently. Here `fail` runs before this call returns.
        if (!module) {
            fail();
            return;
        }
        // The application object is the receiver, not the view model, so an answer can arrive
        // after the view model is gone; the callbacks passed in must check that themselves. The
        // error's details are dropped and only the fact of failure goes on.
        module->loadMailDetail(mail, account, QCoreApplication::instance(), std::move(done),
                               [fail](const WANError&) { fail(); });
    };
    s.queryAttachments = [](const WANAccount& account, qint64 parentId, qint32 parentType, qint32 kind) {
        auto module = WANFileModule::GetInstance();
        return module ? module->queryAttachments(account, parentId, parentType, kind) : QList<WANAttachment>();
    };
    s.inlineImageSources = [](const WANAccount& account, const QString& hostItemId, const QString& ownerEmail,
                              const QList<WANAttachment>& attachments) {
        QList<MailInlineImageSource> out;
        auto processor = WANRichBodyProcessor::GetInstance();
        if (!processor) return out;
        for (const auto& source : processor->GetInlineImageSource(account, hostItemId, ownerEmail, attachments)) {
            out.push_back({source.cid, source.src, source.download});
        }
        return out;
    };
    // An empty result is meaningful: `loadInlineAttachment` then falls back to the calendar item
    // id the view model was given.
    s.calendarItemIdOfEvent = [](const WANCalendarEvent& event) {
        const GemContext context = event.context();
        if (context.isNull() || event.calendarRID() == 0) return QString();
        const WANCalendar calendar = WANCalendar::objectWithRID(event.calendarRID(), context);
        return calendar.isNull() ? QString() : calendar.itemID();
    };
    // -1 stands for a missing module, account or folder alike. The account is asked for on each
    // call, whereas a view model keeps the one it took at creation.
    s.folderRid = [](qint32 type) -> qint64 {
        auto module = WANFolderModule::GetInstance();
        const auto account = sdkContext().firstAccount();
        if (!module || !account) return -1;
        const WANFolder folder = module->getFolderWithType(*account, type);
        return folder.isNull() ? -1 : static_cast<qint64>(folder.rid());
    };
    // When the context cannot tell whether the address is the user's own, it counts as someone
    // else's, which turns off the sent copy and recall displays.
    s.includesUserEmail = [](const QString& email) {
        return sdkContext().isOwnEmail(email).value_or(false);
    };
    s.readMailWithItemID = [](const WANAccount& account, const QString& itemId) {
        auto module = WANMailModule::GetInstance();
        return module ? module->readMailWithItemID(account, itemId) : WANMail();
    };
    s.revokeStatus = [](const QString& itemId) -> qint64 {
        auto controller = sdkContext().revokeController();
        return controller ? controller->getMailRevokeStatus(itemId) : 0;
    };
    s.revokeFailCount = [](const QString& itemId) -> qint32 {
        auto controller = sdkContext().revokeController();
        return controller ? controller->getMailRevokeFailCount(itemId) : 0;
    };
    s.runInBackground = [](std::function<void()> work) {
        QThreadPool::globalInstance()->start(std::move(work), QThread::LowestPriority);
    };
    return s;
}

// Built on first use, so the defaults exist however early a caller asks. The same object stays for
// the life of the process; installing new sources assigns into it, so references handed out
// earlier see the new functions.
MailDetailSources& installedSources() {
    static MailDetailSources sources = defaultSources();
    return sources;
}

// A variant holding anything other than an attendee gives a null attendee, so callers need only
// the one `isNull` test.
WANAttendee attendeeIn(const QVariant& value) {
    return value.canConvert<WANAttendee>() ? value.value<WANAttendee>() : WANAttendee();
}

template <class Member>
void fillFrom(Member& member, const Member& fallback) {
    if (!member) member = fallback;
}

}  // namespace

const MailDetailSources& mailDetailSources() { return installedSources(); }

// Gaps are filled from fresh defaults, not from the sources installed before. Installing only
// `folderRid` and then only `revokeStatus` therefore leaves `folderRid` at its default again.
// Passing an empty struct restores all the defaults. A member added to the struct needs its own
// line here, or leaving it empty would make its first call throw.
void setMailDetailSources(MailDetailSources sources) {
    const MailDetailSources fallback = defaultSources();
    fillFrom(sources.firstAccount, fallback.firstAccount);
    fillFrom(sources.readMailBody, fallback.readMailBody);
    fillFrom(sources.loadMailDetail, fallback.loadMailDetail);
    fillFrom(sources.queryAttachments, fallback.queryAttachments);
    fillFrom(sources.inlineImageSources, fallback.inlineImageSources);
    fillFrom(sources.calendarItemIdOfEvent, fallback.calendarItemIdOfEvent);
    fillFrom(sources.folderRid, fallback.folderRid);
    fillFrom(sources.includesUserEmail, fallback.includesUserEmail);
    fillFrom(sources.readMailWithItemID, fallback.readMailWithItemID);
    fillFrom(sources.revokeStatus, fallback.revokeStatus);
    fillFrom(sources.revokeFailCount, fallback.revokeFailCount);
    fillFrom(sources.runInBackground, fallback.runInBackground);
    installedSources() = std::move(sources);
}

// Looked up, not fixed Chinese texts: Chinese under the English interface
// would be a plainly wrong text (the Chinese tables hold those very texts).
QString revokeStateText(qint64 state, qint32 failedCount) {
    // Only state 4 uses `failedCount`. State 0, which also stands for no mail or no recall
    // controller, takes the default title along with any unlisted state.
    switch (state) {
        case 2: return localized(QStringLiteral("mail.revoke.revoking"));
        case 3: return localized(QStringLiteral("mail.revoke.success"));
        case 4: return localized(QStringLiteral("mail.revoke.partial")).arg(failedCount);
        case 5: return localized(QStringLiteral("mail.revoke.failed"));
        default: return localized(QStringLiteral("mail.revoke.title"));
    }
}

// ---- creation

MailDetailViewModel::MailDetailViewModel() : anchor_(std::make_unique<QObject>()) {
    // Read once: a later change of the first account reaches this view model only through
    // `setAccount`. It may be empty, and each load handles that case itself.
    account_ = mailDetailSources().firstAccount();
}

MailDetailViewModel::~MailDetailViewModel() = default;

// The constructor is private, so `std::make_shared` cannot reach it and `new` is used. The object
// must be owned by a shared pointer, because `loadMailBody` calls `shared_from_this`.
std::shared_ptr<MailDetailViewModel> MailDetailViewModel::viewModelWithMail(const WANMail& mail) {
    std::shared_ptr<MailDetailViewModel> made(new MailDetailViewModel);
    made->mail_ = mail;
    return made;
}

std::shared_ptr<MailDetailViewModel> MailDetailViewModel::viewModelWithCalendarEvent(const WANCalendarEvent& event) {
    std::shared_ptr<MailDetailViewModel> made(new MailDetailViewModel);
    made->calendarEvent_ = event;
    return made;
}

// The given id is a fallback for inline images, used when the event's own calendar yields no item
// id.
std::shared_ptr<MailDetailViewModel> MailDetailViewModel::viewModelWithCalendarEvent(const WANCalendarEvent& event,
                                                                                     const QString& calendarItemID) {
    auto made = viewModelWithCalendarEvent(event);
    made->calendarItemID_ = calendarItemID;
    return made;
}

// With both records set, the mail supplies the item id, the header values and the inline
// attachments, while a non-empty event body is shown in place of the mail's.
std::shared_ptr<MailDetailViewModel> MailDetailViewModel::viewModelWithMail(const WANMail& mail,
                                                                            const WANCalendarEvent& event,
                                                                            const QString& calendarItemID) {
    auto made = viewModelWithMail(mail);
    made->calendarEvent_ = event;
    made->calendarItemID_ = calendarItemID;
    return made;
}

// ---- the body

void MailDetailViewModel::loadMailBody(QObject* receiver, BodyBlock done) {
    const bool hasEvent = !calendarEvent_.isNull();
    // The event's body comes first even when a mail is present. The id is then the mail's item id,
    // or the event's row id in decimal: row 42 without a mail answers with "42".
    if (hasEvent && !calendarEvent_.body().isEmpty()) {
        if (!done) return;
        const QString id = mail_.isNull() ? QString::number(calendarEvent_.rid()) : mail_.itemID();
        done(id, calendarEvent_.body());
        return;
    }
    // An event without a mail is answered with its empty body, and so is a view model with neither
    // record. An empty string means there is nothing to show; `std::nullopt` is kept for a body
    // that could not be obtained.
    if (mail_.isNull()) {
        if (!done) return;
        if (hasEvent) done(QString::number(calendarEvent_.rid()), calendarEvent_.body());
        else done(QString(), QString());
        return;
    }
    // A body kept by an earlier read, or set through `setMailBody`, is answered without touching
    // the database.
    if (!mailBody_.isNull()) {
        if (done) done(mail_.itemID(), mailBody_.body());
        return;
    }
    const MailDetailSources& sources = mailDetailSources();
    // The mail and account are copied because `setMail` or `setAccount` may change the members
    // while the pool is reading. The copy also lets `answerBodyRead` recognise a row that belongs
    // to a mail no longer shown.
    const WANMail asked = mail_;
    const std::optional<WANAccount> account = account_;
    // Becomes null when the receiver is destroyed. It is tested only in the answers on the GUI
    // thread, never on the pool, where the receiver could vanish between test and use.
    QPointer<QObject> answerTo(receiver);
    // The read keeps the view model alive until it has answered. Its last
    // reference always moves into the GUI thread's answer, so the view model
    // (and its anchor) is never released on a pool thread.
    auto self = shared_from_this();
    const bridge::Receiver anchor(anchor_.get());
    // The read and fetch functions are copied into the closure, so sources installed meanwhile do
    // not change them for this request. `mutable` is needed for `self` to be moved on; a const
    // closure would copy it and leave a reference behind on the pool thread.
    sources.runInBackground([self = std::move(self), anchor, asked, account, answerTo, done,
                             readBody = sources.readMailBody, fetch = sources.loadMailDetail]() mutable {
        // Without an account nothing can be read, and the null row leads to the no-account answer
        // below.
        const WANMailBody row = account ? readBody(*account, asked) : WANMailBody();
        bridge::deliver(anchor, [self = std::move(self), asked, account, answerTo, done, row,
                                                   readBody, fetch]() {
            if (!row.isNull()) {
                self->answerBodyRead(asked, row, answerTo, done);
                return;
            }
            // A fetch needs an account too, so the request ends here with no body.
            if (!account) {
                if (answerTo && done) done(self->mail_.itemID(), std::nullopt);
                return;
            }
            // Not stored yet: fetch the detail, then read the stored body again
            // and answer it, so the view that asked shows the fetched body.
            // The fetch's closures are released wherever the core lets them
            // go, so they hold the view model weakly.
            std::weak_ptr<MailDetailViewModel> weak = self;
            fetch(
                asked, *account,
                [weak, account, answerTo, done, readBody](const WANMail& delivered) {
                    auto self = weak.lock();
                    if (!self) return;
                    // A null delivery still counts as a finished fetch; the body is then read for
                    // the mail currently held.
                    const WANMail fetched = delivered.isNull() ? self->mail_ : delivered;
                    const bridge::Receiver anchor(self->anchor_.get());
                    // The delivered mail does not supply the text here; the body comes from the
                    // row that can now be read, and that read belongs on the pool again. From this
                    // point the closure holds the view model strongly, moving that reference into
                    // the answer as the first read does. `account` surely has a value, as the
                    // empty case returned before the fetch.
                    mailDetailSources().runInBackground(
                        [self, anchor, fetched, account, answerTo, done, readBody]() mutable {
                            const WANMailBody again = readBody(*account, fetched);
                            bridge::deliver(anchor, [self = std::move(self), fetched, again, answerTo, done] {
                                                // The mail is replaced before the answer because
                                                // `answerBodyRead` keeps the row only if the shown
                                                // mail equals the one passed in. In the other order
                                                // a row for a changed record could be discarded.
                                                self->mail_ = fetched;
                                                self->answerBodyRead(fetched, again, answerTo, done);
                                            });
                        });
                },
                [weak, answerTo, done] {
                    auto self = weak.lock();
                    if (self && answerTo && done) done(self->mail_.itemID(), std::nullopt);
                });
        });
    });
}

// Common end of the first and the second read, on the GUI thread. The row is kept before the
// receiver is tested, so a body whose asking view has closed is still there for the next
// `loadMailBody`. A null row is answered with `std::nullopt`, a stored but empty body with an
// empty string.
void MailDetailViewModel::answerBodyRead(const WANMail& asked, const WANMailBody& row, QPointer<QObject> receiver,
                                         BodyBlock done) {
    // A row read for a mail the view model no longer shows is not kept.
    if (!row.isNull() && mail_ == asked) mailBody_ = row;
    if (!receiver || !done) return;
    if (row.isNull()) done(mail_.itemID(), std::nullopt);
    else done(mail_.itemID(), row.body());
}

// ---- attachments

void MailDetailViewModel::loadInlineAttachment(QObject* receiver, InlineBlock done) {
    QPointer<QObject> answerTo(receiver);
    std::weak_ptr<MailDetailViewModel> weak = weak_from_this();
    if (mail_.isNull() && calendarEvent_.isNull()) {
        // Even with nothing to look up the answer is delivered, not called directly, so `done`
        // does not run inside the caller's own call.
        bridge::deliver(bridge::Receiver(anchor_.get()), [answerTo, done] {
            if (answerTo && done) done({});
        });
        return;
    }
    const MailDetailSources& sources = mailDetailSources();
    const WANMail mail = mail_;
    const WANCalendarEvent event = calendarEvent_;
    const QString calendarItemID = calendarItemID_;
    const std::optional<WANAccount> account = account_;
    const bridge::Receiver anchor(anchor_.get());
    sources.runInBackground([weak, anchor, answerTo, done, mail, event, calendarItemID, account,
                             query = sources.queryAttachments, resolve = sources.inlineImageSources,
                             calendarOf = sources.calendarItemIdOfEvent] {
        QList<WANAttachment> attachments;
        QString hostItemId;
        // The mail takes precedence over the event as the parent of the attachments and as the
        // host of the images. Only the event case needs the calendar's item id, with the copied
        // `calendarItemID` as second choice.
        if (!mail.isNull()) {
            if (account) attachments = query(*account, static_cast<qint64>(mail.rid()), kParentMail, kInlineKind);
            hostItemId = mail.itemID();
        } else {
            if (account) attachments = query(*account, static_cast<qint64>(event.rid()), kParentEvent, kInlineKind);
            hostItemId = calendarOf(event);
            if (hostItemId.isEmpty()) hostItemId = calendarItemID;
        }
        const QList<MailInlineImageSource> found =
            account ? resolve(*account, hostItemId, QString(), attachments) : QList<MailInlineImageSource>();
        // The anchor is guarded by its QPointer on the GUI thread, where the
        // view model (and with it the anchor) is released.
        bridge::deliver(anchor, [weak, answerTo, done, attachments, found] {
            auto self = weak.lock();
            if (!self) return;
            // Stored before `done` runs, so the callback can already read `inlineAttachments()`,
            // and stored even when the receiver is gone.
            self->inlineAttachments_ = attachments;
            if (answerTo && done) done(found);
        });
    });
}

// With no mail, or a mail whose flag is not set, `done` is called directly and the receiver is not
// consulted. Big attachments are not looked at here.
void MailDetailViewModel::loadNoninlineAttachments(QObject* receiver, AttachmentsBlock done) {
    if (mail_.isNull() || !mail_.hasAttachment()) {
        if (done) done(mail_, {});
        return;
    }
    QPointer<QObject> answerTo(receiver);
    std::weak_ptr<MailDetailViewModel> weak = weak_from_this();
    const bridge::Receiver anchor(anchor_.get());
    const WANMail asked = mail_;
    const std::optional<WANAccount> account = account_;
    const MailDetailSources& sources = mailDetailSources();
    sources.runInBackground([weak, anchor, answerTo, done, asked, account, query = sources.queryAttachments] {
        // Spares the query when no one is left to answer. `expired` is used instead of `lock` so
        // that the pool thread never holds a reference that could turn out to be the last one. A
        // request without an account ends here with no answer.
        if (weak.expired() || !account) return;
        const QList<WANAttachment> found = query(*account, static_cast<qint64>(asked.rid()), kParentMail, kOtherKind);
        if (found.isEmpty()) return;
        bridge::deliver(anchor, [weak, answerTo, done, asked, found] {
            auto self = weak.lock();
            // `setMail` may have switched mails during the query; attachments of the earlier mail
            // must not appear under the new one.
            if (!self || !(self->mail_ == asked)) return;
            if (answerTo && done) done(asked, found);
        });
    });
}

// ---- derived values

bool MailDetailViewModel::isRead() const { return !mail_.isNull() && mail_.isRead(); }

// Wider than the mail's own flag: a mail carrying only big attachments gives true here, while
// `loadNoninlineAttachments` answers such a mail at once with an empty list.
bool MailDetailViewModel::hasAttachment() const {
    if (mail_.isNull()) return false;
    return mail_.hasAttachment() || !mail_.bigAttachList().isEmpty();
}

// The mail's send time comes first, then the event's start. With neither, the result is second 0
// of the epoch, a valid date, so callers cannot use validity to detect a missing record.
QDateTime MailDetailViewModel::mailSendDate() const {
    const qint64 seconds = !mail_.isNull() ? mail_.sendDate() : (calendarEvent_.isNull() ? 0 : calendarEvent_.startTime());
    return QDateTime::fromSecsSinceEpoch(seconds);
}

QString MailDetailViewModel::sendDate() const { return date::descriptionForMailDisplay(mailSendDate()); }

QVariantList MailDetailViewModel::toRecipients() const { return mail_.isNull() ? QVariantList() : mail_.toRecipients(); }
QVariantList MailDetailViewModel::ccRecipients() const { return mail_.isNull() ? QVariantList() : mail_.ccRecipients(); }
WANAttendee MailDetailViewModel::sender() const { return mail_.isNull() ? WANAttendee() : attendeeIn(mail_.sender()); }
WANAttendee MailDetailViewModel::from() const { return mail_.isNull() ? WANAttendee() : attendeeIn(mail_.from()); }
QString MailDetailViewModel::mailfrom() const { return mail_.isNull() ? QString() : mail_.mailfrom(); }

// Falls back to the part of the address before the "@": with the "@" at index 3, the first three
// characters are the name. An address without "@" gives an empty name, not the whole address.
QString MailDetailViewModel::senderName() const {
    const WANAttendee who = sender();
    if (who.isNull()) return QString();
    if (!who.name().isEmpty()) return who.name();
    const qsizetype at = who.email().indexOf(u'@');
    return at < 0 ? QString() : who.email().left(at);
}

// Relies on the installed lookup, so it belongs on the GUI thread, as do the methods below that
// build on it.
bool MailDetailViewModel::isSendByMe() const {
    const WANAttendee who = sender();
    return !who.isNull() && mailDetailSources().includesUserEmail(who.email());
}

// Derives the item id of the user's sent copy from the id of the mail at hand. A mail in the sent
// folder keeps its id; elsewhere a leading "2_0:" is cut, "1_0:" put in front and "0" appended, so
// "2_0:abc" and plain "abc" both become "1_0:abc0". The result is empty for a draft or another
// person's mail, and nothing is checked against the database.
QString MailDetailViewModel::sentMailID() const {
    if (mail_.isNull()) return QString();
    const MailDetailSources& sources = mailDetailSources();
    const qint64 sent = sources.folderRid(kFolderSent);
    const qint64 drafts = sources.folderRid(kFolderDrafts);
    const qint64 folder = static_cast<qint64>(mail_.folderRID());
    if (!isSendByMe() || folder == drafts) return QString();
    const QString id = mail_.itemID();
    if (folder == sent) return id;
    const QString rest = id.startsWith(QLatin1String("2_0:")) ? id.mid(4) : id;
    return QStringLiteral("1_0:") + rest + u'0';
}

// A mail already in the sent folder is returned as it is, without a read. Otherwise the derived id
// is looked up on the calling thread, and a null mail comes back for a draft, without an account,
// or when the lookup finds nothing.
WANMail MailDetailViewModel::sentMail() const {
    if (mail_.isNull() || !isSendByMe()) return WANMail();
    const MailDetailSources& sources = mailDetailSources();
    if (static_cast<qint64>(mail_.folderRID()) == sources.folderRid(kFolderSent)) return mail_;
    const QString id = sentMailID();
    if (id.isEmpty() || !account_) return WANMail();
    return sources.readMailWithItemID(*account_, id);
}

// The result is not the mail's own value: a mail content type of 0 gives 1 and any other gives 0.
// A missing mail or the presence of an event also gives 1, whatever the mail says.
qint32 MailDetailViewModel::contentType() const {
    if (mail_.isNull() || !calendarEvent_.isNull() || mail_.contentType() == 0) return 1;
    return 0;
}

// The two differ for the user's own drafts: `sentMailID` is empty there, so the sent status is
// off, while the recall test looks at the sender alone.
bool MailDetailViewModel::shouldShowSentStatus() const { return isSendByMe() && !sentMailID().isEmpty(); }
bool MailDetailViewModel::shouldShowRevokeInfo() const { return isSendByMe(); }

// The test against -1 keeps an unknown drafts folder from matching a mail whose folder id converts
// to -1. `isOutbox` follows the same rule.
bool MailDetailViewModel::isDraft() const {
    const qint64 drafts = mailDetailSources().folderRid(kFolderDrafts);
    return !mail_.isNull() && drafts != -1 && static_cast<qint64>(mail_.folderRID()) == drafts;
}

bool MailDetailViewModel::isOutbox() const {
    const qint64 outbox = mailDetailSources().folderRid(kFolderOutbox);
    return !mail_.isNull() && outbox != -1 && static_cast<qint64>(mail_.folderRID()) == outbox;
}

qint64 MailDetailViewModel::revokeStatus() const {
    return mail_.isNull() ? 0 : mailDetailSources().revokeStatus(mail_.itemID());
}

// The failure count is looked up only for state 4, the one text that shows it. Without a mail the
// state is 0, so `mail_.itemID()` is not reached on a null mail.
QString MailDetailViewModel::revokeInfoDisplayString() const {
    const qint64 state = revokeStatus();
    const qint32 failed = state == 4 ? mailDetailSources().revokeFailCount(mail_.itemID()) : 0;
    return revokeStateText(state, failed);
}

// Either part of the referred mail is enough, its body or its header.
bool MailDetailViewModel::shouldPopulateForward() const {
    return !mail_.isNull() && (!mail_.referHtmlMailBody().isEmpty() || !mail_.referHtmlHeader().isEmpty());
}

}  // namespace kvm
