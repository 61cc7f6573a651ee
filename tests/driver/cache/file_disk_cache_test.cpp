/*
 * Checks how ids, file names and account addresses from outside turn into paths that stay inside a
 * cache folder. A FileDiskCache puts each entry below its base path under the md5 digest of the
 * entry's id, and CacheCenter hands out such caches by name and account. The tests write through a
 * cache and then look at the real file system under a temporary folder, so both the path text and
 * the stored bytes are held to account. Folder layout is part of the contract here: changing a
 * digest or a separator breaks these expectations.
 */
#include "driver/cache/file_disk_cache.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "ZorvelSDK-Depends/common/util/string_utils.h"
#include "driver/cache/cache_center.h"
#include "driver/cache/safe_path_component.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

std::vector<uint8_t> bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

TEST(SafePathComponentTest, OutsideNamesBecomeOneHarmlessComponent) {
    // Separators, NUL and control characters each become an underscore, and so does a leading dot,
    // while later dots stay. "../../etc/passwd" thus turns into "_._.._etc_passwd": the first dot
    // and the three slashes are replaced. An empty name still yields "_", because an empty
    // component would name the folder itself.
    const struct {
        // The inputs are std::string and not char pointers so that the row with an embedded NUL
        // keeps all 8 of its bytes.
        std::string in, out;
    } rows[] = {
        {"report.pdf", "report.pdf"},
        {"../../etc/passwd", "_._.._etc_passwd"},
        {"..", "_."},
        {".", "_"},
        {"", "_"},
        {"a/b\\c", "a_b_c"},
        {std::string("nul\0byte", 8), "nul_byte"},
        {"tab\there", "tab_here"},
        {".hidden", "_hidden"},
        {"报告.docx", "报告.docx"},
    };
    for (const auto& row : rows) EXPECT_EQ(wan::SafePathComponent(row.in), row.out) << row.in;

    // Long names keep their extension and are never cut inside a character.
    std::string longName;
    // Each of these characters takes three bytes in UTF-8, so the name comes to 600 bytes plus 4
    // for ".pdf", well over the 255 allowed.
    for (int i = 0; i < 200; ++i) longName += "文";
    longName += ".pdf";
    const std::string safe = wan::SafePathComponent(longName);
    EXPECT_LE(safe.size(), 255u);
    EXPECT_EQ(safe.substr(safe.size() - 4), ".pdf");
    // What remains before the extension must be a whole number of three-byte characters; a cut
    // inside one would leave a remainder of 1 or 2.
    EXPECT_EQ((safe.size() - 4) % 3, 0u);
}

class FileDiskCacheTest : public ::testing::Test {
protected:
    // gtest builds a new fixture object for each test, so no test shares this member with another.
    quenrak::test::TempDir dir;
};

TEST_F(FileDiskCacheTest, EntriesLiveUnderTheDigestOfTheirKey) {
    // The trailing slash is there on purpose: basePath() must come back without it, or joined
    // paths would hold a double slash.
    wan::FileDiskCache cache(dir.path() + "/mail/", "mail");
    EXPECT_EQ(cache.basePath(), dir.path() + "/mail");
    EXPECT_EQ(cache.name(), "mail");
    EXPECT_EQ(cache.GenerateUUID("att-1", 42), "att-1-42");
    // The id and the number are joined by one dash, so a negative number shows two in a row.
    EXPECT_EQ(cache.GenerateUUID("att-1", -1), "att-1--1");
    const std::string digest = zorvel::StringUtils::md5("att-1-42");
    ASSERT_EQ(digest.size(), 32u);
    EXPECT_EQ(cache.GetCachePath("att-1-42", ""), dir.path() + "/mail/" + digest);
    EXPECT_EQ(cache.GetCachePath("att-1-42", "a.png"), dir.path() + "/mail/" + digest + "/a.png");
    // An empty id has no entry, and the empty path tells the caller so; hashing it would give
    // every nameless item the same folder.
    EXPECT_EQ(cache.GetCachePath("", "a.png"), "");

    cache.StoreData("att-1-42", "a.png", bytes("png"));
    cache.StoreData("", "a.png", bytes("lost"));  // no id: nothing written
    std::ifstream in(dir.path() + "/mail/" + digest + "/a.png");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "png");
}

// The digest of an id is remembered to spare hashing it again, so the memo must be free to forget
// without changing any path.
TEST_F(FileDiskCacheTest, TheMemoOfEntryNamesStaysBoundedAndNamesStayTheSame) {
    wan::FileDiskCache cache(dir.path() + "/photos", "photos");
    const std::string first = cache.GetCachePath("photo-0", "");
    // 4,999 further ids follow "photo-0", which gives the memo ample cause to drop early entries
    // before the first id is asked for again.
    for (int i = 1; i < 5000; ++i) cache.GetCachePath("photo-" + std::to_string(i), "p.jpg");
    EXPECT_LE(cache.memoSize(), wan::FileDiskCache::kMemoLimit);
    EXPECT_EQ(cache.GetCachePath("photo-0", ""), first);
    EXPECT_EQ(first, dir.path() + "/photos/" + zorvel::StringUtils::md5("photo-0"));
}

