// A file added to a reply travels once: through the automatic saves, a
// refused big-attachment drop of the same file and the send, the mail the
// service files and the local row that was sent each carry it one time.
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ZorvelSDK-Depends/common/util/string_utils.h"
#include "presenters/attachment/attendee_token_imp.h"
#include "presenters/zorvel_gen/attachments_ui.h"
#include "src/mail_common/file/file_module.h"
#include "src/mail_common/tables/attachment_entity.h"
#include "src/skeleton/sdk/sdk_root.h"
#include "tests/presenters/compose/compose_world.h"

namespace composeattachmentsend {

using composeworld::ComposeWorld;
using composeworld::json;
using composeworld::RecordingScreen;
using quenrak::test::runMainUntil;

// Follows one file from disk through a reply to the service and back, counting its copies at each
// stop. FileOnDisk describes the file to the attachment list, sendsOf reads the update requests
// the service received, and storedNames reads the attachment rows of one local mail. The fixture
// takes the presenter and the service from ComposeWorld but swaps its scripted list for the real
// one, so the saves and the send work on true attachment rows. Each stage is settled or waited for
// before it is counted.
class FileOnDisk final : public zorvel_gen::Asset {
public:
    // The size is taken as given and not read from disk, so the caller must pass the true byte
    // count. The path is turned into a file URL, which is what localUrl returns.
    FileOnDisk(std::string path, std::string name, int64_t size)
        : url_(zorvel::StringUtils::URLFromFilePath(path)), name_(std::move(name)), size_(size) {}
    std::string localUrl() override { return url_; }
    std::string thumbnailPath() override { return ""; }
    std::string resourceName() override { return name_; }
    bool isEmbedded() override { return false; }
    int64_t byteSize() override { return size_; }
    float width() override { return 0; }
    float height() override { return 0; }

private:
    const std::string url_;
    const std::string name_;
    const int64_t size_;
};

class ComposeAttachmentSendTest : public ::testing::Test {
protected:
    // Runs after the member c is built, so it replaces the maker that ComposeWorld has just
    // installed. The destructor of c later restores the maker from before the world, so nothing
    // has to be undone here.
    ComposeAttachmentSendTest() {
        // The real attachment list of a composition.
        wan::ComposeAttachmentList::SetMaker(nullptr);
        // Registered just when the process has none, so an instance set up earlier is used again.
        if (!wan::FileModule::GetInstance()) {
            wan::SDKRoot::Process()->Set(std::make_shared<wan::FileModule>(wan::SDKContext::sharedInstance()));
        }
    }

    // The send requests that carried a mail with this subject.
    std::vector<json> sendsOf(const std::string& subject) {
        // Adds one entry for each time a matching mail occurs, so a mail sent twice gives two
        // entries, whether in one request or in two. A request without "mails" adds nothing.
        std::vector<json> out;
        for (const auto& data : c.w.requests("v1/items/update")) {
            for (const auto& mail : data.value("mails", json::array())) {
                if (mail.value("subject", "") == subject) out.push_back(mail);
            }
        }
        return out;
    }

    std::vector<std::string> storedNames(uint64_t rid) {
        std::vector<std::string> names;
        // Parent type 0 limits the rows to those of mails. Names are not made unique, so a file
        // stored twice shows up twice and fails a comparison with a list of one.
        for (const auto& row :
             wan::AttachmentEntity::attachmentsInParent(static_cast<int64_t>(rid), c.w.world.database, 0)) {
            names.push_back(row->fileNameInServer());
        }
        return names;
    }

