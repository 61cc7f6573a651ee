// The mail cell in a window: its body painted in the reader's view, the
// view grown to the page's content (the column scrolls, the page never
// does) and the cell's height reported to its row.
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/conversation_detail_cell.h"
#include "UI/Components/Common/kvm_main_notify_view.h"

#include <gtest/gtest.h>

#include <QWebEngineScript>

#include <QWebEnginePage>

#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QTest>
#include <QWebEngineView>

#include "account.h"
#include "attendee.h"
#include "bridge/mail/mail_class_map.h"
#include "mail.h"
#include "tests/UI/Components/Zorvel/MailBiz/reader_fixtures.h"
#include "tests/UI/Components/Zorvel/web_test_app.h"
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/kvm_floating_detail_header_view.h"
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/kvm_mail_reader_view.h"
#include "UI/Mail/Session/sent_mail_read_progress_monitor.h"

namespace mail_cell_view_ui_test {

const QString kAccount = QStringLiteral("demo@quenrak.test");

WANMail mailOf(const std::string& itemId) {
    auto sender = std::make_shared<wan::MutableAttendee>();
    sender->setName("Ann");
    sender->setEmail("ann@x.test");
    auto to = std::make_shared<wan::MutableAttendee>();
    to->setName("Bob");
    to->setEmail("bob@x.test");
    auto row = std::make_shared<wan::MutableMail>();
    row->setItemID(itemId);
    row->setSubject("Quarterly plan");
    row->setSender(sender);
    row->setToRecipients({to});
    return WANMail(row);
}

QString paragraphs(int count) {
    QString html;
    for (int i = 0; i < count; ++i) html += QStringLiteral("<p>Line %1 of the plan</p>").arg(i);
    return html;
}

class MailCellViewTest : public ::testing::Test, public quenrak::test::WebAppFirst {
protected:
    MailCellViewTest() {
        bridge::mail::loadMailClassMap();
        kvm::MailDetailSources s;
        s.firstAccount = [] { return readertest::accountWithEmail(kAccount); };
        s.runInBackground = [](std::function<void()>) {};
        kvm::setMailDetailSources(s);
        source = std::make_shared<readertest::FakeMailSource>();
        zorvel::readerSchemeHandler().setMailSource(source);
    }
    ~MailCellViewTest() override {
        zorvel::readerSchemeHandler().setMailSource(nullptr);
        kvm::setMailDetailSources({});
    }

    // Binds the cell and waits for its body and its height report.
    bool show(kvm::KVMMailComplexCellView& cell, const std::string& itemId) {
        cell.controller().heightReported = [this](uint32_t row, double height) { reports.emplace_back(row, height); };
        cell.resize(640, 200);
        cell.show();
        cell.setupWithViewModel(kvm::MailDetailViewModel::viewModelWithMail(mailOf(itemId)), 3, 640, 1);
        return QTest::qWaitFor([&] { return cell.controller().isInitialed() && !cell.controller().isLoading(); },
                               15000);
    }

    // The room the notice takes in the reader: it wraps at the reader's width.
    static int noticeRoom(zorvel::KVMMailReaderView& reader) {
        return reader.remoteNotice().heightForWidth(reader.width());
    }

    std::shared_ptr<readertest::FakeMailSource> source;
    std::vector<std::pair<uint32_t, double>> reports;
};

TEST_F(MailCellViewTest, TheBodyViewGrowsToItsPageAndTheCellReportsItsHeight) {
    struct Case {
        const char* name;
        int lines;
        double atLeast, atMost;
    };
    const Case cases[] = {{"a short body", 1, 16, 120}, {"a long body", 40, 600, 4000}};
    int mail = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reports.clear();
        const std::string id = "m" + std::to_string(++mail);
        source->put(QString::fromStdString(id),
                    {.bodyHtml = paragraphs(c.lines), .inlineSources = {}, .forwardedBody = {}, .forwardHeader = {}});
        kvm::KVMMailComplexCellView cell;
        ASSERT_TRUE(show(cell, id));
        // On a loaded machine the page-load wait can run out first and give
        // the template's height; the body's own report follows.
        EXPECT_TRUE(QTest::qWaitFor([&] { return cell.controller().messageBodyHeight() >= c.atLeast; }, 10000));
        const double body = cell.controller().messageBodyHeight();
        EXPECT_GE(body, c.atLeast);
        EXPECT_LE(body, c.atMost);
        EXPECT_EQ(cell.readerView()->webView().height(), static_cast<int>(body));
        // The cell's layout gives the body view all of it.
        EXPECT_TRUE(QTest::qWaitFor([&] { return cell.readerView()->height() == static_cast<int>(body); }, 2000));
        ASSERT_FALSE(reports.empty());
        EXPECT_EQ(reports.back().first, 3u);
        EXPECT_EQ(reports.back().second, cell.controller().cellHeight());
        EXPECT_GT(cell.controller().cellHeight(), body);
        ASSERT_EQ(cell.recipientTokenField()->objectValue().size(), 1);
        EXPECT_EQ(cell.recipientTokenField()->objectValue()[0].value<WANAttendee>().name(), QStringLiteral("Bob"));
    }
}

