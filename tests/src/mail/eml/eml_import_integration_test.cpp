// Opening EML messages as temporary mails against the local test service:
// a file from disk (uploaded, then previewed), attachments of stored mails
// (found again by mail and attachment id), and imports that must fail.
#include <gtest/gtest.h>

#include "attachment.h"
#include "attendee.h"
#include "driver/error/error.h"
#include "tests/service/auth_support.h"
#include "tests/service/fault_script.h"
#include "tests/src/mail/eml/eml_world.h"

namespace {

using emlworld::EmlWorld;
using emlworld::json;
namespace testservice = quenrak::testservice;

// The stored row, read back from the database.
std::shared_ptr<wan::Mail> stored(EmlWorld& eml, const std::shared_ptr<wan::Mail>& mail) {
    // Filled inside the lambda. executeReadAndWait returns after the lambda has run, so the
    // capture by reference holds and the result is ready on return.
    std::shared_ptr<wan::Mail> row;
    eml.world.database->executeReadAndWait([&](const std::shared_ptr<gem::ReadConnection>& c) {
        row = wan::Mail::objectWithRID(mail->rid(), c);
    });
    return row;
}

// Keeps the order of the list, so comparing with an expected vector checks the order of the
// attachments as well as their names.
std::vector<std::string> names(const std::vector<std::shared_ptr<wan::Attachment>>& rows) {
    std::vector<std::string> out;
    for (const auto& row : rows) out.push_back(row->fileNameInServer());
    return out;
}

// Name and address stay paired and in list order, so swapped recipients or a name put on the wrong
// address fail the comparison.
std::vector<std::pair<std::string, std::string>> people(const std::vector<std::shared_ptr<wan::Attendee>>& list) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& attendee : list) out.emplace_back(attendee->name(), attendee->email());
    return out;
}

