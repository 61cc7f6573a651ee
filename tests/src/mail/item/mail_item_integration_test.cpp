// The mail item and the conversation over rows of a real user database,
// with the mail module's stand-in recording what reaches it: the getters,
// the batches (one module call per batch, one answer per batch), the delete
// groups, the folders a delete or move needs, the send status restored from
// a row, recall and the calendar invitation.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "calendar.h"
#include "calendar_attendee.h"
#include "calendar_event.h"
#include "src/calendar_min/item/calendar_event_item.h"
#include "src/mail/item/conversation.h"
#include "src/mail/item/mail_item.h"
#include "src/mail/service/batch_action.h"
#include "src/mail/tables/mail_sending_state_cache.h"
#include "src/mail_common/folder/folder_cache.h"
#include "src/mail_common/folder/folder_item.h"
#include "src/skeleton/user/user.h"
#include "src/skeleton/user/user_cache.h"
#include "tests/src/mail/mail_world.h"

namespace {

using mailworld::Answers;
using mailworld::MailWorld;
using mailworld::StandIns;
using quenrak::test::runMainUntil;

class MailItemTest : public ::testing::Test {
protected:
    MailItemTest() {
        user = world.world.root()->userCache()->GetUser(mailworld::kEmail, false);
        module = StandIns::shared().module;
        cache = wan::FolderCache::GetInstance(user);
        // The cache fills in the background. Folder types 5 (trash) and 7 (outbox) must have
        // arrived before a test starts, since folderRid() uses the result without a null check.
        EXPECT_TRUE(runMainUntil([&] { return cache && cache->folderWithType(5) && cache->folderWithType(7); }));
    }

    // The folder type must be in the cache; a missing one would dereference null.
    int64_t folderRid(int32_t type) { return cache->folderWithType(type)->folderRid(); }

    // A stored mail row (its rid is the table's next one).
    std::shared_ptr<wan::Mail> store(const std::function<void(wan::MutableMail&)>& fill) {
        auto row = std::make_shared<wan::MutableMail>(world.database);
        // A default set before fill runs, so a test may put the mail in another folder, as
        // itemIn() does.
        row->setFolderRID(static_cast<uint64_t>(folderRid(0)));
        fill(*row);
        // Waits for the insert, so the row is stored and its rid usable when the function returns.
        world.database->executeReadWriteAndWait(
            [&](const std::shared_ptr<gem::ReadWriteConnection>& c) { EXPECT_TRUE(row->insertObject(c)); });
        return row;
    }
    std::shared_ptr<wan::MailItem> item(const std::function<void(wan::MutableMail&)>& fill) {
        auto row = store(fill);
        auto made = std::make_shared<wan::MailItem>(user, row);
        made->InitWithMail(row);
        return made;
    }
    // An empty itemId stands for a mail that has not been sent. The folder's rid is looked up
    // before the row is built and overrides the default of store().
    std::shared_ptr<wan::MailItem> itemIn(int32_t folderType, const std::string& itemId = "") {
        const auto rid = static_cast<uint64_t>(folderRid(folderType));
        return item([&](wan::MutableMail& m) {
            m.setFolderRID(rid);
            m.setItemID(itemId);
        });
    }
    std::shared_ptr<wan::FolderItem> folderItem(int32_t type) { return cache->folderWithType(type); }

    // Ends an explicit batch as the mail service does, with one callback.
    template <class Row>
    void inBatch(const std::shared_ptr<zorvel_gen::BaseErrorCallback>& callback, const std::function<void()>& body) {
        // From here until End(), actions on items of this row type join the batch instead of
        // running alone. A failed ASSERT in body leaves just that lambda, so End() is still
        // reached and no open batch leaks into the next step.
        auto batch = wan::BatchAction<Row>::Begin();
        auto [success, failure] = wan::CallbackAdapters(callback);
        batch->SetSuccess(success);
        batch->SetFailure(failure);
        body();
        batch->End();
    }
    // Joins the rids of calls with the same operation, so a check does not depend on the order in
    // which the groups were sent. A mail handled twice would show up as a repeated rid.
    std::map<std::string, std::vector<int64_t>> callsByOp() {
        std::map<std::string, std::vector<int64_t>> byOp;
        for (const auto& call : module->calls()) {
            auto& rids = byOp[call.op];
            rids.insert(rids.end(), call.rids.begin(), call.rids.end());
        }
        return byOp;
    }