TEST_F(FileDiskCacheTest, AFileNameCannotLeaveTheCache) {
    wan::FileDiskCache cache(dir.path() + "/mail", "mail");
    cache.StoreData("m-1", "../../escaped", bytes("x"));
    const std::string path = cache.GetCachePath("m-1", "../../escaped");
    // The file's parent is the entry's digest folder and the parent of that is the base path, so
    // two steps up must land exactly on the cache.
    EXPECT_EQ(fs::path(path).parent_path().parent_path(), fs::path(dir.path() + "/mail"));
    EXPECT_TRUE(fs::exists(path));
    // Joined unchecked, the name would climb out of the digest folder and out of "mail", and end
    // up at this very path.
    EXPECT_FALSE(fs::exists(dir.path() + "/escaped"));

    // A name past the file system's limit (an attachment of 120 CJK
    // characters) is stored under a component that fits it.
    std::string longName;
    // These three bytes are one UTF-8 character; 120 of them plus ".pdf" make 364 bytes.
    for (int i = 0; i < 120; ++i) longName += "\xe6\x96\x87";
    longName += ".pdf";
    cache.StoreData("m-2", longName, bytes("long"));
    const std::string longPath = cache.GetCachePath("m-2", longName);
    EXPECT_TRUE(fs::exists(longPath)) << longPath;
    EXPECT_LE(fs::path(longPath).filename().string().size(), 255u);
}

TEST_F(FileDiskCacheTest, StoreRoutinesGetThePathAndClearEmptiesTheFolder) {
    wan::FileDiskCache cache(dir.path() + "/files", "files");
    // Stands for a caller that writes the file itself. An ofstream creates no folders, so the
    // entry's folder must exist before call() runs, or the 10 bytes would be missing from the size
    // below.
    struct Routine : zorvel_gen::LocalCacheStoreRoutine {
        void call(const std::string& path) override {
            seen = path;
            std::ofstream(path) << "0123456789";
        }
        std::string seen;
    };
    auto routine = std::make_shared<Routine>();
    cache.StoreDataEx("big", "body.eml", routine);
    EXPECT_EQ(routine->seen, cache.GetCachePath("big", "body.eml"));
    cache.StoreData("small", "", bytes("abc"));
    fs::create_directories(dir.path() + "/files/nested/deeper");
    std::ofstream(dir.path() + "/files/nested/deeper/x") << "12345";
    // The sum is 10 bytes from the routine, 3 from StoreData and 5 from the file two folders down,
    // so the count has to descend into subfolders.
    EXPECT_EQ(cache.CalculateCacheSize(), 10 + 3 + 5);

    cache.ClearCache();
    // Clearing removes the contents but leaves the base folder in place.
    EXPECT_TRUE(fs::is_directory(dir.path() + "/files"));
    EXPECT_TRUE(fs::is_empty(dir.path() + "/files"));
    EXPECT_EQ(cache.CalculateCacheSize(), 0);
    // A base folder that does not exist counts as an empty cache and is no error.
    EXPECT_EQ(wan::FileDiskCache(dir.path() + "/missing", "m").CalculateCacheSize(), 0);
}

TEST_F(FileDiskCacheTest, TheCentreKeepsOneCachePerNameAndAccount) {
    wan::CacheCenter centre;
    centre.setRootPath(dir.path());
    auto perAccount = centre.GetCache("mail", "ann@example.com", "");
    // Name and account alone identify a cache; once it exists, a path passed later has no effect.
    EXPECT_EQ(centre.GetCache("mail", "ann@example.com", "/ignored"), perAccount);
    EXPECT_EQ(perAccount->basePath(), dir.path() + "/" + zorvel::StringUtils::md5("ann@example.com") + "/mail");
    auto shared = centre.GetCache("mail", "", "");
    EXPECT_NE(shared, perAccount);
    EXPECT_EQ(shared->basePath(), dir.path() + "/mail");
    // An explicit path is used as the whole base path, with neither the account digest nor the
    // cache name added, and its trailing slash is dropped.
    EXPECT_EQ(centre.GetCache("open_file", "x", dir.path() + "/custom/")->basePath(), dir.path() + "/custom");

    // An address never acts as a path.
    auto hostile = centre.GetCache("mail", "../../outside", "");
    // The base path must be root, one component for the account, then "mail"; dots acting as a
    // path would break that depth.
    EXPECT_EQ(fs::path(hostile->basePath()).parent_path().parent_path(), fs::path(dir.path()));

    centre.GetCache("open_file", "ann@example.com", "");
    EXPECT_EQ(centre.GetCachesMatching("ann@example.com").size(), 2u);
    // An empty account matches every cache. The five are "mail" for ann, for no account and for
    // the odd address, and "open_file" for "x" and for ann.
    EXPECT_EQ(centre.GetCachesMatching("").size(), 5u);
    centre.RemoveCache("mail", "ann@example.com");
    EXPECT_EQ(centre.GetCachesMatching("ann@example.com").size(), 1u);
    // After removal a new object is made. The test still holds the old one, so the new one cannot
    // reuse its address and the comparison is meaningful.
    EXPECT_NE(centre.GetCache("mail", "ann@example.com", ""), perAccount);

    perAccount->StoreData("k", "", bytes("data"));
    centre.ClearAll();
    EXPECT_TRUE(centre.GetCachesMatching("").empty());
    EXPECT_EQ(wan::CacheCenter::sharedInstance(), wan::CacheCenter::sharedInstance());
}

}  // namespace
