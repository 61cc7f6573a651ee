// The attachment list over a real user database and file module: the size
// limit and the other refusals, loads (replacing the previous load's rows,
// dropping stale ones, short-cut for the current parent), the records made
// for saving, and the downloads of a row.
#include <filesystem>

#include "presenters/attachment/attachments_presenter.h"
#include "src/mail_common/attachment/download_attachment_task.h"
#include "tests/presenters/attachment/attachments_presenter_world.h"

namespace presentertest {
namespace {

using namespace std::chrono_literals;

constexpr int64_t kMiB = 1024 * 1024;

class AttachmentList : public ::testing::Test {
protected:
    std::shared_ptr<zorvel_gen::Asset> asset(const std::string& name, int64_t size, bool embedded = false) {
        return std::make_shared<FakeAsset>(world.fileUrl(name), size, embedded, name);
    }
    std::shared_ptr<wan::Attachment> storeInline(const std::string& fileId, int64_t parentRid) {
        return world.storeRow(fileId, fileId + ".png", wan::kAttachmentParentMail, parentRid, true);
    }

    PresenterWorld world;
};

TEST_F(AttachmentList, EachListRefusesWhatWouldTakeItPast50MiBAndStopsThere) {
    const std::string limit = "failure 2 The size of attachments has reached an upper limit";
    const struct {
        const char* what;
        std::vector<int64_t> sizes;
        size_t added;
        std::vector<std::string> heard;
    } cases[] = {
        {"two of 30 MiB, then a small one", {30 * kMiB, 30 * kMiB, 10}, 1, {limit, "update 1 "}},
        {"exactly 50 MiB in all", {20 * kMiB, 30 * kMiB}, 2, {"update 1 "}},
        {"one byte more", {20 * kMiB, 30 * kMiB + 1}, 1, {limit, "update 1 "}},
        {"the first alone too big", {50 * kMiB + 1, 1}, 0, {limit}},
    };
    for (bool embedded : {false, true}) {
        for (const auto& c : cases) {
            auto list = world.makeList(true);
            world.screen->take();
            std::vector<std::shared_ptr<zorvel_gen::Asset>> assets;
            int n = 0;
            for (int64_t size : c.sizes) assets.push_back(asset(std::string(c.what) + std::to_string(n++), size, embedded));
            list->AddAssetsAsAttachment(assets);
            const auto rows = embedded ? list->inlineAttachments() : list->attachments();
            EXPECT_EQ(rows.size(), c.added) << c.what << " inline " << embedded;
            auto expected = c.heard;
            // Inline images are not announced to the screen.
            if (embedded) std::erase(expected, "update 1 ");
            EXPECT_EQ(world.screen->take(), expected) << c.what << " inline " << embedded;
            EXPECT_EQ(world.owner.take(), c.added ? std::vector<bool>{true} : std::vector<bool>{}) << c.what;
            EXPECT_EQ(list->hasChanged(), c.added > 0) << c.what;
        }
    }
}

TEST_F(AttachmentList, TheTwoListsHaveLimitsOfTheirOwnAndBigAttachmentsCountInNeither) {
    auto list = world.makeList(true);
    list->AddAssetsAsAttachment({asset("a", 40 * kMiB), asset("b", 40 * kMiB, true)});
    EXPECT_EQ(list->attachments().size(), 1u);
    EXPECT_EQ(list->inlineAttachments().size(), 1u);
    EXPECT_EQ(list->getAttachmentSize(), 40 * kMiB);
}

TEST_F(AttachmentList, ADirectoryIsRefusedAndTheAssetsAfterItAreStillAdded) {
    auto list = world.makeList(true);
    const std::string folder = world.world.folder.file("assets/folder");
    std::filesystem::create_directories(folder);
    list->AddAssetsAsAttachment({std::make_shared<FakeAsset>(zorvel::StringUtils::URLFromFilePath(folder), 0),
                                 asset("after.txt", 5)});
    EXPECT_EQ(namesOf(list->attachments()), std::vector<std::string>{"after.txt"});
    EXPECT_EQ(world.screen->take(),
              (std::vector<std::string>{"failure 2 Selected path can not be dir", "update 1 "}));
}

TEST_F(AttachmentList, AFileAlreadyInItsListIsSkippedSilentlyButMayBeInBothLists) {
    auto list = world.makeList(true);
    auto file = asset("same.png", 10);
    list->AddAssetsAsAttachment({file});
    world.screen->take();
    world.owner.take();
    list->AddAssetsAsAttachment({file});
    EXPECT_EQ(list->attachments().size(), 1u);
    EXPECT_TRUE(world.screen->take().empty());
    EXPECT_TRUE(world.owner.take().empty());
    list->AddAssetsAsAttachment({std::make_shared<FakeAsset>(file->localUrl(), 10, true)});
    EXPECT_EQ(list->inlineAttachments().size(), 1u);
}

TEST_F(AttachmentList, LoadsOfABAndAgainAKeepOnlyAsRowsAndWhatTheUserAdded) {
    world.storeRow("a1", "a1.txt", wan::kAttachmentParentMail, 11);
    storeInline("a2", 11);
    world.storeRow("b1", "b1.txt", wan::kAttachmentParentMail, 12);
    world.storeRow("b2", "b2.txt", wan::kAttachmentParentMail, 12);
    for (bool composing : {true, false}) {
        auto list = world.makeList(composing);
        list->AddAssetsAsAttachment({asset("mine.txt", 4)});
        // One load after the other, and the three asked at once.
        for (bool waitEach : {true, false}) {
            list->LoadAttachments(11, 0, "A", zorvel_gen::AttachmentType::All);
            if (waitEach) world.waitForLoads();
            list->LoadAttachments(12, 0, "B", zorvel_gen::AttachmentType::All);
            if (waitEach) world.waitForLoads();
            list->LoadAttachments(11, 0, "A", zorvel_gen::AttachmentType::All);
            world.waitForLoads();
            EXPECT_EQ(namesOf(list->attachments()), (std::vector<std::string>{"mine.txt", "a1.txt"}))
                << composing << waitEach;
            EXPECT_EQ(namesOf(list->inlineAttachments()), std::vector<std::string>{"a2.png"}) << composing << waitEach;
            EXPECT_EQ(list->inlineResources().size(), 1u) << composing << waitEach;
            EXPECT_EQ(list->totalByteSize(), 3) << composing << waitEach;
            EXPECT_EQ(list->GenerateDataModel().size(), 3u) << composing << waitEach;
        }
    }
}

TEST_F(AttachmentList, AStaleLoadIsDroppedUnlessTheOwnerAppliesEveryLoad) {
    world.storeRow("five", "five.txt", wan::kAttachmentParentMail, 5);
    world.storeRow("six", "six.txt", wan::kAttachmentParentMail, 6);
    for (bool composing : {false, true}) {
        auto list = world.makeList(composing);
        world.screen->take();
        list->LoadAttachments(5, 0, "m5", zorvel_gen::AttachmentType::All);
        list->LoadAttachments(6, 0, "m6", zorvel_gen::AttachmentType::All);
        world.waitForLoads();
        EXPECT_EQ(namesOf(list->attachments()), std::vector<std::string>{"six.txt"}) << composing;
        const std::vector<std::string> applied(composing ? 2 : 1, "update 3 m6");
        EXPECT_EQ(world.screen->take(), applied);
        // The owner hears every load of a mail, dropped or applied.
        EXPECT_EQ(world.owner.take(), std::vector<bool>(composing ? 2 : 0, false));
    }
}

TEST_F(AttachmentList, TheCurrentParentAnswersAtOnceAndASignatureLoadLeavesTheOwnerAlone) {
    world.storeRow("sig", "sig.png", wan::kAttachmentParentSignature, 9);
    auto list = world.makeList(true);
    world.loadAndWait(list, 9, "sig-1", wan::kAttachmentParentSignature);
    EXPECT_EQ(list->attachments().size(), 1u);
    EXPECT_TRUE(world.owner.take().empty());
    world.screen->take();
    list->LoadAttachments(9, wan::kAttachmentParentSignature, "sig-1", zorvel_gen::AttachmentType::All);
    EXPECT_EQ(world.screen->take(), std::vector<std::string>{"update 3 sig-1"});
    world.waitForLoads();
    EXPECT_EQ(list->attachments().size(), 1u);

    // A screen registered after a load hears it at once.
    auto late = std::make_shared<RecordingScreen>();
    list->AddInterface(late);
    EXPECT_EQ(late->take(), std::vector<std::string>{"update 1 sig-1"});
}

TEST_F(AttachmentList, WithoutAFileModuleALoadFailsOnceAndIsTriedAgainWhenAskedAgain) {
    world.storeRow("a", "a.txt", wan::kAttachmentParentMail, 7);
    auto list = std::make_shared<wan::AttachmentsPresenter>(world.account, nullptr, wan::PreviewService::Create(),
                                                            &world.owner, false, world.worker);
    list->AddInterface(world.screen);
    world.screen->take();
    world.loadAndWait(list, 7, "mail-7");
    EXPECT_EQ(world.screen->take(),
              std::vector<std::string>{"failure " + std::to_string(wan::AttachmentsPresenter::kUnavailableCode) +
                                       " attachments cannot be read"});
    EXPECT_TRUE(world.owner.take().empty());
    // Not taken as loaded: the same parent asked again fails again, once.
    world.loadAndWait(list, 7, "mail-7");
    EXPECT_EQ(world.screen->take().size(), 1u);
}

TEST_F(AttachmentList, ADownloadedInlineImageResolvesToItsFileElseToAnAddressWithoutAToken) {
    auto onDisk = storeInline("here", 21);
    storeInline("away", 21);
    writeFile(wan::DownloadAttachmentTask::LocalPathOf(*onDisk), "png");
    world.database->executeReadWriteAndWait([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
        auto copy = onDisk->mutableCopy();
        copy->setDownloadStatus(2);
        ASSERT_TRUE(copy->updateObject(c));
    });
    auto list = world.makeList(false);
    world.loadAndWait(list, 21, "mail-21");
    const auto sources = list->inlineResources();
    ASSERT_EQ(sources.size(), 2u);
    EXPECT_TRUE(sources[0].download);
    EXPECT_EQ(sources[0].src, onDisk->localURL());
    EXPECT_FALSE(sources[1].download);
    EXPECT_NE(sources[1].src.find("/v1/attachment?data="), std::string::npos) << sources[1].src;
    EXPECT_EQ(sources[1].src.find("token"), std::string::npos) << sources[1].src;
    ASSERT_FALSE(world.account->accessToken().empty());
    EXPECT_EQ(sources[1].src.find(world.account->accessToken()), std::string::npos) << sources[1].src;
    EXPECT_EQ(world.screen->take(), std::vector<std::string>{"update 0 mail-21"});
}

TEST_F(AttachmentList, RecordsForSavingAreDetachedAndCarryWhatTheRowsKnow) {
    auto stored = world.storeRow("st", "st.txt", wan::kAttachmentParentMail, 31);
    auto list = world.makeList(true);
    world.loadAndWait(list, 31, "mail-31");
    list->AddAssetsAsAttachment({asset("new.txt", 7), asset("pic.png", 8, true)});
    const auto records = list->GenerateDataModel();
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0]->attachmentID(), "st");
    EXPECT_EQ(records[0]->downloadStatus(), stored->downloadStatus());
    EXPECT_EQ(records[1]->attachmentID(), "");
    EXPECT_EQ(records[1]->downloadStatus(), 2);
    EXPECT_EQ(records[1]->byteLength(), 7);
    EXPECT_FALSE(records[1]->isInline());
    EXPECT_TRUE(records[2]->isInline());
    EXPECT_EQ(records[2]->contentID(), list->inlineAttachments()[0]->contentId());
    for (const auto& record : records) EXPECT_EQ(record->rid(), 0u);

