#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/reader_mail_source.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <deque>
#include <map>

#include "account.h"
#include "attachment.h"
#include "attendee.h"
#include "big_attachment.h"
#include "bridge/mail/mail_class_map.h"
#include "calendar_event.h"
#include "mail.h"
#include "mail_body.h"
#include "tests/UI/Components/Zorvel/MailBiz/reader_fixtures.h"
#include "tests/UI/Components/Zorvel/web_test_app.h"

namespace reader_mail_source_test {

const QString kAccount = QStringLiteral("me@quenrak.test");
constexpr qint64 kDraftsRid = 30;

WANMail mailWithId(const QString& id) {
    auto sender = std::make_shared<wan::MutableAttendee>();
    sender->setEmail("ann@x.test");
    auto row = std::make_shared<wan::MutableMail>();
    row->setItemID(id.toStdString());
    row->setSender(sender);
    return WANMail(row);
}

// An event row as the database hands it out, with its row id.
struct StoredEvent : wan::CalendarEvent {
    // The empty weak pointer ties the row to no database context.
    StoredEvent(uint64_t rid, std::shared_ptr<const wan::CalendarEventImp> values)
        : wan::CalendarEvent(rid, std::move(values), std::weak_ptr<gem::Context>()) {}
};
// The row id goes into both the values and the row, which have to agree. An id of 0 makes an event
// that is not stored yet.
WANCalendarEvent eventWithBody(quint64 rid, const std::string& body) {
    auto values = std::make_shared<wan::CalendarEventImp>();
    values->rid = rid;
    values->body = body;
    return WANCalendarEvent(std::make_shared<StoredEvent>(rid, values));
}

// Stored mails and bodies, a service whose fetch answers when told, inline
// rows per mail and a pool that runs when told.
class ReaderMailSourceTest : public ::testing::Test {
protected:
    ReaderMailSourceTest() {
        bridge::mail::loadMailClassMap();
        kvm::MailDetailSources s;
        s.firstAccount = [] { return readertest::accountWithEmail(kAccount); };
        // Counting before indexing keeps a lookup from adding an entry to the map. An unknown id
        // answers an empty mail, and the read is counted either way.
        s.readMailWithItemID = [this](const WANAccount&, const QString& id) {
            ++mailReads;
            return mails.count(id) ? mails[id] : WANMail();
        };
        // An empty body record stands for a body not stored yet, which is what makes the source
        // turn to loadMailDetail. The lookup goes by item id alone.
        s.readMailBody = [this](const WANAccount&, const WANMail& mail) {
            return bodies.count(mail.itemID()) ? bodies[mail.itemID()] : WANMailBody();
        };
        // Nothing is answered here: the callbacks wait until a test runs one, and a later fetch
        // overwrites them.
        s.loadMailDetail = [this](const WANMail& mail, const WANAccount&, std::function<void(const WANMail&)> done,
                                  std::function<void()> fail) {
            fetched << mail.itemID();
            pendingDone = std::move(done);
            pendingFail = std::move(fail);
        };
        s.queryAttachments = [](const WANAccount&, qint64, qint32, qint32) { return QList<WANAttachment>(); };
        // The host is the mail's item id in these tests; a mail without an entry gets an empty
        // list.
        s.inlineImageSources = [this](const WANAccount&, const QString& host, const QString&,
                                      const QList<WANAttachment>&) { return inlineOf[host]; };
        // Queued work later runs on the test's own thread, so the maps need no lock and a test can
        // act between a load and its work.
        s.runInBackground = [this](std::function<void()> work) { pool.push_back(std::move(work)); };
        // Folder type 3 is the only one with a row here, so a mail counts as a draft when its
        // folder row id is 30.
        s.folderRid = [](qint32 type) { return type == 3 ? kDraftsRid : qint64{-1}; };
        kvm::setMailDetailSources(s);
    }
    // The installed functions hold this fixture's pointer, so they are taken out while its members
    // still exist.
    ~ReaderMailSourceTest() override { kvm::setMailDetailSources({}); }

    void settle() { readertest::settle(pool); }

    // Every answer is appended, none included, so the size of answers shows how often the callback
    // ran.
    void load(const QString& itemId, const QString& account = kAccount) {
        source.load({account, itemId}, &receiver, [this](const std::optional<zorvel::ReaderMail>& mail) {
            answers.push_back(mail);
        });
    }

