// The folder and tag display rules: names, glyphs and the yes/no answers
// by folder type, the calendar colours (defaults by row id, a chosen colour
// kept across a restart, unreadable entries), and the type to row-id map
// (a missing type asked again, emptied on the GUI thread when told from
// another thread).
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <thread>

#include "Infrastructure/Category/kvm_localized.h"
#include "UI/Mail/Session/folder_display_rules.h"
#include "tests/UI/ui_test_app.h"

namespace {

using namespace mailsession;

// Checks the display rules as tables of folder types with expected answers, then the two caches
// that stand on folder lookups. `folderOf` builds the folders for the rule tables and the colour
// lookup, while the colour and row-id caches get lookups that count their calls, so a test can
// tell a remembered answer from a fresh one. The colour tests share one settings file per test
// through their fixture. The last test needs the GUI application, since the map is emptied by an
// event on its thread.
WANFolder folderOf(qint32 type, const QString& name = QStringLiteral("Mine"), bool local = false, bool push = false) {
    WANMutableFolder folder;
    folder.setType(type);
    folder.setName(name);
    folder.setIsLocalFolder(local);
    folder.setShouldPush(push);
    return folder;
}

TEST(FolderDisplayRules, NamesAndGlyphsByType) {
    struct Case {
        qint32 type;
        QString name;
        // No value means the folder gets no shown name at all, which differs from an empty one.
        // Type 100 needs this: "all" has a name to show, "friends" has none.
        std::optional<QString> shown;
        const char* glyph;
        QColor color;
    };
    const QColor grey = QColor::fromRgbF(0.4f, 0.4f, 0.4f);
    const Case cases[] = {
        {0, "x", kvm::localized("folder.list.inbox"), "mail", QColor(66, 133, 244)},
        {1, "x", kvm::localized("folder.list.recent_read"), "folder", grey},
        {2, "x", kvm::localized("folder.list.flag"), "flag", QColor(240, 122, 25)},
        {3, "x", kvm::localized("folder.list.draft"), "draft", grey},
        {7, "x", kvm::localized("folder.list.outbox"), "icon_clock", grey},
        {11, "x", kvm::localized("folder.list.unread"), "unread", QColor(239, 73, 68)},
        {100, "all", kvm::localized("folder.list.contact"), "folder", grey},
        {100, "friends", std::nullopt, "folder", grey},
        {200, "Cal", kvm::localized("folder.list.calendar"), "folder", grey},
        {8, "Eight", QString("Eight"), "folder", grey},
        {9, "Nine", QString("Nine"), "folder", grey},
        {10, "Ten", QString("Ten"), "folder", grey},
        {12, "Projects", QString("Projects"), "folder", grey},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        const WANFolder folder = folderOf(c.type, c.name);
        EXPECT_EQ(displayName(folder), c.shown);
        EXPECT_EQ(iconName(folder.type()), QString::fromLatin1(c.glyph));
        // Comparing `rgba()` looks at 8-bit channels, so the grey built from floats need not match
        // at QColor's finer precision.
        EXPECT_EQ(iconColor(folder.type()).rgba(), c.color.rgba());
    }
    // The calendar name has its own rule: type 200 gives a fixed text here that comes from another
    // key than in `displayName`, while type 201 keeps the folder's own name.
    EXPECT_EQ(calendarFolderName(folderOf(200, "Cal")), kvm::localized("calendar.local.defaultfolderName"));
    EXPECT_EQ(calendarFolderName(folderOf(201, "Team")), "Team");
}

TEST(FolderDisplayRules, YesNoAnswersByType) {
    struct Case {
        qint32 type;
        bool local;
        bool system, moveTo, search, sessions, unread;
    };
    // Types 0, 1, 2 and 12 appear both as service and as local folders. Being local turns off the
    // unread count for all four, but turns off sessions just for 0 and 12; the other answers stay
    // the same.
    const Case cases[] = {
        {0, false, true, true, true, true, true},      {1, false, true, false, false, true, true},
        {2, false, true, false, false, true, true},    {3, false, true, false, false, false, false},
        {4, false, true, true, true, false, true},     {5, false, true, true, true, false, true},
        {6, false, true, true, true, true, true},      {7, false, true, false, false, true, true},
        {8, false, false, true, true, true, true},     {11, false, true, false, true, true, true},
        {12, false, false, true, true, true, true},    {1, true, true, false, false, true, false},
        {2, true, true, false, false, true, false},    {0, true, true, true, true, false, false},
        {12, true, false, true, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << (c.local ? " local" : ""));
        const WANFolder folder = folderOf(c.type, "f", c.local);
        EXPECT_EQ(isSystemFolder(folder), c.system);
        EXPECT_EQ(canMoveTo(folder), c.moveTo);
        EXPECT_EQ(canSearch(folder), c.search);
        EXPECT_EQ(shouldShowSession(folder), c.sessions);
        EXPECT_EQ(shouldShowUnreadCount(folder), c.unread);
        EXPECT_EQ(isInbox(folder), c.type == 0);
    }
    // A null folder is no target for a move, so callers may ask without checking first.
    EXPECT_FALSE(canMoveTo(WANFolder()));
}

TEST(FolderDisplayRules, DesktopNotificationByModeAndPushFlag) {
    struct Case {
        qint32 type;
        bool push;
        qint64 mode;
        bool notifies;
    };
    // In mode 0 type 12 depends on its push flag and type 0 does not; in mode 1 type 12 notifies
    // without the flag; in mode 2 neither does, even with it. Types 3 to 7 stay silent in mode 1
    // although their flag is set.
    const Case cases[] = {
        {0, false, 0, true},  {12, false, 0, false}, {12, true, 0, true},  {12, false, 1, true},
        {0, true, 2, false},  {12, true, 2, false},  {4, true, 0, false},  {4, true, 1, false},
        {3, true, 1, false},  {5, true, 1, false},   {6, true, 1, false},  {7, true, 1, false},
        {11, false, 1, true}, {11, true, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " push " << c.push << " mode " << c.mode);
        EXPECT_EQ(shouldShowNotification(folderOf(c.type, "f", false, c.push), c.mode), c.notifies);
    }
}

TEST(FolderDisplayRules, TagNames) {
    const QString important = kvm::localized("mail.session.section.importantMail");
    // The id decides, not the name passed in: 6 and 11 give the fixed text, while 15 and 1 keep
    // their names.
    EXPECT_EQ(tagDisplayName("6", "Whatever"), important);
    EXPECT_EQ(tagDisplayName("11", "Star"), important);
    EXPECT_EQ(tagDisplayName("15", "Travel"), "Travel");
    EXPECT_EQ(tagDisplayName("1", "Red"), "Red");
}

class FolderColors : public ::testing::Test {
protected:
    FolderColors() : defaults(dir.filePath("defaults.ini"), QSettings::IniFormat) {}
    // Counts each call, so a test can see whether the cache answered from memory. Row 100 has no
    // folder, the row in `calendarRid` has type 200 and the rest type 201. The function holds
    // `this` and must not outlive the fixture.
    FolderByRid lookup() {
        return [this](quint64 rid) {
            ++lookups;
            if (rid == calendarRid) return folderOf(200, "Cal");
            if (rid == 100) return WANFolder();
            return folderOf(201, "Team");
        };
    }
    // Declared before `defaults`, because the settings path is taken from it during construction
    // and the directory must still exist when the settings are destroyed.
    QTemporaryDir dir;
    QSettings defaults;
    quint64 calendarRid = 6;
    int lookups = 0;
};

TEST_F(FolderColors, DefaultsFollowTheTypeAndTheLowBitsOfTheRowId) {
    FolderColorCache cache(defaults, lookup());
    const struct {
        quint64 rid;
        // 5 and 9 end in the same two bits (01) and share a colour, as do 4 and 100 (00). Row 100
        // has no folder and still gets its colour; row 6 is the one the lookup gives type 200.
        QRgb rgb;
    } cases[] = {{4, 0xE74936}, {5, 0x9473D6}, {9, 0x9473D6}, {7, 0x65AC16}, {6, 0x0086E0}, {100, 0xE74936}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rid);
        // `rgb()` carries an opaque alpha in its top byte, which the mask removes before the
        // comparison.
        EXPECT_EQ(cache.bkColorForFolderRID(c.rid).rgb() & 0xFFFFFF, c.rgb);
        // With the line above this makes three reads per id, 18 in all for six ids, against the
        // six lookups expected below.
        EXPECT_EQ(cache.deepBkColorForFolderRID(c.rid), cache.bkColorForFolderRID(c.rid));
    }
    // Each default was worked out once, and none was written.
    EXPECT_EQ(lookups, 6);
    EXPECT_TRUE(defaults.allKeys().isEmpty());
    const QList<QColor> palette = FolderColorCache::availableColors();
    ASSERT_EQ(palette.size(), 5);
    EXPECT_EQ(palette[3].rgb() & 0xFFFFFF, 0x01B2B4u);
}

