// The week view, the detail and the page offscreen over an in-memory
// occurrence list and fixed events, on a pinned zone and a fixed clock.
#include <gtest/gtest.h>

#include <algorithm>

#include <QAbstractButton>
#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QStyleOptionButton>
#include <QTemporaryDir>
#include <QTest>
#include <QAbstractItemModelTester>
#include <QTreeView>
#include <QTimer>
#include <QMenu>
#include <QPainter>
#include <QWheelEvent>

#include "Infrastructure/Shell/notification_bus.h"
#include "Infrastructure/Shell/ui_setting_center.h"
#include "UI/Calendar/Grid/calendar_bar_painter.h"
#include "UI/Calendar/Grid/month_view.h"
#include "UI/Calendar/Page/calendar_folder_rows.h"
#include "acd/filter_sort_proxy_model.h"
#include "bridge/foundation/acd_item_model.h"
#include "folder.h"
#include "calendar_event.h"
#include "calendar_instance.h"
#include "UI/Calendar/Shared/calendar_sql_model_cache.h"
#include "Infrastructure/Category/kvm_localized.h"
#include "Infrastructure/Category/ui_env.h"
#include "tests/Infrastructure/Category/ui_test_env.h"
#include "UI/Calendar/Grid/calendar_weekly_event_view.h"
#include "UI/Calendar/Grid/week_view.h"
#include "UI/Calendar/Page/calendar_page.h"
#include "UI/Calendar/Page/calendar_reminders.h"
#include "UI/Calendar/Page/folder_color_chooser.h"
#include "UI/Components/Common/kvm_button1.h"
#include "UI/Components/Common/kvm_popover.h"
#include "UI/Components/Common/qxcity_icon_font.h"
#include "UI/Mail/Session/folder_display_rules.h"
#include "UI/Components/Common/kvm_main_notify_view.h"
#include "UI/Components/Common/kvm_ui_clock.h"
#include "UI/Components/Common/kvm_ui_configuration.h"
#include "UI/Components/Common/qxcity_icon_font.h"
#include "bridge/calendar/calendar_class_map.h"
#include "bridge/calendar/wan_calendar_rows.h"
#include "bridge/records/wan_calendar_recurrence.h"
#include "tests/UI/Calendar/calendar_test_rows.h"
#include "tests/UI/ui_test_app.h"

namespace {

using namespace calendarui;
using namespace calendartest;

// The defaults -99 and 0 mean that the event has no recurrence rule. Any other value for either
// makes one, and a row id given alone gets frequency 1. The event carries neither a time nor a row
// id, so tests place it through occurrences and the events map.
WANCalendarEvent makeEvent(const QString& subject, bool allDay = false, int freq = -99, qint64 recurId = 0) {
    WANMutableCalendarEvent event;
    event.setSubject(subject);
    event.setIsAllDayEvent(allDay);
    if (freq != -99 || recurId != 0) {
        WANMutableCalendarRecurrence rule;
        rule.setFreq(freq == -99 ? 1 : freq);
        rule.setRecurIDForException(recurId);
        bridge::calendar::setRecurrenceRule(event, rule);
    }
    return WANCalendarEvent(event.toCore());
}

// The live folder list as the program makes it: the account's folders in
// a list grouped by kind, shown a top row per kind with its folders under it.
struct LiveFolders {
    // The constructor body may use the source list although it is declared further down, because
    // its default initializer has already run. The rows are grouped by folder type, and the
    // reindex applies the grouping key just set.
    LiveFolders() {
        WANFolder::registerListClass();
        grouped = acd::FilterSortProxyModel::create(source);
        grouped->setGroupKey("type");
        grouped->reindex();
    }
    // A folder row as the database hands it out.
    struct StoredFolder : wan::Folder {
        StoredFolder(uint64_t rid, std::shared_ptr<const wan::FolderImp> values)
            : wan::Folder(rid, std::move(values), std::weak_ptr<gem::Context>()) {}
    };
    static WANFolder folder(quint64 rid, qint32 type, const QString& name) {
        auto values = std::make_shared<wan::FolderImp>();
        values->type = type;
        values->name = name.toStdString();
        return WANFolder(std::make_shared<StoredFolder>(rid, values));
    }
    // The list model holds its rows as variants around a key-value object, so the folder's core
    // object is wrapped in one before it is added.
    static acd::ACDVariant kv(const WANFolder& f) { return acd::ACDVariant(std::static_pointer_cast<acd::IACDKV>(f.toCore())); }
    // The position a folder gets here is the one replace() and remove() expect. It need not be its
    // place on the screen, since the grouped proxy orders the rows in its own way.
    void add(const WANFolder& f) { source->appendObjects({kv(f)}); }
    // Replaces the folder at `position` of the list (a rename, a move to
    // the other kind).
    void replace(uint32_t position, const WANFolder& f) { source->updateObjects({kv(f)}, {makeACDIP(0, position)}); }
    void remove(uint32_t position) { source->removeObjects({makeACDIP(0, position)}); }
    // Each call builds a new item model over the same grouped list and counts it, which lets a
    // test prove that a page asks once. The function keeps a pointer to this object, so the
    // LiveFolders must outlive the page that uses it.
    std::function<std::unique_ptr<QAbstractItemModel>(const WANAccount&)> seam() {
        return [this](const WANAccount&) -> std::unique_ptr<QAbstractItemModel> {
            ++made;
            auto rows = std::make_unique<bridge::ACDItemModel>(bridge::ACDItemModel::Layout::Sections);
            rows->setSourceModel(grouped);
            return rows;
        };
    }
    std::shared_ptr<acd::ManualListModel> source = std::make_shared<acd::ManualListModel>();
    std::shared_ptr<acd::FilterSortProxyModel> grouped;
    int made = 0;
};

// An occurrence row as the database hands it out, with its row id.
struct StoredOccurrence : wan::CalendarInstance {
    StoredOccurrence(uint64_t rid, std::shared_ptr<const wan::CalendarInstanceImp> values)
        : wan::CalendarInstance(rid, std::move(values), std::weak_ptr<gem::Context>()) {}
};
// The row id is set in the values as well as on the row, so both agree. The folder is fixed at 1.
WANCalendarInstance storedOccurrence(quint64 rid, qint64 start, qint64 end, quint64 eventRid) {
    auto values = std::make_shared<wan::CalendarInstanceImp>();
    values->rid = rid;
    values->startTime = start;
    values->endTime = end;
    values->folderRID = 1;
    values->eventRID = eventRid;
    return WANCalendarInstance(std::make_shared<StoredOccurrence>(rid, values));
}

// The titles of a folder list's rows, a group's title and then its folders'.
QStringList rowTitles(const QAbstractItemModel& rows) {
    QStringList titles;
    for (int g = 0; g < rows.rowCount(); ++g) {
        const QModelIndex group = rows.index(g, 0);
        titles << group.data().toString();
        for (int r = 0; r < rows.rowCount(group); ++r) titles << "  " + rows.index(r, 0, group).data().toString();
    }
    return titles;
}

// UiAppFirst is a base class and not a call in SetUp, because base classes are constructed before
// the members. The functions in env capture the fixture and read the clock, the account, the list
// and the events when they are called, so a test can change those after a view exists.
class CalendarScreens : public ::testing::Test, public quenrak::test::UiAppFirst {
protected:
    CalendarScreens() : zone("Europe/Berlin") {}
    void SetUp() override {
        bridge::calendar::loadCalendarClassMap();
        now = at(2026, 3, 11, 12, 0);  // a Wednesday
        list = std::make_shared<acd::ManualListModel>();
        WANMutableAccount made;
        made.setEmail(QStringLiteral("demo@quenrak.test"));
        account = made;
        env.firstAccount = [this]() -> std::optional<WANAccount> { return account; };
        env.instances = [this](const WANAccount&) -> std::shared_ptr<acd::Model> { return list; };
        // Returns only the events it knows, keyed by event id. An occurrence whose event is
        // missing simply has no entry, and several occurrences of one event share theirs.
        env.eventCache = [this](const QList<WANCalendarInstance>& instances, const WANAccount&) {
            ++cacheReads;
            QMap<qint64, WANCalendarEvent> found;
            for (const auto& i : instances)
                if (events.contains(qint64(i.eventRID()))) found.insert(qint64(i.eventRID()), events[qint64(i.eventRID())]);
            return found;
        };
        env.now = [this] { return now; };
        // The manager is one object for the whole process and still holds the date of the test
        // before, so every test starts by setting it.
        KVMCalendarNotificationManager::sharedInstance().setViewDate(now);
    }
    // Adds an occurrence with the event and folder given. It has no row id argument, so tests that
    // depend on the id use storedOccurrence().
    void add(qint64 start, qint64 end, quint64 eventRid, quint64 folder = 1) {
        list->appendObjects({variant(occurrence(start, end, folder, eventRid))});
    }
    PinnedZone zone;
    QDateTime now;
    std::shared_ptr<acd::ManualListModel> list;
    WANAccount account;
    CalendarGridEnv env;
    QMap<qint64, WANCalendarEvent> events;
    int cacheReads = 0;
};

// The four occurrences probe the edges of the week of 8 to 14 March: one crosses a midnight inside
// it, one lasts a whole day, one ends at the moment the week begins and one runs over its end.
TEST_F(CalendarScreens, TheWeekShowsEachDaysOccurrencesTheStripAndTheTimeLine) {
    events[1] = makeEvent("Night deploy");
    events[2] = makeEvent("Office closed", true);
    events[3] = makeEvent("Ends at Sunday midnight");
    events[4] = makeEvent("Late Saturday");
    add(secs(2026, 3, 10, 22), secs(2026, 3, 11, 2), 1);
    add(secs(2026, 3, 13), secs(2026, 3, 14), 2);
    // Ends at 00:00 on Sunday 8 March. The end is exclusive, so the occurrence belongs to the
    // Saturday before and must not leave a box of no height on Sunday.
    add(secs(2026, 3, 7, 20), secs(2026, 3, 8), 3);
    add(secs(2026, 3, 14, 23, 45), secs(2026, 3, 15, 0, 30), 4);
    KVMCalendarWeeklyViewController week(env, now);
    // The hour column takes 51 px, which leaves 700 px or exactly 100 for each day. The positions
    // in these tests are reckoned from this width.
    week.resize(751, 700);
    week.show();
    QApplication::processEvents();

    EXPECT_EQ(week.weekStartDate(), at(2026, 3, 8));
    EXPECT_EQ(week.instancesForDay(at(2026, 3, 10)).size(), 1) << "Tuesday";
    EXPECT_EQ(week.instancesForDay(at(2026, 3, 11)).size(), 1) << "and Wednesday";
    EXPECT_EQ(week.allDayInstances().size(), 1);
    EXPECT_EQ(week.instancesForDay(at(2026, 3, 13)).size(), 0) << "all-day only in the strip";
    EXPECT_EQ(week.instancesForDay(at(2026, 3, 8)).size(), 0) << "ended at Sunday 00:00";
    EXPECT_EQ(week.instancesForDay(at(2026, 3, 14)).size(), 1) << "Saturday 23:45";

    EXPECT_DOUBLE_EQ(week.columnWidth(), 100);
    // Wednesday is the fourth column and begins at 51 + 3 x 100 = 351; the dot starts 4 px to the
    // left of it.
    EXPECT_DOUBLE_EQ(week.timeDotFrame().x(), 347) << "Wednesday's dot";
    const int refreshes = week.refreshCount();
    week.updateViewDate(at(2026, 3, 13, 8));
    EXPECT_EQ(week.refreshCount(), refreshes) << "a move inside the week refreshes nothing";
    // 20 March lies in the week of 15 to 21 March. Leaving the shown week costs exactly one
    // refresh.
    week.updateViewDate(at(2026, 3, 20));
    EXPECT_TRUE(week.timeLineFrame().isNull()) << "no line outside the current week";
    EXPECT_EQ(week.refreshCount(), refreshes + 1);
}

// Whether `image` holds, inside `area`, a pixel within `slack` of `colour`
// on each channel.
bool holdsColour(const QImage& image, const QRect& area, const QColor& colour, int slack = 2) {
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - colour.red()) <= slack && std::abs(c.green() - colour.green()) <= slack &&
                std::abs(c.blue() - colour.blue()) <= slack)
                return true;
        }
    return false;
}

