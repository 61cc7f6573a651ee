// The main window's page choice: the stored index is used only when it
// names a page, the user's choices are stored and notification switches
// are not, and a load gives the navigation keys never stored their defaults
// while the recorded ones last from one start to the next.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "Biz/MainWindow/skeleton_pages.h"
#include "Infrastructure/Shell/ui_setting_center.h"
#include "tests/Biz/biz_test_app.h"

namespace {

class SkeletonPagesTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    std::shared_ptr<QSettings> store =
        std::make_shared<QSettings>(dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
    biz::UISettingCenter settings{store, QStringLiteral("60")};
    void SetUp() override { quenrak::test::bizApp(); }
    QVariant stored() const { return settings.settingWithKey(QStringLiteral("mainWindowSelectedPage")); }
};

TEST_F(SkeletonPagesTest, AStoredIndexOutsideThePagesSelectsMail) {
    struct Case {
        QVariant stored;
        int page;
    };
    const Case cases[] = {{QVariant(), 0}, {-1, 0}, {3, 0}, {7, 0}, {1, 1}, {2, 2}, {QStringLiteral("x"), 0}};
    for (const Case& c : cases) {
        if (c.stored.isValid()) {
            settings.setSetting(c.stored, QStringLiteral("mainWindowSelectedPage"));
        } else {
            store->remove(QStringLiteral("UISetting.values.mainWindowSelectedPage"));
        }
        biz::SkeletonPages pages(settings, store, 3);
        std::vector<int> shown;
        QObject::connect(&pages, &biz::SkeletonPages::pageSelected, [&](int page, int) { shown.push_back(page); });
        pages.load();
        EXPECT_EQ(shown, std::vector<int>{c.page}) << c.stored.toString().toStdString();
    }
}

TEST_F(SkeletonPagesTest, UserChoicesAreStoredAndNotificationSwitchesAreNot) {
    biz::SkeletonPages pages(settings, store, 3);
    pages.load();
    pages.pressPage(2);
    EXPECT_EQ(pages.current(), 2);
    EXPECT_EQ(stored().toInt(), 2);
    pages.selectMailPage();
    pages.selectCalendarPage();
    EXPECT_EQ(pages.current(), 1);
    EXPECT_EQ(stored().toInt(), 2);
    // A press past the pages changes nothing.
    pages.pressPage(3);
    EXPECT_EQ(pages.current(), 1);
    EXPECT_EQ(stored().toInt(), 2);
    // Pressing the page shown selects nothing again.
    int selections = 0;
    QObject::connect(&pages, &biz::SkeletonPages::pageSelected, [&](int, int) { ++selections; });
    pages.pressPage(1);
    EXPECT_EQ(selections, 0);
    EXPECT_EQ(stored().toInt(), 1);
}

TEST_F(SkeletonPagesTest, ALoadKeepsTheRecordedNavigationKeysAndFillsTheRest) {
    store->setValue(QStringLiteral("values.HotKey.Nav.Mail"), QStringLiteral("Ctrl+Alt+M"));
    store->setValue(QStringLiteral("values.HotKey.Nav.Search"), QString());  // cleared in the recorder
    biz::SkeletonPages pages(settings, store, 3);
    pages.load();
    EXPECT_EQ(pages.keySequence("values.HotKey.Nav.Mail"), QStringLiteral("Ctrl+Alt+M"));
    EXPECT_EQ(pages.keySequence("values.HotKey.Nav.Search"), QString());
    EXPECT_EQ(pages.keySequence("values.HotKey.Nav.Contact"), QStringLiteral("Ctrl+3"));
    EXPECT_EQ(pages.keySequence("values.HotKey.Nav.New"), QStringLiteral("Ctrl+N"));
    // The next start's load too.
    biz::SkeletonPages again(settings, store, 3);
    again.load();
    EXPECT_EQ(again.keySequence("values.HotKey.Nav.Mail"), QStringLiteral("Ctrl+Alt+M"));
    // Fewer than three pages: nothing is written.
    store->remove(QStringLiteral("values.HotKey.Nav.Calendar"));
    biz::SkeletonPages two(settings, store, 2);
    two.load();
    EXPECT_FALSE(store->contains(QStringLiteral("values.HotKey.Nav.Calendar")));
}

}  // namespace
