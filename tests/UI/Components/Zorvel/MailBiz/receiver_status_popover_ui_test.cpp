// The read-status popover of a sent mail refreshes the recipients at once
// and every 5 seconds until everybody has read the mail, grows with its
// readers up to eight rows, and closes 0.4 seconds after the pointer leaves
// it unless the pointer comes back; each reader is painted as the status
// list's row.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QStandardItemModel>

#include "Infrastructure/Category/kvm_localized.h"
#include "UI/Components/Common/kvm_popover.h"
#include "UI/Components/Common/kvm_ui_clock.h"
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/receiver_status_cell.h"
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/receiver_status_popover.h"
#include "bridge/foundation/acd_item_model.h"
#include "bridge/mail/mail_class_map.h"
#include "bridge/records/wan_mail_receiver.h"
#include "mail.h"
#include "mail_receiver.h"
#include "tests/UI/ui_test_app.h"

namespace {

using kvm::ReceiverStatusController;

// Gives the controller a mail that is not null; a default WANMail() stands for having no mail at
// all.
WANMail sentMail() {
    auto row = std::make_shared<wan::MutableMail>();
    row->setItemID("sent-1");
    return WANMail(row);
}

// A timestamp of 0 stands for a reader without a known time, which the row shows as empty text.
WANMailReceiver reader(int n, int64_t timestamp = 1'700'000'000) {
    auto row = std::make_shared<wan::MutableMailReceiver>();
    row->setAlias("Reader " + std::to_string(n));
    row->setEmail("reader" + std::to_string(n) + "@x.test");
    row->setDeliverStatus(ReceiverStatusController::Read);
    row->setTimestamp(timestamp);
    return WANMailReceiver(row);
}

// The core as the popover sees it: refreshes wait for the test to answer
// them; the readers' list is a model the test fills.
struct FakeCore {
    struct Pending {
        // Becomes null by itself when the receiver is destroyed, which is how answer() and
        // failOldest() notice that nobody is left to tell.
        QPointer<QObject> receiver;
        std::function<void(double)> done;
        std::function<void()> fail;
    };
    // Oldest first. A refresh stays here until the test answers it, so a test decides what happens
    // between the question and the answer.
    std::vector<Pending> pending;
    int refreshes = 0;
    int listsMade = 0;
    std::vector<qint32> statuses;
    // The list is handed over to the caller, so this is only a watching pointer that turns null
    // once the owner deletes the model.
    QPointer<QStandardItemModel> model;
    int initialReaders = 0;