TEST_F(CalendarScreens, TheWeekendAndTodayAreTintedAndTodaysDateIsRedOrange) {
    // Today is put on a Saturday so that the two tints compete for one column: today's must win
    // there, while Sunday keeps the weekend's.
    now = at(2026, 3, 14, 12);  // a Saturday
    const QColor white(255, 255, 255), today(240, 246, 255), red(248, 71, 66);
    const QColor weekend = KVMUIConfiguration::shared().calendarWeekendBkColor();
    struct Case {
        const char* what;
        QDateTime week;
        QColor sunday, wednesday, saturday;
        int redColumn;  // the header's column drawn red-orange, -1 for none
    };
    const Case cases[] = {
        {"today's week, today a Saturday", at(2026, 3, 8), weekend, white, today, 6},
        {"another week", at(2026, 3, 15), weekend, white, weekend, -1},
    };
    for (const auto& c : cases) {
        KVMCalendarNotificationManager::sharedInstance().setViewDate(c.week);
        KVMCalendarWeeklyViewController week(env, c.week);
        ASSERT_EQ(week.weekStartDate(), c.week);
        week.resize(751, 700);
        week.show();
        QApplication::processEvents();
        const QImage grid = week.grid()->grab().toImage();
        // The middle of a day's column, for example 51 + 3 x 100 + 50 = 401 for Wednesday. The
        // fixed positions 101, 401 and 701 below are the same points for Sunday, Wednesday and
        // Saturday.
        const auto sample = [&](int day) { return grid.pixelColor(int(51 + day * 100 + 50), 300); };
        EXPECT_TRUE(holdsColour(grid, QRect(101, 300, 1, 1), c.sunday)) << c.what << ": Sunday " << sample(0).name().toStdString();
        EXPECT_TRUE(holdsColour(grid, QRect(401, 300, 1, 1), c.wednesday)) << c.what << ": Wednesday";
        EXPECT_TRUE(holdsColour(grid, QRect(701, 300, 1, 1), c.saturday))
            << c.what << ": Saturday " << sample(6).name().toStdString();
        // The visible day area's frame, wherever the hours are scrolled:
        // its right line two pixels in from the edge, its top and bottom
        // lines over the day columns only, at the top and the bottom of
        // what shows.
        const QColor line = KVMUIConfiguration::shared().tableRowSeperatorColor();
        // The two scroll positions show that the frame belongs to the visible area: if it were
        // drawn at fixed places in the hours, it would move away at 500.
        for (const int scrolled : {0, 500}) {
            week.scrollArea()->verticalScrollBar()->setValue(scrolled);
            QApplication::processEvents();
            // Grabs the viewport and not the grid, because the grid's image holds all 24 hours and
            // its edges are not those of what shows.
            const QImage shown = week.scrollArea()->viewport()->grab().toImage();
            const int w = shown.width(), h = shown.height();
            // The slack is 0, so a pixel that merely comes close to the line's colour does not
            // count as the line.
            EXPECT_TRUE(holdsColour(shown, QRect(w - 2, 300, 1, 1), line, 0)) << c.what << scrolled;
            EXPECT_FALSE(holdsColour(shown, QRect(w - 1, 300, 1, 1), line, 0)) << c.what << scrolled;
            EXPECT_TRUE(holdsColour(shown, QRect(401, 0, 1, 1), line, 0)) << c.what << scrolled;
            EXPECT_TRUE(holdsColour(shown, QRect(401, h - 1, 1, 1), line, 0)) << c.what << scrolled;
            EXPECT_FALSE(holdsColour(shown, QRect(20, 0, 1, 1), line, 0)) << c.what << ": the hour column has no frame";
        }
        // The line under the all-day strip.
        ASSERT_NE(week.lineView(), nullptr);
        const QRect under = week.lineView()->geometry();
        EXPECT_EQ(under.height(), 1);
        // QRect::bottom() is the last row inside the rectangle, so one more is the first row below
        // the strip.
        EXPECT_EQ(under.top(), week.strip()->geometry().bottom() + 1);
        EXPECT_EQ(week.grab().toImage().pixelColor(under.center()), QColor(232, 236, 239)) << c.what;
        auto* header = week.findChild<WeekHeaderView*>();
        ASSERT_NE(header, nullptr);
        const QImage top = header->grab().toImage();
        for (int day = 0; day < 7; ++day) {
            // The area leaves out 2 px at each side of the column and the header's last rows, so
            // lines drawn there cannot affect the result. In the other week the red column is -1,
            // and no column may match.
            EXPECT_EQ(holdsColour(top, QRect(51 + day * 100 + 2, 0, 96, top.height() - 2), red, 12), day == c.redColumn)
                << c.what << ": the header's column " << day;
            // Each day's label starts 21 px below the header's top.
            const QRect above(51 + day * 100 + 2, 0, 96, 21);
            bool blank = true;
            for (int y = above.top(); y <= above.bottom(); ++y)
                for (int x = above.left(); x <= above.right(); ++x) blank = blank && top.pixelColor(x, y) == white;
            EXPECT_TRUE(blank) << c.what << ": nothing above the label " << day;
            // The wide slack of 70 allows for thin antialiased letters, in which few or no pixels
            // reach the full text colour.
            EXPECT_TRUE(holdsColour(top, QRect(51 + day * 100 + 2, 21, 96, 18), day == c.redColumn ? red : KVMUIConfiguration::shared().t3Color(), 70))
                << c.what << ": the label " << day;
        }
    }
}

// A bar stands on its bottom edge with 3 px free above it.
TEST(CalendarBar, KeepsThreePixelsFreeAtItsTop) {
    quenrak::test::uiApp();
    for (const int style : {1, 2}) {
        QImage image(200, 23, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        BarLook look;
        look.style = style;
        look.crossDayLen = 1;
        look.selected = true;
        paintInstance(painter, QRectF(image.rect()), look, WANCalendarEvent(), WANCalendarInstance(), QColor(0, 0, 255));
        // Painting is ended before the pixels are read, so the image is complete and no longer in
        // use by the painter.
        painter.end();
        for (int y = 0; y < 3; ++y) EXPECT_EQ(image.pixelColor(100, y), QColor(Qt::white)) << style << " row " << y;
        EXPECT_NE(image.pixelColor(100, 3), QColor(Qt::white)) << style;
        EXPECT_NE(image.pixelColor(100, 22), QColor(Qt::white)) << style;
        EXPECT_NE(image.pixelColor(4, 22), QColor(Qt::white)) << style << ": the mark reaches the bottom";
    }
}

// The plain event box: the stripe, the body pale until a left press selects
// it (deeper, the subject white) and again after a second press; a right
// press changes nothing and goes no further.
TEST(WeeklyEventView, ALeftPressTogglesTheSelectionAndARightPressIsTaken) {
    quenrak::test::uiApp();
    WANMutableCalendarEvent event;
    event.setSubject(QStringLiteral("Stand-up"));
    QWidget behind;
    int menus = 0;
    // The widget behind counts the menu requests that reach it. A context menu event the box does
    // not accept would go on to its parent, so a count of 0 shows that the box took it.
    behind.setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(&behind, &QWidget::customContextMenuRequested, [&] { ++menus; });
    auto* box = new KVMCalendarWeeklyEventView(event, &behind);
    box->resize(120, 60);
    behind.show();
    // Grabs the box again on every call, so each check sees the current state. The point (1, 30)
    // lies in the stripe and (100, 50) in the body, clear of the subject.
    const auto colourAt = [&](int x, int y) { return box->grab().toImage().pixelColor(x, y); };
    EXPECT_EQ(colourAt(1, 30), QColor(255, 206, 27));
    EXPECT_EQ(colourAt(100, 50), QColor(255, 244, 203));
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(50, 30));
    EXPECT_TRUE(box->selected());
    EXPECT_EQ(colourAt(100, 50), QColor(253, 207, 43));
    QTest::mouseClick(box, Qt::RightButton, {}, QPoint(50, 30));
    // The menu event is sent by hand besides the right click, so the press and the menu request
    // are both covered.
    QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(50, 30), box->mapToGlobal(QPoint(50, 30)));
    QApplication::sendEvent(box, &menu);
    EXPECT_TRUE(box->selected()) << "a right press changes nothing";
    EXPECT_EQ(menus, 0) << "and opens no menu behind the box";
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(50, 30));
    EXPECT_FALSE(box->selected());
}

TEST_F(CalendarScreens, ScrollingCentresTheTimeAndTheHourLabelsGiveWayToIt) {
    KVMCalendarWeeklyViewController week(env, now);
    week.resize(751, 800);
    week.show();
    QApplication::processEvents();
    // Both heights are fixed at 600 so that the scroll value can be worked out: noon lies at 12 x
    // 70 = 840, and 840 - 600 / 2 = 540 puts it in the middle.
    week.scrollArea()->setFixedHeight(600);
    week.scrollArea()->viewport()->setFixedHeight(600);
    QApplication::processEvents();
    week.scrollToShowDate(at(2026, 3, 11, 12));
    EXPECT_EQ(week.scrollArea()->verticalScrollBar()->value(), 540);

    // The clock moves after the week was built; the labels are worked out on each request and must
    // follow it.
    now = at(2026, 3, 11, 10, 10);
    const auto labels = week.grid()->hourLabels();
    // The full hours run from 01:00 to 23:00. At 10:10 the label for 10:00 would collide with the
    // current time and is left out, so 22 hours and the current time make 23.
    ASSERT_EQ(labels.size(), 23u) << "22 hours and the current time";
    EXPECT_TRUE(labels.back().current);
    // 10:10 lies at 10 1/6 x 70 = 711.67. A label 18 high and centred there starts at 702.67, and
    // measured from the bottom of the 1680 px grid that is 1680 - 702.67 - 18 = 959.33.
    EXPECT_NEAR(1680 - labels.back().rect.y() - 18, 959.33, 0.01);
    for (const auto& label : labels) EXPECT_NE(label.text, "10:00");
    EXPECT_TRUE(labels[0].past) << "01:00";
    // Index 9 is 11:00 and not 10:00, because the hidden label leaves no gap in the list.
    EXPECT_FALSE(labels[9].past) << "11:00";
    week.updateViewDate(at(2026, 3, 20));
    const auto other = week.grid()->hourLabels();
    // The count is 23 again for another reason: no current time is shown in this week, so no full
    // hour has to give way.
    EXPECT_EQ(other.size(), 23u);
    for (const auto& label : other) EXPECT_FALSE(label.past || label.current);
}

TEST_F(CalendarScreens, ADoubleClickOpensTheBoxOrANewEventAtTheQuarterHour) {
    events[1] = makeEvent("Review");
    add(secs(2026, 3, 11, 9), secs(2026, 3, 11, 10), 1);
    std::vector<QDateTime> created;
    std::vector<QString> opened;
    env.newEventAt = [&](const QDateTime& at) { created.push_back(at); };
    env.openOccurrence = [&](const WANCalendarEvent& e, const WANCalendarInstance&) { opened.push_back(e.subject()); };
    KVMCalendarWeeklyViewController week(env, now);
    week.resize(751, 700);
    week.show();
    QApplication::processEvents();
    // Wednesday's column starts at 51 + 3 x 100; 09:20 is 653 px down, 13:40 is 956.
    QTest::mouseDClick(week.grid(), Qt::LeftButton, Qt::NoModifier, QPoint(400, 653));
    EXPECT_EQ(opened, std::vector<QString>{"Review"});
    // 956 / 70 is a little under 13:40. The start is rounded down to the quarter hour, which gives
    // 13:30 and not the nearer 13:45.
    QTest::mouseDClick(week.grid(), Qt::LeftButton, Qt::NoModifier, QPoint(400, 956));
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(created[0], at(2026, 3, 11, 13, 30)) << "the quarter hour under the pointer";
    // x = 20 lies inside the 51 px of the hour column, so there is no day from which a start could
    // be made.
    QTest::mouseDClick(week.grid(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 956));
    EXPECT_EQ(created.size(), 1u) << "the hour column is no day";
}

// A calendar item named after its event, so that a call shows which it got.
WANCalendar itemNamedAfter(const WANCalendarEvent& event) {
    WANMutableCalendar calendar;
    calendar.setItemID("item-" + event.subject());
    return WANCalendar(calendar.toCore());
}

// Records what the views pass on. The confirm flag tells whether the user should still be asked,
// and the calendars list takes one entry per call from both methods, in the order of the calls.
class Recorded : public KVMCalendarOperationDelegate {
public:
    void didDeleteCalendar(const WANCalendar& c, const WANCalendarEvent& e, const WANCalendarInstance&, bool confirm) override {
        deletes.push_back({e.subject(), confirm});
        calendars.push_back(c.isNull() ? QString() : c.itemID());
    }
    void didForwardCalendar(const WANCalendar& c, const WANCalendarEvent& e, const WANCalendarInstance&) override {
        forwards.push_back(e.subject());
        calendars.push_back(c.isNull() ? QString() : c.itemID());
    }
    std::vector<std::pair<QString, bool>> deletes;
    std::vector<QString> forwards;
    // The item id of the calendar each call was handed.
    std::vector<QString> calendars;
};