    // Declared first, so it is built before the members that refer to its user and database, and
    // destroyed after them.
    MailWorld world;
    std::shared_ptr<wan::User> user;
    std::shared_ptr<mailworld::StandInMailModule> module;
    std::shared_ptr<wan::FolderCache> cache;
};

TEST_F(MailItemTest, GettersReadTheRow) {
    // fill sets up the row before it is stored; check then reads the same values through the item.
    struct Case {
        const char* name;
        std::function<void(wan::MutableMail&)> fill;
        std::function<void(wan::MailItem&)> check;
    };
    const std::vector<Case> cases = {
        {"flag out of range is none", [](wan::MutableMail& m) { m.setFlagType(5); },
         [](wan::MailItem& i) { EXPECT_EQ(i.flag(), zorvel_gen::FlagType::None); }},
        {"completed flag", [](wan::MutableMail& m) { m.setFlagType(2); },
         [](wan::MailItem& i) { EXPECT_EQ(i.flag(), zorvel_gen::FlagType::Complete); }},
        {"user tags beside flag and importance",
         [](wan::MutableMail& m) { m.setTags({"1", "11", "u1", "u2"}); },
         [](wan::MailItem& i) {
             // Of the four tags, "1" is the red flag and "11" the importance mark, so only "u1"
             // and "u2" count as the user's own.
             EXPECT_EQ(i.custom_tag_count(), 2);
             EXPECT_TRUE(i.is_important());
             i.set_important(false);
             EXPECT_TRUE(i.is_important());
             EXPECT_EQ(i.tags()->count(), 2);
         }},
        {"mail from", [](wan::MutableMail& m) { m.setMailfrom("list@example.com"); },
         [](wan::MailItem& i) {
             EXPECT_EQ(i.mail_from()->email(), "list@example.com");
             EXPECT_EQ(i.mail_from()->name(), "");
             // Two calls give the same object: it is made once and kept, so a holder can compare
             // pointers.
             EXPECT_EQ(i.mail_from(), i.mail_from());
         }},
        {"recipients, sender and attachments",
         [](wan::MutableMail& m) {
             std::vector<std::shared_ptr<wan::Attendee>> to;
             for (const char* address : {"a@example.com", "b@example.com"}) {
                 auto a = std::make_shared<wan::MutableAttendee>();
                 a->setEmail(address);
                 to.push_back(a);
             }
             m.setToRecipients(to);
             auto sender = std::make_shared<wan::MutableAttendee>();
             sender->setEmail("boss@example.com");
             sender->setName("Boss");
             m.setSender(sender);
             auto file = std::make_shared<wan::MutableAttachment>();
             file->setAttachmentID("att-1");
             m.setAttachList({file});
         },
         [](wan::MailItem& i) {
             ASSERT_EQ(i.to_recipients()->count(), 2);
             EXPECT_EQ(i.to_recipients()->item(1)->email(), "b@example.com");
             EXPECT_EQ(i.to_recipients(), i.to_recipients());
             // A row without cc recipients gives an empty list and not null, so callers can ask
             // for the count directly.
             EXPECT_EQ(i.cc_recipients()->count(), 0);
             EXPECT_EQ(i.sender()->email(), "boss@example.com");
             EXPECT_EQ(i.sender()->name(), "Boss");
             // The row has no From. The getter still gives an object, with an empty address, so it
             // can be used without a null check.
             EXPECT_EQ(i.from()->email(), "");
             ASSERT_EQ(i.attachments()->count(), 1);
             EXPECT_EQ(i.attachments()->item(0)->attachmentId(), "att-1");
             EXPECT_EQ(i.resources()->count(), 0);
         }},
        {"texts and states",
         [](wan::MutableMail& m) {
             m.setItemID("1777");
             m.setSubject("s");
             m.setBrief("b");
             m.setSendDate(99);
             m.setIsReplied(true);
             m.setIsRead(false);
         },
         [](wan::MailItem& i) {
             // The entry id is the local rid written as text; the item id is a separate value
             // taken from the row.
             EXPECT_EQ(i.entry_id(), std::to_string(i.rid()));
             EXPECT_EQ(i.item_id(), "1777");
             EXPECT_EQ(i.subject(), "s");
             EXPECT_EQ(i.brief(), "b");
             EXPECT_EQ(i.send_date(), 99);
             EXPECT_TRUE(i.is_replied());
             EXPECT_FALSE(i.is_forwarded());
             EXPECT_TRUE(i.unread());
             // The same value reached by its key name, as generic code that does not know the type
             // reads it.
             EXPECT_EQ(i.valueForKey("subject").stringValue(), "s");
             EXPECT_EQ(i.className(), "MailItem");
         }},
    };
    for (const auto& c : cases) {
        // Names the case in failure output. An ASSERT that fails in a check returns from that
        // lambda alone, so the later cases still run.
        SCOPED_TRACE(c.name);
        auto made = item(c.fill);
        c.check(*made);
    }
}

TEST_F(MailItemTest, SendStatusIsRestoredOnlyForAnUnsentMailThatFailed) {
    struct Case {
        const char* itemId;
        int32_t code;
        bool restored;
    };
    // Code 500 without an item id is a send that failed, and is restored. Code 0 means there was
    // no error, and "1x" already has an item id, so neither of these gives a status.
    for (const auto& c : {Case{"", 500, true}, Case{"", 0, false}, Case{"1x", 500, false}}) {
        auto made = item([&](wan::MutableMail& m) {
            m.setItemID(c.itemId);
            m.setSendErrorCode(c.code);
            m.setSendErrorMsg("too big");
        });
        auto status = made->send_status();
        // Compares whether a status exists with what the case expects; a status that is missing as
        // expected has no fields to read, so the loop goes on.
        ASSERT_EQ(status != nullptr, c.restored) << c.itemId << " " << c.code;
        if (!status) continue;
        // A step of its own tells a failure read back from the row apart from one that has just
        // happened.
        EXPECT_EQ(status->step(), zorvel_gen::SendingStep::FailedRestored);
        EXPECT_EQ(status->errCode(), 500);
        EXPECT_EQ(status->errMsg(), "too big");
    }
}

TEST_F(MailItemTest, OwnMailsAreRevokableAndShowReadStatesOutsideDraftsAndOutbox) {
    user->SetProfile(nullptr);  // the account's own address counts as the user's
    // Stores a mail in the given folder with the given sender, so each case varies folder, item id
    // and sender independently.
    auto own = [&](int32_t folderType, const std::string& itemId, const std::string& sender) {
        const auto rid = static_cast<uint64_t>(folderRid(folderType));
        return item([&](wan::MutableMail& m) {
            m.setFolderRID(rid);
            m.setItemID(itemId);
            auto attendee = std::make_shared<wan::MutableAttendee>();
            attendee->setEmail(sender);
            m.setSender(attendee);
        });
    };
    struct Case {
        int32_t folder;
        const char* itemId;
        const char* sender;
        bool revokable;
        bool readStatus;
    };
    // Recall depends on the sender and the item id: "1abc" from the user's address can be
    // recalled, also in folders 3 and 7, while "21" and the empty id cannot. Read states depend on
    // the sender and the folder: 4 shows them whatever the item id, 3 and 7 do not.
    const Case cases[] = {
        {4, "1abc", mailworld::kEmail, true, true},     {7, "1abc", mailworld::kEmail, true, false},
        {3, "1abc", mailworld::kEmail, true, false},    {4, "21", mailworld::kEmail, false, true},
        {4, "1abc", "other@example.com", false, false}, {4, "", mailworld::kEmail, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.folder) + " " + c.itemId + " " + c.sender);
        auto made = own(c.folder, c.itemId, c.sender);
        EXPECT_EQ(made->revokable(), c.revokable);
        EXPECT_EQ(made->read_status_valid(), c.readStatus);
        // Stops the test on a missing folder, since the next check dereferences it.
        ASSERT_NE(made->folder(), nullptr);
        EXPECT_EQ(made->folder()->folder_type(), c.folder);
    }
    auto executor = own(4, "1abc", mailworld::kEmail);
    EXPECT_NE(executor->revoke_executor(), nullptr);
    // The executor is made once and kept, so repeated calls reach the same one.
    EXPECT_EQ(executor->revoke_executor(), executor->revoke_executor());
}

