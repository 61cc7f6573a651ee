// Letter avatars: palette colours by address, first whole characters,
// font sizes by width, the memory cache, and a screenshot.
#include <gtest/gtest.h>

#include <QPainter>

#include "UI/Components/Common/wan_avatar_draw_util.h"
#include "UI/Components/Common/wan_image_cache.h"
#include "tests/UI/ui_test_app.h"

namespace {

TEST(LetterAvatarTest, ColoursByAddressAnyCase) {
    const std::vector<std::pair<QString, QString>> cases = {
        {"alice@quenrak.test", "#ab97c2"}, {"ALICE@QUENRAK.TEST", "#ab97c2"}, {"demo@quenrak.test", "#07a9ea"},
        {"", "#07a9ea"},                   {"a@x.com", "#59ccce"},            {"b@y.com", "#ffb500"},
    };
    for (const auto& [key, colour] : cases) EXPECT_EQ(WANAvatarDrawUtil::colorWithKey(key).name(), colour) << key.toStdString();
}

TEST(LetterAvatarTest, FirstWholeCharacterAndFontSizes) {
    // An E followed by a combining accent: two UTF-16 units that must stay together as one letter.
    const QString emile = QStringLiteral("E\u0301mile");
    EXPECT_EQ(WANAvatarDrawUtil::lettersFromNickName(emile), QStringLiteral("E\u0301"));
    const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467 family");
    // Three emoji of two units each and two joiners make 8 units, all one visible character.
    // Cutting after the first unit or code point would break it.
    EXPECT_EQ(WANAvatarDrawUtil::lettersFromNickName(family), family.left(8));
    EXPECT_EQ(WANAvatarDrawUtil::lettersFromNickName(QStringLiteral("\U0001F600x")), QStringLiteral("\U0001F600"));
    EXPECT_EQ(WANAvatarDrawUtil::lettersFromNickName("bob"), "b");
    EXPECT_EQ(WANAvatarDrawUtil::lettersFromNickName("Z"), "Z");
    // An empty name and a null one differ: empty gives no letter, null gives "#".
    EXPECT_EQ(WANAvatarDrawUtil::lettersFromNickName(""), "");
    EXPECT_EQ(WANAvatarDrawUtil::lettersFromNickName(QString()), "#");
    // The steps lie just past 20 and 40: a width of 20 still has 12 pixels, 21 already has 18, and
    // 41 drops to 16.5.
    const std::vector<std::pair<double, double>> sizes = {{20, 12}, {21, 18}, {40, 18}, {41, 16.5}};
    for (const auto& [width, px] : sizes) EXPECT_DOUBLE_EQ(WANAvatarDrawUtil::fontPixelSizeForWidth(width), px);
    EXPECT_EQ(WANAvatarDrawUtil::placeHolderCacheKey("a@x.com", 40), "placeHolderCacheKeya@x.com:40");
    // The width is written in its shortest form, so 40 adds no decimals while 40.5 keeps its own
    // and gets a separate entry.
    EXPECT_EQ(WANAvatarDrawUtil::placeHolderCacheKey("a@x.com", 40.5), "placeHolderCacheKeya@x.com:40.5");
    // The letter's rectangle: centred, then made integral.
    const struct {
        QSizeF size, text;
        QRectF rect;
    } rects[] = {
        {{30, 30}, {9.3, 14.2}, {10, 7, 10, 16}},
        {{40, 40}, {10, 20}, {15, 10, 10, 20}},
        {{41, 41}, {11.5, 19.5}, {14, 10, 13, 21}},
    };
    // The centred rectangle grows outwards to whole pixels. For 30 x 30 and text of 9.3 x 14.2 it
    // spans x 10.35 to 19.65 and y 7.9 to 22.1, which becomes 10 to 20 and 7 to 23: size 10 x 16.
    for (const auto& r : rects) EXPECT_EQ(WANAvatarDrawUtil::letterRect(r.size, r.text), r.rect) << r.size.width();
}

TEST(LetterAvatarTest, PlaceholdersAreCachedPerAddressAndWidthAndDrawnAsDiscs) {
    quenrak::test::uiApp();
    const QImage first = WANAvatarDrawUtil::placeHolderWithEmail("alice@quenrak.test", "Alice", 40);
    const QImage again = WANAvatarDrawUtil::placeHolderWithEmail("alice@quenrak.test", "Alice", 40);
    EXPECT_EQ(first.cacheKey(), again.cacheKey());  // the very same image
    const QImage wider = WANAvatarDrawUtil::placeHolderWithEmail("alice@quenrak.test", "Alice", 41);
    EXPECT_NE(first.cacheKey(), wider.cacheKey());
    EXPECT_EQ(wider.size(), QSize(41, 41));
    // Placeholders stay in memory; none is written to the disk cache.
    EXPECT_FALSE(WANImageCache::shared().diskImageExistsWithKey(WANAvatarDrawUtil::placeHolderCacheKey("alice@quenrak.test", 40)));
    EXPECT_EQ(first.pixelColor(0, 0).alpha(), 0);  // outside the disc
    // A point near the top of the disc, clear of the letter, shows the colour of the address.
    EXPECT_EQ(first.pixelColor(20, 3).rgb(), QColor("#AB97C2").rgb());
    // White letter pixels sit in the middle.
    int white = 0;
    for (int y = 10; y < 30; ++y)
        for (int x = 10; x < 30; ++x) white += first.pixelColor(x, y).lightness() > 240;
    // The count asks only for some near-white pixels, so the test does not depend on the exact
    // shape of the font's letter.
    EXPECT_GT(white, 10);

    // An empty address without a name: an empty disc.
    const QImage empty = WANAvatarDrawUtil::placeHolderWithEmail("", QString(), 40);
    for (int y = 10; y < 30; ++y)
        for (int x = 10; x < 30; ++x) ASSERT_EQ(empty.pixelColor(x, y).rgb(), QColor("#07A9EA").rgb());

    // Neither name nor address: "#", kept apart from the empty address.
    const QImage hash = WANAvatarDrawUtil::placeHolderWithEmail(QString(), QString(), 40);
    // Qt compares a null string as equal to an empty one, so the cache has to tell the two apart
    // by more than plain equality. Otherwise "#" would come back as the empty disc.
    EXPECT_NE(hash.cacheKey(), empty.cacheKey());
    int hashWhite = 0;
    for (int y = 10; y < 30; ++y)
        for (int x = 10; x < 30; ++x) hashWhite += hash.pixelColor(x, y).lightness() > 240;
    EXPECT_GT(hashWhite, 10);

    // The screenshot: several people and widths on white.
    struct Shown {
        QString email, nick;
        double width;
    };
    const std::vector<Shown> shown = {{"alice@quenrak.test", "Alice", 40},  {"demo@quenrak.test", "", 40},
                                      {"a@x.com", "\u00c9mile", 40},        {"b@y.com", "\U0001F600 Joy", 40},
                                      {"", QString(), 40},                  {QString(), QString(), 40},
                                      {"alice@quenrak.test", "Alice", 20},  {"carol@quenrak.test", "carol", 80}};
    // One cell of 90 pixels for each of the eight entries; another entry needs a wider sheet.
    QImage sheet(8 * 90, 90, QImage::Format_ARGB32);
    sheet.fill(Qt::white);
    QPainter p(&sheet);
    for (size_t i = 0; i < shown.size(); ++i) {
        const QImage a = WANAvatarDrawUtil::placeHolderWithEmail(shown[i].email, shown[i].nick, shown[i].width);
        // Centred in its cell: a 40-wide avatar in the second cell starts at 90 + (90 - 40) / 2 =
        // 115.
        p.drawImage(QPointF(i * 90 + (90 - a.width()) / 2.0, (90 - a.height()) / 2.0), a);
    }
    // Painting has to end before the image is saved.
    p.end();
    quenrak::test::saveScreenshot(sheet, "letter-avatars.png");
}

}  // namespace
