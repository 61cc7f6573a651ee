// The changing operations of a folder view against the local test service:
// uploads started last first and their failures told in the user's
// language, the selection's limits, and the batch move and delete of the
// selection with their outcomes.
#include <gtest/gtest.h>

#include "netdisk/presenter/cfile_list_presenter.h"
#include "netdisk/service/cfile_service_imp.h"
#include "src/skeleton/user/user.h"
#include "src/skeleton/user/user_cache.h"
#include "tests/netdisk/drive_world.h"

namespace netdisktest {
namespace {

// Drives a folder view through its public calls and checks what it tells an attached screen.
// EditsScreen records callbacks, and an EditsReport is one recorded failure that can be compared
// as a whole. FolderEdits puts three files and a folder on the service's drive and opens a view on
// the root. The tests then start uploads, select, move or delete. Answers of the service arrive
// through the main loop, so they are waited for with runMainUntil, while selection and edit mode
// are checked straight after the call.
struct EditsReport {
    std::string message;
    int64_t code = 0;
    std::string domain;
    bool operator==(const EditsReport&) const = default;
};

class EditsScreen final : public zorvel_gen::CFileListInterface {
public:
    void onListUpdate() override { updates++; }
    void onListItemUpdate(int32_t index, int32_t) override { items.push_back(index); }
    void onPartitionInfoUpdate() override {}
    void onSelectionUpdate(int32_t count, int32_t code) override { selections.push_back({count, code}); }
    void onLoadingFinished(bool, int64_t, const std::string&, const std::string&) override { loads++; }
    void onPermissionLoad() override {}
    void onActionFailure(const std::string& message, int64_t code, const std::string& domain) override {
        failures.push_back({message, code, domain});
    }
    void onBatchActionFailure(const std::vector<std::shared_ptr<zorvel_gen::CFile>>& files) override {
        batchFailures.push_back(files.size());
    }
    void onActionSuccess(const std::string& action, const std::vector<std::shared_ptr<zorvel_gen::CFile>>&) override {
        successes.push_back(action);
    }
    void onListDataExpired() override {}

    int updates = 0;
    int loads = 0;
    std::vector<int32_t> items;
    std::vector<std::pair<int32_t, int32_t>> selections;
    std::vector<EditsReport> failures;
    // The number of files in each batch report, which tells a report of the failed file alone from
    // one of the whole batch.
    std::vector<size_t> batchFailures;
    std::vector<std::string> successes;
};

// A file whose transfer the test reports by hand.
class HandFile final : public zorvel_gen::CFile {
public:
    HandFile(std::string name, std::string id, std::vector<std::string>* started)
        : name_(std::move(name)), id_(std::move(id)), started_(started) {}
    int64_t dataId() override { return 0; }
    std::string partition() override { return ""; }
    std::string path() override { return "/#user/" + name_; }
    std::string fileId() override { return id_; }
    std::string name() override { return name_; }
    std::string extension() override { return ""; }
    int64_t size() override { return 1; }
    int32_t syncStatus() override { return 0; }
    int32_t syncProgress() override { return progress; }
    std::string localPath() override { return ""; }
    std::shared_ptr<zorvel_gen::Error> lastError() override {
        // The error has a code but no text, so a sentence that reaches the screen must have been
        // made by the view from the code.
        return code ? std::make_shared<wan::Error>(code, "", false) : nullptr;
    }
    void Sync(const std::shared_ptr<zorvel_gen::CFileUpdateCallback>& callback) override {
        // Nothing is transferred: the start is noted in the list the files share, and the callback
        // is kept until the test invokes it.
        if (started_) started_->push_back(name_);
        report = callback;
    }
    void Pause() override {}
    void AssignAsset(const std::shared_ptr<zorvel_gen::Asset>&) override {}
    int32_t mtType() override { return 0; }
    std::shared_ptr<zorvel_gen::PhotoPreview> previewItem() override { return nullptr; }

    int32_t progress = 0;
    int64_t code = 0;
    std::shared_ptr<zorvel_gen::CFileUpdateCallback> report;

private:
    std::string name_;
    std::string id_;
    std::vector<std::string>* started_;
};

class FolderEdits : public ::testing::Test {
protected:
    void SetUp() override {
        // The expected messages are English sentences, so the language is fixed before the view
        // can make one.
        wan::SDKContext::sharedInstance()->SetConfigValue(wan::kConfigLanguage, "en");
        w.drive([&](auto& d, auto& tree) {
            for (const char* name : {"a.txt", "b.txt", "c.txt"}) ids.push_back(d.add(tree, "/#user/", name, false, "x"));
            sub = d.add(tree, "/#user/", "sub", true);
        });
        user = w.world.root()->userCache()->GetUser(kEmail, false);
        ASSERT_TRUE(user);
        view = zorvel_gen::CFileListUI::CreateFileList(user, {"", "/", 0, "", "name:1", false, false});
        view->AddInterface(screen);
        // The end of the load and the four rows are waited for together, since the tests look up
        // positions in the list right away.
        ASSERT_TRUE(runMainUntil([&] { return screen->loads == 1 && view->fileList().size() == 4; }));
    }
    void TearDown() override {
        // Takes back the limit a test may have set and drops its selection while the view is still
        // open.
        view->SetSelectConfig(0, 0, 0);
        view->ClearSelects();
        view->Leave();
    }
    // Positions depend on the sort order and on what is listed, so tests look them up by name; -1
    // means not listed.
    int32_t indexOf(const std::string& name) {
        const auto files = view->fileList();
        for (size_t i = 0; i < files.size(); ++i) {
            if (files[i]->name() == name) return static_cast<int32_t>(i);
        }
        return -1;
    }

