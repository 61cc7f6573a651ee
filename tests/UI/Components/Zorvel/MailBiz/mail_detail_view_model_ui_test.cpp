/*
 * Runs the mail detail view model against fakes and checks when it answers, with what, and on
 * which thread. The fixture installs a set of global sources whose lambdas capture it; reads wait
 * in a queue and a fetch waits in a pair of callbacks until the test releases them. A typical test
 * builds a model, starts a load, runs the queue with settle() and compares the recorded answers
 * with the counters the fakes kept. What a test expects before settle() is therefore what the
 * model did inside the call itself. The later tests check values derived from the folder, the
 * sender, the content type and the interface language.
 */
#include "Infrastructure/Category/ui_env.h"
#include "Infrastructure/Category/kvm_localized.h"
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/mail_detail_view_model.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>
#include <QThread>
#include <atomic>
#include <deque>
#include <memory>

#include "account.h"
#include "attachment.h"
#include "attendee.h"
#include "bridge/mail/mail_class_map.h"
#include "calendar_event.h"
#include "mail.h"
#include "mail_body.h"
#include "tests/UI/Components/Zorvel/MailBiz/reader_fixtures.h"
#include "tests/UI/ui_test_app.h"

namespace mail_detail_view_model_test {

// Folder row ids the fake folderRid hands out: type 3 gives 13, type 4 gives 14, type 7 gives 17.
// No type leads to 11, so a mail in kInbox counts as neither draft, sent nor outbox.
constexpr qint64 kInbox = 11, kDrafts = 13, kSent = 14, kOutbox = 17;
const QString kMe = QStringLiteral("me@quenrak.test");

// Defaults for a plain mail from someone else in the inbox. Tests override single fields with
// designated initializers, which must follow the order of declaration here.
struct MailFields {
    std::string itemId = "2_0:abc";
    uint64_t folder = kInbox;
    QString senderName = QStringLiteral("Ann");
    QString senderEmail = QStringLiteral("ann@x.test");
    bool hasAttachment = false;
    int32_t contentType = 1;
};

// Fills a mutable row first and wraps it last, so a test gets a finished mail. Two calls with
// equal fields still make two separate rows, which the rebinding test relies on.
WANMail mailOf(const MailFields& f) {
    auto sender = std::make_shared<wan::MutableAttendee>();
    sender->setName(f.senderName.toStdString());
    sender->setEmail(f.senderEmail.toStdString());
    auto row = std::make_shared<wan::MutableMail>();
    row->setItemID(f.itemId);
    row->setFolderRID(f.folder);
    row->setSender(sender);
    row->setHasAttachment(f.hasAttachment);
    row->setContentType(f.contentType);
    return WANMail(row);
}

// Rows made in memory have no row id (0) until stored.
WANCalendarEvent eventOf(const std::string& body) {
    auto row = std::make_shared<wan::MutableCalendarEvent>();
    row->setBody(body);
    return WANCalendarEvent(row);
}

// Only the content id is set; the inline image fake turns it into the "cid:" name that the tests
// compare.
WANAttachment attachmentOf(const std::string& cid) {
    auto row = std::make_shared<wan::MutableAttachment>();
    row->setContentID(cid);
    return WANAttachment(row);
}

// A world of fakes: a body store, a service whose fetch answers when told,
// attachment rows by (parent, type, kind), and a pool that runs when told.
class MailDetailViewModelTest : public ::testing::Test {
protected:
    // The class map is loaded before any row is wrapped. The sources are global, so they must be
    // in place before a test builds a model.
    MailDetailViewModelTest() {
        bridge::mail::loadMailClassMap();
        kvm::MailDetailSources s;
        s.firstAccount = [] { return std::optional<WANAccount>(WANAccount(std::make_shared<wan::MutableAccount>())); };
        s.readMailBody = [this](const WANAccount&, const WANMail& mail) {
            ++bodyReads;
            // Bodies are found by item id. A miss returns a null body, which is what makes the
            // model go on to fetch the detail.
            const auto found = stored.find(mail.itemID());
            return found == stored.end() ? WANMailBody() : found->second;
        };
        s.loadMailDetail = [this](const WANMail& mail, const WANAccount&, std::function<void(const WANMail&)> done,
                                  std::function<void()> fail) {
            // The fetch is only noted and its two callbacks kept. Nothing answers until a test
            // calls pendingFetch.first or pendingFetch.second, and a second fetch would replace
            // the callbacks of the first.
            fetched << mail.itemID();
            pendingFetch = {std::move(done), std::move(fail)};
        };
        s.queryAttachments = [this](const WANAccount&, qint64 parent, qint32 parentType, qint32 kind) {
            // Each query is written down as parent/type/kind, so "0/1/0" is parent row 0, parent
            // type 1, kind 0. Kind 0 gets the inline rows and any other kind the remaining ones.
            queries << QStringLiteral("%1/%2/%3").arg(parent).arg(parentType).arg(kind);
            return kind == 0 ? inlineRows : otherRows;
        };
        s.inlineImageSources = [this](const WANAccount&, const QString& host, const QString& owner,
                                      const QList<WANAttachment>& rows) {
            // Host and owner are joined with a bar, so an empty owner still shows as a trailing
            // "|" in the expected strings.
            hosts << host + "|" + owner;
            QList<kvm::MailInlineImageSource> out;
            for (const WANAttachment& row : rows) out.push_back({"cid:" + row.contentID(), "file:///x", true});
            return out;
        };
        s.calendarItemIdOfEvent = [this](const WANCalendarEvent&) { return eventCalendarId; };
        s.folderRid = [](qint32 type) -> qint64 {
            switch (type) {
                case 3: return kDrafts;
                case 4: return kSent;
                case 7: return kOutbox;
                default: return -1;
            }
        };
        s.includesUserEmail = [](const QString& email) { return email == kMe; };
        s.readMailWithItemID = [](const WANAccount&, const QString& id) { return mailOf({.itemId = id.toStdString()}); };
        s.revokeStatus = [this](const QString&) { return revoke; };
        // This count is the 2 that appears in the expected text "Recalled, but 2 failed".
        s.revokeFailCount = [](const QString&) { return 2; };
        // Work is queued, not run, which lets a test change the world between the request and the
        // read.
        s.runInBackground = [this](std::function<void()> work) { pool.push_back(std::move(work)); };
        kvm::setMailDetailSources(s);
    }
    // The installed lambdas hold a pointer to this fixture, so the sources are emptied before it
    // goes; a call through them afterwards would reach a destroyed object.
    ~MailDetailViewModelTest() override { kvm::setMailDetailSources({}); }