TEST_F(MailItemTest, AnInvitationPresetsTheStatedResponseOnTheUsersAttendee) {
    // The response stated beside the event list is 2, while both attendees came as NEEDS-ACTION.
    // The difference shows whose status the item changes.
    const std::string invitation =
        R"({"itemId":"cal-1","method":"REQUEST","eventList":[{"subject":"Review","organizerEmail":"boss@example.com",)"
        R"("attendeeList":[{"address":"boss@example.com","status":"NEEDS-ACTION"},)"
        R"({"address":"mia@example.com","status":"NEEDS-ACTION"}]}],)"
        R"("response_status":2})";
    auto made = item([&](wan::MutableMail& m) {
        m.setBizType(1);
        m.setBizExtension(invitation);
    });
    auto event = std::dynamic_pointer_cast<wan::CalendarEventItem>(made->calendar_event());
    ASSERT_NE(event, nullptr);
    // The same answer has two numberings: the stated 2 reads as 3 in currentResponse() and as 2 in
    // the attendee's status.
    EXPECT_EQ(static_cast<int32_t>(event->currentResponse()), 3);
    std::map<std::string, int32_t> statuses;
    for (const auto& a : event->event()->attendeeList()) statuses[a->email()] = a->status();
    // The organizer keeps 0, the value for NEEDS-ACTION; just the user's own attendee takes the
    // stated 2.
    EXPECT_EQ(statuses, (std::map<std::string, int32_t>{{"boss@example.com", 0}, {"mia@example.com", 2}}));
    // The invitation is parsed once; later calls give the same event item, so a response set on it
    // is not lost.
    EXPECT_EQ(made->calendar_event(), event);

    struct Case {
        const char* name;
        int32_t bizType;
        const char* extension;
    };
    // The first case has a valid invitation text but a bizType of 0, so the type decides before
    // the text is read. The other two have the right type and nothing to show.
    for (const auto& c : {Case{"not an invitation", 0, invitation.c_str()}, Case{"no events", 1, R"({"eventList":[]})"},
                          Case{"not JSON", 1, "{"}}) {
        SCOPED_TRACE(c.name);
        auto none = item([&](wan::MutableMail& m) {
            m.setBizType(c.bizType);
            m.setBizExtension(c.extension);
        });
        EXPECT_EQ(none->calendar_event(), nullptr);
        // A second call must give null again, whether or not the first result was kept.
        EXPECT_EQ(none->calendar_event(), nullptr);
    }
    // Without a stated response the attendees stay as they came.
    auto unstated = item([&](wan::MutableMail& m) {
        m.setBizType(1);
        m.setBizExtension(R"({"eventList":[{"attendeeList":[{"address":"mia@example.com","status":"ACCEPTED"}]}]})");
    });
    auto calendar = std::make_shared<wan::MutableCalendar>();
    std::vector<std::shared_ptr<wan::CalendarEvent>> events;
    // Parsing is called directly to see its result: -1 stands for no stated response, while the
    // events are still filled in.
    EXPECT_EQ(unstated->ParseCalendarInfo(calendar, events), -1);
    ASSERT_EQ(events.size(), 1u);
    // ACCEPTED reads as 1 and stays 1, because with -1 there is nothing to preset.
    EXPECT_EQ(events[0]->attendeeList().at(0)->status(), 1);
}