    DriveWorld w;
    std::vector<std::string> ids;
    std::string sub;
    std::shared_ptr<wan::User> user;
    std::shared_ptr<zorvel_gen::CFileListUI> view;
    std::shared_ptr<EditsScreen> screen = std::make_shared<EditsScreen>();
};

TEST_F(FolderEdits, UploadsStartLastFirstAndFinishedFailuresAreToldByCode) {
    std::vector<std::string> started;
    auto a = std::make_shared<HandFile>("a.txt", ids[0], &started);
    auto b = std::make_shared<HandFile>("b.txt", ids[1], &started);
    auto stranger = std::make_shared<HandFile>("zz.txt", "unknown", &started);
    // The files a and b bear the ids of listed files, the third does not. All three are started,
    // from the end of the vector to its front.
    view->AddFiles({a, b, stranger});
    EXPECT_EQ(started, (std::vector<std::string>{"zz.txt", "b.txt", "a.txt"}));

    struct Case {
        std::shared_ptr<HandFile> file;
        int32_t progress;
        int64_t code;
        bool finished;
        std::vector<EditsReport> reports;
    };
    // A failure is told when three things hold: the transfer is finished, its progress is 100 and
    // the file is in this list. Code 1004 then gives a sentence and the drive's domain, while code
    // 5 keeps an empty text and the core domain.
    const std::vector<Case> cases = {
        {a, 40, 1004, true, {}},  // failed before all was sent: only the list shows it
        {a, 100, 1004, false, {}},
        {a, 100, 1004, true, {{"a.txt error:Already exist a file with same name", 1004, "CFile"}}},
        {b, 100, 5, true, {{"", 5, "ZorvelSDKCommon"}}},
        {stranger, 100, 1004, true, {}},  // not listed here: dropped
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file->name() + " " + std::to_string(c.progress));
        screen->failures.clear();
        screen->items.clear();
        c.file->progress = c.progress;
        c.file->code = c.code;
        c.file->report->call(c.file, c.finished);
        EXPECT_EQ(screen->failures, c.reports);
        // A listed file has its row updated on each callback, whether a failure is told or not.
        EXPECT_EQ(screen->items.size(), c.file == stranger ? 0u : 1u);
    }
    // The list now holds the added object itself in place of the entry it had for that file.
    EXPECT_EQ(view->fileAtIndex(indexOf("a.txt"), 0), a);
}

TEST_F(FolderEdits, ASelectionBeyondItsCountIsRefusedAndEndEditEmptiesIt) {
    view->BeginEdit();
    view->SetSelectConfig(1, 0, 0);
    view->ToggleSelectIndex(0, 0);
    view->ToggleSelectIndex(1, 0);
    view->ToggleSelectIndex(9, 0);  // outside the list
    // With a limit of one, the second choice is reported as count 1 with code 1 and updates no
    // row: it was refused. Index 9 lies beyond the four rows and causes no report at all.
    EXPECT_EQ(screen->selections, (std::vector<std::pair<int32_t, int32_t>>{{1, 0}, {1, 1}}));
    EXPECT_EQ(screen->items, (std::vector<int32_t>{0}));
    EXPECT_TRUE(view->fileSelectedAtIndex(0, 0));
    view->Refresh();  // nothing while editing
    EXPECT_FALSE(view->isRefreshing());
    view->EndEdit();
    EXPECT_FALSE(view->isEditing());
    EXPECT_EQ(view->selectedFileCount(), 0);
    const int updates = screen->updates;
    view->EndEdit();
    EXPECT_EQ(screen->updates, updates);
}

TEST_F(FolderEdits, AMoveIntoItselfIsToldInTheUsersLanguage) {
    // The request as a whole succeeds and the failure shows only in the list of item ids, so the
    // view has to recognise the folder there and tell code 1021 by itself.
    w.world.service.script("api", "v2/cj/MMS2/NetDiskCopyMove",
                           testservice::faults::answer(testservice::Reply::success({{"failedItemIdList", {sub}}})));
    view->BeginEdit();
    view->ToggleSelectIndex(indexOf("sub"), 0);
    view->MoveSelected("/#user/sub/", "");
    // Edit mode ends and the selection empties before the answer has been waited for.
    EXPECT_FALSE(view->isEditing());
    EXPECT_EQ(view->selectedFileCount(), 0);
    ASSERT_TRUE(runMainUntil([&] { return !screen->failures.empty(); }));
    EXPECT_EQ(screen->failures[0], (EditsReport{"sub error:Can't move folder to its subfolder", 1021, "CFile"}));
    // An empty selection asks nothing and still leaves edit mode.
    const size_t asked = w.world.service.requestsTo("api", "v2/cj/MMS2/NetDiskCopyMove").size();
    view->BeginEdit();
    view->MoveSelected("/#user/sub/", "");
    EXPECT_FALSE(view->isEditing());
    EXPECT_EQ(w.world.service.requestsTo("api", "v2/cj/MMS2/NetDiskCopyMove").size(), asked);
}

TEST_F(FolderEdits, OneFailedDeleteOfThreeReportsAllThree) {
    // The service loses b.txt while the view still lists it, so one delete of the three has to
    // fail.
    w.drive([&](auto& d, auto& tree) { d.remove(tree, ids[1]); });
    for (const char* name : {"a.txt", "b.txt", "c.txt"}) view->ToggleSelectIndex(indexOf(name), 0);
    view->DeleteSelected();
    // Either outcome ends the wait, so a wrong success shows up in the checks below and not as a
    // timeout.
    ASSERT_TRUE(runMainUntil([&] { return !screen->batchFailures.empty() || !screen->successes.empty(); }));
    EXPECT_EQ(screen->batchFailures, (std::vector<size_t>{3}));
    EXPECT_TRUE(screen->successes.empty());
}

}  // namespace
}  // namespace netdisktest