TEST_F(FolderColors, AChosenColourHoldsAtOnceAndAfterARestart) {
    const QColor chosen(1, 178, 180);
    {
        FolderColorCache cache(defaults, lookup());
        // Reading the default first puts it in the cache, so the chosen colour has to replace a
        // remembered value and not just fill a gap.
        EXPECT_EQ(cache.bkColorForFolderRID(4).rgb() & 0xFFFFFF, 0xE74936u);
        cache.assignColor(chosen, 4);
        EXPECT_EQ(cache.bkColorForFolderRID(4), chosen);
        // An invalid colour is ignored: it neither clears the choice nor brings the default back.
        cache.assignColor(QColor(), 4);
        EXPECT_EQ(cache.bkColorForFolderRID(4), chosen);
    }
    // The stored text puts alpha last: 1, 178, 180 and 255 become 01, B2, B4 and FF. Qt's own
    // eight-digit form puts alpha first, so the two must not be mixed.
    EXPECT_EQ(defaults.value(FolderColorCache::defaultsKey(4)).toString(), "#01B2B4FF");
    EXPECT_EQ(FolderColorCache::defaultsKey(4), "CalendarFolderColorKey_4");
    lookups = 0;
    // A new cache over the same settings plays the restart. The stored entry answers by itself, so
    // no folder is looked up.
    FolderColorCache restarted(defaults, lookup());
    EXPECT_EQ(restarted.bkColorForFolderRID(4), chosen);
    EXPECT_EQ(lookups, 0);
}

