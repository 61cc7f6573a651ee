// An image's preview: the service's addresses (with the size rule and the
// owner of another partition) until the copy is here, then the copy's.
#include "netdisk/query/photo_preview.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "driver/cache/cache_center.h"
#include "netdisk/path/cfile_paths.h"
#include "open_file.h"
#include "tests/support/temp_dir.h"

namespace {

TEST(PhotoPreview, ServiceAddressesUntilTheCopyIsHere) {
    quenrak::test::TempDir dir;
    wan::CacheCenter::sharedInstance()->setRootPath(dir.path());
    auto row = std::make_shared<wan::MutableOpenFile>();
    row->setName("a b.png");
    row->setItemId("i/1");
    row->setSize(10);
    row->setStatus(1);
    row->setPartition("dom%40x");
    wan::PhotoPreview remote(row, "pia@example.com", nullptr, false);
    EXPECT_FALSE(remote.isLocal());
    EXPECT_NE(remote.thumbnailUrl(120, 80).find(
                  "/preview/img/single?biztype=netdisk&objectid=i%2f1&attachname=a%20b.png&mt=1&token="),
              std::string::npos);
    EXPECT_NE(remote.thumbnailUrl(120, 80).find("&owner=dom@x&rule=120w_80h_90Q_1l_1o"), std::string::npos);
    EXPECT_NE(remote.downloadUrl().find("/v1/openfile/download?mt=1&itemid=i%2f1&accesstoken="), std::string::npos);

    // A partition is sent decoded, but what would end its value or add a
    // parameter to the address that carries the token stays encoded.
    struct Case {
        const char* partition;
        const char* owner;
    };
    for (const Case& c : {Case{"x%2Fy", "&owner=x/y&rule="}, Case{"dom%26token%3Dx%23y", "&owner=dom%26token%3Dx%23y&rule="},
                          Case{"a%20b%2Bc%25", "&owner=a%20b%2Bc%25&rule="}}) {
        row->setPartition(c.partition);
        wan::PhotoPreview shared(row, "pia@example.com", nullptr, false);
        const std::string address = shared.thumbnailUrl(120, 80);
        EXPECT_NE(address.find(c.owner), std::string::npos) << c.partition << ": " << address;
        EXPECT_EQ(address.find("token="), address.rfind("token=")) << c.partition;
        EXPECT_EQ(address.find('#'), std::string::npos) << c.partition;
    }
    row->setPartition("dom%40x");

    row->setStatus(0);
    auto cache = wan::CacheCenter::sharedInstance()->GetCache("open_file", "pia@example.com", "");
    const std::string copy = wan::LocalPathOfOpenFile(row, cache, false);
    std::filesystem::create_directories(std::filesystem::path(copy).parent_path());
    std::ofstream(copy) << "png";
    wan::PhotoPreview local(row, "pia@example.com", nullptr, false);
    EXPECT_TRUE(local.isLocal());
    EXPECT_EQ(local.thumbnailUrl(120, 80).rfind("file:///", 0), 0u);
    EXPECT_EQ(local.thumbnailUrl(120, 80).find("rule="), std::string::npos);
    EXPECT_EQ(local.downloadUrl().rfind("file:///", 0), 0u);
    EXPECT_FALSE(local.sourceFile());
}

}  // namespace
