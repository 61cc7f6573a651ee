// The bytes the mail tables store: the message of the Mail table, what each
// list column holds, and the messages of big attachments and failed recall
// entries, each checked against bytes written by hand.
#include <google/protobuf/descriptor.h>

#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Mail.pb.h"
#include "src/mail/tables/mail_conversions.h"
#include "tests/src/mail/mail_test_support.h"

namespace {

using google::protobuf::FieldDescriptor;
using mailtest::hex;
using mailtest::MailDatabase;

std::shared_ptr<wan::Attendee> mailWireAttendee(const std::string& name, const std::string& email) {
    auto row = std::make_shared<wan::MutableAttendee>();
    row->setName(name);
    row->setEmail(email);
    return row;
}

std::string blobOf(MailDatabase& db, const std::string& column, uint64_t rid) {
    return db.blob("SELECT \"" + column + "\" FROM Mail WHERE rid = " + std::to_string(rid));
}

TEST(MailWire, TheMessageMirrorsTheColumns) {
    const auto* message = wan::MailMessage::descriptor();
    ASSERT_EQ(message->field_count(), 63);
    const auto& columns = wan::Mail::columnDefinitions();
    std::set<std::string> wrapped;
    for (int i = 0; i < message->field_count(); ++i) {
        const FieldDescriptor* field = message->field(i);
        EXPECT_EQ(field->number(), i + 1);
        EXPECT_EQ(field->name(), columns[static_cast<size_t>(i) + 1].name);
        if (field->message_type() && field->message_type()->file()->name() == "google/protobuf/wrappers.proto") {
            wrapped.insert(field->name());
        }
    }
    EXPECT_EQ(wrapped, (std::set<std::string>{"localID", "sendErrorCode", "sendErrorMsg", "hasBigAttachment",
                                              "isDelete", "deleteReason", "timingSend", "receipt", "extData",
                                              "uid"}));
    EXPECT_EQ(message->FindFieldByName("uid")->message_type()->full_name(), "google.protobuf.Int64Value");
    EXPECT_EQ(message->FindFieldByName("isDelete")->message_type()->full_name(), "google.protobuf.BoolValue");
    EXPECT_EQ(message->FindFieldByName("subject")->type(), FieldDescriptor::TYPE_BYTES);
    EXPECT_EQ(message->FindFieldByName("folderRID")->type(), FieldDescriptor::TYPE_UINT64);
    EXPECT_EQ(message->FindFieldByName("generatedCalendarRID")->type(), FieldDescriptor::TYPE_INT64);
    EXPECT_TRUE(message->FindFieldByName("tags")->is_repeated());
    EXPECT_EQ(message->FindFieldByName("bigAttachList")->message_type()->full_name(), "wan.BigAttachmentMessage");

    const auto* file = message->file();
    EXPECT_EQ(file->name(), "Mail.proto");
    EXPECT_EQ(file->package(), "wan");
    ASSERT_EQ(file->dependency_count(), 4);
    EXPECT_EQ(file->dependency(0)->name(), "google/protobuf/wrappers.proto");
    EXPECT_EQ(file->dependency(1)->name(), "Attachment.proto");
    EXPECT_EQ(file->dependency(2)->name(), "Attendee.proto");
    EXPECT_EQ(file->dependency(3)->name(), "BigAttachment.proto");
}

TEST(MailWire, EachBlobHoldsOnlyItsOwnField) {
    MailDatabase db;
    auto mail = std::make_shared<wan::MutableMail>(db.context);
    auto ana = mailWireAttendee("Ana", "ana@example.com");
    mail->setSender(ana);
    mail->setFrom(ana);
    mail->setReplyTo(ana);
    for (auto setter : {&wan::MutableMail::setToRecipients, &wan::MutableMail::setCcRecipients,
                        &wan::MutableMail::setBccRecipients, &wan::MutableMail::setReplyTos,
                        &wan::MutableMail::setAtRecipients}) {
        (mail.get()->*setter)({ana});
    }
    auto attachment = std::make_shared<wan::MutableAttachment>();
    attachment->setAttachmentID("a1");
    mail->setAttachList({attachment});
    mail->setResourceList({attachment});
    auto big = std::make_shared<wan::MutableBigAttachment>();
    big->setName("big.zip");
    mail->setBigAttachList({big});
    mail->setTags({"t"});
    mail->setLocalTags({"l"});
    mail->setMoxbines({"m"});
    db.write([&](const auto& c) { ASSERT_TRUE(mail->insertObject(c)); });

    int blobs = 0;
    for (const auto& column : wan::Mail::columnDefinitions()) {
        if (column.type != "BLOB") continue;
        ++blobs;
        wan::MailMessage message;
        ASSERT_TRUE(message.ParseFromString(blobOf(db, column.name, mail->rid()))) << column.name;
        std::vector<const FieldDescriptor*> present;
        message.GetReflection()->ListFields(message, &present);
        ASSERT_EQ(present.size(), 1u) << column.name;
        EXPECT_EQ(present[0]->name(), column.name);
    }
    EXPECT_EQ(blobs, 14);
}

// Field 25 (toRecipients) is tag CA 01; an element is its length and the
// attendee's fields: name (0A) and email (12).
TEST(MailWire, AListKeepsANullEntryAsAnEmptyElement) {
    MailDatabase db;
    auto mail = std::make_shared<wan::MutableMail>(db.context);
    mail->setToRecipients({mailWireAttendee("A", "a@x"), nullptr, mailWireAttendee("B", "")});
    db.write([&](const auto& c) { ASSERT_TRUE(mail->insertObject(c)); });
    EXPECT_EQ(hex(blobOf(db, "toRecipients", mail->rid())),
              "CA 01 08 0A 01 41 12 03 61 40 78 "
              "CA 01 00 "
              "CA 01 03 0A 01 42");

    std::shared_ptr<wan::Mail> read;
    db.read([&](const auto& c) { read = wan::Mail::objectWithRID(mail->rid(), c); });
    ASSERT_TRUE(read);
    ASSERT_EQ(read->toRecipients().size(), 3u);
    ASSERT_TRUE(read->toRecipients()[0]);
    EXPECT_EQ(read->toRecipients()[0]->email(), "a@x");
    EXPECT_EQ(read->toRecipients()[1], nullptr);
    ASSERT_TRUE(read->toRecipients()[2]);
    EXPECT_EQ(read->toRecipients()[2]->name(), "B");
}

TEST(MailWire, AnEmptySenderIsAnEmptyBlobAndEmptyAttendeesReadAsNone) {
    MailDatabase db;
    auto mail = std::make_shared<wan::MutableMail>(db.context);
    mail->setFrom(mailWireAttendee("", ""));  // every value empty or 0
    mail->setCcRecipients({mailWireAttendee("", ""), mailWireAttendee("C", "")});
    db.write([&](const auto& c) { ASSERT_TRUE(mail->insertObject(c)); });

    EXPECT_EQ(db.value("SELECT typeof(sender) || length(sender) FROM Mail"), "blob0");
    EXPECT_EQ(db.value("SELECT length(tags) || '|' || length(toRecipients) FROM Mail"), "0|0");
    EXPECT_EQ(hex(blobOf(db, "ccRecipients", mail->rid())), "D2 01 00 D2 01 03 0A 01 43");

    // NULL, as in a row written before the column was added.
    db.exec("UPDATE Mail SET replyTo = NULL, bccRecipients = NULL, moxbines = NULL");
    std::shared_ptr<wan::Mail> read;
    db.read([&](const auto& c) { read = wan::Mail::objectWithRID(mail->rid(), c); });
    ASSERT_TRUE(read);
    EXPECT_EQ(read->sender(), nullptr);
    EXPECT_EQ(read->from(), nullptr);
    EXPECT_EQ(read->replyTo(), nullptr);
    EXPECT_TRUE(read->bccRecipients().empty());
    EXPECT_TRUE(read->moxbines().empty());
    EXPECT_TRUE(read->tags().empty());
    ASSERT_EQ(read->ccRecipients().size(), 2u);
    EXPECT_EQ(read->ccRecipients()[0], nullptr);
    EXPECT_EQ(read->ccRecipients()[1]->name(), "C");
}

TEST(MailWire, ADamagedListKeepsTheElementsBeforeTheDamage) {
    MailDatabase db;
    auto mail = std::make_shared<wan::MutableMail>(db.context);
    db.write([&](const auto& c) { ASSERT_TRUE(mail->insertObject(c)); });
    // One whole element, then a second whose length runs past the end.
    db.exec("UPDATE Mail SET toRecipients = X'CA01030A0141CA01090A01' WHERE rid = " + std::to_string(mail->rid()));
    std::shared_ptr<wan::Mail> read;
    db.read([&](const auto& c) { read = wan::Mail::objectWithRID(mail->rid(), c); });
    ASSERT_TRUE(read);
    ASSERT_GE(read->toRecipients().size(), 1u);
    EXPECT_EQ(read->toRecipients()[0]->name(), "A");
}

TEST(MailWire, BigAttachmentWrappersArePresentForZero) {
    wan::MutableBigAttachment big;
    big.setName("n");
    // 12 00: parentType's wrapper, empty for 0; 2A 00: openFileRid's.
    EXPECT_EQ(hex(big.toMessageBytes()), "12 00 2A 00 32 01 6E");
    big.setParentType(1);
    big.setOpenFileRid(300);
    big.setSize(5);
    EXPECT_EQ(hex(big.toMessageBytes()), "12 02 08 01 2A 03 08 AC 02 32 01 6E 40 05");

    // Without the wrappers both read 0.
    auto read = wan::BigAttachment::fromMessageBytes(std::string("\x32\x01\x6E", 3));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->parentType(), 0);
    EXPECT_EQ(read->openFileRid(), 0);
    EXPECT_EQ(read->name(), "n");
    EXPECT_EQ(read->rid(), 0u);