TEST_F(FolderColors, AnUnreadableEntryCountsAsAbsentAndStays) {
    defaults.setValue(FolderColorCache::defaultsKey(7), "not a colour");
    FolderColorCache cache(defaults, lookup());
    EXPECT_EQ(cache.bkColorForFolderRID(7).rgb() & 0xFFFFFF, 0x65AC16u);
    EXPECT_EQ(defaults.value(FolderColorCache::defaultsKey(7)).toString(), "not a colour");
}

TEST(FolderColorText, RoundTrips) {
    // The colours include a half-transparent and a fully transparent one, since alpha must survive
    // the trip; transparent black is a valid colour and not the invalid one.
    for (const QColor& color : {QColor(0, 134, 224), QColor(231, 73, 54, 128), QColor(0, 0, 0, 0)}) {
        EXPECT_EQ(colorFromText(colorText(color)), color);
    }
    // The last entry has nine characters like a good one but no leading "#", so checking the
    // length alone would let it through.
    for (const char* bad : {"", "#12345", "#GG000000", "0086E0FF0"}) EXPECT_FALSE(colorFromText(bad).isValid()) << bad;
}

TEST(FolderTypeRids, AMissingTypeIsAskedAgainAndAResetForgetsFoundOnes) {
    int asked = 0;
    FolderTypeRidMap map([&](qint32 type) {
        ++asked;
        if (type != 0) return WANFolder();
        WANMutableFolder inbox = WANMutableFolder::withContext(GemContext(nullptr));
        inbox.setType(0);
        return WANFolder(inbox);
    });
    const qint64 inboxRid = map.ridWithFolderType(0);
    EXPECT_EQ(map.ridWithFolderType(0), inboxRid);
    EXPECT_EQ(asked, 1);
    // A missing type gives -1 and is not remembered, so two questions about type 7 raise the count
    // from 1 to 3, whereas type 0 was asked once for two reads.
    EXPECT_EQ(map.ridWithFolderType(7), -1);
    EXPECT_EQ(map.ridWithFolderType(7), -1);
    EXPECT_EQ(asked, 3);
    map.resetAllMap();
    map.ridWithFolderType(0);
    EXPECT_EQ(asked, 4);
}

TEST(FolderTypeRids, AResetFromAnotherThreadEmptiesTheMapOnTheGuiThread) {
    quenrak::test::uiApp();
    FolderTypeRidMap map([](qint32) {
        WANMutableFolder folder;
        folder.setType(5);
        return WANFolder(folder);
    });
    map.ridWithFolderType(5);
    ASSERT_EQ(map.size(), 1);
    // The join blocks the GUI thread, so the reset may not wait for that thread to empty the map;
    // it has to leave the work behind and return, or the two would wait for each other.
    std::thread([&] { map.resetAllMap(); }).join();
    // The GUI thread still reads the map as it was until its events run.
    EXPECT_EQ(map.size(), 1);
    QCoreApplication::processEvents();
    EXPECT_EQ(map.size(), 0);
}

}  // namespace