// A text selection made in the body is told to the table as the page's
// rectangle of it; a selection gone tells nothing.
TEST_F(MailCellViewTest, ASelectionInTheBodyIsToldWithItsArea) {
    source->put("sel", {.bodyHtml = paragraphs(6), .inlineSources = {}, .forwardedBody = {}, .forwardHeader = {}});
    kvm::KVMMailComplexCellView cell;
    std::vector<QRectF> told;
    cell.setSelectionAreaCallback([&](const QRectF& area) { told.push_back(area); });
    ASSERT_TRUE(show(cell, "sel"));
    QWebEnginePage& page = cell.readerView()->page();
    // As a user's drag does, the selection is made in the focused page.
    cell.activateWindow();
    cell.readerView()->webView().setFocus();
    QTest::qWait(100);
    page.runJavaScript(QStringLiteral("window.getSelection().selectAllChildren(document.getElementById('mailBody'))"),
                       QWebEngineScript::ApplicationWorld);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !told.empty(); }, 5000));
    EXPECT_GT(told.back().height(), 40);
    EXPECT_GT(told.back().width(), 0);
    const size_t before = told.size();
    page.runJavaScript(QStringLiteral("window.getSelection().removeAllRanges()"), QWebEngineScript::ApplicationWorld);
    QTest::qWait(300);
    EXPECT_EQ(told.size(), before);

    using Cell = kvm::KVMMailComplexCellView;
    EXPECT_EQ(Cell::rectFromString(QStringLiteral("{{1.5, 20}, {300, 42.25}}")), QRectF(1.5, 20, 300, 42.25));
    EXPECT_EQ(Cell::rectFromString(QStringLiteral("{{0, -8}, {0, 0}}")), QRectF(0, -8, 0, 0));
    EXPECT_FALSE(Cell::rectFromString(QString()));
    EXPECT_FALSE(Cell::rectFromString(QStringLiteral("{{1, 2}, {3}}")));
}

// The boxed card of mode 0 has a grey border, the flat one of mode 1 none;
// a cell reset and bound again switches between them both ways; a selected
// card has no border.
TEST_F(MailCellViewTest, TheCardIsBoxedOrFlatByItsViewMode) {
    kvm::KVMMailComplexCellView cell;
    cell.resize(640, 300);
    cell.show();
    QCoreApplication::processEvents();
    // Just inside the card's left edge, halfway down: the border's pixel
    // when boxed (the card starts 8 points in), the card's white when flat.
    auto edge = [&] { return cell.grab().toImage().pixelColor(8, 150); };
    const QColor grey(221, 221, 221);
    EXPECT_EQ(edge(), grey);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        cell.applyViewMode(1);
        QCoreApplication::processEvents();
        EXPECT_EQ(edge(), QColor(Qt::white));
        cell.applyViewMode(0);
        QCoreApplication::processEvents();
        EXPECT_EQ(edge(), grey);
    }
    // Selected, the boxed card loses its border; deselected or reset, it
    // has it again.
    cell.didSelected();
    QCoreApplication::processEvents();
    EXPECT_EQ(edge(), QColor(Qt::white));
    cell.didDeselected();
    QCoreApplication::processEvents();
    EXPECT_EQ(edge(), grey);
    cell.didSelected();
    cell.prepareForReuse();
    cell.applyViewMode(0);
    QCoreApplication::processEvents();
    EXPECT_EQ(edge(), grey);
}

