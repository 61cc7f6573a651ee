#include "bridge/mail/wan_mail_module.h"

#include <set>
#include <unordered_set>

#include "account.h"
#include "attachment.h"
#include "attendee.h"
#include "bridge/foundation/class_registry.h"
#include "calendar.h"
#include "calendar_event.h"
#include "compose_signature.h"
#include "account_config.h"
#include "bridge/foundation/border.h"
#include "bridge/foundation/guard.h"
#include "bridge/foundation/proxy_cache.h"
#include "driver/zorvel_gen/i_cancel.h"
#include "folder.h"
#include "mail.h"
#include "mail_body.h"
#include "mail_receiver.h"
#include "session.h"
#include "src/mail/module/mail_module.h"
#include "tag.h"

namespace bridge::mail {
namespace {

using wan::MailRows;
using wan::SessionRows;
using FolderRows = std::vector<std::shared_ptr<wan::Folder>>;

bridge::ProxyCache<WANMailModule, wan::MailModule>& mailModuleProxies() {
    static auto* const instance = new bridge::ProxyCache<WANMailModule, wan::MailModule>;
    return *instance;
}

// Sets of rows: one entry per core row object, nulls left out.
template <class Row, class Wrapper>
std::vector<std::shared_ptr<Row>> rowSet(const QList<Wrapper>& wrappers) {
    std::vector<std::shared_ptr<Row>> out;
    std::unordered_set<const Row*> seen;
    for (const Wrapper& wrapper : wrappers) {
        const auto& row = wrapper.toCore();
        if (row && seen.insert(row.get()).second) out.push_back(row);
    }
    return out;
}

// Sequences keep order and repeats; nulls are left out.
template <class Row, class Wrapper>
std::vector<std::shared_ptr<Row>> rowSequence(const QList<Wrapper>& wrappers) {
    std::vector<std::shared_ptr<Row>> out;
    out.reserve(static_cast<size_t>(wrappers.size()));
    for (const Wrapper& wrapper : wrappers) {
        if (wrapper.toCore()) out.push_back(wrapper.toCore());
    }
    return out;
}

std::set<std::string> textSet(const QStringList& texts) {
    std::set<std::string> out;
    for (const QString& text : texts) out.insert(bridge::toStd(text));
    return out;
}

std::unordered_map<std::string, std::string> textMap(const QVariantMap& values) {
    std::unordered_map<std::string, std::string> out;
    for (const auto& [key, value] : bridge::toStdStringMap(values)) out[key] = value;
    return out;
}

// Whether every row argument is there.
template <class... Wrappers>
bool rowsPresent(const Wrappers&... wrappers) {
    return (!wrappers.isNull() && ...);
}

// Runs an asynchronous operation: with a missing row argument the failure
// is answered at once and the core is not called; a throw is answered as
// the failure.
template <class Call>
void runMailOp(const char* operation, QObject* receiver, const ErrorBlock& failBlock, bool valid, Call&& call) {
    auto reply = bridge::mail::Reply::to(receiver);
    if (!valid) {
        fail(reply, failBlock, invalidArgument());
        return;
    }
    bridge::guardedAsync(
        operation, [&] { call(reply); }, [&](const WANError& error) { fail(reply, failBlock, error); });
}

template <class Call>
std::shared_ptr<WANICancel> runMailOpCancel(const char* operation, QObject* receiver, const ErrorBlock& failBlock,
                                      bool valid, Call&& call) {
    std::shared_ptr<WANICancel> handle;
    runMailOp(operation, receiver, failBlock, valid,
        [&](const ReplyPtr& reply) { handle = WANICancel::fromCore(call(reply)); });
    return handle;
}

// Progress of a transfer: partial answers until the operation's end.
class BytesProgress final : public zorvel_gen::ProgressCallback {
public:
    BytesProgress(ReplyPtr reply, WANMailModule::BytesBlock block) : reply_(std::move(reply)), block_(std::move(block)) {}
    void call(int64_t current, int64_t total) override {
        reply_->partial([block = block_, current, total] { block(current, total); });
    }

private:
    const ReplyPtr reply_;
    const WANMailModule::BytesBlock block_;
};

std::shared_ptr<zorvel_gen::ProgressCallback> progressOf(const ReplyPtr& reply, WANMailModule::BytesBlock block) {
    if (!block) return nullptr;
    return std::make_shared<BytesProgress>(reply, std::move(block));
}

class TextsAnswer final : public zorvel_gen::StringListCallback {
public:
    TextsAnswer(ReplyPtr reply, WANMailModule::TextsBlock block) : reply_(std::move(reply)), block_(std::move(block)) {}
    void call(const std::vector<std::string>& values) override {
        reply_->answer([block = block_, texts = bridge::toQStringList(values)] {
            if (block) block(texts);
        });
    }

private:
    const ReplyPtr reply_;
    const WANMailModule::TextsBlock block_;
};

class TextAnswer final : public zorvel_gen::MailModuleCallback {
public:
    TextAnswer(ReplyPtr reply, WANMailModule::TextBlock block) : reply_(std::move(reply)), block_(std::move(block)) {}
    void call(const std::string& text) override {
        reply_->answer([block = block_, text = bridge::toQString(text)] {
            if (block) block(text);
        });
    }

private:
    const ReplyPtr reply_;
    const WANMailModule::TextBlock block_;
};

class CountAnswer final : public zorvel_gen::MailCountCallback {
public:
    CountAnswer(ReplyPtr reply, WANMailModule::CountBlock block) : reply_(std::move(reply)), block_(std::move(block)) {}
    void call(int64_t count) override {
        reply_->answer([block = block_, count] {
            if (block) block(count);
        });
    }

private:
    const ReplyPtr reply_;
    const WANMailModule::CountBlock block_;
};

template <class Model, class Core>
std::unique_ptr<Model> mailListOf(const char* operation, bool valid, Core&& make) {
    if (!valid) return nullptr;
    auto core = bridge::guarded(operation, std::forward<Core>(make));
    // The model pages as the core list was started: without its window a
    // list longer than one window could never show its later rows.
    const qint64 window = core ? core->engine()->windowSize() : -1;
    return Model::fromCore(std::move(core), window);
}

}  // namespace
}  // namespace bridge::mail

using bridge::toQString;
using bridge::toStd;
using bridge::mail::Answer;
using bridge::mail::ReplyPtr;

// The core-side proxy of one listener: the listener is held weakly and hears
// each report on the GUI thread while it lives.
class WANMailModule::ListenerProxy final : public zorvel_gen::MailSendStatusListener {
public:
    // Made on the GUI thread, where the listener lives: both guards are
    // taken there, and the core's threads only copy them.
    explicit ListenerProxy(WANMailSendStatusListener* listener) : listener_(listener), receiver_(listener) {}
    void onMailSendProgressUpdate(const std::string& mailId, int64_t current, int64_t total, int32_t index,
                                  int32_t waitings) override {
        tell([id = toQString(mailId), current, total, index, waitings](WANMailSendStatusListener& listener) {
            listener.onMailSendProgressUpdate(id, current, total, index, waitings);
        });
    }
    void onMailSendComplete(const std::string& mailId, bool isDraft, int32_t index, int32_t waitings) override {
        tell([id = toQString(mailId), isDraft, index, waitings](WANMailSendStatusListener& listener) {
            listener.onMailSendComplete(id, isDraft, index, waitings);
        });
    }
    void onMailSendFailure(const std::string& mailId, bool isDraft, int32_t index, int32_t waitings) override {
        tell([id = toQString(mailId), isDraft, index, waitings](WANMailSendStatusListener& listener) {
            listener.onMailSendFailure(id, isDraft, index, waitings);
        });
    }
    void onMailSendStateChange(const std::string& mailId, int32_t step, int32_t errorCode) override {
        tell([id = toQString(mailId), step, errorCode](WANMailSendStatusListener& listener) {
            listener.onMailSendStateChange(id, static_cast<qint64>(step), errorCode);
        });
    }

private:
    template <class Tell>
    void tell(Tell&& what) {
        bridge::deliver(receiver_, [listener = listener_, what = std::forward<Tell>(what)] {
            if (listener) what(*listener);
        });
    }

    const QPointer<WANMailSendStatusListener> listener_;
    const bridge::Receiver receiver_;
};

