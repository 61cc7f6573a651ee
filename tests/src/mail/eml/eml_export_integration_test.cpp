// Exporting stored mails as EML files and keeping temporary EML copies for
// forwarding, against the local test service; an exported file imported
// again gives the mail back.
#include <filesystem>

#include <gtest/gtest.h>

#include "attachment.h"
#include "attendee.h"
#include "tests/service/auth_support.h"
#include "tests/service/fault_script.h"
#include "tests/src/mail/eml/eml_world.h"
#include "tests/src/mail_common/progress_recorder.h"

namespace {

using emlworld::EmlWorld;
using emlworld::json;
using quenrak::test::runMainUntil;
namespace fs = std::filesystem;

using Progress = quenrak::test::RecordingProgress;

// GoogleTest builds a new fixture, and so a new EmlWorld, for each test, so a scripted fault or a
// deleted folder in one test doesn't reach the next. The helpers cover the two ends:
// fileMeetingMail puts a mail on the test service, and exportMail asks the client to fetch it as a
// file.
class EmlExport : public ::testing::Test {
protected:
    // A mail with CJK text, emoji and an attachment large enough to arrive in pieces.
    std::string fileMeetingMail() {
        // The service counts time in milliseconds, while the stored mail has seconds:
        // 1700000000000 here is read back as sendDate 1700000000.
        json mail = mailworld::serverMail("会议纪要 🎉 第二季", "wang.wu@example.cn", 1700000000000);
        mail["from"] = {{"address", "wang.wu@example.cn"}, {"alias", "王五"}};
        mail["bodyHTML"] = "<p>你好 👋 世界</p>";
        // The id "1" and the size must agree with the attach call below, which supplies the
        // content separately from this listing.
        mail["attachList"] = json::array({{{"id", "1"}, {"name", "议程 📎.bin"}, {"size", kAttachmentBytes}}});
        const std::string id = eml.world.file("1", mail);
        std::string bytes(kAttachmentBytes, '\0');
        // The values run 0, 7, 14 up to 245 at i = 35, then wrap to 1 at i = 36. As 7 and 251
        // share no factor, the pattern repeats only every 251 bytes, so a piece lost or misplaced
        // by any other distance changes the content.
        for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 % 251);
        eml.world.state([&](quenrak::testservice::StateData& d) { d.eml.attach(mailworld::kEmail, id, "1", bytes); });
        return id;
    }

    // Exports to its single answer; answers the failure code, 0 on success.
    int64_t exportMail(const std::string& directory, const std::string& name, const std::string& itemId,
                       const std::shared_ptr<zorvel_gen::ProgressCallback>& progress) {
        // Both callbacks raise this counter, and the failure path does so only after setting the
        // code, so once the wait below sees a call the code is ready to read.
        std::atomic<int> calls{0};
        int64_t code = 0;
        eml.service->ExportMailAsEml(
            directory, name, itemId, [&] { calls++; },
            [&](const wan::ErrorPtr& error) {
                // A failure without an error object becomes -1, so it can't be mistaken for the 0
                // of a success.
                code = error ? error->error_code() : -1;
                calls++;
            },
            progress);
        // EXPECT rather than ASSERT, because GoogleTest's ASSERT macros return without a value and
        // this method returns one.
        EXPECT_TRUE(runMainUntil([&] { return calls > 0; }));
        // Work still queued on the main thread runs before the count is checked, so a second
        // answer would show up as 2.
        quenrak::test::drainMain();
        EXPECT_EQ(calls, 1);
        return code;
    }

    static constexpr size_t kAttachmentBytes = 200000;
    EmlWorld eml;
};

