// Compose set-ups against the local test service with the real mail module:
// the reply to all of a hostile fixture mail (who is addressed, the escaped
// header, the cleaned quote), a quote that is not stored yet and arrives by
// the detail load, the editing state of recipients and flags, and a sender of
// another signed-in account that moves the mail there.
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "account_profile.h"
#include "presenters/attachment/attendee_token_imp.h"
#include "src/mail/service/mail_persistent_service.h"
#include "src/mail_common/file/file_module.h"
#include "src/skeleton/user/user.h"
#include "tests/presenters/compose/compose_world.h"

namespace {

using composeworld::ComposeWorld;
using composeworld::Emails;
using composeworld::json;
using composeworld::Person;
using composeworld::RecordingScreen;
using quenrak::test::runMainUntil;

// Plays two parts in the sender test: an account signed in by itself and an alias in the first
// user's profile. The address alone therefore does not say which account a proposed sender belongs
// to.
constexpr const char* kOther = "zoe@example.com";
// The fixture mail lists this address in To, and the reply to all is expected to keep it. Only the
// sender test puts it into the user's profile.
constexpr const char* kAlias = "mia.alias@example.com";

// GoogleTest builds a new fixture object for each test, so every test gets its own ComposeWorld
// and stores its own copy of the fixture mail.
class ComposeSetupTest : public ::testing::Test {
protected:
    // Two reply-to addresses, the user's own address (as the account spells
    // it and in another case) in To and in Cc, an alias of the user, a
    // sender whose name is markup and a body with a script.
    std::shared_ptr<wan::Mail> fixtureMail() {
        auto mail = mailworld::serverMail("Plan", "evil@example.com", 1700000000000);
        mail["from"] = {{"address", "evil@example.com"}, {"alias", "<img src=x onerror=alert(1)>"}};
        mail["bodyHTML"] = "<p>hello</p><script>alert(1)</script>";
        mail["to"] = json::array({{{"address", "mia@example.com"}, {"alias", "Mia"}},
                                  {{"address", "Mia@Example.COM"}, {"alias", "Mia again"}},
                                  {{"address", kAlias}, {"alias", "Mia's alias"}},
                                  {{"address", "bob@example.com"}, {"alias", "Bob"}}});
        mail["cc"] = json::array({{{"address", "carol@example.com"}, {"alias", "Carol"}},
                                  {{"address", "MIA@example.com"}, {"alias", "Mia"}}});
        auto stored = c.inboxMail(mail);
        // The ASSERT macros return without a value and cannot be used in a function that returns
        // one, so a failed set-up is passed on as null and each caller asserts on it.
        if (!stored) return nullptr;
        auto row = stored->mutableCopy();
        // The reply-to addresses are set on this copy and not written back here. Tests have to
        // hand on the returned object; a mail read again by its rid need not have them.
        row->setReplyTos({Person("first@example.com", "First"), Person("second@example.com", "Second")});
        return row;
    }

    ComposeWorld c;
};

// A prefix is left out only when the subject already starts with one of the same kind. Replying to
// a forward, or forwarding a reply, still adds its own in front.
TEST_F(ComposeSetupTest, AReplyToAReplyOrAForwardOfAForwardKeepsOnePrefix) {
    struct Case {
        const char* subject;
        bool forward;
        const char* expected;
    };
    // "RE:Plan" shows that the check ignores case and a missing space, and that the prefix found
    // is kept as it was written. "Fwd: Plan" stays as it is when forwarded but becomes "Re: Fwd:
    // Plan" when answered.
    for (const Case& k : {Case{"Re: Plan", false, "Re: Plan"}, Case{"RE:Plan", false, "RE:Plan"},
                          Case{"Fwd: Plan", true, "Fwd: Plan"}, Case{"Fwd: Plan", false, "Re: Fwd: Plan"},
                          Case{"Re: Plan", true, "Fwd: Re: Plan"}}) {
        // The trace gives the subject alone, and "Re: Plan" and "Fwd: Plan" each occur in two
        // cases; the expected subject in the failure text tells the two apart.
        SCOPED_TRACE(k.subject);
        auto stored = fixtureMail();
        ASSERT_NE(stored, nullptr);
        // The subject is changed on a copy in memory, so the stored fixture mail keeps "Plan" and
        // the set-up has to work from the object it is given.
        auto source = stored->mutableCopy();
        source->setSubject(k.subject);
        auto made = k.forward ? zorvel_gen::MailComposer::CreateInstanceForForwardMail(source, c.w.world.account)
                              : zorvel_gen::MailComposer::CreateInstanceForReplyMail(source, false, false,
                                                                                     c.w.world.account);
        auto p = c.presenter(made);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->composingMail()->subject(), k.expected);
    }
}