TEST(EmlImport, AFixtureFileIsStoredAsATemporaryMailInUtf8) {
    EmlWorld eml;
    const auto answer = eml.importFile(emlworld::fixture("quarterly_report.eml"));
    ASSERT_TRUE(answer->ok) << answer->code << " " << answer->message;
    // Both callbacks add to calls, and mailOperation flushes the writes and drains the main queue
    // before it returns. A second answer queued by then would make this 2.
    EXPECT_EQ(answer->calls, 1);
    ASSERT_NE(answer->mail, nullptr);

    // Uploaded as the part "attachment", then previewed by its upload location.
    const auto uploads = eml.requestsTo("v1/attachment");
    ASSERT_EQ(uploads.size(), 1u);
    // Points into uploads, a local copy that lives to the end of the test. Form fields have no
    // file name and are passed over.
    const testservice::RecordedPart* file = nullptr;
    for (const auto& part : uploads[0].parts) {
        if (!part.filename.empty()) file = &part;
    }
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->name, "attachment");
    // Compared byte for byte with a binary read of the fixture, so the message must go up exactly
    // as it lies on disk.
    EXPECT_EQ(file->bytes, emlworld::readFile(emlworld::fixture("quarterly_report.eml")));
    const auto previews = eml.requestsTo("v2/cj/MMS2/MailPreview");
    ASSERT_EQ(previews.size(), 1u);
    // The whole data object is compared, so an additional key fails too. TempUrl ties the preview
    // to the upload made just before it.
    EXPECT_EQ(testservice::auth_support::dataObject(previews[0]),
              (json{{"Attachment", json::array({{{"TempUrl", "tmp/upload-1"}, {"Name", "quarterly_report.eml"}}})},
                    {"user", {{"mimeType", "quenrak_mt_mail"}}}}));

    // Read again from the database, so the checks below cover what was written and not just the
    // object handed to the callback.
    const auto mail = stored(eml, answer->mail);
    ASSERT_NE(mail, nullptr);
    // The value 5 marks a temporary mail: temporaryMails() counts by it. A file import has an
    // empty bizKey, while an attachment import stores a key made of its mail and attachment ids.
    EXPECT_EQ(mail->bizType(), 5);
    EXPECT_EQ(mail->bizKey(), "");
    EXPECT_EQ(mail->subject(), "季度报告 第三季度");
    EXPECT_EQ(mail->sendDate(), 1700000000);
    EXPECT_EQ(mail->messageID(), "<fixture-1@example.cn>");
    EXPECT_EQ(mail->priority(), 1);
    EXPECT_TRUE(mail->isRead());
    EXPECT_FALSE(mail->localID().empty());
    ASSERT_NE(mail->from(), nullptr);
    EXPECT_EQ(mail->from()->name(), "张三");
    EXPECT_EQ(mail->from()->email(), "zhang.san@example.cn");
    // No Sender header: the sender is the From address.
    ASSERT_NE(mail->sender(), nullptr);
    EXPECT_EQ(mail->sender()->email(), "zhang.san@example.cn");
    EXPECT_EQ(people(mail->toRecipients()),
              (std::vector<std::pair<std::string, std::string>>{{"李四", "li.si@example.cn"}, {"Mia", "mia@example.com"}}));
    EXPECT_EQ(people(mail->ccRecipients()),
              (std::vector<std::pair<std::string, std::string>>{{"Ünal Öz", "uenal@example.de"}}));

    // 0 goes with the HTML body of this fixture. A preview whose HTML is empty gives 1 and the
    // plain text, as a later test shows.
    EXPECT_EQ(mail->contentType(), 0);
    // The text lies in its own table and is reached through mailBodyRID. The search asks just for
    // this paragraph, and a failure prints the body that was found.
    const std::string body =
        eml.world.value("SELECT body FROM MailBody WHERE rid = " + std::to_string(mail->mailBodyRID()));
    EXPECT_NE(body.find("<p>您好，请见附件。</p>"), std::string::npos) << body;

    EXPECT_TRUE(mail->hasAttachment());
    // The inline logo is missing here on purpose: it belongs to resourceList, checked next.
    EXPECT_EQ(names(mail->attachList()), (std::vector<std::string>{"季度报告.pdf", "notes.txt"}));
    ASSERT_EQ(mail->resourceList().size(), 1u);
    EXPECT_EQ(mail->resourceList()[0]->contentID(), "logo@example.cn");
    EXPECT_TRUE(mail->resourceList()[0]->isInline());
    // The rows are in the table, under the mail: attachments in the
    // message's order, then the resources.
    EXPECT_EQ(eml.world.rows("SELECT fileNameInServer, isInline FROM Attachment WHERE parentType = 0 AND parentRID = " +
                             std::to_string(mail->rid()) + " ORDER BY rid"),
              (std::vector<std::vector<std::string>>{{"季度报告.pdf", "0"}, {"notes.txt", "0"}, {"logo.png", "1"}}));
}

TEST(EmlImport, AnAttachmentIsPreviewedOncePerMailAndAttachmentId) {
    EmlWorld eml;
    const std::string bytes = emlworld::readFile(emlworld::fixture("quarterly_report.eml"));
    // Both mails carry the same bytes under the same attachment id "1", so the mail id is all that
    // tells the two attachments apart.
    const std::string first = eml.fileMailWithEml("first", "1", bytes);
    const std::string second = eml.fileMailWithEml("second", "1", bytes);

    const auto a = eml.importAttachment(first, "1");
    // The first import has flushed its writes before it returned, so this one can find the stored
    // row. Started side by side, both could miss it and ask the service.
    const auto again = eml.importAttachment(first, "1");
    ASSERT_TRUE(a->ok && again->ok);
    // Two successful answers from one preview request: the second came from the stored mail, which
    // is why the rid below is the same.
    EXPECT_EQ(eml.requestsTo("v2/cj/MMS2/MailPreview").size(), 1u);
    EXPECT_EQ(again->mail->rid(), a->mail->rid());

    // The same attachment id of another mail is another file.
    const auto other = eml.importAttachment(second, "1");
    ASSERT_TRUE(other->ok);
    EXPECT_NE(other->mail->rid(), a->mail->rid());
    const auto previews = eml.requestsTo("v2/cj/MMS2/MailPreview");
    ASSERT_EQ(previews.size(), 2u);
    // An attachment is named by its id and the mail that holds it. There is no TempUrl, since
    // nothing is uploaded for it.
    EXPECT_EQ(testservice::auth_support::dataObject(previews[1])->at("Attachment")[0],
              (json{{"AttachmentId", "1"}, {"OriginalItemId", second}, {"OriginalMimeType", "quenrak_mt_mail"},
                    {"Name", "message.eml"}}));
    // The stored key joins both ids; with the attachment id alone, the second mail would have been
    // answered with the first mail's row.
    EXPECT_EQ(stored(eml, other->mail)->bizKey(), wan::ImportEMLTask::AttachmentKey(second, "1"));
    // Three imports, two rows: the repeated one added nothing.
    EXPECT_EQ(eml.temporaryMails(), 2u);
}