TEST_F(EmlExport, AMailExportedIntoAMissingFolderArrivesAsTheServiceSentItAndImportsBack) {
    const std::string id = fileMeetingMail();
    const std::string directory = eml.world.world.folder.file("exports/2023/q4");
    auto progress = std::make_shared<Progress>();
    ASSERT_EQ(exportMail(directory, "meeting.eml", id, progress), 0);

    // Read before the second export below, which would add another request to the same path.
    const auto downloads = eml.requestsTo("v1/mail/eml");
    ASSERT_EQ(downloads.size(), 1u);
    EXPECT_EQ(quenrak::testservice::auth_support::dataObject(downloads[0]), (json{{"itemId", id}}));
    const std::string file = emlworld::readFile(directory + "/meeting.eml");
    // Comparing with the recorded reply shows that the pieces were written completely and in
    // order, whatever the EML looks like inside.
    EXPECT_EQ(file, downloads[0].replyBody);
    EXPECT_GT(file.size(), kAttachmentBytes);

    // Progress only rises and ends at the whole file.
    const auto reports = progress->all();
    // Needed before back() below, which is undefined on an empty list.
    ASSERT_FALSE(reports.empty());
    // Equal neighbours are allowed; only a falling count fails.
    for (size_t i = 1; i < reports.size(); ++i) EXPECT_GE(reports[i].first, reports[i - 1].first);
    EXPECT_EQ(reports.back().first, static_cast<int64_t>(file.size()));

    // The service writes the same bytes every time.
    ASSERT_EQ(exportMail(directory, "again.eml", id, nullptr), 0);
    EXPECT_EQ(emlworld::readFile(directory + "/again.eml"), file);

    const auto imported = eml.importFile(directory + "/meeting.eml");
    ASSERT_TRUE(imported->ok) << imported->code << " " << imported->message;
    const auto& mail = imported->mail;
    EXPECT_EQ(mail->subject(), "会议纪要 🎉 第二季");
    EXPECT_EQ(mail->from()->name(), "王五");
    EXPECT_EQ(mail->from()->email(), "wang.wu@example.cn");
    ASSERT_EQ(mail->toRecipients().size(), 1u);
    EXPECT_EQ(mail->toRecipients()[0]->email(), "mia@example.com");
    EXPECT_EQ(mail->sendDate(), 1700000000);
    EXPECT_EQ(eml.world.value("SELECT body FROM MailBody WHERE rid = " + std::to_string(mail->mailBodyRID())),
              "<p>你好 👋 世界</p>");
    ASSERT_EQ(mail->attachList().size(), 1u);
    EXPECT_EQ(mail->attachList()[0]->fileNameInServer(), "议程 📎.bin");
    // The length is that of the decoded attachment, 200000, not of its longer encoded form in the
    // EML.
    EXPECT_EQ(mail->attachList()[0]->byteLength(), static_cast<int64_t>(kAttachmentBytes));
}

TEST_F(EmlExport, AFileNameFromOutsideStaysInsideTheDirectory) {
    const std::string id = fileMeetingMail();
    const std::string directory = eml.world.world.folder.file("exports/inner");
    // Three of these names end in x.eml, and ".." has no file name at all. Each export must still
    // get a file of its own, as the count of 4 below would drop if one overwrote another.
    for (const char* name : {"../x.eml", "/etc/x.eml", "..", "a/../../x.eml"}) {
        ASSERT_EQ(exportMail(directory, name, id, nullptr), 0) << name;
    }
    // From exports/inner, both "../x.eml" and "a/../../x.eml" would resolve to this path if they
    // were joined unchanged.
    EXPECT_FALSE(fs::exists(eml.world.world.folder.file("exports/x.eml")));
    EXPECT_FALSE(fs::exists(eml.world.world.folder.file("x.eml")));
    size_t files = 0;
    for (const auto& entry : fs::directory_iterator(directory)) {
        // The iterator doesn't descend, so a subfolder such as "a" made from a name would appear
        // here as an entry and fail.
        EXPECT_TRUE(entry.is_regular_file()) << entry.path();
        ++files;
    }
    EXPECT_EQ(files, 4u);

    // Names at and past the file system's limit of 255 bytes (CJK names of
    // 85 characters and more) export into the directory under a name that
    // fits it.
    std::string atLimit;
    // Each character takes 3 bytes in UTF-8: 83 * 3 + 4 for the ending gives 253, just under the
    // limit.
    for (int i = 0; i < 83; ++i) atLimit += "\xe6\x96\x87";
    atLimit += ".eml";  // 253 bytes
    std::string pastLimit;
    // 120 * 3 + 4 gives 364 bytes, so this name can't be kept whole. The 251 letters used below
    // reach exactly 255 with their ending.
    for (int i = 0; i < 120; ++i) pastLimit += "\xe6\x8a\xa5";
    pastLimit += ".eml";
    const std::string longDirectory = eml.world.world.folder.file("exports/long");
    for (const std::string& name : {atLimit, std::string(251, 'n') + ".eml", pastLimit}) {
        ASSERT_EQ(exportMail(longDirectory, name, id, nullptr), 0) << name.size();
    }
    size_t longFiles = 0;
    for (const auto& entry : fs::directory_iterator(longDirectory)) {
        EXPECT_TRUE(entry.is_regular_file()) << entry.path();
        EXPECT_LE(entry.path().filename().string().size(), 255u);
        ++longFiles;
    }
    EXPECT_EQ(longFiles, 3u);
    // A name that already fits must be kept unchanged, not shortened along with the long one.
    EXPECT_TRUE(fs::exists(longDirectory + "/" + atLimit));
}

TEST_F(EmlExport, AnUnknownMailFailsAndLeavesNoFile) {
    const std::string directory = eml.world.world.folder.file("exports/none");
    // The service's 404 reaches the caller as the error code.
    EXPECT_EQ(exportMail(directory, "gone.eml", "no-such-mail", std::make_shared<Progress>()), 404);
    EXPECT_FALSE(fs::exists(directory + "/gone.eml"));
}

