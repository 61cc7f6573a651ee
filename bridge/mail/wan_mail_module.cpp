/*
 * Turns calls made with Qt values into calls on the core mail module, and the core's callbacks
 * into answers for a receiver. An operation checks that its rows are present, opens a reply for
 * the receiver, calls the core inside a guard, and sends results, failures and throws back through
 * that same reply. The send-status methods share the listener book, which pairs Qt listeners with
 * core-side proxies and is what the core's list is rebuilt from when a listener is deleted. The
 * book therefore has to change together with the core's list.
 */
#include "bridge/mail/wan_mail_module.h"

#include "bridge/foundation/class_registry.h"
#include "bridge/mail/wan_mail_module_support.h"

// The forwarders that follow one rule, and the core's send-status listener
// over a listener of the Qt side, are generated (wan_mail_module_ops.cpp,
// from wan_mail_module.proxy.json); here are those with something of their
// own: the listener book, answers given twice or partly, conversions no rule
// covers.

using bridge::toQString;
using bridge::toStd;
using namespace bridge::mail;
using namespace bridge::mail::proxy;

// ---- send-status listeners

namespace {

// The listeners the bridge has put in the module's list, in order; the
// module is process-wide, and so is this book. GUI thread only.
struct ListenerBook {
    // Index i here belongs to index i in `proxies`. A QPointer turns null when its listener is
    // deleted, so null beside a proxy means deleted, while null beside a null proxy was added as
    // null.
    std::vector<QPointer<WANMailSendStatusListener>> listeners;
    std::vector<std::shared_ptr<zorvel_gen::MailSendStatusListener>> proxies;
};
ListenerBook& listenerBook() {
    // Allocated once and not freed, so a listener destroyed during program exit can still reach
    // the book from its `destroyed` handler.
    static auto* const book = new ListenerBook;
    return *book;
}

}  // namespace

void WANMailModule::addSendStatusListener(WANMailSendStatusListener* listener) {
    bridge::guardedVoid("addSendStatusListener", [&] {
        auto& book = listenerBook();
        std::shared_ptr<zorvel_gen::MailSendStatusListener> proxy;
        // A listener already in the book reuses its proxy: adding A twice gives listeners [A, A]
        // and proxies [pA, pA], one proxy object behind both entries.
        for (size_t i = 0; i < book.listeners.size(); ++i) {
            if (book.listeners[i] == listener) proxy = book.proxies[i];
        }
        if (!proxy) proxy = sendStatusProxyOf(listener);
        book.listeners.emplace_back(listener);
        book.proxies.push_back(proxy);
        core_->addSendStatusListener(proxy);
        // Runs for a repeated listener too, which then has two connections. The second handler
        // finds the entries already gone and relists the remaining ones again.
        forgetWhenDeleted(listener);
    });
}

void WANMailModule::forgetWhenDeleted(WANMailSendStatusListener* listener) {
    if (!listener) return;
    // The connection holds the core weakly, so a long-lived listener does not keep the module
    // alive.
    std::weak_ptr<wan::MailModule> weakCore = wan::MailModule::GetInstance();
    // There is no context object, so the handler runs directly in the thread that deletes the
    // listener. As it changes the book, that has to be the GUI thread. Qt clears QPointers before
    // it emits `destroyed`, which is why the dying listener already reads as null in the loop.
    QObject::connect(listener, &QObject::destroyed, [weakCore] {
        auto& current = listenerBook();
        ListenerBook kept;
        // With A, an added null and B in the book, deleting A leaves [null, null, B] beside [pA,
        // null, pB]. The first entry is dropped and the other two keep their order.
        for (size_t i = 0; i < current.listeners.size(); ++i) {
            // A null entry (added as null) stays; a deleted listener goes.
            if (current.listeners[i] || !current.proxies[i]) {
                kept.listeners.push_back(current.listeners[i]);
                kept.proxies.push_back(current.proxies[i]);
            }
        }
        // The book is trimmed before the core is looked up, so it is right even when the module is
        // gone.
        current = std::move(kept);
        auto core = weakCore.lock();
        if (!core) return;
        // The core's list is emptied and refilled from the book, so a proxy that the book does not
        // hold is not put back here.
        core->removeAllSendStatusListeners();
        for (const auto& proxy : current.proxies) core->addSendStatusListener(proxy);
    });
}

std::shared_ptr<zorvel_gen::MailSendStatusListener> WANMailModule::soleSendStatusListener(
    WANMailSendStatusListener* listener) {
    auto& book = listenerBook();
    // This changes the book but does not call the core; the caller gets the proxy to pass on.
    // Connections of earlier listeners remain, and when one of those is deleted its handler
    // relists whatever the book holds by then.
    book = ListenerBook();
    if (!listener) return nullptr;
    auto proxy = sendStatusProxyOf(listener);
    book.listeners.emplace_back(listener);
    book.proxies.push_back(proxy);
    forgetWhenDeleted(listener);
    return proxy;
}

void WANMailModule::removeAllSendStatusListeners() {
    bridge::guardedVoid("removeAllSendStatusListeners", [&] {
        // Without clearing the book as well, the next deletion of a listener would put the removed
        // proxies back into the core's list.
        listenerBook() = ListenerBook();
        core_->removeAllSendStatusListeners();
    });
}

