// Every operation of the mail module proxy, called from Qt types against the
// local test service with "main" on the Qt event loop: an asynchronous
// operation answers once, on the GUI thread (those the core does not offer
// with its failure); a null account, mail, session, folder or tag is
// answered once with (300, "invalid argument") without reaching the core. A
// missing case fails the table check.
#include <gtest/gtest.h>

#include <QThread>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "bridge/mail/mail_class_map.h"
#include "bridge/mail/wan_mail_module.h"
#include "bridge/start.h"
#include "mail.h"
#include "session.h"
#include "tests/bridge/qt_test_app.h"
#include "tests/src/mail/module/module_world.h"

namespace bridge_mail_module_operations {

using quenrak::test::qtApp;
using quenrak::test::runQtUntil;

// What one operation answered.
struct Heard {
    // Success and failure closures both raise this, so an operation that calls its done and its
    // failed closure shows as 2 and breaks the limit of 1 in runTable.
    int finals = 0;
    // Counts progress reports and result pages. There may be many of them or none, and they do not
    // count as the answer.
    int partials = 0;
    // Sticky: one closure run on a wrong thread keeps it true, whatever the later ones do.
    bool offGui = false;
    // Keeps its default until a failure closure runs. The null checks in runTable read the code
    // and message from here.
    WANError error;
    // Has to be called from inside the operation's closure, because it judges the delivery by the
    // thread it runs on. qtApp().thread() is the thread the application object lives in, which is
    // the GUI thread.
    void note(bool final) {
        (final ? finals : partials)++;
        if (QThread::currentThread() != qtApp().thread()) offGui = true;
    }
};
using HeardPtr = std::shared_ptr<Heard>;

// The shared pointer is captured by value, so the closure keeps the record alive for as long as
// the bridge holds on to the closure.
WANMailModule::DoneBlock done(const HeardPtr& h) {
    return [h] { h->note(true); };
}
WANMailModule::ErrorBlock failed(const HeardPtr& h) {
    // The error is stored before the count goes up, so whoever waits for finals > 0 finds the
    // error already in place.
    return [h](const WANError& error) {
        h->error = error;
        h->note(true);
    };
}
// The mail itself is ignored. This table checks how often and where an operation answers, not what
// it delivers.
WANMailModule::MailBlock mailDone(const HeardPtr& h) {
    return [h](const WANMail&) { h->note(true); };
}
WANMailModule::MailListBlock mailsDone(const HeardPtr& h) {
    return [h](const QList<WANMail>&) { h->note(true); };
}
WANMailModule::RowListBlock rowsDone(const HeardPtr& h) {
    return [h](const QVariantList&) { h->note(true); };
}
// Noted as partial: a send that reports its bytes ten times and then completes ends with partials
// 10 and finals 1, which runTable accepts.
WANMailModule::BytesBlock bytes(const HeardPtr& h) {
    return [h](qint64, qint64) { h->note(false); };
}

// Decides what runTable waits for and which count it accepts: Answers waits for a final, Pages for
// a final or a page, and Sync waits for nothing and must leave finals at 0.
enum class Kind {
    Answers,  // answers once, success or failure
    Sync,     // returns its value; nothing to wait for
    Pages,    // answers pages, then ends without a closure of its own
};

// One row of a table keyed by operation name. The closures in it point into the fixture, so a
// table must not outlive the test that built it.
struct Case {
    Kind kind;
    // Calls the operation with valid arguments.
    std::function<void(const HeardPtr&)> call;
    // Calls it with a null row argument (absent: it takes none, or none
    // that may be null).
    std::function<void(const HeardPtr&)> callWithNull = {};
};

// Holds a seeded account database, a started bridge and the row objects the cases pass in. Members
// are destroyed in reverse order, so the module and the records go before the ModuleWorld they
// were made from.
class BridgeMailModuleOperations : public ::testing::Test {
protected:
    // The steps depend on each other: the mails are seeded before the bridge starts, the class map
    // is loaded before the module is fetched, and the session is read through the module from the
    // first mail. A fatal failure here makes GoogleTest skip the test body, but TearDown still
    // runs.
    void SetUp() override {
        qtApp();
        // Four mails in folder "1". The counts of 4 in localCases and the two-row session list
        // rest on this number, so change them together.
        ids = w.seed("1", 4);
        bridge::Start();
        bridge::mail::loadMailClassMap();
        module = WANMailModule::GetInstance();
        ASSERT_TRUE(module);
        account = WANAccount(w.world.account);
        inbox = WANFolder(w.world.folder("1"));
        trash = WANFolder(w.world.folder("4"));
        mail = WANMail(w.world.mail(ids[0]));
        other = WANMail(w.world.mail(ids[1]));
        ASSERT_FALSE(mail.isNull());
        // Read through the module, not from the test world, so readSession has to work before any
        // table can run.
        session = module->readSession(account, mail.sessionID());
        ASSERT_FALSE(session.isNull());
        // The context object handed to the operations. It lives until the fixture is destroyed, so
        // in the table runs no answer is dropped because its receiver has gone.
        receiver = std::make_unique<QObject>();
    }
    void TearDown() override {
        // The fixture gives up its reference first, then the Qt loop is drained, and the bridge
        // stops last, so that work still queued on the loop is handled while the bridge is
        // running.
        module.reset();
        quenrak::test::drainQt();
        bridge::Stop();
    }

    std::map<QString, Case> cases();
    std::map<QString, Case> localCases();
    // Runs the operations with index first up to, but not including, end. The table is taken by
    // value because entries are struck out as they are used.
    void runTable(std::map<QString, Case> table, qsizetype first, qsizetype end);