TEST_F(EmlExport, ACancelledExportAnswersOnceAndLeavesNoFile) {
    const std::string id = fileMeetingMail();
    const std::string directory = eml.world.world.folder.file("exports/cancelled");
    // Scripted before the export starts, so that the request is held open and the cancel falls in
    // the middle of it.
    eml.world.world.service.script("api", "v1/mail/eml", quenrak::testservice::faults::stall());
    std::atomic<int> successes{0};
    std::atomic<int> failures{0};
    auto handle = eml.service->ExportMailAsEml(
        directory, "late.eml", id, [&] { successes++; }, [&](const wan::ErrorPtr&) { failures++; }, nullptr);
    ASSERT_NE(handle, nullptr);
    // Cancelling before the request has arrived would test a different case, an export that never
    // started its download.
    ASSERT_TRUE(runMainUntil([&] { return eml.requestsTo("v1/mail/eml").size() == 1; }));
    handle->cancel();
    EXPECT_TRUE(handle->isCancel());
    // The result is ignored because the counts below decide.
    runMainUntil([&] { return successes + failures > 0; });
    // Only now may the held request go on; draining afterwards gives a late reply the chance to
    // cause a second answer or a file, which the checks below would catch.
    eml.world.world.service.releaseStalled();
    quenrak::test::drainMain();
    EXPECT_EQ(successes, 0);
    EXPECT_EQ(failures, 1);
    EXPECT_FALSE(fs::exists(directory + "/late.eml"));
}

TEST_F(EmlExport, ForwardingKeepsATemporaryEmlAndStoresAMailCarryingIt) {
    const std::string id = fileMeetingMail();
    const auto answer = eml.mailOperation(
        [&](auto success, auto failure) { eml.service->ForwardAsEml(id, success, failure); });
    ASSERT_TRUE(answer->ok) << answer->code << " " << answer->message;
    ASSERT_NE(answer->mail, nullptr);
    // The attachment is named after the mail's subject plus ".eml", and its length exceeds 200000
    // because the EML wraps the whole original, attachment included.
    EXPECT_EQ(eml.world.rows("SELECT fileNameInServer, tempLocationAtServer, byteLength > 200000 FROM Attachment "
                             "WHERE parentType = 0 AND parentRID = " +
                             std::to_string(answer->mail->rid())),
              (std::vector<std::vector<std::string>>{{"会议纪要 🎉 第二季.eml", "tmp/upload-1", "1"}}));
    // A mail being composed, read, of priority 3, from the account itself.
    EXPECT_EQ(eml.world.rows("SELECT f.type, m.isRead, m.priority, m.hasAttachment, m.referType, m.localID != '' "
                             "FROM Mail m JOIN Folder f ON f.rid = m.folderRID WHERE m.rid = " +
                             std::to_string(answer->mail->rid())),
              (std::vector<std::vector<std::string>>{{"9", "1", "3", "1", "0", "1"}}));
    // Loaded again by row id, so the checks see what was stored and not just the object handed to
    // the callback.
    auto stored = wan::Mail::objectWithRID(answer->mail->rid(), eml.world.database);
    ASSERT_NE(stored, nullptr);
    // Both must be the account's own address, not that of wang.wu, who wrote the forwarded mail.
    for (const auto& who : {stored->sender(), stored->from()}) {
        ASSERT_NE(who, nullptr);
        EXPECT_EQ(who->email(), mailworld::kEmail);
        EXPECT_EQ(who->name(), eml.world.account->nickname());
    }

    // Without a composing folder the mail would belong nowhere: refused,
    // nothing stored.
    eml.world.exec("DELETE FROM Folder WHERE type = 9");
    // Counted after the first forward has stored its mail, so an equal count later means that the
    // refused one added nothing.
    const std::string mails = eml.world.value("SELECT COUNT(*) FROM Mail");
    const auto homeless = eml.mailOperation(
        [&](auto success, auto failure) { eml.service->ForwardAsEml(id, success, failure); });
    EXPECT_EQ(homeless->calls, 1);
    EXPECT_FALSE(homeless->ok);
    EXPECT_EQ(homeless->code, 300);
    EXPECT_EQ(homeless->message, "folder is not exist");
    EXPECT_EQ(eml.world.value("SELECT COUNT(*) FROM Mail"), mails);

    const auto refused = eml.mailOperation(
        [&](auto success, auto failure) { eml.service->ForwardAsEml("no-such-mail", success, failure); });
    EXPECT_FALSE(refused->ok);
    EXPECT_EQ(refused->calls, 1);
}

}  // namespace