// Checks the set-up in two stages: recipients, header and quote are there as soon as the presenter
// exists, while the screen hears of them only after the attachment load has ended.
TEST_F(ComposeSetupTest, ReplyAllAddressesTheRightPeopleAndQuotesSafely) {
    auto source = fixtureMail();
    ASSERT_NE(source, nullptr);
    // The body is stored before the reply is made, so the quote is ready at once and no detail
    // load is needed. It adds a line break, a tab and an event handler to the fixture's script,
    // giving the cleaning something of each kind to work on.
    source = c.withStoredBody(source, "<p>hello</p>\r\n<script>alert(1)</script>\t<b onclick=\"x()\">bold</b>");
    auto made = zorvel_gen::MailComposer::CreateInstanceForReplyMail(source, true, false, c.w.world.account);
    auto p = c.presenter(made);
    ASSERT_NE(p, nullptr);

    using Names = std::vector<std::string>;
    // The first reply-to address takes the place of the sender, and the second is left out. The
    // mail's own To follows in its order, without either spelling of the user's address: four
    // entries shrink to the alias and Bob, which makes three in all.
    EXPECT_EQ(Emails(p->tokens(0)), (Names{"first@example.com", kAlias, "bob@example.com"}));
    EXPECT_EQ(Emails(p->tokens(1)), Names{"carol@example.com"});
    for (const auto& token : p->tokens(0)) EXPECT_TRUE(token->isAppend());
    EXPECT_EQ(p->composingMail()->subject(), "Re: Plan");
    EXPECT_EQ(p->composingMail()->referType(), wan::KVMailReferTypeReplyAll);
    EXPECT_EQ(p->composingMail()->referItemID(), source->itemID());

    // The name is shown as text, the script and the handler are gone, the
    // line break of an HTML mail is kept as markup.
    const std::string header = p->bodyContent()->quotedBodyHeader();
    EXPECT_NE(header.find("&lt;img src=x onerror=alert(1)&gt; &lt;evil@example.com&gt;"), std::string::npos)
        << header;
    EXPECT_EQ(header.find("<img"), std::string::npos);
    // The match has to begin exactly its own length before the end, so the subject line closes the
    // header and nothing may follow it.
    EXPECT_EQ(header.find("Subject:</b> Plan</div>"), header.size() - std::string("Subject:</b> Plan</div>").size());
    // Each label is set off from its value.
    for (const char* label : {"Sender:</b> ", "Send Date:</b> ", "Recipients:</b> "})
        EXPECT_NE(header.find(label), std::string::npos) << label << " in " << header;
    const std::string quoted = p->bodyContent()->quotedBody();
    // The search leaves the tag open, so a script tag with attributes would be found as well.
    EXPECT_EQ(quoted.find("<script"), std::string::npos) << quoted;
    EXPECT_EQ(quoted.find("onclick"), std::string::npos) << quoted;
    // The exact tag shows that cleaning took the handler and the space before it but kept the
    // harmless element and its text.
    EXPECT_NE(quoted.find("<b>bold</b>"), std::string::npos) << quoted;
    EXPECT_FALSE(p->bodyContent()->isQuotedBodyLoading());
    // The row has to carry the same cleaned quote and header as the editor's content. If it held
    // the raw source, the script would come back with whatever is later read from the row.
    EXPECT_EQ(p->composingMail()->referHtmlMailBody(), quoted);
    EXPECT_EQ(p->composingMail()->referHtmlHeader(), header);

    // The screen gets the composition once the set-up's attachment load ended.
    auto screen = std::make_shared<RecordingScreen>();
    p->AddInterface(screen);
    // Has to be checked before settle. A screen added while the set-up still loads gets no subject
    // yet, and the single calls counted below show that it is then served once, not once on
    // joining and again at the end.
    EXPECT_EQ(screen->count("onLoadSubject"), 0u);
    c.settle();
    EXPECT_EQ(screen->count("onLoadSubject Re: Plan"), 1u);
    // The counts follow from the addresses above: three tokens in To and one in Cc.
    EXPECT_EQ(screen->count("onLoadAttendeeTokens 0 3"), 1u);
    EXPECT_EQ(screen->count("onLoadAttendeeTokens 1 1"), 1u);
    EXPECT_EQ(screen->count("onLoadBody"), 1u);
    EXPECT_EQ(p->loadState(), 0);

    // A plain reply addresses the first reply-to address only.
    auto reply = c.presenter(
        zorvel_gen::MailComposer::CreateInstanceForReplyMail(source, false, false, c.w.world.account));
    EXPECT_EQ(Emails(reply->tokens(0)), Names{"first@example.com"});
    EXPECT_TRUE(reply->tokens(1).empty());
}