// Runs through the states of the selection: none, one occurrence, the same one after a reload, and
// one that has moved. The Delete key and the menu take the same way but differ in the confirm
// flag.
TEST_F(CalendarScreens, DeleteAsksThroughTheDetailAndPassesOnWithNothingSelected) {
    events[1] = makeEvent("Review");
    env.calendarOf = itemNamedAfter;
    add(secs(2026, 3, 11, 9), secs(2026, 3, 11, 10), 1);
    KVMCalendarWeeklyViewController week(env, now);
    Recorded delegate;
    week.setDelegate(&delegate);
    week.resize(751, 700);
    week.show();
    QApplication::processEvents();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(&week, &press);
    EXPECT_TRUE(delegate.deletes.empty());
    // A key event starts out accepted, so false means that the week ignored it and a parent may
    // still handle the key.
    EXPECT_FALSE(press.isAccepted()) << "passed on";

    // Selects through the method the view itself offers, so the test does not depend on where the
    // box is drawn.
    week.selectInstance(week.instances()[0], events[1]);
    QKeyEvent again(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(&week, &again);
    ASSERT_EQ(delegate.deletes.size(), 1u);
    EXPECT_TRUE(delegate.deletes[0].second) << "the key asks first";
    week.onDeleteCalendar();
    EXPECT_FALSE(delegate.deletes[1].second) << "the menu does not";
    week.onForwardCalendar();
    EXPECT_EQ(delegate.calendars, (std::vector<QString>{"item-Review", "item-Review", "item-Review"}))
        << "each call names the event's calendar";

    // A reload that still shows the occurrence (a sync landing between the
    // click and the key) keeps it selected; one that moves it makes the
    // selection gone, and nothing is deleted through it.
    list->appendObjects({variant(occurrence(secs(2026, 3, 12, 9), secs(2026, 3, 12, 10), 1, 1))});
    QKeyEvent afterSync(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(&week, &afterSync);
    ASSERT_EQ(delegate.deletes.size(), 3u) << "a reload that keeps the occurrence keeps the selection";
    // Replaces the row at position 0 by one from 11 to 12. The selected occurrence from 9 to 10 is
    // no longer in the list, so the delete has nothing to act on.
    list->updateObjects({variant(occurrence(secs(2026, 3, 11, 11), secs(2026, 3, 11, 12), 1, 1))}, {makeACDIP(0, 0)});
    week.onDeleteCalendar();
    EXPECT_EQ(delegate.deletes.size(), 3u) << "a moved occurrence is no longer selected";
}

// A system calendar's occurrence as the service hands it to the screens.
WANSystemCalendarOccurrence systemOccurrence(quint64 n, qint64 start, qint64 end, quint64 folder, const QString& subject) {
    // The extra bit keeps these ids apart from those of stored rows: number 1 here cannot be
    // mistaken for the account's row 1.
    const quint64 rid = WANSystemCalendarOccurrence::kRowBit | n;
    auto row = std::make_shared<wan::CalendarInstanceImp>();
    row->rid = rid;
    // The event id equals the row id. Look-ups by event id therefore work for these occurrences as
    // for the others, and each one has an event of its own.
    row->eventRID = rid;
    row->startTime = start;
    row->endTime = end;
    row->folderRID = folder;
    auto event = std::make_shared<wan::CalendarEventImp>();
    event->rid = rid;
    event->subject = subject.toStdString();
    event->startTime = start;
    event->endTime = end;
    event->folderRID = folder;
    return {WANCalendarInstance(wan::CalendarInstance::makeStored(row, nullptr)),
            WANCalendarEvent(wan::CalendarEvent::makeStored(event, nullptr))};
}

// The system calendars' occurrences join both views beside the account's
// own, in their folder's colour, and cannot be deleted or forwarded there;
// an answer to an older question, or one that changes nothing, is dropped.
TEST_F(CalendarScreens, SystemCalendarOccurrencesShowReadOnlyBesideTheOwnOnes) {
    events[1] = makeEvent("Review");
    list->appendObjects({variant(storedOccurrence(31, secs(2026, 3, 11, 9), secs(2026, 3, 11, 10), 1))});
    struct Asked {
        qint64 from, to;
        std::function<void(const QList<WANSystemCalendarOccurrence>&)> found;
    };
    std::vector<Asked> asked;
    // Nothing is answered here. The range and the callback are kept, and the test decides when the
    // answer arrives.
    env.systemOccurrences = [&](qint64 from, qint64 to, const WANAccount&, QObject*,
                                std::function<void(const QList<WANSystemCalendarOccurrence>&)> found) {
        asked.push_back({from, to, std::move(found)});
    };
    env.folderColor = [](quint64 rid) { return rid == 9 ? QColor(10, 200, 30) : QColor(200, 10, 10); };
    env.calendarOf = itemNamedAfter;
    KVMCalendarWeeklyViewController week(env, now);
    Recorded delegate;
    week.setDelegate(&delegate);
    week.resize(751, 700);
    week.show();
    QApplication::processEvents();
    ASSERT_FALSE(asked.empty());
    // Seven days of 86400 s. The week of 8 to 14 March has no clock change in Berlin, so no hour
    // is missing or extra.
    EXPECT_EQ(asked.back().to - asked.back().from, 604800) << "the shown week";
    const auto standup = systemOccurrence(1, secs(2026, 3, 12, 8), secs(2026, 3, 12, 9), 9, "Standup");
    // The first question's callback is taken out before the week asks again; answering it later
    // plays the part of a slow reply.
    auto stale = std::move(asked.front().found);
    const int refreshes = week.refreshCount();
    // A later refresh asks again; the first question's answer is stale.
    week.refreshData();
    // The answer belongs to an older question, so the week must stay with its one own occurrence.
    stale({standup});
    EXPECT_EQ(week.instances().size(), 1);
    // Copied out of the vector, because a question asked during the call would append to it and
    // could move the function while it runs.
    const auto latest = asked.back().found;
    const size_t questions = asked.size();
    latest({standup});
    ASSERT_EQ(week.instances().size(), 2);
    // An answer causes a refresh, and a refresh normally asks. Without this rule the two would
    // feed each other without end.
    EXPECT_EQ(asked.size(), questions) << "the refresh an answer makes asks nothing";
    EXPECT_EQ(week.eventCache().value(qint64(standup.instance.eventRID())).subject(), "Standup");
    // Index 4 is Thursday, counting from Sunday as 0.
    EXPECT_EQ(week.grid()->days()[4].size(), 1) << "on its Thursday";
    const int afterAnswer = week.refreshCount();
    EXPECT_GT(afterAnswer, refreshes);
    // The same answer comes once more. The rows are compared with those already shown, and an
    // equal set costs no refresh.
    latest({standup});
    EXPECT_EQ(week.refreshCount(), afterAnswer) << "the same rows again change nothing";

    // Read-only: neither the key nor the menu's commands reach the delegate.
    week.selectInstance(standup.instance, standup.event);
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(&week, &del);
    week.onDeleteCalendar();
    week.onForwardCalendar();
    EXPECT_TRUE(delegate.deletes.empty());
    EXPECT_TRUE(delegate.forwards.empty());
    quenrak::test::saveScreenshot(week.grab().toImage(), "calendar-week-system.png");

    KVMCalendarNotificationManager::sharedInstance().changeAppViewDate(at(2026, 3, 15));
    KVMCalendarMonthlyViewController month(env);
    month.setDelegate(&delegate);
    month.resize(1000, 650);
    month.show();
    QApplication::processEvents();
    ASSERT_FALSE(asked.empty());
    // The last question now comes from the month, since the month was built and shown after the
    // week.
    asked.back().found({standup});
    // The month's first row holds 1 to 7 March, so the next one holds both occurrences, on
    // Wednesday 11 and Thursday 12.
    WeekStripView* row = month.rows()[size_t(month.monthRow() + 1)];  // 8 to 14 March
    ASSERT_EQ(row->layout().bars().size(), 2u);
    // Each bar selected and the Delete key pressed: only the own one asks.
    for (const auto& bar : row->layout().bars()) {
        // A bar's frame is measured from the bottom of the row while mouse positions are measured
        // from the top, hence the flip.
        const QPoint onBar(int(bar.frame.center().x()), int(row->height() - bar.frame.center().y()));
        QTest::mouseClick(row, Qt::LeftButton, Qt::NoModifier, onBar);
        QTest::keyClick(&month, Qt::Key_Delete);
    }
    // Both bars were pressed and both got the Delete key, yet the delegate hears of the account's
    // own one alone. The true says that the key still wants a question.
    EXPECT_EQ(delegate.deletes, (std::vector<std::pair<QString, bool>>{{"Review", true}}));
}

TEST_F(CalendarScreens, ABlockShowsTheLinesThatFitAndEndsTheLastVisibleOneWithAnEllipsis) {
    const QFont font = KVMUIConfiguration::shared().m12Font();
    const QFontMetricsF m(font);
    const double line = m.lineSpacing();
    const QString ellipsis(QChar(0x2026));
    struct Case {
        const char* what;
        QString text;
        double width, lines;  // the box's height in lines
        int wantLines;
        bool wantEllipsis;
    };
    const Case cases[] = {
        {"a short subject", "Review", 200, 3, 1, false},
        {"subject and place, room for both", "Review\nStudio", 200, 2.2, 2, false},
        {"subject and place, room for one", "Review\nStudio", 200, 1.2, 1, true},
        {"a long subject in two lines", "Quarterly planning with the whole product and design team", 80, 2.1, 2, true},
        {"a box lower than a line still shows one", "Review\nStudio", 200, 0.4, 1, true},
    };
    for (const auto& c : cases) {
        const QStringList shown = blockLines(c.text, font, c.width, c.lines * line);
        EXPECT_EQ(shown.size(), c.wantLines) << c.what << ": " << shown.join("|").toStdString();
        ASSERT_FALSE(shown.isEmpty()) << c.what;
        // The ellipsis marks dropped text: subject and place in room for 1.2 lines end the subject
        // with it, while in 2.2 lines both fit and none is added.
        EXPECT_EQ(shown.last().endsWith(ellipsis), c.wantEllipsis) << c.what << ": " << shown.join("|").toStdString();
        // One pixel more is allowed for rounding, since the advance is measured here apart from
        // the layout.
        for (const QString& l : shown) EXPECT_LE(m.horizontalAdvance(l), c.width + 1) << c.what << ": " << l.toStdString();
    }
}

TEST_F(CalendarScreens, TheDetailStepsByWeekOrMonthAndAsksAsTheKindNeeds) {
    QTemporaryDir dir;
    // The settings live in a temporary file, so the mode stored by the first controller can be
    // read by the second and nothing leaks into other tests.
    biz::UISettingCenter settings(std::make_shared<QSettings>(dir.filePath("s.ini"), QSettings::IniFormat), "1");
    CalendarPageSeams seams;
    seams.grid = env;
    seams.settings = &settings;
    std::vector<int> scopes;
    bool refuse = false;
    // Records the scope of each delete. The last argument is the way back for a failure, and the
    // test calls it only once it has set refuse.
    seams.remove = [&](int scope, const WANCalendarEvent&, const WANCalendarInstance&, std::function<void()> failed) {
        scopes.push_back(scope);
        if (refuse) failed();
    };
    auto& manager = KVMCalendarNotificationManager::sharedInstance();
    manager.changeAppViewDate(at(2026, 3, 31));
    {
        KVMCalendarDetailViewController detail(seams);
        detail.resize(1000, 700);
        detail.show();
        EXPECT_EQ(detail.currentMode(), 0) << "no stored mode: the week";
        auto* week = detail.weeklyViewController();
        detail.stepDay(0);
        // In week mode step 0 goes back seven days, from 31 to 24 March. In month mode the same
        // step goes back a month, to 24 February.
        EXPECT_EQ(manager.currentViewDate(), at(2026, 3, 24));
        detail.showMonthlyView();
        detail.stepDay(0);
        EXPECT_EQ(manager.currentViewDate(), at(2026, 2, 24));
        manager.changeAppViewDate(at(2026, 3, 31));
        detail.stepDay(0);
        // February 2026 has 28 days, so the day is cut down to the last one and does not run over
        // into March.
        EXPECT_EQ(manager.currentViewDate().date(), QDate(2026, 2, 28)) << "one calendar month back from 31 March";
        detail.showWeeklyView();
        EXPECT_EQ(detail.weeklyViewController(), week) << "the week controller is reused";
        // 28 February 2026 is a Saturday, so its week starts on the 22nd. The week controller was
        // hidden during these steps and still took over the date.
        EXPECT_EQ(week->weekStartDate(), at(2026, 2, 22)) << "it followed the notices meanwhile";
        // The mode left last is the one stored, and the controller built at the end of the test
        // must start with it.
        detail.showMonthlyView();

        std::vector<QStringList> asked;
        int answer = 1;
        // Replaces the dialog: it keeps the button titles and returns the index of the button that
        // would have been pressed.
        detail.setAsk([&](QWidget*, const QString&, const QString&, const QStringList& buttons) {
            asked.push_back(buttons);
            return answer;
        });
        const WANCalendarInstance one = occurrence(1, 2);
        // Confirm is false, but a series asks anyway, because it has to be settled what is
        // deleted. Button 1 of the three leads to scope 2.
        detail.didDeleteCalendar({}, makeEvent("Series", false, 1), one, false);
        ASSERT_EQ(asked.size(), 1u) << "a series always asks";
        EXPECT_EQ(asked[0].size(), 3);
        EXPECT_EQ(scopes, std::vector<int>{2}) << "this occurrence only";
        // The recurrence row id of 1000 marks an occurrence changed on its own. What to delete is
        // then clear, so scope 1 follows without a question.
        detail.didDeleteCalendar({}, makeEvent("Changed", false, 1, 1000), one, false);
        EXPECT_EQ(scopes.back(), 1) << "a changed occurrence deletes its own event, unasked";
        EXPECT_EQ(asked.size(), 1u);
        answer = 0;
        // A single event asks here because confirm is true; button 0 leads to scope 0.
        detail.didDeleteCalendar({}, makeEvent("Single"), one, true);
        EXPECT_EQ(asked.size(), 2u);
        EXPECT_EQ(scopes.back(), 0);
        refuse = true;
        detail.didDeleteCalendar({}, makeEvent("Single"), one, false);
        EXPECT_NE(KVMMainNotifyView::viewWithContext(&detail), nullptr) << "a refused delete toasts";
    }
    KVMCalendarDetailViewController restored(seams);
    EXPECT_EQ(restored.currentMode(), 1) << "the month mode was stored";
}

// The delete question is open while other windows still take input: an
// event shown from a reading window meanwhile moves the week's selection.
// The answer deletes what was selected when the user pressed Delete.
TEST_F(CalendarScreens, ADeleteAnsweredAfterTheSelectionMovedDeletesWhatWasAskedAbout) {
    QTemporaryDir dir;
    biz::UISettingCenter settings(std::make_shared<QSettings>(dir.filePath("s.ini"), QSettings::IniFormat), "1");
    events[1] = makeEvent("Series", false, 1);
    // A detached event has row id 0: its occurrence names event 0.
    WANMutableCalendarEvent made;
    made.setSubject(QStringLiteral("Other"));
    made.setStartTime(secs(2026, 3, 12, 14));
    made.setEndTime(secs(2026, 3, 12, 15));
    const WANCalendarEvent other(made.toCore());
    // The occurrence with row id 32 points to event 0, so this entry lets the notice about the
    // detached event find its box in the week.
    events[0] = other;
    list->appendObjects({variant(storedOccurrence(31, secs(2026, 3, 11, 9), secs(2026, 3, 11, 10), 1)),
                         variant(storedOccurrence(32, secs(2026, 3, 12, 14), secs(2026, 3, 12, 15), 0))});
    CalendarPageSeams seams;
    seams.grid = env;
    seams.settings = &settings;
    struct Removed {
        int scope;
        QString subject;
        quint64 instance;
    };
    std::vector<Removed> removed;
    // Keeps the subject and the row id besides the scope, because the mistake this test looks for
    // is the right kind of delete on the wrong occurrence.
    seams.remove = [&](int scope, const WANCalendarEvent& event, const WANCalendarInstance& instance,
                       std::function<void()>) { removed.push_back({scope, event.subject(), instance.rid()}); };
    KVMCalendarPageViewController page(seams);
    page.resize(1280, 760);
    page.show();
    QApplication::processEvents();
    auto* detail = page.detailViewController();
    auto* week = detail->weeklyViewController();
    ASSERT_NE(week, nullptr);

    // Both answers are run: button 0 gives scope 0 and button 1 gives scope 2, and each must still
    // hit the series.
    for (const int answer : {0, 1}) {
        SCOPED_TRACE(answer);
        removed.clear();
        // Looked up again in each round, since the round before moved the selection and may have
        // reloaded the rows, which would leave an old iterator dangling.
        const auto series = std::find_if(week->instances().begin(), week->instances().end(),
                                         [](const WANCalendarInstance& i) { return i.rid() == 31; });
        ASSERT_NE(series, week->instances().end());
        week->selectInstance(*series, events[1]);
        detail->setAsk([&](QWidget*, const QString&, const QString&, const QStringList&) {
            // Posted from inside the question, at the moment when another window could do it. The
            // selection has changed before the answer is returned.
            biz::NotificationBus::shared().post(QStringLiteral("KVMSpotlightEventClick"),
                                                {{QStringLiteral("event"), QVariant::fromValue(other)}});
            EXPECT_EQ(week->selectedInstance().rid(), 32u) << "the shown event took the selection";
            return answer;
        });
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
        // sendEvent() returns only after the key has been handled, question included, so the
        // delete can be checked straight after it.
        QApplication::sendEvent(week, &press);
        ASSERT_EQ(removed.size(), 1u);
        EXPECT_EQ(removed[0].scope, answer == 0 ? 0 : 2);
        EXPECT_EQ(removed[0].subject, "Series") << "the event asked about, not the one selected since";
        EXPECT_EQ(removed[0].instance, 31u);
    }
}

TEST_F(CalendarScreens, TheMonthGridHasTheWeeksOfItsMonthAndPagesPastAThreshold) {
    // The page animation runs on this clock, so the test decides when it ends and never waits. The
    // clock is set for the whole process and is put back before the test ends.
    auto clock = std::make_shared<kvm::ManualUiClock>();
    kvm::setUiClock(clock);
    std::vector<QDateTime> posted;
    QObject listener;
    QObject::connect(&biz::NotificationBus::shared(), &biz::NotificationBus::postedWithInfo, &listener,
                     [&](const QString& name, const QVariantMap& info) {
                         if (name == "KVMCalendarViewDateChange") posted.push_back(viewDateOf(info));
                     });
    KVMCalendarNotificationManager::sharedInstance().changeAppViewDate(at(2026, 3, 15));
    KVMCalendarMonthlyViewController month(env);
    month.resize(1000, 650);
    month.show();
    QApplication::processEvents();
    // The grid begins with the week that holds the first day of the month before. 1 February 2026
    // is a Sunday, so the grid starts on that very day.
    EXPECT_EQ(month.gridStart(), at(2026, 2, 1));
    EXPECT_EQ(month.weekCount(), 14);
    // February 2026 fills exactly four weeks from Sunday to Saturday, so the week of 1 March is
    // row 4.
    EXPECT_EQ(month.monthRow(), 4);
    EXPECT_EQ(month.topRow(), 4) << "1 March's week on top";
    EXPECT_EQ(month.rowHeight(), 100);

    posted.clear();
    // 150 px is not enough and 151 px is, so the threshold itself still snaps back. The 300 ms
    // cover the animation.
    month.endGesture(150);
    clock->advance(300);
    EXPECT_EQ(month.monthStart(), at(2026, 3, 1)) << "150 px snaps back";
    EXPECT_EQ(month.topRow(), 4);
    EXPECT_TRUE(posted.empty());
    month.endGesture(151);
    // The month changes when the animation ends and not when the gesture does, otherwise the grid
    // would be rebuilt under the moving page.
    EXPECT_EQ(month.monthStart(), at(2026, 3, 1)) << "the page waits for its animation";
    clock->advance(300);
    EXPECT_EQ(month.monthStart(), at(2026, 4, 1));
    ASSERT_EQ(posted.size(), 1u) << "one view-date post per page";
    EXPECT_EQ(posted[0], at(2026, 4, 1));
    // The month hears the date it has just posted. If it acted on that, it would scroll or page a
    // second time.
    EXPECT_EQ(month.topRow(), month.monthRow()) << "its own echo moved nothing";
    month.endGesture(-151);
    clock->advance(300);
    EXPECT_EQ(month.monthStart(), at(2026, 3, 1));
    KVMCalendarNotificationManager::sharedInstance().changeAppViewDate(at(2026, 1, 10));
    // 1 December 2025 is a Monday, so the grid starts one day earlier, on Sunday 30 November.
    EXPECT_EQ(month.gridStart(), at(2025, 11, 30));
    EXPECT_EQ(month.weekCount(), 15);
    month.hide();
    // Posted while the month is hidden. The change is not followed now but made up for in show(),
    // which reads the current view date.
    KVMCalendarNotificationManager::sharedInstance().changeAppViewDate(at(2026, 7, 10));
    EXPECT_EQ(month.monthStart(), at(2026, 1, 1)) << "nothing is followed while hidden";
    month.show();
    EXPECT_EQ(month.monthStart(), at(2026, 7, 1)) << "showing takes the current view date";
    kvm::setUiClock(nullptr);

    // An overflow of three: a 200 x 79 list, by start.
    month.showOverflow({occurrence(secs(2026, 1, 6, 15), secs(2026, 1, 6, 16)), occurrence(secs(2026, 1, 6, 9), secs(2026, 1, 6, 10)),
                        occurrence(secs(2026, 1, 6, 11), secs(2026, 1, 6, 12))},
                       month.mapToGlobal(QPoint(300, 300)));
    ASSERT_NE(month.overflowList(), nullptr);
    // A list of one is 33 high, as the later test expects, so each further row adds 23: 33 + 2 x
    // 23 = 79.
    EXPECT_EQ(month.overflowList()->size(), QSize(200, 79));
    quenrak::test::saveScreenshot(month.grab().toImage(), QStringLiteral("calendar-month.png"));
    quenrak::test::saveScreenshot(month.overflowList()->grab().toImage(), QStringLiteral("calendar-month-more.png"));
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(month.overflowList(), &escape);
    QApplication::processEvents();
    // A closed list is deleted through the event loop, and processEvents() alone does not carry
    // out such deferred deletes, so they are sent explicitly.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(month.overflowList(), nullptr) << "Escape closes it";
}

// A wheel with phases says when a gesture ends. One without phases does not, so a pause has to
// stand for the end. Both must obey the same threshold, with the steps added up: 100 + 51 pages,
// 150 does not.
TEST_F(CalendarScreens, AWheelPagesTheMonthPastAThresholdAsAPhasedGestureOrAPhaselessBurst) {
    struct Step {
        Qt::ScrollPhase phase;
        int down;  // px the grid moves down
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
        QDateTime month;
    };
    const Case cases[] = {
        {"a gesture of 151 px pages",
         {{Qt::ScrollBegin, 0}, {Qt::ScrollUpdate, 100}, {Qt::ScrollUpdate, 51}, {Qt::ScrollEnd, 0}}, at(2026, 4, 1)},
        {"a gesture of 150 px snaps back", {{Qt::ScrollBegin, 0}, {Qt::ScrollUpdate, 150}, {Qt::ScrollEnd, 0}}, at(2026, 3, 1)},
        {"a gesture of -151 px pages back", {{Qt::ScrollBegin, 0}, {Qt::ScrollUpdate, -151}, {Qt::ScrollEnd, 0}}, at(2026, 2, 1)},
        {"momentum after the gesture is dropped",
         {{Qt::ScrollBegin, 0}, {Qt::ScrollUpdate, 100}, {Qt::ScrollEnd, 0}, {Qt::ScrollMomentum, 100}}, at(2026, 3, 1)},
        {"a burst of 151 px pages", {{Qt::NoScrollPhase, 80}, {Qt::NoScrollPhase, 71}}, at(2026, 4, 1)},
        {"a burst of 150 px snaps back", {{Qt::NoScrollPhase, 150}}, at(2026, 3, 1)},
        {"a burst of -151 px pages back", {{Qt::NoScrollPhase, -100}, {Qt::NoScrollPhase, -51}}, at(2026, 2, 1)},
    };
    for (const auto& c : cases) {
        // Each case gets its own clock, date and month, so no scroll distance or pending animation
        // carries over.
        auto clock = std::make_shared<kvm::ManualUiClock>();
        kvm::setUiClock(clock);
        KVMCalendarNotificationManager::sharedInstance().changeAppViewDate(at(2026, 3, 15));
        KVMCalendarMonthlyViewController month(env);
        month.resize(1000, 650);
        month.show();
        QApplication::processEvents();
        ASSERT_EQ(month.rowHeight(), 100) << c.what;
        QWidget* viewport = month.findChild<QScrollArea*>()->viewport();
        bool phaseless = false;
        for (const auto& step : c.steps) {
            phaseless = step.phase == Qt::NoScrollPhase;
            // Wheel deltas point the other way from the grid's movement, hence the minus sign. The
            // pixel and the angle delta hold the same value.
            QWheelEvent wheel(QPointF(300, 300), viewport->mapToGlobal(QPointF(300, 300)), QPoint(0, -step.down),
                              QPoint(0, -step.down), Qt::NoButton, Qt::NoModifier, step.phase, false);
            QApplication::sendEvent(viewport, &wheel);
            // 20 ms between the steps is short enough for a burst to go on: 80 and 71 have to
            // count together as 151.
            clock->advance(20);
        }
        if (phaseless) {
            // After the last step's 20 ms this makes 120 ms, and the burst is still open. The
            // further 30 ms below bring it to 150, when it has ended and may page or snap back.
            clock->advance(100);
            EXPECT_NE(month.topRow(), month.monthRow()) << c.what << ": the burst has not rested yet";
            EXPECT_EQ(month.monthStart(), at(2026, 3, 1)) << c.what;
            clock->advance(30);
        }
        // Long enough for the page or the snap back to finish, after which the month may be
        // compared.
        clock->advance(300);
        EXPECT_EQ(month.monthStart(), c.month) << c.what;
        EXPECT_EQ(month.topRow(), month.monthRow()) << c.what << ": the month's first week on top";
        kvm::setUiClock(nullptr);
    }
}

TEST_F(CalendarScreens, TheTimeLineIsRepaintedEachMinuteAndAtOnceOnAClockChange) {
    auto clock = std::make_shared<kvm::ManualUiClock>();
    kvm::setUiClock(clock);
    // Half a minute past, so that the next full minute is 30 s away and not 60. A timer that
    // simply ran every minute from the start would miss it.
    now = QDateTime(QDate(2026, 3, 11), QTime(10, 10, 30));
    KVMCalendarWeeklyViewController week(env, now);
    week.resize(751, 700);
    week.show();
    QApplication::processEvents();
    struct Paints : QObject {
        int count = 0;
        // Returning false lets the paint event go on to the grid; the filter only counts.
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Paint) ++count;
            return false;
        }
    } paints;
    week.grid()->installEventFilter(&paints);
    const double before = week.timeLineFrame().y();
    // 29 s bring the time to 10:10:59, one second before the minute turns.
    clock->advance(29000);
    QApplication::processEvents();
    EXPECT_EQ(paints.count, 0) << "nothing before the minute turns";
    // The time shown and the clock that runs the timers are separate here. The shown time is moved
    // first, so that the repaint caused by the timer already finds 10:11.
    now = now.addSecs(30);
    clock->advance(1000);
    QApplication::processEvents();
    EXPECT_GE(paints.count, 1) << "the minute turned";
    EXPECT_GT(week.timeLineFrame().y(), before);
    paints.count = 0;
    now = QDateTime(QDate(2026, 3, 11), QTime(15, 0, 10));  // the clock was set
    biz::NotificationBus::shared().post(QStringLiteral("kSystemClockDidChange"));
    QApplication::processEvents();
    EXPECT_GE(paints.count, 1) << "a clock change repaints at once";
    // 15:00 lies at 15 x 70 = 1050, and the frame starts 1 px above it. The ten seconds would add
    // 0.19 px, more than the tolerance, so only whole minutes count.
    EXPECT_NEAR(week.timeLineFrame().y(), 15 * 70 - 1, 0.01);
    kvm::setUiClock(nullptr);
}

