// The view of one delivery row: copied name, address and position, live
// type and state, the row's columns for the list, and a Delete that leaves
// everything as it was.
#include <gtest/gtest.h>

#include "src/mail/service/recipient.h"

namespace {

TEST(Recipient, CopiesTheNamesAndFollowsTheRowsState) {
    auto row = std::make_shared<wan::MutableMailReceiver>();
    row->setMailId("m1");
    row->setEmail("b@example.com");
    row->setAlias("Bea");
    row->setPosition(1);
    row->setReceiverType(2);
    row->setDeliverStatus(3);
    auto built = wan::Recipient::RecipientBuilder().build(row, nullptr);
    auto recipient = std::dynamic_pointer_cast<wan::Recipient>(built);
    ASSERT_NE(recipient, nullptr);
    EXPECT_EQ(recipient->name(), "Bea");
    EXPECT_EQ(recipient->email(), "b@example.com");
    EXPECT_EQ(recipient->position(), 1);
    EXPECT_EQ(recipient->type(), 2);
    EXPECT_EQ(recipient->status(), 3);
    EXPECT_TRUE(recipient->isValid());
    EXPECT_EQ(recipient->className(), "Recipient");
    EXPECT_EQ(recipient->valueForKey("mailId").stringValue(), row->valueForKey("mailId").stringValue());

    row->setDeliverStatus(4);
    row->setAlias("Other");
    EXPECT_EQ(recipient->status(), 4);
    EXPECT_EQ(recipient->name(), "Bea");

    recipient->Delete();
    EXPECT_TRUE(recipient->isValid());
    EXPECT_EQ(recipient->email(), "b@example.com");

    EXPECT_EQ(wan::Recipient::RecipientBuilder().build(nullptr, nullptr), nullptr);
    wan::Recipient empty(nullptr);
    EXPECT_FALSE(empty.isValid());
    EXPECT_EQ(empty.type(), 0);
    EXPECT_EQ(empty.status(), 0);
}

}  // namespace
