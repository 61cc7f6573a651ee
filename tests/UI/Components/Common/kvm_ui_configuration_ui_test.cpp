// The style schema: its values, the text-field styles as a table, the add
// button's style and the styles that must change nothing.
#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QLabel>
#include <QPushButton>
#include <memory>

#include "UI/Components/Common/kvm_button1.h"
#include "UI/Components/Common/kvm_ui_configuration.h"
#include "tests/UI/ui_test_app.h"

namespace {

// Checks the style schema against literal values: its colours and fonts, the numbered text-field
// styles, the two button formatters and the arithmetic that places an image beside a title. The
// fixture has UiAppFirst as a base, so that part is built before a test body makes its first font,
// label or button. Schemas are made on the spot or taken from shared(), and the tests expect the
// same values from either. The one piece of shared state they change is the icon provider, which
// the button test swaps for a recorder and puts back.
class UiConfigurationTest : public ::testing::Test, public quenrak::test::UiAppFirst {};

// Channels of 0 to 255 become fractions, such as 240 / 255 = 0.941, and QColor keeps them in 16
// bits. The tests compare such colours by rgba(), which brings both sides to 8 bits a channel.
QColor rgb(int r, int g, int b) { return QColor::fromRgbF(r / 255.f, g / 255.f, b / 255.f); }

TEST_F(UiConfigurationTest, PaletteAndFontsAreFixedAndEqualAcrossInstances) {
    const KVMUIConfiguration a;
    const KVMUIConfiguration b;
    EXPECT_EQ(a.t3Color().rgba(), QColor(60, 59, 79).rgba());
    EXPECT_EQ(a.t5Color().rgba(), QColor(58, 145, 252).rgba());
    EXPECT_EQ(a.t7Color(), a.t11Color());
    EXPECT_EQ(a.t3Color(), a.sessionMainTitleColor());
    // An alpha of 0.7 falls between two 8-bit steps: 178 / 255 = 0.698 and 179 / 255 = 0.702. The
    // tolerance of 0.002 just admits both.
    EXPECT_NEAR(a.navigatorViewBackgroundColor().alphaF(), 0.7, 0.002);
    EXPECT_EQ(a.t1Color(), QColor(Qt::white));
    // Gathers colours in a fixed order, so that two schemas compare in one step, element by
    // element.
    const auto all = [](const KVMUIConfiguration& c) {
        return QList<QColor>{c.t1Color(), c.t2Color(), c.t4Color(), c.t6Color(), c.t8Color(), c.t9Color(),
                             c.t10Color(), c.t12Color(), c.unreadTintColor(), c.separatorColor(),
                             c.linkMoreTextColor(), c.folderViewSubItemFontColor()};
    };
    EXPECT_EQ(all(a), all(b));
    EXPECT_EQ(a.m14Font(), b.m14Font());
    EXPECT_EQ(a.r64Font().pixelSize(), 64);
    EXPECT_EQ(a.m16Font().weight(), QFont::Medium);
    EXPECT_EQ(a.l14Font().weight(), QFont::Light);
    EXPECT_EQ(a.linkMoreTextFont().weight(), QFont::Bold);
    EXPECT_GT(a.m12FontLineHeight(), 0);
    // The height is the distance between baselines, leading included, from the floating-point
    // metrics; QFontMetrics would give whole pixels.
    EXPECT_DOUBLE_EQ(a.m12FontLineHeight(), QFontMetricsF(a.m12Font()).lineSpacing());
    // Making the schema again keeps every value.
    KVMUIConfiguration c;
    c.setupSchema();
    EXPECT_EQ(all(a), all(c));
}

// Two ways lead to a style: textFieldWithStyle makes a label and formatTextField changes one that
// exists. The table takes styles 0 to 20 through the first, and the loop after it takes numbers
// outside that range through the second.
TEST_F(UiConfigurationTest, TextFieldStylesSetFontAndColour) {
    const KVMUIConfiguration& s = KVMUIConfiguration::shared();
    struct Case {
        int style;
        int size;
        QFont::Weight weight;
        QColor color;
    };
    // In 8-bit terms these greys are 102, 51 and 153.
    const QColor g4 = QColor::fromRgbF(0.4f, 0.4f, 0.4f), g2 = QColor::fromRgbF(0.2f, 0.2f, 0.2f),
                 g6 = QColor::fromRgbF(0.6f, 0.6f, 0.6f);
    const Case cases[] = {
        {0, 12, QFont::Normal, g4},           {1, 12, QFont::Normal, g4},
        {2, 12, QFont::Normal, rgb(240, 73, 68)}, {3, 12, QFont::Light, s.t2Color()},
        {4, 14, QFont::Medium, g2},           {5, 12, QFont::Normal, g2},
        {6, 12, QFont::Normal, rgb(121, 121, 121)}, {7, 12, QFont::Normal, rgb(142, 142, 147)},
        {8, 16, QFont::Medium, g2},           {9, 14, QFont::Bold, rgb(41, 41, 55)},
        {10, 12, QFont::Normal, s.t2Color()}, {11, 12, QFont::Normal, rgb(34, 34, 34)},
        {12, 10, QFont::Normal, g6},          {13, 14, QFont::Normal, s.t2Color()},
        {14, 11, QFont::Normal, g6},          {15, 14, QFont::Normal, QColor(Qt::white)},
        {16, 16, QFont::Bold, g6},            {17, 14, QFont::Bold, rgb(30, 47, 76)},
        {18, 14, QFont::Normal, s.t3Color()}, {19, 16, QFont::Normal, s.t3Color()},
        {20, 12, QFont::Normal, s.t6Color()},
    };
    for (const Case& c : cases) {
        // The label comes without an owner, so the unique_ptr deletes it at the end of each turn.
        std::unique_ptr<QLabel> label(s.textFieldWithStyle(c.style));
        // The style number is streamed into the failure text, since many rows share a size or
        // weight and the values alone would not name the row.
        EXPECT_EQ(label->font().pixelSize(), c.size) << c.style;
        EXPECT_EQ(label->font().weight(), c.weight) << c.style;
        EXPECT_EQ(label->palette().color(QPalette::WindowText).rgba(), c.color.rgba()) << c.style;
        EXPECT_TRUE(label->text().isEmpty());
        // A fresh QLabel gives the expected alignment, so a style that set one of its own would
        // fail here.
        EXPECT_EQ(label->alignment(), QLabel().alignment());
    }
    // Outside 0 to 20 the label keeps what it had.
    for (int style : {21, -1, 1 << 30}) {
        QLabel label;
        QFont font = label.font();
        // No row of the table uses 31 pixels, so a style applied by mistake would show.
        font.setPixelSize(31);
        label.setFont(font);
        const QColor before = label.palette().color(QPalette::WindowText);
        s.formatTextField(&label, style);
        EXPECT_EQ(label.font().pixelSize(), 31) << style;
        EXPECT_EQ(label.palette().color(QPalette::WindowText), before) << style;
    }
}

// The two formatters number their styles apart: formatButton acts on 0 and leaves 1 alone, while
// formatstandardButton leaves 0 alone and acts on 1.
TEST_F(UiConfigurationTest, AddButtonStyleAndStylesThatChangeNothing) {
    const KVMUIConfiguration s;
    KVMButton1 untouched;
    untouched.setText(QStringLiteral("keep"));
    s.formatButton(&untouched, 1);
    s.formatstandardButton(&untouched, 0);
    EXPECT_EQ(untouched.text(), QStringLiteral("keep"));
    // An invalid colour is one that was never set, so this tells "untouched" from "set to black".
    EXPECT_FALSE(untouched.backgroundColor.isValid());
    EXPECT_EQ(untouched.titlePadding, QMarginsF());

    QStringList asked;
    // This is a reference to the provider itself, so assigning to it changes what later icon
    // requests call. The copy in saved is what makes the way back possible.
    auto& provider = KVMUIConfiguration::iconImageProvider();
    const auto saved = provider;
    provider = [&](const QString& name, double width, const QColor& color) {
        asked << QStringLiteral("%1 %2 %3").arg(name).arg(width).arg(color.name());
        QImage image(12, 12, QImage::Format_ARGB32);
        image.fill(color);
        return image;
    };
    KVMButton1 add;
    add.setText(QStringLiteral("x"));
    s.formatButton(&add, 0);
    // The recorder refers to the local list asked, so it must not stay installed once this test
    // returns.
    provider = saved;
    // Two icons are asked for, in this order: a white one and one in #eeeeee, which is the 238
    // grey of highlightTextColor below. The width 12.0 prints as 12.
    EXPECT_EQ(asked, (QStringList{"ADD 12 #ffffff", "ADD 12 #eeeeee"}));
    // QMarginsF takes left, top, right, bottom: the image has no space on its left, and the title
    // none on its right.
    EXPECT_EQ(add.imagePadding, QMarginsF(0, 8, 8, 8));
    EXPECT_EQ(add.titlePadding, QMarginsF(8, 5, 0, 5));
    EXPECT_EQ(add.cornerRadius, 4);
    EXPECT_EQ(add.backgroundColor.rgba(), QColor(239, 73, 68).rgba());
    EXPECT_EQ(add.highlightColor, QColor(Qt::red));
    EXPECT_EQ(add.highlightTextColor.rgba(), QColor(238, 238, 238).rgba());
    EXPECT_EQ(add.textColor, QColor(Qt::white));
    EXPECT_TRUE(add.text().isEmpty());
    EXPECT_EQ(add.font(), KVMUIConfiguration::shared().r14Font());
    // An image alone: its paddings, no title gap.
    EXPECT_EQ(add.sizeHint(), QSize(0 + 12 + 8, 8 + 12 + 8));

    // Any button: its own title again, in #444444 and r12.
    KVMButton1 standard;
    QPushButton push;
    // Both kinds go through the base class, so the formatter may rely only on what QAbstractButton
    // offers.
    for (QAbstractButton* button : {static_cast<QAbstractButton*>(&standard), static_cast<QAbstractButton*>(&push)}) {
        button->setText(QStringLiteral("OK"));
        s.formatstandardButton(button, 1);
        EXPECT_EQ(button->text(), QStringLiteral("OK"));
        EXPECT_EQ(button->palette().color(QPalette::ButtonText).rgba(), QColor(68, 68, 68).rgba());
        EXPECT_EQ(button->font(), s.r12Font());
    }
    // Drawn in that colour.
    standard.resize(60, 24);
    const QImage drawn = standard.grab().toImage();
    // Smoothed glyph edges mix with the background, so one pixel of the exact colour is enough and
    // the search stops there.
    bool inked = false;
    for (int y = 0; y < drawn.height() && !inked; ++y)
        for (int x = 0; x < drawn.width() && !inked; ++x) inked = drawn.pixelColor(x, y).rgb() == QColor(68, 68, 68).rgb();
    EXPECT_TRUE(inked);
}

// The layout is a plain function of sizes, paddings and the width on offer, so it needs no button.
// The width is image left + image + gap + title + title right, and the height is the taller of the
// two padded parts. In the second case that is 0 + 12 + 8 + 40 + 0 = 60 by max(8 + 12 + 8, 5 + 16
// + 5) = 28.
TEST_F(UiConfigurationTest, Button1LayoutRule) {
    struct Case {
        QSizeF image, title;
        QMarginsF imagePadding, titlePadding;
        // Only a width is given. It moves the content but not its intrinsic size: at 80 the 60
        // wide content starts at (80 - 60) / 2 = 10, and the title at 10 + 12 + 8 = 30.
        double bounds;
        QSizeF size;
        double imageX, titleX;
    };
    const Case cases[] = {
        // No image, title padding (5, 8, 5, 0): wt + 8 by ht + 10.
        {{0, 0}, {40, 16}, {1, 2, 3, 4}, {8, 5, 0, 5}, 48, {48, 26}, 0, 8},
        // The gap is the larger padding (8), not the sum.
        {{12, 12}, {40, 16}, {0, 8, 8, 8}, {5, 5, 0, 5}, 60, {60, 28}, 0, 20},
        // Wider bounds centre the content.
        {{12, 12}, {40, 16}, {0, 8, 8, 8}, {5, 5, 0, 5}, 80, {60, 28}, 10, 30},
        // No title: its padding counts as zero.
        {{12, 12}, {0, 0}, {2, 8, 8, 8}, {9, 9, 9, 9}, 22, {22, 28}, 2, 22},
    };
    for (const Case& c : cases) {
        const KVMButton1Layout l = kvmButton1Layout(c.image, c.title, c.imagePadding, c.titlePadding, c.bounds);
        EXPECT_EQ(l.intrinsicSize, c.size);
        EXPECT_DOUBLE_EQ(l.imageRect.x(), c.imageX);
        EXPECT_DOUBLE_EQ(l.titleRect.x(), c.titleX);
        // The title hangs from its top padding and is not centred: in the second case it sits at
        // 5, where centring 16 in 28 would give 6. Without a title, y is 0.
        EXPECT_DOUBLE_EQ(l.titleRect.y(), c.title.width() > 0 ? c.titlePadding.top() : 0);
    }
}

}  // namespace
