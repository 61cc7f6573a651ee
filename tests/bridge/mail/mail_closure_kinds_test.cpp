// The ten closure forms the mail bridge hands the core, one table: each is
// called on a core thread with the core's values (a null row inside a list
// too) and its closure runs once, on the GUI thread, with the rows as their
// wrappers and a null row left out; a second final answer is dropped, a
// deleted receiver hears nothing and a missing closure is a function object
// that does nothing.
#include <gtest/gtest.h>

#include <QThread>
#include <functional>
#include <map>
#include <memory>
#include <thread>

#include "attachment.h"
#include "attendee.h"
#include "bridge/mail/mail_answers.h"
#include "bridge/mail/mail_class_map.h"
#include "bridge/mail/wan_mail_module_support.h"
#include "bridge/records/wan_attachment.h"
#include "bridge/records/wan_attendee.h"
#include "bridge/records/wan_compose_signature.h"
#include "compose_signature.h"
#include "driver/error/error.h"
#include "mail.h"
#include "session.h"
#include "tests/bridge/qt_test_app.h"

namespace bridge_mail_closure_kinds {

using namespace bridge::mail;
using quenrak::test::qtApp;
using quenrak::test::runQtUntil;

// What the closures of one case heard.
struct Heard {
    // Counts deliveries. `what` keeps only the last value, so a repeat carrying the same value
    // would show here alone.
    int calls = 0;
    // Sticky: one delivery off the GUI thread keeps it set, whatever follows.
    bool offGui = false;
    QString what;  // a short account of the value handed over
    void note(const QString& value) {
        ++calls;
        offGui = offGui || QThread::currentThread() != qtApp().thread();
        what = value;
    }
};

// One closure form: `make` builds the core's function object over a reply
// and the closure (or a missing one), `call` calls it as the core does.
struct Kind {
    // The result takes no arguments, so that forms with different parameters fit one table; the
    // core's values are built inside it. A null `Heard` asks for the form with a missing closure.
    // The pointer is borrowed and must stay valid until the answer has been delivered or dropped.
    std::function<std::function<void()>(const ReplyPtr&, Heard*)> make;
    // What `Heard::what` must hold after the one delivery.
    QString expected;
};

template <class Row>
std::shared_ptr<Row> row() {
    return std::make_shared<Row>();
}

// Builds the table afresh, keyed by the name of each form. Using one name twice would silently
// replace the earlier entry, which the size check in the test catches.
std::map<QString, Kind> kinds() {
    std::map<QString, Kind> k;
    k["NoParamBlock"] = {[](const ReplyPtr& r, Heard* h) {
                             // `f` is built once and then copied into the returned function.
                             // Calling that function twice therefore uses the same reply twice,
                             // and this is how the test gives a second final answer.
                             auto f = noParam(r, h ? DoneBlock([h] { h->note("done"); }) : DoneBlock());
                             return std::function<void()>([f] { f(); });
                         },
                         "done"};
    k["ErrorParamBlock"] = {[](const ReplyPtr& r, Heard* h) {
                                auto f = errorParam(r, h ? ErrorBlock([h](const WANError& e) {
                                    // Code and message are joined into one text, so the single
                                    // comparison with "404 not found" checks both.
                                    h->note(QString::number(e.code()) + " " + e.message());
                                })
                                                         : ErrorBlock());
                                return std::function<void()>(
                                    [f] { f(std::make_shared<wan::Error>(404, "not found", false)); });
                            },
                            "404 not found"};
    k["MailParamBlock"] = {[](const ReplyPtr& r, Heard* h) {
                               auto f = mailParam(r, h ? MailBlock([h](const WANMail& m) { h->note(m.subject()); })
                                                       : MailBlock());
                               // The mail is created within the call, on the core thread, and the
                               // local pointer is gone when the call returns. The subject is read
                               // later on the GUI thread, so the queued answer has to keep what it
                               // needs.
                               return std::function<void()>([f] {
                                   auto mail = row<wan::MutableMail>();
                                   mail->setSubject("one");
                                   f(mail);
                               });
                           },
                           "one"};
    k["MailListParamBlock"] = {[](const ReplyPtr& r, Heard* h) {
                                   auto f = mailListParam(r, h ? MailListBlock([h](const QList<WANMail>& mails) {
                                       QString s;
                                       // Each subject ends in a semicolon, so "a;b;" shows the
                                       // number of mails and their order as well as their names.
                                       for (const auto& m : mails) s += m.subject() + ";";
                                       h->note(s);
                                   })
                                                               : MailListBlock());
                                   return std::function<void()>([f] {
                                       auto a = row<wan::MutableMail>();
                                       a->setSubject("a");
                                       auto b = row<wan::MutableMail>();
                                       b->setSubject("b");
                                       // The null stands between two real mails: leaving it out
                                       // must not cut off the ones after it.
                                       f({a, nullptr, b});
                                   });
                               },
                               "a;b;"};
    k["ProgressParamBlock"] = {[](const ReplyPtr& r, Heard* h) {
                                   auto f = progressParam(
                                       r, h ? ProgressBlock([h](double p) { h->note(QString::number(p)); }) : ProgressBlock());
                                   // 0.25 is exact in binary, so the text made from it is exactly
                                   // "0.25".
                                   return std::function<void()>([f] { f(0.25); });
                               },
                               "0.25"};
    k["AttachmentListParamBlock"] = {[](const ReplyPtr& r, Heard* h) {
                                         auto f = attachmentListParam(r, h ? RowListBlock([h](const QVariantList& rows) {
                                             QString s;
                                             // These rows arrive as `QVariant`. `value<T>()` gives
                                             // a default-built object when the variant holds
                                             // something that cannot be converted, so the right
                                             // name also shows that the right wrapper type was
                                             // stored.
                                             for (const auto& v : rows) s += v.value<WANAttachment>().fileNameInServer() + ";";
                                             h->note(s);
                                         })
                                                                           : RowListBlock());
                                         return std::function<void()>([f] {
                                             auto a = row<wan::MutableAttachment>();
                                             a->setFileNameInServer("a.pdf");
                                             // Here the null comes first, so the real row must
                                             // still be found behind it.
                                             f({nullptr, a});
                                         });
                                     },
                                     "a.pdf;"};
    k["SessionListParamBlock"] = {[](const ReplyPtr& r, Heard* h) {
                                      // Sessions arrive as a typed list, as mails do, so no
                                      // variant has to be unpacked.
                                      auto f = sessionListParam(r, h ? SessionListBlock([h](const QList<WANSession>& rows) {
                                          QString s;
                                          for (const auto& v : rows) s += v.subject() + ";";
                                          h->note(s);
                                      })
                                                                     : SessionListBlock());
                                      return std::function<void()>([f] {
                                          auto a = row<wan::MutableSession>();
                                          a->setSubject("talk");
                                          // The null comes last here, which must not add an entry
                                          // after "talk;".
                                          f({a, nullptr});
                                      });
                                  },
                                  "talk;"};
    k["AttendeeListParamBlock"] = {[](const ReplyPtr& r, Heard* h) {
                                       auto f = attendeeListParam(r, h ? RowListBlock([h](const QVariantList& rows) {
                                           QString s;
                                           for (const auto& v : rows) s += v.value<WANAttendee>().email() + ";";
                                           h->note(s);
                                       })
                                                                       : RowListBlock());
                                       return std::function<void()>([f] {
                                           auto a = row<wan::MutableAttendee>();
                                           a->setEmail("ann@quenrak.test");
                                           f({a});
                                       });
                                   },
                                   "ann@quenrak.test;"};
    k["ComposeSignatureListParamBlock"] = {
        [](const ReplyPtr& r, Heard* h) {
            // Signatures share `RowListBlock` with attachments and attendees, so only the type
            // named in `value<...>()` tells the three apart; a mismatch would show at run time and
            // not when compiling.
            auto f = signatureListParam(r, h ? RowListBlock([h](const QVariantList& rows) {
                QString s;
                for (const auto& v : rows) s += v.value<WANComposeSignature>().title() + ";";
                h->note(s);
            })
                                             : RowListBlock());
            return std::function<void()>([f] {
                auto a = row<wan::MutableComposeSignature>();
                a->setTitle("work");
                f({a, nullptr});
            });
        },
        "work;"};
    k["ComposeSignatureParamBlock"] = {[](const ReplyPtr& r, Heard* h) {
                                           // The single-row form hands over one `QVariant`, where
                                           // the list form above hands over a `QVariantList`.
                                           auto f = signatureParam(r, h ? RowBlock([h](const QVariant& v) {
                                               h->note(v.value<WANComposeSignature>().title());
                                           })
                                                                        : RowBlock());
                                           return std::function<void()>([f] {
                                               auto a = row<wan::MutableComposeSignature>();
                                               a->setTitle("home");
                                               f(a);
                                           });
                                       },
                                       "home"};
    return k;
}

// Returns only after the call has ended on its own thread, so callers may pass lambdas that
// capture locals by reference. The GUI thread is blocked meanwhile, so a function object that
// waited for delivery would hang here.
void onCoreThread(const std::function<void()>& call) {
    std::thread core(call);
    core.join();
}

TEST(MailBridgeClosureKinds, EachKindAnswersOnceOnTheGuiThreadWithItsValuesAsWrappers) {
    qtApp();
    loadMailClassMap();
    const auto table = kinds();
    // Guards the table itself: an entry lost to a repeated key would otherwise go untested without
    // a sign.
    EXPECT_EQ(table.size(), 10u);
    for (const auto& [name, kind] : table) {
        SCOPED_TRACE(name.toStdString());
        QObject receiver;
        Heard heard;
        // Each form gets a reply of its own, since a reply that has had its final answer drops
        // whatever comes later.
        auto call = kind.make(Reply::to(&receiver), &heard);
        onCoreThread(call);
        // The Qt loop has not turned since the core's call, so a count above 0 would mean the
        // closure ran directly on the core thread.
        EXPECT_EQ(heard.calls, 0) << "nothing runs inside the core's call";
        ASSERT_TRUE(runQtUntil([&] { return heard.calls > 0; }));
        // A second final answer of the same operation is dropped.
        onCoreThread(call);
        // Any delivery that the second call might have queued runs here, before the count is
        // checked.
        quenrak::test::drainQt();
        EXPECT_EQ(heard.calls, 1);
        EXPECT_FALSE(heard.offGui);
        EXPECT_EQ(heard.what, kind.expected);

        // A receiver deleted before the answer arrives hears nothing.
        auto gone = std::make_unique<QObject>();
        // Separate from `heard`, whose count is already 1, so that a stray delivery cannot be
        // hidden.
        Heard late;
        auto lateCall = kind.make(Reply::to(gone.get()), &late);
        onCoreThread(lateCall);
        // The core has already answered, and the loop has not turned yet: the receiver dies while
        // the answer is on its way.
        gone.reset();
        quenrak::test::drainQt();
        EXPECT_EQ(late.calls, 0);

        // A missing closure: the function object runs and does nothing.
        QObject other;
        // There is no value to compare, but the call is still a check: an exception leaving a
        // thread's function ends the whole process through `std::terminate`.
        onCoreThread(kind.make(Reply::to(&other), nullptr));
        // Runs whatever the call may have queued while `other` still exists, so an empty closure
        // reached only at delivery would show up too.
        quenrak::test::drainQt();
    }
}

TEST(MailBridgeClosureKinds, PartialAnswersComeUntilTheFinalOne) {
    qtApp();
    QObject receiver;
    // Both function objects below are built over this one reply. That shared state is what lets
    // the final answer of one silence the other.
    auto reply = Reply::to(&receiver);
    QList<double> progress;
    int done = 0;
    // `Answer::Partial` keeps the reply open after each step. `noParam` is given no such argument,
    // and its call closes the reply.
    auto step = progressParam(reply, [&](double p) { progress.push_back(p); }, Answer::Partial);
    auto end = noParam(reply, [&] { ++done; });
    // All four calls are made before the Qt loop turns. The last step must therefore be dropped
    // although `done` is still 0 at that moment, so the closing cannot depend on the final closure
    // having run.
    onCoreThread([&] {
        step(0.5);
        step(1.0);
        end();
        step(1.5);
    });
    ASSERT_TRUE(runQtUntil([&] { return done > 0; }));
    // The step of 1.5 would be queued behind the final answer; draining lets it arrive if it was
    // not dropped.
    quenrak::test::drainQt();
    EXPECT_EQ(progress, (QList<double>{0.5, 1.0}));
    EXPECT_EQ(done, 1);
}

TEST(MailBridgeClosureKinds, TheChatMailSearchAnswersItsKeywordWithEachMailsIdSubjectAndDate) {
    qtApp();
    QObject receiver;
    auto mail = std::make_shared<wan::MutableMail>();
    mail->setItemID("chat-1");
    mail->setSubject("lunch");
    // 8589934592, one bit beyond 32: cut to 32 bits it would become 0. The cast comes before the
    // shift because shifting a 32-bit `int` by 33 is undefined.
    mail->setSendDate(int64_t(1) << 33);
    QString keyword;
    QList<WANChatMailInfo> heard;
    int calls = 0;
    // The core's answer carries mails only. The keyword "lun" is given when the function object is
    // built, and it comes back beside the rows.
    auto answer = bridge::mail::proxy::chatMailsParam(Reply::to(&receiver), "lun",
                                                      [&](const QString& k, const QList<WANChatMailInfo>& mails) {
                                                          ++calls;
                                                          keyword = k;
                                                          heard = mails;
                                                      });
    // One mail and one null go in, so exactly one entry must come out.
    onCoreThread([&] { answer({mail, nullptr}); });
    ASSERT_TRUE(runQtUntil([&] { return calls > 0; }));
    EXPECT_EQ(keyword, "lun");
    ASSERT_EQ(heard.size(), 1);
    EXPECT_EQ(heard[0].mailId, "chat-1");
    EXPECT_EQ(heard[0].subject, "lunch");
    EXPECT_EQ(heard[0].timestamp, qint64(1) << 33);
    // Only the end of the text is compared, so its beginning is left open; the date must appear in
    // full as a decimal number.
    EXPECT_TRUE(heard[0].description().endsWith(" mailId:chat-1 subject:lunch timestamp:8589934592>"))
        << heard[0].description().toStdString();

    QString failedFor;
    // `keywordFailure` takes no reply: the function it returns runs the closure straight away on
    // the calling thread, so `failedFor` can be checked without turning the loop.
    bridge::mail::proxy::keywordFailure([&](const QString& k, const WANError&) { failedFor = k; }, "lun")(WANError());
    EXPECT_EQ(failedFor, "lun");
}

}  // namespace bridge_mail_closure_kinds