    // Runs the pool and the GUI thread's queue until both are idle.
    void settle() { readertest::settle(pool); }

    struct Answer {
        QString id;
        std::optional<QString> body;
    };
    // The returned block appends to bodies, so the vector keeps both the number and the order of
    // answers. It captures the fixture and must not run after it.
    kvm::MailDetailViewModel::BodyBlock recordBody() {
        return [this](const QString& id, const std::optional<QString>& body) { bodies.push_back({id, body}); };
    }

    // Declared first, so the application exists before the receiver and the constructor body, and
    // outlives the other members at teardown.
    quenrak::test::UiAppFirst app;
    QObject receiver;
    std::map<QString, WANMailBody> stored;
    int bodyReads = 0;
    QStringList fetched;
    // The done callback is first, the failure callback second; both are empty until a fetch has
    // been requested.
    std::pair<std::function<void(const WANMail&)>, std::function<void()>> pendingFetch;
    QList<WANAttachment> inlineRows, otherRows;
    QStringList queries, hosts;
    QString eventCalendarId;
    qint64 revoke = 0;
    std::deque<std::function<void()>> pool;
    std::vector<Answer> bodies;
};

TEST_F(MailDetailViewModelTest, AStoredBodyIsReadOnThePoolAndKept) {
    stored["2_0:abc"] = readertest::bodyOf("<p>hello</p>");
    auto model = kvm::MailDetailViewModel::viewModelWithMail(mailOf({}));
    model->loadMailBody(&receiver, recordBody());
    EXPECT_TRUE(bodies.empty());  // never inside the call
    settle();
    ASSERT_EQ(bodies.size(), 1u);
    EXPECT_EQ(bodies[0].id, QStringLiteral("2_0:abc"));
    EXPECT_EQ(bodies[0].body, QStringLiteral("<p>hello</p>"));

    // No settle() follows this call: the second answer has to arrive inside it, and the read
    // counter staying at 1 shows that the store was not asked again.
    model->loadMailBody(&receiver, recordBody());
    ASSERT_EQ(bodies.size(), 2u);  // at once, from the kept row
    EXPECT_EQ(bodyReads, 1);
    EXPECT_TRUE(fetched.isEmpty());
}

TEST_F(MailDetailViewModelTest, AfterAFetchTheBodyIsReadAgainAndAnswered) {
    auto model = kvm::MailDetailViewModel::viewModelWithMail(mailOf({}));
    model->loadMailBody(&receiver, recordBody());
    settle();
    // The store had no body, so settling leads to one fetch, and the caller hears nothing while
    // that fetch is open.
    ASSERT_EQ(fetched, QStringList{QStringLiteral("2_0:abc")});
    EXPECT_TRUE(bodies.empty());

    // The service stores the detail and delivers a fresh mail row.
    const WANMail delivered = mailOf({.itemId = "2_0:abc"});
    // The body must be in the store before the callback runs. The delivered mail carries no body;
    // the model reads the store a second time to get it.
    stored["2_0:abc"] = readertest::bodyOf("<p>fetched</p>");
    pendingFetch.first(delivered);
    settle();
    ASSERT_EQ(bodies.size(), 1u);
    EXPECT_EQ(bodies[0].id, QStringLiteral("2_0:abc"));
    EXPECT_EQ(bodies[0].body, QStringLiteral("<p>fetched</p>"));
    // The model now holds the delivered row in place of the one it was built with.
    EXPECT_TRUE(model->mail() == delivered);

    // The fetched body is kept like a stored one: this load answers without settling and starts no
    // second fetch.
    model->loadMailBody(&receiver, recordBody());
    EXPECT_EQ(bodies.size(), 2u);
    EXPECT_EQ(fetched.size(), 1);
}

TEST_F(MailDetailViewModelTest, ReadsRunOnThePoolAndAnswersOnTheGuiThread) {
    // Starts from a copy of the installed fakes, so that only the body read and the pool differ
    // from the other tests.
    kvm::MailDetailSources sources = kvm::mailDetailSources();
    // Atomic because the worker thread writes it while the test reads it from the GUI thread.
    std::atomic<QThread*> readOn{nullptr};
    sources.readMailBody = [&readOn](const WANAccount&, const WANMail&) {
        readOn = QThread::currentThread();
        return readertest::bodyOf("pooled");
    };
    sources.runInBackground = {};  // the real pool
    kvm::setMailDetailSources(sources);

    QThread* answeredOn = nullptr;
    std::optional<QString> body;
    {
        // The caller lets go at once; the read keeps the view model alive.
        auto model = kvm::MailDetailViewModel::viewModelWithMail(mailOf({}));
        model->loadMailBody(&receiver, [&](const QString&, const std::optional<QString>& text) {
            answeredOn = QThread::currentThread();
            body = text;
        });
    }
    // qWaitFor keeps processing events, which the answer needs in order to reach the GUI thread.
    // The assertion also guards the dereference below when no answer comes within ten seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return body.has_value(); }, 10000));
    EXPECT_EQ(*body, QStringLiteral("pooled"));
    EXPECT_EQ(answeredOn, QCoreApplication::instance()->thread());
    EXPECT_NE(readOn.load(), QCoreApplication::instance()->thread());
}

TEST_F(MailDetailViewModelTest, AFailedFetchAnswersWithoutBody) {
    auto model = kvm::MailDetailViewModel::viewModelWithMail(mailOf({}));
    model->loadMailBody(&receiver, recordBody());
    settle();
    // A failed fetch still answers once, with the mail's id and no value, so a caller can tell it
    // from a mail whose body is an empty string.
    pendingFetch.second();
    settle();
    ASSERT_EQ(bodies.size(), 1u);
    EXPECT_EQ(bodies[0].id, QStringLiteral("2_0:abc"));
    EXPECT_FALSE(bodies[0].body.has_value());
}

TEST_F(MailDetailViewModelTest, AGoneReceiverHearsNothing) {
    stored["2_0:abc"] = readertest::bodyOf("x");
    auto model = kvm::MailDetailViewModel::viewModelWithMail(mailOf({}));
    {
        // The receiver dies before the queued reads run. The reads themselves go on, but neither
        // callback may be called.
        QObject shortLived;
        model->loadMailBody(&shortLived, recordBody());
        // Pushes an empty record, so this callback would show up in the same check as the body
        // callback.
        model->loadInlineAttachment(&shortLived, [this](const auto&) { bodies.push_back({}); });
    }
    settle();
    EXPECT_TRUE(bodies.empty());
    EXPECT_FALSE(model->mailBody().isNull());  // the read still keeps its row
}

TEST_F(MailDetailViewModelTest, EventsAndEmptyModelsAnswerAtOnce) {
    struct Case {
        const char* name;
        std::shared_ptr<kvm::MailDetailViewModel> model;
        QString id;
        QString body;
    };
    // The id comes from the mail when there is one, otherwise from the event, whose unstored row
    // id 0 becomes "0". With neither, the id is empty. An event's body is used even when a mail is
    // present.
    const Case cases[] = {
        {"event with a body, no mail", kvm::MailDetailViewModel::viewModelWithCalendarEvent(eventOf("<b>meet</b>")),
         "0", "<b>meet</b>"},
        {"event with a body and a mail",
         kvm::MailDetailViewModel::viewModelWithMail(mailOf({}), eventOf("<b>meet</b>"), "cal"), "2_0:abc",
         "<b>meet</b>"},
        {"event without a body, no mail", kvm::MailDetailViewModel::viewModelWithCalendarEvent(eventOf("")), "0",
         ""},
        {"nothing at all", kvm::MailDetailViewModel::viewModelWithMail(WANMail()), "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bodies.clear();
        c.model->loadMailBody(&receiver, recordBody());
        // Checked without settling, so the answer came inside the call, unlike a body read from
        // the store.
        ASSERT_EQ(bodies.size(), 1u);
        EXPECT_EQ(bodies[0].id, c.id);
        // An optional without a value is not equal to an empty string, so the cases with ""
        // require a body that is present but empty.
        EXPECT_EQ(bodies[0].body, c.body);
    }
    EXPECT_EQ(bodyReads, 0);

    // Starts with a dummy entry, so that an empty result proves the list was really replaced.
    QList<kvm::MailInlineImageSource> got{{"x", "y", false}};
    bool answered = false;
    cases[3].model->loadInlineAttachment(&receiver, [&](const auto& sources) {
        answered = true;
        got = sources;
    });
    // Inline sources differ from bodies here: even with nothing to look up, the answer comes later
    // and not inside the call.
    EXPECT_FALSE(answered);
    settle();
    EXPECT_TRUE(answered);
    EXPECT_TRUE(got.isEmpty());
}

TEST_F(MailDetailViewModelTest, InlineSourcesComeFromTheHostsStoredRows) {
    inlineRows = {attachmentOf("chart@q"), attachmentOf("logo")};
    struct Case {
        const char* name;
        std::shared_ptr<kvm::MailDetailViewModel> model;
        QString calendarOfEvent;
        QString query;
        QString host;
    };
    // A mail asks with parent type 0 and names its item id as host. An event asks with type 1 and
    // names the calendar id looked up for it; only when that is empty does the id given at
    // construction, "given", step in.
    const Case cases[] = {
        {"mail", kvm::MailDetailViewModel::viewModelWithMail(mailOf({})), "", "0/0/0", "2_0:abc|"},
        {"event of a calendar", kvm::MailDetailViewModel::viewModelWithCalendarEvent(eventOf(""), "given"), "cal-1",
         "0/1/0", "cal-1|"},
        {"event without calendar", kvm::MailDetailViewModel::viewModelWithCalendarEvent(eventOf(""), "given"), "",
         "0/1/0", "given|"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        queries.clear();
        hosts.clear();
        // The fake reads this member when it is called, so it has to be set before the load
        // starts.
        eventCalendarId = c.calendarOfEvent;
        QList<kvm::MailInlineImageSource> got;
        c.model->loadInlineAttachment(&receiver, [&](const auto& sources) { got = sources; });
        settle();
        EXPECT_EQ(queries, QStringList{c.query});
        EXPECT_EQ(hosts, QStringList{c.host});
        ASSERT_EQ(got.size(), 2);
        EXPECT_EQ(got[0].cid, QStringLiteral("cid:chart@q"));
        // The model keeps the rows as well as handing out the sources made from them.
        EXPECT_EQ(c.model->inlineAttachments().size(), 2);
    }
}

TEST_F(MailDetailViewModelTest, OtherAttachmentsAnswerOnlyWhatIsStoredForTheMailStillShown) {
    int answers = 0;
    // Counts calls only, since the point of this test is whether an answer comes, not what it
    // holds.
    auto count = [&](const WANMail&, const QList<WANAttachment>&) { ++answers; };

    // The mail's own flag decides, not big attachments: at once, empty.
    auto without = kvm::MailDetailViewModel::viewModelWithMail(mailOf({.hasAttachment = false}));
    without->loadNoninlineAttachments(&receiver, count);
    EXPECT_EQ(answers, 1);

    auto with = kvm::MailDetailViewModel::viewModelWithMail(mailOf({.hasAttachment = true}));
    with->loadNoninlineAttachments(&receiver, count);  // none stored: no answer
    settle();
    EXPECT_EQ(answers, 1);

    otherRows = {attachmentOf("a")};
    // The earlier load found nothing and that result is not held on to: asking again after rows
    // appear brings an answer.
    with->loadNoninlineAttachments(&receiver, count);
    settle();
    EXPECT_EQ(answers, 2);
    // Kind 1 is asked for here, where the inline load asks for kind 0.
    EXPECT_EQ(queries.last(), QStringLiteral("0/0/1"));

    with->loadNoninlineAttachments(&receiver, count);
    // The new row has the same item id as the old one, so an equal id is not enough: a read
    // started for the previous row is dropped.
    with->setMail(mailOf({.hasAttachment = true}));  // rebound before the read
    settle();
    EXPECT_EQ(answers, 2);
}

TEST_F(MailDetailViewModelTest, SentCopyFollowsTheFolderAndTheSender) {
    struct Case {
        const char* name;
        MailFields fields;
        QString sentId;
        bool showSentStatus;
    };
    // For my mail outside the sent folder the id is rebuilt: "2_0:abc" loses its prefix, gains
    // "1_0:" in front and "0" behind, giving "1_0:abc0". An id without a prefix is used whole. In
    // the sent folder the mail is its own sent copy, and a draft or another sender's mail has
    // none.
    const Case cases[] = {
        {"my mail in the inbox", {.senderEmail = kMe}, "1_0:abc0", true},
        {"my mail without prefix", {.itemId = "xyz", .senderEmail = kMe}, "1_0:xyz0", true},
        {"my mail in sent", {.folder = kSent, .senderEmail = kMe}, "2_0:abc", true},
        {"my draft", {.folder = kDrafts, .senderEmail = kMe}, "", false},
        {"someone else's", {}, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto model = kvm::MailDetailViewModel::viewModelWithMail(mailOf(c.fields));
        EXPECT_EQ(model->sentMailID(), c.sentId);
        EXPECT_EQ(model->shouldShowSentStatus(), c.showSentStatus);
        // The sent mail is null exactly when there is no sent id.
        EXPECT_EQ(model->sentMail().isNull(), c.sentId.isEmpty());
    }
    auto inSent = kvm::MailDetailViewModel::viewModelWithMail(mailOf({.folder = kSent, .senderEmail = kMe}));
    EXPECT_TRUE(inSent->sentMail() == inSent->mail());
}

TEST_F(MailDetailViewModelTest, HeaderValues) {
    struct NameCase {
        QString name, email, expected;
    };
    for (const NameCase& c : {NameCase{"Ann", "ann@x.test", "Ann"}, NameCase{"", "bob@x.test", "bob"},
                              NameCase{"", "no-at-sign", ""}}) {
        SCOPED_TRACE(c.email.toStdString());
        auto model = kvm::MailDetailViewModel::viewModelWithMail(mailOf({.senderName = c.name, .senderEmail = c.email}));
        EXPECT_EQ(model->senderName(), c.expected);
    }
    EXPECT_EQ(kvm::MailDetailViewModel::viewModelWithMail(WANMail())->senderName(), QString());

    auto draft = kvm::MailDetailViewModel::viewModelWithMail(mailOf({.folder = kDrafts}));
    EXPECT_TRUE(draft->isDraft());
    EXPECT_FALSE(draft->isOutbox());
    EXPECT_TRUE(kvm::MailDetailViewModel::viewModelWithMail(mailOf({.folder = kOutbox}))->isOutbox());

    // The row's value is turned round: 1 is reported as 0 and 0 as 1. With an event attached the
    // answer is 1 even for a row that holds 1.
    EXPECT_EQ(kvm::MailDetailViewModel::viewModelWithMail(mailOf({.contentType = 1}))->contentType(), 0);
    EXPECT_EQ(kvm::MailDetailViewModel::viewModelWithMail(mailOf({.contentType = 0}))->contentType(), 1);
    EXPECT_EQ(kvm::MailDetailViewModel::viewModelWithMail(mailOf({.contentType = 1}), eventOf(""), "c")->contentType(),
              1);
}

// The recall button's texts are the interface's language's: English in an
// English interface, the Chinese of the Chinese tables otherwise.
TEST_F(MailDetailViewModelTest, RecallTextsSpeakTheInterfacesLanguage) {
    // One model serves all the cases, so both the recall state and the language must be looked up
    // at each call and not kept.
    auto model = kvm::MailDetailViewModel::viewModelWithMail(mailOf({}));
    struct Case {
        const char* language;
        qint64 state;
        const char* text;
    };
    // States 2 to 5 have texts of their own; 0 and a state without a text, such as 9, show the
    // plain button label.
    const Case cases[] = {
        {"en", 2, "Recalling... (Cancel)"}, {"en", 3, "Recalled"},       {"en", 4, "Recalled, but 2 failed"},
        {"en", 5, "Recall failed"},         {"en", 0, "Recall Mail"},    {"en", 9, "Recall Mail"},
        {"zh-Hans", 2, "正在撤回...(取消)"}, {"zh-Hans", 3, "撤回成功"}, {"zh-Hans", 4, "部分有邮件撤回成功，2失败"},
        {"zh-Hans", 5, "撤回失败"},          {"zh-Hans", 0, "撤回邮件"},
    };
    for (const Case& c : cases) {
        kvm::UiEnv env = kvm::uiEnv();
        // The environment is a copy of the current one, so only the language list changes for this
        // pass of the loop.
        env.languages = {QString::fromLatin1(c.language)};
        kvm::ScopedUiEnv language(env);
        revoke = c.state;
        EXPECT_EQ(model->revokeInfoDisplayString(), QString::fromUtf8(c.text)) << c.language << " " << c.state;
    }
}

}  // namespace mail_detail_view_model_test
