// Drafts against the local test service with the real mail module: the
// reply to all of a hostile fixture mail, the quote that arrives later, the
// checks before a send or a save, auto-save, the send through the module to
// the service and the send-status listeners, the move to another signed-in
// account, the local delete and the attachment limit.
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "account_profile.h"
#include "attendee.h"
#include "calendar.h"
#include "calendar_event.h"
#include "quenrak_test_paths.h"
#include "src/mail/draft/draft_callbacks.h"
#include "src/mail/draft/localized_text.h"
#include "src/mail/draft/mail_draft.h"
#include "src/mail/item/mail_item.h"
#include "src/mail/service/mail_persistent_service.h"
#include "src/mail_common/root/address_entry.h"
#include "src/skeleton/sdk/sdk_root.h"
#include "src/skeleton/user/user.h"
#include "src/skeleton/user/user_cache.h"
#include "tests/src/mail/module/module_world.h"
#include "tests/support/temp_dir.h"

namespace {

using moduleworld::json;
using moduleworld::ModuleWorld;
using quenrak::test::runMainUntil;

// Serves as address, database name and service account of the second user, so all of these stay in
// step.
constexpr const char* kOther = "zoe@example.com";

// Every event a draft posts, in order, as "name code message".
class EventLog {
public:
    // The callbacks keep a plain pointer to this log, so the draft must post nothing more once the
    // log is gone; tests settle pending work before they end.
    void listen(const std::shared_ptr<wan::MailDraft>& draft) {
        for (const char* name : {wan::kBodyLoadedEvent, wan::kStartSendEvent, wan::kRecipientNotEnoughEvent,
                                 wan::kRecipientInvalidEvent, wan::kDraftSaveBeginEvent, wan::kDraftSaveEndEvent,
                                 wan::kBodySizeExceedEvent}) {
            // Copied into a string that the callback owns, since the callback lives on after this
            // loop.
            const std::string event = name;
            draft->AddEventListener(event, std::make_shared<wan::ErrorFunctionCallback>(
                                               [this, event](int64_t code, const std::string& message,
                                                             const std::string&) {
                                                   // A message is added only when there is one, so a
                                                   // plain success reads "BodyLoaded 0" without a
                                                   // trailing blank, and a failure "BodyLoaded 404 no
                                                   // detail".
                                                   events.push_back(event + " " + std::to_string(code) +
                                                                    (message.empty() ? "" : " " + message));
                                               }));
        }
    }
    // Matches the start of an entry, so "DraftSaveBegin" counts that event with any code, while
    // "BodyLoaded 0" asks for the code as well. rfind with position 0 looks at the start only.
    size_t count(const std::string& prefix) const {
        size_t n = 0;
        for (const auto& e : events) n += e.rfind(prefix, 0) == 0 ? 1 : 0;
        return n;
    }
    // Kept in the order of arrival, so a test can compare the whole list and thereby also prove
    // that no other event came.
    std::vector<std::string> events;
};

// Collects the answers to one Send or Save. Lists are needed because a callback can be answered
// more than once: a Save answers twice.
struct CallbackLog {
    std::shared_ptr<wan::ErrorFunctionCallback> callback() {
        return std::make_shared<wan::ErrorFunctionCallback>(
            [this](int64_t code, const std::string& message, const std::string&) {
                codes.push_back(code);
                messages.push_back(message);
            });
    }
    std::vector<int64_t> codes;
    std::vector<std::string> messages;
};

// Writes down what the module reports about a send. The id is the local row id as decimal text,
// which the send test compares with the draft's mail.
class SendListener final : public zorvel_gen::MailSendStatusListener {
public:
    void onMailSendProgressUpdate(const std::string& id, int64_t, int64_t, int32_t, int32_t) override {
        events.push_back("progress " + id);
    }
    void onMailSendComplete(const std::string& id, bool, int32_t, int32_t) override { events.push_back("complete " + id); }
    void onMailSendFailure(const std::string& id, bool, int32_t, int32_t) override { events.push_back("failure " + id); }
    // Left out of the log on purpose, so that the send test can require every entry before the
    // last one to be progress.
    void onMailSendStateChange(const std::string&, int32_t, int32_t) override {}
    std::vector<std::string> events;
};

// Makes a source body that is ready before a draft sees it, so a Setup call can take its quote at
// once. The event handler is attached first and is therefore in place when the text is set and the
// body is marked as loaded.
std::shared_ptr<wan::Body> LoadedBody(const std::string& html) {
    auto body = std::make_shared<wan::Body>();
    body->SetEventHandler(std::make_shared<wan::EventHandler>());
    body->set_body(html);
    body->MarkLoaded(wan::Body::kComplete);
    return body;
}

// Each test gets a world of its own with its database and service, because googletest builds a new
// fixture object per test. The Chinese catalogue in the default domain is the reason why the tests
// expect subjects and messages in Chinese.
class MailDraftTest : public ::testing::Test {
protected:
    MailDraftTest() {
        // Asks the cache instead of building a user, so the tests share the object that the rest
        // of the module works with.
        user = w.world.world.root()->userCache()->GetUser(mailworld::kEmail, false);
        I18N::I18nUtils::getInstance()->addMO(
            std::string(QUENRAK_CATALOGUE_DIR) + "/zh_CN.mo", [](int) { return 0; }, 1,
            I18N::I18nUtils::DEFAULT_DOMAIN);
    }
    // Catalogues are global to the process. The test of the quote headers at the end does without
    // this fixture and expects the English labels, so nothing may stay behind here.
    ~MailDraftTest() override { I18N::I18nUtils::getInstance()->removeMO(I18N::I18nUtils::DEFAULT_DOMAIN); }

