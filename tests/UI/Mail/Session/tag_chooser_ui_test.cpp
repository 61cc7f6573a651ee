// The tag chooser: the sizes it asks for by number of tags (and with its
// commit area), over the demo account's tags the ticks kept in their first
// order, remove-all, confirmation, and a tag created in place as typed.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QImage>
#include <QLineEdit>
#include <QListView>
#include <QTest>

#include "UI/Mail/Session/tag_chooser.h"
#include "UI/Mail/Session/tag_chooser_view.h"
#include "bridge/foundation/acd_item_model.h"
#include "tests/UI/Mail/Session/sidebar_world.h"

namespace {

using namespace mailsession;
using sidebarworld::runUntil;

QtMessageHandler previousTagHandler = nullptr;
QStringList* loggedTagLines = nullptr;
void recordTagLine(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (loggedTagLines) loggedTagLines->push_back(text);
    if (previousTagHandler) previousTagHandler(type, context, text);
}

TEST(TagChooserSizes, ByNumberOfTags) {
    const struct {
        int tags;
        int table;
        QSize first;
    } cases[] = {{0, 61, {208, 120}}, {1, 61, {208, 120}}, {2, 61, {208, 120}}, {3, 89, {208, 148}},
                 {5, 145, {208, 204}}, {7, 145, {208, 204}}, {40, 145, {208, 204}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tags);
        EXPECT_EQ(TagChooserController::tableHeight(c.tags), c.table);
        EXPECT_EQ(TagChooserController::firstSize(c.tags), c.first);
        EXPECT_EQ(TagChooserController::commitSize(c.tags), c.first + QSize(0, 44));
    }
}

class TagChooser : public sidebarworld::SidebarFixture {
protected:
    void load(const QStringList& origin) {
        chooser = std::make_unique<TagChooserController>(core);
        // The owner gives the panel the size it asks for.
        chooser->neededSizeChanged = [this](QSize size) {
            sizes.push_back(size);
            if (panel) panel->resize(size);
        };
        chooser->onCommit = [this](const QStringList& values) { commits.push_back(values); };
        chooser->setOriginTagValues(origin);
        panel = std::make_unique<KVMMailTagSettingViewController>(*chooser);
        chooser->load();
        panel->show();
        ASSERT_TRUE(runUntil([&] { return rowOf("Travel") >= 0; }));
    }
    int rowOf(const QString& name) const {
        for (int r = 0; r < chooser->tagCount(); ++r) {
            if (chooser->tagAt(r).tagName() == name) return r;
        }
        return -1;
    }
    std::unique_ptr<TagChooserController> chooser;
    std::unique_ptr<KVMMailTagSettingViewController> panel;
    std::vector<QSize> sizes;
    std::vector<QStringList> commits;
};

TEST_F(TagChooser, KeepsTheTicksInTheirFirstOrderAndConfirmsThem) {
    load({"t1", "t2"});
    EXPECT_TRUE(chooser->isTicked(chooser->tagAt(rowOf("Work"))));
    EXPECT_TRUE(chooser->isTicked(chooser->tagAt(rowOf("Family"))));
    EXPECT_FALSE(chooser->isTicked(chooser->tagAt(rowOf("Travel"))));
    clock->advance(300);
    ASSERT_EQ(sizes.size(), 1u);
    EXPECT_EQ(sizes[0], TagChooserController::firstSize(chooser->tagCount()));
    EXPECT_FALSE(panel->commitButton()->isVisible());

    // Travel ticked and unticked: the origin values stay, in their order.
    chooser->clickTag(rowOf("Travel"));
    EXPECT_TRUE(panel->commitButton()->isVisible());
    ASSERT_EQ(sizes.size(), 2u);
    EXPECT_EQ(sizes[1], sizes[0] + QSize(0, 44));
    chooser->clickTag(rowOf("Travel"));
    EXPECT_EQ(sizes.size(), 2u);
    EXPECT_EQ(chooser->selectedTagValues(), QStringList({"t1", "t2"}));
    // An origin value clicked twice moves to the end.
    chooser->clickTag(rowOf("Work"));
    chooser->clickTag(rowOf("Work"));
    EXPECT_EQ(chooser->selectedTagValues(), QStringList({"t2", "t1"}));
    QTest::mouseClick(panel->commitButton(), Qt::LeftButton);
    ASSERT_EQ(commits.size(), 1u);
    EXPECT_EQ(commits[0], QStringList({"t2", "t1"}));

    QTest::mouseClick(panel->removeAllTagButton(), Qt::LeftButton);
    chooser->commit();
    ASSERT_EQ(commits.size(), 2u);
    EXPECT_TRUE(commits[1].isEmpty());
    quenrak::test::saveScreenshot(panel->grab().toImage(), "tag-chooser.png");
}

TEST_F(TagChooser, LaysOutTheTableAndButtonsInTheSizesItAsksFor) {
    load({});
    clock->advance(300);
    ASSERT_EQ(sizes.size(), 1u);
    const int tags = chooser->tagCount();
    EXPECT_EQ(panel->width(), 208);
    EXPECT_EQ(panel->sizeHint().height(), TagChooserController::firstSize(tags).height());
    EXPECT_EQ(panel->tableView()->height(), TagChooserController::tableHeight(tags));
    // The table's rows: a 1-point divider, then the tags at 28 points.
    QListView* table = panel->tableView();
    ASSERT_EQ(panel->rows()->rowCount(), tags + 1);
    EXPECT_EQ(table->visualRect(panel->rows()->index(0)).height(), 1);
    for (int r = 1; r <= tags; ++r) EXPECT_EQ(table->visualRect(panel->rows()->index(r)).height(), 28) << r;
    // Nothing overlaps: the create button sits below the table.
    const QRect tableRect = table->geometry();
    EXPECT_GT(panel->createTagButton()->geometry().top(), tableRect.bottom());

    // A click on the divider ticks nothing; a click on a table row ticks
    // the tag that row shows.
    const auto clickRow = [&](int row) {
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(panel->rows()->index(row)).center());
    };
    clickRow(0);
    EXPECT_TRUE(chooser->selectedTagValues().isEmpty());
    EXPECT_FALSE(chooser->commitAreaShown());
    clickRow(panel->rows()->rowOfTag(rowOf("Family")));
    EXPECT_EQ(chooser->selectedTagValues(), QStringList({chooser->tagAt(rowOf("Family")).tagValue()}));
    EXPECT_EQ(panel->sizeHint().height(), TagChooserController::commitSize(tags).height());
    EXPECT_GT(panel->commitButton()->geometry().top() + panel->commitButton()->parentWidget()->y(),
              panel->createTagButton()->geometry().bottom());
}