    // Declared first, so the application exists before the receiver and the source are built and
    // outlives them both.
    quenrak::test::WebAppFirst app;
    QObject receiver;
    kvm::MailDetailReaderMailSource source;
    std::map<QString, WANMail> mails;
    std::map<QString, WANMailBody> bodies;
    std::map<QString, QList<kvm::MailInlineImageSource>> inlineOf;
    QStringList fetched;
    int mailReads = 0;
    // Both stay empty until a fetch is asked for, so a test can tell from them whether one was.
    std::function<void(const WANMail&)> pendingDone;
    std::function<void()> pendingFail;
    std::deque<std::function<void()>> pool;
    std::vector<std::optional<zorvel::ReaderMail>> answers;
};

TEST_F(ReaderMailSourceTest, AStoredMailAnswersItsBodyAndItsInlineSourcesByContentId) {
    mails["m1"] = mailWithId("m1");
    bodies["m1"] = readertest::bodyOf("<p>chart <img src=\"cid:chart@q\"></p>");
    // The prefix is cut from each key, so "cid:chart@q" is answered as "chart@q". The entry whose
    // flag is false is kept with its service address, while the last has nothing after the prefix
    // and is left out.
    inlineOf["m1"] = {{"cid:chart@q", "file:///cache/chart.png", true},
                      {"cid:logo", "https://content.invalid/v1/attachment?x", false},
                      {"cid:", "file:///nothing", true}};
    load("m1");
    settle();
    ASSERT_EQ(answers.size(), 1u);
    ASSERT_TRUE(answers[0]);
    EXPECT_EQ(answers[0]->bodyHtml, QStringLiteral("<p>chart <img src=\"cid:chart@q\"></p>"));
    const QHash<QString, QString> expected{{"chart@q", "file:///cache/chart.png"},
                                           {"logo", "https://content.invalid/v1/attachment?x"}};
    EXPECT_EQ(answers[0]->inlineSources, expected);
    EXPECT_TRUE(fetched.isEmpty());
}

TEST_F(ReaderMailSourceTest, AMailWithoutItsBodyIsFetchedThenAnswered) {
    mails["m2"] = mailWithId("m2");
    load("m2");
    settle();
    // The first settle gets only as far as the fetch; no answer, not even none, may be given while
    // it is pending.
    ASSERT_EQ(fetched, QStringList{"m2"});
    EXPECT_TRUE(answers.empty());
    // The body is stored before the fetch reports its end, because the mail handed to pendingDone
    // carries no body: the source has to read the store again.
    bodies["m2"] = readertest::bodyOf("<p>fetched</p>");
    pendingDone(mailWithId("m2"));
    settle();
    ASSERT_EQ(answers.size(), 1u);
    ASSERT_TRUE(answers[0]);
    EXPECT_EQ(answers[0]->bodyHtml, QStringLiteral("<p>fetched</p>"));
}

TEST_F(ReaderMailSourceTest, WhatCannotBeShownAnswersNone) {
    struct Case {
        const char* name;
        QString itemId;
        QString account;
        bool failFetch;
    };
    mails["m3"] = mailWithId("m3");
    // The mail m3 is stored without a body. Asked for under the signed-in account it therefore
    // reaches the fetch, and under another account it must be answered with none although the row
    // exists.
    const Case cases[] = {
        {"unknown mail", "nope", kAccount, false},
        {"another account", "m3", "other@quenrak.test", false},
        {"failed fetch", "m3", kAccount, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        answers.clear();
        // Cleared so that the check below can only be met by this case's own fetch.
        pendingFail = nullptr;
        load(c.itemId, c.account);
        settle();
        if (c.failFetch) {
            ASSERT_TRUE(pendingFail);
            pendingFail();
            settle();
        }
        // None is still an answer: the callback has to run once, or whoever asked would wait for
        // ever.
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_FALSE(answers[0]);
    }
}

TEST_F(ReaderMailSourceTest, ARegisteredViewModelIsUsedAndItsReadBodyKept) {
    // No row for m4 is put in the mails map, so only the registered model can lead to an answer.
    auto model = kvm::MailDetailViewModel::viewModelWithMail(mailWithId("m4"));
    bodies["m4"] = readertest::bodyOf("<p>once</p>");
    // The model was given no account, so the one in its address is the account firstAccount
    // answers.
    const zorvel::ReaderMailAddress address = kvm::MailDetailReaderMailSource::addressOf(*model);
    EXPECT_EQ(address, (zorvel::ReaderMailAddress{kAccount, "m4"}));
    source.registerViewModel(address, model);
    load("m4");
    settle();
    EXPECT_EQ(mailReads, 0);
    ASSERT_EQ(answers.size(), 1u);
    ASSERT_TRUE(answers[0]);
    EXPECT_EQ(model->mailBody().body(), QStringLiteral("<p>once</p>"));

    // Once the cell's view model goes, the mail is read from the store.
    model.reset();
    // The source does not keep a registered model alive: the test's pointer was the last one, so
    // the same address now falls back to the store and the count goes from 0 to 1.
    load("m4");
    settle();
    EXPECT_EQ(mailReads, 1);
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_FALSE(answers[1]);  // not stored as a mail row
}

// An event without a mail (an invitation's description in the event
// editor) has a page of its own: named by its row, or by its calendar while
// it has none, apart from every mail's, and answered with its description.
TEST_F(ReaderMailSourceTest, AnEventStandingAloneIsAddressedApartAndAnswersItsDescription) {
    // A mail whose item id equals the event's row id, 7. If the event's address were the bare
    // number, this mail's body would be answered instead.
    mails["7"] = mailWithId("7");
    bodies["7"] = readertest::bodyOf("<p>a mail</p>");
    struct Case {
        const char* name;
        // Held by the table through the whole loop, since registering a model does not keep it
        // alive.
        std::shared_ptr<kvm::MailDetailViewModel> model;
        QString itemId;
        QString body;
    };
    // The first event has both a row id and a calendar id, and the row id wins. The second has row
    // id 0, which counts as none, so its name is made from cal-9.
    const Case cases[] = {
        {"stored event", kvm::MailDetailViewModel::viewModelWithCalendarEvent(eventWithBody(7, "<b>review</b>"), "cal-7"),
         "calendar-event-7", "<b>review</b>"},
        {"unstored event", kvm::MailDetailViewModel::viewModelWithCalendarEvent(eventWithBody(0, "<i>draft</i>"), "cal-9"),
         "calendar-event-cal-9", "<i>draft</i>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        answers.clear();
        const zorvel::ReaderMailAddress address = kvm::MailDetailReaderMailSource::addressOf(*c.model);
        EXPECT_EQ(address, (zorvel::ReaderMailAddress{kAccount, c.itemId}));
        source.registerViewModel(address, c.model);
        load(c.itemId);
        settle();
        ASSERT_EQ(answers.size(), 1u);
        ASSERT_TRUE(answers[0]);
        EXPECT_EQ(answers[0]->bodyHtml, c.body);
    }
    EXPECT_EQ(mailReads, 0) << "an event's page is never looked up as a mail";
}

TEST_F(ReaderMailSourceTest, AnAnswerForAReceiverThatWentIsDropped) {
    // The mail and its body are both stored, so a living receiver would get an answer and the
    // empty list proves the drop.
    mails["m5"] = mailWithId("m5");
    bodies["m5"] = readertest::bodyOf("<p>late</p>");
    auto* gone = new QObject;
    source.load({kAccount, "m5"}, gone, [this](const std::optional<zorvel::ReaderMail>& mail) {
        answers.push_back(mail);
    });
    // Deleted after the load was asked for but before any queued work has run.
    delete gone;
    settle();
    EXPECT_TRUE(answers.empty());
}

// What the page is told beside the body comes from the cell's view model:
// the conversation's other mails, the content type, big attachments, and
// for a draft the quoted mail it keeps apart from its body, until the
// body holds that mail itself.
TEST_F(ReaderMailSourceTest, ThePageIsToldTheMailsFlagsAndADraftsQuoteKeptApart) {
    const std::string quote = "<p>Earlier words</p>";
    const std::string header = "<div>On Monday, Ann wrote:</div>";
    struct Case {
        const char* name;
        bool inConversation;
        // The row's value and the one the page is told run opposite ways in these cases: 0 is told
        // as 1, and 1, plain text, as 0.
        int32_t ownContentType;
        bool big;
        bool draft;
        bool referred;
        std::string body;
        bool fullBody;
        int contentType;
        // True when the quote and its header must be told apart from the body. That takes a draft
        // with a referred mail, a body not marked full, and no quote inside that body yet.
        bool forwarded;
    };
    // The first two reply drafts differ only in their body: "<p>My answer</p>" lacks the quote, so
    // it is told apart, while the longer body already holds it and telling it again would show it
    // twice. The third has the short body but is marked full, and the received reply is no draft,
    // so neither is told a quote.
    const Case cases[] = {
        {"mail of a conversation", true, 0, false, false, false, "<p>Hi</p>", true, 1, false},
        {"plain text with a big attachment", false, 1, true, false, false, "Hi", true, 0, false},
        {"reply draft not yet accepted", false, 0, false, true, true, "<p>My answer</p>", false, 1, true},
        {"reply draft the service accepted", false, 0, false, true, true,
         "<p>My answer</p>" + header + "<blockquote>" + quote + "</blockquote>", false, 1, false},
        {"draft whose body is whole", false, 0, false, true, true, "<p>My answer</p>", true, 1, false},
        {"received reply", false, 0, false, false, true, "<p>Answer</p>", true, 1, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own id, f1 to f6, so it cannot meet the body or the model of an
        // earlier one.
        const QString id = QStringLiteral("f%1").arg(++n);
        auto row = std::make_shared<wan::MutableMail>();
        row->setItemID(id.toStdString());
        row->setContentType(c.ownContentType);
        row->setFolderRID(c.draft ? kDraftsRid : 1);
        if (c.referred) {
            row->setReferHtmlMailBody(quote);
            row->setReferHtmlHeader(header);
        }
        if (c.big) {
            auto entry = std::make_shared<wan::MutableBigAttachment>();
            entry->setName("big.zip");
            row->setBigAttachList({entry});
        }
        auto body = std::make_shared<wan::MutableMailBody>();
        body->setBody(c.body);
        body->setIsFullBody(c.fullBody);
        bodies[id] = WANMailBody(body);
        auto model = kvm::MailDetailViewModel::viewModelWithMail(WANMail(row));
        // Being part of a conversation is set on the model and not in the mail row, so it reaches
        // the page only through a registered model.
        model->setHasReferMail(c.inConversation);
        source.registerViewModel({kAccount, id}, model);
        answers.clear();
        load(id);
        settle();
        ASSERT_EQ(answers.size(), 1u);
        ASSERT_TRUE(answers[0]);
        const zorvel::ReaderMail& told = *answers[0];
        EXPECT_EQ(told.bodyHtml, QString::fromStdString(c.body));
        EXPECT_EQ(told.hasReferMail, c.inConversation);
        EXPECT_EQ(told.contentType, c.contentType);
        EXPECT_EQ(told.hideBigAttachment, c.big);
        EXPECT_EQ(told.isDraft, c.draft);
        // The quote and its header are told together or not at all; left out, both compare equal
        // to an empty string.
        EXPECT_EQ(told.forwardedBody, c.forwarded ? QString::fromStdString(quote) : QString());
        EXPECT_EQ(told.forwardHeader, c.forwarded ? QString::fromStdString(header) : QString());
    }
}

// A draft the service has not taken yet has no item id: its page is named
// by its local id, apart from every mail of the service, and answered from
// the cell's view model.
TEST_F(ReaderMailSourceTest, AMailOnlyHereIsAddressedByItsLocalId) {
    auto row = std::make_shared<wan::MutableMail>();
    row->setLocalID("9f1c-local");
    row->setMailBodyRID(5);
    auto model = kvm::MailDetailViewModel::viewModelWithMail(WANMail(row));
    const zorvel::ReaderMailAddress address = kvm::MailDetailReaderMailSource::addressOf(*model);
    EXPECT_EQ(address, (zorvel::ReaderMailAddress{kAccount, "local-mail-9f1c-local"}));
    bodies[QString()] = readertest::bodyOf("<p>Typed offline</p>");
    source.registerViewModel(address, model);
    load(address.itemId);
    settle();
    ASSERT_EQ(answers.size(), 1u);
    ASSERT_TRUE(answers[0]);
    EXPECT_EQ(answers[0]->bodyHtml, QStringLiteral("<p>Typed offline</p>"));
    // The local name is no item id, so it must not be looked up in the store as one.
    EXPECT_EQ(mailReads, 0);

    // Neither an item id nor a local id: no page at all.
    auto bare = kvm::MailDetailViewModel::viewModelWithMail(WANMail(std::make_shared<wan::MutableMail>()));
    // An invalid address keeps such mails from all sharing one page name made of the prefix alone.
    EXPECT_FALSE(kvm::MailDetailReaderMailSource::addressOf(*bare).isValid());
}

}  // namespace reader_mail_source_test
