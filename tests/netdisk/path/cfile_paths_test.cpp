// Drive path texts, local places of drive files (never outside the cache,
// whatever names the server sends) and the row routines over the table.
#include "netdisk/path/cfile_paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "driver/cache/file_disk_cache.h"
#include "netdisk/path/cfile_rows.h"
#include "tests/netdisk/netdisk_test_support.h"
#include "tests/netdisk/row_lineage.h"

namespace {

using netdisktest::DriveDatabase;

// Checks three layers: text work on drive paths, the choice of a local place for a drive file, and
// routines that find, remove and re-path rows in a real table. The row tests each start from a
// Tree, which fills a fresh database; reads go through db.read, changes through db.write, and
// results are mostly read back with plain SQL. A child is tied to its folder twice, by its dir
// text and by its parentRid, so a routine that moves a folder's content has to keep both in step.
TEST(NetDiskPaths, TextRules) {
    struct Case {
        const char* path;
        const char* normalized;
        const char* parent;
        const char* name;
    };
    // Normalizing appends a slash unless the text already ends in one and does not collapse
    // doubles, so "/#user/a/b//" comes back unchanged; the empty text and "/" both give the root.
    // Parent and name ignore trailing slashes: for the same path they are "/#user/a/" and "b".
    const Case cases[] = {
        {"", "/#user/", "/", ""},
        {"/", "/#user/", "/", ""},
        {"/#user/", "/#user/", "/", "#user"},
        {"/#user/a", "/#user/a/", "/#user/", "a"},
        {"/#user/a/b.txt", "/#user/a/b.txt/", "/#user/a/", "b.txt"},
        {"/#user/a/b//", "/#user/a/b//", "/#user/a/", "b"},
        {"plain", "plain/", "", "plain"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(wan::NormalizeNetDiskDirPath(c.path), c.normalized) << c.path;
        EXPECT_EQ(wan::ParentDirOfNetDiskPath(c.path), c.parent) << c.path;
        EXPECT_EQ(wan::NameOfNetDiskPath(c.path), c.name) << c.path;
    }
    EXPECT_EQ(wan::JoinNetDiskPath("", "a"), "/#user/a");
    EXPECT_EQ(wan::JoinNetDiskPath("/#user/x", "a"), "/#user/x/a");
    EXPECT_EQ(wan::JoinNetDiskPath("/#user/x/", "a"), "/#user/x/a");
    EXPECT_EQ(wan::FileExtensionOf("a.tar.gz"), "gz");
    // The extension starts after the last dot but the base name ends at the first, so the "tar" of
    // "a.tar.gz" is in neither part.
    EXPECT_EQ(wan::FileBaseNameOf("a.tar.gz"), "a");
    EXPECT_EQ(wan::FileExtensionOf("a."), "");
    EXPECT_EQ(wan::FileExtensionOf("a"), "");
    EXPECT_EQ(wan::MtTypeName(1), "quenrak_mt_tempfilespace");
    EXPECT_EQ(wan::MtTypeName(2), "quenrak_mt_domain_space");
    EXPECT_EQ(wan::MtTypeName(7), "quenrak_mt_netdisk");
    EXPECT_EQ(wan::MtTypeName(-1), "quenrak_mt_netdisk");
    EXPECT_TRUE(wan::IsImageExtension("JPEG"));
    EXPECT_FALSE(wan::IsImageExtension("tiff"));
}

TEST(NetDiskPaths, UniqueLocalNamesCountFromOne) {
    quenrak::test::TempDir dir;
    const std::string folder = dir.path();
    EXPECT_EQ(wan::UniqueLocalFileName(folder, "B.E"), "B.E");
    // The answer depends on which files exist, so each name is created on disk before the next
    // question: with B.E taken it is B(1).E, and with both taken B(2).E.
    std::ofstream(dir.file("B.E")) << "1";
    EXPECT_EQ(wan::UniqueLocalFileName(folder, "B.E"), "B(1).E");
    std::ofstream(dir.file("B(1).E")) << "1";
    EXPECT_EQ(wan::UniqueLocalFileName(folder, "B.E"), "B(2).E");
    std::ofstream(dir.file("N")) << "1";
    EXPECT_EQ(wan::UniqueLocalFileName(folder, "N"), "N(1)");
    std::ofstream(dir.file("x.y.z")) << "1";
    // The number follows the part before the first dot, and only the last extension is added
    // again, so the middle "y" is dropped.
    EXPECT_EQ(wan::UniqueLocalFileName(folder, "x.y.z"), "x(1).z");
}

TEST(NetDiskPaths, ServerNamesNeverLeadOutOfTheCache) {
    quenrak::test::TempDir dir;
    auto cache = std::make_shared<wan::FileDiskCache>(dir.file("open_file"), "open_file");
    struct Case {
        const char* partition;
        const char* dir;
        const char* name;
    };
    const Case cases[] = {
        {"", "/#user/", "../../x"},
        {"", "/#user/", "a/b"},
        {"..", "/#user/", "x"},
        {"", "/#user/../../", "x"},
        {"", "/#user/a/../../../", "x"},
        {"p/../..", "/#user/", ".."},
        {"", "/#user/", ""},
        {"", "/#user/", "."},
        {"", "/etc/", "passwd"},
    };
    for (const auto& c : cases) {
        for (bool preserve : {false, true}) {
            auto row = std::make_shared<wan::MutableOpenFile>();
            row->setPartition(c.partition);
            row->setDir(c.dir);
            row->setName(c.name);
            // The item id leads upwards in every case too, so a local path made from it has to be
            // held inside the cache as well.
            row->setItemId("../id");
            std::string chosen;
            const std::string target = wan::TargetLocalPathOfOpenFile(row, cache, preserve, chosen);
            SCOPED_TRACE(std::string(c.partition) + "|" + c.dir + "|" + c.name + (preserve ? " preserved" : ""));
            ASSERT_FALSE(target.empty());
            EXPECT_TRUE(wan::IsPathUnder(target, cache->basePath())) << target;
            EXPECT_EQ(target.find("/../"), std::string::npos) << target;
            if (preserve) {
                // In preserved mode the chosen part is what the row stores, and
                // LocalPathOfOpenFile must lead from it back to the same target.
                row->setLocalFilePath(chosen);
                EXPECT_EQ(wan::LocalPathOfOpenFile(row, cache, true), target);
                // The stored part can be bad as well: a row whose local path climbs upwards must
                // still resolve to a place below the base path.
                row->setLocalFilePath("../../../outside");
                const std::string path = wan::LocalPathOfOpenFile(row, cache, true);
                EXPECT_TRUE(wan::IsPathUnder(path, cache->basePath())) << path;
            }
        }
    }
    auto empty = std::make_shared<wan::MutableOpenFile>();
    EXPECT_EQ(wan::LocalPathOfOpenFile(empty, cache, true), "");
    // Whole path parts are compared and not leading characters, so /a/bc is not below /a/b. Dots
    // are resolved first: /a/b/../c is /a/c and lies outside, while /a/b/c/./d is /a/b/c/d and
    // lies inside.
    EXPECT_FALSE(wan::IsPathUnder("/a/bc", "/a/b"));
    EXPECT_FALSE(wan::IsPathUnder("/a/b/../c", "/a/b"));
    EXPECT_TRUE(wan::IsPathUnder("/a/b/c/./d", "/a/b/"));
}

// A small tree: the root's first level holds folder "docs" (with "a.txt" and
// folder "deep" holding "b.txt") and file "c.txt" tagged "100".
struct Tree {
    DriveDatabase db;
    std::shared_ptr<wan::MutableOpenFile> docs, a, deep, b, c, tagged;

    Tree() {
        // Each folder goes in before its children because a child stores the folder's rid. The
        // tests also expect names() to give the rows in this order.
        docs = db.insert([](auto& r) { fill(r, "dir", "/#user/", "docs", "D", 0); });
        a = db.insert([&](auto& r) { fill(r, "file", "/#user/docs/", "a.txt", "A", docs->rid()); });
        deep = db.insert([&](auto& r) { fill(r, "dir", "/#user/docs/", "deep", "E", docs->rid()); });
        b = db.insert([&](auto& r) { fill(r, "file", "/#user/docs/deep/", "b.txt", "B", deep->rid()); });
        c = db.insert([](auto& r) {
            fill(r, "file", "/#user/", "c.txt", "C", 0);
            r.setTags({"100"});
        });
        // The tags 10 and 7 stand beside the 100 of c.txt, so a search that matched parts of tags
        // would hit the wrong row.
        tagged = db.insert([](auto& r) {
            fill(r, "dir", "/#user/", "shared", "S", 0);
            r.setTags({"10", "7"});
        });
    }

    // The dir is the path of the parent folder with its closing slash and has to agree with
    // parent, the rid of that same folder; 0 is used on the first level, where no parent row is
    // stored.
    static void fill(wan::MutableOpenFile& r, const char* type, const char* dir, const char* name, const char* id,
                     uint64_t parent) {
        r.setType(type);
        r.setDir(dir);
        r.setName(name);
        r.setItemId(id);
        r.setParentRid(static_cast<int64_t>(parent));
    }

    std::vector<std::string> names() { return db.column("SELECT name FROM OpenFile ORDER BY rid"); }
};

TEST(NetDiskRows, FindFolderRowGivesRootPlaceholdersOnly) {
    Tree tree;
    // This row carries the item id of the root. The lookup must neither return it in place of the
    // root nor give it out as the folder /#user/fake/.
    tree.db.insert([](auto& r) { Tree::fill(r, "dir", "/#user/", "fake", "/#user/", 0); });
    tree.db.read([&](const auto& c) {
        auto root = wan::FindFolderRow(c, "/#user/", "", 0);
        ASSERT_TRUE(root);
        EXPECT_EQ(root->rid(), 0u);
        EXPECT_EQ(root->itemId(), "/#user/");
        EXPECT_EQ(root->dir(), "/");
        EXPECT_EQ(root->name(), "#user");
        auto share = wan::FindFolderRow(c, "/#user/fromshare/", "", 0);
        ASSERT_TRUE(share);
        EXPECT_EQ(share->itemId(), "/#user/fromshare/");
        EXPECT_EQ(share->dir(), "/#user/");
        auto docs = wan::FindFolderRow(c, "/#user/docs/", "", 0);
        ASSERT_TRUE(docs);
        EXPECT_EQ(docs->rid(), tree.docs->rid());
        EXPECT_FALSE(wan::FindFolderRow(c, "/#user/docs/", "", 1));   // another drive context
        EXPECT_FALSE(wan::FindFolderRow(c, "/#user/docs/", "p", 0));  // another partition
        EXPECT_FALSE(wan::FindFolderRow(c, "/#user/missing/", "", 0));
        EXPECT_FALSE(wan::FindFolderRow(c, "/#user/fake/", "", 0));  // carries the root's id
        EXPECT_TRUE(wan::HasChildNamed(c, "a.txt", static_cast<int64_t>(tree.docs->rid()), "file"));
        EXPECT_FALSE(wan::HasChildNamed(c, "a.txt", static_cast<int64_t>(tree.docs->rid()), "dir"));
        EXPECT_TRUE(wan::HasChildWithItemId(c, "E", static_cast<int64_t>(tree.docs->rid())));
        // Only direct children count: B lies one level further down, in the folder deep.
        EXPECT_FALSE(wan::HasChildWithItemId(c, "B", static_cast<int64_t>(tree.docs->rid())));
    });
}

TEST(NetDiskRows, RemovingChildrenGoesDownTheTreeAndKeepsWhatIsAsked) {
    Tree tree;
    std::vector<std::shared_ptr<wan::OpenFile>> removed;
    int32_t kept = -1;
    tree.db.write([&](const auto& c) {
        // The return value counts the children that were kept. With A and E listed both children
        // of docs stay, and since deep stays, nothing below it is touched: b.txt survives although
        // B is not listed.
        kept = wan::RemoveChildRows(c, static_cast<int64_t>(tree.docs->rid()), removed, false, {"A", "E"});
    });
    EXPECT_EQ(kept, 2);
    EXPECT_TRUE(removed.empty());
    EXPECT_EQ(tree.names().size(), 6u);

    tree.db.write([&](const auto& c) {
        // Without E the folder deep goes, and b.txt below it too. The removed list holds files
        // only, so it names b.txt but not deep, although both rows are gone.
        kept = wan::RemoveChildRows(c, static_cast<int64_t>(tree.docs->rid()), removed, false, {"A"});
    });
    EXPECT_EQ(kept, 1);
    ASSERT_EQ(removed.size(), 1u);
    EXPECT_EQ(removed[0]->name(), "b.txt");
    EXPECT_EQ(tree.names(), (std::vector<std::string>{"docs", "a.txt", "c.txt", "shared"}));
}

TEST(NetDiskRows, RemovingTaggedRowsMatchesTheWholeTag) {
    Tree tree;
    std::vector<std::shared_ptr<wan::OpenFile>> removed;
    tree.db.write([&](const auto& c) { EXPECT_EQ(wan::RemoveTaggedRows(c, "10", removed, false, {}), 0); });
    EXPECT_EQ(tree.names(), (std::vector<std::string>{"docs", "a.txt", "deep", "b.txt", "c.txt"}));
    // The tag is no search pattern: % must not match everything, and 0 must not match the end of
    // 100.
    tree.db.write([&](const auto& c) { wan::RemoveTaggedRows(c, "%", removed, false, {}); });
    tree.db.write([&](const auto& c) { wan::RemoveTaggedRows(c, "0", removed, false, {}); });
    EXPECT_EQ(tree.names().size(), 5u);
    tree.db.write([&](const auto& c) { wan::RemoveTaggedRows(c, "100", removed, false, {}); });
    EXPECT_EQ(tree.names(), (std::vector<std::string>{"docs", "a.txt", "deep", "b.txt"}));
}

TEST(NetDiskRows, WalksDownTheTreeEndOnRowsThatAreTheirOwnAncestors) {
    // Tables an earlier version wrote: a folder stored as its own parent, and
    // a folder whose parent is its own subfolder.
    struct Case {
        const char* what;
        bool twoRows;
    };
    // Four runs, each with its own Tree: two shapes of loop, each tried with both routines that
    // walk down. In the first shape docs names itself as its parent; in the second the walk goes
    // from docs to deep and there meets docs again.
    for (const Case& cycle : {Case{"own parent", false}, Case{"parent below itself", true}}) {
        SCOPED_TRACE(cycle.what);
        for (const bool removing : {true, false}) {
            SCOPED_TRACE(removing ? "removing" : "re-pathing");
            Tree tree;
            const auto docsRid = static_cast<int64_t>(tree.docs->rid());
            tree.db.write([&](const auto& c) {
                tree.docs->setParentRid(cycle.twoRows ? static_cast<int64_t>(tree.deep->rid()) : docsRid);
                tree.docs->updateObject(c);
            });
            std::vector<std::shared_ptr<wan::OpenFile>> removed;
            tree.db.write([&](const auto& c) {
                if (removing) {
                    EXPECT_EQ(wan::RemoveChildRows(c, docsRid, removed, false, {}), 0);
                } else {
                    wan::ReparentChildRows(c, "/#user/papers/", docsRid, nullptr, false, "P");
                }
            });
            const auto rows = tree.db.column("SELECT rid || '|' || parentRid FROM OpenFile");
            EXPECT_TRUE(netdisktest::RowsThatAreTheirOwnAncestors(rows).empty());
            // The folder walked from stays where it is, out of the loop.
            auto docs = tree.db.load(tree.docs->rid());
            ASSERT_TRUE(docs);
            // Treated as one of its own descendants, docs would have been deleted or given a dir
            // below /#user/papers/. Instead it ends on the first level with parentRid 0, which
            // breaks the loop.
            EXPECT_EQ(docs->dir(), "/#user/");
            EXPECT_EQ(docs->parentRid(), 0);
            if (removing) {
                EXPECT_EQ(tree.names(), (std::vector<std::string>{"docs", "c.txt", "shared"}));
                std::vector<std::string> files;
                for (const auto& row : removed) files.push_back(row->name());
                EXPECT_EQ(files, (std::vector<std::string>{"a.txt", "b.txt"}));
            } else {
                EXPECT_EQ(tree.db.column("SELECT dir FROM OpenFile WHERE rid IN (" + std::to_string(tree.a->rid()) +
                                         "," + std::to_string(tree.b->rid()) + ") ORDER BY rid"),
                          (std::vector<std::string>{"/#user/papers/", "/#user/papers/deep/"}));
            }
        }
    }
}

TEST(NetDiskRows, ReparentingRewritesDirsDownTheTreeAndMovesPreservedCopies) {
    Tree tree;
    quenrak::test::TempDir cacheDir;
    auto cache = std::make_shared<wan::FileDiskCache>(cacheDir.file("open_file"), "open_file");
    // b.txt was downloaded into the preserved folder tree.
    tree.db.write([&](const auto& c) {
        tree.b->setLocalFilePath("b.txt");
        tree.b->updateObject(c);
    });
    // Taken before the rows change, because the path follows from the dir that is about to be
    // rewritten.
    const std::string oldCopy = wan::LocalPathOfOpenFile(tree.b, cache, true);
    std::filesystem::create_directories(std::filesystem::path(oldCopy).parent_path());
    std::ofstream(oldCopy) << "bytes";

    tree.db.write([&](const auto& c) {
        // The new dir is passed without a closing slash, yet the stored dirs must end in one.
        wan::ReparentChildRows(c, "/#user/papers", static_cast<int64_t>(tree.docs->rid()), cache, true, "P");
    });
    // Direct children get the given id P, while b.txt gets E, the id of its own folder deep. Its
    // dir is the new dir of deep plus the folder's name: "/#user/papers/" and "deep/".
    EXPECT_EQ(tree.db.column("SELECT dir || '|' || parentItemId FROM OpenFile WHERE rid IN (" +
                             std::to_string(tree.a->rid()) + "," + std::to_string(tree.b->rid()) + ") ORDER BY rid"),
              (std::vector<std::string>{"/#user/papers/|P", "/#user/papers/deep/|E"}));
    EXPECT_FALSE(std::filesystem::exists(oldCopy));
    EXPECT_TRUE(std::filesystem::exists(cacheDir.file("open_file/papers/deep/b.txt")));
}

}  // namespace
