// The sidebar presenter over a signed-in account whose folder list was
// synced from the local test service: four groups in order with their sort
// keys, a favourited inbox listed once (under the favourites), an empty
// outbox hidden until it holds mail, the compact sidebar, group collapse
// states kept in the preferences across presenters, folder collapse written
// to the rows and seen after their change notices, and a change of account
// that lists the new account's database only.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "acd/model_delegate.h"
#include "driver/preferences/preferences.h"
#include "folder.h"
#include "presenters/folder_list/folder_list_presenter.h"
#include "tag.h"
#include "tests/presenters/presenter_world.h"

namespace presenterworld {
namespace {

using mailworld::MailWorld;
using wan::FolderListPresenter;

const std::string kAlice = "alice@quenrak.example";
const std::string kBob = "bob@quenrak.example";

class SidebarScreen final : public zorvel_gen::FolderListInterface {
public:
    void ShowLoading(const std::string&) override { log.add("showLoading"); }
    void HideLoading() override { log.add("hideLoading"); }
    void AccountChanged() override { log.add("accountChanged"); }
    Journal log;
};

// Counts the changes a model reports.
class ChangeCounter final : public acd::ModelDelegate {
public:
    void acdModelWillChangeContent(acd::Model*) override {}
    void acdModelDidChangeContent(acd::Model*) override {}
    void acdModelWillReset(acd::Model*) override {}
    void acdModelReset(acd::Model*) override { ++resets; }
    void acdModelWillChangeWithDelta(acd::Model*, const IndexPathDelta&) override {}
    void acdModelDidChangeWithDelta(acd::Model*, const IndexPathDelta&) override { ++deltas; }
    int resets = 0;
    int deltas = 0;
};

// A row of the shown list: "#<group>" for a section, then "<kind>:<id>"
// (folder id or tag value) for each row of it.
std::vector<std::string> shown(const std::shared_ptr<acd::ProxyModel>& model) {
    std::vector<std::string> out;
    for (uint32_t s = 0; s < model->numberOfSections(); ++s) {
        out.push_back("#" + std::to_string(model->groupValueForSection(s).intValue()));
        for (uint32_t r = 0; r < model->numberOfRowsInSection(s); ++r) {
            const auto item = model->objectAtACDIP(makeACDIP(s, r));
            const std::string kind = item.objectValue()->attachedValue().stringValue();
            if (auto folder = std::dynamic_pointer_cast<wan::Folder>(item.objectValue())) {
                out.push_back(kind + ":" + folder->folderID());
            } else if (auto tag = std::dynamic_pointer_cast<wan::Tag>(item.objectValue())) {
                out.push_back(kind + ":" + tag->tagValue());
            }
        }
    }
    return out;
}

bool has(const std::vector<std::string>& rows, const std::string& row) {
    return std::find(rows.begin(), rows.end(), row) != rows.end();
}

class FolderListPresenterTest : public ::testing::Test {
protected:
    FolderListPresenterTest() {
        world.seed(kAlice);
        // A user folder two levels deep below "Work" ("20").
        world.service().state().with([](quenrak::testservice::StateData& d) {
            d.folders.put(kAlice, {{"folderId", "21"}, {"type", 12}, {"name", "Work A"}, {"parentId", "20"},
                                   {"level", 1}, {"order", 1}});
            d.folders.put(kAlice, {{"folderId", "22"}, {"type", 12}, {"name", "Work A1"}, {"parentId", "21"},
                                   {"level", 2}, {"order", 1}});
            return 0;
        });
        world.signIn(kAlice);
        EXPECT_EQ(world.setUpMailRoot(kAlice), 0);
        database = ServiceWorld::database(kAlice);
        // The inbox is a favourite (third in the favourites) and the
        // account has a tag of its own.
        MailWorld::Exec(database, "UPDATE Folder SET isFavorited = 1, orderAtFavorite = 3 WHERE type = 0");
        MailWorld::Exec(database,
                        "INSERT INTO Tag (tagName, tagValue, tagType, isFavorited, orderAtFavorite) "
                        "VALUES ('Project', '15', 0, 0, 0)");
    }