// The panel paints no background of its own (the menu's shows through),
// each tag's name sits on its label's light grey, and a click beside the
// rows is logged as a click on row -1 and ticks nothing.
TEST_F(TagChooser, ShowsTheMenuThroughAndLogsAClickBesideTheRows) {
    load({});
    clock->advance(300);
    QListView* table = panel->tableView();
    const QRect last = table->visualRect(panel->rows()->index(panel->rows()->rowCount() - 1));
    const QPoint below(last.center().x(), last.bottom() + 2);
    ASSERT_LT(below.y(), table->viewport()->height());
    ASSERT_FALSE(table->indexAt(below).isValid());

    QImage picture(panel->size(), QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    panel->render(&picture, {}, {}, QWidget::DrawChildren);
    EXPECT_EQ(qAlpha(picture.pixel(table->mapTo(panel.get(), below))), 0);
    EXPECT_EQ(qAlpha(picture.pixel(2, 2)), 0);
    // The label's background right of the name's text.
    const QRect travel = table->visualRect(panel->rows()->index(panel->rows()->rowOfTag(rowOf("Travel"))));
    EXPECT_EQ(picture.pixelColor(table->mapTo(panel.get(), QPoint(travel.right() - 20, travel.center().y()))),
              QColor(240, 240, 240));

    QStringList lines;
    loggedTagLines = &lines;
    previousTagHandler = qInstallMessageHandler(recordTagLine);
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, below);
    qInstallMessageHandler(previousTagHandler);
    loggedTagLines = nullptr;
    EXPECT_EQ(lines, QStringList{QStringLiteral("Tag Cell Selected rowid -1， number of rows %1")
                                     .arg(panel->rows()->rowCount())});
    EXPECT_TRUE(chooser->selectedTagValues().isEmpty());
    EXPECT_FALSE(chooser->commitAreaShown());
}