TEST_F(MailItemTest, AnExplicitBatchOfThreeReadChangesIsOneModuleCall) {
    std::vector<std::shared_ptr<wan::MailItem>> items = {itemIn(0), itemIn(0), itemIn(0)};
    auto answers = std::make_shared<Answers>();
    inBatch<wan::Mail>(answers, [&] {
        for (const auto& i : items) {
            // The item shows its new state inside the batch, before the module has been told.
            i->set_unread(true);
            EXPECT_TRUE(i->unread());
        }
        // Still inside the batch: joining sends nothing, and the one call goes out at End().
        EXPECT_TRUE(module->calls().empty());
    });
    ASSERT_TRUE(runMainUntil([&] { return answers->count() > 0; }));
    // Gives a second answer or a second module call time to arrive, so the exact counts below mean
    // something.
    quenrak::test::drainMain();
    ASSERT_EQ(module->calls().size(), 1u);
    EXPECT_EQ(module->calls()[0].op, "changeReadStatus");
    EXPECT_EQ(module->calls()[0].rows, 3u);
    // The value is the read state, so marking as unread sends 0; marking conversations as read
    // sends 1 in a later test.
    EXPECT_EQ(module->calls()[0].value, 0);
    EXPECT_EQ(answers->codes(), std::vector<int64_t>{0});

    // The first action of a batch stays: a delete joining it deletes nothing.
    inBatch<wan::Mail>(nullptr, [&] {
        items[0]->set_flag(zorvel_gen::FlagType::Red);
        items[1]->Delete(nullptr);
    });
    quenrak::test::drainMain();
    ASSERT_EQ(module->calls().size(), 2u);
    EXPECT_EQ(module->calls()[1].op, "changeFlagStatus");
    // Both items are in the call, also the one that asked for a delete: it joined the batch and
    // shares its action.
    EXPECT_EQ(module->calls()[1].rows, 2u);
    EXPECT_EQ(items[0]->flag(), zorvel_gen::FlagType::Red);
    // The flag is kept as a tag: Red puts "1" into the row's tags.
    EXPECT_EQ(items[0]->row()->tags(), std::set<std::string>{"1"});

    // Alone, an item is a batch of one that runs before the call returns.
    items[2]->set_unread(false);
    EXPECT_EQ(wan::BatchAction<wan::Mail>::Active(), nullptr);
    // Checked without draining the main queue, because the call has been made by the time the
    // setter returns.
    EXPECT_EQ(module->calls().size(), 3u);
}

