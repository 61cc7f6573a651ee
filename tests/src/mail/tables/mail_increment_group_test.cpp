// Mail rows written by a sync pass travel to the increment consumers as the
// generic rows of an increment group; a consumer reads them back as
// `wan::Mail`, whatever row class the writer used, and sees what the
// database holds.
#include <gtest/gtest.h>

#include "platform/linux/main_loop.h"
#include "src/mail_common/sync/increment_producer.h"
#include "tests/src/mail/mail_test_support.h"

namespace {

struct Seen {
    uint64_t rid = 0;
    std::string subject;
    std::string subjectByKey;
    bool isRead = false;
    bool isReadByKey = false;
};

class MailConsumer final : public wan::IncrementConsumer {
public:
    void OnIncrement(const std::shared_ptr<const wan::IncrementDataGroup>& group) override {
        auto read = [](const std::vector<wan::IncrementDataGroup::Row>& rows, std::vector<Seen>& into) {
            for (const auto& row : rows) {
                auto mail = std::dynamic_pointer_cast<wan::Mail>(row);
                ASSERT_TRUE(mail) << "a row of a mail group is not a wan::Mail";
                into.push_back({mail->rid(), mail->subject(), mail->valueForKey("subject").stringValue(),
                                mail->isRead(), mail->valueForKey("isRead").boolValue()});
            }
        };
        read(group->created, created);
        read(group->modified, modified);
        read(group->deleted, deleted);
        groups++;
    }
    std::vector<Seen> created, modified, deleted;
    int groups = 0;
};

TEST(MailIncrementGroup, WrittenMutableRowsReadBackAsMailWithTheStoredValues) {
    mailtest::MailDatabase db;
    std::shared_ptr<wan::Mail> kept;
    std::shared_ptr<wan::Mail> doomed;
    db.write([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
        for (const char* subject : {"kept", "doomed"}) {
            auto row = std::make_shared<wan::MutableMail>(db.context);
            row->setSubject(subject);
            ASSERT_TRUE(row->insertObject(c));
            (std::string(subject) == "kept" ? kept : doomed) = row;
        }
    });

    // One pass: a new mail, an update of a stored one (only isRead changes)
    // and a delete, all as the entities leave them after their writes.
    auto group = std::make_shared<wan::IncrementDataGroup>("ana@example.com", "mail", wan::IncrementDataGroup::kNormal);
    db.write([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
        auto fresh = std::make_shared<wan::MutableMail>(db.context);
        fresh->setSubject("new");
        fresh->setIsRead(true);
        ASSERT_TRUE(fresh->insertObject(c));
        group->AddCreated(fresh);

        auto stored = wan::Mail::objectWithRID(kept->rid(), c);
        ASSERT_TRUE(stored);
        auto changed = stored->mutableCopy();
        changed->setIsRead(true);
        ASSERT_TRUE(changed->updateObject(c));
        group->AddModified(changed);

        auto gone = wan::Mail::objectWithRID(doomed->rid(), c);
        ASSERT_TRUE(gone && gone->deleteObject(c));
        group->AddDeleted(gone);
    });

    wan::IncrementProducer producer;
    auto consumer = std::make_shared<MailConsumer>();
    producer.AddConsumer(consumer, "mail", nullptr);
    producer.PublishIncrement(group);
    zorvel::platform::MainLoop::instance()->runUntilIdle();

    ASSERT_EQ(consumer->groups, 1);
    ASSERT_EQ(consumer->created.size(), 1u);
    ASSERT_EQ(consumer->modified.size(), 1u);
    ASSERT_EQ(consumer->deleted.size(), 1u);

    const auto& created = consumer->created[0];
    EXPECT_NE(created.rid, 0u);
    EXPECT_EQ(created.subject, "new");
    EXPECT_EQ(created.subjectByKey, "new");
    EXPECT_TRUE(created.isRead);
    EXPECT_TRUE(created.isReadByKey);

    // The getters show the updated column next to the untouched one; a
    // writable row answers keys from the values it was read with, not from
    // its changes, the update included.
    const auto& modified = consumer->modified[0];
    EXPECT_EQ(modified.rid, kept->rid());
    EXPECT_EQ(modified.subject, "kept");
    EXPECT_EQ(modified.subjectByKey, "kept");
    EXPECT_TRUE(modified.isRead);
    EXPECT_FALSE(modified.isReadByKey);

    EXPECT_EQ(consumer->deleted[0].rid, doomed->rid());
    EXPECT_EQ(consumer->deleted[0].subjectByKey, "doomed");

    // What the consumer saw is what the database holds.
    EXPECT_EQ(db.value("SELECT isRead FROM Mail WHERE rid = " + std::to_string(kept->rid())), "1");
    EXPECT_EQ(db.value("SELECT subject FROM Mail WHERE rid = " + std::to_string(created.rid)), "new");
    EXPECT_EQ(db.value("SELECT COUNT(*) FROM Mail WHERE rid = " + std::to_string(doomed->rid())), "0");
}

}  // namespace
