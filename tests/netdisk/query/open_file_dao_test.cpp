// The offline search matches names by their end, the downloaded list holds
// complete files only, and the two writes change only their columns.
#include "netdisk/query/open_file_dao.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <future>

#include "tests/netdisk/netdisk_test_support.h"

namespace {

using netdisktest::DriveDatabase;

std::vector<std::string> namesOf(const std::vector<std::shared_ptr<wan::OpenFile>>& rows) {
    std::vector<std::string> names;
    for (const auto& row : rows) names.push_back(row->name());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(OpenFileDAO, OfflineSearchAndDownloadedFilesReadTheTable) {
    DriveDatabase db;
    for (const auto& entry : {std::pair{"Report.PDF", 0}, {"report.pdf.zip", 0}, {"a.pdf", 1}}) {
        const std::string name = entry.first;
        const int32_t status = entry.second;
        db.insert([&](wan::MutableOpenFile& r) {
            r.setName(name);
            r.setType("file");
            r.setStatus(status);
            r.setPartition(name == "a.pdf" ? "dom" : "");
        });
    }
    wan::OpenFileDAOImp dao(db.context);
    std::promise<std::vector<std::string>> found;
    dao.QueryFilesByKeyword("pdf", [&](const auto& rows) { found.set_value(namesOf(rows)); });
    EXPECT_EQ(found.get_future().get(), (std::vector<std::string>{"Report.PDF", "a.pdf"}));
    std::promise<std::vector<std::string>> synced;
    dao.QuerySyncedFiles([&](const auto& rows) { synced.set_value(namesOf(rows)); });
    EXPECT_EQ(synced.get_future().get(), (std::vector<std::string>{"Report.PDF", "report.pdf.zip"}));
}

TEST(OpenFileDAO, MakingAFileReuploadableKeepsWhereTheUploadWas) {
    DriveDatabase db;
    auto row = db.insert([](wan::MutableOpenFile& r) {
        r.setStatus(4);
        r.setUploadId("u1");
        r.setBytesOffset(524288);
        r.setUploadFlag(3);
    });
    wan::OpenFileDAOImp dao(db.context);
    dao.MakeFileReuploadable(db.load(row->rid())->mutableCopy());
    dao.ClearUploadFlag({db.load(row->rid())->mutableCopy()});
    db.write([](const auto&) {});
    auto saved = db.load(row->rid());
    EXPECT_EQ(saved->status(), 2);
    EXPECT_EQ(saved->lastErrCode(), 1008);
    EXPECT_EQ(saved->uploadId(), "u1");
    EXPECT_EQ(saved->bytesOffset(), 524288);
    EXPECT_EQ(saved->uploadFlag(), 0);
}

}  // namespace