const QStringList& WANMailModule::operationNames() {
    static const QStringList names{
        "addSendStatusListener", "removeAllSendStatusListeners", "refreshMails", "refreshSessionsForFolder",
        "loadMoreSessionsForFolder", "changeSessionReadStatus", "changeSessionFlagStatus",
        "changeSessionsReadStatus", "changeSessionsFlagStatus", "moveSessions", "deleteSessions", "setSessionsTop",
        "refreshMailsForSessions", "loadMoreMailsForSession", "refreshMailForFolders", "refreshMailForTag",
        "loadMoreMailForFolders", "loadMoreMailsWithAttachment", "loadMoreTagMailsWithAttachment",
        "loadMoreUnreadMails", "loadMoreUnreadTagMails", "loadMoreMailsForTag", "sendMail", "resendMail", "saveDraft",
        "saveEmlAsTempFile", "passThroughAjaxRequest", "loadMailDetail", "loadMailDetailWithMailID",
        "loadMailCounts", "cancelMailSend", "changeReadStatus", "changeFlagStatus", "changeMailTags",
        "changeSessionTags", "markAllMailInFolderAsRead", "markAllMailWithTagAsRead", "deleteMails", "ignoreReceipt",
        "sendReceipt", "refreshSentStatus", "refreshMailReceiverList", "refreshMailListReceiverStatus",
        "reportMailAsSpam", "scanAttachment", "moveMails", "batchUpdateMails", "importAttachmentEML",
        "importFileEML", "moveAllMails", "reportMail", "searchMails", "searchMailsBetweenWith", "searchChatMails",
        "searchSessions", "searchAttendees", "searchEmails",
        // local reads, models, tags and settings
        "createMail", "createMailWithBodyRid", "createOrUpdateMailBody", "queryComposingMails", "readMailBody",
        "readSession", "readMailWithItemID", "readmailWithBizKey", "readMailCountsInFolder", "readTag",
        "readAttachment", "addAttachments", "refreshTags", "createTag", "getAllTags", "updateTag", "removeTag",
        "getTagWithTagValue", "getTagProxyModel",
        "sessionSQLModel", "bizSessionSQLModel", "mailSQLModel", "mailSQLModelWithMail", "mailSQLModelWithFolder",
        "unreadMailSQLModelWithFolder", "attachmentMailSQLModelWithFolder", "mailReceiverSQLModel",
        "mailSQLModelWithMails", "sessionSQLModelWithSessions", "unreadMailSQLModelForTag",
        "attachmentMailSQLModelForTag", "sessionSQLModelForTag", "mailSQLModelForTag", "sessionsInFolder",
        "mailsInFolder", "unreadSessionsInFolder", "allMailsInFolder", "mailsInSession", "folderIdsOfSessions",
        "updateSessionVisitDate", "isSessionInFolder", "localDeleteMails", "updateCalendarSession",
        "updateCalendarMail", "parseResponseStatus", "parseMailCalendar", "parseCalendar", "readSignature",
        "updateSignature", "refreshSignatures", "getSignatures", "getSignaturesById", "crawlMails",
        "isCrawlerRunning", "setPushPolicy", "setFolderPushEnable", "asyncSetFolderPushEnable", "refreshPushSetting",
        "getPushSetting", "updatePushSetting", "setFavoriteObject",
        "removeFavoriteObject", "saveSearchCondition", "exportMail", "loadAntiSpamList", "addAntiSpamList",
        "addAntiSpamListForBatch", "delAntiSpamList", "delAntiSpamListForBatch", "listSafeBox", "clearSafeBox",
    };
    return names;
}

std::shared_ptr<WANMailModule> WANMailModule::GetInstance() {
    return fromCore(bridge::guarded("GetInstance", [] { return wan::MailModule::GetInstance(); }));
}

std::shared_ptr<WANMailModule> WANMailModule::fromCore(const std::shared_ptr<wan::MailModule>& core) {
    return bridge::mail::mailModuleProxies().get(
        core, [](const std::shared_ptr<wan::MailModule>& c) { return std::make_shared<WANMailModule>(c); });
}

WANMailModule::WANMailModule(std::shared_ptr<wan::MailModule> core) : core_(std::move(core)) {}
WANMailModule::~WANMailModule() = default;

// ---- send-status listeners

namespace {

// The listeners the bridge has put in the module's list, in order; the
// module is process-wide, and so is this book. GUI thread only.
struct ListenerBook {
    std::vector<QPointer<WANMailSendStatusListener>> listeners;
    std::vector<std::shared_ptr<zorvel_gen::MailSendStatusListener>> proxies;
};
ListenerBook& listenerBook() {
    static auto* const book = new ListenerBook;
    return *book;
}

}  // namespace

void WANMailModule::addSendStatusListener(WANMailSendStatusListener* listener) {
    bridge::guardedVoid("addSendStatusListener", [&] {
        auto& book = listenerBook();
        std::shared_ptr<zorvel_gen::MailSendStatusListener> proxy;
        for (size_t i = 0; i < book.listeners.size(); ++i) {
            if (book.listeners[i] == listener) proxy = book.proxies[i];
        }
        if (!proxy && listener) proxy = std::make_shared<ListenerProxy>(listener);
        book.listeners.emplace_back(listener);
        book.proxies.push_back(proxy);
        core_->addSendStatusListener(proxy);
        forgetWhenDeleted(listener);
    });
}

void WANMailModule::forgetWhenDeleted(WANMailSendStatusListener* listener) {
    if (!listener) return;
    std::weak_ptr<wan::MailModule> weakCore = wan::MailModule::GetInstance();
    QObject::connect(listener, &QObject::destroyed, [weakCore] {
        auto& current = listenerBook();
        ListenerBook kept;
        for (size_t i = 0; i < current.listeners.size(); ++i) {
            // A null entry (added as null) stays; a deleted listener goes.
            if (current.listeners[i] || !current.proxies[i]) {
                kept.listeners.push_back(current.listeners[i]);
                kept.proxies.push_back(current.proxies[i]);
            }
        }
        current = std::move(kept);
        auto core = weakCore.lock();
        if (!core) return;
        core->removeAllSendStatusListeners();
        for (const auto& proxy : current.proxies) core->addSendStatusListener(proxy);
    });
}

std::shared_ptr<zorvel_gen::MailSendStatusListener> WANMailModule::soleSendStatusListener(
    WANMailSendStatusListener* listener) {
    auto& book = listenerBook();
    book = ListenerBook();
    if (!listener) return nullptr;
    auto proxy = std::make_shared<ListenerProxy>(listener);
    book.listeners.emplace_back(listener);
    book.proxies.push_back(proxy);
    forgetWhenDeleted(listener);
    return proxy;
}

void WANMailModule::removeAllSendStatusListeners() {
    bridge::guardedVoid("removeAllSendStatusListeners", [&] {
        listenerBook() = ListenerBook();
        core_->removeAllSendStatusListeners();
    });
}

// ---- conversations, refreshing and paging

using bridge::mail::attachmentListParam;
using bridge::mail::attendeeListParam;
using bridge::mail::CountAnswer;
using bridge::mail::errorParam;
using bridge::mail::invalidArgument;
using bridge::mail::mailListOf;
using bridge::mail::mailListParam;
using bridge::mail::mailParam;
using bridge::mail::mailsFromCore;
using bridge::mail::noParam;
using bridge::mail::progressOf;
using bridge::mail::progressParam;
using bridge::mail::rowSequence;
using bridge::mail::rowSet;
using bridge::mail::rowsPresent;
using bridge::mail::runMailOp;
using bridge::mail::runMailOpCancel;
using bridge::mail::sessionListParam;
using bridge::mail::TextAnswer;
using bridge::mail::TextsAnswer;
using bridge::mail::textMap;
using bridge::mail::textSet;

void WANMailModule::refreshMails(QObject* receiver, MailBlock done) {
    runMailOp("refreshMails", receiver, {}, true, [&](const ReplyPtr& reply) { core_->refreshMails(mailParam(reply, done)); });
}

void WANMailModule::refreshSessionsForFolder(const WANFolder& folder, const WANAccount& account, QObject* receiver,
                                             DoneBlock done, ErrorBlock fail) {
    runMailOp("refreshSessionsForFolder", receiver, fail, rowsPresent(folder, account), [&](const ReplyPtr& reply) {
        core_->refreshSessionsForFolder(folder.toCore(), account.toCore(), noParam(reply, done),
                                        errorParam(reply, fail));
    });
}

void WANMailModule::loadMoreSessionsForFolder(const WANFolder& folder, const WANAccount& account, QObject* receiver,
                                              DoneBlock done, ErrorBlock fail) {
    runMailOp("loadMoreSessionsForFolder", receiver, fail, rowsPresent(folder, account), [&](const ReplyPtr& reply) {
        core_->loadMoreSessionsForFolder(folder.toCore(), account.toCore(), noParam(reply, done),
                                         errorParam(reply, fail));
    });
}

void WANMailModule::changeSessionReadStatus(const WANSession& session, bool isRead, const WANAccount& account,
                                            QObject* receiver, DoneBlock done, ErrorBlock fail) {
    runMailOp("changeSessionReadStatus", receiver, fail, rowsPresent(session, account), [&](const ReplyPtr& reply) {
        core_->changeSessionReadStatus(session.toCore(), isRead, account.toCore(), noParam(reply, done),
                                       errorParam(reply, fail));
    });
}

void WANMailModule::changeSessionFlagStatus(const WANSession& session, qint64 flag, const WANAccount& account,
                                            QObject* receiver, DoneBlock done, ErrorBlock fail) {
    runMailOp("changeSessionFlagStatus", receiver, fail, rowsPresent(session, account), [&](const ReplyPtr& reply) {
        core_->changeSessionFlagStatus(session.toCore(), static_cast<zorvel_gen::FlagType>(flag), account.toCore(),
                                       noParam(reply, done), errorParam(reply, fail));
    });
}

void WANMailModule::changeSessionsReadStatus(const QList<WANSession>& sessions, bool isRead,
                                             const WANAccount& account, QObject* receiver, DoneBlock done,
                                             ErrorBlock fail) {
    runMailOp("changeSessionsReadStatus", receiver, fail, rowsPresent(account), [&](const ReplyPtr& reply) {
        core_->changeSessionsReadStatus(rowSequence<wan::Session>(sessions), isRead, account.toCore(),
                                        noParam(reply, done), errorParam(reply, fail));
    });
}

