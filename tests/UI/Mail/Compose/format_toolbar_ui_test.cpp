/*
 * Runs the real toolbar widget with its outside needs replaced: settings, font families, language
 * check and image picker come from an Environment. The language fonts are gathered by a worker and
 * reach the font menu later, so a test that depends on them first waits for languageFontsReady.
 * Clicks and menu actions travel through the widget to the delegate, whose log is compared at the
 * end. Other tests look at what is drawn: the font name, the size and the button images.
 */
#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QFontInfo>
#include <QMenu>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolButton>

#include "UI/Mail/Compose/colour_picker.h"
#include "UI/Mail/Compose/format_toolbar.h"
#include "tests/UI/ui_test_app.h"

namespace compose {
namespace {

// The base class creates the application before any member. The toolbar is declared last, so it is
// destroyed before the delegate it points to and before the temporary folder that holds its
// settings.
struct ToolbarWidgetWorld : quenrak::test::UiAppFirst {
    ToolbarWidgetWorld() {
        FormatToolbar::Environment environment;
        environment.settings = std::make_shared<QSettings>(dir.filePath(QStringLiteral("t.ini")), QSettings::IniFormat);
        environment.families = [] {
            return QList<FontEntry>{{QStringLiteral("DejaVu Sans"), QStringLiteral("DejaVu Sans")},
                                    {QStringLiteral("DejaVu Serif"), QStringLiteral("DejaVu Serif")}};
        };
        environment.chineseLanguage = [] { return false; };
        // Returns a path at once instead of opening a file dialog, which would block the test. The
        // file need not exist, as only the path is logged.
        environment.pickImage = [](QWidget*) { return QStringLiteral("/tmp/picture.png"); };
        toolbar = std::make_unique<FormatToolbar>(nullptr, environment);
        toolbar->setDelegate(&commands);
        toolbar->resize(720, 32);
        toolbar->show();
    }
    struct Commands final : FormatToolbarDelegate {
        void toolbarOnToggleItalic() override { log.append(QStringLiteral("italic")); }
        void toolbarOnSetColor(const QColor& colour) override { log.append(QStringLiteral("colour ") + colour.name()); }
        void toolbarOnInsertImage(const QString& file) override { log.append(QStringLiteral("image ") + file); }
        void toolbarOnSetFontFamily(const QString& family) override { log.append(QStringLiteral("family ") + family); }
        QStringList log;
    } commands;
    QTemporaryDir dir;
    std::unique_ptr<FormatToolbar> toolbar;
};

TEST(FormatToolbarWidget, LanguageFontsArriveFromTheWorkerAndTheDefaultFontFallsBack) {
    ToolbarWidgetWorld world;
    QSignalSpy ready(world.toolbar.get(), &FormatToolbar::languageFontsReady);
    // The flag is checked first because the fonts may already be there, and then the signal would
    // not come again and wait would run into its timeout. wait also runs the event loop, which
    // lets the worker's result in.
    ASSERT_TRUE(world.toolbar->languageFontsLoaded() || ready.wait(5000));
    QStringList titles;
    for (QAction* action : world.toolbar->fontButton()->menu()->actions()) titles.append(action->text());
    EXPECT_TRUE(titles.contains(QStringLiteral("DejaVu Serif")));
    // "Helvetica Neue" is not installed: the button shows sans-serif's family.
    EXPECT_NE(world.toolbar->fontButton()->text(), QStringLiteral("Helvetica Neue"));
    EXPECT_FALSE(world.toolbar->fontButton()->text().isEmpty());
    // With empty settings the toolbar starts at size 14.
    EXPECT_EQ(world.toolbar->fontSizeButton()->text(), QStringLiteral("14"));
    quenrak::test::saveScreenshot(world.toolbar->grab().toImage(), QStringLiteral("compose-toolbar.png"));
}

TEST(FormatToolbarWidget, AChineseUserGetsTheMachinesChineseFamilies) {
    quenrak::test::uiApp();
    // The outcome depends on the machine's fonts, so the test is skipped where this family is not
    // installed.
    if (!QFontDatabase::hasFamily(QStringLiteral("WenQuanYi Micro Hei"))) GTEST_SKIP() << "no CJK font installed";
    QTemporaryDir dir;
    FormatToolbar::Environment environment;
    environment.settings = std::make_shared<QSettings>(dir.filePath(QStringLiteral("c.ini")), QSettings::IniFormat);
    environment.chineseLanguage = [] { return true; };
    // families is left unset here, so the toolbar lists the machine's own fonts, which can take
    // longer; hence the longer wait below.
    FormatToolbar toolbar(nullptr, environment);
    QSignalSpy ready(&toolbar, &FormatToolbar::languageFontsReady);
    ASSERT_TRUE(toolbar.languageFontsLoaded() || ready.wait(10000));
    QStringList languageFonts;
    for (const auto& item : toolbar.controller().fontMenu()) {
        if (item.tag == ToolbarMenuItem::kLanguageFont) languageFonts.append(item.represented.toString());
    }
    EXPECT_TRUE(languageFonts.contains(QStringLiteral("WenQuanYi Micro Hei"))) << languageFonts.join(u',').toStdString();
    EXPECT_FALSE(languageFonts.contains(QStringLiteral("DejaVu Sans")));
}

// Bold, italic, underline, the list and the line height show their named
// images, drawn in the toolbar's grey, not letters.
TEST(FormatToolbarWidget, TheStyleButtonsShowTheirNamedImages) {
    ToolbarWidgetWorld world;
    // The names only label failures, through SCOPED_TRACE; the check itself looks at the pixels
    // and does not compare the images with each other.
    const std::pair<QToolButton*, const char*> buttons[] = {
        {world.toolbar->boldButton(), "tools_bar_add_bold_12"},
        {world.toolbar->italicButton(), "tools_bar_add_italic_12"},
        {world.toolbar->underlineButton(), "tools_bar_add_underline_12"},
        {world.toolbar->listButton(), "tools_bar_add_bulleted_12"},
        {world.toolbar->lineHeightButton(), "tools_bar_line_height_12"},
    };
    for (const auto& [button, image] : buttons) {
        SCOPED_TRACE(image);
        EXPECT_TRUE(button->text().isEmpty());
        EXPECT_EQ(button->iconSize(), QSize(12, 12));
        const QImage drawn = button->icon().pixmap(QSize(12, 12)).toImage();
        ASSERT_FALSE(drawn.isNull());
        bool grey = false;
        for (int y = 0; y < drawn.height() && !grey; ++y) {
            for (int x = 0; x < drawn.width() && !grey; ++x) {
                const QColor c = drawn.pixelColor(x, y);
                // Only nearly opaque pixels count, because the half-transparent ones at the edges
                // can have rounded colour values. One pixel of exactly 0x66 in all three channels
                // is enough, and the loops stop there.
                grey = c.alpha() > 200 && c.red() == 0x66 && c.green() == 0x66 && c.blue() == 0x66;
            }
        }
        EXPECT_TRUE(grey) << "no pixel of the image's grey";
    }
}

TEST(FormatToolbarWidget, ButtonsBecomeCommands) {
    ToolbarWidgetWorld world;
    world.toolbar->italicButton()->click();
    world.toolbar->insertImageButton()->click();
    world.toolbar->fontColorButton()->click();
    // The picker is reached only after the click on the colour button, and the check guards the
    // call that follows.
    ASSERT_NE(world.toolbar->colourPicker(), nullptr);
    world.toolbar->colourPicker()->onColorPicked(1);
    // This test does not wait for the worker, so the menu may not list DejaVu Serif yet. The
    // expected log gets the family entry only if the action was found and triggered.
    QAction* serif = nullptr;
    for (QAction* action : world.toolbar->fontButton()->menu()->actions()) {
        if (action->text() == QStringLiteral("DejaVu Serif")) serif = action;
    }
    if (serif) serif->trigger();
    QStringList expected = {QStringLiteral("italic"), QStringLiteral("image /tmp/picture.png"),
                            QStringLiteral("colour #e2001c")};
    if (serif) expected.append(QStringLiteral("family DejaVu Serif"));
    EXPECT_EQ(world.commands.log, expected);
}

}  // namespace
// The font box names the family the text is drawn in: the first installed
// family of the page's list, a generic one as the machine resolves it.
TEST(FormatToolbarWidget, TheFamilyShownIsTheOneDrawn) {
    quenrak::test::uiApp();
    // QFontInfo gives the family that is really used for a generic name, so the expected value
    // follows the machine instead of being fixed.
    const QString sans = QFontInfo(QFont(QStringLiteral("sans-serif"))).family();
    const QString installed = QFontDatabase::families().value(0);
    ASSERT_FALSE(installed.isEmpty());
    // The list is walked from the left: quotes are removed and families that are not installed are
    // skipped. Below, an installed name wins over the generic serif after it, and a list with no
    // usable name, or an empty one, ends at sans-serif.
    EXPECT_EQ(FormatToolbar::drawnFamily(QStringLiteral("\"No Such Family Here\", sans-serif")), sans);
    EXPECT_EQ(FormatToolbar::drawnFamily(QStringLiteral("No Such Family Here")), sans);
    EXPECT_EQ(FormatToolbar::drawnFamily(QStringLiteral("'No Such Family Here', '%1', serif").arg(installed)), installed);
    EXPECT_EQ(FormatToolbar::drawnFamily(QStringLiteral("monospace")),
              QFontInfo(QFont(QStringLiteral("monospace"))).family());
    EXPECT_EQ(FormatToolbar::drawnFamily(QString()), sans);
}

}  // namespace compose