// The "to" and "cc" titles are text style 10 (12 px, grey 153). A sent
// mail of the user's shows the read marker: the chart with its eye, which
// moves the show-more button 40 points in (8 to 48) and takes the shared
// monitor's progress of the sent copy when it is told of a change.
TEST_F(MailCellViewTest, TheRecipientTitlesAndTheReadMarkerHaveTheirLook) {
    kvm::MailDetailSources sources;
    sources.firstAccount = [] { return readertest::accountWithEmail(kAccount); };
    sources.runInBackground = [](std::function<void()>) {};
    bool mine = false;
    sources.includesUserEmail = [&mine](const QString&) { return mine; };
    sources.folderRid = [](qint32) { return qint64{-1}; };
    kvm::setMailDetailSources(sources);
    kvm::KVMMailComplexCellView cell;
    cell.resize(640, 200);
    cell.show();
    for (QLabel* title : {cell.recipientTitleLabel(), cell.ccRecipientTitleLabel()}) {
        EXPECT_EQ(title->font().pixelSize(), 12);
        EXPECT_EQ(title->palette().color(QPalette::WindowText), QColor(153, 153, 153));
    }
    const auto buttonEnd = [&] {
        QCoreApplication::processEvents();
        for (QLayout* layout : cell.findChildren<QLayout*>()) layout->activate();
        QWidget* button = cell.showMoreRecipientButton();
        return button->mapTo(&cell, QPoint(button->width(), 0)).x();
    };

    cell.setupWithViewModel(kvm::MailDetailViewModel::viewModelWithMail(mailOf("2_0:received")), 0, 640, 1);
    ASSERT_FALSE(cell.progressChartView()->isVisibleTo(&cell));
    const int without = buttonEnd();
    mine = true;
    cell.setupWithViewModel(kvm::MailDetailViewModel::viewModelWithMail(mailOf("2_0:sent-by-me")), 0, 640, 1);
    ASSERT_TRUE(cell.progressChartView()->isVisibleTo(&cell));
    EXPECT_EQ(without - buttonEnd(), 40);

    kvm::SentMailReadProgressMonitor::shared().cacheProgress(0.5, QStringLiteral("1_0:sent-by-me0"));
    cell.mailIDProgressUpdated(QStringLiteral("1_0:sent-by-me0"), 0.5);
    EXPECT_EQ(cell.progressChartView()->progress(), 0.5);
    kvm::SentMailReadProgressMonitor::shared().cacheProgress(0, QStringLiteral("1_0:sent-by-me0"));
}

TEST_F(MailCellViewTest, TheBodyIsPaintedInTheCell) {
    source->put("m9", {.bodyHtml = QStringLiteral("<p><img src=\"data:image/png;base64,%1\" width=\"80\" height=\"80\"></p>")
                                       .arg(QString::fromLatin1(readertest::solidImage(QColor(40, 180, 60)).toBase64())),
                       .inlineSources = {}, .forwardedBody = {}, .forwardHeader = {}});
    kvm::KVMMailComplexCellView cell;
    ASSERT_TRUE(show(cell, "m9"));
    bool painted = QTest::qWaitFor(
        [&] {
            // As the column does, the row follows the height the cell last
            // reported: on a loaded machine the template's height can come
            // first, and the body's own a while later.
            cell.setFixedHeight(static_cast<int>(cell.controller().cellHeight()));
            return readertest::pixelsOf(cell.grab().toImage(), QColor(40, 180, 60)) >= 80 * 80 * 9 / 10;
        },
        10000);
    EXPECT_TRUE(painted);
}

TEST_F(MailCellViewTest, TheRemoteNoticeTakesItsRoomAndGivesItBackOnceAllowed) {
    source->put("m11", {.bodyHtml = paragraphs(3) + QStringLiteral("<p><img src=\"http://remote.invalid/banner.png\"></p>"),
                       .inlineSources = {}, .forwardedBody = {}, .forwardHeader = {}});
    kvm::KVMMailComplexCellView cell;
    ASSERT_TRUE(show(cell, "m11")) << cell.controller().isInitialed() << cell.controller().isLoading()
                                   << cell.controller().messageBodyHeight();
    zorvel::KVMMailReaderView& reader = *cell.readerView();
    ASSERT_TRUE(QTest::qWaitFor([&] { return reader.remoteNotice().isVisibleTo(&reader); }, 5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return reader.webView().height() < reader.height(); }, 5000));
    const double withNotice = cell.controller().messageBodyHeight();
    const int notice = noticeRoom(reader);
    ASSERT_GT(notice, 0);
    EXPECT_EQ(reader.webView().height(), withNotice - notice);

    reader.allowButton().click();
    EXPECT_FALSE(reader.remoteNotice().isVisibleTo(&reader));
    EXPECT_EQ(cell.controller().messageBodyHeight(), withNotice - notice);
    EXPECT_EQ(reports.back().second, cell.controller().cellHeight());
}