    moduleworld::ModuleWorld w;
    std::vector<std::string> ids;
    std::shared_ptr<WANMailModule> module;
    WANAccount account;
    WANFolder inbox, trash;
    WANMail mail, other;
    WANSession session;
    WANTag tag;
    std::unique_ptr<QObject> receiver;
};

// Builds the table for the mail operations. Nothing is called here; the closures run later, in the
// order of operationNames() and not in the order written below. They share one database, so an
// earlier operation's changes are visible to the later ones.
std::map<QString, Case> BridgeMailModuleOperations::cases() {
    // The closures copy this raw pointer, so the receiver member must stay in place until the
    // table has been run.
    QObject* r = receiver.get();
    // The closures capture this by reference, which binds to the module object itself and not to
    // this local name, so they stay valid after the function returns while the fixture holds the
    // module.
    auto& m = *module;
    // Default-constructed rows are null rows. A [=] closure copies these locals, while fixture
    // members such as account, inbox and mail are reached through the captured this and read when
    // the case runs.
    const WANAccount none;
    const WANFolder noFolder;
    const WANMail noMail;
    const WANSession noSession;
    const WANTag noTag;
    std::map<QString, Case> c;
    // Stores under the name, so a second entry with the same name replaces the first without a
    // message. The names must match operationNames() letter for letter.
    auto answers = [&](const char* name, std::function<void(const HeardPtr&)> call,
                       std::function<void(const HeardPtr&)> withNull = {}) {
        c[name] = Case{Kind::Answers, std::move(call), std::move(withNull)};
    };
    // Leaves callWithNull empty, so runTable skips the refusal step. Where a null argument matters
    // to such an operation, the call itself has to pass it and check the result.
    auto sync = [&](const char* name, std::function<void(const HeardPtr&)> call) {
        c[name] = Case{Kind::Sync, std::move(call), {}};
    };

    // A null listener is passed. The case holds if the call returns and nothing is answered.
    sync("addSendStatusListener", [&m](const HeardPtr&) { m.addSendStatusListener(nullptr); });
    sync("removeAllSendStatusListeners", [&m](const HeardPtr&) { m.removeAllSendStatusListeners(); });
    // This operation takes neither a row nor a failure closure, so there is no null form and the
    // wait in runTable can be ended by the mail closure alone.
    answers("refreshMails", [&m, r](const HeardPtr& h) { m.refreshMails(r, mailDone(h)); });
    answers(
        "refreshSessionsForFolder",
        [=, &m](const HeardPtr& h) { m.refreshSessionsForFolder(inbox, account, r, done(h), failed(h)); },
        [=, &m](const HeardPtr& h) { m.refreshSessionsForFolder(noFolder, account, r, done(h), failed(h)); });
    // The null forms vary which argument is null: the folder in the case above, the account here.
    // Each passes valid values for the others, so the refusal must come from that one argument.
    answers(
        "loadMoreSessionsForFolder",
        [=, &m](const HeardPtr& h) { m.loadMoreSessionsForFolder(inbox, account, r, done(h), failed(h)); },
        [=, &m](const HeardPtr& h) { m.loadMoreSessionsForFolder(inbox, none, r, done(h), failed(h)); });
    answers(
        "changeSessionReadStatus",
        [=, &m](const HeardPtr& h) { m.changeSessionReadStatus(session, true, account, r, done(h), failed(h)); },
        [=, &m](const HeardPtr& h) { m.changeSessionReadStatus(noSession, true, account, r, done(h), failed(h)); });
    answers(
        "changeSessionFlagStatus",
        [=, &m](const HeardPtr& h) { m.changeSessionFlagStatus(session, 1, account, r, done(h), failed(h)); },
        [=, &m](const HeardPtr& h) { m.changeSessionFlagStatus(session, 1, none, r, done(h), failed(h)); });
    // The same session is passed twice: a repeated row must not lead to a second answer, or finals
    // would be 2. The null form keeps the list valid and drops the account.
    answers(
        "changeSessionsReadStatus",
        [=, &m](const HeardPtr& h) { m.changeSessionsReadStatus({session, session}, false, account, r, done(h), failed(h)); },
        [=, &m](const HeardPtr& h) { m.changeSessionsReadStatus({session}, false, none, r, done(h), failed(h)); });
    answers(
        "changeSessionsFlagStatus",
        [=, &m](const HeardPtr& h) { m.changeSessionsFlagStatus({session}, 0, account, r, done(h), failed(h)); },
        [=, &m](const HeardPtr& h) { m.changeSessionsFlagStatus({session}, 0, none, r, done(h), failed(h)); });
    answers(
        "moveSessions",
        [=, &m](const HeardPtr& h) { m.moveSessions({session}, inbox, account, r, done(h), failed(h)); },
        [=, &m](const HeardPtr& h) { m.moveSessions({session}, noFolder, account, r, done(h), failed(h)); });
    // The valid call passes an empty list, which must still be answered. It also leaves the seeded
    // session in place for the other cases; the null form does name the session, but it is refused
    // for want of an account.
    answers(
        "deleteSessions", [=, &m](const HeardPtr& h) { m.deleteSessions({}, account, r, done(h), failed(h)); },
        [=, &m](const HeardPtr& h) { m.deleteSessions({session}, none, r, done(h), failed(h)); });
    // Takes no closures and returns nothing to check, so the case holds if the call returns
    // without an answer.
    sync("setSessionsTop", [=, &m](const HeardPtr&) { m.setSessionsTop({session}, true, account); });
    answers(
        "refreshMailsForSessions",
        [=, &m](const HeardPtr& h) { m.refreshMailsForSessions({session}, account, r, done(h), failed(h)); },
        [=, &m](const HeardPtr& h) { m.refreshMailsForSessions({session}, none, r, done(h), failed(h)); });
    answers(
        "loadMoreMailsForSession",
        [=, &m](const HeardPtr& h) { m.loadMoreMailsForSession(session, account, r, done(h), failed(h)); },
        [=, &m](const HeardPtr& h) { m.loadMoreMailsForSession(noSession, account, r, done(h), failed(h)); });
    // As with the sessions above, a folder listed twice must still give a single answer.
    answers(
        "refreshMailForFolders",
        [=, &m](const HeardPtr& h) { m.refreshMailForFolders({inbox, inbox}, account, r, done(h), failed(h)); },
        [=, &m](const HeardPtr& h) { m.refreshMailForFolders({inbox}, none, r, done(h), failed(h)); });
    answers(
        "refreshMailForTag",
        [=, &m](const HeardPtr& h) {
            // The tag is read when the case runs, not while the table is being built.
            m.refreshMailForTag(m.readTag(account, "1"), account, r, done(h), failed(h));
        },
        [=, &m](const HeardPtr& h) { m.refreshMailForTag(noTag, account, r, done(h), failed(h)); });
    answers(
        "loadMoreMailForFolders",
        [=, &m](const HeardPtr& h) { m.loadMoreMailForFolders({inbox}, account, r, done(h), failed(h)); },
        [=, &m](const HeardPtr& h) { m.loadMoreMailForFolders({inbox}, none, r, done(h), failed(h)); });
    answers(
        "loadMoreMailsWithAttachment",
        [=, &m](const HeardPtr& h) { m.loadMoreMailsWithAttachment(inbox, 10, account, r, mailsDone(h), failed(h)); },
        [=, &m](const HeardPtr& h) { m.loadMoreMailsWithAttachment(noFolder, 10, account, r, mailsDone(h), failed(h)); });
    answers(
        "loadMoreTagMailsWithAttachment",
        [=, &m](const HeardPtr& h) {
            m.loadMoreTagMailsWithAttachment(m.readTag(account, "1"), 10, account, r, mailsDone(h), failed(h));
        },
        [=, &m](const HeardPtr& h) { m.loadMoreTagMailsWithAttachment(noTag, 10, account, r, mailsDone(h), failed(h)); });
    answers(
        "loadMoreUnreadMails",
        [=, &m](const HeardPtr& h) { m.loadMoreUnreadMails(inbox, mail, 10, account, r, mailsDone(h), failed(h)); },
        [=, &m](const HeardPtr& h) { m.loadMoreUnreadMails(noFolder, mail, 10, account, r, mailsDone(h), failed(h)); });
    // The tag is given by its id as a plain string here, so the account is the one row argument
    // that can be null.
    answers(
        "loadMoreUnreadTagMails",
        [=, &m](const HeardPtr& h) { m.loadMoreUnreadTagMails("1", 10, account, r, mailsDone(h), failed(h)); },
        [=, &m](const HeardPtr& h) { m.loadMoreUnreadTagMails("1", 10, none, r, mailsDone(h), failed(h)); });
    answers(
        "loadMoreMailsForTag",
        [=, &m](const HeardPtr& h) { m.loadMoreMailsForTag("1", 10, account, r, mailsDone(h), failed(h)); },
        [=, &m](const HeardPtr& h) { m.loadMoreMailsForTag("1", 10, none, r, mailsDone(h), failed(h)); });
    answers(
        "sendMail",
        [=, &m](const HeardPtr& h) {
            // A new draft is made inside the closure, so the send works on a mail of its own and
            // leaves the seeded ones alone. The handle goes out of scope as soon as the call
            // returns, before the answer is waited for.
            WANMutableMail draft = m.createMail(account);
            draft.setSubject("bridge send");
            m.sendMail(draft, account, false, r, done(h), failed(h), bytes(h), true);
        },
        [=, &m](const HeardPtr& h) { m.sendMail(noMail, account, false, r, done(h), failed(h), bytes(h), true); });
    // Uses the second seeded mail, so the first one, which most cases share, is not put through a
    // resend.
    answers(
        "resendMail",
        [=, &m](const HeardPtr& h) { m.resendMail(other, account, r, done(h), failed(h), bytes(h)); },
        [=, &m](const HeardPtr& h) { m.resendMail(noMail, account, r, done(h), failed(h), bytes(h)); });
    answers(
        "saveDraft",
        [=, &m](const HeardPtr& h) {
            WANMutableMail draft = m.createMail(account);
            // Two done closures are passed, and both count as final. Together with failed, exactly
            // one of the three may run; if both done closures ran, finals would be 2 and the case
            // would fail.
            m.saveDraft(draft, true, account, true, r, done(h), done(h), failed(h), bytes(h));
        },
        [=, &m](const HeardPtr& h) { m.saveDraft(noMail, true, account, true, r, done(h), done(h), failed(h), {}); });
    answers(
        "saveEmlAsTempFile",
        [=, &m](const HeardPtr& h) { m.saveEmlAsTempFile(mail.itemID(), account, r, mailDone(h), failed(h)); },
        [=, &m](const HeardPtr& h) { m.saveEmlAsTempFile(mail.itemID(), none, r, mailDone(h), failed(h)); });
    answers(
        "passThroughAjaxRequest",
        [=, &m](const HeardPtr& h) {
            // This operation has a single closure that receives text, whether the request worked
            // or not, so any reply counts as the answer.
            m.passThroughAjaxRequest("not/open/api", account, r, [h](const QString&) { h->note(true); });
        },
        [=, &m](const HeardPtr& h) {
            m.passThroughAjaxRequest("x", none, r, [h](const QString& text) {
                // There is no failure closure to deliver an error, so the reply text is wrapped in
                // one to pass the common check in runTable. The 300 is supplied here; what the
                // operation itself has to provide is the text "invalid argument".
                h->error = WANError(300, text, QString());
                h->note(true);
            });
        });
    answers(
        "loadMailDetail", [=, &m](const HeardPtr& h) { m.loadMailDetail(mail, account, r, mailDone(h), failed(h)); },
        [=, &m](const HeardPtr& h) { m.loadMailDetail(noMail, account, r, mailDone(h), failed(h)); });
    answers(
        "loadMailDetailWithMailID",
        [=, &m](const HeardPtr& h) { m.loadMailDetailWithMailID(mail.itemID(), account, r, mailDone(h), failed(h)); },
        [=, &m](const HeardPtr& h) { m.loadMailDetailWithMailID(mail.itemID(), none, r, mailDone(h), failed(h)); });
    // The success closure takes a number, which none of the helpers above fits, so it is written
    // in place. The number is ignored.
    answers(
        "loadMailCounts",
        [=, &m](const HeardPtr& h) { m.loadMailCounts(account, r, [h](qint64) { h->note(true); }, failed(h)); },
        [=, &m](const HeardPtr& h) { m.loadMailCounts(none, r, [h](qint64) { h->note(true); }, failed(h)); });
    answers(
        "cancelMailSend", [=, &m](const HeardPtr& h) { m.cancelMailSend(mail, account, r, done(h), failed(h)); },
        [=, &m](const HeardPtr& h) { m.cancelMailSend(noMail, account, r, done(h), failed(h)); });
    // The same mail twice in one list, to be answered once.
    answers(
        "changeReadStatus",
        [=, &m](const HeardPtr& h) { m.changeReadStatus({mail, mail}, true, account, r, done(h), failed(h)); },
        [=, &m](const HeardPtr& h) { m.changeReadStatus({mail}, true, none, r, done(h), failed(h)); });
    answers(
        "changeFlagStatus",
        [=, &m](const HeardPtr& h) { m.changeFlagStatus({mail}, 1, account, r, done(h), failed(h)); },
        [=, &m](const HeardPtr& h) { m.changeFlagStatus({mail}, 1, none, r, done(h), failed(h)); });
    // The list of tags is empty, which is a valid argument and not a null one: it must be answered
    // like any other change, not refused.
    answers(
        "changeMailTags",
        [=, &m](const HeardPtr& h) { m.changeMailTags({mail}, {}, account, r, done(h), failed(h)); },
        [=, &m](const HeardPtr& h) { m.changeMailTags({mail}, {}, none, r, done(h), failed(h)); });
    answers(
        "changeSessionTags",
        [=, &m](const HeardPtr& h) { m.changeSessionTags(session, {}, account, r, done(h), failed(h)); },
        [=, &m](const HeardPtr& h) { m.changeSessionTags(noSession, {}, account, r, done(h), failed(h)); });
    answers(
        "markAllMailInFolderAsRead",
        [=, &m](const HeardPtr& h) { m.markAllMailInFolderAsRead(account, inbox, r, done(h), failed(h)); },
        [=, &m](const HeardPtr& h) { m.markAllMailInFolderAsRead(account, noFolder, r, done(h), failed(h)); });
    answers(
        "markAllMailWithTagAsRead",
        [=, &m](const HeardPtr& h) { m.markAllMailWithTagAsRead(account, "1", r, done(h), failed(h)); },
        [=, &m](const HeardPtr& h) { m.markAllMailWithTagAsRead(none, "1", r, done(h), failed(h)); });
    // Empty for the same reason as deleteSessions: the call is answered and the seeded mails stay
    // available to the other cases.
    answers(
        "deleteMails", [=, &m](const HeardPtr& h) { m.deleteMails({}, account, r, done(h), failed(h)); },
        [=, &m](const HeardPtr& h) { m.deleteMails({mail}, none, r, done(h), failed(h)); });
    answers(
        "ignoreReceipt", [=, &m](const HeardPtr& h) { m.ignoreReceipt(account, mail, r, done(h), failed(h)); },
        [=, &m](const HeardPtr& h) { m.ignoreReceipt(account, noMail, r, done(h), failed(h)); });
    answers(
        "sendReceipt", [=, &m](const HeardPtr& h) { m.sendReceipt(account, mail, r, done(h), failed(h)); },
        [=, &m](const HeardPtr& h) { m.sendReceipt(none, mail, r, done(h), failed(h)); });
    answers(
        "refreshSentStatus", [=, &m](const HeardPtr& h) { m.refreshSentStatus(account, r, done(h), failed(h)); },
        [=, &m](const HeardPtr& h) { m.refreshSentStatus(none, r, done(h), failed(h)); });
    answers(
        "refreshMailReceiverList",
        [=, &m](const HeardPtr& h) {
            // The closure taking a double counts as final. If it were called repeatedly, as a
            // progress report would be, finals would pass 1 and the case would fail.
            m.refreshMailReceiverList(mail, account, r, [h](double) { h->note(true); }, failed(h));
        },
        [=, &m](const HeardPtr& h) {
            m.refreshMailReceiverList(noMail, account, r, [h](double) { h->note(true); }, failed(h));
        });
    answers(
        "refreshMailListReceiverStatus",
        [=, &m](const HeardPtr& h) {
            m.refreshMailListReceiverStatus("list@example.com", mail, account, r, done(h), failed(h));
        },
        [=, &m](const HeardPtr& h) {
            m.refreshMailListReceiverStatus("list@example.com", noMail, account, r, done(h), failed(h));
        });
    // The mail is null but there is no closure to refuse through, so the case asks for a quiet
    // return.
    sync("reportMailAsSpam", [=, &m](const HeardPtr&) { m.reportMailAsSpam(noMail, account); });
    answers(
        "scanAttachment", [=, &m](const HeardPtr& h) { m.scanAttachment(mail, account, r, rowsDone(h), failed(h)); },
        [=, &m](const HeardPtr& h) { m.scanAttachment(noMail, account, r, rowsDone(h), failed(h)); });
    // Moves the second seeded mail into the folder it is already in, so the contents of the inbox
    // do not depend on this case.
    answers(
        "moveMails", [=, &m](const HeardPtr& h) { m.moveMails({other}, inbox, account, r, done(h), failed(h)); },
        [=, &m](const HeardPtr& h) { m.moveMails({other}, noFolder, account, r, done(h), failed(h)); });
    // The core answers what it does not offer with 300 rather than never.
    c["batchUpdateMails"] = Case{
        Kind::Answers,
        [=, &m](const HeardPtr& h) {
            // Two things are checked at once: no handle is returned, and the closure is still
            // called, which runTable waits for. A caller may therefore not take a null handle to
            // mean that no answer will come.
            EXPECT_EQ(m.batchUpdateMails(1, inbox, account, r, done(h), failed(h), bytes(h)), nullptr);
        },
        [=, &m](const HeardPtr& h) { m.batchUpdateMails(1, noFolder, account, r, done(h), failed(h), {}); }};
    answers(
        "importAttachmentEML",
        [=, &m](const HeardPtr& h) {
            m.importAttachmentEML(account, "a.eml", "att-1", mail.itemID(), r, mailDone(h), failed(h));
        },
        [=, &m](const HeardPtr& h) { m.importAttachmentEML(none, "a.eml", "att-1", "x", r, mailDone(h), failed(h)); });
    // The path does not exist. An answer of either kind ends the wait, so the case does not depend
    // on how the import fails, only on its being reported.
    answers(
        "importFileEML",
        [=, &m](const HeardPtr& h) { m.importFileEML(account, "/nonexistent/file.eml", r, mailDone(h), failed(h)); },
        [=, &m](const HeardPtr& h) { m.importFileEML(none, "/x.eml", r, mailDone(h), failed(h)); });
    sync("moveAllMails", [=, &m](const HeardPtr&) {
        // The same folder is refused.
        EXPECT_EQ(m.moveAllMails(account, inbox, inbox), nullptr);
        // A null source folder also gives no handle. Both refusals show in the return value, since
        // this operation takes no closures.
        EXPECT_EQ(m.moveAllMails(account, noFolder, inbox), nullptr);
    });
    answers(
        "reportMail", [=, &m](const HeardPtr& h) { m.reportMail(account, mail, true, r, done(h), failed(h)); },
        [=, &m](const HeardPtr& h) { m.reportMail(account, noMail, true, r, done(h), failed(h)); });
    answers(
        "searchMails",
        [=, &m](const HeardPtr& h) { m.searchMails("m1", 0, 0, {}, 0, 10, account, r, mailsDone(h), failed(h)); },
        [=, &m](const HeardPtr& h) { m.searchMails("m1", 0, 0, {}, 0, 10, none, r, mailsDone(h), failed(h)); });
    answers(
        "searchMailsBetweenWith",
        [=, &m](const HeardPtr& h) {
            // Both closures of this operation carry an extra leading string, so the shared
            // mailsDone and failed helpers do not fit and the same steps are written out.
            m.searchMailsBetweenWith("a@example.com", account, 0, 10, r,
                                     [h](const QString&, const QList<WANMail>&) { h->note(true); },
                                     [h](const QString&, const WANError& e) {
                                         h->error = e;
                                         h->note(true);
                                     });
        },
        [=, &m](const HeardPtr& h) {
            m.searchMailsBetweenWith("a@example.com", none, 0, 10, r,
                                     [h](const QString&, const QList<WANMail>&) { h->note(true); },
                                     [h](const QString&, const WANError& e) {
                                         h->error = e;
                                         h->note(true);
                                     });
        });
    // Both answers name the keyword searched, the refusal too.
    auto chatMails = [=, &m](const WANAccount& who) {
        // The inner closure copies who. That matters for the null form, where who refers to a
        // local of cases() that is gone by the time the table runs.
        return [=, &m](const HeardPtr& h) {
            m.searchChatMails(
                "m", who, r, [h](const QString&, const QList<WANChatMailInfo>&) { h->note(true); },
                [h](const QString& keyword, const WANError& e) {
                    // Runs inside the failure closure, so it is checked on the null call, and on
                    // the valid one if that fails.
                    EXPECT_EQ(keyword, "m");
                    h->error = e;
                    h->note(true);
                });
        };
    };
    answers("searchChatMails", chatMails(account), chatMails(none));
    // Session pages and mail pages both count as partial, so the wait ends with the first page or
    // with a failure, whichever comes first. finals may stay 0 here, which the upper limit in
    // runTable allows.
    c["searchSessions"] = Case{Kind::Pages,
        [=, &m](const HeardPtr& h) {
            m.searchSessions("m1", 0, 20, account, r, [h](const QList<WANSession>&) { h->note(false); },
                             [h](const QList<WANMail>&) { h->note(false); }, failed(h));
        },
        [=, &m](const HeardPtr& h) {
            // The page closures are left empty, so the refusal has to arrive through the failure
            // closure.
            m.searchSessions("m1", 0, 20, none, r, {}, {}, failed(h));
        }};
    answers(
        "searchAttendees",
        [=, &m](const HeardPtr& h) { m.searchAttendees("a", account, 5, r, rowsDone(h), failed(h)); },
        [=, &m](const HeardPtr& h) { m.searchAttendees("a", none, 5, r, rowsDone(h), failed(h)); });
    answers(
        "searchEmails",
        [=, &m](const HeardPtr& h) {
            m.searchEmails("a", account, "", 5, r, [h](const QStringList&) { h->note(true); }, failed(h));
        },
        [=, &m](const HeardPtr& h) {
            m.searchEmails("a", none, "", 5, r, [h](const QStringList&) { h->note(true); }, failed(h));
        });
    return c;
}

// Builds the table for the local operations. Most of them return their value at once, so the
// checks sit inside the calls, with the null forms beside the valid ones. The lifetime rules for
// the closures are those of cases().
std::map<QString, Case> BridgeMailModuleOperations::localCases() {
    QObject* r = receiver.get();
    auto& m = *module;
    const WANAccount none;
    const WANFolder noFolder;
    const WANMail noMail;
    const WANSession noSession;
    std::map<QString, Case> c;
    auto answers = [&](const char* name, std::function<void(const HeardPtr&)> call,
                       std::function<void(const HeardPtr&)> withNull = {}) {
        c[name] = Case{Kind::Answers, std::move(call), std::move(withNull)};
    };
    // Wraps a call without parameters, so the checks need no record. An ASSERT inside such a call
    // leaves that call only; runTable carries on with the next operation.
    auto sync = [&](const char* name, std::function<void()> call) {
        c[name] = Case{Kind::Sync, [call](const HeardPtr&) { call(); }, {}};
    };
    const QString itemId = mail.itemID();
    // Read while the table is being built, unlike the tags in cases(). It must not be null: the
    // tag lists below expect a model for it and none for an empty WANTag.
    const WANTag flagTag = m.readTag(account, "1");

    sync("createMail", [=, &m] {
        WANMutableMail created = m.createMail(account);
        EXPECT_FALSE(created.isNull());
        // A created mail already has a local row id before it is saved or sent, and 0 stands for
        // no id.
        EXPECT_NE(created.rid(), 0u);
        EXPECT_TRUE(m.createMail(none).isNull());
    });
    sync("createMailWithBodyRid", [=, &m] { EXPECT_FALSE(m.createMailWithBodyRid(account, 0).isNull()); });
    sync("createOrUpdateMailBody", [=, &m] {
        WANMutableMail created = m.createMail(account);
        m.createOrUpdateMailBody(QString::fromUtf8("<p>正文</p>"), true, created, account);
        // The id of the new body must appear on the mail object that was passed in, without
        // reading the mail again.
        EXPECT_NE(created.mailBodyRID(), 0u);
    });
    answers("queryComposingMails",
            [=, &m](const HeardPtr& h) { m.queryComposingMails(account, true, r, mailsDone(h)); });
    // The result for the valid account is read but not judged; what is fixed is that a null
    // account gives a null body.
    sync("readMailBody", [=, &m] { EXPECT_TRUE(m.readMailBody(none, mail).isNull()); (void)m.readMailBody(account, mail); });
    // A round trip: reading by the session id of the first mail must give a session with that same
    // id.
    sync("readSession", [=, &m] {
        EXPECT_EQ(m.readSession(account, mail.sessionID()).sessionID(), mail.sessionID());
        EXPECT_TRUE(m.readSession(none, mail.sessionID()).isNull());
    });
    sync("readMailWithItemID", [=, &m] {
        EXPECT_EQ(m.readMailWithItemID(account, itemId).subject(), mail.subject());
        EXPECT_TRUE(m.readMailWithItemID(account, "no-such-id").isNull());
    });
    sync("readmailWithBizKey", [=, &m] { EXPECT_TRUE(m.readmailWithBizKey("none", "none", account).isNull()); });
    // 4 is the number of mails seeded in SetUp. The cases share one database, so a new case that
    // adds mails to the inbox or removes them would change this count. A null folder counts as 0
    // instead of raising an error.
    sync("readMailCountsInFolder", [=, &m] {
        EXPECT_EQ(m.readMailCountsInFolder(inbox, account), 4);
        EXPECT_EQ(m.readMailCountsInFolder(noFolder, account), 0);
    });
    // This name and the next come last in operationNames(), so the mails made by createMail,
    // createOrUpdateMailBody and addAttachments already exist when they run. A mail that was
    // created but not sent must therefore not show up as an unsent draft.
    sync("unsentDrafts", [=, &m] {
        EXPECT_TRUE(m.unsentDrafts(account).isEmpty());
        EXPECT_TRUE(m.unsentDrafts(none).isEmpty());
    });
    // 0 is the answer both for an account with nothing waiting and for a null account, so a caller
    // cannot tell the two apart by the number.
    sync("unsentMailChangeCount", [=, &m] {
        EXPECT_EQ(m.unsentMailChangeCount(account), 0);
        EXPECT_EQ(m.unsentMailChangeCount(none), 0);
    });
    // An unknown tag id gives a null tag, which the operations taking a tag then refuse.
    sync("readTag", [=, &m] { EXPECT_TRUE(m.readTag(account, "no-such-tag").isNull()); });
    answers("readAttachment", [=, &m](const HeardPtr& h) { m.readAttachment(account, itemId, "cid", r, rowsDone(h)); });
    sync("addAttachments", [=, &m] {
        WANMutableMail created = m.createMail(account);
        WANMutableAttachment attachment;
        attachment.setFileNameInServer("plan.pdf");
        attachment.setContentID("cid-plan");
        m.addAttachments({attachment}, created, account);  // written after the call returns
        m.addAttachments({attachment}, created, none);     // refused
    });
    answers(
        "refreshTags", [=, &m](const HeardPtr& h) { m.refreshTags(account, r, done(h), failed(h)); },
        [=, &m](const HeardPtr& h) { m.refreshTags(none, r, done(h), failed(h)); });
    answers(
        "createTag", [=, &m](const HeardPtr& h) { m.createTag("work", account, r, done(h), failed(h)); },
        [=, &m](const HeardPtr& h) { m.createTag("work", none, r, done(h), failed(h)); });
    sync("getAllTags", [=, &m] {
        for (auto it = m.getAllTags(account).cbegin(); it != m.getAllTags(account).cend(); ++it) {
            EXPECT_FALSE(it.value().isNull());
        }
        EXPECT_TRUE(m.getAllTags(none).isEmpty());
    });
    answers(
        "updateTag", [=, &m](const HeardPtr& h) { m.updateTag("t1", "Work", "#ff0000", account, r, done(h), failed(h)); },
        [=, &m](const HeardPtr& h) { m.updateTag("t1", "Work", "#ff0000", none, r, done(h), failed(h)); });
    answers(
        "removeTag", [=, &m](const HeardPtr& h) { m.removeTag("t1", account, r, done(h), failed(h)); },
        [=, &m](const HeardPtr& h) { m.removeTag("t1", none, r, done(h), failed(h)); });
    sync("getTagWithTagValue", [=, &m] { EXPECT_TRUE(m.getTagWithTagValue("no-such-tag", account).isNull()); });
    sync("getTagProxyModel", [=, &m] {
        auto one = m.getTagProxyModel(account);
        auto two = m.getTagProxyModel(account);
        // Stops here if either proxy is missing, because the next lines dereference both.
        ASSERT_TRUE(one && two);
        EXPECT_NE(one.get(), two.get());
        EXPECT_EQ(one->sourceModel(), two->sourceModel());  // the account's one shared list
        EXPECT_FALSE(m.getTagProxyModel(none));
    });

    // Live lists: a model over the core's list, none for a null row.
    auto listed = [&](const char* name, std::function<QAbstractItemModel*()> make, std::function<bool()> refused,
                      int rows) {
        // The closures and the row count are copied into the case, because the parameters of
        // listed are gone when it runs.
        sync(name, [make, refused, rows] {
            // Takes ownership of the released pointer, so the model is deleted at the end of the
            // case. Plain pointers are used in between because the operations return unique
            // pointers to differing model types, and one std::function signature has to fit them
            // all.
            std::unique_ptr<QAbstractItemModel> model(make());
            ASSERT_TRUE(model);
            // Rows may arrive through the event loop, so the count is waited for. A negative
            // number means that only the existence of the model is checked; on a mismatch the
            // message shows the count that was reached.
            if (rows >= 0) EXPECT_TRUE(runQtUntil([&] { return model->rowCount() == rows; })) << model->rowCount();
            EXPECT_TRUE(refused());
        });
    };
    // The four seeded mails appear as two sessions, hence 2 rows here against 4 in
    // mailSQLModelWithFolder.
    listed("sessionSQLModel", [=, &m] { return m.sessionSQLModel(account, inbox).release(); },
           [=, &m] { return !m.sessionSQLModel(account, noFolder); }, 2);
    listed("bizSessionSQLModel", [=, &m] { return m.bizSessionSQLModel(account, session).release(); },
           [=, &m] { return !m.bizSessionSQLModel(account, noSession); }, -1);
    listed("mailSQLModel", [=, &m] { return m.mailSQLModel(account, session).release(); },
           [=, &m] { return !m.mailSQLModel(none, session); }, -1);
    // A list built around a single mail has exactly that one row.
    listed("mailSQLModelWithMail", [=, &m] { return m.mailSQLModelWithMail(account, mail).release(); },
           [=, &m] { return !m.mailSQLModelWithMail(account, noMail); }, 1);
    // One row for each mail seeded into the inbox.
    listed("mailSQLModelWithFolder", [=, &m] { return m.mailSQLModelWithFolder(account, inbox).release(); },
           [=, &m] { return !m.mailSQLModelWithFolder(account, noFolder); }, 4);
    listed("unreadMailSQLModelWithFolder", [=, &m] { return m.unreadMailSQLModelWithFolder(account, inbox).release(); },
           [=, &m] { return !m.unreadMailSQLModelWithFolder(account, noFolder); }, -1);
    listed("attachmentMailSQLModelWithFolder",
           [=, &m] { return m.attachmentMailSQLModelWithFolder(account, inbox).release(); },
           [=, &m] { return !m.attachmentMailSQLModelWithFolder(none, inbox); }, 0);
    listed("mailReceiverSQLModel", [=, &m] { return m.mailReceiverSQLModel(account, mail, 4).release(); },
           [=, &m] { return !m.mailReceiverSQLModel(account, noMail, 4); }, 0);
    // Two mails are passed in, so two rows are expected, although the inbox holds four.
    listed("mailSQLModelWithMails", [=, &m] { return m.mailSQLModelWithMails({mail, other}, account).release(); },
           [=, &m] { return !m.mailSQLModelWithMails({mail}, none); }, 2);
    listed("sessionSQLModelWithSessions",
           [=, &m] { return m.sessionSQLModelWithSessions({session}, account).release(); },
           [=, &m] { return !m.sessionSQLModelWithSessions({session}, none); }, 1);
    listed("unreadMailSQLModelForTag", [=, &m] { return m.unreadMailSQLModelForTag(account, flagTag).release(); },
           [=, &m] { return !m.unreadMailSQLModelForTag(account, WANTag()); }, -1);
    listed("attachmentMailSQLModelForTag",
           [=, &m] { return m.attachmentMailSQLModelForTag(account, flagTag).release(); },
           [=, &m] { return !m.attachmentMailSQLModelForTag(account, WANTag()); }, -1);
    listed("sessionSQLModelForTag", [=, &m] { return m.sessionSQLModelForTag(account, flagTag).release(); },
           [=, &m] { return !m.sessionSQLModelForTag(account, WANTag()); }, -1);
    listed("mailSQLModelForTag", [=, &m] { return m.mailSQLModelForTag(account, flagTag).release(); },
           [=, &m] { return !m.mailSQLModelForTag(account, WANTag()); }, -1);

    sync("sessionsInFolder", [=, &m] {
        // The result holds local row ids, not the string session ids, so the session is looked up
        // by its rid, cast to the signed type of the collection.
        EXPECT_TRUE(m.sessionsInFolder(account, inbox).contains(static_cast<qint64>(session.rid())));
        EXPECT_TRUE(m.sessionsInFolder(account, noFolder).isEmpty());
    });
    sync("mailsInFolder", [=, &m] { EXPECT_TRUE(m.mailsInFolder(none, inbox, false).isEmpty()); (void)m.mailsInFolder(account, inbox, false); });
    sync("unreadSessionsInFolder", [=, &m] { EXPECT_TRUE(m.unreadSessionsInFolder(noFolder, account).isEmpty()); (void)m.unreadSessionsInFolder(inbox, account); });
    // Again the four mails from SetUp; the same dependence on the shared database applies as for
    // readMailCountsInFolder.
    sync("allMailsInFolder", [=, &m] { EXPECT_EQ(m.allMailsInFolder(inbox, account).size(), 4); });
    sync("mailsInSession", [=, &m] { EXPECT_FALSE(m.mailsInSession(account, session).isEmpty()); });
    // The result holds folder ids as strings, and "1" is the inbox the mails were seeded into.
    sync("folderIdsOfSessions", [=, &m] { EXPECT_TRUE(m.folderIdsOfSessions(account, {session}).contains("1")); });
    // The second call passes a null session, which must simply return, as there is no closure or
    // return value to refuse with.
    sync("updateSessionVisitDate", [=, &m] { m.updateSessionVisitDate(account, session); m.updateSessionVisitDate(account, noSession); });
    // Checks both directions: the session is in the inbox and not in the trash, so an answer that
    // is true for any folder would fail. A null session is in no folder.
    sync("isSessionInFolder", [=, &m] {
        EXPECT_TRUE(m.isSessionInFolder(account, session, inbox));
        EXPECT_FALSE(m.isSessionInFolder(account, session, trash));
        EXPECT_FALSE(m.isSessionInFolder(account, noSession, inbox));
    });
    // Neither call may delete anything: the first has no mails, the second no account. The counts
    // of 4 elsewhere in this table rely on that.
    sync("localDeleteMails", [=, &m] { m.localDeleteMails({}, account); m.localDeleteMails({mail}, none); });
    sync("updateCalendarSession", [=, &m] { m.updateCalendarSession(account, noSession, 1); });
    sync("updateCalendarMail", [=, &m] { m.updateCalendarMail(account, noMail, 1); });
    // The number is taken from the response_status field, so {"response_status":2} gives 2. Text
    // that is not JSON gives 0, which therefore also stands for no status.
    sync("parseResponseStatus", [=, &m] {
        EXPECT_EQ(m.parseResponseStatus(account, R"({"response_status":2})"), 2);
        EXPECT_EQ(m.parseResponseStatus(account, "not json"), 0);
    });
    // One event lasting an hour: 1700003600 minus 1700000000 is 3600 seconds.
    const QString invitation =
        R"({"events":[{"uid":"ev-1","summary":"Planning","start":1700000000,"end":1700003600}]})";
    // Both ways of getting nothing are fixed: unreadable text with a valid account, and a valid
    // invitation with a null account. Each gives an empty result.
    sync("parseMailCalendar", [=, &m] {
        (void)m.parseMailCalendar(account, invitation);
        EXPECT_TRUE(m.parseMailCalendar(account, "not json").isEmpty());
        EXPECT_TRUE(m.parseMailCalendar(none, invitation).isEmpty());
    });
    // Here the refusal is an invalid value, where parseMailCalendar gives an empty one, so callers
    // must test the two results differently.
    sync("parseCalendar", [=, &m] {
        (void)m.parseCalendar(account, invitation);
        EXPECT_FALSE(m.parseCalendar(none, invitation).isValid());
    });
    sync("readSignature", [=, &m] { EXPECT_TRUE(m.readSignature(none).isNull()); });
    sync("updateSignature", [=, &m] {
        m.updateSignature(account, QString::fromUtf8("— 签名"), {});  // written after the call returns
        // Polls by reading the signature afresh each time until the new text is there. Reading
        // once, right after the update, could still give the old one.
        EXPECT_TRUE(runQtUntil([&] {
            return m.readSignature(account).signature() == QString::fromUtf8("— 签名");
        }));
    });
    answers("refreshSignatures", [=, &m](const HeardPtr& h) { (void)m.refreshSignatures(account, r, done(h)); });
    answers("getSignatures", [=, &m](const HeardPtr& h) {
        // No handle comes back, yet rowsDone must still be called, since runTable waits for it.
        EXPECT_FALSE(m.getSignatures(account, true, r, rowsDone(h)));  // the local form has no handle
    });
    // An id that matches nothing must still be answered; without that, a caller waiting for the
    // signature would hang.
    answers("getSignaturesById", [=, &m](const HeardPtr& h) {
        (void)m.getSignaturesById(account, "no-such-signature", r, [h](const QVariant&) { h->note(true); });
    });
    // The entry has to exist although it does nothing, because runTable fails on an operation name
    // without a case.
    sync("crawlMails", [] {});  // the crawl test starts the crawler
    sync("isCrawlerRunning", [&m] { (void)m.isCrawlerRunning(); });
    sync("setPushPolicy", [&m] { m.setPushPolicy(1); });
    // The second call passes a null folder and must return quietly; there is no result to check.
    sync("setFolderPushEnable", [=, &m] { m.setFolderPushEnable(inbox, true, account); m.setFolderPushEnable(noFolder, true, account); });
    answers("asyncSetFolderPushEnable",
            [=, &m](const HeardPtr& h) { m.asyncSetFolderPushEnable(account, inbox, false, r, done(h)); });
    answers("refreshPushSetting", [=, &m](const HeardPtr& h) { m.refreshPushSetting(account, r, done(h)); });
    // An account has a setting object even though this case has not stored one first, while a null
    // account gives a null object.
    sync("getPushSetting", [=, &m] {
        EXPECT_FALSE(m.getPushSetting(account).isNull());
        EXPECT_TRUE(m.getPushSetting(none).isNull());
    });
    // Reads the current setting and writes the same one back, so the case tests the answer without
    // needing values of its own.
    answers("updatePushSetting", [=, &m](const HeardPtr& h) {
        (void)m.updatePushSetting(m.getPushSetting(account), account, r, done(h));
    });
    answers(
        "setFavoriteObject",
        [=, &m](const HeardPtr& h) { m.setFavoriteObject(account, "1", 0, r, done(h), failed(h)); },
        [=, &m](const HeardPtr& h) { m.setFavoriteObject(none, "1", 0, r, done(h), failed(h)); });
    answers(
        "removeFavoriteObject",
        [=, &m](const HeardPtr& h) { m.removeFavoriteObject(account, "1", 0, r, done(h), failed(h)); },
        [=, &m](const HeardPtr& h) { m.removeFavoriteObject(none, "1", 0, r, done(h), failed(h)); });
    // Saves a default-constructed condition under a name. The case asks for no more than that the
    // call returns.
    sync("saveSearchCondition", [=, &m] { m.saveSearchCondition(account, "Saved", WANMailSearchCondition()); });
    answers(
        "exportMail",
        [=, &m](const HeardPtr& h) {
            // The target directory does not exist, so no file is left behind by the test. Success
            // and failure closures both end the wait.
            m.exportMail("/nonexistent-dir", "a.eml", itemId, account, r, done(h), failed(h), bytes(h));
        },
        [=, &m](const HeardPtr& h) { m.exportMail("/tmp", "a.eml", itemId, none, r, done(h), failed(h), {}); });
    answers(
        "loadAntiSpamList",
        [=, &m](const HeardPtr& h) {
            // The list closure counts as final. The null form below passes an empty one instead,
            // so the refusal has to use the failure closure.
            m.loadAntiSpamList(account, true, 0, 10, r, [h](const QStringList&) { h->note(true); }, failed(h));
        },
        [=, &m](const HeardPtr& h) { m.loadAntiSpamList(none, true, 0, 10, r, {}, failed(h)); });
    answers(
        "addAntiSpamList",
        [=, &m](const HeardPtr& h) { m.addAntiSpamList(account, true, "x@example.com", false, r, done(h), failed(h)); },
        [=, &m](const HeardPtr& h) { m.addAntiSpamList(none, true, "x@example.com", false, r, done(h), failed(h)); });
    // An empty batch must be answered too, not passed over in silence.
    answers(
        "addAntiSpamListForBatch",
        [=, &m](const HeardPtr& h) { m.addAntiSpamListForBatch(account, true, {}, false, r, done(h), failed(h)); },
        [=, &m](const HeardPtr& h) { m.addAntiSpamListForBatch(none, true, {}, false, r, done(h), failed(h)); });
    answers(
        "delAntiSpamList",
        [=, &m](const HeardPtr& h) { m.delAntiSpamList(account, true, "x@example.com", r, done(h), failed(h)); },
        [=, &m](const HeardPtr& h) { m.delAntiSpamList(none, true, "x@example.com", r, done(h), failed(h)); });
    answers(
        "delAntiSpamListForBatch",
        [=, &m](const HeardPtr& h) { m.delAntiSpamListForBatch(account, false, {}, r, done(h), failed(h)); },
        [=, &m](const HeardPtr& h) { m.delAntiSpamListForBatch(none, false, {}, r, done(h), failed(h)); });
    // The valid account's list is read without being judged; a null account must give an empty
    // list.
    sync("listSafeBox", [=, &m] { (void)m.listSafeBox(account); EXPECT_TRUE(m.listSafeBox(none).isEmpty()); });
    sync("clearSafeBox", [&m] { m.clearSafeBox(); });
    return c;
}

// Walks the names, not the table, so the module's own list decides what has to be covered. Each
// name gets a valid call and, where there is one, a null call with a fresh record. Matching cases
// are struck out, and what remains at the end has no operation in this range, for example after a
// rename.
void BridgeMailModuleOperations::runTable(std::map<QString, Case> table, qsizetype first, qsizetype end) {
    const QStringList& names = WANMailModule::operationNames();
    for (qsizetype i = first; i < end; ++i) {
        const QString& name = names[i];
        // Adds the operation name to any failure reported in this turn of the loop, including
        // checks made inside the case's own closures.
        SCOPED_TRACE(name.toStdString());
        auto it = table.find(name);
        // Fatal, so it leaves runTable at the first name without a case: the operations after it
        // are not run and the leftover check below is not reached.
        ASSERT_NE(it, table.end()) << "no case for " << name.toStdString();
        // A copy, because the entry is erased below while callWithNull is still needed.
        const Case one = it->second;
        auto heard = std::make_shared<Heard>();
        one.call(heard);
        // Not fatal: if no answer comes in time, the failure is recorded and the loop goes on to
        // the next operation.
        if (one.kind == Kind::Answers) EXPECT_TRUE(runQtUntil([&] { return heard->finals > 0; }));
        if (one.kind == Kind::Pages) EXPECT_TRUE(runQtUntil([&] { return heard->finals + heard->partials > 0; }));
        // Gives a second answer the chance to arrive before the counts are judged. Without it, an
        // operation answering twice could pass, as the wait stops at the first one.
        quenrak::test::drainQt();
        // For Answers, the wait above asks for at least 1 and this for at most 1, which makes
        // exactly one. Pages may end with 0.
        EXPECT_LE(heard->finals, 1);
        if (one.kind == Kind::Sync) EXPECT_EQ(heard->finals, 0);
        EXPECT_FALSE(heard->offGui);
        table.erase(it);

        if (!one.callWithNull) continue;
        auto refused = std::make_shared<Heard>();
        one.callWithNull(refused);
        // There is no wait before this drain, so a refusal must be delivered by the time the drain
        // is over.
        quenrak::test::drainQt();
        EXPECT_EQ(refused->finals, 1) << "a null argument is answered once";
        EXPECT_EQ(refused->error.code(), 300);
        EXPECT_EQ(refused->error.message(), "invalid argument");
    }
    // Anything left was not matched by a name in the range: a misspelt or removed operation, or
    // one that belongs in the other table.
    for (const auto& [name, unused] : table) ADD_FAILURE() << "case for an unknown operation " << name.toStdString();
}

// The first 57 names are the mail operations, the rest the local reads,
// lists, tags and settings.
constexpr qsizetype kMailOperations = 57;

TEST_F(BridgeMailModuleOperations, EveryMailOperationAnswersOnceOnTheGuiThread) {
    // Ties the constant to the real list: createMail at index 57 means that names 0 to 56 come
    // before it. It is fatal because a wrong split would run both tables over the wrong names.
    // Adding a mail operation means raising the constant and adding a case.
    ASSERT_EQ(WANMailModule::operationNames().indexOf("createMail"), kMailOperations);
    runTable(cases(), 0, kMailOperations);
}

TEST_F(BridgeMailModuleOperations, EveryLocalReadListTagAndSettingCrossesFromQtTypes) {
    // The two reads of the Sign Out question come after the interface's own.
    EXPECT_EQ(WANMailModule::operationNames().mid(WANMailModule::operationNames().size() - 2),
              (QStringList{"unsentDrafts", "unsentMailChangeCount"}));
    // Starts at the index where the other test stops, so the two tables together cover the list
    // without a gap or an overlap.
    runTable(localCases(), kMailOperations, WANMailModule::operationNames().size());
}

// The receiver is deleted right after the call, before this test turns the event loop again. The
// operation itself must still be carried out; what is dropped is the answer.
TEST_F(BridgeMailModuleOperations, AReceiverDeletedBeforeTheAnswerHearsNothing) {
    auto heard = std::make_shared<Heard>();
    auto gone = std::make_unique<QObject>();
    module->changeReadStatus({mail}, true, account, gone.get(), done(heard), failed(heard));
    gone.reset();
    // There is no answer to wait for, so the test waits for the effect: the mail is read again on
    // each poll until it is marked as read. Checking the count at once would prove nothing, as the
    // work might not have been done yet.
    ASSERT_TRUE(runQtUntil([&] { return module->readMailWithItemID(account, mail.itemID()).isRead(); }));
    // Lets an answer that was queued behind the change arrive before the count is checked.
    quenrak::test::drainQt();
    EXPECT_EQ(heard->finals, 0);
}

}  // namespace bridge_mail_module_operations