void WANMailModule::changeSessionsFlagStatus(const QList<WANSession>& sessions, qint64 flag,
                                             const WANAccount& account, QObject* receiver, DoneBlock done,
                                             ErrorBlock fail) {
    runMailOp("changeSessionsFlagStatus", receiver, fail, rowsPresent(account), [&](const ReplyPtr& reply) {
        core_->changeSessionsFlagStatus(rowSequence<wan::Session>(sessions), static_cast<zorvel_gen::FlagType>(flag),
                                        account.toCore(), noParam(reply, done), errorParam(reply, fail));
    });
}

void WANMailModule::moveSessions(const QList<WANSession>& sessions, const WANFolder& folder,
                                 const WANAccount& account, QObject* receiver, DoneBlock done, ErrorBlock fail) {
    runMailOp("moveSessions", receiver, fail, rowsPresent(folder, account), [&](const ReplyPtr& reply) {
        core_->moveSessions(rowSet<wan::Session>(sessions), folder.toCore(), account.toCore(), noParam(reply, done),
                            errorParam(reply, fail));
    });
}

void WANMailModule::deleteSessions(const QList<WANSession>& sessions, const WANAccount& account, QObject* receiver,
                                   DoneBlock done, ErrorBlock fail) {
    runMailOp("deleteSessions", receiver, fail, rowsPresent(account), [&](const ReplyPtr& reply) {
        core_->deleteSessions(rowSet<wan::Session>(sessions), account.toCore(), noParam(reply, done),
                              errorParam(reply, fail));
    });
}

void WANMailModule::setSessionsTop(const QList<WANSession>& sessions, bool isTop, const WANAccount& account) {
    if (!rowsPresent(account)) return;
    bridge::guardedVoid("setSessionsTop",
                        [&] { core_->setSessionsTop(rowSet<wan::Session>(sessions), isTop, account.toCore()); });
}

void WANMailModule::refreshMailsForSessions(const QList<WANSession>& sessions, const WANAccount& account,
                                            QObject* receiver, DoneBlock done, ErrorBlock fail) {
    runMailOp("refreshMailsForSessions", receiver, fail, rowsPresent(account), [&](const ReplyPtr& reply) {
        core_->refreshMailsForSessions(rowSet<wan::Session>(sessions), account.toCore(), noParam(reply, done),
                                       errorParam(reply, fail));
    });
}

void WANMailModule::loadMoreMailsForSession(const WANSession& session, const WANAccount& account, QObject* receiver,
                                            DoneBlock done, ErrorBlock fail) {
    runMailOp("loadMoreMailsForSession", receiver, fail, rowsPresent(session, account), [&](const ReplyPtr& reply) {
        core_->loadMoreMailsForSession(session.toCore(), account.toCore(), noParam(reply, done),
                                       errorParam(reply, fail));
    });
}

void WANMailModule::refreshMailForFolders(const QList<WANFolder>& folders, const WANAccount& account,
                                          QObject* receiver, DoneBlock done, ErrorBlock fail) {
    runMailOp("refreshMailForFolders", receiver, fail, rowsPresent(account), [&](const ReplyPtr& reply) {
        core_->refreshMailForFolders(rowSet<wan::Folder>(folders), account.toCore(), noParam(reply, done),
                                     errorParam(reply, fail));
    });
}

void WANMailModule::refreshMailForTag(const WANTag& tag, const WANAccount& account, QObject* receiver,
                                      DoneBlock done, ErrorBlock fail) {
    runMailOp("refreshMailForTag", receiver, fail, rowsPresent(tag, account), [&](const ReplyPtr& reply) {
        core_->refreshMailForTag(tag.toCore(), account.toCore(), noParam(reply, done), errorParam(reply, fail));
    });
}

std::shared_ptr<WANICancel> WANMailModule::loadMoreMailForFolders(const QList<WANFolder>& folders,
                                                                  const WANAccount& account, QObject* receiver,
                                                                  DoneBlock done, ErrorBlock fail) {
    return runMailOpCancel("loadMoreMailForFolders", receiver, fail, rowsPresent(account), [&](const ReplyPtr& reply) {
        return core_->loadMoreMailForFolders(rowSet<wan::Folder>(folders), account.toCore(), noParam(reply, done),
                                             errorParam(reply, fail));
    });
}

std::shared_ptr<WANICancel> WANMailModule::loadMoreMailsWithAttachment(const WANFolder& folder, qint32 length,
                                                                       const WANAccount& account, QObject* receiver,
                                                                       MailListBlock done, ErrorBlock fail) {
    return runMailOpCancel("loadMoreMailsWithAttachment", receiver, fail, rowsPresent(folder, account),
                     [&](const ReplyPtr& reply) {
                         return core_->loadMoreMailsWithAttachment(folder.toCore(), length, account.toCore(),
                                                                   mailListParam(reply, done), errorParam(reply, fail));
                     });
}

std::shared_ptr<WANICancel> WANMailModule::loadMoreTagMailsWithAttachment(const WANTag& tag, qint32 length,
                                                                          const WANAccount& account,
                                                                          QObject* receiver, MailListBlock done,
                                                                          ErrorBlock fail) {
    return runMailOpCancel("loadMoreTagMailsWithAttachment", receiver, fail, rowsPresent(tag, account),
                     [&](const ReplyPtr& reply) {
                         return core_->loadMoreTagMailsWithAttachment(tag.toCore(), length, account.toCore(),
                                                                      mailListParam(reply, done),
                                                                      errorParam(reply, fail));
                     });
}

std::shared_ptr<WANICancel> WANMailModule::loadMoreUnreadMails(const WANFolder& folder, const WANMail& lastMail,
                                                               qint32 length, const WANAccount& account,
                                                               QObject* receiver, MailListBlock done,
                                                               ErrorBlock fail) {
    // The last mail is absent for the first page.
    return runMailOpCancel("loadMoreUnreadMails", receiver, fail, rowsPresent(folder, account), [&](const ReplyPtr& reply) {
        return core_->loadMoreUnreadMails(folder.toCore(), lastMail.toCore(), length, account.toCore(),
                                          mailListParam(reply, done), errorParam(reply, fail));
    });
}

std::shared_ptr<WANICancel> WANMailModule::loadMoreUnreadTagMails(const QString& tagValue, qint32 length,
                                                                  const WANAccount& account, QObject* receiver,
                                                                  MailListBlock done, ErrorBlock fail) {
    return runMailOpCancel("loadMoreUnreadTagMails", receiver, fail, rowsPresent(account), [&](const ReplyPtr& reply) {
        return core_->loadMoreUnreadTagMails(toStd(tagValue), length, account.toCore(), mailListParam(reply, done),
                                             errorParam(reply, fail));
    });
}

std::shared_ptr<WANICancel> WANMailModule::loadMoreMailsForTag(const QString& tagValue, qint32 length,
                                                               const WANAccount& account, QObject* receiver,
                                                               MailListBlock done, ErrorBlock fail) {
    return runMailOpCancel("loadMoreMailsForTag", receiver, fail, rowsPresent(account), [&](const ReplyPtr& reply) {
        return core_->loadMoreMailsForTag(toStd(tagValue), length, account.toCore(), mailListParam(reply, done),
                                          errorParam(reply, fail));
    });
}

// ---- sending and drafts

std::shared_ptr<WANICancel> WANMailModule::sendMail(const WANMail& mail, const WANAccount& account, bool isDraft,
                                                    QObject* receiver, DoneBlock done, ErrorBlock fail,
                                                    BytesBlock progress, bool needNotification) {
    return runMailOpCancel("sendMail", receiver, fail, rowsPresent(mail, account), [&](const ReplyPtr& reply) {
        return core_->sendMail(mail.toCore(), account.toCore(), isDraft, noParam(reply, done), errorParam(reply, fail),
                               progressOf(reply, progress), needNotification);
    });
}

std::shared_ptr<WANICancel> WANMailModule::resendMail(const WANMail& mail, const WANAccount& account,
                                                      QObject* receiver, DoneBlock done, ErrorBlock fail,
                                                      BytesBlock progress) {
    return runMailOpCancel("resendMail", receiver, fail, rowsPresent(mail, account), [&](const ReplyPtr& reply) {
        return core_->resendMail(mail.toCore(), account.toCore(), noParam(reply, done), errorParam(reply, fail),
                                 progressOf(reply, progress));
    });
}

std::shared_ptr<WANICancel> WANMailModule::saveDraft(const WANMail& mail, bool toLocal, const WANAccount& account,
                                                     bool isSilent, QObject* receiver, DoneBlock toLocalDone,
                                                     DoneBlock toServerDone, ErrorBlock fail, BytesBlock progress) {
    return runMailOpCancel("saveDraft", receiver, fail, rowsPresent(mail, account), [&](const ReplyPtr& reply) {
        // A local save ends the operation; a server save is answered after
        // its local step.
        const Answer localKind = toLocal ? Answer::Final : Answer::Partial;
        return core_->saveDraft(mail.toCore(), toLocal, account.toCore(), isSilent,
                                noParam(reply, toLocalDone, localKind), noParam(reply, toServerDone),
                                errorParam(reply, fail), progressOf(reply, progress));
    });
}