TEST_F(MailItemTest, ADeleteOverTrashInboxAndOutboxAnswersOnce) {
    // Three folders, three ways to delete: a mail in the trash is deleted for good, one in the
    // inbox is moved, and one in the outbox is removed locally.
    auto trash = itemIn(5, "t");
    auto inbox = itemIn(0, "i");
    auto outbox = itemIn(7);
    auto answers = std::make_shared<Answers>();
    inBatch<wan::Mail>(answers, [&] {
        trash->Delete(nullptr);
        inbox->Delete(nullptr);
        outbox->Delete(nullptr);
        inbox->Delete(nullptr);  // joined twice, deleted once
    });
    ASSERT_TRUE(runMainUntil([&] { return answers->count() > 0; }));
    quenrak::test::drainMain();
    auto byOp = callsByOp();
    // Four deletes make three calls, one per group. The inbox mail joined twice, yet its rid
    // stands once under moveMails.
    EXPECT_EQ(module->calls().size(), 3u);
    EXPECT_EQ(byOp["deleteMails"], std::vector<int64_t>{trash->rid()});
    EXPECT_EQ(byOp["moveMails"], std::vector<int64_t>{inbox->rid()});
    EXPECT_EQ(byOp["localDeleteMails"], std::vector<int64_t>{outbox->rid()});
    EXPECT_EQ(answers->codes(), std::vector<int64_t>{0});
    // The sending state is kept by rid outside the row, so it can still be looked up after the
    // delete and must say Deleted.
    auto status = wan::MailSendingStateCache::InstanceForUser(user)->GetState(outbox->rid());
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->step(), zorvel_gen::SendingStep::Deleted);

    // One failing group: still one answer, with its error.
    module->failCode = 512;
    auto failed = std::make_shared<Answers>();
    inBatch<wan::Mail>(failed, [&] {
        // The test does not keep these items, so the batch itself has to hold what it needs until
        // End().
        itemIn(5, "t2")->Delete(nullptr);
        itemIn(0, "i2")->Delete(nullptr);
    });
    ASSERT_TRUE(runMainUntil([&] { return failed->count() > 0; }));
    quenrak::test::drainMain();
    // The two groups are answered together: a single entry, carrying the error and no extra
    // success.
    EXPECT_EQ(failed->codes(), std::vector<int64_t>{512});

    // An item alone with its own callback.
    module->failCode = 0;
    auto alone = std::make_shared<Answers>();
    itemIn(7)->Delete(alone);
    ASSERT_TRUE(runMainUntil([&] { return alone->count() > 0; }));
    EXPECT_EQ(alone->codes(), std::vector<int64_t>{0});
}

