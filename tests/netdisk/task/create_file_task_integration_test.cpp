// Entry creation against the local test service: a folder made locally gets
// its server id below its parent's, a refused folder loses its row, a file
// without content stops without a request.
#include <gtest/gtest.h>

#include "netdisk/task/create_file_task.h"
#include "netdisk/task/load_files_task.h"
#include "tests/netdisk/drive_world.h"

namespace netdisktest {
namespace {

// The helpers make a folder row in the local table and a creation task for a row; the handlers
// count how the task ended. They capture the fixture, so a task must not call them after the test
// is over.
class CreateEntry : public ::testing::Test {
protected:
    std::shared_ptr<wan::MutableOpenFile> localFolder(const std::string& dir, const std::string& name) {
        auto row = std::make_shared<wan::MutableOpenFile>(w.database);
        row->setName(name);
        row->setType("dir");
        row->setDir(dir);
        row->setStatus(2);
        row->setUploadFlag(1);
        // The row has to be stored before its task runs, because the tests look it up by rid
        // afterwards to see whether it was completed or removed.
        w.database->executeReadWriteAndWait([&](const auto& c) { EXPECT_TRUE(row->insertObject(c)); });
        return row;
    }
    std::shared_ptr<wan::CreateFileTask> create(const std::shared_ptr<wan::MutableOpenFile>& row) {
        auto task =
            std::make_shared<wan::CreateFileTask>(wan::SDKContext::sharedInstance(), w.account, row, w.cache, false);
        task->handlers.stop = [this](const auto&) { stops++; };
        task->handlers.finish = [this](const auto&) { finishes++; };
        return task;
    }
    DriveWorld w;
    int stops = 0;
    int finishes = 0;
};

TEST_F(CreateEntry, AFolderIsCreatedBelowItsParentsItem) {
    const std::string docs = w.drive([](auto& drive, auto& tree) { return drive.add(tree, "/#user/", "docs", true); });
    // The folder docs exists only on the service so far. This listing brings it into the local
    // table with its item id, which the new folder's row must then carry as its parent.
    ASSERT_EQ(w.run(std::make_shared<wan::LoadFilesTask>(wan::SDKContext::sharedInstance(), w.account, "", "/#user/",
                                                         w.aliases, w.cache, false, false, 0))
                  .successes,
              1);
    auto row = localFolder("/#user/docs/", "new");
    ASSERT_EQ(w.run(create(row)).successes, 1);
    EXPECT_EQ(finishes, 1);
    auto saved = w.row("rid = " + std::to_string(row->rid()));
    EXPECT_EQ(saved->parentItemId(), docs);
    EXPECT_FALSE(saved->itemId().empty());
    EXPECT_EQ(saved->status(), 0);
    EXPECT_EQ(saved->uploadFlag(), 0);
    // The saved row could name the right parent while the service put the folder elsewhere, so the
    // service's own tree is checked as well.
    EXPECT_EQ(w.drive([&](auto&, auto& tree) { return tree.items.at(saved->itemId()).parentId; }), docs);
}

TEST_F(CreateEntry, AFolderTheServiceRefusesLosesItsRow) {
    // The service already has a folder of this name in the same place, which is why it refuses the
    // second one with 1016.
    w.drive([](auto& drive, auto& tree) { drive.add(tree, "/#user/", "taken", true); });
    auto row = localFolder("/#user/", "taken");
    auto outcome = w.run(create(row));
    EXPECT_EQ(outcome.failures, 1);
    EXPECT_EQ(outcome.code, 1016);
    EXPECT_EQ(stops, 1);
    EXPECT_FALSE(w.row("rid = " + std::to_string(row->rid())));
}

TEST_F(CreateEntry, AFileWithoutContentStopsWithoutARequest) {
    // This row is neither inserted nor given a local path, so there is no content to send.
    auto row = std::make_shared<wan::MutableOpenFile>(w.database);
    row->setName("a.txt");
    row->setType("file");
    row->setDir("/#user/");
    row->setStatus(4);
    auto outcome = w.run(create(row));
    EXPECT_EQ(outcome.code, 1013);
    EXPECT_EQ(stops, 1);
    EXPECT_TRUE(w.world.service.requestsTo("api", "v2/cj/MMS2/NetDiskCreateFile").empty());
}

}  // namespace
}  // namespace netdisktest