std::shared_ptr<WANICancel> WANMailModule::saveEmlAsTempFile(const QString& itemId, const WANAccount& account,
                                                             QObject* receiver, MailBlock done, ErrorBlock fail) {
    return runMailOpCancel("saveEmlAsTempFile", receiver, fail, rowsPresent(account), [&](const ReplyPtr& reply) {
        return core_->saveEmlAsTempFile(toStd(itemId), account.toCore(), mailParam(reply, done),
                                        errorParam(reply, fail));
    });
}

void WANMailModule::passThroughAjaxRequest(const QString& request, const WANAccount& account, QObject* receiver,
                                           TextBlock callback) {
    auto reply = bridge::mail::Reply::to(receiver);
    auto answer = std::make_shared<TextAnswer>(reply, callback);
    if (!rowsPresent(account)) return answer->call("invalid argument");
    bridge::guardedAsync(
        "passThroughAjaxRequest", [&] { core_->passThroughAjaxRequest(toStd(request), account.toCore(), answer); },
        [&](const WANError& error) { answer->call(toStd(error.message())); });
}

// ---- detail, counts, read state, flags and tags

void WANMailModule::loadMailDetail(const WANMail& mail, const WANAccount& account, QObject* receiver, MailBlock done,
                                   ErrorBlock fail) {
    runMailOp("loadMailDetail", receiver, fail, rowsPresent(mail, account), [&](const ReplyPtr& reply) {
        core_->loadMailDetail(mail.toCore(), account.toCore(), mailParam(reply, done), errorParam(reply, fail));
    });
}

void WANMailModule::loadMailDetailWithMailID(const QString& mailId, const WANAccount& account, QObject* receiver,
                                             MailBlock done, ErrorBlock fail) {
    runMailOp("loadMailDetailWithMailID", receiver, fail, rowsPresent(account), [&](const ReplyPtr& reply) {
        core_->loadMailDetailWithMailID(toStd(mailId), account.toCore(), mailParam(reply, done),
                                        errorParam(reply, fail));
    });
}

void WANMailModule::loadMailCounts(const WANAccount& account, QObject* receiver, CountBlock success,
                                   ErrorBlock fail) {
    runMailOp("loadMailCounts", receiver, fail, rowsPresent(account), [&](const ReplyPtr& reply) {
        core_->loadMailCounts(account.toCore(), std::make_shared<CountAnswer>(reply, success),
                              errorParam(reply, fail));
    });
}

void WANMailModule::cancelMailSend(const WANMail& mail, const WANAccount& account, QObject* receiver,
                                   DoneBlock done, ErrorBlock fail) {
    runMailOp("cancelMailSend", receiver, fail, rowsPresent(mail, account), [&](const ReplyPtr& reply) {
        core_->cancelMailSend(mail.toCore(), account.toCore(), noParam(reply, done), errorParam(reply, fail));
    });
}

void WANMailModule::changeReadStatus(const QList<WANMail>& mails, bool isRead, const WANAccount& account,
                                     QObject* receiver, DoneBlock done, ErrorBlock fail) {
    runMailOp("changeReadStatus", receiver, fail, rowsPresent(account), [&](const ReplyPtr& reply) {
        core_->changeReadStatus(rowSet<wan::Mail>(mails), isRead, account.toCore(), noParam(reply, done),
                                errorParam(reply, fail));
    });
}

void WANMailModule::changeFlagStatus(const QList<WANMail>& mails, qint64 flag, const WANAccount& account,
                                     QObject* receiver, DoneBlock done, ErrorBlock fail) {
    runMailOp("changeFlagStatus", receiver, fail, rowsPresent(account), [&](const ReplyPtr& reply) {
        core_->changeFlagStatus(rowSet<wan::Mail>(mails), static_cast<zorvel_gen::FlagType>(flag), account.toCore(),
                                noParam(reply, done), errorParam(reply, fail));
    });
}

void WANMailModule::changeMailTags(const QList<WANMail>& mails, const QStringList& tags, const WANAccount& account,
                                   QObject* receiver, DoneBlock done, ErrorBlock fail) {
    runMailOp("changeMailTags", receiver, fail, rowsPresent(account), [&](const ReplyPtr& reply) {
        core_->changeMailTags(rowSet<wan::Mail>(mails), textSet(tags), account.toCore(), noParam(reply, done),
                              errorParam(reply, fail));
    });
}

void WANMailModule::changeSessionTags(const WANSession& session, const QStringList& tags, const WANAccount& account,
                                      QObject* receiver, DoneBlock done, ErrorBlock fail) {
    runMailOp("changeSessionTags", receiver, fail, rowsPresent(session, account), [&](const ReplyPtr& reply) {
        core_->changeSessionTags(session.toCore(), textSet(tags), account.toCore(), noParam(reply, done),
                                 errorParam(reply, fail));
    });
}

void WANMailModule::markAllMailInFolderAsRead(const WANAccount& account, const WANFolder& folder, QObject* receiver,
                                              DoneBlock done, ErrorBlock fail) {
    runMailOp("markAllMailInFolderAsRead", receiver, fail, rowsPresent(account, folder), [&](const ReplyPtr& reply) {
        core_->markAllMailInFolderAsRead(account.toCore(), folder.toCore(), noParam(reply, done),
                                         errorParam(reply, fail));
    });
}

void WANMailModule::markAllMailWithTagAsRead(const WANAccount& account, const QString& tagValue, QObject* receiver,
                                             DoneBlock done, ErrorBlock fail) {
    runMailOp("markAllMailWithTagAsRead", receiver, fail, rowsPresent(account), [&](const ReplyPtr& reply) {
        core_->markAllMailWithTagAsRead(account.toCore(), toStd(tagValue), noParam(reply, done),
                                        errorParam(reply, fail));
    });
}

void WANMailModule::deleteMails(const QList<WANMail>& mails, const WANAccount& account, QObject* receiver,
                                DoneBlock done, ErrorBlock fail) {
    runMailOp("deleteMails", receiver, fail, rowsPresent(account), [&](const ReplyPtr& reply) {
        core_->deleteMails(rowSet<wan::Mail>(mails), account.toCore(), noParam(reply, done), errorParam(reply, fail));
    });
}

// ---- receipts, recipients, spam, moves and imports

void WANMailModule::ignoreReceipt(const WANAccount& account, const WANMail& mail, QObject* receiver, DoneBlock done,
                                  ErrorBlock fail) {
    runMailOp("ignoreReceipt", receiver, fail, rowsPresent(account, mail), [&](const ReplyPtr& reply) {
        core_->ignoreReceipt(account.toCore(), mail.toCore(), noParam(reply, done), errorParam(reply, fail));
    });
}

void WANMailModule::sendReceipt(const WANAccount& account, const WANMail& mail, QObject* receiver, DoneBlock done,
                                ErrorBlock fail) {
    runMailOp("sendReceipt", receiver, fail, rowsPresent(account, mail), [&](const ReplyPtr& reply) {
        core_->sendReceipt(account.toCore(), mail.toCore(), noParam(reply, done), errorParam(reply, fail));
    });
}

void WANMailModule::refreshSentStatus(const WANAccount& account, QObject* receiver, DoneBlock done, ErrorBlock fail) {
    runMailOp("refreshSentStatus", receiver, fail, rowsPresent(account), [&](const ReplyPtr& reply) {
        core_->refreshSentStatus(account.toCore(), noParam(reply, done), errorParam(reply, fail));
    });
}

void WANMailModule::refreshMailReceiverList(const WANMail& mail, const WANAccount& account, QObject* receiver,
                                            ProgressBlock done, ErrorBlock fail) {
    runMailOp("refreshMailReceiverList", receiver, fail, rowsPresent(mail, account), [&](const ReplyPtr& reply) {
        core_->refreshMailReceiverList(mail.toCore(), account.toCore(), progressParam(reply, done),
                                       errorParam(reply, fail));
    });
}

void WANMailModule::refreshMailListReceiverStatus(const QString& mailList, const WANMail& mail,
                                                  const WANAccount& account, QObject* receiver, DoneBlock done,
                                                  ErrorBlock fail) {
    runMailOp("refreshMailListReceiverStatus", receiver, fail, rowsPresent(mail, account), [&](const ReplyPtr& reply) {
        core_->refreshMailListReceiverStatus(toStd(mailList), mail.toCore(), account.toCore(), noParam(reply, done),
                                             errorParam(reply, fail));
    });
}

void WANMailModule::reportMailAsSpam(const WANMail& mail, const WANAccount& account) {
    if (!rowsPresent(mail, account)) return;
    bridge::guardedVoid("reportMailAsSpam", [&] { core_->reportMailAsSpam(mail.toCore(), account.toCore()); });
}

std::shared_ptr<WANICancel> WANMailModule::scanAttachment(const WANMail& mail, const WANAccount& account,
                                                          QObject* receiver, RowListBlock complete,
                                                          ErrorBlock failback) {
    return runMailOpCancel("scanAttachment", receiver, failback, rowsPresent(mail, account), [&](const ReplyPtr& reply) {
        return core_->scanAttachment(mail.toCore(), account.toCore(), attachmentListParam(reply, complete),
                                     errorParam(reply, failback));
    });
}

