// The session list's header and its filter list, offscreen: what each
// press and choice reports, the folder button's icon, `clearState`, the
// trimmed search text, the header's heights and separator lines with and
// without the filter bar; `session-header.png` shows both.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QImage>
#include <QTest>
#include <QToolButton>
#include <vector>

#include "Infrastructure/Category/kvm_localized.h"
#include "UI/Mail/Session/session_filter_view.h"
#include "UI/Mail/Session/session_header_view.h"
#include "tests/UI/ui_test_app.h"

namespace {

// Uses the same lookup as the widgets, so the expected titles do not depend on the language in
// use.
QString text(const char* key) { return kvm::localized(QString::fromLatin1(key)); }

// QIcon has no comparison of its own, so icons are compared by their pixels at a fixed size.
QImage iconImage(const QToolButton* button) { return button->icon().pixmap(16, 16).toImage(); }

// The rows of the header's own drawing (no children) where a column is
// the separator grey.
std::vector<int> separatorRows(KVMSessionHeaderView& header) {
    QImage image(header.size(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    // Without DrawChildren the child widgets are left out, so they can neither cover a separator
    // line nor pass for one.
    header.render(&image, {}, {}, QWidget::DrawWindowBackground);
    std::vector<int> rows;
    for (int y = 0; y < image.height(); ++y) {
        // One column near the left edge stands for the whole row. Rows are collected from top to
        // bottom, so the result can be compared with a sorted list such as {39, 63}.
        if (QColor(image.pixel(2, y)) == KVMSessionHeaderView::separatorColor()) rows.push_back(y);
    }
    return rows;
}

TEST(SessionFilterView, ChoicesReportTheNewTypeOnlyWhenTheRowChanges) {
    quenrak::test::uiApp();
    // The view starts on row 0 with type 0. Choosing {0} therefore reports nothing, while {1, 0}
    // reports 1 and then 0. Rows 2 and -1 lie outside the two rows and leave the type at 0.
    const struct {
        const char* name;
        std::vector<int> rows;
        std::vector<quint64> reported;
        quint64 finalType;
    } cases[] = {
        {"unread", {1}, {1}, 1},
        {"unread then all", {1, 0}, {1, 0}, 0},
        {"all again reports nothing", {0}, {}, 0},
        {"unread twice reports once", {1, 1}, {1}, 1},
        {"a row past the list is ignored", {2, -1}, {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KVMSessionFilterView view;
        std::vector<quint64> reported;
        view.filterTypeChangedBlock = [&](quint64 type) { reported.push_back(type); };
        for (int row : c.rows) view.chooseRow(row);
        EXPECT_EQ(reported, c.reported);
        EXPECT_EQ(view.filterType(), c.finalType);
    }
}

TEST(SessionFilterView, ShowsTwoTitledRowsInItsSizeAndAClickChooses) {
    quenrak::test::uiApp();
    KVMSessionFilterView view;
    view.show();
    EXPECT_EQ(view.size(), QSize(116, 62));
    ASSERT_EQ(view.tableView()->count(), 2);
    EXPECT_EQ(view.tableView()->item(0)->text(), text("mail.filter.all"));
    EXPECT_EQ(view.tableView()->item(1)->text(), text("mail.filter.unread"));
    EXPECT_EQ(view.tableView()->currentRow(), 0);
    std::vector<quint64> reported;
    view.filterTypeChangedBlock = [&](quint64 type) { reported.push_back(type); };
    // The rectangle is in the viewport's coordinates, so the clicks are sent to the viewport and
    // not to the list itself.
    const QRect second = view.tableView()->visualItemRect(view.tableView()->item(1));
    EXPECT_GE(second.bottom(), 55);  // both rows fill the list
    QTest::mouseClick(view.tableView()->viewport(), Qt::LeftButton, {}, second.center());
    EXPECT_EQ(reported, std::vector<quint64>{1});
    // A Control-click on the chosen row leaves it chosen.
    QTest::mouseClick(view.tableView()->viewport(), Qt::LeftButton, Qt::ControlModifier, second.center());
    // In a Qt list with single selection a Control-click can clear the selected row. Here the row
    // must stay selected, and as the type is unchanged nothing more is reported.
    EXPECT_TRUE(view.tableView()->item(1)->isSelected());
    EXPECT_EQ(reported, std::vector<quint64>{1});
    // Its corners are rounded: a corner pixel is left clear, the middle of
    // a row is painted.
    QImage picture(view.size(), QImage::Format_ARGB32_Premultiplied);
    // Starting from transparent, an alpha of 0 afterwards means that nothing was painted there.
    picture.fill(Qt::transparent);
    // Only the children are drawn, because the view's own window background could fill the corners
    // and hide the rounding.
    view.render(&picture, {}, {}, QWidget::DrawChildren);
    EXPECT_EQ(qAlpha(picture.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(picture.pixel(view.width() - 1, view.height() - 1)), 0);
    EXPECT_EQ(qAlpha(picture.pixel(view.width() / 2, 15)), 255);
    // The chosen row is square: its corners against the other row are
    // grey 238; the list's own corners still round it off below.
    const QColor chosen(238, 238, 238);
    EXPECT_EQ(picture.pixelColor(0, second.top()), chosen);
    EXPECT_EQ(picture.pixelColor(view.width() - 1, second.top()), chosen);
    EXPECT_EQ(picture.pixelColor(view.width() / 2, second.bottom() - 1), chosen);
    // One pixel in from the left on the last line still falls within the rounded corner, so the
    // grey of the chosen row must not show there.
    EXPECT_NE(picture.pixelColor(1, view.height() - 1), chosen);
}

TEST(SessionHeaderView, TheFolderButtonFlipsItsIconAndReportsEachPress) {
    quenrak::test::uiApp();
    KVMSessionHeaderView header;
    header.resize(320, header.height());
    header.show();
    int toggles = 0;
    header.mailFolderShowButtonToggledCallback = [&] { ++toggles; };
    // Taken before the first press as the reference: one press must change the picture, and a
    // second must bring the same one back.
    const QImage unfolded = iconImage(header.folderListShowButton());
    QTest::mouseClick(header.folderListShowButton(), Qt::LeftButton);
    EXPECT_TRUE(header.isFolderlistFolded());
    EXPECT_EQ(header.folderListIconName(), "view_2");
    EXPECT_NE(iconImage(header.folderListShowButton()), unfolded);
    QTest::mouseClick(header.folderListShowButton(), Qt::LeftButton);
    EXPECT_FALSE(header.isFolderlistFolded());
    EXPECT_EQ(iconImage(header.folderListShowButton()), unfolded);
    EXPECT_EQ(toggles, 2);
    // The list setting the state reports nothing.
    header.setIsFolderlistFolded(true);
    // Still 2, since the setter changes the icon without calling back. An owner can set the state
    // and not hear its own change.
    EXPECT_EQ(toggles, 2);
    EXPECT_EQ(header.folderListIconName(), "view_2");
}

TEST(SessionHeaderView, TheFilterButtonReportsAndClearStateRestoresTheDefaultTitle) {
    quenrak::test::uiApp();
    KVMSessionHeaderView header;
    header.resize(320, header.height());
    header.show();
    EXPECT_EQ(header.filterButton()->text(), text("mail.filter.default"));
    int presses = 0;
    header.mailFilterToggledCallback = [&] { ++presses; };
    QTest::mouseClick(header.filterButton(), Qt::LeftButton);
    EXPECT_EQ(presses, 1);

    header.updateFilterButtonTitle(text("mail.filter.unread"));
    EXPECT_EQ(header.filterButton()->text(), text("mail.filter.unread"));
    // The icon is there only while a filter title other than the default is set; clearState()
    // below takes it away again.
    EXPECT_FALSE(header.filterButton()->icon().isNull());
    // Gives clearState() a focus request and a text to undo, besides the filter title.
    header.searchField()->setFocus();
    header.searchField()->setText(QStringLiteral("Olivia"));
    header.clearState();
    EXPECT_EQ(header.filterButton()->text(), text("mail.filter.default"));
    EXPECT_TRUE(header.filterButton()->icon().isNull());
    EXPECT_TRUE(header.searchField()->text().isEmpty());
    EXPECT_FALSE(header.searchField()->hasFocus());
}

TEST(SessionHeaderView, ReturnPassesTheSearchTextTrimmed) {
    quenrak::test::uiApp();
    // Blank input is not held back: Return still calls the callback, with an empty string. The
    // space inside "Olivia Plan" stays, as only the ends are trimmed.
    const struct {
        QString typed;
        QString passed;
    } cases[] = {
        {QStringLiteral("Olivia"), QStringLiteral("Olivia")},
        {QStringLiteral("  Olivia Plan \t"), QStringLiteral("Olivia Plan")},
        {QStringLiteral("   "), QString()},
        {QString(), QString()},
    };
    KVMSessionHeaderView header;
    header.show();
    std::vector<QString> passed;
    for (const auto& c : cases) {
        header.searchField()->setText(c.typed);
        // No callback is set at this point in any round, because the end of the loop clears it
        // again.
        QTest::keyClick(header.searchField(), Qt::Key_Return);
        // Without a callback, Return does nothing.
        header.searchInvokeCallback = [&](const QString& t) { passed.push_back(t); };
        QTest::keyClick(header.searchField(), Qt::Key_Return);
        header.searchInvokeCallback = nullptr;
        ASSERT_FALSE(passed.empty());
        // An empty and a null QString compare equal, so either form is accepted for the blank
        // cases.
        EXPECT_EQ(passed.back(), c.passed) << c.typed.toStdString();
    }
    // Two Returns in each of four rounds must give four calls, which shows that the Returns
    // without a callback added none.
    EXPECT_EQ(passed.size(), std::size(cases));
}

TEST(SessionHeaderView, TheFilterBarSetsTheHeightAndTheSeparatorLines) {
    quenrak::test::uiApp();
    KVMSessionHeaderView header;
    header.resize(320, header.height());
    header.show();
    EXPECT_EQ(header.height(), 64);
    // The separators are the last row of each part: 39 closes the upper 40 rows, and 63 closes the
    // 24 rows of the filter bar below them.
    EXPECT_EQ(separatorRows(header), (std::vector<int>{39, 63}));
    header.hideFilterView();
    EXPECT_FALSE(header.filterView()->isVisible());
    // 64 less the bar's 24. The line at 39 stays and becomes the header's last row.
    EXPECT_EQ(header.height(), 40);
    EXPECT_EQ(separatorRows(header), std::vector<int>{39});
    header.showFilterView();
    EXPECT_TRUE(header.filterView()->isVisible());
    EXPECT_EQ(header.height(), 64);
    EXPECT_EQ(separatorRows(header), (std::vector<int>{39, 63}));
}

TEST(SessionHeaderView, PlaceholderAndPicture) {
    quenrak::test::uiApp();
    // The header over the filter list as the session list places it.
    QWidget host;
    // Paints the host white, so the saved picture does not depend on the platform's palette.
    host.setAutoFillBackground(true);
    QPalette palette = host.palette();
    palette.setColor(QPalette::Window, Qt::white);
    host.setPalette(palette);
    host.resize(320, 150);
    // The host owns the header and the filter list as their parent and deletes both when the test
    // ends.
    auto* header = new KVMSessionHeaderView(&host);
    header->resize(320, header->height());
    EXPECT_EQ(header->searchField()->placeholderText(), text("mail.session.seach"));
    const QString inFolder = text("mail.session.search.placeholder.format").arg(QStringLiteral("Projects"));
    header->updateSearchFieldPlaceHolder(inFolder);
    EXPECT_EQ(header->searchField()->placeholderText(), inFolder);
    header->updateFilterButtonTitle(text("mail.filter.unread"));
    auto* filter = new KVMSessionFilterView(&host);
    // Two pixels below the header, which is 64 high with its filter bar shown.
    filter->move(9, 66);
    // No filterTypeChangedBlock is set here, so the choice must also work with nobody listening.
    filter->chooseRow(1);
    host.show();
    // Lets the layout settle after show(), before positions are read and the picture is taken.
    QCoreApplication::processEvents();
    // bottom() is the last row inside the rectangle, so the bar ends at 62, directly above the
    // separator at 63.
    EXPECT_EQ(header->filterView()->geometry().bottom(), 62);
    EXPECT_EQ(header->backgroudView()->height(), 24);
    quenrak::test::saveScreenshot(host.grab().toImage(), QStringLiteral("session-header.png"));
}

}  // namespace