    std::shared_ptr<FolderListPresenter> make(const std::string& email) {
        auto account = quenrak::test::storedAccount(world.accounts.accountDatabase(), email);
        EXPECT_TRUE(account) << email;
        return std::static_pointer_cast<FolderListPresenter>(
            zorvel_gen::FolderListPresenter::CreateInstance(account, screen));
    }
    // Waits until the shown list satisfies `done`.
    std::vector<std::string> waitUntil(const std::shared_ptr<acd::ProxyModel>& model,
                                       const std::function<bool(const std::vector<std::string>&)>& done) {
        EXPECT_TRUE(runMainUntil([&] { return done(shown(model)); })) << joined(shown(model));
        drainMain();
        return shown(model);
    }
    // Updates a folder through its row, so that the lists hear of it.
    void changeFolder(const std::string& folderId, const std::function<void(wan::MutableFolder&)>& change) {
        auto folder = MailWorld::FolderOf(database, folderId);
        ASSERT_TRUE(folder) << folderId;
        auto copy = folder->mutableCopy();
        change(*copy);
        database->executeReadWriteAndWait([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
            EXPECT_TRUE(copy->updateObject(c));
        });
    }
    std::string inboxId() { return MailWorld::ValueOf(database, "SELECT folderID FROM Folder WHERE type = 0"); }
    std::string outboxId() { return MailWorld::ValueOf(database, "SELECT folderID FROM Folder WHERE type = 7"); }