void WANMailModule::moveMails(const QList<WANMail>& mails, const WANFolder& folder, const WANAccount& account,
                              QObject* receiver, DoneBlock done, ErrorBlock fail) {
    runMailOp("moveMails", receiver, fail, rowsPresent(folder, account), [&](const ReplyPtr& reply) {
        core_->moveMails(rowSet<wan::Mail>(mails), folder.toCore(), account.toCore(), noParam(reply, done),
                         errorParam(reply, fail));
    });
}

std::shared_ptr<WANICancel> WANMailModule::batchUpdateMails(qint64 action, const WANFolder& folder,
                                                            const WANAccount& account, QObject* receiver,
                                                            DoneBlock done, ErrorBlock fail, BytesBlock progress) {
    return runMailOpCancel("batchUpdateMails", receiver, fail, rowsPresent(folder, account), [&](const ReplyPtr& reply) {
        return core_->batchUpdateMails(action, folder.toCore(), account.toCore(), noParam(reply, done),
                                       errorParam(reply, fail), progressOf(reply, progress));
    });
}

std::shared_ptr<WANICancel> WANMailModule::importAttachmentEML(const WANAccount& account, const QString& attachmentName,
                                                               const QString& attachmentId, const QString& mailId,
                                                               QObject* receiver, MailBlock done, ErrorBlock fail) {
    return runMailOpCancel("importAttachmentEML", receiver, fail, rowsPresent(account), [&](const ReplyPtr& reply) {
        return core_->importAttachmentEML(account.toCore(), toStd(attachmentName), toStd(attachmentId), toStd(mailId),
                                          mailParam(reply, done), errorParam(reply, fail));
    });
}

std::shared_ptr<WANICancel> WANMailModule::importFileEML(const WANAccount& account, const QString& filePath,
                                                         QObject* receiver, MailBlock done, ErrorBlock fail) {
    return runMailOpCancel("importFileEML", receiver, fail, rowsPresent(account), [&](const ReplyPtr& reply) {
        return core_->importFileEML(account.toCore(), toStd(filePath), mailParam(reply, done), errorParam(reply, fail));
    });
}

std::shared_ptr<WANICancel> WANMailModule::moveAllMails(const WANAccount& account, const WANFolder& sourceFolder,
                                                        const WANFolder& targetFolder) {
    if (!rowsPresent(account, sourceFolder, targetFolder)) return nullptr;
    return WANICancel::fromCore(bridge::guarded("moveAllMails", [&] {
        return core_->moveAllMails(account.toCore(), sourceFolder.toCore(), targetFolder.toCore());
    }));
}

std::shared_ptr<WANICancel> WANMailModule::reportMail(const WANAccount& account, const WANMail& mail, bool trustMail,
                                                      QObject* receiver, DoneBlock done, ErrorBlock fail) {
    return runMailOpCancel("reportMail", receiver, fail, rowsPresent(account, mail), [&](const ReplyPtr& reply) {
        return core_->reportMail(account.toCore(), mail.toCore(), trustMail, noParam(reply, done),
                                 errorParam(reply, fail));
    });
}

// ---- searches

std::shared_ptr<WANICancel> WANMailModule::searchMails(const QString& keyword, qint64 searchScope, qint64 searchType,
                                                       const QVariantMap& extraInfo, qint64 offset, qint64 length,
                                                       const WANAccount& account, QObject* receiver,
                                                       MailListBlock done, ErrorBlock fail) {
    return runMailOpCancel("searchMails", receiver, fail, rowsPresent(account), [&](const ReplyPtr& reply) {
        // "local then server" answers twice: the local result is partial.
        const Answer localKind = searchType == 2 ? Answer::Partial : Answer::Final;
        auto local = mailListParam(reply, done, localKind);
        auto last = mailListParam(reply, done);
        auto calls = std::make_shared<std::atomic<int>>(0);
        return core_->searchMails(
            toStd(keyword), static_cast<int32_t>(searchScope), static_cast<int32_t>(searchType), textMap(extraInfo),
            offset, length, account.toCore(),
            [local, last, calls](const wan::MailRows& rows) { (calls->fetch_add(1) == 0 ? local : last)(rows); },
            errorParam(reply, fail));
    });
}

std::shared_ptr<WANICancel> WANMailModule::searchMailsBetweenWith(const QString& address, const WANAccount& account,
                                                                  qint32 offset, qint32 limit, QObject* receiver,
                                                                  BetweenMailsBlock success,
                                                                  BetweenMailsFailBlock fail) {
    auto reply = bridge::mail::Reply::to(receiver);
    auto failWith = [reply, fail](const QString& who, const WANError& error) {
        reply->answer([fail, who, error] {
            if (fail) fail(who, error);
        });
    };
    if (!rowsPresent(account)) {
        failWith(address, invalidArgument());
        return nullptr;
    }
    std::shared_ptr<WANICancel> handle;
    bridge::guardedAsync(
        "searchMailsBetweenWith",
        [&] {
            handle = WANICancel::fromCore(core_->searchMailsBetweenWith(
                toStd(address), account.toCore(), offset, limit,
                [reply, success](const std::string& who, const wan::MailRows& rows) {
                    reply->answer([success, who = toQString(who), mails = mailsFromCore(rows)] {
                        if (success) success(who, mails);
                    });
                },
                [failWith](const std::string& who, const wan::ErrorPtr& error) {
                    failWith(toQString(who), WANError::fromCore(error));
                }));
        },
        [&](const WANError& error) { failWith(address, error); });
    return handle;
}

std::shared_ptr<WANICancel> WANMailModule::searchChatMails(const QString& keyword, const WANAccount& account,
                                                           QObject* receiver, MailListBlock success, ErrorBlock fail) {
    return runMailOpCancel("searchChatMails", receiver, fail, rowsPresent(account), [&](const ReplyPtr& reply) {
        return core_->searchChatMails(toStd(keyword), account.toCore(), mailListParam(reply, success),
                                      errorParam(reply, fail));
    });
}

std::shared_ptr<WANICancel> WANMailModule::searchSessions(const QString& keyword, qint64 searchScope, qint32 pageSize,
                                                          const WANAccount& account, QObject* receiver,
                                                          SessionListBlock sessions, MailListBlock mails,
                                                          ErrorBlock fail) {
    return runMailOpCancel("searchSessions", receiver, fail, rowsPresent(account), [&](const ReplyPtr& reply) {
        // Pages arrive one after another; the search ends after the last.
        return core_->searchSessions(toStd(keyword), static_cast<int32_t>(searchScope), pageSize, account.toCore(),
                                     sessionListParam(reply, sessions, Answer::Partial),
                                     mailListParam(reply, mails, Answer::Partial), errorParam(reply, fail),
                                     noParam(reply, {}));
    });
}

std::shared_ptr<WANICancel> WANMailModule::searchAttendees(const QString& keyword, const WANAccount& account,
                                                           qint32 maxCount, QObject* receiver, RowListBlock done,
                                                           ErrorBlock fail) {
    return runMailOpCancel("searchAttendees", receiver, fail, rowsPresent(account), [&](const ReplyPtr& reply) {
        return core_->searchAttendees(toStd(keyword), account.toCore(), maxCount, attendeeListParam(reply, done),
                                      errorParam(reply, fail));
    });
}

std::shared_ptr<WANICancel> WANMailModule::searchEmails(const QString& keyword, const WANAccount& account,
                                                        const QString& sortTerm, qint32 maxCount, QObject* receiver,
                                                        TextsBlock done, ErrorBlock fail) {
    return runMailOpCancel("searchEmails", receiver, fail, rowsPresent(account), [&](const ReplyPtr& reply) {
        return core_->searchEmails(toStd(keyword), account.toCore(), toStd(sortTerm), maxCount,
                                   std::make_shared<TextsAnswer>(reply, done), errorParam(reply, fail));
    });
}

// ---- local reads and writes

WANMutableMail WANMailModule::createMail(const WANAccount& account) {
    if (!rowsPresent(account)) return WANMutableMail(nullptr);
    return WANMutableMail(bridge::guarded("createMail", [&] { return core_->createMail(account.toCore()); }));
}

WANMutableMail WANMailModule::createMailWithBodyRid(const WANAccount& account, qint32 bodyRid) {
    if (!rowsPresent(account)) return WANMutableMail(nullptr);
    return WANMutableMail(bridge::guarded(
        "createMailWithBodyRid", [&] { return core_->createMailWithBodyRid(account.toCore(), bodyRid); }));
}

void WANMailModule::createOrUpdateMailBody(const QString& body, bool isFullBody, const WANMutableMail& mail,
                                           const WANAccount& account) {
    if (!mail.toMutableCore() || !rowsPresent(account)) return;
    bridge::guardedVoid("createOrUpdateMailBody", [&] {
        core_->createOrUpdateMailBody(toStd(body), isFullBody, mail.toMutableCore(), account.toCore());
    });
}

void WANMailModule::queryComposingMails(const WANAccount& account, bool async, QObject* receiver,
                                        MailListBlock done) {
    runMailOp("queryComposingMails", receiver, {}, rowsPresent(account), [&](const ReplyPtr& reply) {
        core_->queryComposingMails(account.toCore(), async, mailListParam(reply, done));
    });
}