TEST_F(MailItemTest, AnOutboxDeleteThatRollsBackIsAnsweredAsAFailure) {
    module->localDeleteFails = true;
    auto outbox = itemIn(7);
    auto inbox = itemIn(0, "i");
    auto alone = std::make_shared<Answers>();
    // A delete outside an explicit batch runs at once with its own callback, which must hear of
    // the rollback.
    outbox->Delete(alone);
    ASSERT_TRUE(runMainUntil([&] { return alone->count() > 0; }));
    EXPECT_EQ(alone->codes(), std::vector<int64_t>{wan::kMissingLayerCode});

    // In a batch the other groups went through, yet the one answer is the failure.
    auto batch = std::make_shared<Answers>();
    inBatch<wan::Mail>(batch, [&] {
        // The inbox mail goes to another group than the outbox mail, so one group succeeds while
        // the other fails. The order of joining does not let the success answer first.
        inbox->Delete(nullptr);
        outbox->Delete(nullptr);
    });
    ASSERT_TRUE(runMainUntil([&] { return batch->count() > 0; }));
    quenrak::test::drainMain();
    EXPECT_EQ(batch->codes(), std::vector<int64_t>{wan::kMissingLayerCode});
    // The mail is still in the outbox: its sending state is not marked deleted.
    auto status = wan::MailSendingStateCache::InstanceForUser(user)->GetState(outbox->rid());
    // Null is accepted as well, since a mail that was never being sent may have no state at all.
    EXPECT_TRUE(status == nullptr || status->step() != zorvel_gen::SendingStep::Deleted);
}

TEST_F(MailItemTest, DeleteAndMoveFailWithoutTheirFolders) {
    auto inbox = itemIn(0, "i");
    auto moved = std::make_shared<Answers>();
    // A move without a target is answered with an error code through the callback, so the caller
    // is not left waiting.
    inbox->MoveTo(nullptr, moved);
    ASSERT_TRUE(runMainUntil([&] { return moved->count() > 0; }));
    EXPECT_EQ(moved->codes(), std::vector<int64_t>{wan::kMissingLayerCode});

    auto target = std::make_shared<Answers>();
    inbox->MoveTo(folderItem(5), target);
    ASSERT_TRUE(runMainUntil([&] { return target->count() > 0; }));
    EXPECT_EQ(target->codes(), std::vector<int64_t>{0});
    // One rid for two moves: the one without a folder did not reach the module.
    EXPECT_EQ(callsByOp()["moveMails"], std::vector<int64_t>{inbox->rid()});

    // The local outbox gone: nothing can be told apart, nothing is deleted.
    const size_t before = module->calls().size();
    world.exec("DELETE FROM Folder WHERE type = 7");
    // The cache follows the table with a delay. Without this wait the delete could still find the
    // outbox and go through.
    ASSERT_TRUE(runMainUntil([&] { return cache->folderWithType(7) == nullptr; }));
    auto deleted = std::make_shared<Answers>();
    inbox->Delete(deleted);
    ASSERT_TRUE(runMainUntil([&] { return deleted->count() > 0; }));
    EXPECT_EQ(deleted->codes(), std::vector<int64_t>{wan::kMissingLayerCode});
    // The mail lies in the inbox, yet its delete is refused too: the folders are needed before the
    // mails can be sorted into groups.
    EXPECT_EQ(module->calls().size(), before);
}