// Follows a quote that comes late: the set-up finds no stored body, marks the quote as loading,
// and the detail load later fills the editor's content, the screen and the stored row.
TEST_F(ComposeSetupTest, AQuoteNotStoredLoadsThroughTheDetailAndIsShownOnce) {
    auto source = fixtureMail();
    ASSERT_NE(source, nullptr);
    // A precondition of the test. With a body already stored the quote would be ready at once, and
    // the wait below would prove nothing about the detail load.
    ASSERT_EQ(c.w.module->readMailBody(c.w.world.account, source), nullptr) << "the sync stores no body";
    auto p = c.presenter(zorvel_gen::MailComposer::CreateInstanceForForwardMail(source, c.w.world.account));
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->bodyContent()->isQuotedBodyLoading());
    EXPECT_EQ(p->composingMail()->subject(), "Fwd: Plan");
    // A forward takes over none of the source's recipients, although the fixture mail has several.
    EXPECT_TRUE(p->tokens(0).empty());
    auto screen = std::make_shared<RecordingScreen>();
    p->AddInterface(screen);

    // Waits for the flag to fall, because the answer arrives some time after the set-up has
    // returned. The settle that follows lets the automatic save reach the database before the row
    // is read.
    ASSERT_TRUE(runMainUntil([&] { return !p->bodyContent()->isQuotedBodyLoading(); }));
    c.settle();
    const std::string quoted = p->bodyContent()->quotedBody();
    EXPECT_NE(quoted.find("hello"), std::string::npos) << quoted;
    EXPECT_EQ(quoted.find("<script"), std::string::npos) << quoted;
    EXPECT_NE(p->bodyContent()->quotedBodyHeader().find("&lt;evil@example.com&gt;"), std::string::npos);
    // One body with the screen's first load (the quote still loading), and
    // one more when the quote arrived.
    EXPECT_EQ(screen->count("onLoadBody"), 2u);
    // The arriving quote starts a save although the user has edited nothing, and that save is what
    // puts the quote into the row read below. How many saves run is left open.
    EXPECT_GE(screen->count("onAutoSaveBegin"), 1u);
    auto stored = wan::Mail::objectWithRID(p->composingMail()->rid(), c.w.world.database);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->referHtmlMailBody(), quoted);
}