    // Settles before it returns, so the row of the new draft is already stored and events of the
    // setup cannot mix with those a test listens for afterwards.
    std::shared_ptr<wan::MailDraft> newDraft(const std::shared_ptr<wan::User>& owner) {
        auto draft = std::make_shared<wan::MailDraft>(owner);
        draft->SetupNew();
        settle();
        return draft;
    }
    // Lets the module's local writes and the answers on "main" run.
    void settle() {
        // Two rounds, because the steps feed each other: a finished write can post an answer to
        // the main queue, and that answer can start another write. A single round would leave the
        // second write pending.
        quenrak::test::flushWrites(w.world.database);
        quenrak::test::drainMain();
        quenrak::test::flushWrites(w.world.database);
        quenrak::test::drainMain();
    }
    // Takes the database as a parameter since a draft can move to another account's. The result is
    // text, so folder types are compared as strings, with "9" for the composing folder.
    std::string folderTypeOf(const std::shared_ptr<gem::Context>& db, uint64_t rid) {
        return mailworld::MailWorld::ValueOf(
            db, "SELECT f.type FROM Mail m JOIN Folder f ON f.rid = m.folderRID WHERE m.rid = " + std::to_string(rid));
    }

    // The hostile fixture: two reply-to addresses, the user's own address in
    // To (as the account spells it and in another case) and in Cc, a sender
    // whose name is markup and a body with a script.
    std::shared_ptr<wan::Mail> fixtureMail() {
        // The mail is filed on the service and fetched by a sync instead of being inserted
        // locally, so its row carries a real server id for the draft to refer to.
        auto mail = mailworld::serverMail("Plan", "evil@example.com", 1700000000000);
        mail["from"] = {{"address", "evil@example.com"}, {"alias", "<img src=x onerror=alert(1)>"}};
        mail["bodyHTML"] = "<p>hello</p><script>alert(1)</script>";
        mail["to"] = json::array({{{"address", "mia@example.com"}, {"alias", "Mia"}},
                                  {{"address", "Mia@Example.com"}, {"alias", "Mia again"}},
                                  {{"address", "bob@example.com"}, {"alias", "Bob"}}});
        mail["cc"] = json::array({{{"address", "carol@example.com"}, {"alias", "Carol"}},
                                  {{"address", "mia@example.com"}, {"alias", "Mia"}}});
        const std::string id = w.world.file("1", mail);
        EXPECT_TRUE(w.world.sync("1").ok);
        auto stored = w.world.mail(id);
        // A fatal assertion cannot be used in a function that returns a value, so the failure is
        // passed on as null and every caller asserts on it first.
        if (!stored) return nullptr;
        // The reply-to addresses are set on a copy in memory only. Tests must hand over this
        // returned object; a row read again from the database would not have them.
        auto row = stored->mutableCopy();
        auto first = std::make_shared<wan::MutableAttendee>();
        first->setEmail("first@example.com");
        first->setName("First");
        auto second = std::make_shared<wan::MutableAttendee>();
        second->setEmail("second@example.com");
        second->setName("Second");
        row->setReplyTos({first, second});
        return row;
    }