// ---- conversations

class ConversationTest : public MailItemTest {
protected:
    // Stores a session row and builds the conversation from it. lastMailRid decides which mail
    // first_mail() shows, and the mail count is fixed at 2.
    std::shared_ptr<wan::Conversation> conversation(const std::string& sessionId, bool read,
                                                    const std::set<std::string>& tags, int64_t lastMailRid) {
        auto row = std::make_shared<wan::MutableSession>(world.database);
        row->setSessionID(sessionId);
        row->setIsRead(read);
        row->setTags(tags);
        row->setMailCount(2);
        row->setLastMailRID(lastMailRid);
        // The insert comes first, because the builder reads the row's values and entry_id() later
        // shows its rid.
        world.database->executeReadWriteAndWait(
            [&](const std::shared_ptr<gem::ReadWriteConnection>& c) { EXPECT_TRUE(row->insertObject(c)); });
        // Built as the list does, on a read connection.
        std::shared_ptr<acd::IACDKV> built;
        wan::Conversation::ConversationBuilder builder(user);
        world.database->executeReadAndWait(
            [&](const std::shared_ptr<gem::ReadConnection>& c) { built = builder.build(row, c); });
        // The builder returns a general interface. A result of another type becomes null here,
        // which the tests catch with an assertion.
        return std::dynamic_pointer_cast<wan::Conversation>(built);
    }
};

TEST_F(ConversationTest, GettersReadTheSessionAndTheNewestMail) {
    auto newest = store([](wan::MutableMail& m) { m.setSubject("newest"); });
    auto c = conversation("abc", false, {"1", "11", "u1", "u2"}, static_cast<int64_t>(newest->rid()));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->entry_id(), std::to_string(c->rid()));
    EXPECT_EQ(c->conversation_id(), "abc");
    EXPECT_TRUE(c->is_conversation());
    EXPECT_EQ(c->mail_count(), 2);
    // The same rule as for a single mail: "1" and "11" are flag and importance, which leaves "u1"
    // and "u2".
    EXPECT_EQ(c->custom_tag_count(), 2);
    EXPECT_EQ(c->flag(), zorvel_gen::FlagType::Red);
    EXPECT_TRUE(c->unread());
    ASSERT_NE(c->first_mail(), nullptr);
    // Despite its name, first_mail() gives the newest mail, the one named by lastMailRID.
    EXPECT_EQ(c->first_mail()->subject(), "newest");
    EXPECT_EQ(c->first_mail(), c->first_mail());

    // A newest mail that is gone gives an item over an empty row.
    auto orphan = conversation("orphan", true, {}, 999999);
    ASSERT_NE(orphan->first_mail(), nullptr);
    EXPECT_EQ(orphan->first_mail()->subject(), "");

    // A local flag change shows at once; the tag list made before stays.
    auto tags = c->tags();
    c->set_flag(zorvel_gen::FlagType::None);
    EXPECT_EQ(c->flag(), zorvel_gen::FlagType::None);
    EXPECT_EQ(c->tags(), tags);
    // Drained first, because back() needs at least one recorded call.
    quenrak::test::drainMain();
    EXPECT_EQ(module->calls().back().op, "changeSessionsFlagStatus");
}