    ServiceWorld world;
    std::shared_ptr<gem::Context> database;
    std::shared_ptr<SidebarScreen> screen = std::make_shared<SidebarScreen>();
};

TEST_F(FolderListPresenterTest, FourGroupsListTheFavouriteInboxOnceAndSortByTheirKeys) {
    auto presenter = make(kAlice);
    auto model = presenter->proxyModel();
    EXPECT_EQ(presenter->proxyModel(), model) << "built once";
    // The favourites are a list of their own, read beside the others: each
    // group asserted below is waited for.
    const std::string inbox = inboxId();
    const auto rows = waitUntil(model, [&](const auto& r) {
        return has(r, "Tag:15") && has(r, "Folder:22") && has(r, "FavoriteFolder:" + inbox);
    });

    // The four groups, in order; the inbox only among the favourites.
    std::vector<std::string> groups;
    for (const auto& row : rows) {
        if (row[0] == '#') groups.push_back(row);
    }
    EXPECT_EQ(groups, (std::vector<std::string>{"#0", "#1", "#2", "#3"}));
    EXPECT_TRUE(has(rows, "FavoriteFolder:" + inbox)) << joined(rows);
    EXPECT_FALSE(has(rows, "Folder:" + inbox)) << joined(rows);
    // An empty outbox is hidden, as are the recently read folder and the
    // flag tags that are not favourites.
    EXPECT_FALSE(has(rows, "Folder:" + outboxId()));
    EXPECT_FALSE(has(rows, "Tag:1"));
    for (const auto& row : {"Folder:20", "Folder:21", "Folder:22"}) EXPECT_TRUE(has(rows, row)) << row;

    // Sort keys: a tag's value right-aligned in 9 characters, a favourite's
    // order after "0" in 9 digits; the folders keep their tree order.
    for (uint32_t s = 0; s < model->numberOfSections(); ++s) {
        std::string last;
        for (uint32_t r = 0; r < model->numberOfRowsInSection(s); ++r) {
            const auto item = model->objectAtACDIP(makeACDIP(s, r));
            const std::string key = FolderListPresenter::SortKeyOf(item);
            EXPECT_LE(last, key) << "section " << s << " row " << r;
            last = key;
            if (auto tag = std::dynamic_pointer_cast<wan::Tag>(item.objectValue()); tag && tag->tagValue() == "15") {
                EXPECT_EQ(key, "200000015");
            }
            if (auto folder = std::dynamic_pointer_cast<wan::Folder>(item.objectValue());
                folder && folder->folderID() == inbox) {
                EXPECT_EQ(key, "0000000003");
            }
        }
    }

    // Unfavourited, the inbox moves to the folder group. The two groups are
    // two lists that follow the change one after the other: the move is
    // complete once the inbox is in the one and gone from the other.
    changeFolder(inbox, [](wan::MutableFolder& f) { f.setIsFavorited(false); });
    const auto after = waitUntil(model, [&](const auto& r) {
        return has(r, "Folder:" + inbox) && !has(r, "FavoriteFolder:" + inbox);
    });
    EXPECT_TRUE(has(after, "Folder:" + inbox));
    EXPECT_FALSE(has(after, "FavoriteFolder:" + inbox));
}

TEST_F(FolderListPresenterTest, TheOutboxShowsOnlyWithMailAndTheCompactSidebarHidesUserFoldersAndTags) {
    auto presenter = make(kAlice);
    auto model = presenter->proxyModel();
    waitUntil(model, [](const auto& r) { return has(r, "Tag:15"); });
    const std::string outbox = outboxId();
    changeFolder(outbox, [](wan::MutableFolder& f) { f.setMailsCount(1); });
    waitUntil(model, [&](const auto& r) { return has(r, "Folder:" + outbox); });

    presenter->switchDisplayType(FolderListPresenter::kDisplayCompact);
    const auto compact = shown(model);
    EXPECT_EQ(model->numberOfSections(), 1u) << "no group headers: " << joined(compact);
    EXPECT_FALSE(has(compact, "Folder:20"));
    EXPECT_FALSE(has(compact, "Tag:15"));
    EXPECT_TRUE(has(compact, "Folder:" + outbox));
    EXPECT_TRUE(has(compact, "FavoriteFolder:" + inboxId()));
    for (int32_t group = 0; group < FolderListPresenter::kGroupCount; ++group) {
        EXPECT_EQ(presenter->isGroupCollapsed(group), group > 1) << group;
    }

    presenter->switchDisplayType(FolderListPresenter::kDisplayFull);
    const auto full = shown(model);
    EXPECT_TRUE(has(full, "Folder:20"));
    EXPECT_TRUE(has(full, "Tag:15"));
    EXPECT_EQ(model->numberOfSections(), 4u);
}

TEST_F(FolderListPresenterTest, ACollapsedGroupIsStoredForTheAccountAndSurvivesANewPresenter) {
    auto presenter = make(kAlice);
    for (int32_t group = 0; group < FolderListPresenter::kGroupCount; ++group) {
        EXPECT_FALSE(presenter->isGroupCollapsed(group)) << "a fresh account starts expanded";
    }
    // Before the model exists the state is stored all the same.
    presenter->updateGroupCollapsedStatus(FolderListPresenter::kGroupOther, true);
    auto model = presenter->proxyModel();
    waitUntil(model, [](const auto& r) { return has(r, "Tag:15"); });
    auto counter = std::make_shared<ChangeCounter>();
    model->addDelegate(counter);

    // The refilter is reported at once, as one change (the lists may still
    // be delivering changes of their own, so count around the call only).
    int before = counter->deltas;
    presenter->updateGroupCollapsedStatus(FolderListPresenter::kGroupTag, true);
    EXPECT_FALSE(has(shown(model), "Tag:15"));
    EXPECT_EQ(counter->deltas, before + 1);
    auto prefs = world.accounts.root()->preferences();
    EXPECT_EQ(prefs->GetInt(kAlice + "_collapsed_status" + "Tag"), 1);
    EXPECT_EQ(prefs->GetInt(kAlice + "_collapsed_status" + "Other"), 1);
    // Collapsing it again changes nothing.
    before = counter->deltas;
    presenter->updateGroupCollapsedStatus(FolderListPresenter::kGroupTag, true);
    EXPECT_EQ(counter->deltas, before);

    auto next = make(kAlice);
    EXPECT_TRUE(next->isGroupCollapsed(FolderListPresenter::kGroupTag));
    EXPECT_TRUE(next->isGroupCollapsed(FolderListPresenter::kGroupOther));
    EXPECT_FALSE(next->isGroupCollapsed(FolderListPresenter::kGroupFolder));
    auto nextModel = next->proxyModel();
    const auto rows = waitUntil(nextModel, [](const auto& r) { return has(r, "Folder:20"); });
    EXPECT_FALSE(has(rows, "Tag:15"));

    next->updateGroupCollapsedStatus(FolderListPresenter::kGroupTag, false);
    waitUntil(nextModel, [](const auto& r) { return has(r, "Tag:15"); });
    EXPECT_EQ(prefs->GetInt(kAlice + "_collapsed_status" + "Tag"), 0);
}

TEST_F(FolderListPresenterTest, CollapsingAFolderHidesItsDescendantsOnceTheRowsHaveChanged) {
    auto presenter = make(kAlice);
    auto model = presenter->proxyModel();
    waitUntil(model, [](const auto& r) { return has(r, "Folder:22"); });
    auto work = MailWorld::FolderOf(database, "20");
    ASSERT_TRUE(work);
    EXPECT_FALSE(presenter->isCollapsed(work));

    presenter->updateFolderCollapsedStatus(work, true);
    auto rows = waitUntil(model, [](const auto& r) { return !has(r, "Folder:21") && !has(r, "Folder:22"); });
    EXPECT_TRUE(has(rows, "Folder:20"));
    EXPECT_EQ(MailWorld::RowsOf(database, "SELECT folderID, collapseStatus, calculatedHiddenStatus FROM Folder "
                                          "WHERE folderID IN ('20', '21', '22') ORDER BY folderID"),
              (std::vector<std::vector<std::string>>{{"20", "1", "0"}, {"21", "0", "1"}, {"22", "0", "1"}}));
    EXPECT_TRUE(presenter->isCollapsed(MailWorld::FolderOf(database, "20")));
    EXPECT_FALSE(presenter->isShown(MailWorld::FolderOf(database, "21")));

    presenter->updateFolderCollapsedStatus(MailWorld::FolderOf(database, "20"), false);
    rows = waitUntil(model, [](const auto& r) { return has(r, "Folder:21") && has(r, "Folder:22"); });
    EXPECT_EQ(MailWorld::ValueOf(database, "SELECT collapseStatus FROM Folder WHERE folderID = '20'"), "-1");
    EXPECT_EQ(MailWorld::ValueOf(database, "SELECT calculatedHiddenStatus FROM Folder WHERE folderID = '22'"), "0");
}

TEST_F(FolderListPresenterTest, AChangeOfAccountListsTheNewDatabaseOnlyAndTellsTheScreenAfterwards) {
    world.seed(kBob);
    world.service().state().with([](quenrak::testservice::StateData& d) {
        d.folders.put(kBob, {{"folderId", "30"}, {"type", 12}, {"name", "Bob only"}, {"level", 0}, {"order", 9}});
        return 0;
    });
    world.signIn(kBob);
    ASSERT_EQ(world.setUpMailRoot(kBob), 0);

    auto presenter = make(kAlice);
    auto model = presenter->proxyModel();
    waitUntil(model, [](const auto& r) { return has(r, "Tag:15"); });

    presenter->changeAccount(quenrak::test::storedAccount(world.accounts.accountDatabase(), kBob));
    EXPECT_TRUE(screen->log.all().empty()) << "told later, on main";
    drainMain();
    EXPECT_EQ(screen->log.all(), (std::vector<std::string>{"accountChanged"}));

    auto bobs = presenter->proxyModel();
    EXPECT_NE(bobs, model);
    const auto rows = waitUntil(bobs, [](const auto& r) { return has(r, "Folder:30"); });
    EXPECT_FALSE(has(rows, "Tag:15")) << joined(rows);
    EXPECT_FALSE(has(rows, "Folder:21")) << joined(rows);
}

}  // namespace
}  // namespace presenterworld