WANMailBody WANMailModule::readMailBody(const WANAccount& account, const WANMail& mail) {
    if (!rowsPresent(account, mail)) return {};
    return WANMailBody(bridge::guarded("readMailBody", [&] { return core_->readMailBody(account.toCore(), mail.toCore()); }));
}

WANSession WANMailModule::readSession(const WANAccount& account, const QString& sessionId) {
    if (!rowsPresent(account)) return {};
    return WANSession(bridge::guarded("readSession", [&] { return core_->readSession(account.toCore(), toStd(sessionId)); }));
}

WANMail WANMailModule::readMailWithItemID(const WANAccount& account, const QString& itemId) {
    if (!rowsPresent(account)) return {};
    return WANMail(bridge::guarded("readMailWithItemID",
                                   [&] { return core_->readMailWithItemID(account.toCore(), toStd(itemId)); }));
}

WANMail WANMailModule::readmailWithBizKey(const QString& bizKey, const QString& sessionId, const WANAccount& account) {
    if (!rowsPresent(account)) return {};
    return WANMail(bridge::guarded("readmailWithBizKey", [&] {
        return core_->readmailWithBizKey(toStd(bizKey), toStd(sessionId), account.toCore());
    }));
}

qint64 WANMailModule::readMailCountsInFolder(const WANFolder& folder, const WANAccount& account) {
    if (!rowsPresent(folder, account)) return 0;
    return bridge::guarded("readMailCountsInFolder",
                           [&] { return core_->readMailCountsInFolder(folder.toCore(), account.toCore()); });
}

WANTag WANMailModule::readTag(const WANAccount& account, const QString& tagValue) {
    if (!rowsPresent(account)) return {};
    return WANTag(bridge::guarded("readTag", [&] { return core_->readTag(account.toCore(), toStd(tagValue)); }));
}

void WANMailModule::readAttachment(const WANAccount& account, const QString& mailId, const QString& cid,
                                   QObject* receiver, RowListBlock finished) {
    runMailOp("readAttachment", receiver, {}, rowsPresent(account), [&](const ReplyPtr& reply) {
        core_->readAttachment(account.toCore(), toStd(mailId), toStd(cid), attachmentListParam(reply, finished));
    });
}

void WANMailModule::addAttachments(const QList<WANAttachment>& attachments, const WANMutableMail& mail,
                                   const WANAccount& account) {
    if (!mail.toMutableCore() || !rowsPresent(account)) return;
    std::vector<std::shared_ptr<wan::Attachment>> rows;
    for (const WANAttachment& attachment : attachments) {
        if (attachment.toCore()) rows.push_back(attachment.toCore());
    }
    bridge::guardedVoid("addAttachments",
                        [&] { core_->addAttachments(rows, mail.toMutableCore(), account.toCore()); });
}

// ---- tags

void WANMailModule::refreshTags(const WANAccount& account, QObject* receiver, DoneBlock done, ErrorBlock fail) {
    runMailOp("refreshTags", receiver, fail, rowsPresent(account), [&](const ReplyPtr& reply) {
        core_->refreshTags(account.toCore(), noParam(reply, done), errorParam(reply, fail));
    });
}

void WANMailModule::createTag(const QString& tagName, const WANAccount& account, QObject* receiver, DoneBlock done,
                              ErrorBlock fail) {
    runMailOp("createTag", receiver, fail, rowsPresent(account), [&](const ReplyPtr& reply) {
        core_->createTag(toStd(tagName), account.toCore(), noParam(reply, done), errorParam(reply, fail));
    });
}

QMap<QString, WANTag> WANMailModule::getAllTags(const WANAccount& account) {
    QMap<QString, WANTag> out;
    if (!rowsPresent(account)) return out;
    for (const auto& [value, tag] : bridge::guarded("getAllTags", [&] { return core_->getAllTags(account.toCore()); })) {
        if (tag) out.insert(toQString(value), WANTag(tag));
    }
    return out;
}

void WANMailModule::updateTag(const QString& tagValue, const QString& tagName, const QString& color,
                              const WANAccount& account, QObject* receiver, DoneBlock done, ErrorBlock fail) {
    runMailOp("updateTag", receiver, fail, rowsPresent(account), [&](const ReplyPtr& reply) {
        core_->updateTag(toStd(tagValue), toStd(tagName), toStd(color), account.toCore(), noParam(reply, done),
                         errorParam(reply, fail));
    });
}

void WANMailModule::removeTag(const QString& tagValue, const WANAccount& account, QObject* receiver, DoneBlock done,
                              ErrorBlock fail) {
    runMailOp("removeTag", receiver, fail, rowsPresent(account), [&](const ReplyPtr& reply) {
        core_->removeTag(toStd(tagValue), account.toCore(), noParam(reply, done), errorParam(reply, fail));
    });
}

WANTag WANMailModule::getTagWithTagValue(const QString& tagValue, const WANAccount& account) {
    if (!rowsPresent(account)) return {};
    return WANTag(bridge::guarded("getTagWithTagValue",
                                  [&] { return core_->getTagWithTagValue(toStd(tagValue), account.toCore()); }));
}

std::unique_ptr<bridge::ACDItemModel> WANMailModule::getTagProxyModel(const WANAccount& account) {
    if (!rowsPresent(account)) return nullptr;
    auto list = bridge::guarded("getTagProxyModel", [&] { return core_->getTagProxyModel(account.toCore()); });
    if (!list) return nullptr;
    auto model = std::make_unique<bridge::ACDItemModel>();
    model->setSourceModel(std::shared_ptr<acd::Model>(std::move(list)));
    return model;
}

// ---- live lists

std::unique_ptr<WANSessionSQLModel> WANMailModule::sessionSQLModel(const WANAccount& account, const WANFolder& folder) {
    return mailListOf<WANSessionSQLModel>("sessionSQLModel", rowsPresent(account, folder),
                                      [&] { return core_->sessionSQLModel(account.toCore(), folder.toCore()); });
}

std::unique_ptr<WANSessionSQLModel> WANMailModule::bizSessionSQLModel(const WANAccount& account,
                                                                      const WANSession& bizSession) {
    return mailListOf<WANSessionSQLModel>("bizSessionSQLModel", rowsPresent(account, bizSession),
                                      [&] { return core_->bizSessionSQLModel(account.toCore(), bizSession.toCore()); });
}

std::unique_ptr<WANMailSQLModel> WANMailModule::mailSQLModel(const WANAccount& account, const WANSession& session) {
    return mailListOf<WANMailSQLModel>("mailSQLModel", rowsPresent(account, session),
                                   [&] { return core_->mailSQLModel(account.toCore(), session.toCore()); });
}

std::unique_ptr<WANMailSQLModel> WANMailModule::mailSQLModelWithMail(const WANAccount& account, const WANMail& mail) {
    return mailListOf<WANMailSQLModel>("mailSQLModelWithMail", rowsPresent(account, mail),
                                   [&] { return core_->mailSQLModelWithMail(account.toCore(), mail.toCore()); });
}

std::unique_ptr<WANMailSQLModel> WANMailModule::mailSQLModelWithFolder(const WANAccount& account,
                                                                       const WANFolder& folder) {
    return mailListOf<WANMailSQLModel>("mailSQLModelWithFolder", rowsPresent(account, folder),
                                   [&] { return core_->mailSQLModelWithFolder(account.toCore(), folder.toCore()); });
}

std::unique_ptr<WANMailSQLModel> WANMailModule::unreadMailSQLModelWithFolder(const WANAccount& account,
                                                                             const WANFolder& folder) {
    return mailListOf<WANMailSQLModel>("unreadMailSQLModelWithFolder", rowsPresent(account, folder), [&] {
        return core_->unreadMailSQLModelWithFolder(account.toCore(), folder.toCore());
    });
}

std::unique_ptr<WANMailSQLModel> WANMailModule::attachmentMailSQLModelWithFolder(const WANAccount& account,
                                                                                 const WANFolder& folder) {
    return mailListOf<WANMailSQLModel>("attachmentMailSQLModelWithFolder", rowsPresent(account, folder), [&] {
        return core_->attachmentMailSQLModelWithFolder(account.toCore(), folder.toCore());
    });
}

std::unique_ptr<WANMailReceiverSQLModel> WANMailModule::mailReceiverSQLModel(const WANAccount& account,
                                                                             const WANMail& mail, qint32 status) {
    return mailListOf<WANMailReceiverSQLModel>("mailReceiverSQLModel", rowsPresent(account, mail), [&] {
        return core_->mailReceiverSQLModel(account.toCore(), mail.toCore(), status);
    });
}

std::unique_ptr<WANMailSQLModel> WANMailModule::mailSQLModelWithMails(const QList<WANMail>& mails,
                                                                      const WANAccount& account) {
    return mailListOf<WANMailSQLModel>("mailSQLModelWithMails", rowsPresent(account), [&] {
        return core_->mailSQLModelWithMails(rowSequence<wan::Mail>(mails), account.toCore());
    });
}

std::unique_ptr<WANSessionSQLModel> WANMailModule::sessionSQLModelWithSessions(const QList<WANSession>& sessions,
                                                                               const WANAccount& account) {
    return mailListOf<WANSessionSQLModel>("sessionSQLModelWithSessions", rowsPresent(account), [&] {
        return core_->sessionSQLModelWithSessions(rowSequence<wan::Session>(sessions), account.toCore());
    });
}

