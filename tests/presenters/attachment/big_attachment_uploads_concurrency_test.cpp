// The cloud drive reports uploads on a thread of its own: the list hands
// each step to "main", where the record is completed and the screen told,
// so the record is never written while "main" reads it.
#include <thread>

#include "presenters/attachment/attachments_presenter.h"
#include "tests/presenters/attachment/attachments_presenter_world.h"
#include "tests/presenters/attachment/fake_cloud_drive.h"

namespace presentertest {
namespace {

using namespace std::chrono_literals;

// Counts what the list reports from a fake drive that runs on its own thread. The test thread
// plays "main" and pumps it with runMainUntil, while a second thread calls report() on the file.
// The screen notes for each upload step whether it arrived on "main", and reads the row at the
// moment of the finish. Its counters are checked after the drive thread is joined and "main" is
// drained.
class OnMainScreen final : public zorvel_gen::AttachmentsInterface {
public:
    void OnAttachmentsUpdate(zorvel_gen::AttachmentType, const std::string&) override {}
    void OnUpdateAttachmentFailure(int32_t, const std::string&) override {}
    void OnAttachmentUploadProgressChanged(const std::shared_ptr<zorvel_gen::AttachmentViewModel>&, int64_t,
                                           int64_t) override {
        note();
        progress++;
    }
    void onAttachmentUploadFinished(const std::shared_ptr<zorvel_gen::AttachmentViewModel>& row) override {
        note();
        // Read inside the callback, not afterwards, to show that the record is already complete
        // when the screen hears of the finish.
        completedWhenFinished = row->isBigAttachmentCompleted();
        finished++;
    }
    void onAttachmentUploadFailed(const std::shared_ptr<zorvel_gen::AttachmentViewModel>&,
                                  const std::shared_ptr<zorvel_gen::Error>&) override {}

    void note() {
        if (!synctest::onMain()) offMain++;
    }
    int progress = 0;
    int finished = 0;
    int offMain = 0;
    bool completedWhenFinished = false;
};

TEST(BigAttachmentUploadThreads, StepsReportedOnTheDrivesThreadReachTheRecordAndScreenOnMain) {
    PresenterWorld world;
    auto user = world.world.root()->userCache()->GetUser(world.account->email(), false);
    auto drive = std::make_shared<FakeCloudDrive>();
    user->pool()->Set(drive);

    auto list = world.makeList(true);
    auto screen = std::make_shared<OnMainScreen>();
    list->AddInterface(screen);
    list->AddAssetsAsBigAttachment({std::make_shared<FakeAsset>(world.fileUrl("big.iso"), 1000)});
    auto file = drive->file(100);
    // Set before the thread starts, so the drive thread sees these values from its first report.
    file->serviceId = "drive-big";
    file->progress = 40;

    constexpr int kSteps = 200;
    std::thread driveThread([&] {
        for (int i = 0; i < kSteps; ++i) file->report(false);
        // Completion takes both a status of 0 and a finished report, so the status is set first.
        file->status = 0;
        file->report(true);
    });
    // "main" keeps reading the record while the drive reports.
    bool unfinishedSeen = false;
    ASSERT_TRUE(runMainUntil(
        [&] {
            unfinishedSeen = unfinishedSeen || list->HasUnfinishedBigAttachment();
            return screen->finished > 0;
        },
        20s));
    driveThread.join();
    // Runs steps still queued on "main" before the counts are compared.
    drainMain();
    // Equal progress values are neither merged nor dropped: 200 reports at 40 percent give 200
    // calls.
    EXPECT_EQ(screen->progress, kSteps);
    EXPECT_EQ(screen->finished, 1);
    EXPECT_EQ(screen->offMain, 0);
    EXPECT_TRUE(screen->completedWhenFinished);
    EXPECT_FALSE(list->HasUnfinishedBigAttachment());
}

}  // namespace
}  // namespace presentertest
