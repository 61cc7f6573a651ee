// The compact folder list over the demo account on a manual clock: the
// inbox row chosen half a second after loading (row 0 when there is no
// inbox), what a choice posts, fetches and records, the dots and glyphs of
// its rows, and `pause`.
#include <gtest/gtest.h>

#include <QListView>

#include "Infrastructure/Category/kvm_localized.h"
#include "UI/Mail/Session/compact_folder_list.h"
#include "UI/Mail/Session/compact_folder_list_view.h"
#include "bridge/foundation/acd_item_model.h"
#include "tests/UI/Mail/Session/sidebar_world.h"

namespace {

using namespace mailsession;
using sidebarworld::runUntil;

// Sets up the list on a clock that moves only when a test advances it, so the delayed default
// selection happens exactly when a test wants it. `core` records what the controller asks for as
// strings, in order.
class CompactList : public ::testing::Test {
protected:
    CompactList() {
        // The clock is replaced before any controller exists, so no timer of the list can start on
        // the real one.
        clock = std::make_shared<kvm::ManualUiClock>();
        kvm::setUiClock(clock);
    }
    ~CompactList() override {
        // The widget refers to the controller and goes first. Both are reset by hand because
        // members are destroyed only after this body, when the manual clock would already be gone.
        widget.reset();
        controller.reset();
        kvm::setUiClock(nullptr);
    }
    // Builds the list and waits until the row for Spam is there, then lets the remaining events
    // run. The clock is not advanced, so the default selection is still pending on return. A
    // failed ASSERT leaves only this helper, and the calling test goes on.
    void open() {
        auto presenter = world.presenter();
        presenter->switchDisplayType(1);
        controller = std::make_unique<CompactFolderListController>(core);
        controller->setFolderListPresenter(presenter);
        widget = std::make_unique<CompactFolderListWidget>(*controller);
        widget->resize(56, 900);
        widget->show();
        controller->setupDataForAccount();
        ASSERT_TRUE(runUntil([&] { return rowOf("Spam") >= 0; })) << names();
        sidebarworld::drain();
    }
    QVariant objectAt(int row) const { return controller->rows()->index(row, 0).data(bridge::ACDItemModel::ObjectRole); }
    // Rows hold either a folder or a tag. Tags get the prefix "tag ", so a tag cannot be taken for
    // a folder of the same name.
    std::string nameAt(int row) const {
        const QVariant object = objectAt(row);
        if (object.metaType() == QMetaType::fromType<WANFolder>()) return object.value<WANFolder>().name().toStdString();
        return "tag " + object.value<WANTag>().tagName().toStdString();
    }
    std::string names() const {
        std::string out;
        for (int r = 0; r < controller->rows()->rowCount(); ++r) out += nameAt(r) + ", ";
        return out;
    }
    // The first row with that name, or -1, which the tests also use to wait for a row or to show
    // that it is absent.
    int rowOf(const std::string& name) const {
        for (int r = 0; r < controller->rows()->rowCount(); ++r) {
            if (nameAt(r) == name) return r;
        }
        return -1;
    }
    void choose(int row) { widget->selectRow(row); }