std::unique_ptr<WANMailSQLModel> WANMailModule::unreadMailSQLModelForTag(const WANAccount& account, const WANTag& tag) {
    return mailListOf<WANMailSQLModel>("unreadMailSQLModelForTag", rowsPresent(account, tag),
                                   [&] { return core_->unreadMailSQLModelForTag(account.toCore(), tag.toCore()); });
}

std::unique_ptr<WANMailSQLModel> WANMailModule::attachmentMailSQLModelForTag(const WANAccount& account,
                                                                             const WANTag& tag) {
    return mailListOf<WANMailSQLModel>("attachmentMailSQLModelForTag", rowsPresent(account, tag),
                                   [&] { return core_->attachmentMailSQLModelForTag(account.toCore(), tag.toCore()); });
}

std::unique_ptr<WANSessionSQLModel> WANMailModule::sessionSQLModelForTag(const WANAccount& account, const WANTag& tag) {
    return mailListOf<WANSessionSQLModel>("sessionSQLModelForTag", rowsPresent(account, tag),
                                      [&] { return core_->sessionSQLModelForTag(account.toCore(), tag.toCore()); });
}

std::unique_ptr<WANMailSQLModel> WANMailModule::mailSQLModelForTag(const WANAccount& account, const WANTag& tag) {
    return mailListOf<WANMailSQLModel>("mailSQLModelForTag", rowsPresent(account, tag),
                                   [&] { return core_->mailSQLModelForTag(account.toCore(), tag.toCore()); });
}

// ---- sets of rows

QSet<qint64> WANMailModule::sessionsInFolder(const WANAccount& account, const WANFolder& folder) {
    QSet<qint64> out;
    if (!rowsPresent(account, folder)) return out;
    for (int64_t rid : bridge::guarded("sessionsInFolder",
                                       [&] { return core_->sessionsInFolder(account.toCore(), folder.toCore()); })) {
        out.insert(rid);
    }
    return out;
}

namespace {
template <class Wrapper, class Set>
QList<Wrapper> listOfSet(const Set& rows) {
    QList<Wrapper> out;
    out.reserve(static_cast<qsizetype>(rows.size()));
    for (const auto& row : rows) {
        if (row) out.push_back(Wrapper(row));
    }
    return out;
}
}  // namespace

QList<WANMail> WANMailModule::mailsInFolder(const WANAccount& account, const WANFolder& folder, bool isRead) {
    if (!rowsPresent(account, folder)) return {};
    return listOfSet<WANMail>(bridge::guarded(
        "mailsInFolder", [&] { return core_->mailsInFolder(account.toCore(), folder.toCore(), isRead); }));
}

QList<WANSession> WANMailModule::unreadSessionsInFolder(const WANFolder& folder, const WANAccount& account) {
    if (!rowsPresent(account, folder)) return {};
    return listOfSet<WANSession>(bridge::guarded(
        "unreadSessionsInFolder", [&] { return core_->unreadSessionsInFolder(folder.toCore(), account.toCore()); }));
}

QList<WANMail> WANMailModule::allMailsInFolder(const WANFolder& folder, const WANAccount& account) {
    if (!rowsPresent(account, folder)) return {};
    return listOfSet<WANMail>(
        bridge::guarded("allMailsInFolder", [&] { return core_->allMailsInFolder(folder.toCore(), account.toCore()); }));
}

QList<WANMail> WANMailModule::mailsInSession(const WANAccount& account, const WANSession& session) {
    if (!rowsPresent(account, session)) return {};
    return listOfSet<WANMail>(
        bridge::guarded("mailsInSession", [&] { return core_->mailsInSession(account.toCore(), session.toCore()); }));
}

QStringList WANMailModule::folderIdsOfSessions(const WANAccount& account, const QList<WANSession>& sessions) {
    QStringList out;
    if (!rowsPresent(account)) return out;
    for (const auto& id : bridge::guarded("folderIdsOfSessions", [&] {
             return core_->folderIdsOfSessions(account.toCore(), rowSequence<wan::Session>(sessions));
         })) {
        out.push_back(toQString(id));
    }
    return out;
}

void WANMailModule::updateSessionVisitDate(const WANAccount& account, const WANSession& session) {
    if (!rowsPresent(account, session)) return;
    bridge::guardedVoid("updateSessionVisitDate",
                        [&] { core_->updateSessionVisitDate(account.toCore(), session.toCore()); });
}

bool WANMailModule::isSessionInFolder(const WANAccount& account, const WANSession& session, const WANFolder& folder) {
    if (!rowsPresent(account, session, folder)) return false;
    return bridge::guarded("isSessionInFolder", [&] {
        return core_->isSessionInFolder(account.toCore(), session.toCore(), folder.toCore());
    });
}

void WANMailModule::localDeleteMails(const QList<WANMail>& mails, const WANAccount& account) {
    if (!rowsPresent(account)) return;
    bridge::guardedVoid("localDeleteMails",
                        [&] { core_->localDeleteMails(rowSequence<wan::Mail>(mails), account.toCore()); });
}

void WANMailModule::updateCalendarSession(const WANAccount& account, const WANSession& session, qint64 status) {
    if (!rowsPresent(account, session)) return;
    bridge::guardedVoid("updateCalendarSession", [&] {
        core_->updateCalendarSession(account.toCore(), session.toCore(),
                                     static_cast<zorvel_gen::CalendarMailResponseStatus>(status));
    });
}

void WANMailModule::updateCalendarMail(const WANAccount& account, const WANMail& mail, qint64 status) {
    if (!rowsPresent(account, mail)) return;
    bridge::guardedVoid("updateCalendarMail", [&] {
        core_->updateCalendarMail(account.toCore(), mail.toCore(),
                                  static_cast<zorvel_gen::CalendarMailResponseStatus>(status));
    });
}

qint64 WANMailModule::parseResponseStatus(const WANAccount& account, const QString& calendarInfo) {
    return static_cast<qint64>(bridge::guarded("parseResponseStatus", [&] {
        return core_->parseResponseStatus(account.toCore(), toStd(calendarInfo));
    }));
}

// ---- crawling, push settings, favourites, saved searches

void WANMailModule::crawlMails() {
    bridge::guardedVoid("crawlMails", [&] { core_->crawlMails(); });
}

bool WANMailModule::isCrawlerRunning() {
    return bridge::guarded("isCrawlerRunning", [&] { return core_->isCrawlerRunning(); });
}

void WANMailModule::setPushPolicy(qint64 policy) {
    bridge::guardedVoid("setPushPolicy", [&] { core_->setPushPolicy(static_cast<int32_t>(policy)); });
}

void WANMailModule::setFolderPushEnable(const WANFolder& folder, bool enable, const WANAccount& account) {
    if (!rowsPresent(folder, account)) return;
    bridge::guardedVoid("setFolderPushEnable",
                        [&] { core_->setFolderPushEnable(folder.toCore(), enable, account.toCore()); });
}

void WANMailModule::asyncSetFolderPushEnable(const WANAccount& account, const WANFolder& folder, bool enable,
                                             QObject* receiver, DoneBlock done) {
    runMailOp("asyncSetFolderPushEnable", receiver, {}, rowsPresent(account, folder), [&](const ReplyPtr& reply) {
        core_->asyncSetFolderPushEnable(account.toCore(), folder.toCore(), enable, noParam(reply, done));
    });
}

QVariantList WANMailModule::parseMailCalendar(const WANAccount& account, const QString& calendarInfo) {
    QVariantList out;
    if (!rowsPresent(account)) return out;
    const auto events = bridge::guarded(
        "parseMailCalendar", [&] { return core_->parseMailCalendar(account.toCore(), toStd(calendarInfo)); });
    for (const auto& event : events) {
        if (event) out.push_back(ACDVariantUiConvertor::toUi(acd::ACDVariant(std::shared_ptr<acd::IACDKV>(event))));
    }
    return out;
}

QVariant WANMailModule::parseCalendar(const WANAccount& account, const QString& calendarInfo) {
    if (!rowsPresent(account)) return {};
    auto calendar = bridge::guarded(
        "parseCalendar", [&] { return core_->parseCalendar(account.toCore(), toStd(calendarInfo)); });
    if (!calendar) return {};
    return ACDVariantUiConvertor::toUi(acd::ACDVariant(std::shared_ptr<acd::IACDKV>(calendar)));
}

// ---- signatures

namespace {
// A completion-only task that cannot start still completes, once.
void completeAtOnce(QObject* receiver, bridge::mail::DoneBlock done) {
    bridge::mail::Reply::to(receiver)->answer([done = std::move(done)] {
        if (done) done();
    });
}
}  // namespace

WANComposeSignature WANMailModule::readSignature(const WANAccount& account) {
    if (!rowsPresent(account)) return {};
    return WANComposeSignature(bridge::guarded("readSignature", [&] { return core_->readSignature(account.toCore()); }));
}