TEST_F(ConversationTest, AConversationWhoseNewestMailCannotBeQueriedIsStillBuilt) {
    // Never inserted: the builder works from the row object alone. Its lastMailRID of 1 gives the
    // builder a mail to look up.
    auto row = std::make_shared<wan::MutableSession>(world.database);
    row->setSessionID("unreadable");
    row->setLastMailRID(1);
    std::shared_ptr<acd::IACDKV> built;
    wan::Conversation::ConversationBuilder builder(user);
    world.database->executeReadAndWait([&](const std::shared_ptr<gem::ReadConnection>& c) {
        // A temporary table hides the mail table: the look-up cannot even be
        // prepared.
        ASSERT_EQ(sqlite3_exec(c->handle(), "CREATE TEMP TABLE Mail(x)", nullptr, nullptr, nullptr), SQLITE_OK);
        built = builder.build(row, c);
        // A temporary table lives as long as its connection, so it is dropped here and cannot hide
        // the real table from later reads.
        sqlite3_exec(c->handle(), "DROP TABLE temp.Mail", nullptr, nullptr, nullptr);
    });
    auto c = std::dynamic_pointer_cast<wan::Conversation>(built);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->conversation_id(), "unreadable");
    // The failed look-up ends like a missing mail: first_mail() is an item over an empty row and
    // not null.
    EXPECT_EQ(c->first_mail()->subject(), "");
}

TEST_F(ConversationTest, AnExplicitBatchIsOneModuleCallAnsweredToTheLastCallback) {
    std::vector<std::shared_ptr<wan::Conversation>> cs;
    for (int i = 0; i < 3; ++i) cs.push_back(conversation("s" + std::to_string(i), false, {}, 0));
    std::vector<std::shared_ptr<Answers>> answers(3);
    for (auto& a : answers) a = std::make_shared<Answers>();
    auto batchAnswer = std::make_shared<Answers>();
    inBatch<wan::Session>(batchAnswer, [&] {
        for (int i = 0; i < 3; ++i) {
            // Each call replaces the callback of the batch, also the one given at its start, so
            // just the callback of the third conversation will be answered.
            cs[i]->MarkAsRead(answers[i]);
            EXPECT_FALSE(cs[i]->unread());
        }
        // This null callback does not displace the one set by the third conversation, which is
        // still answered below.
        cs[0]->Delete(nullptr);  // the first action stays
    });
    ASSERT_TRUE(runMainUntil([&] { return answers[2]->count() > 0; }));
    quenrak::test::drainMain();
    ASSERT_EQ(module->calls().size(), 1u);
    EXPECT_EQ(module->calls()[0].op, "changeSessionsReadStatus");
    // Three read changes and the delete that joined make 4 rows: cs[0] stands twice, as repeats
    // are not merged for this action.
    EXPECT_EQ(module->calls()[0].rows, 4u);
    EXPECT_EQ(module->calls()[0].value, 1);
    EXPECT_EQ(answers[0]->count(), 0u);
    EXPECT_EQ(answers[1]->count(), 0u);
    EXPECT_EQ(answers[2]->codes(), std::vector<int64_t>{0});
    // The callback set on the batch was replaced by those given to MarkAsRead, so it hears
    // nothing.
    EXPECT_EQ(batchAnswer->count(), 0u);

    // Delete and move: repeats count once; a move needs its folder.
    inBatch<wan::Session>(nullptr, [&] {
        cs[0]->Delete(nullptr);
        cs[0]->Delete(nullptr);
        cs[1]->Delete(nullptr);
    });
    quenrak::test::drainMain();
    EXPECT_EQ(module->calls().back().op, "deleteSessions");
    // Three deletes over two conversations give 2 rows; here, unlike in the read change above, the
    // repeat is dropped.
    EXPECT_EQ(module->calls().back().rows, 2u);
    auto moved = std::make_shared<Answers>();
    cs[2]->MoveTo(nullptr, moved);
    ASSERT_TRUE(runMainUntil([&] { return moved->count() > 0; }));
    // As with a single mail, a move without a target folder is answered with an error.
    EXPECT_EQ(moved->codes(), std::vector<int64_t>{wan::kMissingLayerCode});
    auto movedToTrash = std::make_shared<Answers>();
    cs[2]->MoveTo(folderItem(5), movedToTrash);
    ASSERT_TRUE(runMainUntil([&] { return movedToTrash->count() > 0; }));
    EXPECT_EQ(module->calls().back().op, "moveSessions");
    // The value of a move is the rid of the target folder, here the trash.
    EXPECT_EQ(module->calls().back().value, folderRid(5));
}

}  // namespace