    // Once the saved copies are bound, the rows answer the saved content id.
    auto saved = std::make_shared<wan::MutableAttachment>();
    saved->setLocalURL(records[2]->localURL());
    saved->setContentID("saved-cid");
    list->RebindDataModels({saved});
    EXPECT_EQ(list->inlineAttachments()[0]->contentId(), "saved-cid");
    list->UpdateInlineAttachments({"saved-cid", "unknown", "saved-cid"});
    EXPECT_EQ(list->inlineAttachments().size(), 2u);
    list->UpdateInlineAttachments({});
    EXPECT_TRUE(list->inlineAttachments().empty());
}

TEST_F(AttachmentList, RemovingByModelIdAndOrderingWithBigAttachments) {
    auto list = world.makeList(true);
    list->AddAssetsAsAttachment({asset("r0", 1), asset("r1", 1), asset("r2", 1)});
    const auto rows = list->attachments();
    world.screen->take();
    world.owner.take();
    auto stranger = std::make_shared<wan::AttachmentViewModelImp>("", "", "x", 1, nullptr, nullptr, "");
    stranger->setModelId(99);
    list->RemoveAttachments({stranger});
    EXPECT_TRUE(world.screen->take().empty());
    list->RemoveAttachments({rows[1]});
    EXPECT_EQ(namesOf(list->attachments()), (std::vector<std::string>{"r0", "r2"}));
    EXPECT_EQ(world.screen->take(), std::vector<std::string>{"update 3 "});
    EXPECT_EQ(world.owner.take(), std::vector<bool>{false});
    EXPECT_EQ(namesOf(list->attachmentsIncludeBigAttachment()), (std::vector<std::string>{"r0", "r2"}));
}