TEST(EmlImport, AnEmptyAttachmentIdNeverFindsAFileImport) {
    EmlWorld eml;
    // Leaves a temporary mail with an empty bizKey in the table and accounts for the first of the
    // two preview requests counted below.
    ASSERT_TRUE(eml.importFile(emlworld::fixture("quarterly_report.eml"))->ok);
    // The file import's empty key must not answer for this attachment: the
    // service is asked (and knows no such attachment).
    const auto answer = eml.importAttachment("m1", "");
    EXPECT_FALSE(answer->ok);
    EXPECT_EQ(answer->calls, 1);
    // One request for the file and one for the attachment. Had the look-up matched the file's row,
    // the count would have stayed at 1.
    EXPECT_EQ(eml.requestsTo("v2/cj/MMS2/MailPreview").size(), 2u);
    EXPECT_EQ(eml.temporaryMails(), 1u);
}

TEST(EmlImport, ImportsThatCannotGiveAMailFailOnceAndStoreNothing) {
    EmlWorld eml;
    // The block below closes its stream at the brace, so the text is on disk before the import
    // reads the file.
    const std::string broken = eml.world.world.folder.file("broken.eml");
    { std::ofstream(broken) << "this is no message at all\n"; }
    // One failing import: previewFault is scripted on the service when set, otherwise the service
    // answers by itself. The last field is the code the failure callback must get.
    struct Case {
        const char* what;
        std::string path;
        std::optional<testservice::FaultScript> previewFault;
        int64_t code;
    };
    // Codes for service refusals are built through wan::Error from the service's own result code,
    // so the table follows the mapping in error_code(). The scripted fault comes last because the
    // loop does not clear it.
    const Case cases[] = {
        {"missing file", eml.world.world.folder.file("absent.eml"), std::nullopt, wan::ImportEMLTask::kFileMissingCode},
        {"broken eml", broken, std::nullopt, wan::Error(1601, "", true).error_code()},
        {"refused preview", emlworld::fixture("quarterly_report.eml"), testservice::faults::resultCode(1701, "busy"),
         wan::Error(1701, "busy", true).error_code()},
    };
    for (const auto& c : cases) {
        if (c.previewFault) eml.world.world.service.script("api", "v2/cj/MMS2/MailPreview", *c.previewFault);
        const auto answer = eml.importFile(c.path);
        EXPECT_FALSE(answer->ok) << c.what;
        EXPECT_EQ(answer->calls, 1) << c.what;
        EXPECT_EQ(answer->code, c.code) << c.what;
        // The cases share one database, so this also shows that the earlier cases left nothing
        // behind.
        EXPECT_EQ(eml.temporaryMails(), 0u) << c.what;
    }
}

