// The live list of a sent mail's recipients in one delivery state, as the
// recipient-status view shows the readers: it holds only that mail's rows in
// that state and follows a later update.
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "acd/filter_sort_sql_model.h"
#include "platform/linux/main_loop.h"
#include "tests/src/mail/mail_test_support.h"

namespace {

using mailtest::MailDatabase;
using ReceiverList = acd::FilterSortSQLModel<wan::MailReceiver, wan::MailReceiver>;

std::set<std::string> shownEmails(const acd::Model& model) {
    std::set<std::string> out;
    for (uint32_t s = 0; s < model.numberOfSections(); ++s) {
        for (uint32_t r = 0; r < model.numberOfRowsInSection(s); ++r) {
            out.insert(model.objectAtACDIP(makeACDIP(s, r)).valueForKey("email").stringValue());
        }
    }
    return out;
}

// Waits, without sleeping, until every change notice has been delivered,
// the list's read connection has run its jobs and "main" has run what they
// posted.
void quiesce(MailDatabase& db, const std::shared_ptr<gem::ReadConnection>& readConnection) {
    auto loop = zorvel::platform::MainLoop::instance();
    for (;;) {
        db.context->database()->writeQueue()->DispatchSync([] {});
        db.context->database()->changeQueue()->DispatchSync([] {});
        readConnection->queue()->DispatchSync([] {});
        if (loop->runUntilIdle() == 0) {
            readConnection->queue()->DispatchSync([] {});
            if (loop->runUntilIdle() == 0) return;
        }
    }
}

std::shared_ptr<wan::MutableMailReceiver> receiver(MailDatabase& db, const std::string& mailId,
                                                   const std::string& email, int32_t state) {
    auto row = std::make_shared<wan::MutableMailReceiver>(db.context);
    row->setMailId(mailId);
    row->setEmail(email);
    row->setReceiverType(3);
    row->setDeliverStatus(state);
    return row;
}

TEST(MailReceiverLiveList, ShowsTheReadersOfOneMailAndFollowsUpdates) {
    MailDatabase db;
    auto unread = receiver(db, "m1", "b@example.com", 3);
    db.write([&](const auto& c) {
        ASSERT_TRUE(receiver(db, "m1", "a@example.com", 4)->insertObject(c));
        ASSERT_TRUE(unread->insertObject(c));
        ASSERT_TRUE(receiver(db, "m1", "c@example.com", 2)->insertObject(c));
        ASSERT_TRUE(receiver(db, "m2", "d@example.com", 4)->insertObject(c));
    });

    auto list = std::make_shared<ReceiverList>();
    ASSERT_TRUE(list->setup(
        db.context, "mailId = ? and deliverStatus = ?", "", "", 100,
        [](const std::shared_ptr<gem::SQLQuery>& q) {
            q->bind(std::string("m1"));
            q->bind(int32_t{4});
        },
        nullptr, false, nullptr, acd::ACDVariant(), true));
    quiesce(db, list->engine()->readConnection());
    EXPECT_EQ(shownEmails(*list), (std::set<std::string>{"a@example.com"}));

    // The refresh moves the unread recipient to read.
    unread->setDeliverStatus(4);
    db.write([&](const auto& c) { ASSERT_TRUE(unread->updateObject(c)); });
    quiesce(db, list->engine()->readConnection());
    EXPECT_EQ(shownEmails(*list), (std::set<std::string>{"a@example.com", "b@example.com"}));

    // Another mail's reader never enters.
    db.write([&](const auto& c) { ASSERT_TRUE(receiver(db, "m2", "e@example.com", 4)->insertObject(c)); });
    quiesce(db, list->engine()->readConnection());
    EXPECT_EQ(shownEmails(*list), (std::set<std::string>{"a@example.com", "b@example.com"}));
}

}  // namespace
