/*
 * Drives the toolbar controller without widgets and checks both of its outputs. What the user
 * would see goes to a fake surface, and what the editor is told goes to a delegate that writes a
 * text log. Calls that start with "on" play the user and may send a command, while the "update"
 * calls play the editor's reports and must only change the surface. Recent fonts live in a
 * QSettings file in a temporary folder, so tests share nothing. setUp has to run before a test
 * looks at the menu.
 */
#include "UI/Mail/Compose/format_toolbar_controller.h"

#include <gtest/gtest.h>

#include <QSettings>
#include <QTemporaryDir>

namespace compose {
namespace {

// Keeps the last value it was given, and counts the window requests. The -1 indexes mean nothing
// has been selected yet, which lets a test tell a real selection of row 0 from no call at all.
class FakeToolbarSurface final : public FormatToolbarSurface {
public:
    void setFontMenu(const QList<ToolbarMenuItem>& items) override { menu = items; }
    void selectFontItem(int index) override { selectedFont = index; }
    void selectSizeItem(int index) override { selectedSize = index; }
    void setToggleShown(int which, bool on) override { toggles[which] = on; }
    void setForegroundSwatch(const QColor& colour, bool bordered) override {
        swatch = colour;
        swatchBordered = bordered;
    }
    void openFontPanel() override { ++fontPanels; }
    void openDefaultFontWindow() override { ++fontWindows; }

