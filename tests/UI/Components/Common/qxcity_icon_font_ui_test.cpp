// The icon font: every name the interface uses is a glyph of the embedded
// font, the font file is registered once, an unknown name draws itself,
// sizes are cut to whole pixels; a screenshot of all icons.
#include <gtest/gtest.h>

#include <QPainter>
#include <QRawFont>

#include "UI/Components/Common/kvm_ui_configuration.h"
#include "UI/Components/Common/qxcity_icon_font.h"
#include "tests/UI/ui_test_app.h"

namespace {

const QStringList kInterfaceIconNames = {
    "ADD",         "ATTACHMENT",     "accept",          "calendar",         "checkbox_0",  "checkbox_1",  "close",
    "defalut_anantar", "delete",     "delete_h",        "desktop_nav_calendar", "desktop_nav_contact", "desktop_nav_mail",
    "draft",
    "edit",        "error",          "exclamatory_mark", "expand_small",    "feedback",    "flag",        "folder",
    "folder_action_create", "folder_favoriate", "folder_un_favoriate",
    "font_bg_color", "icon_clock",   "icon_eye",        "line_arrow_down",  "line_arrow_right", "line_arrow_up", "mail",
    "mark",        "move",           "refresh",         "refuse",           "sent",        "spam",
    "spell_check", "star",           "table",           "unread",           "view_2",      "view_3",
    "U+E625",      "U+E61D",         "contact_add",     "group",            "searchlist_search",
    "general_64",  "account_64",     "signature_64",    "shortcut_64"};

TEST(IconFontTest, EveryInterfaceNameIsAGlyphOfTheFont) {
    quenrak::test::uiApp();
    const QFont font = QXCityIconFont::fontWithSize(16);
    // Registered at most once (none when the system already has the font).
    const int registrations = QXCityIconFont::bundleRegistrations();
    EXPECT_LE(registrations, 1);
    QXCityIconFont::fontWithSize(30);
    EXPECT_EQ(QXCityIconFont::bundleRegistrations(), registrations);  // found by name later
    const QRawFont raw = QRawFont::fromFont(font);
    ASSERT_TRUE(raw.isValid());
    EXPECT_EQ(raw.familyName(), QXCityIconFont::fontName());
    for (const QString& name : kInterfaceIconNames) {
        const QString glyph = QXCityIconFont::glyphForName(name);
        ASSERT_NE(glyph, name) << name.toStdString();
        EXPECT_TRUE(raw.supportsCharacter(glyph.toUcs4().value(0))) << name.toStdString();
    }
    EXPECT_EQ(QXCityIconFont::iconNames().size(), kInterfaceIconNames.size());
}

// A font name the font system does not know (a name set for another font
// file) stays the process's icon font name: the font of the file answers.
TEST(IconFontTest, AnUnknownFontNameIsKeptAndTheFilesFontAnswers) {
    quenrak::test::uiApp();
    const QString shipped = QXCityIconFont::fontName();
    QXCityIconFont::setFontName(QStringLiteral("iconfont-quenrak-mac"));
    const QFont font = QXCityIconFont::fontWithSize(16);
    EXPECT_EQ(QXCityIconFont::fontName(), "iconfont-quenrak-mac");
    EXPECT_EQ(QRawFont::fromFont(font).familyName(), shipped);
    EXPECT_EQ(font.pixelSize(), 16);
    QXCityIconFont::fontWithSize(20);
    EXPECT_EQ(QXCityIconFont::fontName(), "iconfont-quenrak-mac");
    QXCityIconFont::setFontName(shipped);
}

TEST(IconFontTest, UnknownNamesDrawThemselvesAndSizesAreWhole) {
    quenrak::test::uiApp();
    EXPECT_EQ(QXCityIconInfo("no_such_icon", 12).text, "no_such_icon");
    const QImage image = kvm::icon::imageWithIconName("refresh", 15.9, Qt::black);
    EXPECT_EQ(image.size(), QSize(15, 15));
    int inked = 0;
    for (int y = 0; y < 15; ++y)
        for (int x = 0; x < 15; ++x) inked += image.pixelColor(x, y).alpha() > 128;
    EXPECT_GT(inked, 20);
    // Without a colour: the default text colour.
    const QImage plain = kvm::icon::iconWithInfo(QXCityIconInfo("star", 20));
    QColor darkest = Qt::white;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            if (plain.pixelColor(x, y).alpha() == 255) darkest = plain.pixelColor(x, y);
    EXPECT_EQ(darkest.rgb(), QGuiApplication::palette().color(QPalette::Text).rgb());
}

TEST(IconFontTest, InstalledIntoTheStyleSchema) {
    quenrak::test::uiApp();
    QXCityIconFont::install();
    const QImage image = KVMUIConfiguration::iconImageProvider()("close", 12, Qt::black);
    EXPECT_EQ(image.size(), QSize(12, 12));
}

// The sheet of every icon the interface names, each drawn in its own cell:
// a cell left blank, or an icon that spills out of its 24 pixels, is a
// name whose glyph does not draw.
TEST(IconFontTest, Screenshot) {
    quenrak::test::uiApp();
    const int cell = 40;
    const int side = 24;
    const int columns = 10;
    const int lines = int((kInterfaceIconNames.size() + columns - 1) / columns);
    QImage sheet(columns * cell, lines * cell, QImage::Format_ARGB32);
    sheet.fill(Qt::white);
    QPainter p(&sheet);
    for (int i = 0; i < kInterfaceIconNames.size(); ++i) {
        const QImage icon = kvm::icon::imageWithIconName(kInterfaceIconNames[i], side, QColor(0x33, 0x33, 0x33));
        EXPECT_EQ(icon.size(), QSize(side, side)) << kInterfaceIconNames[i].toStdString();
        p.drawImage(QPoint((i % columns) * cell + 8, (i / columns) * cell + 8), icon);
    }
    p.end();
    quenrak::test::saveScreenshot(sheet, "icon-font.png");
    for (int i = 0; i < kInterfaceIconNames.size(); ++i) {
        const QRect box((i % columns) * cell, (i / columns) * cell, cell, cell);
        const QRect icon = box.adjusted(8, 8, -(cell - 8 - side), -(cell - 8 - side));
        int inside = 0;
        int outside = 0;
        for (int y = box.top(); y <= box.bottom(); ++y) {
            for (int x = box.left(); x <= box.right(); ++x) {
                if (qGray(sheet.pixel(x, y)) < 200) ++(icon.contains(x, y) ? inside : outside);
            }
        }
        EXPECT_GT(inside, 12) << kInterfaceIconNames[i].toStdString() << " draws nothing";
        EXPECT_EQ(outside, 0) << kInterfaceIconNames[i].toStdString();
    }
}

}  // namespace
