// The answer pop-up: which items each status offers, which of them answer,
// and that a declined invitation cannot be answered again from it.
#include <gtest/gtest.h>

#include <QAction>
#include <QImage>
#include <QMenu>

#include "UI/Calendar/Invitation/calendar_response_status.h"
#include "UI/Calendar/Invitation/kvm_calendar_mail_status_popup_button.h"
#include "tests/UI/ui_test_app.h"

namespace calendar_status_popup_test {

using kvm::calendar::KVMCalendarMailStatusPopupButton;

// Each row gives a status, the statuses of the items offered in order, which of those are choices,
// and whether the button is enabled. An item that is not a choice is the answer already given,
// shown at the top of its own menu.
TEST(CalendarStatusPopup, EachStatusOffersItsItems) {
    struct Case {
        int status;
        QList<int> items;
        QList<bool> choices;
        bool enabled;
    };
    // Statuses 1 and 3 lead with themselves as the shown answer: 3 gives 3, 1, 2, with the last
    // two as choices. Status 2 leaves itself alone on a disabled button, and 0, 4 and -1 all give
    // the three open choices.
    const Case cases[] = {
        {1, {1, 3, 2}, {false, true, true}, true},  {3, {3, 1, 2}, {false, true, true}, true},
        {2, {2}, {false}, false},                   {0, {1, 3, 2}, {true, true, true}, true},
        {4, {1, 3, 2}, {true, true, true}, true},   {-1, {1, 3, 2}, {true, true, true}, true},
    };
    for (const Case& c : cases) {
        const auto menu = kvm::calendar::responseMenuFor(c.status);
        QList<int> items;
        QList<bool> choices;
        for (const auto& item : menu.items) {
            items.append(item.status);
            choices.append(item.isChoice);
        }
        EXPECT_EQ(items, c.items) << c.status;
        EXPECT_EQ(choices, c.choices) << c.status;
        EXPECT_EQ(menu.buttonEnabled, c.enabled) << c.status;
    }
}

TEST(CalendarStatusPopup, ChoicesRunTheirBlocksAndTheShownAnswerRunsNone) {
    // Qt needs its application object before the first widget is constructed, so this call has to
    // stay above the button.
    quenrak::test::uiApp();
    KVMCalendarMailStatusPopupButton button;
    QList<int> ran;
    button.setAcceptBlock([&] { ran.append(1); });
    button.setDeclineBlock([&] { ran.append(2); });

    button.setResponseStatus(0);
    ASSERT_EQ(button.choices()->actions().size(), 3);
    EXPECT_EQ(button.text(), "Accept") << "no answer yet: the accept choice shows";
    button.choices()->actions()[0]->trigger();
    button.choices()->actions()[1]->trigger();  // tentative: no block set
    // Two items were triggered, yet one block ran: the item without a block is passed over
    // silently.
    EXPECT_EQ(ran, QList<int>{1});
    EXPECT_EQ(button.responseStatus(), 0) << "a choice alone changes nothing";

    button.setResponseStatus(1);
    button.setResponseStatus(1);
    ASSERT_EQ(button.choices()->actions().size(), 3) << "set twice, one set of items";
    EXPECT_EQ(button.text(), "Accepted");
    button.choices()->actions()[0]->trigger();
    // With status 1 the order is 1, 3, 2, so index 2 is the decline item and index 0 the shown
    // answer. The list grows from {1} to {1, 2}, which proves that index 0 ran nothing.
    button.choices()->actions()[2]->trigger();
    EXPECT_EQ(ran, (QList<int>{1, 2}));

    button.setResponseStatus(2);
    EXPECT_FALSE(button.isEnabled());
    ASSERT_EQ(button.choices()->actions().size(), 1);
    EXPECT_FALSE(button.choices()->actions()[0]->isEnabled());
    EXPECT_EQ(button.accessibleName(), "Declined");
}

// The chevron stands in the 8 x 8 square at the right edge whose lower edge
// is (h - 8) / 2 + 2 above the button's bottom: rows 9 to 16 of a 30-high
// button.
TEST(CalendarStatusPopup, TheChevronStandsTwoPixelsAboveTheMiddle) {
    quenrak::test::uiApp();
    KVMCalendarMailStatusPopupButton button;
    button.setResponseStatus(1);
    button.resize(200, 30);
    QImage plain(button.size(), QImage::Format_ARGB32_Premultiplied);
    // An unpainted pixel stays at alpha 0. Its grey value is 0 too, so without the alpha test
    // below it would count as dark.
    plain.fill(Qt::transparent);
    button.render(&plain);
    // Rows with dark pixels in the rightmost 8 columns: only the chevron's.
    QList<int> rows;
    // Rows are scanned from the top and the break adds a row at most once, so the first and last
    // entries are the chevron's upper and lower edge.
    for (int y = 0; y < plain.height(); ++y)
        for (int x = plain.width() - 8; x < plain.width(); ++x)
            if (qAlpha(plain.pixel(x, y)) > 128 && qGray(plain.pixel(x, y)) < 200) {
                rows.append(y);
                break;
            }
    ASSERT_FALSE(rows.isEmpty());
    EXPECT_GE(rows.first(), 9);
    EXPECT_LE(rows.last(), 16);
    EXPECT_LT(rows.first(), 13) << "its upper half lies above the centred square's top";
}

}  // namespace calendar_status_popup_test