// Drives one presenter through a chain of edits and then checks what was stored. The steps build
// on each other: each expected list and save count includes all that went before, so a step moved
// or added changes the rows after it.
TEST_F(ComposeSetupTest, RecipientEditsKeepOneTokenPerAddressAndSaveOnlyOnChange) {
    auto p = c.presenter(zorvel_gen::MailComposer::CreateInstance(c.w.world.account));
    ASSERT_NE(p, nullptr);
    auto screen = std::make_shared<RecordingScreen>();
    p->AddInterface(screen);
    EXPECT_EQ(screen->events.front(), "onSendableChanged 0") << "a new mail loads at once";
    EXPECT_FALSE(p->HasChanged());
    // The name is left empty on purpose: the last check of this test shows what is stored for a
    // recipient without one.
    auto token = [](const std::string& email) { return std::make_shared<wan::AttendeeTokenImp>(email, "", true); };

    struct Step {
        const char* what;
        std::function<void()> run;
        std::vector<std::string> to;
        size_t saves;  // automatic saves so far
    };
    // Addresses are compared exactly here, so "bob@" and "Bob@" are two tokens and removing the
    // first leaves the second. A step that leaves the list alone adds no save, except a reset,
    // which counts as an edit even with the same token: the count goes from 3 to 4. The type 3
    // passed in one step lands in the list read with 0.
    const std::vector<Step> steps = {
        {"add", [&] { p->AddAttendeeTokensAsRecipients({token("bob@example.com")}, 0); }, {"bob@example.com"}, 1},
        {"the same address again", [&] { p->AddAttendeeTokensAsRecipients({token("bob@example.com")}, 0); },
         {"bob@example.com"}, 1},
        {"another case", [&] { p->AddAttendeeTokensAsRecipients({token("Bob@example.com")}, 3); },
         {"bob@example.com", "Bob@example.com"}, 2},
        {"remove one not there", [&] { p->RemoveAttendeeTokensFromRecipients({token("x@example.com")}, 0); },
         {"bob@example.com", "Bob@example.com"}, 2},
        {"remove", [&] { p->RemoveAttendeeTokensFromRecipients({token("bob@example.com")}, 0); },
         {"Bob@example.com"}, 3},
        {"reset to the same", [&] { p->ResetAttendeeTokens({token("Bob@example.com")}, 0); }, {"Bob@example.com"}, 4},
        {"add nothing", [&] { p->AddAttendeeTokensAsRecipients({}, 0); }, {"Bob@example.com"}, 4},
    };
    // Adding the screen has already reported the state once, so the count starts from what is
    // there now.
    size_t sendable = screen->count("onSendableChanged");
    for (const auto& step : steps) {
        step.run();
        EXPECT_EQ(Emails(p->tokens(0)), step.to) << step.what;
        EXPECT_EQ(screen->count("onAutoSaveBegin"), step.saves) << step.what;
        // Every step reports the sendable state once more, including those that change and save
        // nothing. The macro evaluates its arguments once, so the increment keeps pace with the
        // steps.
        EXPECT_EQ(screen->count("onSendableChanged"), ++sendable) << step.what;
    }
    EXPECT_TRUE(p->HasChanged());
    // One valid recipient is left after the last step, which turns the 0 reported at the start
    // into a 1.
    EXPECT_EQ(screen->events.back(), "onSendableChanged 1");

    // The automatic save reports success only once the local write is done.
    const size_t before = screen->count("onAutoSaveSuccess");
    p->SetSubject("Quarterly plan");
    EXPECT_EQ(screen->count("onAutoSaveSuccess"), before);
    c.settle();
    EXPECT_GT(screen->count("onAutoSaveSuccess"), before);
    // After settling, each save that was begun has also reported its success; none was dropped
    // when edits followed closely on each other.
    EXPECT_EQ(screen->count("onAutoSaveSuccess"), screen->count("onAutoSaveBegin"));

    p->SetIsUrgent(false);
    EXPECT_EQ(p->composingMail()->priority(), 3);
    p->SetNeedReceipt(true);
    // Parsed before comparing, so the spacing and the order of keys in the stored text do not
    // matter. The receipt goes to the account's own address under its nickname.
    EXPECT_EQ(json::parse(p->composingMail()->receipt()),
              json::array({{{"address", mailworld::kEmail}, {"alias", c.w.world.account->nickname()}}}));
    c.settle();
    // Read anew from the database, after the queued writes have settled, to show that the edits
    // reached the row and not just the presenter's copy.
    auto stored = wan::Mail::objectWithRID(p->composingMail()->rid(), c.w.world.database);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->subject(), "Quarterly plan");
    ASSERT_EQ(stored->toRecipients().size(), 1u);
    // A token without a name gets the address's local part, dots removed.
    EXPECT_EQ(stored->toRecipients()[0]->name(), "Bob");
}