TEST_F(TagChooser, TheNameRowIsTheTablesLastRowAndANewTagIsScrolledTo) {
    load({});
    const int tags = chooser->tagCount();
    QTest::mouseClick(panel->createTagButton(), Qt::LeftButton);
    TagChooserRows* rows = panel->rows();
    ASSERT_EQ(rows->rowCount(), tags + 2);
    EXPECT_EQ(rows->nameRow(), tags + 1);
    EXPECT_EQ(rows->kindOf(tags + 1), TagChooserRows::Kind::Name);
    QLineEdit* field = panel->tagNameTextField();
    ASSERT_TRUE(field);
    EXPECT_TRUE(panel->tableView()->indexWidget(rows->index(tags + 1))->isAncestorOf(field));
    // Typing survives a reload of the table (a tick while editing).
    QTest::keyClicks(field, "Half");
    chooser->clickTag(0);
    ASSERT_TRUE(panel->tagNameTextField());
    EXPECT_EQ(panel->tagNameTextField()->text(), "Half");
    chooser->cancelCreateTag();
    EXPECT_EQ(rows->rowCount(), tags + 1);

    // Past five tags the list scrolls; each new tag is scrolled to once the
    // service has made it and 0.3 seconds have passed.
    QListView* table = panel->tableView();
    const auto lastTagShown = [&] {
        const QRect last = table->visualRect(rows->index(rows->rowOfTag(chooser->tagCount() - 1)));
        return table->viewport()->rect().contains(last);
    };
    for (const char* name : {"Alpha", "Bravo", "Charlie", "Delta"}) {
        SCOPED_TRACE(name);
        chooser->createTag();
        chooser->onCreateTag(name);
        ASSERT_TRUE(runUntil([&] { return rowOf(name) >= 0; }));
        table->scrollToTop();
        if (chooser->tagCount() <= 5) continue;
        EXPECT_FALSE(lastTagShown());
        EXPECT_TRUE(runUntil([&] {
            clock->advance(100);
            return lastTagShown();
        }));
    }
    EXPECT_GT(chooser->tagCount(), 5);
}

TEST_F(TagChooser, ATagIsCreatedInPlaceAsTyped) {
    load({});
    QTest::mouseClick(panel->createTagButton(), Qt::LeftButton);
    EXPECT_TRUE(chooser->isEditMode());
    EXPECT_TRUE(panel->tagNameTextField()->isVisible());
    chooser->onCreateTag("");
    EXPECT_EQ(core.count("tag "), 1u);
    EXPECT_FALSE(chooser->isEditMode());
    chooser->createTag();
    chooser->onCreateTag("Receipts");
    EXPECT_EQ(core.calls.back(), "tag Receipts");
    EXPECT_TRUE(runUntil([&] { return rowOf("Receipts") >= 0; }));
    EXPECT_FALSE(chooser->isTicked(chooser->tagAt(rowOf("Receipts"))));
    chooser->createTag();
    chooser->cancelCreateTag();
    EXPECT_FALSE(chooser->isEditMode());
    EXPECT_EQ(core.count("tag "), 2u);
}

}  // namespace