TEST_F(AttachmentList, ARowDownloadsOnceAtATimeAndAFailureLetsItTryAgain) {
    auto stored = world.storeRow("dl", "dl.txt", wan::kAttachmentParentMail, 41);
    auto list = world.makeList(false);
    world.loadAndWait(list, 41, "mail-1");
    ASSERT_EQ(list->attachments().size(), 1u);
    auto row = list->attachments()[0];
    EXPECT_FALSE(row->isLocalExist());

    world.service().script("content", "v1/attachment", attachmenttest::faults::status(500));
    attachmenttest::Outcome first;
    row->download(first.success(), first.failure(), nullptr);
    attachmenttest::Outcome ignored;
    row->download(ignored.success(), ignored.failure(), nullptr);
    ASSERT_TRUE(runMainUntil([&] { return first.calls > 0; }, 30s));
    drainMain();
    EXPECT_FALSE(first.succeeded);
    EXPECT_EQ(first.calls, 1);
    EXPECT_EQ(ignored.calls, 0);
    EXPECT_EQ(world.downloadRequests().size(), 1u);

    world.service().clearAllScripts();
    world.serve("mail-1", "dl", "abc");
    attachmenttest::Outcome second;
    row->download(second.success(), second.failure(), nullptr);
    ASSERT_TRUE(runMainUntil([&] { return second.calls > 0; }, 30s));
    EXPECT_TRUE(second.succeeded) << second.code << " " << second.message;
    EXPECT_EQ(world.downloadRequests().size(), 2u);

    // A row the user added has nothing to download.
    list->AddAssetsAsAttachment({asset("local.txt", 3)});
    attachmenttest::Outcome none;
    list->attachments()[1]->download(none.success(), none.failure(), nullptr);
    drainMain();
    EXPECT_EQ(none.calls, 0);
    EXPECT_TRUE(list->attachments()[1]->isLocalExist());
}

TEST_F(AttachmentList, TheScreensListMakesItsOwnWorkerAndStopsAnsweringOnceReleased) {
    world.storeRow("own", "own.txt", wan::kAttachmentParentMail, 51);
    auto list = zorvel_gen::AttachmentsUI::CreateInstance(world.account);
    list->AddInterface(world.screen);
    list->LoadAttachments(51, 0, "mail-51", zorvel_gen::AttachmentType::All);
    ASSERT_TRUE(runMainUntil([&] { return !world.screen->heard.empty(); }, 30s));
    EXPECT_EQ(namesOf(list->attachments()), std::vector<std::string>{"own.txt"});

    world.screen->take();
    list->LoadAttachments(51, 0, "", zorvel_gen::AttachmentType::All);
    list.reset();
    std::this_thread::sleep_for(100ms);
    drainMain();
    EXPECT_TRUE(world.screen->take().empty());
}

}  // namespace
}  // namespace presentertest