// Sends two replies to the same mail. The first goes out under an alias and stays in its account;
// the second goes out as a sender of the other account, which takes a new row there and removes
// the old one here.
TEST_F(ComposeSetupTest, ASenderOfAnotherSignedInAccountMovesTheMailThere) {
    auto second = c.w.world.world.module->SignIn(kOther);
    auto otherDb = wan::SDKContext::sharedInstance()->GetContext(kOther);
    ASSERT_NE(otherDb, nullptr);
    mailworld::MailWorld::PrepareMailbox(otherDb, second);
    otherDb->setName(kOther);
    // The service and this account's client are given the same token, because the second reply is
    // sent through the other account.
    c.w.world.world.service.addAccount(kOther, "token-zoe");
    wan::RPCClientFactory::sharedInstance()->get_client(kOther)->setToken("token-zoe");
    // The other mailbox gets the folders of the shared list on the service as well, plus its send
    // folders, so that a mail can be filed there.
    c.w.world.state([&](quenrak::testservice::StateData& d) {
        for (const auto& folder : mailworld::kFolders) d.items.addFolder(kOther, folder.folderId);
        d.mailbox.setSendFolders(kOther, "3", "2");
    });
    auto user = c.w.world.world.root()->userCache()->GetUser(mailworld::kEmail, false);
    auto profile = std::make_shared<wan::MutableAccountProfile>();
    // Listing the second account as an alias too makes one address possible under two owners,
    // which is the case the search below has to tell apart.
    profile->setAliases({kAlias, kOther});
    profile->setSmtpAccounts({"mia@smtp.example.com"});
    user->SetProfile(profile);

    auto source = fixtureMail();
    ASSERT_NE(source, nullptr);
    source = c.withStoredBody(source, "<p>original</p>");
    auto p = c.presenter(zorvel_gen::MailComposer::CreateInstanceForReplyMail(source, false, false, c.w.world.account));
    ASSERT_NE(p, nullptr);
    c.settle();

    // Each signed-in user's main address, then its aliases and SMTP
    // accounts not listed yet; the account's own address is selected.
    std::vector<std::string> offered;
    std::shared_ptr<zorvel_gen::MailProposeSender> alias, other;
    for (const auto& sender : p->proposedSenders()) {
        // Address and type are joined so that one search checks both: the SMTP account must be
        // offered as type 1.
        offered.push_back(sender->email() + "/" + std::to_string(sender->type()));
        if (sender->email() == kAlias) alias = sender;
        // The owner is compared as well as the address. A sender with this address that belongs to
        // the first account would be an alias and would not move the mail.
        if (sender->email() == kOther && sender->belongTo()->email() == kOther) other = sender;
    }
    EXPECT_NE(std::find(offered.begin(), offered.end(), "mia@smtp.example.com/1"), offered.end());
    ASSERT_NE(p->selectedSender(), nullptr);
    EXPECT_EQ(p->selectedSender()->email(), mailworld::kEmail);
    ASSERT_NE(alias, nullptr);
    ASSERT_NE(other, nullptr);

    // An alias of the same account moves nothing.
    p->SelectSender(alias);
    // The account and the sending flag are read straight after Send, while the mail is still under
    // way; the settle below finishes this send before the second reply is made.
    p->Send(0);
    EXPECT_EQ(p->account(), c.w.world.account);
    EXPECT_TRUE(p->isSending());
    c.settle();

    auto q = c.presenter(zorvel_gen::MailComposer::CreateInstanceForReplyMail(source, false, false, c.w.world.account));
    c.settle();
    // Kept from before the move, since afterwards composingMail answers with the new row and the
    // old one could no longer be looked up.
    const uint64_t firstRid = q->composingMail()->rid();
    q->SelectSender(other);
    auto screen = std::make_shared<RecordingScreen>();
    q->AddInterface(screen);
    q->Send(0);
    EXPECT_EQ(screen->count("onComposeComplete"), 1u);
    EXPECT_EQ(q->account()->email(), kOther);
    auto moved = q->composingMail();
    // A new row must not mean a new mail: subject, kind of reply, quote and header have to come
    // along, or the recipient would get a reply without its context.
    EXPECT_NE(moved->rid(), firstRid);
    EXPECT_EQ(moved->subject(), "Re: Plan");
    EXPECT_EQ(moved->referType(), wan::KVMailReferTypeReply);
    EXPECT_EQ(moved->referHtmlMailBody(), "<p>original</p>");
    EXPECT_NE(moved->referHtmlHeader().find("&lt;evil@example.com&gt;"), std::string::npos);
    c.settle();
    // The moved mail is written to the other account's own database, so that one is flushed by
    // name. The wait flushes it again on every pass, because later steps of the send can queue
    // further writes.
    quenrak::test::flushWrites(otherDb);
    ASSERT_TRUE(runMainUntil([&] {
        quenrak::test::flushWrites(otherDb);
        return mailworld::MailWorld::ValueOf(
                   otherDb, "SELECT f.type FROM Mail m JOIN Folder f ON f.rid = m.folderRID WHERE m.rid = " +
                                std::to_string(moved->rid())) == "12";
    }));
    // The row in the first account's database must be gone, or the same reply would remain there
    // as a second copy.
    EXPECT_EQ(c.w.world.value("SELECT COUNT(*) FROM Mail WHERE rid = " + std::to_string(firstRid)), "0");
}