// In a narrow reading pane the notice wraps and the cell counts its lines:
// nothing of its text is cut off.
TEST_F(MailCellViewTest, ANarrowPaneWrapsTheNoticeAndCountsItsLines) {
    source->put("m14", {.bodyHtml = paragraphs(3) + QStringLiteral("<p><img src=\"http://remote.invalid/banner.png\"></p>"),
                       .inlineSources = {}, .forwardedBody = {}, .forwardHeader = {}});
    kvm::KVMMailComplexCellView cell;
    cell.controller().heightReported = [this](uint32_t row, double height) { reports.emplace_back(row, height); };
    cell.resize(300, 200);
    cell.show();
    cell.setupWithViewModel(kvm::MailDetailViewModel::viewModelWithMail(mailOf("m14")), 3, 300, 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return cell.controller().isInitialed() && !cell.controller().isLoading(); },
                                15000));
    zorvel::KVMMailReaderView& reader = *cell.readerView();
    ASSERT_TRUE(QTest::qWaitFor([&] { return reader.remoteNotice().isVisibleTo(&reader); }, 5000));
    cell.setFixedHeight(static_cast<int>(cell.controller().cellHeight()));
    QCoreApplication::processEvents();
    auto* text = reader.remoteNotice().findChild<QLabel*>();
    ASSERT_NE(text, nullptr);
    EXPECT_GT(text->heightForWidth(text->width()), text->fontMetrics().height() * 3 / 2);  // two lines or more
    EXPECT_GE(text->height(), text->heightForWidth(text->width()));
    EXPECT_EQ(reader.webView().height(), cell.controller().messageBodyHeight() - noticeRoom(reader));
}

TEST_F(MailCellViewTest, ANoticeShownAfterTheHeightWasToldAddsItsRoomOnce) {
    source->put("m13", {.bodyHtml = paragraphs(3), .inlineSources = {}, .forwardedBody = {}, .forwardHeader = {}});
    kvm::KVMMailComplexCellView cell;
    ASSERT_TRUE(show(cell, "m13"));
    zorvel::KVMMailReaderView& reader = *cell.readerView();
    ASSERT_FALSE(reader.remoteNotice().isVisibleTo(&reader));
    const double body = cell.controller().messageBodyHeight();
    const int page = reader.webView().height();
    reader.remoteNotice().show();
    const int notice = noticeRoom(reader);
    ASSERT_GT(notice, 0);
    EXPECT_EQ(cell.controller().messageBodyHeight(), body + notice);
    EXPECT_EQ(reader.webView().height(), page);
    EXPECT_EQ(reports.back().second, cell.controller().cellHeight());
    // Shown again (its column shown, say), it is not counted twice.
    reader.remoteNotice().hide();
    reader.remoteNotice().show();
    EXPECT_EQ(cell.controller().messageBodyHeight(), body + notice);
    EXPECT_EQ(reader.webView().height(), page);
}

TEST_F(MailCellViewTest, ARowShorterThanTheCardCutsTheBodyNotTheHeader) {
    source->put("m12", {.bodyHtml = paragraphs(3), .inlineSources = {}, .forwardedBody = {}, .forwardHeader = {}});
    kvm::KVMMailComplexCellView cell;
    ASSERT_TRUE(show(cell, "m12"));
    cell.setFixedHeight(static_cast<int>(cell.controller().cellHeight()));
    QCoreApplication::processEvents();
    const QPoint top = cell.headerView()->mapTo(&cell, QPoint(0, 0));
    ASSERT_EQ(cell.headerView()->height(), KVMFloatingDetailHeaderView::kHeight);
    // The row's height before any report, and one that misses a notice.
    for (const int height : {120, static_cast<int>(cell.controller().cellHeight()) - 36, 40}) {
        SCOPED_TRACE(height);
        cell.setFixedHeight(height);
        QCoreApplication::processEvents();
        EXPECT_EQ(cell.headerView()->height(), KVMFloatingDetailHeaderView::kHeight);
        EXPECT_EQ(cell.headerView()->mapTo(&cell, QPoint(0, 0)), top);
        // The recipient line stays under the header (its time), never over it.
        const QRect header(cell.headerView()->mapTo(&cell, QPoint(0, 0)), cell.headerView()->size());
        for (QWidget* part : {static_cast<QWidget*>(cell.recipientTitleLabel()),
                              static_cast<QWidget*>(cell.recipientTokenField())}) {
            if (!part->isVisibleTo(&cell) || part->height() == 0) continue;
            const QRect shown(part->mapTo(&cell, QPoint(0, 0)), part->size());
            EXPECT_GE(shown.top(), header.bottom() + 1) << part->objectName().toStdString();
        }
    }
}