    QList<ToolbarMenuItem> menu;
    int selectedFont = -1;
    int selectedSize = -1;
    bool toggles[3] = {false, false, false};
    QColor swatch;
    bool swatchBordered = false;
    int fontPanels = 0;
    int fontWindows = 0;
};

// Turns commands into text so that one list comparison checks their kind, arguments and order
// together. Commands not overridden here leave no trace in the log.
struct Commands final : FormatToolbarDelegate {
    void toolbarOnToggleBold() override { log.append(QStringLiteral("bold")); }
    void toolbarOnSetFontFamily(const QString& family) override { log.append(QStringLiteral("family ") + family); }
    void toolbarOnSetFontSize(unsigned points) override { log.append(QStringLiteral("size %1").arg(points)); }
    void toolbarOnSetColor(const QColor& colour) override { log.append(QStringLiteral("colour ") + colour.name()); }
    void toolbarOnSelectListType(const QString& style) override { log.append(QStringLiteral("list ") + style); }
    void toolbarOnSelectLineHeight(double factor) override { log.append(QStringLiteral("height %1").arg(factor)); }
    void toolbarOnInsertTable(unsigned rows, unsigned columns) override {
        log.append(QStringLiteral("table %1x%2").arg(rows).arg(columns));
    }
    QStringList log;
};

// The order of the members matters: dir comes before settings, so the settings file is written out
// and released before the temporary folder is deleted. Tests build the controller after this
// object, so the surface and delegate outlive it.
struct ToolbarWorld {
    ToolbarWorld() {
        settings = std::make_shared<QSettings>(dir.filePath(QStringLiteral("s.ini")), QSettings::IniFormat);
    }
    // Writes the list in the same shape and under the same keys that the controller reads, which
    // sets up an earlier session's fonts before the controller exists.
    void store(const QList<FontEntry>& fonts) {
        QVariantList values;
        for (const auto& f : fonts) {
            values.append(QVariantMap{{QString::fromLatin1(kFontDisplayName), f.displayName},
                                      {QString::fromLatin1(kFontFamilyName), f.familyName}});
        }
        settings->setValue(QString::fromLatin1(kUserRecentFonts), values);
    }
    QStringList recentTitles() const {
        QStringList out;
        for (const auto& item : surface.menu) {
            if (item.tag == ToolbarMenuItem::kRecentFont) out.append(item.title);
        }
        return out;
    }
    QTemporaryDir dir;
    std::shared_ptr<QSettings> settings;
    FakeToolbarSurface surface;
    Commands commands;
};

FontEntry fontNamed(const char* name) { return {QString::fromUtf8(name), QString::fromUtf8(name)}; }

// "Helvetica Neue" is added at the front only when it is absent. With A to E stored the list is
// already at five, so adding it pushes out E; when it is stored in second place it stays there.
TEST(RecentFonts, MenuListAddsHelveticaNeueOnceAndKeepsFive) {
    struct Case {
        const char* what;
        QList<FontEntry> stored;
        QStringList expected;
    };
    const QList<Case> cases = {
        {"first run", {}, {QStringLiteral("Helvetica Neue")}},
        {"already stored",
         {fontNamed("DejaVu Sans"), fontNamed("Helvetica Neue")},
         {QStringLiteral("DejaVu Sans"), QStringLiteral("Helvetica Neue")}},
        {"five others",
         {fontNamed("A"), fontNamed("B"), fontNamed("C"), fontNamed("D"), fontNamed("E")},
         {QStringLiteral("Helvetica Neue"), QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"),
          QStringLiteral("D")}},
    };
    for (const auto& c : cases) {
        ToolbarWorld world;
        world.store(c.stored);
        FormatToolbarController controller(world.surface, world.settings);
        controller.setUp();
        EXPECT_EQ(world.recentTitles(), c.expected) << c.what;
        // Recent fonts, a separator, the panel and settings items, a separator.
        EXPECT_EQ(world.surface.menu.size(), c.expected.size() + 4) << c.what;
        // The first row is selected even in the second case, where that row is DejaVu Sans.
        EXPECT_EQ(world.surface.selectedFont, 0) << c.what;
    }
}

TEST(RecentFonts, ChoosingAStoredFontInAFullListKeepsFour) {
    ToolbarWorld world;
    world.store({fontNamed("A"), fontNamed("B"), fontNamed("C"), fontNamed("D"), fontNamed("E")});
    RecentFonts recent(world.settings);
    // Two entries leave the list here: the last one, E at index 4, because the list is full, and
    // the old B at index 1, because B moves to the front. That leaves B, A, C, D, one fewer than
    // before.
    const auto dropped = recent.save(QStringLiteral("B"), QStringLiteral("B"));
    EXPECT_EQ(dropped.oldest, 4);
    EXPECT_EQ(dropped.earlier, 1);
    QStringList families;
    for (const auto& entry : recent.stored()) families.append(entry.familyName);
    EXPECT_EQ(families,
              (QStringList{QStringLiteral("B"), QStringLiteral("A"), QStringLiteral("C"), QStringLiteral("D")}));
    // A new font in a full list also stays at five at most.
    recent.save(QStringLiteral("F"), QStringLiteral("F"));
    // Saving F brought the list back to five: F, B, A, C, D. G then drops D from the end, so the
    // size stays at five.
    recent.save(QStringLiteral("G"), QStringLiteral("G"));
    EXPECT_EQ(recent.stored().size(), 5);
    EXPECT_EQ(recent.stored().first().familyName, QStringLiteral("G"));
}

TEST(FormatToolbarFonts, PanelAndSettingsItemsKeepTheChosenFontSelected) {
    ToolbarWorld world;
    FormatToolbarController controller(world.surface, world.settings);
    controller.setDelegate(&world.commands);
    controller.setUp();
    // The arriving fonts rebuild the menu and apply the default font, but send no command: the log
    // below holds only the user's choice.
    controller.languageFontsArrived({fontNamed("DejaVu Sans"), fontNamed("DejaVu Serif")}, fontNamed("DejaVu Sans"), 14,
                                    QColor(73, 79, 80));
    // The default font's swatch has no border; picked colours have one.
    EXPECT_FALSE(world.surface.swatchBordered);
    EXPECT_EQ(world.surface.swatch, QColor(73, 79, 80));
    // The language fonts end the menu, so the last row is DejaVu Serif. The row is worked out
    // before the choice, because choosing a font changes the recent list and shifts the rows.
    const int serif = static_cast<int>(world.surface.menu.size() - 1);
    controller.onFontSelected(serif);
    EXPECT_EQ(world.commands.log, QStringList{QStringLiteral("family DejaVu Serif")});
    EXPECT_EQ(world.recentTitles().first(), QStringLiteral("DejaVu Serif"));
    EXPECT_EQ(world.surface.selectedFont, 0);
    // The two special items are looked up by tag, since their rows depend on how many recent fonts
    // come before them.
    int panel = -1;
    int settingsItem = -1;
    for (int i = 0; i < world.surface.menu.size(); ++i) {
        if (world.surface.menu[i].tag == ToolbarMenuItem::kFontPanel) panel = i;
        if (world.surface.menu[i].tag == ToolbarMenuItem::kFontSettings) settingsItem = i;
    }
    controller.onFontSelected(panel);
    controller.onFontSelected(settingsItem);
    EXPECT_EQ(world.surface.fontPanels, 1);
    EXPECT_EQ(world.surface.fontWindows, 1);
    EXPECT_EQ(world.surface.selectedFont, 0);
    // Opening the panel or the settings window is not a font choice, so the log has not grown and
    // the selection has gone back to row 0.
    EXPECT_EQ(world.commands.log.size(), 1);
    controller.onFontPanelChose(QStringLiteral("DejaVu Sans Mono"), QStringLiteral("DejaVu Sans Mono"));
    EXPECT_EQ(world.commands.log.last(), QStringLiteral("family DejaVu Sans Mono"));
    EXPECT_EQ(world.recentTitles().first(), QStringLiteral("DejaVu Sans Mono"));
}

TEST(FormatToolbarFonts, ReportedFamilyAndSizeSelectMatchesOnly) {
    ToolbarWorld world;
    FormatToolbarController controller(world.surface, world.settings);
    controller.setUp();
    controller.languageFontsArrived({fontNamed("DejaVu Sans"), fontNamed("DejaVu Serif")}, fontNamed("DejaVu Serif"), 16, Qt::black);
    EXPECT_EQ(world.surface.menu[world.surface.selectedFont].title, QStringLiteral("DejaVu Serif"));
    EXPECT_EQ(world.surface.selectedSize, 6);
    // Families are compared without regard to case. An unknown family, as in the next call, leaves
    // the last match selected instead of clearing it.
    controller.updateFontFamily(QStringLiteral("dejavu sans"));
    EXPECT_EQ(world.surface.menu[world.surface.selectedFont].title, QStringLiteral("DejaVu Sans"));
    controller.updateFontFamily(QStringLiteral("No Such Font"));
    EXPECT_EQ(world.surface.menu[world.surface.selectedFont].title, QStringLiteral("DejaVu Sans"));
    // 15 is not among the sizes, so index 6, which stands for 16, stays selected. This differs
    // from DefaultFontLists::sizeIndexFor, which falls back to index 0.
    controller.updateFontSize(15);
    EXPECT_EQ(world.surface.selectedSize, 6);
    // The editor's unreadable size arrives as -1.
    controller.updateFontSize(static_cast<unsigned>(-1));
    EXPECT_EQ(world.surface.selectedSize, 6);
    controller.updateFontSize(72);
    EXPECT_EQ(world.surface.selectedSize, 12);
}

TEST(FormatToolbarFonts, LanguageListKeepsChineseNamesForChineseUsersOnly) {
    // The first family counts as Chinese by its display name and the third by its flag alone, as
    // its name is in Latin letters. Chinese users get those two, and others get only what is left.
    const QList<FontEntry> families = {{QStringLiteral("文泉驿微米黑"), QStringLiteral("WenQuanYi Micro Hei")},
                                       fontNamed("DejaVu Sans"),
                                       {QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Noto Sans CJK SC"), true}};
    const auto chinese = FormatToolbarController::fontsForLanguage(families, true);
    ASSERT_EQ(chinese.size(), 2);
    EXPECT_EQ(chinese[0].familyName, QStringLiteral("WenQuanYi Micro Hei"));
    EXPECT_EQ(chinese[1].familyName, QStringLiteral("Noto Sans CJK SC"));
    const auto other = FormatToolbarController::fontsForLanguage(families, false);
    ASSERT_EQ(other.size(), 1);
    EXPECT_EQ(other[0].familyName, QStringLiteral("DejaVu Sans"));
}

TEST(FormatToolbarCommands, MenusAndTogglesSendOnlyRealChoices) {
    ToolbarWorld world;
    FormatToolbarController controller(world.surface, world.settings);
    controller.setDelegate(&world.commands);
    controller.setUp();
    controller.onLineHeightSelect(QVariant());  // the pull-down's face item
    controller.onListSelected(QVariant());
    // A size item has to convert to a number; text that does not is dropped instead of being sent
    // as 0.
    controller.onFontSizeSelected(QStringLiteral("not a size"));
    EXPECT_TRUE(world.commands.log.isEmpty());
    controller.onLineHeightSelect(QStringLiteral("1.75"));
    controller.onListSelected(QStringLiteral("upper-roman"));
    controller.onFontSizeSelected(24u);
    controller.onInsertTable(3, 4);
    controller.onToggle(0);
    EXPECT_TRUE(controller.isBold());
    EXPECT_TRUE(world.surface.toggles[0]);
    // A report from the editor shows the state and sends nothing.
    controller.updateBold(false);
    EXPECT_FALSE(world.surface.toggles[0]);
    // The report from updateBold came last and added nothing, so "bold" stands once, for the
    // user's click. Answering reports with commands would make the editor and the toolbar call
    // each other in turn.
    EXPECT_EQ(world.commands.log,
              (QStringList{QStringLiteral("height 1.75"), QStringLiteral("list upper-roman"), QStringLiteral("size 24"),
                           QStringLiteral("table 3x4"), QStringLiteral("bold")}));
}

TEST(FormatToolbarCommands, ColourSwatchesFollowPicksAndReports) {
    ToolbarWorld world;
    FormatToolbarController controller(world.surface, world.settings);
    controller.setDelegate(&world.commands);
    controller.setUp();
    EXPECT_EQ(world.surface.swatch, QColor(Qt::black));
    controller.onColorPicked(QColor(226, 0, 28));
    EXPECT_EQ(world.surface.swatch, QColor(226, 0, 28));
    EXPECT_TRUE(world.surface.swatchBordered);
    // QColor::name writes two hex digits per channel: 226, 0, 28 becomes e2, 00, 1c.
    EXPECT_EQ(world.commands.log, QStringList{QStringLiteral("colour #e2001c")});
    controller.updateForegroundColor(QStringLiteral("#00ff00"));
    EXPECT_EQ(world.surface.swatch, QColor(0, 255, 0));
    controller.updateForegroundColor(QStringLiteral("not a colour"));
    // Unreadable text gives a fully transparent swatch; the green from the previous report is not
    // kept.
    EXPECT_EQ(world.surface.swatch.alpha(), 0);
    EXPECT_EQ(world.commands.log.size(), 1);
}

}  // namespace
}  // namespace compose