    // The functions capture this object, so the FakeCore has to outlive every controller, popover
    // and presenter made from its core.
    kvm::ReceiverStatusCore core() {
        kvm::ReceiverStatusCore c;
        c.refresh = [this](const WANMail&, QObject* receiver, std::function<void(double)> done,
                           std::function<void()> fail) {
            ++refreshes;
            pending.push_back({receiver, std::move(done), std::move(fail)});
        };
        c.receivers = [this](const WANMail&, qint32 status) -> std::unique_ptr<QAbstractItemModel> {
            ++listsMade;
            statuses.push_back(status);
            auto made = std::make_unique<QStandardItemModel>();
            // Set before the loop, because addReader() appends through this pointer.
            model = made.get();
            for (int i = 0; i < initialReaders; ++i) addReader();
            return made;
        };
        return c;
    }
    // Needs a list that was already made and is still alive. Readers are numbered from 1 and every
    // third has no time: the first gets 1'700'000'060, the second 1'700'000'120, the third 0.
    void addReader() {
        auto* item = new QStandardItem;
        const int n = model->rowCount() + 1;
        // The reader is stored in the item before the row is appended, so whoever reacts to the
        // insertion already finds it there.
        item->setData(QVariant::fromValue(reader(n, n % 3 == 0 ? 0 : 1'700'000'000 + n * 60)),
                      bridge::ACDItemModel::ObjectRole);
        model->appendRow(item);
    }
    // Answers the oldest refresh, as the bridge does: not at all to a
    // receiver that is gone.
    void answer(double progress) {
        // Taken out of the queue before it is called, since the callback may ask for another
        // refresh and so change the vector. The queue must not be empty.
        Pending p = std::move(pending.front());
        pending.erase(pending.begin());
        if (p.receiver) p.done(progress);
    }
    // The same as answer() for a refresh that failed: the oldest goes first, and a receiver that
    // is gone hears nothing.
    void failOldest() {
        Pending p = std::move(pending.front());
        pending.erase(pending.begin());
        if (p.receiver) p.fail();
    }
};

class FakeStatusView final : public kvm::ReceiverStatusView {
public:
    void showLoading(bool on) override { loading.push_back(on); }
    void showReaders(QAbstractItemModel* m) override { model = m; }
    void setTitle(const QString& t) override { title = t; }
    // The fixed 40 is the first term of the heights expected below; the rest comes from the rows.
    double headerHeight() const override { return 40; }
    void closePresentation() override { ++closes; }
    // Keeps the whole history, so a test can tell that loading was switched on once and then off,
    // not just how it ended.
    std::vector<bool> loading;
    QAbstractItemModel* model = nullptr;
    QString title;
    int closes = 0;
};

// The controllers are locals of the test bodies, so they are gone before the core and the view
// here that they refer to.
class ReceiverStatusTest : public ::testing::Test, public quenrak::test::UiAppFirst {
protected:
    void SetUp() override {
        bridge::mail::loadMailClassMap();
        // Has to be in place before a controller starts its timers; from then on time moves only
        // when a test advances this clock, and nothing really waits five seconds.
        kvm::setUiClock(clock_);
    }
    // Takes the manual clock out again, so that a later test does not inherit one that nobody
    // advances.
    void TearDown() override { kvm::setUiClock(nullptr); }
    // Builds the expected text from the localized format, so the checks do not depend on the
    // interface's language.
    QString titleFor(int count) const {
        return kvm::localized(QStringLiteral("mail.receiverlist.title_format")).arg(count);
    }

    std::shared_ptr<kvm::ManualUiClock> clock_ = std::make_shared<kvm::ManualUiClock>();
    FakeCore core_;
    FakeStatusView view_;
};

TEST_F(ReceiverStatusTest, WithoutAMailNothingIsShownOrAsked) {
    ReceiverStatusController controller(WANMail(), view_, core_.core());
    controller.viewDidLoad();
    // Twelve polling intervals go by, so a timer started in spite of the null mail would show up
    // as a refresh.
    clock_->advance(60'000);
    EXPECT_EQ(core_.refreshes, 0);
    EXPECT_EQ(core_.listsMade, 0);
    EXPECT_TRUE(view_.loading.empty());
}

TEST_F(ReceiverStatusTest, LoadsThenListsTheReadersOnly) {
    core_.initialReaders = 2;
    ReceiverStatusController controller(sentMail(), view_, core_.core());
    controller.viewDidLoad();
    EXPECT_EQ(view_.loading, std::vector<bool>({true}));
    EXPECT_EQ(core_.refreshes, 1);
    // Minus one means that no progress has been reported yet, which keeps it apart from 0, an
    // answer saying nobody has read the mail.
    EXPECT_EQ(controller.readProgress(), -1.0);
    core_.answer(0.5);
    EXPECT_EQ(view_.loading, std::vector<bool>({true, false}));
    EXPECT_EQ(core_.statuses, std::vector<qint32>({4}));
    EXPECT_EQ(view_.model, controller.readersModel());
    EXPECT_EQ(controller.readProgress(), 0.5);
    // The title lands in a later turn.
    EXPECT_TRUE(view_.title.isEmpty());
    // Advancing by zero runs the work that is already due without letting any time pass.
    clock_->advance(0);
    EXPECT_EQ(view_.title, titleFor(2));
    // The list follows the rows the refreshes write.
    core_.addReader();
    clock_->advance(0);
    EXPECT_EQ(view_.title, titleFor(3));
}

// The rows' share is 32 a row plus 2: four readers give 4 * 32 + 2 = 130 and eight give 8 * 32 + 2
// = 258. Twelve are held at the eight rows' height, and three ask for no change at all.
TEST_F(ReceiverStatusTest, GrowsFromFourReadersUpToEightRows) {
    const struct {
        int readers;
        std::vector<double> heights;
    } cases[] = {
        {3, {}},
        {4, {40 + 130}},
        {8, {40 + 258}},
        {12, {40 + 258}},
    };
    for (const auto& c : cases) {
        // A new core and view for every case, so that heights, titles and unanswered refreshes do
        // not carry over.
        FakeCore core;
        core.initialReaders = c.readers;
        FakeStatusView view;
        ReceiverStatusController controller(sentMail(), view, core.core());
        std::vector<double> heights;
        // Connected before the first answer, because the height is asked for as soon as the list
        // is set up.
        controller.requiredHeightChangedCallback = [&](double h) { heights.push_back(h); };
        controller.viewDidLoad();
        core.answer(0.2);
        clock_->advance(0);
        EXPECT_EQ(heights, c.heights) << c.readers;
        EXPECT_EQ(view.title, titleFor(c.readers)) << c.readers;
        // The same count again asks nothing more.
        controller.updateHeader();
        EXPECT_EQ(heights, c.heights) << c.readers;
        // The count is the true number of readers even where the height stops growing: 12 in the
        // last case.
        EXPECT_EQ(controller.readCount(), quint64(c.readers));
    }
}

TEST_F(ReceiverStatusTest, ANewReaderPastThreeAsksForMoreHeight) {
    core_.initialReaders = 3;
    ReceiverStatusController controller(sentMail(), view_, core_.core());
    std::vector<double> heights;
    controller.requiredHeightChangedCallback = [&](double h) { heights.push_back(h); };
    controller.viewDidLoad();
    core_.answer(0.2);
    EXPECT_TRUE(heights.empty());
    core_.addReader();
    core_.addReader();
    // No clock step is needed here: unlike the title, the height is asked for during the insertion
    // itself. The fourth reader gives 4 * 32 + 2 = 130 and the fifth 5 * 32 + 2 = 162, each on top
    // of the header's 40.
    EXPECT_EQ(heights, std::vector<double>({40 + 130, 40 + 162}));
}

TEST_F(ReceiverStatusTest, PollsEveryFiveSecondsUntilEverybodyHasRead) {
    ReceiverStatusController controller(sentMail(), view_, core_.core());
    controller.viewDidLoad();
    core_.answer(0.25);
    // One millisecond short of the interval, then the last one: together the two steps pin the
    // wait to exactly 5000.
    clock_->advance(4'999);
    EXPECT_EQ(core_.refreshes, 1);
    clock_->advance(1);
    EXPECT_EQ(core_.refreshes, 2);
    // A failed refresh is retried after the same wait; the progress stays.
    core_.failOldest();
    EXPECT_EQ(controller.readProgress(), 0.25);
    clock_->advance(5'000);
    EXPECT_EQ(core_.refreshes, 3);
    core_.answer(1.0);
    clock_->advance(60'000);
    EXPECT_EQ(core_.refreshes, 3);
    // Stronger than the unchanged count: no timer is left at all once the progress has reached
    // 1.0.
    EXPECT_EQ(clock_->pending(), 0u);
    // The list was set up once; the polls only refresh its rows.
    EXPECT_EQ(core_.listsMade, 1);
}

// The first answer can already end the polling; it does not take a repeated refresh to notice that
// everybody has read the mail.
TEST_F(ReceiverStatusTest, AMailReadByEverybodyAtFirstIsNotRefreshedAgain) {
    ReceiverStatusController controller(sentMail(), view_, core_.core());
    controller.viewDidLoad();
    core_.answer(1.0);
    clock_->advance(30'000);
    EXPECT_EQ(core_.refreshes, 1);
}

TEST_F(ReceiverStatusTest, AFailedFirstRefreshStillListsAndPolls) {
    core_.initialReaders = 1;
    ReceiverStatusController controller(sentMail(), view_, core_.core());
    controller.viewDidLoad();
    // A failure ends the loading state just as an answer does, and the list is still set up. Only
    // the progress stays at -1, as no value ever arrived.
    core_.failOldest();
    EXPECT_EQ(view_.loading, std::vector<bool>({true, false}));
    EXPECT_NE(view_.model, nullptr);
    EXPECT_EQ(controller.readProgress(), -1.0);
    clock_->advance(5'000);
    EXPECT_EQ(core_.refreshes, 2);
}

TEST_F(ReceiverStatusTest, PollingEndsWithTheController) {
    // Held by pointer so that it can be destroyed in the middle of the test, with a refresh still
    // unanswered.
    auto controller = std::make_unique<ReceiverStatusController>(sentMail(), view_, core_.core());
    controller->viewDidLoad();
    core_.answer(0.5);
    clock_->advance(5'000);
    ASSERT_EQ(core_.refreshes, 2);
    controller.reset();
    // The receiver's pointer is null by now, so done is not called; the entry is just dropped from
    // the queue.
    core_.answer(0.6);  // a late answer reaches nobody
    clock_->advance(60'000);
    EXPECT_EQ(core_.refreshes, 2);
}

TEST_F(ReceiverStatusTest, ClosesShortlyAfterThePointerLeavesUnlessItComesBack) {
    ReceiverStatusController controller(sentMail(), view_, core_.core());
    int willClose = 0;
    controller.willCloseCallback = [&] { ++willClose; };

    controller.tryToClosePopOver();
    clock_->advance(300);
    // Comes 300 ms into the 400 ms wait, so the close is still pending and can be called off. The
    // second that follows would have been ample for it to fire.
    controller.cancelCloseTimer();
    clock_->advance(1'000);
    EXPECT_EQ(view_.closes, 0);

    // A second leave starts the wait again.
    controller.tryToClosePopOver();
    clock_->advance(300);
    controller.tryToClosePopOver();
    // This is 699 ms after the first leave but 399 after the second. Had the first wait not been
    // replaced, the popover would have closed at 400.
    clock_->advance(399);
    EXPECT_EQ(view_.closes, 0);
    clock_->advance(1);
    EXPECT_EQ(view_.closes, 1);
    EXPECT_EQ(willClose, 1);
    // The close happens once: the timer does not repeat.
    clock_->advance(1'000);
    EXPECT_EQ(view_.closes, 1);
}

// ---- the widget and its presenters

class ReceiverStatusWidgetTest : public ReceiverStatusTest {};

TEST_F(ReceiverStatusWidgetTest, ListsTheReadersWithTheirTimes) {
    core_.initialReaders = 5;
    WANMailReceiverStatusViewController popover(sentMail(), core_.core());
    popover.viewDidLoad();
    // Asked relative to the popover, which has not been shown yet; plain isVisible() would be
    // false for both children.
    EXPECT_TRUE(popover.loadingView()->isVisibleTo(&popover));
    EXPECT_FALSE(popover.readReceiversTableView()->isVisibleTo(&popover));
    core_.answer(0.5);
    clock_->advance(0);
    EXPECT_FALSE(popover.loadingView()->isVisibleTo(&popover));
    EXPECT_EQ(popover.titleLabel()->text(), titleFor(5));
    EXPECT_EQ(popover.readReceiversTableView()->model(), popover.controller().readersModel());

    // Header, five rows and the 2 extra pixels: 40 + 160 + 2 = 202, the height the controller
    // would ask for with five readers.
    popover.resize(WANMailReceiverStatusViewController::kWidth, 40 + 5 * 32 + 2);
    popover.show();
    // Lets the pending show and layout events through, so that the row geometry read below is the
    // laid out one.
    QCoreApplication::processEvents();
    QListView* table = popover.readReceiversTableView();
    EXPECT_EQ(table->visualRect(table->model()->index(0, 0)).height(), 32);
    EXPECT_EQ(WANReceiverStatusCellDelegate::backgroundForRow(0), QColor(247, 247, 247));
    EXPECT_EQ(WANReceiverStatusCellDelegate::backgroundForRow(1), QColor(Qt::white));
    EXPECT_TRUE(WANReceiverStatusCellDelegate::timeText(0).isEmpty());
    EXPECT_FALSE(WANReceiverStatusCellDelegate::timeText(1'700'000'000).isEmpty());
    // Every row fits without scrolling.
    EXPECT_GE(table->viewport()->height(), 5 * 32);
    quenrak::test::saveScreenshot(popover.grab().toImage(), QStringLiteral("receiver-status.png"));
}

TEST_F(ReceiverStatusWidgetTest, EachReaderPaintsAsTheStatusListsRow) {
    // The popover's rows are the status list's row: the same pixels as the
    // row's painted form over the row's background.
    QStandardItemModel model;
    // One reader with a time and one without, so the empty time text is compared as well; the two
    // rows also have different backgrounds.
    const WANMailReceiver readers[] = {reader(1), reader(2, 0)};
    for (const WANMailReceiver& one : readers) {
        auto* item = new QStandardItem;
        item->setData(QVariant::fromValue(one), bridge::ACDItemModel::ObjectRole);
        model.appendRow(item);
    }
    WANReceiverStatusCellDelegate delegate;
    for (int row = 0; row < model.rowCount(); ++row) {
        SCOPED_TRACE(row);
        const QRect rect(0, 0, WANMailReceiverStatusViewController::kWidth, ReceiverStatusController::kRowHeight);
        QImage painted(rect.size(), QImage::Format_ARGB32);
        // Starts transparent, so the delegate has to fill the background itself. The expected
        // image starts from that background, and a delegate that left it out would differ.
        painted.fill(Qt::transparent);
        {
            QPainter painter(&painted);
            QStyleOptionViewItem option;
            option.rect = rect;
            delegate.paint(&painter, option, model.index(row, 0));
        }
        QImage expected(rect.size(), QImage::Format_ARGB32);
        expected.fill(WANReceiverStatusCellDelegate::backgroundForRow(row));
        {
            // The inner scope ends the painter before the images are compared, so the drawing is
            // complete by then.
            QPainter painter(&expected);
            kvm::paintReceiverStatusRow(painter, rect, readers[row].alias(),
                                        WANReceiverStatusCellDelegate::timeText(readers[row].timestamp()));
        }
        EXPECT_EQ(painted, expected);
    }
}

TEST_F(ReceiverStatusWidgetTest, HoverOpensOnePopoverThatClosesAfterThePointerLeaves) {
    core_.initialReaders = 6;
    QWidget row;
    row.resize(300, 80);
    row.show();
    kvm::ReceiverStatusHoverPresenter presenter(core_.core());
    presenter.hover(sentMail(), &row, QRect(250, 10, 16, 16), true);
    // A watching pointer, so the test can later tell a deleted popover from one that was merely
    // closed.
    QPointer<WANMailReceiverStatusViewController> open = presenter.popover();
    ASSERT_TRUE(open);
    EXPECT_TRUE(kvm::popover::isPopoverShowing(open));
    core_.answer(0.5);
    clock_->advance(0);
    // Six readers: the popover grew to show them all.
    EXPECT_EQ(open->height(), 40 + 6 * 32 + 2);

    // Entering again opens nothing new; leaving and coming back keeps it.
    presenter.hover(sentMail(), &row, QRect(250, 10, 16, 16), true);
    EXPECT_EQ(presenter.popover(), open.data());
    // Still one refresh, so no second controller was created behind the popover already open.
    EXPECT_EQ(core_.refreshes, 1);
    presenter.hover(sentMail(), &row, QRect(250, 10, 16, 16), false);
    clock_->advance(200);
    // Back after 200 of the 400 ms, which cancels the close; the following second shows that it
    // was cancelled and not just postponed.
    presenter.hover(sentMail(), &row, QRect(250, 10, 16, 16), true);
    clock_->advance(1'000);
    EXPECT_TRUE(kvm::popover::isPopoverShowing(open));

    presenter.hover(sentMail(), &row, QRect(250, 10, 16, 16), false);
    clock_->advance(400);
    // The presenter forgets the popover as soon as it closes, before the object itself has been
    // deleted.
    EXPECT_EQ(presenter.popover(), nullptr);
    // No event loop runs in the test, so deferred deletions have to be delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Gone with its presentation, and with it its polling.
    EXPECT_FALSE(open);
    // The last progress was 0.5, so a surviving controller would have polled again within this
    // minute.
    clock_->advance(60'000);
    EXPECT_EQ(core_.refreshes, 1);

    // The next enter opens a new one.
    presenter.hover(sentMail(), &row, QRect(250, 10, 16, 16), true);
    EXPECT_NE(presenter.popover(), nullptr);
    // The new popover has its own controller, which asks at once instead of reusing the earlier
    // answer.
    EXPECT_EQ(core_.refreshes, 2);
}

TEST_F(ReceiverStatusWidgetTest, APopoverClosedFromElsewhereIsReplacedOnTheNextEnter) {
    QWidget row;
    row.resize(300, 80);
    row.show();
    kvm::ReceiverStatusHoverPresenter presenter(core_.core());
    presenter.hover(sentMail(), &row, QRect(250, 10, 16, 16), true);
    QPointer<WANMailReceiverStatusViewController> first = presenter.popover();
    ASSERT_TRUE(first);
    // A click outside closes the popup without the controller knowing.
    kvm::popover::close(first);
    // Delivers the deferred deletion, so the presenter meets the next enter with its earlier
    // popover really gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    presenter.hover(sentMail(), &row, QRect(250, 10, 16, 16), true);
    ASSERT_NE(presenter.popover(), nullptr);
    EXPECT_TRUE(kvm::popover::isPopoverShowing(presenter.popover()));
    // One refresh for each popover. The first was never answered, and that does not keep the
    // replacement from asking.
    EXPECT_EQ(core_.refreshes, 2);
}

TEST_F(ReceiverStatusWidgetTest, TheListActionShowsItInAWindowThatTakesItAlong) {
    QPointer<WANMailReceiverStatusViewController> shown = kvm::showReceiverStatusWindow(sentMail(), core_.core());
    ASSERT_TRUE(shown);
    EXPECT_TRUE(kvm::popover::isPopoverShowing(shown));
    EXPECT_EQ(core_.refreshes, 1);
    kvm::popover::close(shown);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(shown);
    // Without a mail there is nothing to show: no window is made and the caller gets null, which
    // it has to allow for.
    EXPECT_EQ(kvm::showReceiverStatusWindow(WANMail(), core_.core()), nullptr);
}

}  // namespace