TEST_F(CalendarScreens, TheMonthMakesNewEventsAtTheDaysHourAndItsMenuDeletesUnaskedButTheKeyAsks) {
    events[1] = makeEvent("Review");
    env.calendarOf = itemNamedAfter;
    list->appendObjects({variant(storedOccurrence(31, secs(2026, 3, 12, 10), secs(2026, 3, 12, 11), 1))});
    std::vector<QDateTime> created;
    env.newEventAt = [&](const QDateTime& at) { created.push_back(at); };
    KVMCalendarNotificationManager::sharedInstance().changeAppViewDate(at(2026, 3, 15));
    KVMCalendarMonthlyViewController month(env);
    Recorded delegate;
    month.setDelegate(&delegate);
    month.resize(1000, 650);
    month.show();
    QApplication::processEvents();
    // The second row of the month, on which day 3 is today, the 11th, and day 4 holds the only
    // occurrence.
    WeekStripView* row = month.rows()[size_t(month.monthRow() + 1)];  // 8 to 14 March
    const double column = row->width() / 7.0;
    // The middle of a day's column, 8 px above the row's bottom. The days used below leave out
    // Thursday, so no click can land on the bar.
    const auto dayPoint = [&](int day) { return QPoint(int(column * day + column / 2), row->height() - 8); };
    struct Case {
        int day;
        QDateTime start;
    };
    // Today starts at its midnight and another day at nine: day 3 gives 00:00 on the 11th, day 5
    // gives 9:00 on the 13th, and day 0 shows that a past day is treated the same.
    const Case cases[] = {{3, at(2026, 3, 11)}, {5, at(2026, 3, 13, 9)}, {0, at(2026, 3, 8, 9)}};
    for (const auto& c : cases) {
        created.clear();
        QTest::mouseDClick(row, Qt::LeftButton, Qt::NoModifier, dayPoint(c.day));
        ASSERT_EQ(created.size(), 1u) << "day " << c.day;
        EXPECT_EQ(created[0], c.start) << "today at its midnight, any other day at nine";
    }

    ASSERT_EQ(row->layout().bars().size(), 1u);
    const QRectF bar = row->layout().bars()[0].frame;
    const QPoint onBar(int(bar.center().x()), int(row->height() - bar.center().y()));
    QTest::mouseClick(row, Qt::LeftButton, Qt::NoModifier, onBar);
    QTest::keyClick(&month, Qt::Key_Delete);
    // The menu's first entry is its delete.
    QTimer::singleShot(0, [] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            menu->actions().value(0)->trigger();
            menu->close();
        }
    });
    QContextMenuEvent menu(QContextMenuEvent::Mouse, onBar, row->mapToGlobal(onBar));
    QApplication::sendEvent(row, &menu);
    EXPECT_EQ(delegate.deletes, (std::vector<std::pair<QString, bool>>{{"Review", true}, {"Review", false}}))
        << "the Delete key asks, the menu does not";
    EXPECT_EQ(delegate.calendars, (std::vector<QString>{"item-Review", "item-Review"}));

    // A sync's reload that leaves the occurrence as it was keeps it selected.
    list->appendObjects({variant(storedOccurrence(32, secs(2026, 3, 13, 10), secs(2026, 3, 13, 11), 1))});
    QTest::keyClick(&month, Qt::Key_Delete);
    EXPECT_EQ(delegate.deletes.size(), 3u) << "the selection outlives a reload that keeps its occurrence";

    // Opening a day's overflow clears the selection: a Delete then asks
    // about nothing. A press outside the list closes it.
    // The list is a popover beside the pointer on the week row that
    // reported the click.
    WeekStripView* reporting = month.rows()[2];
    const QPoint pointer = reporting->mapToGlobal(QPoint(300, 20));
    month.showOverflow({occurrence(secs(2026, 3, 13, 15), secs(2026, 3, 13, 16))}, pointer, reporting);
    ASSERT_NE(month.overflowList(), nullptr);
    // The list itself is only the content; the window around it is looked up here, since that is
    // what has a place on the screen.
    QWidget* popover = kvm::popover::presenter(month.overflowList());
    ASSERT_NE(popover, nullptr) << "shown in a popover";
    EXPECT_TRUE(popover->isWindow());
    EXPECT_TRUE(popover->isVisible());
    EXPECT_EQ(popover->geometry().left(), pointer.x() + 1) << "to the right of the pointer";
    EXPECT_EQ(popover->geometry().center().y(), pointer.y());
    // One row gives a height of 33.
    EXPECT_EQ(month.overflowList()->size(), QSize(200, 33));
    QTest::keyClick(&month, Qt::Key_Delete);
    EXPECT_EQ(delegate.deletes.size(), 3u) << "nothing was left selected";
    // A QPointer turns null when its object is destroyed, so the test can tell a deleted list from
    // one that is merely hidden.
    QPointer<QWidget> overflow = month.overflowList();
    QTest::mousePress(month.rows()[0], Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(overflow.isNull()) << "a press elsewhere closes the list, and it goes";

    // Opening another replaces it; hiding the month closes the open one.
    month.showOverflow({occurrence(secs(2026, 3, 13, 15), secs(2026, 3, 13, 16))}, pointer, reporting);
    QPointer<QWidget> first = month.overflowList();
    // The second call comes while the first list is still open. There is one list at a time, so
    // the older one must be destroyed and not left behind.
    month.showOverflow({occurrence(secs(2026, 3, 13, 15), secs(2026, 3, 13, 16))}, pointer, reporting);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull()) << "the replaced list goes";
    QPointer<QWidget> second = month.overflowList();
    month.hide();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(second.isNull()) << "another page closes it";
}

