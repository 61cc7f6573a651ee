// A mail row read from the database decodes its lists on the first call of
// their getters. Rows are handed to other threads, so several threads may
// make that first call on the same row at once, and copy the row while it
// decodes: each list is decoded once, every thread sees that one result
// whole, and copies see the same values.
#include <latch>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/src/mail/mail_test_support.h"

namespace {

using mailtest::MailDatabase;

std::shared_ptr<wan::Attendee> attendee(int i) {
    auto row = std::make_shared<wan::MutableAttendee>();
    row->setName("Person " + std::to_string(i));
    row->setEmail("person" + std::to_string(i) + "@example.com");
    return row;
}

// What one thread saw of one row.
struct Seen {
    const void* toList = nullptr;       // the list object the getter answered
    const void* firstTo = nullptr;      // its first element
    const void* sender = nullptr;
    const void* firstAttach = nullptr;
    std::string fromCopy;               // the whole row as a copy answers it
    size_t tags = 0;
};

TEST(MailLazyListsConcurrency, ThreadsMeetingOnTheFirstReadShareOneDecode) {
    MailDatabase db;
    constexpr int kMails = 40;
    db.write([&](const auto& c) {
        for (int i = 0; i < kMails; ++i) {
            wan::MutableMail mail(db.context);
            mail.setSubject("mail " + std::to_string(i));
            mail.setSender(attendee(i));
            mail.setToRecipients({attendee(i + 1), nullptr, attendee(i + 2)});
            mail.setCcRecipients({attendee(i + 3)});
            auto file = std::make_shared<wan::MutableAttachment>();
            file->setAttachmentID("att-" + std::to_string(i));
            mail.setAttachList({file});
            mail.setTags({"work", "t" + std::to_string(i)});
            ASSERT_TRUE(mail.insertObject(c));
        }
    });

    std::vector<std::shared_ptr<wan::Mail>> rows;
    db.read([&](const auto& c) {
        auto query = gem::SQLQuery::prepare(c, "SELECT * FROM Mail ORDER BY rid", false);
        while (query->next()) rows.push_back(wan::Mail::objectFromQuery(query, 0, false));
    });
    ASSERT_EQ(rows.size(), static_cast<size_t>(kMails));

    constexpr int kThreads = 4;
    std::vector<std::vector<Seen>> seen(kThreads, std::vector<Seen>(kMails));
    for (int m = 0; m < kMails; ++m) {
        std::latch start(kThreads);
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&, t, m] {
                const auto& row = rows[static_cast<size_t>(m)];
                Seen& mine = seen[static_cast<size_t>(t)][static_cast<size_t>(m)];
                start.arrive_and_wait();
                // Half the threads first write a copy of the row, whose new
                // stored values copy the shared ones while the others decode.
                std::shared_ptr<wan::MutableMail> copy;
                if (t % 2 == 0) {
                    copy = row->mutableCopy();
                    copy->setSubject(row->subject());
                    db.write([&](const auto& c) { EXPECT_TRUE(copy->updateObject(c)); });
                }
                mine.toList = &row->toRecipients();
                mine.firstTo = row->toRecipients().front().get();
                mine.sender = row->sender().get();
                mine.firstAttach = row->attachList().front().get();
                mine.tags = row->tags().size();
                if (!copy) copy = row->mutableCopy();
                mine.fromCopy = copy->toMessageBytes();
            });
        }
        for (auto& thread : threads) thread.join();
    }

    for (int m = 0; m < kMails; ++m) {
        const auto& row = rows[static_cast<size_t>(m)];
        const std::string whole = row->toMessageBytes();
        ASSERT_EQ(row->toRecipients().size(), 3u);
        EXPECT_EQ(row->toRecipients()[1], nullptr) << "a null entry keeps its place";
        EXPECT_EQ(row->toRecipients()[2]->email(), "person" + std::to_string(m + 2) + "@example.com");
        for (int t = 0; t < kThreads; ++t) {
            const Seen& s = seen[static_cast<size_t>(t)][static_cast<size_t>(m)];
            EXPECT_EQ(s.toList, &row->toRecipients()) << "mail " << m << ", thread " << t;
            EXPECT_EQ(s.firstTo, row->toRecipients().front().get()) << "mail " << m << ", thread " << t;
            EXPECT_EQ(s.sender, row->sender().get()) << "mail " << m << ", thread " << t;
            EXPECT_EQ(s.firstAttach, row->attachList().front().get()) << "mail " << m << ", thread " << t;
            EXPECT_EQ(s.tags, 2u);
            EXPECT_EQ(s.fromCopy, whole) << "mail " << m << ", thread " << t;
        }
    }
}

}  // namespace