namespace bridge_mail_module_operations {

// Counts what a listener hears and where.
class CountingListener final : public WANMailSendStatusListener {
public:
    int progress = 0;
    // Counts completions and failures together, so the test does not depend on whether the send
    // succeeds, only on its end being reported once.
    int ends = 0;
    bool offGui = false;
    QString lastMail;
    // The byte and item counts are ignored; the mail id and the thread are recorded by note, as
    // for the two end reports.
    void onMailSendProgressUpdate(const QString& mailId, qint64, qint64, qint32, qint32) override {
        note(mailId);
        ++progress;
    }
    void onMailSendComplete(const QString& mailId, bool, qint32, qint32) override {
        note(mailId);
        ++ends;
    }
    void onMailSendFailure(const QString& mailId, bool, qint32, qint32) override {
        note(mailId);
        ++ends;
    }

private:
    // Shared by the three reports, so a wrong thread in any of them is caught.
    void note(const QString& mailId) {
        lastMail = mailId;
        if (QThread::currentThread() != qtApp().thread()) offGui = true;
    }
};

// The listener that is deleted was added first, so the surviving one stands behind it in the list
// and must still be reached after the gap is closed. The module is given plain pointers, so the
// listeners belong to the test.
TEST_F(BridgeMailModuleOperations, SendReportsReachLiveListenersOnTheGuiThreadAndDeletedOnesLeaveTheList) {
    auto kept = std::make_unique<CountingListener>();
    auto gone = std::make_unique<CountingListener>();
    module->addSendStatusListener(gone.get());
    module->addSendStatusListener(kept.get());
    // Deleted without being removed by hand: its own destruction has to take it off the list, or
    // the send below would call into a dead object.
    gone.reset();

    WANMutableMail draft = module->createMail(account);
    draft.setSubject("to the listeners");
    auto heard = std::make_shared<Heard>();
    // The progress closure is left empty, so the progress counted below has come through the
    // listener.
    module->sendMail(draft, account, false, receiver.get(), done(heard), failed(heard), {}, true);
    // Waits for both routes, the operation's own closure and the listener's end report, since the
    // test does not fix which of them comes first.
    ASSERT_TRUE(runQtUntil([&] { return heard->finals == 1 && kept->ends == 1; }));
    quenrak::test::drainQt();
    // Re-listing the survivors after the deletion left each of them once:
    // the end of the send is heard once.
    EXPECT_GE(kept->progress, 1);
    // Checked after the drain, so a second report from a listener listed twice would have arrived
    // and made this 2.
    EXPECT_EQ(kept->ends, 1);
    // Listeners are given the mail's local row id as decimal text: a draft with rid 12 is reported
    // as "12".
    EXPECT_EQ(kept->lastMail, QString::number(draft.rid()));
    EXPECT_FALSE(kept->offGui);
    // Called while kept is still alive. It is destroyed at the end of this test, before the module
    // is released in TearDown.
    module->removeAllSendStatusListeners();
}

}  // namespace bridge_mail_module_operations