    ComposeWorld c;
};

TEST_F(ComposeAttachmentSendTest, AFileAddedToAReplyIsSentOnce) {
    const std::string path = c.w.world.world.folder.file("plan-notes.txt");
    const std::string bytes = "Notes on the quarterly plan: three launches, one hire.\n";
    // The temporary stream is closed at the end of this statement, so all bytes are on disk before
    // the list is given the path.
    std::ofstream(path, std::ios::binary) << bytes;

    auto source = c.inboxMail(mailworld::serverMail("Quarterly plan", "ben@example.com", 1700000000000));
    ASSERT_NE(source, nullptr);
    // The reply is built from the returned copy, which has the stored body.
    source = c.withStoredBody(source, "<p>the plan</p>");
    auto p = c.presenter(zorvel_gen::MailComposer::CreateInstanceForReplyMail(source, false, false, c.w.world.account));
    ASSERT_NE(p, nullptr);
    auto screen = std::make_shared<RecordingScreen>();
    p->AddInterface(screen);
    // The file is added once the reply has finished loading, so the load cannot interfere with the
    // list under test.
    ASSERT_TRUE(runMainUntil([&] { return p->loadState() == 0; }));
    c.settle();
    auto list = p->attachmentsUi();
    ASSERT_NE(list, nullptr);

    auto file = std::make_shared<FileOnDisk>(path, "plan-notes.txt", static_cast<int64_t>(bytes.size()));
    list->AddAssetsAsAttachment({file});
    c.settle();
    // No save was asked for, so this row comes from the automatic one. Comparing whole lists
    // checks both the name and that there is a single row.
    EXPECT_EQ(storedNames(p->composingMail()->rid()), std::vector<std::string>{"plan-notes.txt"});
    // Without a cloud drive the big area refuses the same file.
    list->AddAssetsAsBigAttachment({file});
    c.settle();
    // The refused drop must leave the list as it was: one entry, neither a second one nor none.
    ASSERT_EQ(list->attachmentsIncludeBigAttachment().size(), 1u);

    p->AddAttendeeTokensAsRecipients({std::make_shared<wan::AttendeeTokenImp>("bob@example.com", "Bob", true)}, 0);
    c.settle();
    // Taken before the send, so that the later checks find the same local row whatever the
    // presenter does with its composing mail afterwards.
    const uint64_t sent = p->composingMail()->rid();
    p->Send(0);
    const std::string subject = "Re: Quarterly plan";
    ASSERT_TRUE(runMainUntil([&] { return !sendsOf(subject).empty(); }));
    // The wait above ends at the first matching request. This gives a second one the chance to
    // arrive before the count is checked to be exactly 1.
    c.settle();

    const auto sends = sendsOf(subject);
    ASSERT_EQ(sends.size(), 1u);
    EXPECT_EQ(sends[0].value("attachList", json::array()).size(), 1u) << sends[0].dump();
    EXPECT_EQ(storedNames(sent), std::vector<std::string>{"plan-notes.txt"});

    // The service filed it with one attachment, and the sent folder's sync
    // leaves the local row with one.
    std::shared_ptr<wan::Mail> row;
    // The row has no item id until the service's answer is stored, so the wait is for that id. The
    // lambda assigns row by reference, which leaves the found mail in it for the checks below.
    ASSERT_TRUE(runMainUntil([&] {
        row = wan::Mail::objectWithRID(sent, c.w.world.database);
        return row && !row->itemID().empty();
    }));
    EXPECT_EQ(c.w.serviceMail(row->itemID()).value("attachList", json::array()).size(), 1u)
        << c.w.serviceMail(row->itemID()).dump();
    ASSERT_TRUE(c.w.world.sync("3").ok);
    c.settle();
    // Counts over all mails with this subject, so a second local mail made by the sync with its
    // own attachment would give "2". The check by rid that follows sees the sent row alone and
    // would miss that.
    EXPECT_EQ(c.w.world.value("SELECT COUNT(*) FROM Attachment a JOIN Mail m ON m.rid = a.parentRID WHERE "
                              "a.parentType = 0 AND m.subject = '" + subject + "'"),
              "1");
    EXPECT_EQ(storedNames(sent), std::vector<std::string>{"plan-notes.txt"});
}

}  // namespace composeattachmentsend
