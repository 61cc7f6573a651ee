// Field helpers: the cross-fade (none for the same text), the keyword
// background on escaped text, nil-safe values and the "N more" text.
#include <gtest/gtest.h>

#include <QGraphicsOpacityEffect>
#include <QPushButton>

#include "Infrastructure/Category/ui_env.h"
#include "UI/Components/Common/kvm_ui_clock.h"
#include "UI/Components/Common/qxcity_icon_font.h"
#include "UI/Components/Common/wan_ui_util.h"
#include "tests/UI/ui_test_app.h"

namespace {

// A hand-driven clock replaces the real one, so the test can stop the fade at an exact step
// instead of waiting for it.
TEST(FieldHelpersTest, AnimatedValueFadesOutThenIn) {
    quenrak::test::uiApp();
    auto clock = std::make_shared<kvm::ManualUiClock>();
    kvm::setUiClock(clock);
    QLabel label("Inbox");
    // The label already shows this text, so the call returns false and leaves the clock with
    // nothing pending.
    EXPECT_FALSE(kvm::field::setAnimatedStringValue(&label, "Inbox"));
    EXPECT_EQ(clock->pending(), 0u);
    EXPECT_TRUE(kvm::field::setAnimatedStringValue(&label, "Sent <b>"));
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(label.graphicsEffect());
    ASSERT_NE(effect, nullptr);
    // Each half of the fade takes 500 on the clock. At 499 the old text is still there and partly
    // visible, at 500 the text is swapped while the opacity is 0, and at 1000 the new text is
    // fully opaque.
    clock->advance(499);
    EXPECT_EQ(label.text(), "Inbox");
    EXPECT_GT(effect->opacity(), 0);
    clock->advance(1);
    EXPECT_EQ(label.text(), "Sent <b>");
    // Plain text format makes the label show the characters "<b>" instead of reading them as
    // markup.
    EXPECT_EQ(label.textFormat(), Qt::PlainText);
    EXPECT_EQ(effect->opacity(), 0);
    clock->advance(500);
    EXPECT_EQ(effect->opacity(), 1);
    kvm::setUiClock(nullptr);
}

TEST(FieldHelpersTest, KeywordBackgroundAndNilSafeValues) {
    quenrak::test::uiApp();
    QLabel label;
    // A null string reads back as an empty one.
    kvm::field::setWanStringValue(&label, QString());
    EXPECT_EQ(kvm::field::wanStringValue(&label), "");
    kvm::field::setWanStringValue(&label, "<i>Re</i>: re-sent RE");
    kvm::field::highlightKeyword(&label, "re");
    EXPECT_EQ(label.textFormat(), Qt::RichText);
    // The keyword "re" matches without regard to case: "Re" inside the typed tags, the start of
    // "re-sent" and "RE", three in all.
    EXPECT_EQ(label.text().count("background-color:#f9f39f"), 3);
    EXPECT_FALSE(label.text().contains("<i>"));  // the text stays text
    // The label now holds rich text, yet plainText still gives back the string that was set, free
    // of the added markup.
    EXPECT_EQ(kvm::field::plainText(&label), "<i>Re</i>: re-sent RE");
    kvm::field::highlightKeyword(&label, "");
    EXPECT_EQ(kvm::field::plainText(&label), "<i>Re</i>: re-sent RE");
}

TEST(FieldHelpersTest, RemainingCountText) {
    quenrak::test::uiApp();
    // The rest of the environment is copied and just the languages change, so "more" comes out in
    // English whatever the machine is set to.
    kvm::UiEnv env = kvm::uiEnv();
    env.languages = {"en"};
    kvm::ScopedUiEnv scoped(env);
    const QString icon = QXCityIconFont::glyphForName("U+E625");
    const kvm::KVMAttributedString none = WANUIUtil::showMoreTitleWithRemainCount(0);
    // With nothing remaining the title is the icon alone, without a count.
    EXPECT_EQ(none.text, icon);
    const kvm::KVMAttributedString three = WANUIUtil::showMoreTitleWithRemainCount(3);
    EXPECT_EQ(three.text, "3 more" + icon);
    // The words and the icon glyph need different fonts, so the string carries two format ranges.
    ASSERT_EQ(three.formats.size(), 2);
    EXPECT_EQ(three.formats[0].format.font().pixelSize(), 12);
    EXPECT_EQ(three.foregroundAt(0), QColor::fromRgbF(0.2, 0.2, 0.2));
    EXPECT_EQ(three.formats[1].format.font().family(), QXCityIconFont::fontName());
}

TEST(FieldHelpersTest, ButtonTitlesAndIconImages) {
    quenrak::test::uiApp();
    QPushButton button;
    // The icon takes its size from the widget, so the button needs a size before the call.
    button.resize(24, 24);
    kvm::button::setStringValue(&button, "Send", Qt::red, QFont("DejaVu Sans"));
    EXPECT_EQ(button.text(), "Send");
    EXPECT_EQ(button.palette().color(QPalette::ButtonText), QColor(Qt::red));
    EXPECT_EQ(button.font().family(), "DejaVu Sans");
    kvm::button::setImageWithIconName(&button, "refresh", Qt::black);
    EXPECT_EQ(button.iconSize(), QSize(24, 24));
    QLabel view;
    view.resize(0, 16);
    kvm::button::setImageWithIconName(&view, "star", Qt::black);  // no width: nothing set
    EXPECT_TRUE(view.pixmap().isNull());
    // With a real width the same call now sets a pixmap of the view's own size.
    view.resize(16, 16);
    kvm::button::setImageWithIconName(&view, "star", Qt::black);
    EXPECT_EQ(view.pixmap().size(), QSize(16, 16));
}

}  // namespace