TEST_F(CalendarScreens, TheMonthsDayNamesEnd15PxBeforeEachColumnsRightEdge) {
    KVMCalendarMonthlyViewController month(env);
    // 1001 px divide into seven columns of exactly 143, so no rounding blurs the edges compared
    // below.
    month.resize(1001, 650);
    month.show();
    QApplication::processEvents();
    const QImage header = month.grab(QRect(0, 0, month.width(), int(KVMCalendarMonthlyViewController::kHeaderHeight) - 2)).toImage();
    const double column = month.width() / 7.0;
    for (int day = 0; day < 7; ++day) {
        // The rightmost inked pixel of the column's name.
        int right = -1;
        for (int x = int(day * column); x < int((day + 1) * column); ++x)
            for (int y = 10; y < header.height(); ++y)
                if (qGray(header.pixel(x, y)) < 200) right = x;
        ASSERT_GE(right, 0) << "no name drawn in column " << day;
        // For the first column this is 143 - 15 = 128, and the last ink has to lie between 125 and
        // 128. The 3 px allow for the free space a letter may have at its right side.
        const double edge = (day + 1) * column - 15;
        EXPECT_LE(right, edge) << "column " << day;
        EXPECT_GE(right, edge - 3) << "column " << day;
    }
}

TEST_F(CalendarScreens, PagingTheMonthReadsOnlyTheEventsNewToTheGridAndAChangeReadsThemAgain) {
    QList<qint64> asked;
    // A copy of the original function. The replacement calls it, and without the copy it would
    // call itself.
    auto read = env.eventCache;
    env.eventCache = [&](const QList<WANCalendarInstance>& instances, const WANAccount& a) {
        for (const auto& i : instances) asked << qint64(i.eventRID());
        return read(instances, a);
    };
    events[1] = makeEvent("On both grids");   // 20 March
    events[2] = makeEvent("February only");   // 3 February
    events[3] = makeEvent("Only April's");    // 5 June, past March's grid
    add(secs(2026, 3, 20, 9), secs(2026, 3, 20, 10), 1);
    add(secs(2026, 2, 3, 9), secs(2026, 2, 3, 10), 2);
    add(secs(2026, 6, 5, 9), secs(2026, 6, 5, 10), 3);
    KVMCalendarNotificationManager::sharedInstance().changeAppViewDate(at(2026, 3, 15));
    KVMCalendarMonthlyViewController month(env);
    month.resize(1000, 650);
    month.show();
    QApplication::processEvents();
    EXPECT_EQ(month.accessibleDescription(), "On both grids; February only");

    asked.clear();
    month.updateViewDate(at(2026, 4, 15));
    // Event 1 is in both grids and its record is kept, event 2 has left the grid, and event 3 of 5
    // June is new. So one id is asked for.
    EXPECT_EQ(asked, QList<qint64>{3}) << "the page to April asks only for the event new to its grid";
    EXPECT_EQ(month.accessibleDescription(), "On both grids; Only April's");

    // A change of the occurrences reads every shown event again: an edited
    // subject shows.
    asked.clear();
    events[1] = makeEvent("Renamed");
    // An added occurrence stands for any change of the list. The month cannot tell which events
    // were edited with it, so it drops what it kept and reads again.
    add(secs(2026, 4, 2, 9), secs(2026, 4, 2, 10), 1);
    QApplication::processEvents();
    std::sort(asked.begin(), asked.end());
    // Event 1 now has two occurrences and may be asked for twice, so the ids are sorted and
    // repeats are removed before the comparison.
    asked.erase(std::unique(asked.begin(), asked.end()), asked.end());
    EXPECT_EQ(asked, (QList<qint64>{1, 3}));
    EXPECT_EQ(month.accessibleDescription(), "Renamed; Only April's");
}