// Opens one stored mail as a mail sent again and as a draft, then a prepared mail as a forward.
// The three differ in which row they compose in and in which ids they carry over.
TEST_F(ComposeSetupTest, DraftModesKeepTheIdsTheyNeedAndDropTheOthers) {
    auto source = fixtureMail();
    ASSERT_NE(source, nullptr);
    auto sent = source->mutableCopy();
    // All three flags are switched on first, so that finding them off below shows they were
    // cleared and not merely never set.
    sent->setIsReplied(true);
    sent->setIsForwarded(true);
    sent->setAutoQuote(true);
    auto stored = c.withStoredBody(sent, "<p>sent text</p>");

    // Sent again: a new mail that refers to the sent one and carries its
    // body and recipients, with no server identity of its own.
    auto again = c.presenter(zorvel_gen::MailComposer::CreateInstanceForSendAgain(stored, c.w.world.account));
    ASSERT_NE(again, nullptr);
    auto row = again->composingMail();
    EXPECT_EQ(row->itemID(), "");
    // A mail sent again is recorded as a forward of the sent one, with that mail's item id as its
    // reference, while its own item id stays empty.
    EXPECT_EQ(row->referType(), wan::KVMailReferTypeForward);
    EXPECT_EQ(row->referItemID(), source->itemID());
    EXPECT_FALSE(row->isReplied());
    EXPECT_FALSE(row->isForwarded());
    EXPECT_FALSE(row->autoQuote());
    EXPECT_EQ(row->subject(), "Plan");
    EXPECT_EQ(again->bodyContent()->body(), "<p>sent text</p>");
    EXPECT_TRUE(again->bodyContent()->isDraft());
    // All four To entries remain, both spellings of the user's address and the alias among them,
    // where the reply to all removes the user.
    EXPECT_EQ(again->tokens(0).size(), 4u) << "the sent mail's own recipients, unfiltered";
    EXPECT_EQ(again->loadState(), 3);

    // An edited draft keeps the draft's folder, local id and item id.
    auto draft = c.presenter(zorvel_gen::MailComposer::CreateInstanceForUpdateDraft(stored, c.w.world.account));
    ASSERT_NE(draft, nullptr);
    EXPECT_EQ(draft->composingMail()->folderRID(), stored->folderRID());
    EXPECT_EQ(draft->composingMail()->localID(), stored->localID());
    EXPECT_EQ(draft->composingMail()->itemID(), stored->itemID());
    EXPECT_EQ(draft->composingMail()->referType(), wan::KVMailReferTypeReEdit);
    // The draft is edited in a row of its own although it shares the draft's folder and ids, so
    // the compose id must differ from the stored row's rid.
    EXPECT_NE(draft->GetComposeId(), static_cast<int64_t>(stored->rid()));

    // Forwarded as an attachment: the given mail is the composition; the
    // row made at construction is gone.
    auto prepared = c.w.module->createMail(c.w.world.account);
    ASSERT_NE(prepared, nullptr);
    prepared->setSubject("Fwd: attached");
    auto attached = c.presenter(
        zorvel_gen::MailComposer::CreateInstanceForForwardAsAttachment(prepared, c.w.world.account));
    ASSERT_NE(attached, nullptr);
    // Here the compose id equals the prepared row's rid, the opposite of an edited draft: no copy
    // is made.
    EXPECT_EQ(attached->GetComposeId(), static_cast<int64_t>(prepared->rid()));
    EXPECT_EQ(attached->composingMail()->subject(), "Fwd: attached");
    // The row made at construction is dropped in favour of this one, and the count shows that the
    // clean-up did not take the prepared mail with it.
    EXPECT_EQ(c.w.world.value("SELECT COUNT(*) FROM Mail WHERE rid = " + std::to_string(prepared->rid())), "1");
    c.settle();
}

