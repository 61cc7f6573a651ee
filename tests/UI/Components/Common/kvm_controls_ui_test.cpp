// The shared controls offscreen: button states, the tracking button, the
// segment row, pop-up geometry, row views, the horizontal list, the wheel
// block, fields and progress, and screenshots of each family.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "UI/Components/Common/kvm_button1.h"
#include "UI/Components/Common/kvm_buttons.h"
#include "UI/Components/Common/kvm_fields.h"
#include "UI/Components/Common/kvm_popup_button.h"
#include "UI/Components/Common/kvm_segment_control.h"
#include "UI/Components/Common/kvm_table_row_view.h"
#include "UI/Components/Common/wan_horizonal_list_view.h"
#include "tests/UI/ui_test_app.h"

namespace {

class ControlsTest : public ::testing::Test, public quenrak::test::UiAppFirst {};

// White stands for "nothing drawn here" in the pixel checks below.
QImage canvas(int w, int h) {
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    return image;
}

TEST_F(ControlsTest, ButtonBezelFollowsState) {
    KVMButtonColors colors;
    colors.background = QColor(0, 0, 255);
    colors.hoverBorderColor = QColor(0, 255, 0);
    colors.borderColor = QColor(0, 0, 0);
    struct Case {
        bool enabled, pressed, hovered;
        QColor centre;
    };
    // A colour found nowhere else in the table, so a match proves that the disabled state wins
    // even while the button is pressed and hovered.
    const QColor disabled(200, 200, 200);
    const Case cases[] = {
        {false, true, true, disabled},
        // Pressed without a pressed colour: drawn like a hovered one.
        {true, true, true, Qt::white},
        // A hover border strokes only: no fill while hovered.
        {true, false, true, Qt::white},
        {true, false, false, QColor(0, 0, 255)},
    };
    for (const Case& c : cases) {
        QImage image = canvas(40, 20);
        QPainter painter(&image);
        kvmDrawButtonBezel(painter, QRectF(0, 0, 40, 20), 4, colors, c.enabled, c.pressed, c.hovered, disabled);
        // The painter has to finish before the image is read.
        painter.end();
        // The centre lies well away from the edges, so it shows the fill and not the border's
        // stroke.
        EXPECT_EQ(image.pixelColor(20, 10), c.centre) << c.enabled << c.pressed << c.hovered;
    }
    // With a pressed colour set, the same pressed state now fills with it.
    colors.highlightColor = QColor(255, 0, 0);
    QImage image = canvas(40, 20);
    QPainter painter(&image);
    kvmDrawButtonBezel(painter, QRectF(0, 0, 40, 20), 4, colors, true, true, false, disabled);
    painter.end();
    EXPECT_EQ(image.pixelColor(20, 10), QColor(255, 0, 0));
}

// Counts entries and exits apart, so a repeated or unmatched report shows up in the numbers.
struct EnterCounter final : KVMTrackingMouseButtonDelegate {
    void mouseDidEntered(KVMTrackingMouseButton*) override { ++entered; }
    void mouseDidExited(KVMTrackingMouseButton*) override { ++exited; }
    int entered = 0;
    int exited = 0;
};

// A button taller than its content keeps image and title at their paddings
// from the top edge: the rows below stay empty.
TEST_F(ControlsTest, ATallButtonKeepsItsTitleAtItsTopPadding) {
    KVMButton1 button;
    button.setText(QStringLiteral("Mail"));
    button.titlePadding = QMarginsF(8, 5, 8, 5);
    button.textColor = Qt::black;
    button.bordered = false;
    // The hint is the height that title and padding need. The button is then made 20 taller, and
    // those extra rows are the ones that must stay empty.
    const int content = button.sizeHint().height();
    button.resize(button.sizeHint().width(), content + 20);
    QImage shot(button.size(), QImage::Format_ARGB32_Premultiplied);
    shot.fill(Qt::white);
    button.render(&shot);
    // Counts the rows from "from" up to but not including "to" that hold at least one dark pixel.
    // The break counts a row once, however many dark pixels it has.
    const auto inkRows = [&shot](int from, int to) {
        int rows = 0;
        for (int y = from; y < to; ++y) {
            for (int x = 0; x < shot.width(); ++x) {
                if (shot.pixelColor(x, y).red() < 128) {
                    ++rows;
                    break;
                }
            }
        }
        return rows;
    };
    // The title's ink lies between the top and bottom paddings of 5. Without this check a button
    // that drew no title would pass the next one.
    EXPECT_GT(inkRows(5, content - 5), 0);
    EXPECT_EQ(inkRows(content, shot.height()), 0);
}

// Subpixel smoothing of the title: on for the first family, off for the
// second until a screen asks for it.
TEST_F(ControlsTest, TitlesAreSmoothedBySubpixelsOnlyWhereTheButtonAsks) {
    KVMButton first;
    KVMButton1 second;
    EXPECT_TRUE(first.subpixelAntialiasing);
    EXPECT_FALSE(second.subpixelAntialiasing);
    // Qt expresses the choice as a "no subpixel" flag in the font's style strategy, so the test is
    // for its absence.
    const auto subpixel = [](const QFont& f) { return !(f.styleStrategy() & QFont::NoSubpixelAntialias); };
    EXPECT_TRUE(subpixel(first.titleFont()));
    EXPECT_FALSE(subpixel(second.titleFont()));
    // titleFont works from the field as it is at the time of the call, so a change after
    // construction takes effect.
    first.subpixelAntialiasing = false;
    second.subpixelAntialiasing = true;
    EXPECT_FALSE(subpixel(first.titleFont()));
    EXPECT_TRUE(subpixel(second.titleFont()));
    // The smoothing is changed on a font that keeps the widget's own size.
    EXPECT_EQ(second.titleFont().pointSizeF(), second.font().pointSizeF());
}

TEST_F(ControlsTest, TrackingButtonReportsEachEntryOnce) {
    KVMTrackingMouseButton button;
    EnterCounter counter;
    button.delegate = &counter;
    // A leave without an entry before it must not be reported, so the button has to remember
    // whether the pointer is inside.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&button, &leave);
    EXPECT_EQ(counter.exited, 0);
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QApplication::sendEvent(&button, &enter);
    // The second entry comes with no leave between and must not count again.
    QApplication::sendEvent(&button, &enter);
    EXPECT_EQ(counter.entered, 1);
    QApplication::sendEvent(&button, &leave);
    EXPECT_EQ(counter.exited, 1);
    // A hover colour makes a flat button hover; without one it never does.
    KVMButton plain;
    QApplication::sendEvent(&plain, &enter);
    EXPECT_FALSE(plain.hovered());
    // The colour is looked at when the pointer enters, so setting it later is enough to make the
    // next entry hover.
    plain.colors.hoverBackgroundColor = Qt::red;
    QApplication::sendEvent(&plain, &enter);
    EXPECT_TRUE(plain.hovered());
    QImage image(4, 4, QImage::Format_ARGB32);
    // An invalid colour means no tint. The equal cache key shows that the same image data comes
    // back, not a repainted copy.
    EXPECT_EQ(KVMCircleCheckBox::imageTintedWithColor(image, QColor()).cacheKey(), image.cacheKey());
}

TEST_F(ControlsTest, SegmentsSpanEqualWidthsAndClicksSelect) {
    const KVMSegmentGeometry g = kvmSegmentGeometry(300, 10, 5, 3);
    // Two indents of 10 and two gaps of 5 leave 300 - 30 = 270, or 90 for each of three segments.
    // Each start is 95 after the one before.
    EXPECT_DOUBLE_EQ(g.width, 90);
    EXPECT_EQ(g.starts, (QList<double>{10, 105, 200}));
    // The first segment spans 10 to 100, and 102 is in the gap before 105. A segment's right edge
    // still belongs to it, as 100 and 290 show.
    EXPECT_EQ(g.segmentAt(102), -1);
    EXPECT_EQ(g.segmentAt(100), 0);
    EXPECT_EQ(g.segmentAt(290), 2);
    // No segments give an empty list of starts, so there must be no division by the count.
    EXPECT_EQ(kvmSegmentGeometry(300, 10, 5, 0).starts.size(), 0);

    KVMSegmentControl control;
    control.resize(300, 30);
    control.indent = 10;
    control.segmentItemSpacing = 5;
    for (const char* text : {"Mail", "", "Files"}) control.addSegment({text, QImage()});
    QSignalSpy activated(&control, &KVMSegmentControl::activated);
    control.grab();
    // None of these clicks may report: 102 is in a gap, 5 is in the indent, and 50 is in the first
    // segment, which is already selected.
    for (int x : {102, 5, 50}) QTest::mouseClick(&control, Qt::LeftButton, {}, QPoint(x, 10));
    EXPECT_EQ(activated.count(), 0);
    EXPECT_EQ(control.textColorAt(0), QColor(Qt::red));
    EXPECT_EQ(control.textColorAt(2), QColor(Qt::black));
    QTest::mouseClick(&control, Qt::LeftButton, {}, QPoint(250, 10));
    ASSERT_EQ(activated.count(), 1);
    EXPECT_EQ(activated[0][0].toInt(), 2);
    EXPECT_EQ(control.selectedIndex, 2);
    EXPECT_EQ(control.textColorAt(0), QColor(Qt::black));
    EXPECT_EQ(control.textColorAt(2), QColor(Qt::red));
    // A segment without text keeps its place: a click there selects it.
    QTest::mouseClick(&control, Qt::LeftButton, {}, QPoint(150, 10));
    EXPECT_EQ(control.selectedIndex, 1);
}

TEST_F(ControlsTest, PopUpFrameAndArrowPlaces) {
    // The frame is 24 high and centred in 30, hence y = 3. The arrow ends at 106 + 12 = 118, 2
    // short of the right edge.
    const KVMPopUpButtonGeometry popup = kvmPopUpButtonGeometry(QSizeF(120, 30), false);
    EXPECT_EQ(popup.frame, QRectF(0, 3, 120, 24));
    EXPECT_EQ(popup.arrow, QRectF(106, 10, 12, 12));
    // The other form has a smaller arrow, which ends at 116, 4 short of the right edge.
    EXPECT_EQ(kvmPopUpButtonGeometry(QSizeF(120, 30), true).arrow, QRectF(108, 11, 8, 8));
}

TEST_F(ControlsTest, RowViewLinesAndSelection) {
    KVMTableRowView row(QColor(0, 0, 255), 0, 0, 5);
    const QRectF bounds(0, 0, 200, 40);
    // The lines start at 28 and run to the right edge, so they are 200 - 28 = 172 long. Half a
    // unit thick, the bottom one starts at 40 - 0.5 = 39.5.
    EXPECT_EQ(row.separateTopLineRect(bounds), QRectF(28, 0, 172, 0.5));
    EXPECT_EQ(row.separateMiddleLineRect(bounds), QRectF(28, 20, 172, 0.5));
    EXPECT_EQ(row.separateBottomLineRect(bounds), QRectF(28, 39.5, 172, 0.5));
    QImage image = canvas(200, 40);
    QPainter painter(&image);
    painter.scale(1, 1);
    // Black makes even a line half a pixel thick differ clearly from the white canvas.
    row.separatorColor1 = Qt::black;
    row.drawBackground(painter, bounds, bounds);
    painter.end();
    // This row draws its top and bottom lines but not the middle one, although the rectangle of
    // all three can be asked for.
    EXPECT_NE(image.pixelColor(100, 0), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(100, 20), QColor(Qt::white));
    EXPECT_NE(image.pixelColor(100, 39), QColor(Qt::white));
    // Left of 28 the separator's row stays blank.
    EXPECT_EQ(image.pixelColor(10, 0), QColor(Qt::white));

    KVMTableRowView inset(QColor(0, 0, 255), 2, 4, 0);
    // A row built with a single inset goes on using it: the selection is 2 in from each side, not
    // 10.
    inset.edgeInset = QMarginsF(10, 10, 10, 10);
    EXPECT_EQ(inset.selectionRect(bounds), QRectF(2, 2, 196, 36));
    // A row built with margins takes each side by itself: 200 - 10 - 6 = 184 wide and 40 - 4 - 2 =
    // 34 high.
    KVMTableRowView edges(QColor(0, 0, 255), QMarginsF(10, 4, 6, 2), 4, 0);
    EXPECT_EQ(edges.selectionRect(bounds), QRectF(10, 4, 184, 34));
    // The lists' plain row (grey 238, inset 0, radius 0, with or without a
    // separator) painted by a delegate at the row's place in the viewport:
    // the separator lies under that row, the selection covers it (its 1-px
    // outline bleeds half a pixel onto the neighbours).
    for (const bool hasSeparator : {false, true}) {
        KVMTableRowView plain(QColor(238, 238, 238), 0, 0, hasSeparator ? KVMTableRowView::Bottom : 0);
        plain.separatorColor1 = Qt::black;
        // The third row of 40 covers y from 80 to 119, so its separator belongs on pixel row 119.
        const QRectF third(0, 80, 200, 40);
        QImage idle = canvas(200, 160);
        QPainter ip(&idle);
        plain.drawBackground(ip, third, third);
        ip.end();
        EXPECT_EQ(idle.pixelColor(100, 119) != QColor(Qt::white), hasSeparator) << hasSeparator;
        EXPECT_EQ(idle.pixelColor(10, 119), QColor(Qt::white));  // the separator starts at 28
        // A line at 39 would mean that the row's place in the viewport had been ignored.
        EXPECT_EQ(idle.pixelColor(100, 39), QColor(Qt::white));

        QImage selected = canvas(200, 160);
        QPainter sp(&selected);
        EXPECT_TRUE(plain.drawSelection(sp, third, false));
        sp.end();
        EXPECT_EQ(selected.pixelColor(0, 80), QColor(238, 238, 238));
        EXPECT_EQ(selected.pixelColor(199, 119), QColor(238, 238, 238));
        // Pixel rows 79 and 120 may catch the outline's bleed, so the checks for white start one
        // further out, at 78 and 121.
        EXPECT_EQ(selected.pixelColor(100, 78), QColor(Qt::white));
        EXPECT_EQ(selected.pixelColor(100, 121), QColor(Qt::white));
        EXPECT_EQ(selected.pixelColor(100, 10), QColor(Qt::white));
    }

    KVMTableRowView standard;
    QImage untouched = canvas(20, 20);
    QPainter p2(&untouched);
    // A row built with no arguments draws no selection and says so by returning false. The next
    // call passes true as its last argument: it returns true, yet the centre pixel stays white.
    EXPECT_FALSE(standard.drawSelection(p2, QRectF(0, 0, 20, 20), false));
    EXPECT_TRUE(inset.drawSelection(p2, QRectF(0, 0, 20, 20), true));
    p2.end();
    EXPECT_EQ(untouched.pixelColor(10, 10), QColor(Qt::white));

    KVMTableView table;
    QWidget label;
    label.setFocusPolicy(Qt::NoFocus);
    // A widget that takes no focus is turned down by default. Once an approver is set, its answer
    // decides.
    EXPECT_FALSE(table.validateProposedFirstResponder(&label, nullptr));
    table.approver = [](QWidget*, QEvent*) { return true; };
    EXPECT_TRUE(table.validateProposedFirstResponder(&label, nullptr));
    table.enableScroll(false);
    EXPECT_EQ(table.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
}

// Serves rows straight from names, so a test changes the list by editing names and then reloading.
class Chips final : public WANHorizonalListViewDataSource {
public:
    int numberOfItemsInListView(WANHorizonalListView&) override { return static_cast<int>(names.size()); }
    QWidget* cellViewAtRow(WANHorizonalListView& list, int row) override {
        // The cast holds because both tests register a maker of QLabel under "chip". If no cell
        // comes back, the null is passed on untouched.
        auto* label = static_cast<QLabel*>(list.dequeueCellForIdentifier("chip", row));
        if (label) label->setText(names[row]);
        return label;
    }
    QStringList names;
};

TEST_F(ControlsTest, HorizontalListWrapsAndSizesItself) {
    struct Case {
        int count;
        bool singleLine;
        QList<QRectF> rects;
        double contentHeight, singleLineWidth;
    };
    // Two items of 40 with a gap of 10 end at 90. A third would reach 140, past the width of 100,
    // so it wraps to y = 20 + 5 = 25 and the content ends at 45. The single-line width, 3 * 40 + 2
    // * 10 = 140, is worked out in both modes.
    const QSizeF item(40, 20), margin(10, 5);
    const QList<Case> cases = {
        {3, false, {{0, 0, 40, 20}, {50, 0, 40, 20}, {0, 25, 40, 20}}, 45, 140},
        {3, true, {{0, 0, 40, 20}, {50, 0, 40, 20}, {100, 0, 40, 20}}, 20, 140},
        {0, true, {}, 0, 0},
    };
    for (const Case& c : cases) {
        const WANHorizonalListLayout l =
            wanHorizonalListLayout(QList<QSizeF>(c.count, item), item, margin, 100, c.singleLine);
        EXPECT_EQ(l.rects, c.rects);
        EXPECT_DOUBLE_EQ(l.contentHeight, c.contentHeight);
        EXPECT_DOUBLE_EQ(l.singleLineWidth, c.singleLineWidth);
    }
    // An item wider than the row moves down a row even at x = 0.
    EXPECT_EQ(wanHorizonalListLayout({QSizeF(150, 20)}, item, margin, 100, false).rects[0], QRectF(0, 25, 150, 20));

    WANHorizonalListView list;
    Chips chips;
    chips.names = {"one", "two", "three"};
    list.dataSource = &chips;
    list.itemSize = item;
    list.itemMargin = margin;
    list.emptySize = QSizeF(0, 12);
    list.useSingleLineMode = false;
    list.registerCellView([] { return new QLabel(); }, "chip");
    list.resize(100, 10);
    list.show();
    // Reloading resizes the list itself: it was made 10 high, and its three rows of data bring it
    // to 45.
    list.reloadData();
    EXPECT_EQ(list.height(), 45);
    EXPECT_EQ(list.cellForRow(2)->geometry(), QRect(0, 25, 40, 20));
    EXPECT_EQ(list.sizeHint(), QSize(100, 45));
    // A row outside the data gives null, and a widget that is not one of the cells gives -1.
    EXPECT_EQ(list.cellForRow(-1), nullptr);
    EXPECT_EQ(list.cellForRow(3), nullptr);
    QLabel foreign;
    EXPECT_EQ(list.rowForCell(&foreign), -1);
    EXPECT_EQ(list.rowForCell(list.cellForRow(1)), 1);
    EXPECT_EQ(list.widthForCellWithIdentifier("", {}), 0);
    const int reloads = list.reloadCount();
    // The wrapping depends on the width alone, so a new height does not reload, while a width
    // changed by a single pixel does.
    list.resize(100, 50);
    EXPECT_EQ(list.reloadCount(), reloads);
    list.resize(101, 45);
    EXPECT_EQ(list.reloadCount(), reloads + 1);
    chips.names.clear();
    list.reloadData();
    // Cells without a row are hidden but kept, which is why row 0 can still be asked for after the
    // names are gone.
    EXPECT_TRUE(list.cellForRow(0)->isHidden());
    // With no items the list takes the height of emptySize, and in single-line mode its width too,
    // which is 0 here.
    EXPECT_EQ(list.height(), 12);
    EXPECT_EQ(list.sizeHint(), QSize(101, 12));
    list.useSingleLineMode = true;
    list.reloadData();
    EXPECT_EQ(list.width(), 0);

    // In a layout a wrapping list takes the height of its rows at the width
    // the layout gives it, and follows that width.
    QWidget holder;
    auto* column = new QVBoxLayout(&holder);
    column->setContentsMargins(0, 0, 0, 0);
    auto* wrapped = new WANHorizonalListView(&holder);
    column->addWidget(wrapped);
    // The stretch takes up the rest of the holder's 300, so the list gets only the height it asks
    // for.
    column->addStretch();
    chips.names = {"one", "two", "three"};
    wrapped->dataSource = &chips;
    wrapped->itemSize = item;
    wrapped->itemMargin = margin;
    wrapped->emptySize = QSizeF(0, 12);
    wrapped->useSingleLineMode = false;
    wrapped->registerCellView([] { return new QLabel(); }, "chip");
    // This is asked before the first reload, so the answer has to be worked out from the data
    // source and not from cells already placed. At 200 the three items need 140 and fit on one
    // row.
    EXPECT_EQ(wrapped->heightForWidth(100), 45);
    EXPECT_EQ(wrapped->heightForWidth(200), 20);
    holder.resize(100, 300);
    holder.show();
    wrapped->reloadData();
    QApplication::processEvents();
    EXPECT_EQ(wrapped->geometry(), QRect(0, 0, 100, 45));
    EXPECT_EQ(wrapped->cellForRow(2)->geometry(), QRect(0, 25, 40, 20));
    holder.resize(200, 300);
    QApplication::processEvents();
    EXPECT_EQ(wrapped->geometry(), QRect(0, 0, 200, 20));
    EXPECT_EQ(wrapped->cellForRow(2)->geometry(), QRect(100, 0, 40, 20));
    chips.names.clear();
    // The names were emptied without a reload, and the answer follows them at once.
    EXPECT_EQ(wrapped->heightForWidth(200), 12);
}

TEST_F(ControlsTest, WheelBlockProgressAndFields) {
    // Counts the wheel events that the scroll area lets through. Qt passes a wheel event on to the
    // parent when the child does not accept it.
    struct Parent final : QWidget {
        void wheelEvent(QWheelEvent* e) override {
            ++wheels;
            e->accept();
        }
        int wheels = 0;
    } parent;
    parent.resize(200, 200);
    auto* area = new QScrollArea(&parent);
    area->resize(100, 100);
    auto* content = new QWidget();
    // Larger than the area both ways, so both scroll bars have room to move and a value of 0 means
    // that the scroll was blocked.
    content->resize(400, 400);
    area->setWidget(content);
    setVerticalScrollDisable(area, true);
    EXPECT_TRUE(verticalScrollDisable(area));
    // The event goes to the viewport, where a scroll area receives its wheel events. A delta of
    // 120 is one notch of an ordinary wheel.
    const auto wheel = [&](QPoint delta) {
        QWheelEvent event(QPointF(50, 50), area->viewport()->mapToGlobal(QPointF(50, 50)), QPoint(), delta,
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(area->viewport(), &event);
    };
    wheel(QPoint(0, -120));
    EXPECT_EQ(parent.wheels, 1);
    EXPECT_EQ(area->verticalScrollBar()->value(), 0);
    // The block covers vertical movement only: a sideways turn scrolls the area and is used up
    // there, so the parent's count stays at 1.
    wheel(QPoint(-120, 0));
    EXPECT_EQ(parent.wheels, 1);
    EXPECT_GT(area->horizontalScrollBar()->value(), 0);
    setVerticalScrollDisable(area, false);
    wheel(QPoint(0, -120));
    EXPECT_GT(area->verticalScrollBar()->value(), 0);

    EXPECT_EQ(kvmLinerProgressBarRect(QRectF(0, 0, 200, 4), 0.25), QRectF(0, 0, 50, 4));
    // Progress above 1 is held at the full width, and 0 gives an empty rectangle.
    EXPECT_EQ(kvmLinerProgressBarRect(QRectF(0, 0, 200, 4), 1.5), QRectF(0, 0, 200, 4));
    EXPECT_TRUE(kvmLinerProgressBarRect(QRectF(0, 0, 200, 4), 0).isEmpty());

    KVMDotView dot;
    dot.resize(20, 20);
    dot.borderColor = Qt::blue;
    const QImage ring = dot.grab().toImage();
    EXPECT_EQ(ring.pixelColor(10, 10), QColor(Qt::red));
    // The top row of pixels belongs to the border, so it is blue with little of the red fill in
    // it.
    EXPECT_GT(ring.pixelColor(10, 0).blue(), 200);
    EXPECT_LT(ring.pixelColor(10, 0).red(), 60);
    int clicks = 0;
    dot.clickedBlock = [&] { ++clicks; };
    QTest::mouseClick(&dot, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);

    KVMTextField field;
    field.setText("text");
    // The hint may be no taller than one line of text, so it leaves no room for a frame or
    // padding.
    EXPECT_LE(field.sizeHint().height(), field.fontMetrics().height());
    struct Focus final : KVMTextFieldDelegate {
        void textFieldHasFocus(KVMTextField*, bool focus) override { seen << focus; }
        QList<bool> seen;
    } focus;
    QWidget window;
    auto* watched = new KVMTextField(&window);
    auto* other = new QLineEdit(&window);
    other->move(0, 40);
    watched->focusDelegate = &focus;
    window.show();
    // Focus events are delivered only in the active window. Without this the delegate might see
    // nothing.
    QApplication::setActiveWindow(&window);
    watched->setFocus();
    other->setFocus();
    QCoreApplication::processEvents();
    // One gain and one loss, in that order, with no repeats.
    EXPECT_EQ(focus.seen, (QList<bool>{true, false}));
}

// The eye view draws its glyph in grey whatever its progress; the search
// field edits like a line edit with its glyph and a clear button; the plain
// separator table paints as a table view does.
TEST_F(ControlsTest, EyeViewSearchFieldAndPlainTable) {
    KVMProgressChartView eye;
    eye.resize(16, 16);
    eye.setProgress(0.7);
    EXPECT_EQ(eye.progress(), 0.7);
    const QImage drawn = eye.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    int grey = 0;
    for (int y = 0; y < drawn.height(); ++y) {
        for (int x = 0; x < drawn.width(); ++x) {
            const QColor c = drawn.pixelColor(x, y);
            // Takes pixels with equal channels within 23 of 0x66, and leaves out the faint ones at
            // the glyph's smoothed edges.
            if (c.alpha() > 200 && std::abs(c.red() - 0x66) < 24 && c.red() == c.green() && c.green() == c.blue()) ++grey;
        }
    }
    EXPECT_GT(grey, 10);

    KVMSearchField search;
    search.setText(QString::fromUtf8("发票"));
    EXPECT_TRUE(search.isClearButtonEnabled());
    EXPECT_FALSE(search.actions().isEmpty());
    EXPECT_EQ(search.text(), QString::fromUtf8("发票"));

    QStandardItemModel model(3, 2);
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 2; ++c) model.setItem(r, c, new QStandardItem(QStringLiteral("%1,%2").arg(r).arg(c)));
    }
    QTableView plain;
    KVMTableViewWithVerticalSeparator separated;
    // The list needs one element type, hence the cast of the second table. Both tables share the
    // model and the size, so their pictures can be compared pixel by pixel.
    for (QTableView* table : {&plain, static_cast<QTableView*>(&separated)}) {
        table->setModel(&model);
        table->resize(240, 120);
    }
    EXPECT_EQ(separated.grab().toImage(), plain.grab().toImage());
}

TEST_F(ControlsTest, Screenshots) {
    QWidget controls;
    controls.setAutoFillBackground(true);
    QPalette palette = controls.palette();
    palette.setColor(QPalette::Window, Qt::white);
    controls.setPalette(palette);
    auto* column = new QVBoxLayout(&controls);
    auto* buttons = new QHBoxLayout();
    auto* flat = new KVMButton();
    flat->setText("Send");
    flat->padding = QMarginsF(12, 5, 12, 5);
    flat->colors.background = QColor(58, 145, 252);
    flat->textColor = Qt::white;
    auto* one = new KVMButton1();
    one->setText("Add");
    one->titlePadding = QMarginsF(8, 5, 8, 5);
    one->backgroundColor = QColor(239, 73, 68);
    one->textColor = Qt::white;
    one->cornerRadius = 4;
    auto* check = new KVMCircleCheckBox();
    check->color = QColor(58, 145, 252);
    check->setChecked(true);
    check->setFixedSize(16, 16);
    auto* off = new KVMCircleCheckBox();
    off->color = QColor(150, 150, 150);
    off->setFixedSize(16, 16);
    auto* popup = new KVMPopUpButton();
    popup->addItems({"This week", "Last week"});
    popup->setFixedSize(120, 30);
    auto* pulldown = new KVMPopUpButton();
    pulldown->addItem("More");
    pulldown->forcePulldown = true;
    pulldown->setFixedSize(80, 30);
    auto* dot = new KVMDotView(QColor(250, 71, 66));
    dot->setFixedSize(10, 10);
    // The controls were made without a parent. They get one when this row joins the column, whose
    // widget then owns them.
    for (QWidget* w : std::initializer_list<QWidget*>{flat, one, check, off, popup, pulldown, dot}) buttons->addWidget(w);
    column->addLayout(buttons);
    auto* segments = new KVMSegmentControl();
    segments->setFixedSize(300, 28);
    segments->indent = 10;
    segments->segmentItemSpacing = 5;
    segments->highlightColor = QColor(58, 145, 252);
    for (const char* t : {"Inbox", "Sent", "Drafts"}) segments->addSegment({t, QImage()});
    column->addWidget(segments);
    auto* progress = new KVMLinerProgressView(QColor(58, 145, 252), QColor(227, 232, 235));
    progress->setFixedSize(200, 4);
    progress->setProgress(0.25);
    column->addWidget(progress);
    controls.resize(560, 130);
    controls.show();
    // Lets the layout settle, so that the positions read below are the ones in the picture.
    QCoreApplication::processEvents();
    const QImage shot = controls.grab().toImage();
    quenrak::test::saveScreenshot(shot, "controls.png");
    // A quarter of 200 fills 50 pixels, so a point 10 in from the left must show the fill colour.
    EXPECT_EQ(shot.pixelColor(progress->geometry().left() + 10, progress->geometry().center().y()),
              QColor(58, 145, 252));

    QImage rows = canvas(260, 120);
    QPainter painter(&rows);
    painter.setFont(QApplication::font());
    const QStringList titles{"Selected row", "Plain row", "Filled row"};
    for (int i = 0; i < 3; ++i) {
        const QRectF bounds(0, 0, 260, 40);
        // Each row is drawn with the same bounds and moved into place by the translation. Saving
        // and restoring keeps that shift and the pen from reaching the next row.
        painter.save();
        painter.translate(0, i * 40);
        KVMTableRowView row(QColor(236, 244, 253), 4, 6, KVMTableRowView::Bottom);
        if (i == 2) row.normalColor = QColor(250, 250, 250);
        // The background goes first, since the selection and the text are painted over it.
        row.drawBackground(painter, bounds, bounds);
        if (i == 0) row.drawSelection(painter, bounds, false);
        painter.setPen(QColor(60, 59, 79));
        painter.drawText(bounds.adjusted(28, 0, 0, 0), Qt::AlignVCenter, titles[i]);
        painter.restore();
    }
    painter.end();
    quenrak::test::saveScreenshot(rows, "row-views.png");

    QWidget holder;
    holder.setAutoFillBackground(true);
    holder.setPalette(palette);
    holder.resize(240, 90);
    // A child of holder that lives on the stack. Being declared after holder it is destroyed
    // first, so holder never tries to delete it.
    WANHorizonalListView list(&holder);
    list.move(10, 10);
    Chips chips;
    chips.names = {"report.pdf", "photo.jpg", "notes.txt", "budget.xlsx", "plan.doc"};
    list.dataSource = &chips;
    list.itemSize = QSizeF(100, 22);
    list.itemMargin = QSizeF(8, 6);
    list.useSingleLineMode = false;
    list.registerCellView(
        [] {
            auto* chip = new QLabel();
            chip->setAlignment(Qt::AlignCenter);
            chip->setStyleSheet("background: #ECF4FD; color: #3C3B4F; border-radius: 4px;");
            return chip;
        },
        "chip");
    list.resize(220, 10);
    list.reloadData();
    holder.show();
    QCoreApplication::processEvents();
    quenrak::test::saveScreenshot(holder.grab().toImage(), "horizontal-list.png");
    // Two chips take 100 + 8 + 100 = 208 of the 220 and a third does not fit, so five chips make
    // three rows with two gaps: 66 + 12 = 78.
    EXPECT_EQ(list.height(), 22 * 3 + 6 * 2);
}

}  // namespace