void WANMailModule::updateSignature(const WANAccount& account, const QString& signature,
                                    const QList<WANMutableAttachment>& attachments) {
    if (!rowsPresent(account)) return;
    std::vector<std::shared_ptr<wan::MutableAttachment>> rows;
    for (const WANMutableAttachment& attachment : attachments) {
        if (attachment.toMutableCore()) rows.push_back(attachment.toMutableCore());
    }
    bridge::guardedVoid("updateSignature", [&] { core_->updateSignature(account.toCore(), toStd(signature), rows); });
}

std::shared_ptr<WANICancel> WANMailModule::refreshSignatures(const WANAccount& account, QObject* receiver,
                                                             DoneBlock done) {
    if (!rowsPresent(account)) {
        completeAtOnce(receiver, std::move(done));
        return nullptr;
    }
    auto reply = bridge::mail::Reply::to(receiver);
    std::shared_ptr<WANICancel> handle;
    bridge::guardedAsync(
        "refreshSignatures",
        [&] { handle = WANICancel::fromCore(core_->refreshSignatures(account.toCore(), noParam(reply, done))); },
        [&](const WANError&) { noParam(reply, done)(); });
    return handle;
}

std::shared_ptr<WANICancel> WANMailModule::getSignatures(const WANAccount& account, bool isLocal, QObject* receiver,
                                                         RowListBlock done) {
    if (!rowsPresent(account)) {
        bridge::mail::Reply::to(receiver)->answer([done = std::move(done)] {
            if (done) done({});
        });
        return nullptr;
    }
    auto reply = bridge::mail::Reply::to(receiver);
    std::shared_ptr<WANICancel> handle;
    bridge::guardedAsync(
        "getSignatures",
        [&] {
            handle = WANICancel::fromCore(
                core_->getSignatures(account.toCore(), isLocal, bridge::mail::signatureListParam(reply, done)));
        },
        [&](const WANError&) { bridge::mail::signatureListParam(reply, done)({}); });
    // The local form reads the database only: nothing to cancel.
    return isLocal ? nullptr : handle;
}

std::shared_ptr<WANICancel> WANMailModule::getSignaturesById(const WANAccount& account, const QString& itemId,
                                                             QObject* receiver, RowBlock done) {
    auto reply = bridge::mail::Reply::to(receiver);
    if (!rowsPresent(account)) {
        bridge::mail::signatureParam(reply, done)(nullptr);
        return nullptr;
    }
    std::shared_ptr<WANICancel> handle;
    bridge::guardedAsync(
        "getSignaturesById",
        [&] {
            handle = WANICancel::fromCore(
                core_->getSignaturesById(account.toCore(), toStd(itemId), bridge::mail::signatureParam(reply, done)));
        },
        [&](const WANError&) { bridge::mail::signatureParam(reply, done)(nullptr); });
    return handle;
}

WANMutableAccountConfig WANMailModule::getPushSetting(const WANAccount& account) {
    if (!rowsPresent(account)) return WANMutableAccountConfig(nullptr);
    return WANMutableAccountConfig(
        bridge::guarded("getPushSetting", [&] { return core_->getPushSetting(account.toCore()); }));
}

std::shared_ptr<WANICancel> WANMailModule::updatePushSetting(const WANMutableAccountConfig& setting,
                                                             const WANAccount& account, QObject* receiver,
                                                             DoneBlock done) {
    if (!setting.toMutableCore() || !rowsPresent(account)) {
        completeAtOnce(receiver, std::move(done));
        return nullptr;
    }
    auto reply = bridge::mail::Reply::to(receiver);
    std::shared_ptr<WANICancel> handle;
    bridge::guardedAsync(
        "updatePushSetting",
        [&] {
            handle = WANICancel::fromCore(
                core_->updatePushSetting(setting.toMutableCore(), account.toCore(), noParam(reply, done)));
        },
        [&](const WANError&) { noParam(reply, done)(); });
    return handle;
}

void WANMailModule::refreshPushSetting(const WANAccount& account, QObject* receiver, DoneBlock done) {
    runMailOp("refreshPushSetting", receiver, {}, rowsPresent(account),
        [&](const ReplyPtr& reply) { core_->refreshPushSetting(account.toCore(), noParam(reply, done)); });
}

void WANMailModule::setFavoriteObject(const WANAccount& account, const QString& objectId, qint64 type,
                                      QObject* receiver, DoneBlock success, ErrorBlock fail) {
    runMailOp("setFavoriteObject", receiver, fail, rowsPresent(account), [&](const ReplyPtr& reply) {
        core_->setFavoriteObject(account.toCore(), toStd(objectId), static_cast<zorvel_gen::FavoriteObjectType>(type),
                                 noParam(reply, success), errorParam(reply, fail));
    });
}

void WANMailModule::removeFavoriteObject(const WANAccount& account, const QString& objectId, qint64 type,
                                         QObject* receiver, DoneBlock success, ErrorBlock fail) {
    runMailOp("removeFavoriteObject", receiver, fail, rowsPresent(account), [&](const ReplyPtr& reply) {
        core_->removeFavoriteObject(account.toCore(), toStd(objectId),
                                    static_cast<zorvel_gen::FavoriteObjectType>(type), noParam(reply, success),
                                    errorParam(reply, fail));
    });
}

void WANMailModule::saveSearchCondition(const WANAccount& account, const QString& folderName,
                                        const WANMailSearchCondition&) {
    // The stored search is the folder; the condition row is not part of it.
    if (!rowsPresent(account)) return;
    bridge::guardedVoid("saveSearchCondition", [&] { core_->saveSearchCondition(account.toCore(), toStd(folderName)); });
}

std::shared_ptr<WANICancel> WANMailModule::exportMail(const QString& directory, const QString& fileName,
                                                      const QString& itemId, const WANAccount& account,
                                                      QObject* receiver, DoneBlock done, ErrorBlock fail,
                                                      BytesBlock progress) {
    return runMailOpCancel("exportMail", receiver, fail, rowsPresent(account), [&](const ReplyPtr& reply) {
        return core_->exportMail(toStd(directory), toStd(fileName), toStd(itemId), account.toCore(),
                                 noParam(reply, done), errorParam(reply, fail), progressOf(reply, progress));
    });
}

// ---- black and white lists, the safe box

std::shared_ptr<WANICancel> WANMailModule::loadAntiSpamList(const WANAccount& account, bool blackList, qint32 offset,
                                                            qint32 length, QObject* receiver, TextsBlock completed,
                                                            ErrorBlock fail) {
    return runMailOpCancel("loadAntiSpamList", receiver, fail, rowsPresent(account), [&](const ReplyPtr& reply) {
        return core_->loadAntiSpamList(account.toCore(), blackList, offset, length,
                                       std::make_shared<TextsAnswer>(reply, completed), errorParam(reply, fail));
    });
}

std::shared_ptr<WANICancel> WANMailModule::addAntiSpamList(const WANAccount& account, bool blackList,
                                                           const QString& address, bool delAtOhterList,
                                                           QObject* receiver, DoneBlock success, ErrorBlock fail) {
    return runMailOpCancel("addAntiSpamList", receiver, fail, rowsPresent(account), [&](const ReplyPtr& reply) {
        return core_->addAntiSpamList(account.toCore(), blackList, toStd(address), delAtOhterList,
                                      noParam(reply, success), errorParam(reply, fail));
    });
}

std::shared_ptr<WANICancel> WANMailModule::addAntiSpamListForBatch(const WANAccount& account, bool blackList,
                                                                   const QStringList& addresses, bool delAtOhterList,
                                                                   QObject* receiver, DoneBlock success,
                                                                   ErrorBlock fail) {
    return runMailOpCancel("addAntiSpamListForBatch", receiver, fail, rowsPresent(account), [&](const ReplyPtr& reply) {
        return core_->addAntiSpamListForBatch(account.toCore(), blackList, bridge::toStdStrings(addresses),
                                              delAtOhterList, noParam(reply, success), errorParam(reply, fail));
    });
}

std::shared_ptr<WANICancel> WANMailModule::delAntiSpamList(const WANAccount& account, bool blackList,
                                                           const QString& address, QObject* receiver,
                                                           DoneBlock success, ErrorBlock fail) {
    return runMailOpCancel("delAntiSpamList", receiver, fail, rowsPresent(account), [&](const ReplyPtr& reply) {
        return core_->delAntiSpamList(account.toCore(), blackList, toStd(address), noParam(reply, success),
                                      errorParam(reply, fail));
    });
}

std::shared_ptr<WANICancel> WANMailModule::delAntiSpamListForBatch(const WANAccount& account, bool blackList,
                                                                   const QStringList& addresses, QObject* receiver,
                                                                   DoneBlock success, ErrorBlock fail) {
    return runMailOpCancel("delAntiSpamListForBatch", receiver, fail, rowsPresent(account), [&](const ReplyPtr& reply) {
        return core_->delAntiSpamListForBatch(account.toCore(), blackList, bridge::toStdStrings(addresses),
                                              noParam(reply, success), errorParam(reply, fail));
    });
}

QList<WANMail> WANMailModule::listSafeBox(const WANAccount& account) {
    if (!rowsPresent(account)) return {};
    return mailsFromCore(bridge::guarded("listSafeBox", [&] { return core_->listSafeBox(account.toCore()); }));
}

void WANMailModule::clearSafeBox() {
    bridge::guardedVoid("clearSafeBox", [&] { core_->clearSafeBox(); });
}