    const auto* file = wan::BigAttachmentMessage::descriptor()->file();
    EXPECT_EQ(file->name(), "BigAttachment.proto");
    ASSERT_EQ(file->dependency_count(), 1);
    EXPECT_EQ(file->dependency(0)->name(), "google/protobuf/wrappers.proto");
}

TEST(MailWire, FailedRevokeInfoOfZerosIsNoBytes) {
    wan::MutableFailedRevokeInfo entry;
    entry.setStatus(0);
    entry.setDisplayName("");
    EXPECT_EQ(entry.toMessageBytes(), "");
    entry.setStatus(3);
    entry.setDisplayEmail("e");
    EXPECT_EQ(hex(entry.toMessageBytes()), "1A 01 65 28 03");
    auto read = wan::FailedRevokeInfo::fromMessageBytes(entry.toMessageBytes());
    ASSERT_TRUE(read);
    EXPECT_EQ(read->status(), 3);
    EXPECT_EQ(read->displayEmail(), "e");
    EXPECT_EQ(read->rid(), 0u);

    const auto* descriptor = wan::FailedRevokeInfoMessage::descriptor();
    EXPECT_EQ(descriptor->field_count(), 5);
    EXPECT_EQ(descriptor->file()->name(), "FailedRevokeInfo.proto");
    ASSERT_EQ(descriptor->file()->dependency_count(), 1);
    EXPECT_EQ(descriptor->file()->dependency(0)->name(), "google/protobuf/wrappers.proto");
}