    // Declared before user, so that it is destroyed after it: members go in reverse order.
    ModuleWorld w;
    std::shared_ptr<wan::User> user;
};

// Keeps the order of the list, so comparisons also check in which order the recipients were added.
std::vector<std::string> Addresses(const std::shared_ptr<zorvel_gen::Recipients>& list) {
    std::vector<std::string> out;
    for (int32_t i = 0; i < list->count(); ++i) out.push_back(list->item(i)->email());
    return out;
}

TEST_F(MailDraftTest, ReplyAllToAHostileMailAddressesTheRightPeopleAndQuotesSafely) {
    auto source = fixtureMail();
    ASSERT_NE(source, nullptr);
    auto draft = std::make_shared<wan::MailDraft>(user);
    // The body is already loaded, so the quote is taken during setup and can be checked after one
    // settle. It adds a picture with an event handler to the fixture's text to show that the tag
    // is kept while the handler goes.
    draft->SetupReply(source, LoadedBody("<p>hello</p><script>alert(1)</script><img src=\"cid:a\" onerror=\"x()\">"),
                      wan::KVMailReferTypeReplyAll);
    settle();

    using Names = std::vector<std::string>;
    // The first reply-to address stands in for the sender and comes first, the second one does not
    // appear, and then the other To addresses follow. The user's address is left out where it is
    // spelled as in the account; the entry in another case stays.
    EXPECT_EQ(Addresses(draft->to_recipients()), (Names{"first@example.com", "Mia@Example.com", "bob@example.com"}));
    EXPECT_EQ(Addresses(draft->cc_recipients()), Names{"carol@example.com"});
    EXPECT_EQ(draft->subject(), "回复：Plan");
    // Shows where the subject comes from: the key Re:%s through the default domain. If this line
    // fails as well, the catalogue is at fault and not the draft.
    EXPECT_EQ(wan::LocalizedFormat("Re:%s", "Plan"), "回复：Plan");

    auto body = std::dynamic_pointer_cast<wan::Body>(draft->body());
    const std::string header = body->quoted_header();
    // The name is escaped and then followed by the address in brackets that are escaped too, so a
    // name made of markup is shown as text.
    EXPECT_NE(header.find("&lt;img src=x onerror=alert(1)&gt; &lt;evil@example.com&gt;"), std::string::npos) << header;
    EXPECT_EQ(header.find("<img"), std::string::npos);
    // The script goes with its text; the picture keeps its cid: address but loses the handler.
    EXPECT_EQ(body->quoted(), "<p>hello</p><img src=\"cid:a\">");
    EXPECT_TRUE(body->IsLoaded());

    // The row is in the composing folder, refers to the source and carries
    // the cleaned quote.
    auto row = draft->mail();
    EXPECT_EQ(folderTypeOf(w.world.database, row->rid()), "9");
    EXPECT_EQ(row->referItemID(), source->itemID());
    EXPECT_EQ(row->referType(), wan::KVMailReferTypeReplyAll);
    // The row stores the same cleaned quote that the body object holds, so reopening the draft
    // from the database cannot bring the raw one back.
    EXPECT_EQ(row->referHtmlMailBody(), body->quoted());
    EXPECT_EQ(row->referHtmlHeader(), header);
    // Filling in recipients, subject and quote during setup does not count as an edit by the user.
    EXPECT_FALSE(draft->is_dirty());
    EXPECT_TRUE(draft->can_save_draft());

    // A plain reply addresses the first reply-to address only.
    auto reply = std::make_shared<wan::MailDraft>(user);
    reply->SetupReply(source, LoadedBody("<p>x</p>"), wan::KVMailReferTypeReply);
    settle();
    EXPECT_EQ(Addresses(reply->to_recipients()), Names{"first@example.com"});
    EXPECT_EQ(reply->cc_recipients()->count(), 0);
}

TEST_F(MailDraftTest, AMailItemsReplyAllQuotesTheBodyItLoadsFromTheService) {
    // The seams are process-wide functions through which mail items make drafts. The present ones
    // are remembered and put back after the call.
    auto saved = wan::MailKitSeams::Get();
    wan::MailDraft::Install();
    auto source = fixtureMail();
    ASSERT_NE(source, nullptr);
    auto item = std::make_shared<wan::MailItem>(user, source);
    auto draft = std::dynamic_pointer_cast<wan::MailDraft>(item->ReplyAll());
    // Put back as soon as the draft exists and before the assertions on it, so a failing one
    // cannot leave the installed functions to later tests.
    wan::MailKitSeams::Set(saved);
    ASSERT_NE(draft, nullptr);
    auto body = std::dynamic_pointer_cast<wan::Body>(draft->body());
    // The item loads the source body from the service on its own, so the main queue has to be run
    // until the quote has arrived.
    ASSERT_TRUE(runMainUntil([&] { return body->IsLoaded(); }));
    settle();
    EXPECT_EQ(body->quoted(), "<p>hello</p>");
    // The quote came after the row was made, so this also proves that a late quote is written to
    // the row.
    EXPECT_EQ(draft->mail()->referHtmlMailBody(), "<p>hello</p>");
    EXPECT_EQ(draft->composeType(), wan::KVMailReferTypeReplyAll);
    EXPECT_EQ(Addresses(draft->to_recipients()),
              (std::vector<std::string>{"first@example.com", "Mia@Example.com", "bob@example.com"}));
}

// A received mail nested 12,000 levels deep (which crashed the parser on
// reply) is replied to, forwarded and copied through its mail item with the
// body the item loads from the service. The copy is a new mail of the
// user's: the body sanitised, no server id, no reference to the source.
TEST_F(MailDraftTest, ReplyForwardAndCopyOfADeeplyNestedReceivedMailMakeDrafts) {
    auto saved = wan::MailKitSeams::Get();
    wan::MailDraft::Install();
    // A short paragraph before the deep part shows that content is kept at the top as well as at
    // the bottom, and that its handler is removed.
    std::string html = "<p onclick=\"alert(1)\">top</p><script>alert(2)</script>";
    for (int i = 0; i < 12000; ++i) html += "<div>";
    html += "deep text";
    for (int i = 0; i < 12000; ++i) html += "</div>";
    auto mail = mailworld::serverMail("Deep", "deep@example.com", 1700000000000);
    mail["bodyHTML"] = html;
    const std::string id = w.world.file("1", mail);
    ASSERT_TRUE(w.world.sync("1").ok);
    auto source = w.world.mail(id);
    ASSERT_NE(source, nullptr);
    ASSERT_FALSE(source->itemID().empty());

    auto item = std::make_shared<wan::MailItem>(user, source);
    struct Made {
        const char* name;
        std::shared_ptr<wan::MailDraft> draft;
    };
    // All three are made from one item before the main queue is run again, so their bodies are
    // still on the way and must each arrive. The order matters, since the checks further down
    // address reply as made[0] and copy as made[2].
    const Made made[] = {{"reply", std::dynamic_pointer_cast<wan::MailDraft>(item->Reply())},
                         {"forward", std::dynamic_pointer_cast<wan::MailDraft>(item->Forward(false))},
                         {"copy", std::dynamic_pointer_cast<wan::MailDraft>(item->Copy())}};
    wan::MailKitSeams::Set(saved);
    // First waits for every body, then settles once, then looks at the results, so the rows are
    // read only after all their writes are done.
    for (const auto& m : made) {
        ASSERT_NE(m.draft, nullptr) << m.name;
        auto body = std::dynamic_pointer_cast<wan::Body>(m.draft->body());
        ASSERT_TRUE(runMainUntil([&] { return body->IsLoaded(); })) << m.name;
    }
    settle();
    for (const auto& m : made) {
        auto body = std::dynamic_pointer_cast<wan::Body>(m.draft->body());
        // A copy carries the text as its own body, while reply and forward carry it as a quote.
        const std::string text = std::string(m.name) == "copy" ? body->body() : body->quoted();
        EXPECT_NE(text.find("deep text"), std::string::npos) << m.name;
        EXPECT_NE(text.find("<p>top</p>"), std::string::npos) << m.name;
        EXPECT_EQ(text.find("script"), std::string::npos) << m.name;
        EXPECT_EQ(text.find("onclick"), std::string::npos) << m.name;
        EXPECT_EQ(folderTypeOf(w.world.database, m.draft->mail()->rid()), "9") << m.name;
    }
    auto copy = made[2].draft->mail();
    EXPECT_EQ(copy->itemID(), "");
    EXPECT_EQ(copy->referItemID(), "");
    EXPECT_EQ(copy->referType(), wan::KVMailReferTypeNew);
    // The copy must have a local identity of its own; with the source's it could be taken for the
    // same mail.
    EXPECT_NE(copy->localID(), source->localID());
    EXPECT_NE(copy->rid(), source->rid());
    EXPECT_EQ(copy->subject(), "Deep");
    EXPECT_EQ(made[0].draft->mail()->referItemID(), source->itemID());
    // The source row is untouched by the copy.
    auto reread = wan::Mail::objectWithRID(source->rid(), w.world.database);
    ASSERT_NE(reread, nullptr);
    EXPECT_EQ(reread->itemID(), source->itemID());
}

TEST_F(MailDraftTest, AQuoteStillLoadingArrivesLaterAndAFailedOneIsRelayed) {
    auto source = fixtureMail();
    ASSERT_NE(source, nullptr);
    // Not marked as loaded, so the draft has to be built without its quote and wait for it.
    auto loading = std::make_shared<wan::Body>();
    loading->SetEventHandler(std::make_shared<wan::EventHandler>());
    auto draft = std::make_shared<wan::MailDraft>(user);
    draft->SetupForward(source, loading, wan::KVMailReferTypeForward, false);
    EventLog log;
    // Listening starts after the setup and before the body is completed, so the single BodyLoaded
    // event counted below is the one caused by the late arrival.
    log.listen(draft);
    settle();
    auto body = std::dynamic_pointer_cast<wan::Body>(draft->body());
    EXPECT_TRUE(body->quoted().empty());
    EXPECT_EQ(draft->subject(), "转发：Plan");
    EXPECT_EQ(draft->to_recipients()->count(), 0);

    loading->set_body("<p>late</p><script>x</script>");
    // Passing on the late body needs no turn of the main queue: the quote, the loaded state and
    // the event are all checked directly after this call.
    loading->MarkLoaded(wan::Body::kComplete);
    EXPECT_EQ(body->quoted(), "<p>late</p>");
    EXPECT_TRUE(body->IsLoaded());
    EXPECT_EQ(log.count("BodyLoaded 0"), 1u);

    // A source body that fails reaches the draft's listeners unchanged.
    auto failing = std::make_shared<wan::Body>();
    failing->SetEventHandler(std::make_shared<wan::EventHandler>());
    auto other = std::make_shared<wan::MailDraft>(user);
    other->SetupReply(source, failing, wan::KVMailReferTypeReply);
    EventLog otherLog;
    otherLog.listen(other);
    // A null mail body together with an error is the failed load. Code and message must arrive in
    // the draft's event as they were given, and the draft's own body must not pass for loaded.
    failing->LoadFromMailBody(nullptr, std::make_shared<wan::Error>(404, "no detail", false));
    EXPECT_EQ(otherLog.count("BodyLoaded 404 no detail"), 1u);
    EXPECT_FALSE(std::dynamic_pointer_cast<wan::Body>(other->body())->IsLoaded());
    // Lets the writes of the second draft finish while both logs still exist.
    settle();
}

TEST_F(MailDraftTest, ChecksStopSendAndSaveAndAnswerTheirCallback) {
    auto draft = newDraft(user);
    EventLog log;
    log.listen(draft);
    auto body = std::dynamic_pointer_cast<wan::Body>(draft->body());

    // No recipient: a send is refused, a save is not.
    CallbackLog refused;
    // The refusal comes within the call itself, so the answer can be compared without running the
    // queue. The callback and the event carry the same code and message.
    draft->Send(refused.callback());
    EXPECT_EQ(refused.codes, std::vector<int64_t>{300});
    EXPECT_EQ(refused.messages, std::vector<std::string>{"收件人为空"});
    EXPECT_EQ(log.count("recipientNotEnough 300 收件人为空"), 1u);

    // A body of the limit's size is too large, one byte less is not.
    draft->to_recipients()->Add("bob@example.com", "Bob");
    // A small body first, followed by a settle, so that the saves set off by the recipient and the
    // first text are over before the large one is set.
    body->set_body("<p>start</p>");
    settle();
    // Setting the text already reports the excess once; the Send below reports it a second time,
    // which explains the counts of 1 and 2.
    body->set_body(std::string(wan::MailDraft::kBodySizeLimit, 'x'));
    EXPECT_EQ(log.count("BodySizeExceed 300 正文过大"), 1u);
    CallbackLog tooLarge;
    draft->Send(tooLarge.callback());
    EXPECT_EQ(tooLarge.codes, std::vector<int64_t>{300});
    EXPECT_EQ(log.count("BodySizeExceed"), 2u);
    EXPECT_EQ(log.count("StartSend"), 0u);
    settle();
    // A refused send must leave no trace: no request to the service, and the module does not
    // regard the row as being sent.
    EXPECT_TRUE(w.requests("v1/items/update").empty());
    EXPECT_FALSE(w.module->isSending(draft->mail()->rid()));

    body->set_body(std::string(wan::MailDraft::kBodySizeLimit - 1, 'x'));
    CallbackLog saved;
    draft->Save(saved.callback());
    // A save announces itself with the same StartSend event as a send.
    EXPECT_EQ(log.count("StartSend 0"), 1u);
    // The callback is answered twice for one save. Waiting for a single answer could let the test
    // end while the second was still to come.
    ASSERT_TRUE(runMainUntil([&] { return saved.codes.size() >= 2; }));
    EXPECT_EQ(saved.codes, (std::vector<int64_t>{0, 0}));
    EXPECT_EQ(log.count("BodySizeExceed"), 2u);
    settle();
}

// Follows one draft through three stages: an edit that saves by itself, an edit that only marks
// the draft, and an edit after the hand-over that no longer saves.
TEST_F(MailDraftTest, EditsAutoSaveUntilTheDraftIsHandedOver) {
    auto draft = newDraft(user);
    EventLog log;
    log.listen(draft);
    EXPECT_FALSE(draft->is_dirty());

    draft->to_recipients()->Add("bob@example.com", "Bob");
    EXPECT_TRUE(draft->is_dirty());
    // The save begins within the Add call, while its end arrives through the main queue. Comparing
    // the whole list shows that exactly one event was posted so far.
    ASSERT_EQ(log.events, std::vector<std::string>{"DraftSaveBegin 0"});
    ASSERT_TRUE(runMainUntil([&] { return log.count("DraftSaveEnd") > 0; }));
    EXPECT_EQ(log.events, (std::vector<std::string>{"DraftSaveBegin 0", "DraftSaveEnd 0"}));
    settle();
    // Reads the row anew, so that the recipient is proved to be in the database and not just in
    // the draft's object.
    auto stored = wan::Mail::objectWithRID(draft->mail()->rid(), w.world.database);
    ASSERT_NE(stored, nullptr);
    ASSERT_EQ(stored->toRecipients().size(), 1u);
    EXPECT_EQ(stored->toRecipients()[0]->email(), "bob@example.com");
    EXPECT_FALSE(stored->autoQuote());

    // A subject edit marks the draft but saves nothing by itself.
    draft->set_subject("Quarterly plan");
    EXPECT_EQ(log.count("DraftSaveBegin"), 1u);

    // Once sent, edits no longer save.
    CallbackLog sent;
    draft->Send(sent.callback());
    // Deliberately placed right after Send and before its answer, when an auto-save would compete
    // with the outgoing mail for the same row.
    draft->cc_recipients()->Add("carol@example.com", "Carol");
    EXPECT_EQ(log.count("DraftSaveBegin"), 1u);
    ASSERT_TRUE(runMainUntil([&] { return !sent.codes.empty(); }));
    settle();
}

TEST_F(MailDraftTest, SendReachesTheServiceAndTheListeners) {
    auto listener = std::make_shared<SendListener>();
    // Registered before the send starts, so that the first progress report is not missed.
    w.module->addSendStatusListener(listener);
    auto draft = newDraft(user);
    EventLog log;
    log.listen(draft);
    draft->set_subject("Quarterly plan");
    draft->to_recipients()->Add("bob@example.com", "Bob");
    std::dynamic_pointer_cast<wan::Body>(draft->body())->set_body("<p>numbers</p>");
    // Ends the auto-saves of the edits above, so that StartSend is the last event when Send
    // returns.
    settle();

    CallbackLog sent;
    draft->Send(sent.callback());
    EXPECT_EQ(log.events.back(), "StartSend 0");
    ASSERT_TRUE(runMainUntil([&] { return !sent.codes.empty(); }));
    settle();
    EXPECT_EQ(sent.codes, std::vector<int64_t>{0});
    const std::string rid = std::to_string(draft->mail()->rid());
    // Progress as the bytes go out, then one completion.
    ASSERT_GE(listener->events.size(), 2u);
    // The completion must be the last report, and the loop below admits nothing but progress
    // before it, so a failure or a second completion would be noticed.
    EXPECT_EQ(listener->events.back(), "complete " + rid);
    // Written as i + 1 < size, since size() - 1 would wrap around for an empty list.
    for (size_t i = 0; i + 1 < listener->events.size(); ++i) EXPECT_EQ(listener->events[i], "progress " + rid);

    auto row = wan::Mail::objectWithRID(draft->mail()->rid(), w.world.database);
    ASSERT_NE(row, nullptr);
    // The row stays in the database but has left the composing folder, type 9, for the one of type
    // 12.
    EXPECT_EQ(folderTypeOf(w.world.database, row->rid()), "12");
    // The mail is looked up on the service by the id found in the stored row, which shows that the
    // id given by the service was written back.
    const auto onService = w.serviceMail(row->itemID());
    EXPECT_EQ(onService.value("folderId", ""), "3");
    EXPECT_EQ(onService.value("subject", ""), "Quarterly plan");
    w.module->removeAllSendStatusListeners();
}

TEST_F(MailDraftTest, ASenderOfAnotherAccountMovesTheDraftWithoutTheOldIds) {
    // A second signed-in account with its own database and mailbox.
    auto second = w.world.world.module->SignIn(kOther);
    // The database context exists only after the account has signed in, so the order of these
    // steps is fixed.
    auto otherDb = wan::SDKContext::sharedInstance()->GetContext(kOther);
    ASSERT_NE(otherDb, nullptr);
    otherDb->setName(kOther);
    w.world.world.service.addAccount(kOther, "token-zoe");
    // The client must present the same token that was registered with the service one line
    // earlier, or the later send would not be accepted for this account.
    wan::RPCClientFactory::sharedInstance()->get_client(kOther)->setToken("token-zoe");
    // Waits for the write, so the folders are in place before a draft can move in. The basic data
    // of the account come first, then one row per folder, with ids equal to those added on the
    // service below.
    otherDb->executeReadWriteAndWait([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
        wan::MailPersistentService().PrepareLocalData(otherDb, c, second);
        for (const auto& folder : mailworld::kFolders) {
            auto row = std::make_shared<wan::MutableFolder>(otherDb);
            row->setFolderID(folder.folderId);
            row->setType(folder.localType);
            row->setAncestorType(folder.localType);
            row->setName(folder.name);
            row->insertObject(c);
        }
    });
    // The service needs the same folders and the pair used for sending; its state is changed only
    // inside this callback.
    w.world.state([&](quenrak::testservice::StateData& d) {
        for (const auto& folder : mailworld::kFolders) d.items.addFolder(kOther, folder.folderId);
        d.mailbox.setSendFolders(kOther, "3", "2");
    });
    auto otherUser = w.world.world.root()->userCache()->GetUser(kOther, false);
    ASSERT_NE(otherUser, nullptr);

    auto source = fixtureMail();
    ASSERT_NE(source, nullptr);
    auto draft = std::make_shared<wan::MailDraft>(user);
    draft->SetupReply(source, LoadedBody("<p>original</p>"), wan::KVMailReferTypeReply);
    settle();
    // Gives the draft an id of the first account's server, so that the move has one to drop. The
    // new account's server would not know it.
    draft->mail()->setItemID("server-draft-of-mia");
    // Remembered here because the move replaces the draft's row, and the old one must be looked
    // for afterwards.
    const uint64_t oldRid = draft->mail()->rid();
    auto body = std::dynamic_pointer_cast<wan::Body>(draft->body());
    body->set_body("<p>my answer</p>");
    settle();

    // The move happens before the checks: a refused send leaves the draft
    // in the other account.
    draft->set_sender(std::make_shared<wan::AddressEntry>(kOther, "Zoe", otherUser));
    // With no recipient left, the Send below runs the move and then stops at the checks, so the
    // moved draft can be examined before anything goes out.
    draft->to_recipients()->Clear();
    CallbackLog refused;
    draft->Send(refused.callback());
    EXPECT_EQ(refused.codes, std::vector<int64_t>{300});
    EXPECT_EQ(draft->owner(), otherUser);
    // The old row is gone, so the draft does not remain in both accounts.
    EXPECT_EQ(mailworld::MailWorld::ValueOf(w.world.database, "SELECT COUNT(*) FROM Mail WHERE rid = " +
                                                                  std::to_string(oldRid)),
              "0");
    // Fetched again from the draft, since after the move it belongs to another row in another
    // database.
    auto moved = draft->mail();
    EXPECT_EQ(folderTypeOf(otherDb, moved->rid()), "9");
    EXPECT_EQ(moved->itemID(), "");
    // The reference to the source is cleared because that mail exists only in the first account;
    // the kind of mail, a reply, is kept.
    EXPECT_EQ(moved->referItemID(), "");
    EXPECT_EQ(moved->referType(), wan::KVMailReferTypeReply);
    EXPECT_EQ(moved->subject(), "回复：Plan");
    EXPECT_EQ(moved->sender()->email(), kOther);
    EXPECT_TRUE(body->is_full_body());
    // As the service can no longer add the quote from a source, the body becomes the full text:
    // the answer, then the quote header, then the quoted mail in a blockquote. It is still the
    // same body object as before the move.
    EXPECT_EQ(body->body(), "<p>my answer</p>" + body->quoted_header() + "<blockquote><p>original</p></blockquote>");

    draft->to_recipients()->Add("bob@example.com", "Bob");
    CallbackLog sent;
    draft->Send(sent.callback());
    ASSERT_TRUE(runMainUntil([&] { return !sent.codes.empty(); }));
    // settle() flushes only the first account's database, so the second one needs a flush of its
    // own.
    quenrak::test::flushWrites(otherDb);
    settle();
    EXPECT_EQ(sent.codes, std::vector<int64_t>{0});
    auto after = wan::Mail::objectWithRID(moved->rid(), otherDb);
    ASSERT_NE(after, nullptr);
    EXPECT_FALSE(after->autoQuote());
    // Returns a copy made inside the callback, because the pointer refers to data that belongs to
    // the service.
    auto stored = w.world.state([&](quenrak::testservice::StateData& d) {
        const json* mail = d.mailbox.mail(kOther, after->itemID());
        return mail ? *mail : json();
    });
    EXPECT_EQ(stored.value("subject", ""), "回复：Plan");
}

TEST_F(MailDraftTest, DeleteKeepsAMailBeingSentAndInitMakesAMissingComposingFolder) {
    // Takes the composing folder away before the draft is made; the draft must then create one and
    // still land in type 9.
    w.world.exec("DELETE FROM Folder WHERE type = 9");
    auto draft = newDraft(user);
    EXPECT_EQ(folderTypeOf(w.world.database, draft->mail()->rid()), "9");
    draft->Delete();
    EXPECT_EQ(w.world.value("SELECT COUNT(*) FROM Mail WHERE rid = " + std::to_string(draft->mail()->rid())), "0");

    auto sending = newDraft(user);
    const std::string rid = std::to_string(sending->mail()->rid());
    // Puts the row into the folder of mails being sent without a real send. The draft's object is
    // changed to match right after, so that database and object agree whichever of them Delete
    // consults.
    w.world.exec("UPDATE Mail SET folderRID = (SELECT rid FROM Folder WHERE type = 7) WHERE rid = " + rid);
    sending->mail()->setFolderRID(
        static_cast<uint64_t>(std::stoll(w.world.value("SELECT rid FROM Folder WHERE type = 7"))));
    sending->Delete();
    // The row must still exist: deleting it now would take the mail away from the send in
    // progress.
    EXPECT_EQ(w.world.value("SELECT COUNT(*) FROM Mail WHERE rid = " + rid), "1");
}

TEST_F(MailDraftTest, AttachmentsStopAtTheAccountsLimit) {
    auto profile = std::make_shared<wan::MutableAccountProfile>();
    profile->setLimitAttachMaxSize(1000);
    // Set before the draft is made, so the limit is known from its first attachment on.
    user->SetProfile(profile);
    auto draft = newDraft(user);
    // Traced with a limit of 1000: 400 and 400 make 800; 201 more would be 1001 and is refused
    // without being counted; 200 more make exactly 1000, which is still allowed; taking 400 away
    // leaves 600. The second argument says whether the limit is enforced for the call.
    EXPECT_EQ(draft->WillAddAttachment(400, true), 0);
    // Copies are counted, never refused.
    EXPECT_EQ(draft->WillAddAttachment(400, false), 0);
    EXPECT_EQ(draft->WillAddAttachment(201, true), wan::MailDraft::kAttachmentTooLargeCode);
    EXPECT_EQ(draft->attachmentBytes(), 800);
    EXPECT_EQ(draft->WillAddAttachment(200, true), 0);
    draft->DidRemoveAttachment(400);
    EXPECT_EQ(draft->attachmentBytes(), 600);

    // Through the list: a file added twice is refused the second time
    // without being counted, and a cleared list counts nothing.
    quenrak::test::TempDir dir;
    // A file of 300 bytes, written and closed before it is added; it brings the sum from 600 to
    // 900, below the limit, so the second refusal can only come from the duplicate.
    const std::string path = dir.file("report.pdf");
    { std::ofstream(path) << std::string(300, 'x'); }
    auto list = std::dynamic_pointer_cast<wan::Attachments>(draft->attachments());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->AddFile(path, false), 0);
    EXPECT_EQ(draft->attachmentBytes(), 900);
    EXPECT_EQ(list->AddFile(path, false), wan::Attachments::kAlreadyAdded);
    EXPECT_EQ(draft->attachmentBytes(), 900);
    EXPECT_EQ(list->count(), 1);
    // Gives back only the 300 bytes of the list's own file; the 600 counted through direct calls
    // stay. The path is forgotten too, so the same file can be added again afterwards.
    list->Clear();
    EXPECT_EQ(list->count(), 0);
    EXPECT_EQ(draft->attachmentBytes(), 600);
    EXPECT_EQ(list->AddFile(path, false), 0);
    EXPECT_EQ(draft->attachmentBytes(), 900);
}

}  // namespace