TEST(EmlImport, AMailWhoseRowsCannotBeCommittedIsNotReported) {
    EmlWorld eml;
    // The trigger refuses just rows of bizType 5. In SQLite, ABORT undoes the refused statement
    // alone; rows written earlier in the transaction go when it is rolled back, which the two
    // counts at the end look for.
    eml.world.exec("CREATE TRIGGER refuse_temporary BEFORE INSERT ON Mail WHEN NEW.bizType = 5 "
                   "BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    const auto answer = eml.importFile(emlworld::fixture("quarterly_report.eml"));
    EXPECT_FALSE(answer->ok);
    EXPECT_EQ(answer->calls, 1);
    // The preview itself succeeded, so the failure carries the import's own code for a mail that
    // could not be stored.
    EXPECT_EQ(answer->code, wan::ImportEMLTask::kNotStoredCode);
    // The transaction took the body and attachment rows with it.
    EXPECT_EQ(eml.world.value("SELECT COUNT(*) FROM MailBody"), "0");
    EXPECT_EQ(eml.world.value("SELECT COUNT(*) FROM Attachment WHERE parentType = 0"), "0");
}

TEST(EmlImport, AnAnswerWithoutAMailGivesAMailOfDefaults) {
    EmlWorld eml;
    // The service reports success with an empty object, so there is no "mail" key to read.
    eml.world.world.service.script("api", "v2/cj/MMS2/MailPreview",
                                   testservice::faults::answer(testservice::Reply::success(json::object())));
    const auto answer = eml.importFile(emlworld::fixture("quarterly_report.eml"));
    ASSERT_TRUE(answer->ok);
    ASSERT_NE(answer->mail, nullptr);
    const auto mail = stored(eml, answer->mail);
    EXPECT_EQ(mail->subject(), "");
    // Without an HTML body the content type is 1, the same as for plain text.
    EXPECT_EQ(mail->contentType(), 1);
    EXPECT_FALSE(mail->hasAttachment());
    EXPECT_EQ(mail->bizType(), 5);
}

TEST(EmlImport, PreviewValuesAreReadByTheirTypes) {
    EmlWorld eml;
    // A tabbed subject, a number for the message id and the date, a null
    // sender, an empty HTML body, and an attachment entry without an id.
    const json mail = {{"subject", "a\tb\t"},
                       {"messageId", 42},
                       {"date", 1700000000},
                       {"from", json::array({{{"address", "x@example.com"}, {"alias", "X"}}})},
                       {"sender", nullptr},
                       {"bodyAndAttach",
                        {{"bodyHtml", ""},
                         {"bodyPlain", "plain text"},
                         {"attachmentList", json::array({{{"name", "no id"}}, {{"id", "a2"}, {"name", "kept.pdf"}}})},
                         {"resourceList", json::array({{{"id", "r1"}, {"name", "r.png"}, {"contentId", "c1"}}})}}}};
    eml.world.world.service.script("api", "v2/cj/MMS2/MailPreview",
                                   testservice::faults::answer(testservice::Reply::success({{"mail", mail}})));
    const auto answer = eml.importFile(emlworld::fixture("quarterly_report.eml"));
    ASSERT_TRUE(answer->ok);
    const auto row = stored(eml, answer->mail);
    // Tabs are dropped and not turned into spaces: "a\tb\t" becomes "ab".
    EXPECT_EQ(row->subject(), "ab");
    // A value of another JSON type is not converted: the number 42 gives an empty message id
    // instead of "42", and the numeric date gives 0.
    EXPECT_EQ(row->messageID(), "");
    EXPECT_EQ(row->sendDate(), 0);
    // A null sender counts as a missing one, so the From address takes its place.
    EXPECT_EQ(row->sender()->email(), "x@example.com");
    // An empty bodyHtml counts as no HTML: the plain text is stored and the type is 1.
    EXPECT_EQ(row->contentType(), 1);
    EXPECT_EQ(eml.world.value("SELECT body FROM MailBody WHERE rid = " + std::to_string(row->mailBodyRID())),
              "plain text");
    // The entry without an id has no row; the others keep their order.
    EXPECT_EQ(names(row->attachList()), (std::vector<std::string>{"kept.pdf"}));
    EXPECT_EQ(row->resourceList().size(), 1u);
    EXPECT_TRUE(row->hasAttachment());
}

}  // namespace