TEST_F(ComposeSetupTest, TheAttachmentListPresenterEndsTheSetUpsLoad) {
    // The default list: the mail's attachment list presenter, reading on its
    // own thread and reporting on "main".
    wan::ComposeAttachmentList::SetMaker(nullptr);
    // The module is registered for the whole process, so one that is already there is kept and not
    // replaced.
    if (!wan::FileModule::GetInstance()) {
        wan::SDKRoot::Process()->Set(std::make_shared<wan::FileModule>(wan::SDKContext::sharedInstance()));
    }
    auto source = fixtureMail();
    ASSERT_NE(source, nullptr);
    auto p = c.presenter(zorvel_gen::MailComposer::CreateInstanceForReplyMail(source, false, true, c.w.world.account));
    ASSERT_NE(p, nullptr);
    ASSERT_NE(p->attachmentsUi(), nullptr);
    // Still 1 here, because the list has not reported yet; its report on "main" is what brings the
    // state to 0 below.
    EXPECT_EQ(p->loadState(), 1);
    auto screen = std::make_shared<RecordingScreen>();
    p->AddInterface(screen);
    // The list reads on another thread, so the test waits for the event itself, which also marks
    // the moment the screen may be filled.
    ASSERT_TRUE(runMainUntil([&] { return screen->count("onLoadSubject Re: Plan") > 0; }));
    EXPECT_EQ(p->loadState(), 0);
    EXPECT_TRUE(p->isSendable());
    // Filling the composition from the source, recipients and attachments included, does not count
    // as a change by the user.
    EXPECT_FALSE(p->HasChanged());
    p->Send(0);
    EXPECT_EQ(screen->count("onComposeComplete"), 1u);
    c.settle();
}

}  // namespace