namespace {

TEST_F(MailDraftTest, AStoredDraftReopensInPlaceAndACopyKeepsItsIds) {
    // A draft stored with its body, as the mail service offers it again.
    auto first = newDraft(user);
    first->set_subject("Stored");
    first->to_recipients()->Add("bob@example.com", "Bob");
    // The text is set twice and the second version must be the one read back, which shows that the
    // last edit wins.
    std::dynamic_pointer_cast<wan::Body>(first->body())->set_body("<p>v1</p>");
    std::dynamic_pointer_cast<wan::Body>(first->body())->set_body("<p>v2</p>");
    settle();
    // Set on the draft's own mail object, which later serves as the source of the copy and passes
    // this id on.
    first->mail()->setItemID("stored-id");
    auto stored = wan::Mail::objectWithRID(first->mail()->rid(), w.world.database);
    ASSERT_NE(stored, nullptr);

    auto saved = wan::MailKitSeams::Get();
    wan::MailDraft::Install();
    // Calls the installed function directly, the way a stored draft is opened, and puts the former
    // seams back before any assertion on the result.
    auto made = std::dynamic_pointer_cast<wan::MailDraft>(wan::MailKitSeams::Get().draft(user, stored));
    wan::MailKitSeams::Set(saved);
    ASSERT_NE(made, nullptr);
    EventLog log;
    log.listen(made);
    EXPECT_EQ(made->composeType(), wan::KVMailReferTypeReEdit);
    // A reopened draft counts as changed from the start, unlike a new one or a reply.
    EXPECT_TRUE(made->is_dirty());
    // Editing goes on in the same row; a new row would leave the user with two drafts.
    EXPECT_EQ(made->mail()->rid(), stored->rid());
    EXPECT_EQ(made->subject(), "Stored");
    EXPECT_EQ(Addresses(made->to_recipients()), std::vector<std::string>{"bob@example.com"});
    // The stored body is read in the background and reported by an event, so the text cannot be
    // checked straight after opening.
    ASSERT_TRUE(runMainUntil([&] { return log.count("BodyLoaded") > 0; }));
    auto body = std::dynamic_pointer_cast<wan::Body>(made->body());
    EXPECT_EQ(body->body(), "<p>v2</p>");
    EXPECT_TRUE(body->IsLoaded());
    // Body edits of a reopened draft save nothing; recipient edits do.
    body->set_body("<p>v3</p>");
    // Checked at once, which is enough because a save announces its begin within the edit itself,
    // as the recipient edit below shows.
    EXPECT_EQ(log.count("DraftSaveBegin"), 0u);
    made->cc_recipients()->Add("carol@example.com", "Carol");
    EXPECT_EQ(log.count("DraftSaveBegin"), 1u);
    settle();

    // A copy is a new row with the source's ids.
    auto source = first->mail();
    auto copy = std::make_shared<wan::MailDraft>(user);
    // Asked for with the re-edit type, yet the result is composed as a new mail. Unlike a copy
    // made through a mail item, which drops the server id and takes a new local one, this one has
    // its own row but keeps both ids of the source.
    copy->SetupCopy(source, LoadedBody("<p>copied</p>"), wan::KVMailReferTypeReEdit);
    settle();
    EXPECT_NE(copy->mail()->rid(), source->rid());
    EXPECT_EQ(copy->mail()->itemID(), "stored-id");
    EXPECT_EQ(copy->mail()->localID(), source->localID());
    EXPECT_EQ(copy->composeType(), wan::KVMailReferTypeNew);
    EXPECT_EQ(std::dynamic_pointer_cast<wan::Body>(copy->body())->body(), "<p>copied</p>");
    EXPECT_EQ(Addresses(copy->to_recipients()), std::vector<std::string>{"bob@example.com"});
}

// An event has no source mail, so the calendar's id is what the draft refers to, and the quote is
// made from the event's description.
TEST_F(MailDraftTest, AForwardedInvitationQuotesTheEventAndCannotBeSavedAsADraft) {
    auto calendar = std::make_shared<wan::MutableCalendar>();
    calendar->setItemID("cal-1");
    auto event = std::make_shared<wan::MutableCalendarEvent>();
    event->setSubject("Review");
    // The description comes from outside like a mail body and must pass the same cleaning: the
    // iframe goes, the paragraph stays.
    event->setBody("<p>agenda</p><iframe src=\"https://evil\"></iframe>");
    event->setOrganizerName("Olga");
    event->setOrganizerEmail("o@example.com");
    auto draft = std::make_shared<wan::MailDraft>(user);
    draft->SetupForwardEvent(calendar, event);
    settle();
    EXPECT_FALSE(draft->can_save_draft());
    EXPECT_EQ(draft->composeType(), wan::KVMailReferTypeEventForward);
    EXPECT_EQ(draft->subject(), "转发：Review");
    EXPECT_EQ(draft->mail()->referItemID(), "cal-1");
    EXPECT_EQ(draft->mail()->referType(), wan::KVMailReferTypeEventForward);
    auto body = std::dynamic_pointer_cast<wan::Body>(draft->body());
    EXPECT_EQ(body->quoted(), "<p>agenda</p>");
    // The header is produced by the same builder that the last test checks for escaping, so
    // equality is enough here.
    EXPECT_EQ(body->quoted_header(), wan::MailDraft::BuildEventQuoteHeader(event));
    EXPECT_EQ(folderTypeOf(w.world.database, draft->mail()->rid()), "9");
}

// Runs without the fixture and so without the Chinese catalogue, which is why the labels are
// expected in English. It needs neither a database nor a user, as the builders work on the objects
// alone.
TEST(MailDraftQuote, HeadersEscapeWhatTheyInsert) {
    auto mail = std::make_shared<wan::MutableMail>();
    auto sender = std::make_shared<wan::MutableAttendee>();
    sender->setEmail("a@example.com");
    sender->setName("A & <b>B</b>");
    mail->setSender(sender);
    auto to = std::make_shared<wan::MutableAttendee>();
    to->setEmail("t@example.com");
    to->setName("\"T\"");
    // The same person twice shows the separator, a comma and a blank, and that the header lists
    // recipients as they are without merging equal ones.
    mail->setToRecipients({to, to});
    const std::string header = wan::MailDraft::BuildQuoteHeader(mail);
    // Only the brackets and entities of the inserted text are escaped; the closing tags around it
    // are the builder's own markup and remain real.
    EXPECT_NE(header.find("Sender:</span>A &amp; &lt;b&gt;B&lt;/b&gt; &lt;a@example.com&gt;</div>"), std::string::npos)
        << header;
    EXPECT_NE(header.find("Recipients:</span>&quot;T&quot; &lt;t@example.com&gt;, &quot;T&quot;"), std::string::npos);
    // A mail without Cc gets no such line at all, instead of a label with nothing behind it.
    EXPECT_EQ(header.find("CC:"), std::string::npos);
    EXPECT_NE(header.find("Subject:</span>No Subject</div>"), std::string::npos);

    auto event = std::make_shared<wan::MutableCalendarEvent>();
    event->setOrganizerName("<script>o</script>");
    event->setOrganizerEmail("o@example.com");
    event->setSubject("Review");
    event->setLocation("Room <1>");
    const std::string eventHeader = wan::MailDraft::BuildEventQuoteHeader(event);
    EXPECT_EQ(eventHeader.find("<script>"), std::string::npos);
    // Checks a field of the event that mails do not have, so the escaping is shown to cover the
    // place as well as the organiser's name.
    EXPECT_NE(eventHeader.find("Location:</span>Room &lt;1&gt;</div>"), std::string::npos) << eventHeader;
    EXPECT_NE(eventHeader.find("Subject:</span>Review</div>"), std::string::npos);
}

}  // namespace
