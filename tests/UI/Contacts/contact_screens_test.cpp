// The contacts screens' rules and controllers, headless: the field labels,
// the folder column's order, refresh batches and rename, the contact list's
// filter and the row kept after a deletion, and the detail pane's action
// bar and its dropping of answers for a contact left behind.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "Infrastructure/Shell/notification_bus.h"
#include "UI/Contacts/contact_card.h"
#include "UI/Contacts/contact_detail.h"
#include "UI/Contacts/contact_editor.h"
#include "UI/Contacts/contact_search.h"
#include "UI/Contacts/contact_folder_list.h"
#include "UI/Contacts/contact_list.h"
#include "UI/Contacts/contact_localization.h"
#include "folder.h"
#include "src/contact/item/contact_name_forms.h"
#include "gem/context.h"
#include "tests/UI/ui_test_app.h"

namespace {

using namespace kvm;

// Every folder made here has a row id of its own, so that a filter that
// names the wrong folders fails.
WANFolder folder(const QString& name, int type, const QString& id = {}) {
    // The lambda runs on the first call only, so every folder is created in one shared context
    // with the folder class registered once. The static also keeps that context alive for the
    // folders made in later calls. A new context in each call would break up the sequence the
    // distinct row ids come from.
    static const auto rids = [] {
        auto context = std::make_shared<gem::Context>();
        wan::Folder::registerClass(context);
        return context;
    }();
    WANMutableFolder f = WANMutableFolder::withContext(GemContext(rids));
    f.setName(name);
    f.setType(type);
    // Without an id the name serves as folder id, so two calls with the same name give folders
    // that agree in id but not in row id. The tests on sameness of folders rely on that
    // difference.
    f.setFolderID(id.isEmpty() ? name : id);
    return f;
}

// Sets the name, the display name and the address, and leaves the pinyin forms and the section
// alone. A test that needs those calls setContactNameForms itself.
WANContact person(const QString& name, const QString& email) {
    WANMutableContact c;
    c.setName(name);
    c.setDisplayName(name);
    c.setEmail(email);
    return c;
}

TEST(ContactLocalization, WordsMapExactlyAndOthersPassThrough) {
    // The size is pinned, so a word added to or taken from the table has to change this number
    // too. That keeps an accidental edit of the table from passing unnoticed.
    EXPECT_EQ(KVMContactLocalization::localizationDictionary().size(), 46);
    const struct {
        const char* word;
        const char* key;
    } cases[] = {
        {"workEmail", "contact.common.workEmail"},
        {"WorkEmail", "WorkEmail"},  // another case is another word
        {"star contact", "contact.folder.list.star.contact"},
        {"bussinessFax", "contact.common.bussinessFax"},
        {"ungrouped", "contact.folder.list.ungrouped"},
        {"Team A", "Team A"},  // a user's group keeps its name
        {"contact.folder.list.contact.title", "contact.folder.list.contact.title"},
    };
    // The lookup is exact and case-sensitive, and a word it does not find comes back unchanged. A
    // string that is already a key therefore survives a second lookup, as the last case shows.
    for (const auto& c : cases) {
        EXPECT_EQ(KVMContactLocalization::localizationForKey(QString::fromUtf8(c.word)), QString::fromLatin1(c.key))
            << c.word;
    }
    // Every key the table names has a text in each language.
    for (const QString& key : KVMContactLocalization::localizationDictionary()) {
        // The check counts a key as lacking a text when localized() hands the key itself back.
        EXPECT_NE(localized(key), key) << key.toStdString();
    }
}

TEST(ContactLocalization, SectionLetters) {
    const struct {
        const char* pinyin;
        const char* letter;
    } cases[] = {{"maryann", "M"}, {"zhangsan", "Z"}, {"", "#"}, {"7hills", "#"}, {"Ada", "A"}, {"_x", "#"}};
    // The letter is the first character in upper case when that is a Latin letter, so "maryann"
    // files under "M". A digit, a punctuation mark or an empty string falls into the "#" section.
    for (const auto& c : cases) EXPECT_EQ(contactSectionLetter(QString::fromLatin1(c.pinyin)), c.letter) << c.pinyin;
}

// The forms a written contact carries: the core's pinyin of its name
// (syllables with their capitals, other letters with their case) and the
// section letter of that pinyin.
TEST(ContactLocalization, NameFormsOfAWrittenContact) {
    // The short form takes one capital for each Chinese syllable but keeps a run of Latin letters
    // whole: the mixed name gives "Bob Zhang" in full and "Bob Z" in short. A character without a
    // syllable becomes "#", which then also decides its section.
    const struct {
        const char* name;  // UTF-8
        const char* pinyin;
        const char* jianpin;
        const char* section;
    } cases[] = {
        {"\xE6\x9D\x8E\xE4\xBC\x9F", "LiWei", "LW", "L"},    // 李伟
        {"\xE6\x9E\x97\xE4\xBC\x9F", "LinWei", "LW", "L"},   // 林伟, as the demo account stores him
        {"maryann", "maryann", "maryann", "M"},
        {"9lives", "9lives", "9lives", "#"},
        {"", "", "", "#"},
        {"Bob \xE5\xBC\xA0", "Bob Zhang", "Bob Z", "B"},  // Bob 张
        {"\xED\x95\x9C", "#", "#", "#"},                  // 한: no syllable
    };
    for (const auto& c : cases) {
        WANMutableContact contact;
        contact.setName(QString::fromUtf8(c.name));
        // The display name starts out different from the name on purpose. The last expectation of
        // the loop then proves that setContactNameForms overwrites it with the name; with an equal
        // or empty value that step could be lost unseen.
        contact.setDisplayName(QStringLiteral("stale"));
        setContactNameForms(contact);
        EXPECT_EQ(contact.pinYinName(), QString::fromUtf8(c.pinyin)) << c.name;
        EXPECT_EQ(contact.jianPinName(), QString::fromUtf8(c.jianpin)) << c.name;
        EXPECT_EQ(contact.groupName(), QString::fromLatin1(c.section)) << c.name;
        EXPECT_EQ(contact.displayName(), QString::fromUtf8(c.name)) << c.name;
    }
}

// A name written by a screen files under the same letter as the
// lower-case forms the service and the contacts kit store for it, so the
// contact keeps its section once the service's answer replaces its forms.
TEST(ContactLocalization, TheScreensAndTheCoreFileANameUnderOneLetter) {
    // The names cover one written only in Chinese characters, two in Latin letters with a space, a
    // mixed one and one that begins with a digit, because each of these takes a different way
    // through the pinyin conversion.
    for (const char* name : {"\xE6\x9E\x97\xE4\xBC\x9F", "Zoe Li", "Bob \xE5\xBC\xA0", "Mary Ann", "9lives"}) {
        WANMutableContact screen;
        screen.setName(QString::fromUtf8(name));
        setContactNameForms(screen);
        EXPECT_EQ(screen.pinYinName().toStdString(), wan::PinyinOfString(name)) << name;
        EXPECT_EQ(screen.jianPinName().toStdString(), wan::JianpinOfString(name)) << name;
        // The two sides reach the letter by different routes: the screen stores it with the other
        // forms, while the right side derives it from ContactPinyinOf. If they differed, a contact
        // would jump to another section when the service's answer arrives.
        EXPECT_EQ(screen.groupName(), contactSectionLetter(QString::fromStdString(wan::ContactPinyinOf(name)))) << name;
    }
}

TEST(ContactFolderRows, BuiltInsFirstThenFoldersByTypeThenGroupsByName) {
    // The input is shuffled so that no part of the result can come from the order given:
    // "ungrouped" stands before "all", and "Team B" before "Archive" and "Team A".
    const QList<ContactFolderRow> rows = contactFolderRows(
        {folder("Team B", 104), folder("ungrouped", 100), folder("friend", 100), folder("all", 100),
         folder("Archive", 104), folder("Team A", 104)});
    QStringList shown;
    for (const ContactFolderRow& row : rows) shown << (row.header ? QStringLiteral("[%1]").arg(row.group) : row.folder.name());
    // Type outranks name in the second group: "friend" has type 100 and so precedes "Archive" of
    // type 104, although it would follow it by name. The headers take up rows of their own, here 0
    // and 3, so a row number is not an index into the folders.
    EXPECT_EQ(shown, (QStringList{"[1]", "all", "ungrouped", "[2]", "friend", "Archive", "Team A", "Team B"}));
    // Built-in folders show a localized title while row.folder keeps the raw name, which is why
    // the lookups in these tests go by folder.name() and not by title.
    EXPECT_EQ(rows[1].title, localized(QStringLiteral("contact.folder.list.all")));
    EXPECT_EQ(rows[6].title, QStringLiteral("Team A"));
}

TEST(ContactFolderRows, RefreshBatchesOfFive) {
    // Plain ints are enough here, as only the number of items decides the split. Each batch takes
    // up to five and the last one the rest, so 11 items give 5, 5 and 1.
    const auto sizes = [](int n) {
        QList<int> items(n, 0);
        QList<qsizetype> out;
        for (const auto& batch : contactRefreshBatches(items)) out << batch.size();
        return out;
    };
    EXPECT_EQ(sizes(7), (QList<qsizetype>{5, 2}));
    EXPECT_EQ(sizes(5), (QList<qsizetype>{5}));
    EXPECT_EQ(sizes(0), (QList<qsizetype>{0}));  // one empty call
    EXPECT_EQ(sizes(11), (QList<qsizetype>{5, 5, 1}));
}

// Records what the controller last told the view, and keeps the rename callback instead of
// answering it. A test can thus change the folders or type several names before it plays the
// user's answer.
class FakeFolderView : public ContactFolderListView {
public:
    QList<ContactFolderRow> rows;
    int selected = -1;
    std::function<void(const QString&)> pendingRename;
    QString renameShown;
    void showRows(const QList<ContactFolderRow>& r) override { rows = r; }
    void selectRow(int row) override { selected = row; }
    // Only the newest callback is kept: a second question replaces the first. A test that wants to
    // see whether a question was asked at all has to clear pendingRename beforehand.
    void askRename(const QString& current, std::function<void(const QString&)> done) override {
        renameShown = current;
        pendingRename = std::move(done);
    }
};

// Nine folders and a controller wired to them. The source's lambdas hold this, so the fixture must
// stay where it was built and not be copied or moved. The controller is declared last and so is
// destroyed first, while the view and the lists it refers to still exist.
struct FolderFixture {
    FakeFolderView view;
    QList<WANFolder> folders{folder("all", 100), folder("ungrouped", 100), folder("Team A", 104),
                             folder("Team B", 104), folder("friend", 100), folder("recent", 101),
                             folder("blocked", 102), folder("x", 104), folder("y", 104)};
    QList<QList<WANFolder>> refreshed;
    QList<std::pair<QString, QString>> renamed;
    std::unique_ptr<ContactFolderListController> controller;
    FolderFixture() {
        ContactFolderSource source;
        // The folders are read anew at each call, so a test can change the list and then call
        // reload() to play a change in the store.
        source.personalFolders = [this] {
            QList<WANFolder> out;
            for (const auto& f : folders) {
                // Types 100 and 104 are the personal folders the column shows. "recent" (101) and
                // "blocked" (102) are left out here but remain in contactFolders, so they get
                // refreshed without having a row.
                if (f.type() == 100 || f.type() == 104) out << f;
            }
            return out;
        };
        source.contactFolders = [this] { return folders; };
        source.refresh = [this](const QList<WANFolder>& batch) { refreshed << batch; };
        // Only notes the old name and the typed one, and leaves the folder as it was. After a
        // rename the rows therefore still show the old name, and the same row can be renamed
        // again.
        source.rename = [this](const WANFolder& f, const QString& name) { renamed.append({f.name(), name}); };
        controller = std::make_unique<ContactFolderListController>(view, std::move(source));
    }
    // Gives the current row of a folder, or -1 when it has none. Headers are skipped, as their
    // folder field names no folder. The answer holds only until the next reload, so tests ask
    // again after one.
    int rowOf(const QString& name) const {
        for (int i = 0; i < view.rows.size(); ++i) {
            if (!view.rows[i].header && view.rows[i].folder.name() == name) return i;
        }
        return -1;
    }
};

TEST(ContactFolderList, StartShowsRowsAndRefreshesEveryFolderButAllInBatches) {
    quenrak::test::uiApp();
    FolderFixture f;
    f.controller->start();
    ASSERT_EQ(f.view.rows.size(), 9);  // two headers, seven personal folders
    // Nine folders less "all" leave eight, which split into 5 and 3. The count includes "recent"
    // and "blocked", so it would drop to 5 and 1 if the refresh used the personal folders instead.
    ASSERT_EQ(f.refreshed.size(), 2);
    EXPECT_EQ(f.refreshed[0].size(), 5);
    EXPECT_EQ(f.refreshed[1].size(), 3);
    for (const auto& batch : f.refreshed) {
        for (const WANFolder& folder : batch) EXPECT_NE(folder.name(), QStringLiteral("all"));
    }
}

TEST(ContactFolderList, HeadersSelectNothingAndAFolderIsAnnounced) {
    quenrak::test::uiApp();
    FolderFixture f;
    f.controller->start();
    // The spy is set up after start(), so that it counts only what the selections below post.
    QSignalSpy posted(&biz::NotificationBus::shared(), &biz::NotificationBus::postedWithInfo);
    f.controller->rowSelected(0);
    // Row 3 is the second header: row 0 is the first one, and "all" and "ungrouped" fill rows 1
    // and 2.
    f.controller->rowSelected(3);
    EXPECT_EQ(posted.count(), 0);
    f.controller->rowSelected(f.rowOf(QStringLiteral("Team A")));
    ASSERT_EQ(posted.count(), 1);
    EXPECT_EQ(posted[0][0].toString(), QString::fromLatin1(kSelectedContactFolderNotification));
    // The folder itself travels in the notification's info map, so a listener needs neither the
    // row number nor access to the column. The signal's first argument is the notification's name
    // and its second this map.
    EXPECT_EQ(posted[0][1].toMap().value(kSelectedContactFolderKey).value<WANFolder>().name(), QStringLiteral("Team A"));
    // A reload keeps the chosen folder selected.
    f.controller->reload();
    EXPECT_EQ(f.view.selected, f.rowOf(QStringLiteral("Team A")));
}

TEST(ContactFolderList, OnlyGroupsRenameAndABlankNameKeepsTheOldOne) {
    quenrak::test::uiApp();
    FolderFixture f;
    f.controller->start();
    EXPECT_FALSE(f.controller->hasMenu(f.rowOf(QStringLiteral("ungrouped"))));
    // "friend" sits among the groups in the second section but has type 100, so being listed there
    // is not enough to get a menu; type 104 is what counts.
    EXPECT_FALSE(f.controller->hasMenu(f.rowOf(QStringLiteral("friend"))));
    EXPECT_FALSE(f.controller->hasMenu(0));
    const int team = f.rowOf(QStringLiteral("Team A"));
    ASSERT_TRUE(f.controller->hasMenu(team));
    // The question is asked again for each blank, as the view holds one answer at a time. An empty
    // string, spaces and a tab all reach the callback, and none of them may reach the source.
    for (const char* typed : {"", "   ", "\t"}) {
        f.controller->renameRow(team);
        EXPECT_EQ(f.view.renameShown, QStringLiteral("Team A"));
        ASSERT_TRUE(f.view.pendingRename);
        f.view.pendingRename(QString::fromLatin1(typed));
    }
    EXPECT_TRUE(f.renamed.isEmpty());
    f.controller->renameRow(team);
    f.view.pendingRename(QStringLiteral("Team Alpha"));
    ASSERT_EQ(f.renamed.size(), 1);
    EXPECT_EQ(f.renamed[0], (std::pair<QString, QString>{"Team A", "Team Alpha"}));
    // The name confirmed unchanged is sent as well, as typed.
    f.controller->renameRow(team);
    f.view.pendingRename(QStringLiteral("Team A"));
    ASSERT_EQ(f.renamed.size(), 2);
    EXPECT_EQ(f.renamed[1], (std::pair<QString, QString>{"Team A", "Team A"}));
}

// The menu is opened on a group; a new group sorting before it reloads the
// rows while the menu is open: the rename still names the group it was
// opened on, and a group deleted meanwhile is renamed by nobody.
TEST(ContactFolderList, TheRenameActsOnTheFolderTheMenuWasOpenedOn) {
    quenrak::test::uiApp();
    FolderFixture f;
    f.controller->start();
    const int row = f.rowOf(QStringLiteral("Team B"));
    ASSERT_TRUE(f.controller->hasMenu(row));
    // The folder is copied out of the row before the list changes. This is what an open menu has
    // to hold on to, since the row number is stale after the reload.
    const WANFolder chosen = f.controller->rows()[row].folder;
    f.folders.append(folder("Team 0", 104));
    f.controller->reload();
    // "Team 0" sorts before "Team A", so "Team B" moves from row 6 to row 7. Without this
    // assertion the test could pass with a rename that still went by row number.
    ASSERT_NE(f.rowOf(QStringLiteral("Team B")), row);
    f.controller->renameFolder(chosen);
    EXPECT_EQ(f.view.renameShown, QStringLiteral("Team B"));
    ASSERT_TRUE(f.view.pendingRename);
    f.view.pendingRename(QStringLiteral("Team Beta"));
    ASSERT_EQ(f.renamed.size(), 1);
    EXPECT_EQ(f.renamed[0], (std::pair<QString, QString>{"Team B", "Team Beta"}));
    f.folders.removeIf([](const WANFolder& x) { return x.name() == QLatin1String("Team B"); });
    f.controller->reload();
    // The callback of the earlier rename is cleared first, so that one found afterwards could only
    // come from a new question about the deleted folder.
    f.view.pendingRename = nullptr;
    f.controller->renameFolder(chosen);
    EXPECT_FALSE(f.view.pendingRename);
}

TEST(ContactList, AllJoinsOneTermPerPersonalFolder) {
    const QList<WANFolder> folders{folder("all", 100), folder("ungrouped", 100), folder("Team A", 104),
                                   folder("blocked", 102), folder("Team B", 104)};
    // The filter goes by row id and not by folder id or name, so the expected terms are built from
    // the folders' own rid().
    const auto term = [](const WANFolder& f) { return QStringLiteral("folderRID = %1").arg(f.rid()); };
    ASSERT_NE(folders[1].rid(), folders[2].rid());
    // Five folders give three terms: "all" is not a term of its own, and "blocked" with type 102
    // is no personal folder. The terms keep the order of the list. Any other folder, as below,
    // filters by its own row id alone.
    EXPECT_EQ(contactListFilter(folders[0], folders),
              term(folders[1]) + QStringLiteral(" OR ") + term(folders[2]) + QStringLiteral(" OR ") + term(folders[4]));
    EXPECT_EQ(contactListFilter(folders[2], folders), term(folders[2]));
    // No folder to gather: nothing, not everything.
    EXPECT_EQ(contactListFilter(folder("all", 100), {folder("all", 100)}), QStringLiteral("0"));
}

TEST(ContactList, TheRowSelectedAfterADeletion) {
    // Rows: [A] a1 a2 [B] b1 b2
    const QList<bool> rows{false, true, true, false, true, true};
    // With a selection deleted, the row above its first row is preferred. If that is a section
    // header, the first contact not deleted is taken, which is why deleting row 4 leads to row 1
    // and not to row 5. Results count in the numbering before the deletion: removing 1 and 2 gives
    // 4. -1 means that nothing is left or nothing was deleted.
    const struct {
        QList<int> deleted;
        int expected;
    } cases[] = {
        {{2}, 1},        // the row above
        {{4}, 1},        // above is a section: the first row not deleted
        {{1, 2}, 4},     // the first section all deleted
        {{1}, 2},        // first row: the next one
        {{1, 2, 4, 5}, -1},
        {{}, -1},
    };
    for (const auto& c : cases) EXPECT_EQ(contactRowAfterDeletion(rows, c.deleted), c.expected);
}

// A view without widgets that keeps the model pointer without owning it, counts how often the
// search was cleared, and gives back as selection whatever was last selected.
class FakeListView : public ContactListView {
public:
    QAbstractItemModel* model = nullptr;
    int cleared = 0;
    QModelIndexList selection;
    void showModel(QAbstractItemModel* m) override { model = m; }
    void clearSearch() override { ++cleared; }
    QModelIndexList selectedRows() const override { return selection; }
    void selectRows(const QModelIndexList& rows) override { selection = rows; }
    // Calls back at once, which plays a user who confirms the deletion without delay.
    void askDelete(std::function<void()> done) override { done(); }
};

// The list asks for the refresh of every contact folder but "all" when it
// starts, in batches of five, before any folder is shown.
TEST(ContactList, StartRefreshesEveryFolderButAllInBatches) {
    quenrak::test::uiApp();
    FakeListView view;
    FolderFixture folders;
    QList<int> batches;
    ContactListSource source;
    source.contactFolders = [&] { return folders.folders; };
    source.refresh = [&](const QList<WANFolder>& batch) {
        batches << int(batch.size());
        for (const WANFolder& f : batch) EXPECT_NE(f.name(), QStringLiteral("all"));
    };
    // A null model is a valid answer here, so these tests need no store behind the list.
    source.contactModel = [](const QString&) -> std::unique_ptr<QAbstractItemModel> { return nullptr; };
    ContactListController controller(view, source);
    controller.start();
    // The fixture's eight folders other than "all" again come as 5 and 3. The start chooses no
    // folder of its own, so the controller's folder is still null afterwards.
    EXPECT_EQ(batches, (QList<int>{5, 3}));
    EXPECT_TRUE(controller.folder().isNull());
}

TEST(ContactList, TheSameFolderAgainChangesNothing) {
    quenrak::test::uiApp();
    FakeListView view;
    int made = 0;
    QStringList filters;
    ContactListSource source;
    const QList<WANFolder> personal{folder("ungrouped", 100), folder("Team A", 104)};
    source.personalFolders = [personal] { return personal; };
    source.contactModel = [&](const QString& filter) -> std::unique_ptr<QAbstractItemModel> {
        ++made;
        filters << filter;
        return nullptr;
    };
    ContactListController controller(view, source);
    controller.showFolder(folder("Team A", 104, QStringLiteral("36")));
    // This is a second object with the same folder id but another row id, as each call of folder()
    // makes a new row. The controller still has to treat it as the folder already shown: no second
    // model, and the user's search text is not cleared again.
    controller.showFolder(folder("Team A", 104, QStringLiteral("36")));
    EXPECT_EQ(made, 1);
    EXPECT_EQ(view.cleared, 1);
    controller.showFolder(folder("all", 100, QStringLiteral("34")));
    EXPECT_EQ(made, 2);
    // For "all" the filter is put together from the personal folders the source supplies, so the
    // row ids are those of the list above and not that of the folder passed to showFolder.
    EXPECT_EQ(filters.last(), QStringLiteral("folderRID = %1 OR folderRID = %2").arg(personal[0].rid()).arg(personal[1].rid()));
}

TEST(ContactDetailActions, TheBarByContact) {
    using S = ContactActionState;
    // Two slots swap: a stored contact shows 4 in place of 3, and a blocked one 6 in place of 5.
    // Disabling adds up: without an address 0 and 5 go, and without a stored copy 7 goes; without
    // a contact every visible action is disabled. 1 is disabled in each case though it is in no
    // visible list. The lists are compared with their order, so 1 has to come last.
    const struct {
        bool contact, email, stored, blocked;
        QList<int64_t> visible, disabled;
    } cases[] = {
        {false, false, false, false, {0, 3, 5, 7}, {0, 3, 5, 7, 1}},
        {true, false, false, false, {0, 3, 5, 7}, {0, 5, 7, 1}},
        {true, false, true, false, {0, 4, 5, 7}, {0, 5, 1}},
        {true, true, false, false, {0, 3, 5, 7}, {7, 1}},
        {true, true, true, false, {0, 4, 5, 7}, {1}},
        {true, true, true, true, {0, 4, 6, 7}, {1}},
        {true, true, false, true, {0, 3, 6, 7}, {7, 1}},
    };
    for (const auto& c : cases) {
        const S state = contactDetailActions(c.contact, c.email, c.stored, c.blocked);
        EXPECT_EQ(state.visible, c.visible) << c.contact << c.email << c.stored << c.blocked;
        EXPECT_EQ(state.disabled, c.disabled) << c.contact << c.email << c.stored << c.blocked;
    }
}

TEST(ContactDetailActions, TitlesAndImages) {
    EXPECT_EQ(contactActionTitle(0), localized(QStringLiteral("contact.detail.menu.sendmail")));
    EXPECT_EQ(contactActionTitle(7), localized(QStringLiteral("contact.detail.menu.delete")));
    EXPECT_EQ(contactActionTitle(10000), QStringLiteral("More"));
    // Titles and images treat an unknown number differently: 8 has no title of its own and falls
    // back to "More", whereas an unknown number such as 42 gets an empty image name. Only 10000
    // has both the title and an image for it.
    EXPECT_EQ(contactActionTitle(8), QStringLiteral("More"));
    EXPECT_EQ(contactActionImage(4, false), QStringLiteral("function_edit_normal"));
    EXPECT_EQ(contactActionImage(6, true), QStringLiteral("function_unblock_press"));
    EXPECT_EQ(contactActionImage(10000, false), QStringLiteral("function_more_normal"));
    EXPECT_TRUE(contactActionImage(42, false).isEmpty());
}

class FakeDetailView : public ContactDetailView {
public:
    QString name, email;
    ContactActionState actions;
    QList<ContactDetailRow> rows;
    void showHeader(const QString& n, const QString& e) override {
        name = n;
        email = e;
    }
    void showActions(const ContactActionState& a) override { actions = a; }
    void showRows(const QList<ContactDetailRow>& r) override { rows = r; }
    // Reduces the rows to their section numbers, so that a whole page can be compared as one short
    // list. A 0 stands before each block, 1 is the contact's own row, 2 a company row and 3 a
    // mail.
    QList<int> sections() const {
        QList<int> out;
        for (const auto& row : rows) out << row.section;
        return out;
    }
};

// The department is the same on each card and only the title varies. A card thus adds exactly two
// company rows, and the title tells which answer is on show.
WANCompanyContact card(const QString& title) {
    WANMutableCompanyContact c;
    c.setJobTitle(title);
    c.setDepartmentName(QStringLiteral("Support"));
    return c;
}

TEST(ContactDetail, CachedThenServiceCardAndLateAnswersForAnotherContactChangeNothing) {
    quenrak::test::uiApp();
    FakeDetailView view;
    // The callbacks are kept by address, so Bob's remain callable after Ann has been set. This is
    // how the test delivers answers late and out of order.
    std::map<QString, std::function<void(const QString&, const WANCompanyContact&)>> cardDone;
    std::map<QString, std::function<void(const QString&)>> cardFailed;
    std::map<QString, std::function<void(const QString&, const QList<WANMail>&)>> mailsDone;
    ContactDetailSource source;
    source.cachedCard = [](const QString& email) {
        return email == QLatin1String("bob@quenrak.test") ? card(QStringLiteral("Cached")) : WANCompanyContact();
    };
    source.fetchCard = [&](const QString& email, auto done, auto failed) {
        cardDone[email] = done;
        cardFailed[email] = failed;
    };
    // No cancel handle is returned, so the controller cannot stop Bob's search when it moves on to
    // Ann. The late answer does arrive and must be dropped by comparing its address.
    source.mailsBetween = [&](const QString& email, auto done, auto) -> std::shared_ptr<WANICancel> {
        mailsDone[email] = done;
        return nullptr;
    };
    ContactDetailController controller(view, source);
    controller.setContact(person(QStringLiteral("Bob"), QStringLiteral("bob@quenrak.test")));
    EXPECT_EQ(view.name, QStringLiteral("Bob"));
    // The cached card is on the page before any fetch has answered: the contact's block, then 0
    // and the two company rows for title and department.
    EXPECT_EQ(view.sections(), (QList<int>{0, 1, 0, 2, 2}));
    cardDone["bob@quenrak.test"](QStringLiteral("bob@quenrak.test"), card(QStringLiteral("Lead")));
    // Row 3 is the first company row, the title; the fetched card has replaced the cached value in
    // place instead of adding rows.
    EXPECT_EQ(view.rows[3].value, QStringLiteral("Lead"));
    // A failing fetch takes the cached rows too.
    cardFailed["bob@quenrak.test"](QStringLiteral("bob@quenrak.test"));
    EXPECT_EQ(view.sections(), (QList<int>{0, 1}));

    // Twelve mails are two more than the page shows, so the same list tests both the late answer
    // for Bob and the limit for Ann.
    QList<WANMail> mails(12);
    controller.setContact(person(QStringLiteral("Ann"), QStringLiteral("ann@quenrak.test")));
    // Ann has no cached card and none of her answers has come yet. Her rows at this moment are
    // therefore the measure for showing that Bob's late card and mails add nothing.
    const QList<ContactDetailRow> annRows = view.rows;
    cardDone["bob@quenrak.test"](QStringLiteral("bob@quenrak.test"), card(QStringLiteral("Late")));
    mailsDone["bob@quenrak.test"](QStringLiteral("bob@quenrak.test"), mails);
    EXPECT_EQ(view.rows.size(), annRows.size());
    EXPECT_EQ(view.name, QStringLiteral("Ann"));
    mailsDone["ann@quenrak.test"](QStringLiteral("ann@quenrak.test"), mails);
    int mailRows = 0;
    for (const auto& row : view.rows) mailRows += row.section == ContactDetailRow::Mail;
    // Ten of the twelve mails are shown. The comparison above adds 1 for each mail row, so the 0
    // row that opens the block is not counted.
    EXPECT_EQ(mailRows, 10);
}

// The contact handed in may carry an older address than its stored copy:
// the header, the company lookups and the mails exchanged are the stored
// copy's, and their answers show.
TEST(ContactDetail, TheStoredCopysAddressIsShownAndLookedUp) {
    quenrak::test::uiApp();
    FakeDetailView view;
    QStringList cached, fetched, searched;
    std::function<void(const QString&, const WANCompanyContact&)> cardDone;
    std::function<void(const QString&, const QList<WANMail>&)> mailsDone;
    ContactDetailSource source;
    // Gives the stored copy whatever contact is asked for, so the old address can only come from
    // the contact handed in.
    source.storedCopy = [](const WANContact&) { return person(QStringLiteral("Bob"), QStringLiteral("bob@new.test")); };
    source.cachedCard = [&](const QString& email) {
        cached << email;
        return WANCompanyContact();
    };
    source.fetchCard = [&](const QString& email, auto done, auto) {
        fetched << email;
        cardDone = done;
    };
    source.mailsBetween = [&](const QString& email, auto done, auto) -> std::shared_ptr<WANICancel> {
        searched << email;
        mailsDone = done;
        return nullptr;
    };
    ContactDetailController controller(view, source);
    controller.setContact(person(QStringLiteral("Bob"), QStringLiteral("bob@old.test")));
    EXPECT_EQ(view.email, QStringLiteral("bob@new.test"));
    // Comparing whole lists proves two things at once: the new address was asked for, and it was
    // asked once, with no earlier lookup for the old one.
    EXPECT_EQ(cached, QStringList{"bob@new.test"});
    EXPECT_EQ(fetched, QStringList{"bob@new.test"});
    EXPECT_EQ(searched, QStringList{"bob@new.test"});
    ASSERT_TRUE(cardDone && mailsDone);
    // The answers carry the stored copy's address. A controller that compared them with the
    // address handed in would take them for another contact's and drop them.
    cardDone(QStringLiteral("bob@new.test"), card(QStringLiteral("Lead")));
    mailsDone(QStringLiteral("bob@new.test"), QList<WANMail>(2));
    EXPECT_EQ(view.sections(), (QList<int>{0, 1, 0, 2, 2, 0, 3, 3}));
}

TEST(ContactDetail, NoContactIsAnEmptyPageWithItsActionsDisabled) {
    quenrak::test::uiApp();
    FakeDetailView view;
    int composed = 0;
    // Only compose is set, so the empty page also has to come up without the other callbacks of
    // the source.
    ContactDetailSource source;
    source.compose = [&](const QString&, const QString&) { ++composed; };
    ContactDetailController controller(view, source);
    controller.setContact(WANContact());
    EXPECT_TRUE(view.name.isEmpty());
    EXPECT_TRUE(view.rows.isEmpty());
    EXPECT_EQ(view.actions.visible, (QList<int64_t>{0, 3, 5, 7}));
    // A press that reaches a disabled action does nothing.
    controller.perform(kContactActionSendMail);
    EXPECT_EQ(composed, 0);
}

TEST(ContactDetail, BlockAndUnblockFollowTheBlacklistEntry) {
    quenrak::test::uiApp();
    FakeDetailView view;
    bool blocked = false;
    int blocks = 0, unblocks = 0;
    ContactDetailSource source;
    // The flag plays the blacklist: the controller learns whether an address is blocked only from
    // the entry returned here, and a null contact means it is not.
    source.blockedEntry = [&](const QString& email) {
        return blocked ? person(QStringLiteral("Spam"), email) : WANContact();
    };
    source.block = [&](const WANContact&, std::function<void()> done) {
        ++blocks;
        // The flag changes before done() is called, so that an action bar rebuilt inside done()
        // already finds the new state. In the other order it would keep offering the action just
        // carried out.
        blocked = true;
        done();
    };
    source.unblock = [&](const WANContact& entry, std::function<void()> done) {
        ++unblocks;
        EXPECT_EQ(entry.email(), QStringLiteral("spam@bad.example"));
        blocked = false;
        done();
    };
    ContactDetailController controller(view, source);
    controller.setContact(person(QStringLiteral("Spam"), QStringLiteral("spam@bad.example")));
    EXPECT_TRUE(view.actions.visible.contains(kContactActionBlock));
    controller.perform(kContactActionBlock);
    EXPECT_TRUE(view.actions.visible.contains(kContactActionUnblock));
    controller.perform(kContactActionUnblock);
    EXPECT_TRUE(view.actions.visible.contains(kContactActionBlock));
    EXPECT_EQ(blocks, 1);
    EXPECT_EQ(unblocks, 1);
}

TEST(ContactSearch, ANewKeyReplacesTheRowsAndLateAnswersOfTheOldOneAreDropped) {
    quenrak::test::uiApp();
    std::map<QString, std::function<void(const QList<WANContact>&)>> pending;
    int searches = 0;
    ContactSearchResults::Source source;
    // The address book answers at once and the search below answers later through its callback, so
    // a new key shows the book's rows first and the core's are added to them.
    source.addressBook = [](const QString& key) {
        // The book knows one person for "lin".
        return key == QLatin1String("lin") ? QList<WANContact>{person("Lin Book", "lin.wei@partner.example")}
                                           : QList<WANContact>{};
    };
    source.search = [&](const QString& key, QObject*, std::function<void(const QList<WANContact>&)> found) {
        ++searches;
        // Callbacks stay in the map by key, so the one for "li" can still be called after "lin"
        // has been started.
        pending[key] = std::move(found);
    };
    ContactSearchResults results(source);
    results.startSearch(QStringLiteral("li"));
    pending["li"]({person("Li Na", "li.na@partner.example")});
    ASSERT_EQ(results.results().size(), 1);
    results.startSearch(QStringLiteral("lin"));
    // The row found for "li" is gone as soon as the new key is set, before the core has answered;
    // the single row is now the book's.
    ASSERT_EQ(results.results().size(), 1);
    EXPECT_EQ(results.results()[0].name(), QStringLiteral("Lin Book"));
    // The late "li" answer changes nothing; the core's copy of the book's
    // address shows once, from the book.
    pending["li"]({person("Li Late", "li.late@x.org")});
    pending["lin"]({person("Lin Wei", "lin.wei@partner.example"), person("Lina Park", "lina.park@example.com")});
    QStringList shown;
    for (const WANContact& c : results.results()) shown << c.name();
    EXPECT_EQ(shown, (QStringList{"Lin Book", "Lina Park"}));
    // Blanks search nothing and empty the rows.
    results.startSearch(QStringLiteral("   "));
    EXPECT_TRUE(results.results().isEmpty());
    // Two searches for "li" and "lin"; the blank key never reached the source.
    EXPECT_EQ(searches, 2);
}

class FakeCardView : public ContactCardView {
public:
    QString name, subtitle;
    bool tip = false;
    // Starts as false, so a test that expects an enabled button proves that the controller enabled
    // it.
    bool saveEnabled = false;
    QList<ContactDetailRow> rows;
    // Keeps the name, the subtitle and the tip flag, and ignores the second string.
    void showHeader(const QString& n, const QString&, const QString& s, bool t) override {
        name = n;
        subtitle = s;
        tip = t;
    }
    void showRows(const QList<ContactDetailRow>& r) override { rows = r; }
    void setSaveEnabled(bool enabled) override { saveEnabled = enabled; }
};

TEST(ContactCard, NamesAndSubtitles) {
    // An empty display name is replaced by the part before "@". An address without "@" is used
    // whole, so the header does not end up blank.
    EXPECT_EQ(contactCardName(QString(), QStringLiteral("olivia.brown@example.com")), QStringLiteral("olivia.brown"));
    EXPECT_EQ(contactCardName(QString(), QStringLiteral("nobody")), QStringLiteral("nobody"));
    EXPECT_EQ(contactCardName(QStringLiteral("Bob"), QStringLiteral("bob@quenrak.test")), QStringLiteral("Bob"));
    WANMutableCompanyContact departmentOnly;
    departmentOnly.setDepartmentName(QStringLiteral("Support"));
    // The separator stays even when a side is empty: a department alone gives "Support - " with a
    // trailing blank, and an empty record gives " - ".
    EXPECT_EQ(contactCardSubtitle(departmentOnly), QStringLiteral("Support - "));
    EXPECT_EQ(contactCardSubtitle(WANMutableCompanyContact()), QStringLiteral(" - "));
}

TEST(ContactCard, SaveAddsOnceThenGreysAndAStoredAddressIsNotOffered) {
    quenrak::test::uiApp();
    // Both kinds of card run the same steps, as they share the rules for saving and differ only in
    // the success message at the end.
    for (auto kind : {ContactCardController::Kind::Address, ContactCardController::Kind::Summary}) {
        FakeCardView view;
        WANContact stored;
        int adds = 0;
        std::function<void()> written;
        ContactDetailSource source;
        source.storedCopy = [&](const WANContact&) { return stored; };
        source.add = [&](const WANContact& contact, std::function<void()> done, auto) {
            ++adds;
            // The contact and done are captured by value because they are parameters of the add
            // call and are gone by the time the test runs this. The stored copy is set before
            // done(), so a controller that looks it up there finds the contact and keeps the
            // button grey.
            written = [&, contact, done] {
                stored = contact;
                done();
            };
        };
        QSignalSpy posted(&biz::NotificationBus::shared(), &biz::NotificationBus::postedWithInfo);
        ContactCardController card(kind, view, source, [](const QString& email) {
            return !email.endsWith(QLatin1String("@quenrak.test"));
        });
        card.setContact(person(QStringLiteral("Bob"), QStringLiteral("bob@quenrak.test")));
        EXPECT_TRUE(view.saveEnabled);
        // Without any company record the header shows a bare "-". This is not the " - " that
        // contactCardSubtitle gives for an empty record, so the controller must tell the two
        // apart.
        EXPECT_EQ(view.subtitle, QStringLiteral("-"));
        EXPECT_FALSE(view.tip);
        card.save();
        // The first save is still waiting, as written has not run. The repeated presses must be
        // swallowed by the controller, or the contact would be added three times.
        card.save();
        card.save();
        EXPECT_EQ(adds, 1);
        EXPECT_FALSE(view.saveEnabled);
        written();
        EXPECT_FALSE(view.saveEnabled);  // now stored
        // This press is refused for another reason than the ones before: no save is under way any
        // more, but the contact now has a stored copy.
        card.save();
        EXPECT_EQ(adds, 1);
        // The spy may hold other notifications as well, so the success message is searched for and
        // not expected at a fixed place.
        const bool toast = std::any_of(posted.begin(), posted.end(), [](const QList<QVariant>& p) {
            return p[0].toString() == QLatin1String(kMailNotificationShowSuccess);
        });
        EXPECT_EQ(toast, kind == ContactCardController::Kind::Address);
    }
}

// A card closed (and deleted with its popover) before its save is written
// still says that the contact was added once it is.
TEST(ContactCard, ASaveWrittenAfterTheCardClosedStillSaysSo) {
    quenrak::test::uiApp();
    FakeCardView view;
    std::function<void()> written;
    ContactDetailSource source;
    source.storedCopy = [](const WANContact&) { return WANContact(); };
    source.add = [&](const WANContact&, std::function<void()> done, auto) { written = done; };
    auto card = std::make_unique<ContactCardController>(ContactCardController::Kind::Address, view, source,
                                                        [](const QString&) { return false; });
    card->setContact(person(QStringLiteral("Bob"), QStringLiteral("bob@quenrak.test")));
    card->save();
    ASSERT_TRUE(written);
    // The controller is destroyed while its callback is still held by written. The callback must
    // therefore not reach into the controller without first making sure that it still exists.
    card.reset();
    // Set up only after the card is gone, so a message found below can only come from the late
    // write.
    QSignalSpy posted(&biz::NotificationBus::shared(), &biz::NotificationBus::postedWithInfo);
    written();
    const bool toast = std::any_of(posted.begin(), posted.end(), [](const QList<QVariant>& p) {
        return p[0].toString() == QLatin1String(kMailNotificationShowSuccess);
    });
    EXPECT_TRUE(toast);
}

// A save the core or the service refuses says so and offers the button
// again while nothing was stored; a refusal after the local write (the
// service's) leaves the stored contact and its grey button, and says it is
// kept here.
TEST(ContactCard, ARefusedSaveIsSaidAndTheButtonFollowsWhatIsStored) {
    quenrak::test::uiApp();
    for (const bool storedFirst : {false, true}) {
        FakeCardView view;
        WANContact stored;
        std::function<void()> written;
        std::function<void(const QString&)> refused;
        ContactDetailSource source;
        source.storedCopy = [&](const WANContact&) { return stored; };
        source.add = [&](const WANContact& contact, std::function<void()> done, std::function<void(const QString&)> f) {
            // The write and the refusal are kept apart so that the loop can run the refusal alone
            // or after a completed local write, the two moments at which it can come.
            written = [&, contact, done] {
                stored = contact;
                done();
            };
            refused = f;
        };
        ContactCardController card(ContactCardController::Kind::Address, view, source, {});
        card.setContact(person(QStringLiteral("Bob"), QStringLiteral("bob@quenrak.test")));
        card.save();
        ASSERT_TRUE(refused);
        EXPECT_FALSE(view.saveEnabled);
        if (storedFirst) written();
        // Set up after written(), whose success message on an address card would otherwise be
        // counted along with the refusal.
        QSignalSpy posted(&biz::NotificationBus::shared(), &biz::NotificationBus::postedWithInfo);
        refused(QStringLiteral("quota exceeded"));
        ASSERT_EQ(posted.count(), 1);
        EXPECT_EQ(posted[0][0].toString(), QStringLiteral("kMailNotificationShowFailed"));
        // The message starts with a localized text that depends on what was stored, and also
        // contains the reason passed to the callback, so the user sees both.
        const QString said = posted[0][1].toMap().value(QStringLiteral("msg")).toString();
        EXPECT_TRUE(said.contains(QStringLiteral("quota exceeded")));
        // Refused after the local write, the contact stays here, and the
        // toast says so rather than that nothing was saved.
        EXPECT_TRUE(said.startsWith(
            localized(storedFirst ? QStringLiteral("contact.save.refused") : QStringLiteral("contact.add.failed"))))
            << said.toStdString();
        EXPECT_FALSE(card.saving());
        // The button follows the stored copy and not the failure: with nothing stored it is
        // offered again for another try, while after a local write it stays grey although the
        // service refused.
        EXPECT_EQ(view.saveEnabled, !storedFirst);
    }
}

TEST(ContactCard, AForeignAddressShowsTheTipAndAFailedFetchDropsTheCompanyRows) {
    quenrak::test::uiApp();
    FakeCardView view;
    std::function<void(const QString&)> failed;
    ContactDetailSource source;
    source.cachedCard = [](const QString&) { return card(QStringLiteral("Cached")); };
    source.fetchCard = [&](const QString&, auto, auto f) { failed = f; };
    // The last argument decides whether an address is foreign. Here it says yes to example.com, so
    // the tip appears for the contact below.
    ContactCardController controller(ContactCardController::Kind::Address, view, source,
                                     [](const QString& email) { return email.endsWith(QLatin1String("example.com")); });
    controller.setContact(person(QString(), QStringLiteral("olivia.brown@example.com")));
    EXPECT_TRUE(view.tip);
    EXPECT_EQ(view.name, QStringLiteral("olivia.brown"));
    EXPECT_EQ(view.rows.size(), 3);  // e-mail, title, department
    // A failure names the address it belongs to. This one is for somebody else, so the three rows
    // stay; the next is for the contact shown and leaves only the e-mail row.
    failed(QStringLiteral("someone.else@example.com"));
    EXPECT_EQ(view.rows.size(), 3);
    failed(QStringLiteral("olivia.brown@example.com"));
    EXPECT_EQ(view.rows.size(), 1);
}

// The summary card asks the company record for any contact, also one
// without an address: the cached record shows at once, the service's
// answer replaces it, and a failure takes the company rows away.
TEST(ContactCard, AContactWithoutAnAddressStillAsksForItsCompanyRecord) {
    quenrak::test::uiApp();
    FakeCardView view;
    QStringList cachedAsked, fetchAsked;
    std::function<void(const QString&, const WANCompanyContact&)> answer;
    std::function<void(const QString&)> failed;
    ContactDetailSource source;
    source.cachedCard = [&](const QString& email) {
        cachedAsked << email;
        return card(QStringLiteral("Cached"));
    };
    source.fetchCard = [&](const QString& email, auto done, auto f) {
        fetchAsked << email;
        answer = done;
        failed = f;
    };
    ContactCardController controller(ContactCardController::Kind::Summary, view, source, {});
    controller.setContact(person(QStringLiteral("Nadia"), QString()));
    // The lookup is made once with an empty string and is not skipped. An early return for
    // contacts without an address would leave this list empty.
    EXPECT_EQ(cachedAsked, QStringList{QString()});
    ASSERT_EQ(fetchAsked, QStringList{QString()});
    EXPECT_EQ(view.name, QStringLiteral("Nadia"));
    EXPECT_EQ(view.rows.size(), 2);  // the cached title and department
    EXPECT_EQ(view.subtitle, QStringLiteral("Support - Cached"));
    // The answer carries an empty address and still has to count as this contact's, because the
    // match is between the two addresses and an empty one equals an empty one.
    answer(QString(), card(QStringLiteral("Server")));
    ASSERT_EQ(view.rows.size(), 2);
    EXPECT_EQ(view.rows[0].value, QStringLiteral("Server"));
    EXPECT_EQ(view.subtitle, QStringLiteral("Support - Server"));
    failed(QStringLiteral("someone@example.com"));  // another contact's
    EXPECT_EQ(view.rows.size(), 2);
    // An empty address matches the contact on show, so the company rows go. As there is no e-mail
    // row either, the page ends up empty, where the contact with an address keeps one row.
    failed(QString());
    EXPECT_TRUE(view.rows.isEmpty());
}

// Without a display name the address card names the address by the part
// before "@"; the summary card shows the display name as it is, empty.
TEST(ContactCard, OnlyTheAddressCardNamesAnAddressWithoutAName) {
    quenrak::test::uiApp();
    for (auto kind : {ContactCardController::Kind::Address, ContactCardController::Kind::Summary}) {
        FakeCardView view;
        ContactCardController card(kind, view, ContactDetailSource(), {});
        // Built by hand because person() would set a display name along with the address, and this
        // case needs a contact that has only the address.
        WANMutableContact contact;
        contact.setEmail(QStringLiteral("olivia.brown@example.com"));
        card.setContact(contact);
        EXPECT_EQ(view.name, kind == ContactCardController::Kind::Address ? QStringLiteral("olivia.brown") : QString());
    }
}

TEST(ContactCard, MailsBetweenAsksTheMailListAndClosesTheCard) {
    quenrak::test::uiApp();
    FakeCardView view;
    ContactCardController card(ContactCardController::Kind::Address, view, ContactDetailSource(), {});
    card.setContact(person(QStringLiteral("Bob"), QStringLiteral("bob@quenrak.test")));
    QSignalSpy posted(&biz::NotificationBus::shared(), &biz::NotificationBus::postedWithInfo);
    // The card does not close itself but emits a signal for whoever shows it, so the test counts
    // the signal instead of looking at a window.
    QSignalSpy closed(&card, &ContactCardController::closeRequested);
    card.searchMails();
    ASSERT_EQ(posted.count(), 1);
    EXPECT_EQ(posted[0][0].toString(), QStringLiteral("kMailNotificationSearchInteractMails"));
    EXPECT_EQ(posted[0][1].toMap().value(QStringLiteral("email")).toString(), QStringLiteral("bob@quenrak.test"));
    EXPECT_EQ(closed.count(), 1);
}

// The editor's write: a refusal before the local write goes back to the
// open form; one after it (the service's, once the window has closed) is
// said, and the form hears nothing more.
TEST(ContactEditorWrite, ARefusalAfterTheLocalWriteIsSaid) {
    quenrak::test::uiApp();
    for (const bool writtenFirst : {false, true}) {
        int written = 0, failed = 0;
        // The two blocks returned share whether the local write has happened: finished() records
        // it, and refused() chooses by it between the form's callback and a notification.
        const ContactWriteBlocks blocks =
            contactWriteBlocks([&] { ++written; }, [&](const WANError&) { ++failed; });
        if (writtenFirst) blocks.finished();
        // Set up after finished(), so the counts below cover only what the refusal posts.
        QSignalSpy posted(&biz::NotificationBus::shared(), &biz::NotificationBus::postedWithInfo);
        blocks.refused(WANError(7, QStringLiteral("refused by the service"), QString()));
        EXPECT_EQ(written, writtenFirst ? 1 : 0);
        EXPECT_EQ(failed, writtenFirst ? 0 : 1);
        // Each refusal is reported in exactly one place. Before the write the form hears it and
        // nothing is posted; after it one notification is posted and the failure count stays 0.
        ASSERT_EQ(posted.count(), writtenFirst ? 1 : 0);
        if (writtenFirst) {
            EXPECT_EQ(posted[0][0].toString(), QStringLiteral("kMailNotificationShowFailed"));
            EXPECT_TRUE(posted[0][1].toMap().value(QStringLiteral("msg")).toString().contains(
                QStringLiteral("refused by the service")));
        }
    }
}

}  // namespace