// The shared conversions keep positions and treat an element of no bytes
// as no row, as the list columns do.
TEST(MailWire, SharedConversionsKeepPositions) {
    EXPECT_TRUE(wan::makeInt32Value(0).IsInitialized());
    EXPECT_EQ(hex(wan::makeBoolValue(false).SerializeAsString()), "");
    EXPECT_EQ(wan::makeInt64Value(-1).value(), -1);
    EXPECT_EQ(wan::makeAttendeeMessage(nullptr), nullptr);
    ASSERT_TRUE(wan::makeAttendeeMessage(mailWireAttendee("A", "")));

    wan::MailMessage message;
    wan::fillAttendeeMessages(message.mutable_torecipients(), {mailWireAttendee("A", ""), nullptr, mailWireAttendee("", "")});
    ASSERT_EQ(message.torecipients_size(), 3);
    auto back = wan::AttendeesFromMessages(message.torecipients());
    ASSERT_EQ(back.size(), 3u);
    EXPECT_EQ(back[0]->name(), "A");
    EXPECT_EQ(back[1], nullptr);
    EXPECT_EQ(back[2], nullptr);

    auto big = std::make_shared<wan::MutableBigAttachment>();
    wan::fillBigAttachmentMessages(message.mutable_bigattachlist(), {nullptr, big});
    auto bigBack = wan::BigAttachmentsFromMessages(message.bigattachlist());
    ASSERT_EQ(bigBack.size(), 2u);
    EXPECT_EQ(bigBack[0], nullptr);
    // Its wrappers are always written, so even an all-zero big attachment
    // is a row.
    ASSERT_TRUE(bigBack[1]);

    auto json = wan::BigAttachmentsToJson({big, nullptr});
    ASSERT_EQ(json.array_items().size(), 2u);
    EXPECT_TRUE(json[1].is_null());
    auto fromJson = wan::BigAttachmentsFromJson(json);
    ASSERT_EQ(fromJson.size(), 2u);
    EXPECT_EQ(fromJson[1], nullptr);
    EXPECT_TRUE(wan::AttachmentsFromJson(json11::Json("not an array")).empty());
    EXPECT_EQ(wan::JsonStringOrDefault(json11::Json(), "fallback"), "fallback");
    EXPECT_EQ(wan::JsonStringOrDefault(json11::Json(5), "fallback"), "");
    EXPECT_EQ(wan::JsonStringOrDefault(json11::Json("x"), "fallback"), "x");
}

}  // namespace
