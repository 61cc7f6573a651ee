// A mail sent through the service comes back, by the next sync of Sent and
// by its detail, as the rows it was sent from: every column the mail JSON
// carries, with the service's ids, the subject without its tab and the date
// in seconds. Text in the answers is plain UTF-8 or \u escapes (the service
// alternates), and the row ids are above 2^32.
#include <gtest/gtest.h>

#include "attachment.h"
#include "attendee.h"
#include "big_attachment.h"
#include "mail_attendee_relation.h"
#include "mail_body.h"
#include "mail_tag_relation.h"
#include "src/mail/requests/mail_requests.h"
#include "src/mail/task/load_mail_detail_task.h"
#include "tests/src/mail/mail_world.h"

namespace {

using mailworld::kEmail;
using Rows = std::vector<std::vector<std::string>>;

constexpr int64_t kLarge = int64_t{1} << 32;

std::shared_ptr<wan::Attendee> person(const std::string& email, const std::string& name) {
    auto row = std::make_shared<wan::MutableAttendee>();
    row->setEmail(email);
    row->setName(name);
    return row;
}

// Every id counter of the mail tables above 2^32.
void seedRowIds(mailworld::MailWorld& w) {
    const std::string rid = std::to_string(kLarge + 100);
    w.exec(
        "INSERT INTO Mail (rid, itemID, localID, subject, folderRID, isRead, flagType, receipt, shouldDetail, "
        "unReadReceiverCount, totoalReceiverCount) VALUES (" +
        rid + ", 'seed', '', '', 0, 0, 0, '', 0, 0, 0)");
    for (const char* sql :
         {"INSERT INTO MailBody (rid, body, isFullBody, isDelete, deleteReason) VALUES (%s, '', 0, 0, '')",
          "INSERT INTO Attachment (rid, parentRID, parentType) VALUES (%s, 0, 9)",
          "INSERT INTO Attendee (rid, email, positionMask) VALUES (%s, 'seed@x.test', 0)",
          "INSERT INTO MailAttendeeRelation (rid, mailRid, recipientRid, type) VALUES (%s, 0, 0, 0)",
          "INSERT INTO MailTagRelation (rid, tagValue, mailRid) VALUES (%s, 'seed', 0)"}) {
        std::string text = sql;
        text.replace(text.find("%s"), 2, rid);
        w.exec(text);
    }
    auto result = w.database->executeReadWriteAndWait([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
        for (uint32_t classId :
             {wan::Mail::classID(), wan::MailBody::classID(), wan::Attachment::classID(), wan::Attendee::classID(),
              wan::MailAttendeeRelation::classID(), wan::MailTagRelation::classID()}) {
            w.database->loadMaxRIDForClassID(classId, c);
        }
    });
    ASSERT_TRUE(result.committed());
    w.exec("DELETE FROM Mail WHERE itemID = 'seed'");
    w.exec(
        "DELETE FROM MailBody; DELETE FROM Attachment; DELETE FROM Attendee; DELETE FROM MailAttendeeRelation; "
        "DELETE FROM MailTagRelation WHERE tagValue = 'seed'");
}

TEST(MailRoundTrip, ASentMailComesBackByTheSyncOfSentAndByItsDetail) {
    mailworld::MailWorld w;
    seedRowIds(w);

    const std::string subject = "季度报告 📈\tfinal — ok";
    const std::string body = "<p>Grüße, 你好 👋 — <b>naïve</b> café</p>";
    auto mail = std::make_shared<wan::MutableMail>();
    mail->setSubject(subject);
    mail->setSendDate(1700000123);
    mail->setPriority(1);
    mail->setSessionID("session-rt");
    mail->setBrief("简报 ✉");
    mail->setFrom(person(kEmail, "米娅 🌸"));
    mail->setReplyTo(person("reply@x.test", "Répondre à"));
    mail->setToRecipients({person("to@x.test", "张伟 🚀")});
    mail->setCcRecipients({person("cc@x.test", "Ćeća")});
    mail->setBccRecipients({person("bcc@x.test", "Blind 🙈")});
    mail->setTags({"1", "6"});
    auto big = std::make_shared<wan::MutableBigAttachment>();
    big->setName("影片 🎬.mp4");
    big->setSize(kLarge * 7 + 5);
    big->setBigAttachmentID("disk-77");
    big->setDownloadUrl("https://files.example/77");
    mail->setBigAttachList({big});

    std::vector<std::shared_ptr<wan::Attachment>> attachments;
    for (int k = 0; k < 2; ++k) {
        auto a = std::make_shared<wan::MutableAttachment>();
        a->setFileNameInServer(k == 0 ? "报告 📄.pdf" : "plain.txt");
        a->setByteLength(kLarge * (k + 2) + k);
        a->setLocalID("local-" + std::to_string(k));
        attachments.push_back(a);
    }
    auto resource = std::make_shared<wan::MutableAttachment>();
    resource->setIsInline(true);
    resource->setFileNameInServer("图 🖼.png");
    resource->setByteLength(kLarge + 9);
    resource->setContentID("cid-1");
    resource->setTempLocationAtServer("tmp/res-1");
    attachments.push_back(resource);
    auto mailBody = std::make_shared<wan::MutableMailBody>();
    mailBody->setBody(body);

    auto request = std::make_shared<wan::ApiSendMailRequest>(
        std::make_shared<wan::MailSyncEntity>(mail, mailBody, attachments, false, false));
    std::atomic<int> answered{0};
    std::string itemId;
    request->onSuccess = [&](const std::shared_ptr<wan::ApiBaseResponse>& response) {
        auto sent = std::dynamic_pointer_cast<wan::ApiSendMailResponse>(response);
        if (sent && sent->result) itemId = sent->result->itemId;
        answered = 200;
    };
    request->onFailure = [&](const std::shared_ptr<wan::ApiBaseResponse>& r) { answered = r ? r->resultCode : -1; };
    wan::RPCClientFactory::sharedInstance()->get_client(kEmail)->send(request, nullptr);
    ASSERT_TRUE(mailworld::runMainUntil([&] { return answered.load() != 0; }));
    ASSERT_EQ(answered.load(), 200);
    // Above 2^53: a double would not hold it.
    EXPECT_EQ(itemId, std::to_string(mailworld::testservice::MailboxStore::kFirstMailId));

    const std::string ofMail = " WHERE mailRid = (SELECT rid FROM Mail WHERE itemID = '" + itemId + "')";
    auto check = [&](bool withBody) {
        auto stored = w.mail(itemId);
        ASSERT_NE(stored, nullptr);
        EXPECT_GT(stored->rid(), static_cast<uint64_t>(kLarge));
        EXPECT_EQ(stored->subject(), "季度报告 📈final — ok");
        EXPECT_EQ(stored->sendDate(), 1700000123);
        EXPECT_EQ(stored->priority(), 1);
        EXPECT_EQ(stored->sessionID(), "session-rt");
        EXPECT_EQ(w.value("SELECT brief FROM Mail WHERE itemID = '" + itemId + "'"), "简报 ✉");
        EXPECT_EQ(w.value("SELECT type FROM Folder WHERE rid = " + std::to_string(stored->folderRID())), "4");
        ASSERT_EQ(stored->bigAttachList().size(), 1u);
        EXPECT_EQ(stored->bigAttachList()[0]->name(), "影片 🎬.mp4");
        EXPECT_EQ(stored->bigAttachList()[0]->size(), kLarge * 7 + 5);
        EXPECT_EQ(stored->bigAttachList()[0]->bigAttachmentID(), "disk-77");
        EXPECT_EQ(stored->bigAttachList()[0]->downloadUrl(), "https://files.example/77");
        EXPECT_TRUE(stored->hasBigAttachment());
        EXPECT_TRUE(stored->hasAttachment());

        EXPECT_EQ(w.rows("SELECT type, email, name FROM MailAttendeeRelation" + ofMail + " ORDER BY type"),
                  (Rows{{"0", kEmail, "米娅 🌸"},
                        {"1", kEmail, "米娅 🌸"},
                        {"2", "reply@x.test", "Répondre à"},
                        {"3", "to@x.test", "张伟 🚀"},
                        {"4", "cc@x.test", "Ćeća"},
                        {"5", "bcc@x.test", "Blind 🙈"}}));
        EXPECT_EQ(w.rows("SELECT email, name FROM Attendee ORDER BY email"), (Rows{{"bcc@x.test", "Blind 🙈"},
                                                                                   {"cc@x.test", "Ćeća"},
                                                                                   {kEmail, "米娅 🌸"},
                                                                                   {"reply@x.test", "Répondre à"},
                                                                                   {"to@x.test", "张伟 🚀"}}));
        EXPECT_EQ(w.rows("SELECT COUNT(*) FROM Attendee WHERE rid <= " + std::to_string(kLarge)), (Rows{{"0"}}));
        EXPECT_EQ(w.rows("SELECT tagValue FROM MailTagRelation" + ofMail + " ORDER BY tagValue"), (Rows{{"1"}, {"6"}}));
        const std::string ofAttachments =
            " FROM Attachment WHERE parentType = 0 AND parentRID = " + std::to_string(stored->rid());
        EXPECT_EQ(w.rows("SELECT fileNameInServer, byteLength, isInline, contentID" + ofAttachments +
                         " ORDER BY isInline, fileNameInServer"),
                  (Rows{{"plain.txt", std::to_string(kLarge * 3 + 1), "0", ""},
                        {"报告 📄.pdf", std::to_string(kLarge * 2), "0", ""},
                        {"图 🖼.png", std::to_string(kLarge + 9), "1", "cid-1"}}));
        // A temp location names an upload, which the service turns into the
        // sent attachment's content: no answer carries it back.
        EXPECT_EQ(w.value("SELECT COUNT(*)" + ofAttachments + " AND IFNULL(tempLocationAtServer, '') != ''"), "0");
        // The service's ids, each given.
        EXPECT_EQ(w.value("SELECT COUNT(*)" + ofAttachments + " AND attachmentID != ''"), "3");
        EXPECT_EQ(w.value("SELECT COUNT(*)" + ofAttachments + " AND rid > " + std::to_string(kLarge)), "3");
        if (withBody) {
            EXPECT_EQ(w.value("SELECT body FROM MailBody WHERE rid = " + std::to_string(stored->rid())), body);
        }
    };

    auto synced = w.sync("3");
    ASSERT_TRUE(synced.ok) << synced.message;
    EXPECT_EQ(synced.created, std::vector<std::string>{itemId});
    {
        SCOPED_TRACE("after the sync of Sent");
        check(false);
    }

    auto detail = std::make_shared<wan::LoadMailDetailTask>(itemId, "", wan::SDKContext::sharedInstance(), w.account,
                                                            zorvel_gen::BizConfig{});
    auto outcome = w.run(detail);
    ASSERT_TRUE(outcome.ok) << outcome.code << " " << outcome.message;
    {
        SCOPED_TRACE("after the detail");
        check(true);
    }
    EXPECT_EQ(w.value("SELECT COUNT(*) FROM Mail WHERE itemID = '" + itemId + "'"), "1");
}

}  // namespace