    // The world and the core come before the controller and the widget, so they are still alive
    // while those two are destroyed.
    sidebarworld::SidebarWorld world;
    sidebarworld::RecordingCore core;
    std::shared_ptr<kvm::ManualUiClock> clock;
    std::unique_ptr<CompactFolderListController> controller;
    std::unique_ptr<CompactFolderListWidget> widget;
};

TEST_F(CompactList, TheInboxRowIsChosenHalfASecondAfterLoading) {
    // Two favourites before the inbox put it at row 2.
    world.exec("UPDATE Folder SET isFavorited = 1, orderAtFavorite = 2 WHERE folderID = '21'");
    open();
    // As a user folder, Projects would have no row here; it appears because it was made a
    // favourite.
    ASSERT_TRUE(runUntil([&] { return rowOf("Projects") >= 0; })) << names();
    ASSERT_TRUE(runUntil([&] { return rowOf("Inbox") == 2; })) << names();
    EXPECT_EQ(controller->inboxRowIndex(), 2);
    EXPECT_EQ(widget->list()->visualRect(controller->rows()->index(0, 0)).height(), 40);
    // 499 ms and then 1 ms pin the delay to exactly 500: nothing may happen a moment early.
    clock->advance(499);
    EXPECT_TRUE(core.calls.empty());
    clock->advance(1);
    EXPECT_EQ(widget->selectedRow(), 2);
    // The id is read from the row itself, so the expected calls do not depend on the ids in the
    // demo data.
    const std::string inbox = objectAt(2).value<WANFolder>().folderID().toStdString();
    // The whole list is compared, so both the order and the absence of further calls count: the
    // choice is posted, then fetched, then recorded.
    EXPECT_EQ(core.calls,
              (std::vector<std::string>{"post kFolderSelected", "refresh " + inbox, "visit " + inbox + " at 1767225600"}));
    // Chosen already: a second default selection posts nothing.
    core.calls.clear();
    controller->setupDefaultSelecteRow();
    EXPECT_TRUE(core.calls.empty());
}

TEST_F(CompactList, WithoutAnInboxRowZeroIsChosen) {
    // Changed before the list opens, so it never loads an inbox. As type 12 the folder counts as a
    // user folder, which gets no row.
    world.exec("UPDATE Folder SET type = 12 WHERE type = 0");
    open();
    ASSERT_EQ(rowOf("Inbox"), -1) << names();
    clock->advance(500);
    EXPECT_EQ(widget->selectedRow(), 0);
    EXPECT_EQ(controller->inboxRowIndex(), 0);
}

// The clock is never advanced here, so the default selection stays pending and adds no calls to
// the ones compared below.
TEST_F(CompactList, AChoiceIsPostedFetchedAndRecorded) {
    open();
    // User folders are left out of the compact list; system folders stay.
    EXPECT_EQ(rowOf("Projects"), -1) << names();
    // Needs a name that has a row; for a missing one the index would be invalid and the id empty.
    auto idAt = [&](const char* name) { return objectAt(rowOf(name)).value<WANFolder>().folderID().toStdString(); };
    const std::string sent = idAt("Sent");
    const std::string trash = idAt("Trash");
    choose(rowOf("Sent"));
    EXPECT_EQ(core.calls, (std::vector<std::string>{"post kFolderSelected", "refresh " + sent, "visit " + sent + " at 1767225600"}));
    // While the crawler runs: recorded, not fetched.
    core.calls.clear();
    core.crawlerRunning = true;
    choose(rowOf("Trash"));
    EXPECT_EQ(core.calls, (std::vector<std::string>{"post kFolderSelected", "visit " + trash + " at 1767225600"}));
    // Switched off again, so that the missing fetch for the local folder is due to the folder and
    // not to the crawler.
    core.crawlerRunning = false;
    // A local folder: only posted.
    world.exec("UPDATE Folder SET isLocalFolder = 1 WHERE type = 6");
    // The update reaches the rows later, so the wait is for the row's own object to say it is
    // local. The row is looked up anew each time, as it may move or be absent meanwhile.
    ASSERT_TRUE(runUntil([&] {
        const int row = rowOf("Spam");
        return row >= 0 && objectAt(row).value<WANFolder>().isLocalFolder();
    })) << names();
    core.calls.clear();
    choose(rowOf("Spam"));
    EXPECT_EQ(core.calls, (std::vector<std::string>{"post kFolderSelected"}));
    // Kept now because the row can no longer be asked once `pause` has emptied the list.
    const std::string spam = idAt("Spam");
    // A tag: posted; the folder stays current.
    core.calls.clear();
    choose(rowOf("tag IMPORTANT_FLAG"));
    EXPECT_EQ(core.calls, (std::vector<std::string>{"post kMailNotificationTagSelected"}));
    EXPECT_EQ(controller->currentFolder().folderID().toStdString(), spam);
    quenrak::test::saveScreenshot(widget->grab().toImage(), "compact-folder-list.png");

    // Pausing drops the rows but keeps what was chosen, both the folder and the tag.
    controller->pause();
    EXPECT_EQ(controller->rows()->rowCount(), 0);
    EXPECT_EQ(controller->currentFolder().folderID().toStdString(), spam);
    EXPECT_EQ(controller->currentTag().tagName(), "IMPORTANT_FLAG");
}

TEST(CompactRows, DotsAndGlyphs) {
    quenrak::test::uiApp();
    struct Case {
        const char* what;
        qint32 type;
        qint64 unread;
        qint32 sinceVisit;
        bool dot;
    };
    // Which count makes the dot depends on the type. Type 7 has a dot even with both counts at
    // zero; types 3 and 6 have none even with 5 and 5. Type 11 goes by the unread count alone: 2
    // and 0 gives a dot, 0 and 7 gives none. Types 0 and 12 go by the count since the last visit,
    // so an inbox with 9 unread but 0 new has none.
    const Case cases[] = {
        {"outbox, nothing new", 7, 0, 0, true},  {"drafts with counts", 3, 5, 5, false},
        {"spam with counts", 6, 5, 5, false},    {"unread view, unread", 11, 2, 0, true},
        {"unread view, none", 11, 0, 7, false},  {"inbox, new since", 0, 0, 1, true},
        {"inbox, only unread", 0, 9, 0, false},  {"user folder, new", 12, 0, 3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WANMutableFolder folder;
        folder.setType(c.type);
        folder.setUnreadCount(c.unread);
        folder.setUnreadCountSinceLastVisit(c.sinceVisit);
        EXPECT_EQ(compactRowLook(WANFolder(folder)).dot, c.dot);
    }
    // The name says nothing about a star, so the glyph has to come from the value "11". No colour
    // is set either, so the orange is the look's own.
    WANMutableTag star;
    star.setTagValue("11");
    star.setTagName("x");
    const auto starLook = compactRowLook(WANTag(star));
    EXPECT_EQ(starLook.glyph, "star");
    EXPECT_EQ(starLook.glyphColor, QColor(234, 101, 21));
    EXPECT_FALSE(starLook.dot);
    // Here the colour does come from the tag: "#30a46c" is read as 0x30, 0xa4, 0x6c. No name is
    // set, and the row shows the localized text.
    WANMutableTag important;
    important.setTagValue("6");
    important.setTagColor("#30a46c");
    const auto importantLook = compactRowLook(WANTag(important));
    EXPECT_EQ(importantLook.glyph, "mark");
    EXPECT_EQ(importantLook.glyphColor, QColor(0x30, 0xa4, 0x6c));
    EXPECT_EQ(importantLook.displayName, kvm::localized("mail.session.section.importantMail"));
    // An empty variant holds neither a folder nor a tag and gives a look without a glyph.
    EXPECT_TRUE(compactRowLook(QVariant()).glyph.isEmpty());
    EXPECT_EQ(compactRowIcon(starLook).size(), QSize(24, 24));
}

}  // namespace