TEST_F(CalendarScreens, UncheckingEveryFolderHidesTheirEventsInBothViewsAndAfterARestart) {
    QTemporaryDir dir;
    QSettings defaults(dir.filePath("d.ini"), QSettings::IniFormat);
    // The cache filters the fixture's list and keeps the hidden folders in the settings passed in.
    // A second cache over the same settings can therefore stand for a restart.
    auto cache = std::make_unique<KVMCalendarSQLModelCache>([this](const WANAccount&) { return CalendarList{list, nullptr}; },
                                                            KVMCalendarSQLModelCache::Maker{}, &defaults);
    events[1] = makeEvent("Mine");
    events[2] = makeEvent("Bob's");
    // The own event goes into folder 7 and Bob's into folder 8, the same ids the live folder list
    // gets below; the check boxes hide occurrences by these ids.
    add(secs(2026, 3, 11, 9), secs(2026, 3, 11, 10), 1, 7);
    add(secs(2026, 3, 11, 13), secs(2026, 3, 11, 14), 2, 8);
    LiveFolders live;
    live.add(LiveFolders::folder(7, 200, "Calendar"));
    live.add(LiveFolders::folder(8, 203, "Bob's calendar"));
    CalendarPageSeams seams;
    seams.grid = env;
    // The cache variable is captured by reference, so these functions reach the new cache once the
    // old one has been replaced.
    seams.grid.instances = [&](const WANAccount& a) -> std::shared_ptr<acd::Model> { return cache->filteredInstanceSQLModelForAccount(a); };
    seams.folderModel = live.seam();
    int reads = 0;
    seams.hiddenFolders = [&](const WANAccount& a) {
        ++reads;
        return cache->filteredCalendarFolderRIDsForAccount(a);
    };
    int writes = 0;
    seams.setHiddenFolders = [&](const QSet<quint64>& rids, const WANAccount& a) {
        ++writes;
        cache->setFilteredCalendarFolderRIDs(rids, a);
    };
    auto page = std::make_unique<KVMCalendarPageViewController>(seams);
    page->resize(1280, 760);
    page->show();
    QApplication::processEvents();
    auto* detail = page->detailViewController();
    auto* week = detail->weeklyViewController();
    ASSERT_NE(week, nullptr);
    // Switching to the month once creates its controller. Back in the week, both exist, and the
    // test can watch the hidden one follow as well.
    detail->showMonthlyView();
    auto* month = detail->monthlyViewController();
    ASSERT_NE(month, nullptr);
    detail->showWeeklyView();
    EXPECT_EQ(week->instances().size(), 2);
    EXPECT_EQ(month->accessibleDescription(), "Mine; Bob's");
    EXPECT_FALSE(page->folderViewController()->createButton()->isEnabled()) << "no create seam: not offered";

    // Bob's calendar unchecked by a click on its box, the own one by Space.
    QTreeView* tree = page->folderViewController()->tree();
    // The set of hidden folders must be read once and kept. Reading it for every painted row would
    // go to the settings on each repaint.
    reads = 0;
    tree->viewport()->repaint();
    EXPECT_EQ(reads, 0) << "painting the rows reads no stored set";
    auto* rows = page->folderViewController()->rows();
    ASSERT_NE(rows, nullptr);
    const QModelIndex mine = rows->indexOfFolder(7);
    const QModelIndex bobs = rows->indexOfFolder(8);
    const QRect bobsRow = tree->visualRect(bobs);
    // Clicks the centre of the box and not just the row, as a click elsewhere in the row would
    // select the folder.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, KVMCalendarFolderDelegate::checkBoxRect(bobsRow).center().toPoint());
    EXPECT_EQ(bobs.data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
    EXPECT_EQ(week->instances().size(), 1) << "the shown week follows the filter without a reload";
    EXPECT_EQ(subjectText(week->eventCache().value(qint64(week->instances()[0].eventRID()))), "Mine");
    // The key reaches the tree only with the focus in it, and it acts on the current row, so both
    // are set first.
    tree->setFocus();
    tree->setCurrentIndex(mine);
    QTest::keyClick(tree, Qt::Key_Space);
    EXPECT_EQ(mine.data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
    EXPECT_TRUE(tree->selectionModel()->isSelected(mine)) << "unchecking keeps the selection";
    EXPECT_TRUE(week->instances().isEmpty());
    EXPECT_EQ(month->accessibleDescription(), "") << "the month follows too";
    // One write for each folder unchecked.
    EXPECT_EQ(writes, 2);
    // Toggling a folder to the state it has writes nothing.
    EXPECT_TRUE(rows->setData(mine, Qt::Unchecked, Qt::CheckStateRole));
    EXPECT_EQ(writes, 2);

    // A restart: a new page over a new cache reading the same stored set.
    page.reset();
    cache = std::make_unique<KVMCalendarSQLModelCache>([this](const WANAccount&) { return CalendarList{list, nullptr}; },
                                                       KVMCalendarSQLModelCache::Maker{}, &defaults);
    page = std::make_unique<KVMCalendarPageViewController>(seams);
    page->resize(1280, 760);
    page->show();
    QApplication::processEvents();
    EXPECT_TRUE(page->detailViewController()->weeklyViewController()->instances().isEmpty());
    rows = page->folderViewController()->rows();
    EXPECT_EQ(rows->indexOfFolder(7).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
    EXPECT_EQ(rows->indexOfFolder(8).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
    EXPECT_FALSE(page->normalIcon().isNull());
}

TEST_F(CalendarScreens, TheFolderListShowsTheLiveRowsAndFollowsThemInPlace) {
    LiveFolders live;
    live.add(LiveFolders::folder(7, 200, "Stored name"));
    std::map<quint64, QColor> colours{{7, QColor(0x00, 0x86, 0xE0)}, {8, QColor(0x94, 0x73, 0xD6)}};
    CalendarPageSeams seams;
    seams.grid = env;
    // A folder without a colour gives an invalid colour, which the screens must be able to take.
    seams.grid.folderColor = [&](quint64 rid) { return colours.count(rid) ? colours[rid] : QColor(); };
    seams.folderModel = live.seam();
    seams.assignColor = [&](const QColor& colour, quint64 rid) { colours[rid] = colour; };
    KVMCalendarPageViewController page(seams);
    page.resize(1280, 760);
    page.show();
    QApplication::processEvents();
    auto* folders = page.folderViewController();
    auto* rows = folders->rows();
    ASSERT_NE(rows, nullptr) << "the list follows a live model from its first fill";
    // Watches the model for the rest of the test and aborts on a wrong signal or index, so the
    // in-place changes below are also checked for their order of notices.
    QAbstractItemModelTester tester(rows, QAbstractItemModelTester::FailureReportingMode::Fatal);
    const QString own = kvm::localized("calendar.local.defaultfolderName");
    EXPECT_EQ(rowTitles(*rows), (QStringList{kvm::localized("calendar.list.group.mycalendar"), "  " + own}))
        << "the own calendar under its standard name, whatever it is stored as";

    // A folder arriving while the page shows makes its group in place (this
    // list's proxy puts a new row before the rows of its group).
    live.add(LiveFolders::folder(8, 203, "Bob's calendar"));
    live.add(LiveFolders::folder(9, 203, "Team"));
    // Adding the folders may reach the rows through the event loop, so it is run before the titles
    // are read.
    QApplication::processEvents();
    EXPECT_EQ(rowTitles(*rows), (QStringList{kvm::localized("calendar.list.group.mycalendar"), "  " + own,
                                             kvm::localized("calendar.list.group.sharedcalendar"), "  Team", "  Bob's calendar"}));
    QTreeView* tree = folders->tree();
    struct Height {
        QModelIndex row;
        int height;
    };
    // The first group is 30 px high and a later one 41, which gives it 11 px of distance from the
    // folders above. Folder rows are 28.
    const Height heights[] = {{rows->index(0, 0), 30}, {rows->index(1, 0), 41}, {rows->indexOfFolder(7), 28},
                              {rows->indexOfFolder(9), 28}};
    for (const auto& h : heights) EXPECT_EQ(tree->visualRect(h.row).height(), h.height) << h.row.data().toString().toStdString();
    EXPECT_EQ(tree->visualRect(rows->indexOfFolder(9)).x(), tree->visualRect(rows->index(1, 0)).x()) << "no indentation";
    EXPECT_FALSE(rows->flags(rows->index(1, 0)) & Qt::ItemIsSelectable) << "a group is no choice";

    // Bob's calendar selected; a new colour keeps it selected and shows.
    const QPersistentModelIndex bobs = rows->indexOfFolder(8);
    tree->setCurrentIndex(bobs);
    int repaints = 0;
    QObject::connect(rows, &QAbstractItemModel::dataChanged, [&] { ++repaints; });
    // Goes through assignColor into the map above, from which the row then reads its colour, so
    // saving and display are tested together.
    folders->setFolderColor(8, QColor(0xE7, 0x49, 0x36));
    EXPECT_TRUE(tree->selectionModel()->isSelected(bobs)) << "a new colour keeps the row selected";
    EXPECT_EQ(bobs.data(Qt::AccessibleDescriptionRole).toString(), "#e74936");
    EXPECT_EQ(bobs.data(KVMCalendarFolderRows::ColorRole).value<QColor>(), QColor(0xE7, 0x49, 0x36));
    EXPECT_GE(repaints, 1) << "the rows are told, not rebuilt";

    // The colour chooser opens on a right-click of a folder with its colour
    // marked, and Escape closes it choosing nothing.
    const QRect bobsRow = tree->visualRect(bobs);
    QContextMenuEvent menu(QContextMenuEvent::Mouse, bobsRow.center(), tree->viewport()->mapToGlobal(bobsRow.center()));
    QApplication::sendEvent(tree->viewport(), &menu);
    QApplication::processEvents();
    QPointer<QWidget> chooser = folders->colorChooser();
    ASSERT_TRUE(chooser);
    EXPECT_EQ(static_cast<KVMChooseCalendarFolderColorViewController*>(chooser.data())->selectedIndex(), 1);
    ASSERT_TRUE(chooser->isVisible());
    // The key goes to whichever widget has the focus, as it would from a real keyboard; the
    // chooser itself is the fallback when none has.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : chooser.data(), Qt::Key_Escape);
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(chooser.isNull()) << "Escape closes the chooser, and it goes";
    EXPECT_EQ(colours[8], QColor(0xE7, 0x49, 0x36)) << "and chooses nothing";
    // A right-click on a group opens none.
    const QPoint groupPoint = tree->visualRect(rows->index(1, 0)).center();
    QContextMenuEvent onGroup(QContextMenuEvent::Mouse, groupPoint, tree->viewport()->mapToGlobal(groupPoint));
    QApplication::sendEvent(tree->viewport(), &onGroup);
    EXPECT_TRUE(!folders->colorChooser() || !folders->colorChooser()->isVisible());

    // A rename and a removal change rows in place; the selection follows.
    live.replace(1, LiveFolders::folder(8, 203, "Bob (renamed)"));
    QApplication::processEvents();
    EXPECT_EQ(bobs.data().toString(), "Bob (renamed)");
    EXPECT_TRUE(tree->selectionModel()->isSelected(bobs));
    live.remove(2);
    QApplication::processEvents();
    EXPECT_EQ(rowTitles(*rows), (QStringList{kvm::localized("calendar.list.group.mycalendar"), "  " + own,
                                             kvm::localized("calendar.list.group.sharedcalendar"), "  Bob (renamed)"}));
    EXPECT_TRUE(tree->selectionModel()->isSelected(bobs));
    // Removes the last shared calendar. Its group has to go with it, so no title without folders
    // is left.
    live.remove(1);
    QApplication::processEvents();
    EXPECT_EQ(rowTitles(*rows), (QStringList{kvm::localized("calendar.list.group.mycalendar"), "  " + own}));
    EXPECT_EQ(live.made, 1) << "one live list for the page's life";
}

TEST_F(CalendarScreens, ASearchResultInMonthModeShowsItsWeekWithTheEventSelected) {
    QTemporaryDir dir;
    biz::UISettingCenter settings(std::make_shared<QSettings>(dir.filePath("s.ini"), QSettings::IniFormat), "1");
    // Stored before the page is built, because the mode is read when the detail is created.
    settings.setSetting(1, QStringLiteral("currentCalendarDetailDisplayMode"));
    // A detached event has row id 0: its occurrence names event 0.
    WANMutableCalendarEvent made;
    made.setSubject(QStringLiteral("Review"));
    made.setStartTime(secs(2026, 4, 21, 14));
    made.setEndTime(secs(2026, 4, 21, 15));
    const WANCalendarEvent review(made.toCore());
    events[0] = review;
    add(secs(2026, 4, 21, 14), secs(2026, 4, 21, 15), 0);
    CalendarPageSeams seams;
    seams.grid = env;
    seams.settings = &settings;
    KVMCalendarPageViewController page(seams);
    page.resize(1280, 760);
    page.show();
    QApplication::processEvents();
    ASSERT_EQ(page.detailViewController()->currentMode(), 1) << "the month was stored";
    // The notice carries the event alone, with no occurrence. The page has to go to the week, move
    // to the event's date and find its box among the loaded rows.
    biz::NotificationBus::shared().post(QStringLiteral("KVMSpotlightEventClick"),
                                        {{QStringLiteral("event"), QVariant::fromValue(review)}});
    auto* detail = page.detailViewController();
    EXPECT_EQ(detail->currentMode(), 0);
    auto* week = detail->weeklyViewController();
    ASSERT_NE(week, nullptr);
    // 21 April 2026 is a Tuesday, so its week starts on Sunday the 19th. The view date becomes
    // that day's midnight and not the event's 14:00.
    EXPECT_EQ(week->weekStartDate(), at(2026, 4, 19));
    EXPECT_EQ(KVMCalendarNotificationManager::sharedInstance().currentViewDate(), at(2026, 4, 21));
    EXPECT_EQ(week->selectedInstance().startTime(), secs(2026, 4, 21, 14)) << "the event's box is selected";
    QApplication::processEvents();
    quenrak::test::saveScreenshot(page.grab().toImage(), QStringLiteral("calendar-week.png"));
}

// A week without events: its grid and hours only.
TEST_F(CalendarScreens, AWeekWithoutEventsShowsItsGridAndHoursOnly) {
    KVMCalendarWeeklyViewController week(env, now);
    week.resize(900, 700);
    week.show();
    QApplication::processEvents();
    EXPECT_TRUE(week.instances().empty());
    EXPECT_TRUE(week.allDayInstances().empty());
    quenrak::test::saveScreenshot(week.grab().toImage(), QStringLiteral("calendar-week-empty.png"));
}

TEST_F(CalendarScreens, WithoutCalendarFoldersTheSidebarIsEmptyAndCreateStillWorks) {
    CalendarPageSeams seams;
    seams.grid = env;
    seams.calendarFolders = [](const WANAccount&) { return QList<WANFolder>{}; };
    LiveFolders live;
    seams.folderModel = live.seam();
    int created = 0;
    seams.createNew = [&] { ++created; };
    // The font that supplies the icons is installed before the page exists, so that the button's
    // image can be drawn from it.
    QXCityIconFont::install();
    KVMCalendarPageViewController page(seams);
    page.resize(1280, 760);
    page.show();
    QApplication::processEvents();
    EXPECT_EQ(page.folderViewController()->tree()->model()->rowCount(), 0);
    EXPECT_TRUE(page.detailViewController()->weeklyViewController()->instances().isEmpty());
    ASSERT_TRUE(page.folderViewController()->createButton()->isEnabled());
    page.folderViewController()->createButton()->click();
    page.onCreateNew();
    // One from the button and one from the page's own command: both lead to the same seam.
    EXPECT_EQ(created, 2);

    // The red add button of the interface's first button style: a red
    // rounded fill, the white "+" and title.
    auto* create = qobject_cast<KVMButton1*>(page.folderViewController()->createButton());
    ASSERT_NE(create, nullptr);
    EXPECT_EQ(create->text(), kvm::localized(QStringLiteral("calendar.compose")));
    EXPECT_FALSE(create->image().isNull()) << "the add image";
    const QImage look = create->grab().toImage();
    const int middle = look.height() / 2;
    // x = 3 at half the height is inside the fill and left of the image. The corner pixel at (0,
    // 0) has to differ, because the rounding leaves it out.
    EXPECT_EQ(look.pixelColor(3, middle), QColor(239, 73, 68));
    EXPECT_NE(look.pixelColor(0, 0), QColor(239, 73, 68)) << "rounded corners";
    const QRect image = create->layout().imageRect.toAlignedRect();
    bool white = false;
    // One row through the middle of the image is enough to meet the plus sign. The lightness limit
    // also accepts a slightly softened white.
    for (int x = image.left(); x <= image.right(); ++x)
        white = white || look.pixelColor(x, image.center().y()).lightness() > 230;
    EXPECT_TRUE(white) << "the white add image";
}

// The buttons under the folder list show their whole titles in each
// language, at the navigator form's least (120) and first (160) widths of
// the pane and at the page's least (180): a title too long for one line
// takes more, none is cut.
TEST_F(CalendarScreens, TheFolderPanesButtonsShowTheirWholeTitlesAtEveryPaneWidthInEachLanguage) {
    for (const char* language : {"en", "zh-Hans", "zh-Hant"}) {
        // Switches the language for this round of the loop only; the next round or the end of the
        // test restores what was there before.
        kvm::ScopedUiEnv shown(quenrak::test::fixedUiEnv(now, "Europe/Berlin", QString::fromLatin1(language)));
        CalendarPageSeams seams;
        seams.grid = env;
        LiveFolders live;
        seams.folderModel = live.seam();
        seams.createNew = [] {};
        // Set so that the pane offers its import button, although nothing is imported here.
        seams.importCalendarFile = [](QWidget*) { return false; };
        for (const int width : {120, 160, 180}) {
            SCOPED_TRACE(std::string(language) + " at " + std::to_string(width));
            KVMCalendarFolderViewController folders(seams);
            folders.setMinimumWidth(width);
            folders.resize(width, 700);
            folders.show();
            QApplication::processEvents();
            for (QAbstractButton* button : {folders.createButton(), folders.importButton()}) {
                ASSERT_TRUE(button->isVisible());
                EXPECT_TRUE(folders.rect().contains(button->geometry())) << button->text().toStdString();
                // This button draws its image and title itself on one line, so comparing the width
                // it wants with the width it has is enough. The other kind may wrap and is
                // measured below.
                if (auto* drawn = qobject_cast<KVMButton1*>(button)) {
                    // Image and title on one line, all of it inside.
                    EXPECT_LE(drawn->sizeHint().width(), drawn->width()) << button->text().toStdString();
                    EXPECT_GE(drawn->layout().imageRect.left(), 0);
                    continue;
                }
                QStyleOptionButton option;
                option.initFrom(button);
                option.text = button->text();
                // initFrom() copies only what every widget has. The flat look must be added by
                // hand, as the style may leave a different margin for it.
                if (auto* push = qobject_cast<QPushButton*>(button); push && push->isFlat())
                    option.features |= QStyleOptionButton::Flat;
                const QRect room = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
                // Wraps the title into the room the style leaves and takes the size it needs. If a
                // word is too wide or there is a line too many, the result sticks out of the room.
                const QRect needed =
                    button->fontMetrics().boundingRect(room, Qt::AlignCenter | Qt::TextWordWrap, button->text());
                EXPECT_TRUE(room.contains(needed)) << button->text().toStdString() << " needs " << needed.width()
                                                   << "x" << needed.height() << " in " << room.width() << "x"
                                                   << room.height();
            }
            EXPECT_EQ(folders.importButton()->text(), kvm::localized(QStringLiteral("calendar.import")));
        }
    }
}

struct RefreshRecorder : biz::SkeletonPageDelegate {
    int finished = 0;
    void onRefreshFinshed(biz::SkeletonPage*) override { ++finished; }
};

TEST_F(CalendarScreens, RefreshAsksEveryCalendarFolderAndEndsTheButtonAfterThreeSeconds) {
    auto clock = std::make_shared<kvm::ManualUiClock>();
    kvm::setUiClock(clock);
    WANMutableFolder own, shared;
    own.setType(200);
    shared.setType(203);
    CalendarPageSeams seams;
    seams.grid = env;
    std::vector<qint32> asked;
    std::optional<WANAccount> active;
    // The account is read at each refresh, so the test can sign in between two calls.
    seams.activeAccount = [&] { return active; };
    seams.calendarFolders = [&](const WANAccount&) { return QList<WANFolder>{own, shared}; };
    seams.refreshFolder = [&](const WANFolder& folder, const WANAccount&) { asked.push_back(folder.type()); };
    KVMCalendarPageViewController page(seams);
    RefreshRecorder recorder;
    page.setDelegate(&recorder);
    // Nothing can be asked without an account, yet the button has started to turn, so this refresh
    // has to end as well and is counted below.
    page.onRefresh();
    EXPECT_TRUE(asked.empty()) << "no active account, nothing asked";
    active = account;
    page.onRefresh();
    EXPECT_EQ(asked, (std::vector<qint32>{200, 203}));
    // Both refreshes began at the same moment of the manual clock, so neither may have ended at
    // 2999 ms and both end at 3000.
    clock->advance(2999);
    EXPECT_EQ(recorder.finished, 0);
    clock->advance(1);
    EXPECT_EQ(recorder.finished, 2) << "each refresh ends after 3 s, whatever the folders answer";

    // The docker's number follows the clock when the icons are asked again.
    now = at(2026, 3, 11, 23, 59);
    const QImage before = page.normalIcon().pixmap(32, 32).toImage();
    now = at(2026, 3, 12, 0, 0);
    EXPECT_NE(page.normalIcon().pixmap(32, 32).toImage(), before);
    kvm::setUiClock(nullptr);
}

// The docker's icon is the icon font's calendar, grey or red, with the
// day's number in white on it.
TEST_F(CalendarScreens, ThePageIconIsTheIconFontsCalendarWithTheDayInWhite) {
    CalendarPageSeams seams;
    seams.grid = env;
    now = at(2026, 3, 28, 9, 0);
    KVMCalendarPageViewController page(seams);
    const QImage normal = page.normalIcon().pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32);
    const QImage highlighted = page.highlightedIcon().pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32);
    // As the docker shows them, then four times as large.
    QImage sheet(80 + 2 * 136, 136, QImage::Format_ARGB32);
    sheet.fill(QColor(245, 245, 245));
    {
        QPainter p(&sheet);
        p.drawImage(4, 4, normal);
        p.drawImage(44, 4, highlighted);
        p.drawImage(QRect(84, 4, 128, 128), normal);
        p.drawImage(QRect(220, 4, 128, 128), highlighted);
    }
    quenrak::test::saveScreenshot(sheet, "calendar-page-icon.png");
    struct Case {
        const char* name;
        // Only a reference, so the two images have to be declared outside the loop and outlive it.
        const QImage& icon;
        QColor glyph;
    };
    for (const Case& c : {Case{"normal", normal, QColor(170, 170, 170)}, Case{"highlighted", highlighted,
                                                                             QColor(239, 73, 68)}}) {
        SCOPED_TRACE(c.name);
        // The plain glyph in the same size and colour is the pattern the page's icon is compared
        // with, pixel by pixel.
        const QImage font = kvm::icon::imageWithIconName(QStringLiteral("desktop_nav_calendar"), 32, c.glyph)
                                .convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(font.size(), c.icon.size());
        // Rows without the number are the font's glyph as it is; the white
        // number lies inside the glyph's bounds.
        QRect bounds;
        int white = 0;
        int sameRows = 0;
        for (int y = 0; y < font.height(); ++y) {
            bool numberRow = false;
            for (int x = 0; x < font.width(); ++x) {
                if (font.pixelColor(x, y).alpha() > 0) bounds |= QRect(x, y, 1, 1);
                const QColor drawn = c.icon.pixelColor(x, y);
                if (drawn.alpha() > 250 && drawn.red() > 240 && drawn.green() > 240 && drawn.blue() > 240) {
                    ++white;
                    numberRow = true;
                    EXPECT_TRUE(bounds.isEmpty() || y >= bounds.top()) << x << "," << y;
                }
            }
            // Rows crossed by the number differ from the plain glyph by design and are left out of
            // the comparison.
            if (numberRow) continue;
            bool same = true;
            for (int x = 0; x < font.width(); ++x) same = same && c.icon.pixel(x, y) == font.pixel(x, y);
            sameRows += same;
        }
        EXPECT_GT(white, 10) << "the day in white";
        // At least half of the 32 rows must equal the glyph exactly, so the number may cover its
        // middle but nothing may be shifted or recoloured.
        EXPECT_GE(sameRows, 16) << "the rest is the font's glyph";
        int grey = 0;
        for (int y = 0; y < font.height(); ++y)
            for (int x = 0; x < font.width(); ++x) grey += c.icon.pixelColor(x, y).rgb() == c.glyph.rgb();
        EXPECT_GT(grey, 150) << "in the glyph's colour";
    }
    // The number is the day's: another day draws another icon.
    now = at(2026, 3, 29, 9, 0);
    EXPECT_NE(page.normalIcon().pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32), normal);
}

TEST_F(CalendarScreens, TabReachesTheModeAndStepControlsAndSpacePressesThem) {
    CalendarPageSeams seams;
    seams.grid = env;
    KVMCalendarPageViewController page(seams);
    page.resize(1280, 760);
    page.show();
    // Focus works only in the active window, and without a window manager nothing makes this one
    // active by itself.
    QApplication::setActiveWindow(&page);
    QApplication::processEvents();
    auto* detail = page.detailViewController();
    auto& manager = KVMCalendarNotificationManager::sharedInstance();
    manager.setViewDate(at(2026, 3, 11));
    detail->modeButton(0)->setFocus(Qt::TabFocusReason);
    QSet<QString> reached;
    // Twelve steps are more than enough to pass the controls tested, and the bound keeps a closed
    // ring of focus from looping for ever.
    for (int i = 0; i < 12 && QApplication::focusWidget(); ++i) {
        reached << QApplication::focusWidget()->accessibleName();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    // Step 2 goes forward, step 0 back and step 1 to today; the distance depends on the mode. From
    // 11 March the month leads to 11 April, the week to 18 March.
    struct Case {
        QAbstractButton* button;
        int mode;           // the mode after Space
        QDateTime viewDate;  // the view date after Space
    };
    // In order: each Space acts on what the one before left.
    const Case cases[] = {
        {detail->modeButton(1), 1, at(2026, 3, 11)},
        {detail->stepButton(2), 1, at(2026, 4, 11)},
        {detail->stepButton(0), 1, at(2026, 3, 11)},
        {detail->modeButton(0), 0, at(2026, 3, 11)},
        {detail->stepButton(2), 0, at(2026, 3, 18)},
        {detail->stepButton(0), 0, at(2026, 3, 11)},
        {detail->stepButton(0), 0, at(2026, 3, 4)},
        {detail->stepButton(1), 0, QDateTime(QDate::currentDate(), QTime(0, 0))},  // the real today
    };
    for (const auto& c : cases) {
        const std::string name = c.button->accessibleName().toStdString();
        EXPECT_TRUE(reached.contains(c.button->accessibleName()))
            << name << " is not reached by Tab: " << QStringList(reached.values()).join(", ").toStdString();
        // The focus is set again for each case, because the tabbing above ended wherever it
        // happened to stop.
        c.button->setFocus(Qt::TabFocusReason);
        QTest::keyClick(c.button, Qt::Key_Space);
        EXPECT_EQ(detail->currentMode(), c.mode) << name;
        EXPECT_EQ(manager.currentViewDate(), c.viewDate) << name;
    }
}

// Occurrences with row ids of their own, so that a withdrawal by the wrong
// id fails.
WANMutableCalendarInstance remindedRow(qint64 start, qint64 end, quint64 event) {
    // Created at the first call and kept for the whole run, so all the reminder tests draw their
    // rows from one context.
    static const auto rids = [] {
        auto context = std::make_shared<gem::Context>();
        wan::CalendarInstance::registerClass(context);
        return context;
    }();
    WANMutableCalendarInstance row = WANMutableCalendarInstance::withContext(GemContext(rids));
    row.setStartTime(start);
    row.setEndTime(end);
    row.setEventRID(event);
    return row;
}

// A reminder centre with a clock and a list the test controls. The adapter is made in each test,
// because it matters whether it is attached before or after the list is filled. The alarm is in
// seconds before the start, and an empty variant means no alarm.
struct ReminderWorld {
    ReminderWorld()
        : centre([this](const KVMUserNotification& n) { posted.push_back(n); }, [this] { return now; }) {
        quenrak::test::uiApp();
        bridge::calendar::loadCalendarClassMap();
        seams.events = [this](const QList<WANCalendarInstance>& rows) {
            // Counts the look-ups, so a test can prove that a batch of rows costs one and not one
            // per row.
            ++eventCalls;
            QMap<qint64, WANCalendarEvent> found;
            for (const auto& r : rows)
                if (events.contains(qint64(r.eventRID()))) found.insert(qint64(r.eventRID()), events[qint64(r.eventRID())]);
            return found;
        };
        seams.userID = [] { return QStringLiteral("u-1"); };
    }
    void event(quint64 rid, const QString& subject, const QString& place, QVariant alarm) {
        WANMutableCalendarEvent e;
        e.setSubject(subject);
        e.setLocation(place);
        e.setAlarm(alarm);
        events[qint64(rid)] = e;
    }
    // Pending: (occurrence row id, moment).
    QList<QPair<quint64, qint64>> pending() const {
        QList<QPair<quint64, qint64>> out;
        for (const auto& n : centre.scheduledNotifications())
            out.push_back({n.userInfo.value("KVMNotificationID").toULongLong(), n.deliveryDate});
        return out;
    }
    qint64 now = 1800000000;
    std::vector<KVMUserNotification> posted;
    // Declared after the time and the list of posted notifications, which its two callbacks use,
    // so those are initialised before it.
    KVMUserNotificationCenter centre;
    QMap<qint64, WANCalendarEvent> events;
    int eventCalls = 0;
    ReminderSeams seams;
    std::shared_ptr<acd::ManualListModel> list = std::make_shared<acd::ManualListModel>();
};

TEST(Reminders, ArrivalsAreScheduledAheadByTheirAlarmInOneLookUpAndPostedWhenDue) {
    ReminderWorld w;
    const qint64 t = w.now;
    // An alarm of 900 is 15 minutes, so an occurrence in 3600 s is due in 2700 s.
    w.event(1, "Review", "Room 2", 900);
    w.event(2, "", "Room 2", 0);
    w.event(3, "Running", "", 900);
    w.event(4, "Over", "", 900);
    w.event(5, "Quiet", "", QVariant());
    KVMCalendarNotificationAdapter adapter(&w.centre, w.seams);
    // Attached while the list is empty, so the rows added later count as arrivals. Rows already
    // present would be read as a reset, which treats a running occurrence differently.
    adapter.setSourceModel(w.list);
    struct Case {
        const char* what;
        WANMutableCalendarInstance row;
        std::optional<qint64> at;
    };
    const std::vector<Case> cases = {
        {"in an hour, alarm 900: 45 minutes from now", remindedRow(t + 3600, t + 5400, 1), t + 2700},
        {"alarm 0: at its start", remindedRow(t + 3600, t + 5400, 2), t + 3600},
        {"begun, not ended: five seconds from now", remindedRow(t - 600, t + 1200, 3), t + 5},
        {"ended a minute ago: nothing", remindedRow(t - 3600, t - 60, 4), std::nullopt},
        {"no alarm: nothing", remindedRow(t + 3600, t + 5400, 5), std::nullopt},
        {"no event: nothing", remindedRow(t + 3600, t + 5400, 9), std::nullopt},
    };
    std::vector<acd::ACDVariant> rows;
    for (const auto& c : cases) rows.push_back(variant(c.row));
    // Attaching may have looked something up already; from here on only the batch is counted.
    w.eventCalls = 0;
    // All rows go in with one call, because the single look-up is promised per batch.
    ASSERT_TRUE(w.list->appendObjects(rows));
    EXPECT_EQ(w.eventCalls, 1) << "one look-up for the batch";
    const auto pending = w.pending();
    for (const auto& c : cases) {
        // Found by the occurrence's row id and not by its place, as the pending list is in order
        // of delivery and leaves some cases out.
        const auto it = std::find_if(pending.begin(), pending.end(), [&](const auto& p) { return p.first == c.row.rid(); });
        if (!c.at) {
            EXPECT_EQ(it, pending.end()) << c.what;
        } else {
            ASSERT_NE(it, pending.end()) << c.what;
            EXPECT_EQ(it->second, *c.at) << c.what;
        }
    }
    const auto texts = w.centre.scheduledNotifications();
    // Three of the six cases remind. In order of their moments they are the running one at 5 s,
    // the review at 2700 s and the event without a subject at 3600 s.
    ASSERT_EQ(texts.size(), 3);
    EXPECT_EQ(texts[0].title, "日程");
    // Every line starts with a line break, and an empty subject or place adds no line. This event
    // has no place, so its subject stands alone.
    EXPECT_EQ(texts[0].informativeText, "\nRunning");
    EXPECT_EQ(texts[1].informativeText, "\nReview\nRoom 2");
    EXPECT_EQ(texts[2].informativeText, "\nRoom 2") << "the place alone";
    EXPECT_EQ(texts[0].userInfo.value("type").toString(), "calendar");
    EXPECT_EQ(texts[0].userInfo.value("userID").toString(), "u-1");

    // Posted when due, once, in order.
    w.now = t + 2700;
    w.centre.deliverDue();
    ASSERT_EQ(w.posted.size(), 2u);
    EXPECT_EQ(w.posted[0].informativeText, "\nRunning");
    EXPECT_EQ(w.posted[1].informativeText, "\nReview\nRoom 2");
    // Asked again at the same time: what was posted has left the schedule and must not appear
    // twice.
    w.centre.deliverDue();
    EXPECT_EQ(w.posted.size(), 2u);
    EXPECT_EQ(w.centre.scheduledNotifications().size(), 1);
}

TEST(Reminders, ADeleteWithdrawsAMovedStartSchedulesAgainAndAResetSchedulesOnlyWhatIsAhead) {
    ReminderWorld w;
    const qint64 t = w.now;
    w.event(1, "Review", "", 900);
    const auto first = remindedRow(t + 3600, t + 5400, 1);
    const auto second = remindedRow(t + 7200, t + 9000, 1);
    const auto running = remindedRow(t - 600, t + 1200, 1);
    // Before the adapter: the list's first load is read as a reset.
    ASSERT_TRUE(w.list->appendObjects({variant(running), variant(first), variant(second)}));
    // Scheduled by someone else and without an occurrence id. The adapter must leave it alone in
    // every step below, where it shows up as id 0.
    KVMUserNotification foreign;
    foreign.deliveryDate = t + 60;
    w.centre.scheduleNotification(foreign);
    auto adapter = std::make_unique<KVMCalendarNotificationAdapter>(&w.centre, w.seams);
    adapter->setSourceModel(w.list);
    // The alarm is 900 s for both, so the starts at 3600 and 7200 give 2700 and 6300. The running
    // occurrence gets nothing here, although as a new arrival it would be reminded after 5 s.
    EXPECT_EQ(w.pending(), (QList<QPair<quint64, qint64>>{{0, t + 60}, {first.rid(), t + 2700}, {second.rid(), t + 6300}}))
        << "a reset reminds what is ahead; the running one has had its moment";

    // A change in place that keeps the start keeps the notification; a
    // moved start is reminded for its new time.
    const quint64 serial = w.centre.scheduledNotifications()[1].serial;
    WANMutableCalendarInstance renamed = first.mutableCopy();
    renamed.setNotificationId(QStringLiteral("r-1"));
    ASSERT_TRUE(w.list->updateObjects({variant(renamed)}, {makeACDIP(0, 1)}));
    EXPECT_EQ(w.centre.scheduledNotifications()[1].serial, serial);
    WANMutableCalendarInstance later = second.mutableCopy();
    later.setStartTime(t + 10800);
    later.setEndTime(t + 12600);
    // The new start is 10800 s ahead, so the reminder moves to 10800 - 900 = 9900 and the old one
    // at 6300 has to disappear.
    ASSERT_TRUE(w.list->updateObjects({variant(later)}, {makeACDIP(0, 2)}));
    EXPECT_EQ(w.pending(), (QList<QPair<quint64, qint64>>{{0, t + 60}, {first.rid(), t + 2700}, {second.rid(), t + 9900}}));

    // A delete withdraws only its own; one without an occurrence id stays.
    ASSERT_TRUE(w.list->removeObjects({makeACDIP(0, 1)}));
    EXPECT_EQ(w.pending(), (QList<QPair<quint64, qint64>>{{0, t + 60}, {second.rid(), t + 9900}}));

    // Signed out: nothing of the account reminds.
    adapter->setSourceModel(nullptr);
    EXPECT_EQ(w.pending(), (QList<QPair<quint64, qint64>>{{0, t + 60}}));
    // The list is changed after it was detached. Only the foreign notification remains, so the
    // adapter no longer listens to it.
    ASSERT_TRUE(w.list->appendObjects({variant(remindedRow(t + 3600, t + 5400, 1))}));
    EXPECT_EQ(w.pending().size(), 1) << "a detached list is not heard";
}

}  // namespace

namespace {

// Opening the chooser must not report a choice by itself, since a report would write the folder's
// colour. Only a press on a swatch does.
TEST(ColourChooser, MarksTheFoldersColourAndReportsTheSwatchPressed) {
    quenrak::test::uiApp();
    const QList<QColor> palette = mailsession::FolderColorCache::availableColors();
    ASSERT_EQ(palette.size(), 5);
    std::vector<QColor> chosen;
    calendarui::KVMChooseCalendarFolderColorViewController second(palette[1], [&](const QColor& c) { chosen.push_back(c); });
    EXPECT_EQ(second.size(), QSize(156, 44));
    EXPECT_EQ(second.selectedIndex(), 1) << "the second swatch is marked";
    quenrak::test::saveScreenshot(second.grab().toImage(), QStringLiteral("calendar-colour.png"));
    EXPECT_TRUE(chosen.empty()) << "opening chooses nothing";
    second.swatch(0)->click();
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_TRUE(calendarui::KVMChooseCalendarFolderColorViewController::isColorEqual(chosen[0], palette[0]));

    calendarui::KVMChooseCalendarFolderColorViewController other(QColor(1, 2, 3), {});
    EXPECT_EQ(other.selectedIndex(), -1) << "a colour not in the palette marks none";
    // Another colour space, the same colour within 0.0001.
    calendarui::KVMChooseCalendarFolderColorViewController converted(palette[3].toHsv(), {});
    EXPECT_EQ(converted.selectedIndex(), 3);
    QColor near = palette[2];
    // Half of the tolerance of 0.0001 still counts as equal; the further 0.001 added below is well
    // beyond it.
    near.setRedF(near.redF() + 0.00005);
    EXPECT_TRUE(calendarui::KVMChooseCalendarFolderColorViewController::isColorEqual(near, palette[2]));
    near.setRedF(near.redF() + 0.001);
    EXPECT_FALSE(calendarui::KVMChooseCalendarFolderColorViewController::isColorEqual(near, palette[2]));
    // The names count from 1 for the listener, while the swatches count from 0.
    EXPECT_EQ(second.swatch(1)->accessibleName(), kvm::localized("calendar.folder.color") + " 2");
}

// Exactly the folder's colour is marked, none when it is not in the palette,
// whichever swatch the keyboard starts on; Tab shows a ring, not the mark.
TEST(ColourChooser, TheKeyboardsSwatchIsNotMarked) {
    quenrak::test::uiApp();
    const QList<QColor> palette = mailsession::FolderColorCache::availableColors();
    // Reads the drawn picture and not the selected index, because the fault to catch is a swatch
    // that looks marked. A marked swatch shows its grey ground in the corner at (1, 1).
    const auto marked = [](calendarui::KVMChooseCalendarFolderColorViewController& chooser) {
        QList<int> out;
        const QImage shown = chooser.grab().toImage();
        for (int i = 0; i < 5; ++i) {
            const QPoint corner = chooser.swatch(i)->geometry().topLeft() + QPoint(1, 1);
            if (shown.pixelColor(corner) == QColor(238, 238, 238)) out.append(i);
        }
        return out;
    };
    struct Case {
        QColor color;
        QList<int> marked;
    };
    // The keyboard starts on swatch 0 each time, while the mark belongs on 1, nowhere and 0. The
    // focus and the mark therefore coincide only in the last case.
    for (const Case& c : {Case{palette[1], {1}}, Case{QColor(1, 2, 3), {}}, Case{palette[0], {0}}}) {
        calendarui::KVMChooseCalendarFolderColorViewController chooser(c.color, {});
        chooser.show();
        chooser.activateWindow();
        // Without an active window no swatch can hold the focus, and the checks on hasFocus()
        // would stop the test.
        QApplication::setActiveWindow(&chooser);
        chooser.swatch(0)->setFocus(Qt::PopupFocusReason);
        QApplication::processEvents();
        ASSERT_TRUE(chooser.swatch(0)->hasFocus());
        EXPECT_EQ(marked(chooser), c.marked) << c.color.name().toStdString();
        QTest::keyClick(chooser.swatch(0), Qt::Key_Tab);
        ASSERT_TRUE(chooser.swatch(1)->hasFocus());
        // Tab has moved the focus from swatch 0 to 1, and the marks must be the same as before.
        EXPECT_EQ(marked(chooser), c.marked) << "after Tab " << c.color.name().toStdString();
        const QImage ringed = chooser.grab().toImage();
        // A point at the left edge, halfway down, where the ring runs and the swatch's own colour
        // does not reach.
        const QPoint ringAt = chooser.swatch(1)->geometry().topLeft() + QPoint(2, 13);
        EXPECT_NE(ringed.pixelColor(ringAt), chooser.palette().color(QPalette::Window)) << "a ring where Tab went";
    }
}

}  // namespace