TEST_F(MailCellViewTest, WhileTheBodyLoadsTheRowHoldsTheRecipientLineTheLoadingTextAndANotice) {
    source->put("m14", {.bodyHtml = paragraphs(3), .inlineSources = {}, .forwardedBody = {}, .forwardHeader = {}});
    // The spinner's delay runs when the test says; no event is handled, so
    // the body stays loading throughout.
    std::vector<std::function<void()>> timers;
    kvm::KVMMailComplexCellView cell(nullptr, [&](int, std::function<void()> work) { timers.push_back(work); });
    cell.controller().heightReported = [this](uint32_t row, double height) { reports.emplace_back(row, height); };
    cell.resize(640, 200);
    cell.show();
    cell.setupWithViewModel(kvm::MailDetailViewModel::viewModelWithMail(mailOf("m14")), 3, 640, 1);
    ASSERT_TRUE(cell.controller().isLoading());
    // A quick body never shows the loading text: it waits half a second.
    EXPECT_TRUE(cell.readerView()->webView().isHidden());
    EXPECT_FALSE(cell.loadingLabel()->isVisible());
    EXPECT_FALSE(cell.loadingSpinner()->isVisible());
    for (auto& work : timers) work();  // "Loading…" shows, with its spinner
    EXPECT_TRUE(cell.loadingLabel()->isVisible());
    EXPECT_TRUE(cell.loadingSpinner()->isVisible());
    EXPECT_TRUE(cell.loadingSpinner()->isAnimating());
    zorvel::KVMMailReaderView& reader = *cell.readerView();
    reader.remoteNotice().show();
    ASSERT_TRUE(cell.controller().isLoading());
    ASSERT_FALSE(cell.loadingLabel()->text().isEmpty());
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.back(), std::make_pair(3u, cell.controller().cellHeight()));

    // The row as the column sizes it from the report.
    cell.setFixedHeight(static_cast<int>(reports.back().second));
    MTTokenField& to = *cell.recipientTokenField();
    EXPECT_GE(to.height(), to.sizeHint().height());
    EXPECT_GE(cell.loadingLabel()->height(), cell.loadingLabel()->sizeHint().height());
    // The page's view is hidden until the body comes: the notice is all of
    // the reader the row shows.
    EXPECT_TRUE(reader.webView().isHidden());
    EXPECT_EQ(reader.height(), noticeRoom(reader));
}

// A cell deleted at any point of its body's load takes all its widgets with
// it, and nothing it started (the page's answers, the spinner's delay)
// reports a height for its row afterwards.
TEST_F(MailCellViewTest, ACellGoneWhileItsBodyLoadsLeavesNothingBehind) {
    source->put("m10", {.bodyHtml = paragraphs(30), .inlineSources = {}, .forwardedBody = {}, .forwardHeader = {}});
    for (int waitMs : {0, 30, 200}) {
        SCOPED_TRACE(waitMs);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const qsizetype widgetsBefore = QApplication::allWidgets().size();
        auto reported = std::make_shared<int>(0);
        auto cell = std::make_unique<kvm::KVMMailComplexCellView>();
        cell->controller().heightReported = [reported](uint32_t, double) { ++*reported; };
        cell->resize(640, 200);
        cell->show();
        cell->setupWithViewModel(kvm::MailDetailViewModel::viewModelWithMail(mailOf("m10")), 0, 640, 1);
        QTest::qWait(waitMs);
        EXPECT_GT(QApplication::allWidgets().size(), widgetsBefore);
        cell.reset();
        const int reportsWhileAlive = *reported;
        QTest::qWait(700);  // past the spinner's delay
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(*reported, reportsWhileAlive);
        EXPECT_EQ(QApplication::allWidgets().size(), widgetsBefore);
    }
}

}  // namespace mail_cell_view_ui_test