// ---- sending and drafts

std::shared_ptr<WANICancel> WANMailModule::saveDraft(const WANMail& mail, bool toLocal, const WANAccount& account,
                                                     bool isSilent, QObject* receiver, DoneBlock toLocalDone,
                                                     DoneBlock toServerDone, ErrorBlock fail, BytesBlock progress) {
    // One reply serves both completions, the failure and the progress. With `toLocal` false, a
    // final local answer would close it before the server's completion or failure could reach the
    // receiver.
    return runMailOpCancel("saveDraft", receiver, fail, rowsPresent(mail, account), [&](const ReplyPtr& reply) {
        // A local save ends the operation; a server save is answered after
        // its local step.
        const Answer localKind = toLocal ? Answer::Final : Answer::Partial;
        return core_->saveDraft(mail.toCore(), toLocal, account.toCore(), isSilent,
                                noParam(reply, toLocalDone, localKind), noParam(reply, toServerDone),
                                errorParam(reply, fail), progressOf(reply, progress));
    });
}

void WANMailModule::passThroughAjaxRequest(const QString& request, const WANAccount& account, QObject* receiver,
                                           TextBlock callback) {
    auto reply = bridge::mail::Reply::to(receiver);
    // There is no failure closure, so one answer object serves three outcomes: the core's text,
    // "invalid argument" for a null account, and the message of a throw. Each reaches `callback`
    // as plain text.
    auto answer = std::make_shared<TextAnswer>(reply, callback);
    if (!rowsPresent(account)) return answer->call("invalid argument");
    bridge::guardedAsync(
        "passThroughAjaxRequest", [&] { core_->passThroughAjaxRequest(toStd(request), account.toCore(), answer); },
        [&](const WANError& error) { answer->call(toStd(error.message())); });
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
        // Counts the calls of the one result callback. `fetch_add` returns the old value, so call
        // 1 sees 0 and goes to `local`, and later calls go to `last`. For type 2 that is a partial
        // answer, then a final one; for other types the first call is already final. The count is
        // shared because copies of the callback must see the same number, and atomic so that calls
        // from different threads cannot both count as first.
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
    // The failure closure also takes the address, which is why `errorParam` is not used. A null
    // account and a throw report the caller's `address`; a failure from the core reports the
    // address the core passes back.
    auto failWith = [reply, fail](const QString& who, const WANError& error) {
        reply->answer([fail, who, error] {
            if (fail) fail(who, error);
        });
    };
    if (!rowsPresent(account)) {
        failWith(address, invalidArgument());
        return nullptr;
    }
    // Stays null if the core throws; the caller then gets no handle and the error arrives through
    // `failWith`.
    std::shared_ptr<WANICancel> handle;
    bridge::guardedAsync(
        "searchMailsBetweenWith",
        [&] {
            // The outer closures capture locals by reference, as they run before this method
            // returns. The callbacks handed to the core can run later, so they capture by value.
            handle = WANICancel::fromCore(core_->searchMailsBetweenWith(
                toStd(address), account.toCore(), offset, limit,
                [reply, success](const std::string& who, const wan::MailRows& rows) {
                    // The address and rows are converted before the answer is queued, because the
                    // core's references need not outlive this callback.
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

std::shared_ptr<WANICancel> WANMailModule::searchSessions(const QString& keyword, qint64 searchScope, qint32 pageSize,
                                                          const WANAccount& account, QObject* receiver,
                                                          SessionListBlock sessions, MailListBlock mails,
                                                          ErrorBlock fail) {
    // Session pages and mail pages share one reply, so both are partial and neither kind cuts off
    // the other. The last callback has an empty closure: it ends the operation without telling the
    // caller.
    return runMailOpCancel("searchSessions", receiver, fail, rowsPresent(account), [&](const ReplyPtr& reply) {
        // Pages arrive one after another; the search ends after the last.
        return core_->searchSessions(toStd(keyword), static_cast<int32_t>(searchScope), pageSize, account.toCore(),
                                     sessionListParam(reply, sessions, Answer::Partial),
                                     mailListParam(reply, mails, Answer::Partial), errorParam(reply, fail),
                                     noParam(reply, {}));
    });
}

// ---- tags

std::unique_ptr<bridge::ACDItemModel> WANMailModule::getTagProxyModel(const WANAccount& account) {
    if (!rowsPresent(account)) return nullptr;
    auto list = bridge::guarded("getTagProxyModel", [&] { return core_->getTagProxyModel(account.toCore()); });
    // Without a core list the caller gets null, not a model with no source.
    if (!list) return nullptr;
    auto model = std::make_unique<bridge::ACDItemModel>();
    model->setSourceModel(std::shared_ptr<acd::Model>(std::move(list)));
    return model;
}

// ---- signatures

std::shared_ptr<WANICancel> WANMailModule::getSignatures(const WANAccount& account, bool isLocal, QObject* receiver,
                                                         RowListBlock done) {
    // With no failure closure, a null account and a throw both answer an empty list, which the
    // caller cannot tell from an account without signatures.
    if (!rowsPresent(account)) {
        // `done` can be moved here because this branch returns. Below it is needed twice, for the
        // core call and for the throw.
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
        // The null row goes through the same conversion as a real answer, so `done` gets the value
        // it would get for an unknown id. A throw is answered the same way.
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

