/*
 * Checks that the helpers which append single protobuf fields to a string produce the same bytes
 * as serialising a whole MailMessage, and that lists of such fields come back intact from the Mail
 * table. Both tests run over kLengths, so that the length prefix takes one, two and three bytes.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gem/message_field_bytes.h"
#include "gem_test_support.h"
#include "mail.h"

namespace {

// Lengths around each step of the length's varint (one byte up to 127, two
// up to 16383, three beyond).
const std::vector<size_t> kLengths = {0, 1, 127, 128, 16383, 16384, 300000};

TEST(MessageFieldBytes, AppendedFieldsAreWhatTheMessageSerialisesTo) {
    for (size_t length : kLengths) {
        const std::string text(length, 'x');
        gemtest::AttendeeMessage attendee;
        attendee.set_name(text);
        gemtest::AttendeeMessage empty;

        // A list of records with an empty one between, and a list of texts.
        gemtest::MailMessage wanted;
        *wanted.add_torecipients() = attendee;
        // An added but unset record still goes on the wire as a key and a zero length; dropping it
        // would shorten the list.
        wanted.add_torecipients();
        *wanted.add_torecipients() = attendee;
        std::string records;
        gem::appendMessageField(records, 13, attendee);
        gem::appendEmptyField(records, 13);
        gem::appendMessageField(records, 13, attendee);
        EXPECT_EQ(records, wanted.SerializeAsString()) << "records of " << length;

        gemtest::MailMessage tags;
        tags.add_tags(text);
        tags.add_tags("");
        std::string texts;
        // Field 16 needs a two-byte key (16 * 8 + 2 = 130, above 127), while field 13 fits in one
        // (13 * 8 + 2 = 106), so both key sizes are covered.
        gem::appendBytesField(texts, 16, text);
        gem::appendBytesField(texts, 16, "");
        EXPECT_EQ(texts, tags.SerializeAsString()) << "texts of " << length;

        std::string none;
        // A message with nothing set must give the same bytes as the explicit empty field.
        gem::appendMessageField(none, 13, empty);
        std::string alsoNone;
        gem::appendEmptyField(alsoNone, 13);
        EXPECT_EQ(none, alsoNone);
    }
}

TEST(MessageFieldBytes, LongListsSurviveTheTable) {
    gemtest::TestDatabase db;
    gemtest::Mail::registerClass(db.context);
    db.context->setLatestVersion(1);
    db.context->setMinimumVersion(1);
    ASSERT_TRUE(db.context
                    ->setupWithTableMigrationCB([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
                        gemtest::Mail::setupTable(db.context, c);
                    })
                    .committed());
    for (size_t length : kLengths) {
        auto mail = std::make_shared<gemtest::MutableMail>(db.context);
        gemtest::AttendeeMessage to;
        to.set_email(std::string(length, 'e'));
        // The empty attendee sits in the middle, so losing it would show both in the count and in
        // the position of the last one.
        mail->setToRecipients({to, gemtest::AttendeeMessage(), to});
        mail->setTags({std::string(length, 't'), ""});
        db.context->executeReadWriteAndWait([&](const auto& c) { ASSERT_TRUE(mail->insertObject(c)); });
        db.drainNotices();
        db.drainReaders();
        auto read = gemtest::Mail::objectWithRID(mail->rid(), db.context);
        ASSERT_TRUE(read) << length;
        ASSERT_EQ(read->toRecipients().size(), 3u) << length;
        EXPECT_EQ(read->toRecipients()[2].email().size(), length);
        EXPECT_EQ(read->toRecipients()[1].ByteSizeLong(), 0u);
        // Tags form a set, so at length 0 the two empty texts collapse into one on both sides of
        // the comparison.
        EXPECT_EQ(read->tags(), (std::set<std::string>{"", std::string(length, 't')})) << length;
    }
}

}  // namespace
