// The calendar conversation's cards, offscreen over a hand-fed list: they
// live only near the viewport and come back with their rows; an empty
// conversation says so. And the list's calendar row, painted from texts
// read once.
#include <gtest/gtest.h>

#include <QApplication>

#include <QTest>

#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionViewItem>
#include <set>
#include <thread>

#include "Infrastructure/Category/kvm_localized.h"
#include "Infrastructure/Category/ui_env.h"
#include "UI/Calendar/Invitation/calendar_biz_row_painter.h"
#include "UI/Calendar/Invitation/kvm_calendar_session_view.h"
#include "UI/Components/Common/kvm_ui_configuration.h"
#include "acd/manual_list_model.h"
#include "attendee.h"
#include "bridge/calendar/wan_calendar_rows.h"
#include "bridge/mail/mail_class_map.h"
#include "session.h"
#include "tests/UI/Calendar/Invitation/invitation_fakes.h"
#include "tests/UI/Components/Zorvel/web_test_app.h"

namespace calendar_session_view_ui_test {

// Builds row i of the conversation as a session wrapped for the list model. The number goes into
// the id, the key and the subject, so a card can be matched to its row by its text: row 12 must
// read "Invitation 12". Send dates fall by a second per row, so the rows already stand newest
// first.
acd::ACDVariant child(int i) {
    auto row = std::make_shared<wan::MutableSession>();
    row->setSessionID("child-" + std::to_string(i));
    row->setParentSessionID("calendar-parent");
    row->setSendDate(1'800'000'000 - i);
    row->setBizType(1);
    row->setBizKey("item-" + std::to_string(i));
    row->setSubject("Invitation " + std::to_string(i));
    return acd::ACDVariant(std::shared_ptr<acd::IACDKV>(row));
}

// The fixture's bases are constructed before its members, so what the application base sets up is
// in place before the fake and any widget exist. The constructor body then loads the mail class
// map ahead of any session a test builds.
class CalendarSessionView : public ::testing::Test, public quenrak::test::WebAppFirst {
protected:
    CalendarSessionView() { bridge::mail::loadMailClassMap(); }
    // The list over `count` children of the conversation (`source`), shown
    // at `size`.
    std::unique_ptr<kvm::calendar::KVMCalendarSessionViewController> listOf(int count, QSize size) {
        std::vector<acd::ACDVariant> rows;
        for (int i = 0; i < count; ++i) rows.push_back(child(i));
        // The model has to exist before the environment below is filled, because the lambda copies
        // this pointer at the moment it is created.
        source = std::make_shared<acd::ManualListModel>(rows);
        kvm::calendar::CalendarSessionEnvironment env;
        env.services = fake.services();
        // Whatever session it is asked about, the view gets this one model, with nothing in the
        // second slot of the pair. View and fixture share the model, so a row a test removes
        // through source leaves the shown list too.
        env.children = [model = source](const WANSession&) {
            return std::pair<std::shared_ptr<acd::Model>, std::shared_ptr<void>>{model, nullptr};
        };
        // An empty session is enough here, since the children lambda ignores its argument.
        auto view = std::make_unique<kvm::calendar::KVMCalendarSessionViewController>(WANSession(), env);
        view->resize(size);
        view->show();
        // Lets queued layout and paint events run, so callers get a view whose rows and cards can
        // be read at once.
        QCoreApplication::processEvents();
        return view;
    }
    invitation_fakes::FakeInvitation fake;
    // Kept so that a test can change the rows after the view is up. A further call of listOf
    // replaces it, while an earlier view's lambda still holds its own model.
    std::shared_ptr<acd::ManualListModel> source;
};

// Scrolls through 60 rows and records the highest counts seen on the way, so a short burst of too
// many cards at some position fails as well, not just a surplus at the end.
TEST_F(CalendarSessionView, CardsLiveOnlyNearTheViewportAndComeBackWithTheirRows) {
    const auto list = listOf(60, QSize(900, 800));
    auto& view = *list;
    ASSERT_EQ(view.controller().numberOfRows(), 60u);
    EXPECT_TRUE(view.emptyLabel()->isHidden());
    // Takes a fresh snapshot of the row numbers that have a card now, so each call sees the state
    // after the latest scroll.
    const auto liveRows = [&] {
        std::set<uint32_t> out;
        for (const auto& [row, card] : view.liveCards()) out.insert(row);
        return out;
    };
    EXPECT_TRUE(liveRows().count(0));
    // The first peak counts cards bound to rows. The second counts the card widgets that exist
    // under the view, including those waiting to be bound again.
    size_t most = 0, mostCards = 0;
    // Steps by 800, the height the view was given. The maximum is read again on every round,
    // because it may move while cards are laid out. The last step can stop short of the end, which
    // is why the bar is set to its maximum after the loop.
    for (int value = 0; value <= view.verticalScrollBar()->maximum(); value += 800) {
        view.verticalScrollBar()->setValue(value);
        // Widgets dropped with deleteLater stay children until their deferred delete event is
        // handled, and processEvents called from here would not handle it. Without this line the
        // count two lines down would include cards that are already on their way out.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        most = std::max(most, view.liveCards().size());
        mostCards = std::max(mostCards, size_t(view.findChildren<kvm::calendar::KVMCalendarSessionCell*>().size()));
        // The cards on screen show their own rows, a card bound again too.
        for (const auto& [row, card] : view.liveCards()) {
            // Compares the text with the row the card is filed under. A card taken over from row 3
            // for row 20 that kept its old subject would show "Invitation 3" here and fail.
            EXPECT_EQ(card->subjectLabel()->text(), QStringLiteral("Invitation %1").arg(row));
        }
    }
    view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum());
    QCoreApplication::processEvents();
    // Bound cards have one limit, and the widgets together may exceed it by no more than the spare
    // ones.
    EXPECT_LE(most, kvm::calendar::CalendarSessionListController::kMaxLiveCards);
    EXPECT_LE(mostCards, kvm::calendar::CalendarSessionListController::kMaxLiveCards +
                             kvm::calendar::KVMCalendarSessionViewController::kSpareCards)
        << "cards that left are kept a few, bound again, or go";
    EXPECT_FALSE(liveRows().count(0)) << "the top card went with its row";
    // Rows count from 0, so 59 is the last of the 60.
    EXPECT_TRUE(liveRows().count(59));
    view.verticalScrollBar()->setValue(0);
    // No events are processed between the scroll and this check, so the card has to be bound while
    // the scroll bar's value changes, not in a later pass. Stopping here on failure also keeps the
    // lookup below from asking for a missing row.
    ASSERT_TRUE(liveRows().count(0)) << "the top row has a card again";
    EXPECT_EQ(view.liveCards().at(0)->subjectLabel()->text(), "Invitation 0");
    QCoreApplication::processEvents();
    quenrak::test::saveScreenshot(view.grab().toImage(), QStringLiteral("calendar-invitations.png"));
}

// The scroll keys move the list a page at a time, down and back.
TEST_F(CalendarSessionView, TheScrollKeysMoveTheList) {
    const auto list = listOf(20, QSize(900, 800));
    auto& view = *list;
    QScrollBar* bar = view.verticalScrollBar();
    // With more than two pages to scroll, neither the page step nor the line step after it is cut
    // off at the end, so the exact values below hold.
    ASSERT_GT(bar->maximum(), 2 * bar->pageStep());
    QTest::keyClick(&view, Qt::Key_PageDown);
    EXPECT_EQ(bar->value(), bar->pageStep());
    QTest::keyClick(&view, Qt::Key_Down);
    EXPECT_GT(bar->value(), bar->pageStep());
    // The way back undoes both steps. With a page of 700 and a line of 20, the bar goes 700, 720,
    // 20 and then 0, so Up has to move as far as Down did to land exactly on 0.
    QTest::keyClick(&view, Qt::Key_PageUp);
    QTest::keyClick(&view, Qt::Key_Up);
    EXPECT_EQ(bar->value(), 0);
}

TEST_F(CalendarSessionView, AConversationWithoutInvitationsSaysSo) {
    const auto list = listOf(0, QSize(900, 600));
    auto& view = *list;
    // isHidden asks about the label's own state and not whether its window is on screen, so it
    // tells the empty state from the filled one by itself.
    EXPECT_FALSE(view.emptyLabel()->isHidden());
    EXPECT_EQ(view.emptyLabel()->text(), "No invitations");
    EXPECT_TRUE(view.liveCards().empty());
    quenrak::test::saveScreenshot(view.grab().toImage(), QStringLiteral("calendar-invitations-empty.png"));
}

// A press on a card, on its blank room or its text, selects the card's
// row, shown as a rounded t8 tint 5/7/5/12 in from the row's edges around
// the card's frame; pressing another card moves it, a button acts without
// selecting, and a row that leaves the list takes its selection along.
TEST_F(CalendarSessionView, APressSelectsItsCardsRowTintedAroundTheCard) {
    // Three rows serve three purposes: row 0 is pressed on its text, row 1 on blank room, and row
    // 2 on a button.
    const auto list = listOf(3, QSize(900, 900));
    auto& view = *list;
    ASSERT_EQ(view.controller().numberOfRows(), 3u);
    const QColor tint = KVMUIConfiguration::shared().t8Color();
    const QColor background = kvm::calendar::KVMCalendarSessionViewController::kBackground;
    // Pins the configured tint to its actual colour. The samples below compare against the same
    // configuration value, so without this line a changed tint would go unnoticed.
    EXPECT_EQ(tint, QColor(236, 244, 253));
    EXPECT_FALSE(view.selectedRow());

    // Samples of a row: outside its inset, in the rim between the inset and
    // the card's frame (left, right, top, bottom), and on the frame's white.
    struct Samples {
        QColor outside, left, right, top, bottom, card;
    };
    // Grabs the viewport anew on every call, so a sample shows the look after the latest press.
    // Row rectangles are in the list's own coordinates, and subtracting the scroll value moves
    // them into the picture.
    const auto samplesOf = [&](uint32_t row) {
        const QImage shot = view.viewport()->grab().toImage();
        const QRect r = view.rowRect(row).translated(0, -view.verticalScrollBar()->value());
        const int midY = r.center().y(), midX = r.center().x();
        const auto at = [&](int x, int y) { return shot.pixelColor(x, y); };
        // The insets run top 5, left 7, bottom 5, right 12. So 3 from the left lies outside the
        // tint, while 9 from the left, 13 from the right, 7 from the top and 6 from the bottom lie
        // just inside it. Sampling at the middle of each side keeps clear of the rounded corners.
        return Samples{at(r.left() + 3, midY), at(r.left() + 9, midY), at(r.right() - 13, midY),
                       at(midX, r.top() + 7), at(midX, r.bottom() - 6), at(r.left() + 14, r.top() + 40)};
    };
    // Wants the tint on all four sides and also the background outside it and white on the card,
    // so a tint that fills the whole row or covers the card does not pass.
    const auto selectedLook = [&](uint32_t row) {
        const Samples s = samplesOf(row);
        return s.outside == background && s.left == tint && s.right == tint && s.top == tint && s.bottom == tint &&
               s.card == QColor(Qt::white);
    };
    const auto plainLook = [&](uint32_t row) {
        const Samples s = samplesOf(row);
        return s.left == background && s.right == background && s.top == background;
    };
    // Establishes the unselected look first, so the tint found after the press must have come from
    // the press.
    EXPECT_TRUE(plainLook(0));

    auto* first = view.liveCards().at(0);
    // The label's text can be selected with the mouse, as checked below, so the label has its own
    // use for a press. The row has to be selected all the same, without taking text selection
    // away.
    QTest::mouseClick(first->subjectLabel(), Qt::LeftButton, {}, QPoint(4, 4));
    ASSERT_EQ(view.selectedRow(), 0u) << "a press on the card's text";
    EXPECT_TRUE(selectedLook(0));
    EXPECT_TRUE(first->subjectLabel()->textInteractionFlags() & Qt::TextSelectableByMouse);
    quenrak::test::saveScreenshot(view.grab().toImage(), QStringLiteral("calendar-invitations-selected.png"));

    auto* second = view.liveCards().at(1);
    // Goes to the card widget itself, 20 down from its top at half its width, so no child widget
    // receives the press first.
    QTest::mouseClick(second, Qt::LeftButton, {}, QPoint(second->width() / 2, 20));
    ASSERT_EQ(view.selectedRow(), 1u) << "a press on the card's blank room";
    EXPECT_TRUE(selectedLook(1));
    // Selection holds one row at a time, so row 0 must be painted plain again and not just lose
    // its number.
    EXPECT_TRUE(plainLook(0)) << "the other row lost its tint";

    QTest::mouseClick(view.liveCards().at(2)->showOriginMailButton(), Qt::LeftButton);
    EXPECT_EQ(view.selectedRow(), 1u) << "a button acts, the selection stays";

    // Takes out the selected row 1 and its neighbour through the shared model. Row 0 is what
    // remains, and the selection must vanish with row 1 instead of passing to the survivor. The
    // card pointer taken for row 1 is not used past this point.
    ASSERT_TRUE(source->removeObjects({1, 2}));
    QCoreApplication::processEvents();
    ASSERT_EQ(view.controller().numberOfRows(), 1u);
    EXPECT_FALSE(view.selectedRow()) << "its row left the list";
    EXPECT_TRUE(plainLook(0));
}

}  // namespace calendar_session_view_ui_test

namespace calendar_biz_row_ui_test {

// Pins zone and language, because the expected texts are English and give local clock times. With
// another zone, 9:00 to 10:30 would print as other hours.
class CalendarBizRow : public ::testing::Test, public quenrak::test::WebAppFirst {
protected:
    CalendarBizRow() {
        bridge::mail::loadMailClassMap();
        // Starts from the current environment and changes two fields, so the rest stays as it was.
        // The scoped object is a member, which keeps the change in force for the whole test and
        // not just for this constructor.
        kvm::UiEnv env = kvm::uiEnv();
        env.zone = "Asia/Shanghai";
        env.languages = {QStringLiteral("en")};
        scoped_ = std::make_unique<kvm::ScopedUiEnv>(env);
        fake.event.setStartTime(invitation_fakes::at(2017, 3, 5, 9, 0));
        fake.event.setEndTime(invitation_fakes::at(2017, 3, 5, 10, 30));
    }
    // Two calls differ only in the information string; id, key and subject stay the same. If the
    // painter reads the invitation again, that string is the cause.
    WANSession parent(const std::string& info) {
        auto row = std::make_shared<wan::MutableSession>();
        row->setSessionID("calendar-parent");
        row->setBizType(1);
        row->setBizKey("item-1");
        row->setSubject("Design review");
        row->setBizExtension(info);
        return WANSession(row);
    }
    std::unique_ptr<kvm::ScopedUiEnv> scoped_;
    invitation_fakes::FakeInvitation fake;
};

TEST_F(CalendarBizRow, TheRowReadsTheNewestInvitationOncePerInformation) {
    int parses = 0;
    auto services = fake.services();
    // The original function is copied out before the slot is overwritten. The counting wrapper
    // calls this copy; going through services.parseEvents instead would call itself without end.
    const auto parse = services.parseEvents;
    services.parseEvents = [&](const QString& info) {
        ++parses;
        return parse(info);
    };
    // Built after the wrapper is installed, so the painter works with the counting function.
    kvm::calendar::CalendarBizRowPainter painter(services);
    const auto& texts = painter.textsFor(parent("{\"a\":1}"));
    EXPECT_EQ(texts.sender, "Calendar");
    EXPECT_EQ(texts.subject, "Design review");
    EXPECT_EQ(texts.time, "Time: 2017-3-5  9:00 ~ 10:30");
    EXPECT_EQ(texts.location, "Location: No location");
    // Remembers how many parses the first read took instead of demanding a fixed number. What
    // matters is that the count stands still while the information is the same and grows when it
    // changes.
    const int first = parses;
    QImage image(320, 110, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter p(&image);
    QStyleOptionViewItem option;
    option.rect = image.rect();
    // Every round passes a newly built session with equal content, so the kept texts must be found
    // by what the session says and not by which object it is.
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(painter.paint(&p, option, parent("{\"a\":1}")));
    EXPECT_EQ(parses, first) << "painting reads the kept texts";
    // Same session id, new information: texts kept under the id alone would be stale here.
    painter.textsFor(parent("{\"a\":2}"));
    EXPECT_GT(parses, first) << "a new invitation is read again";
    // The painter has to be finished before the image is saved and converted, since it is still
    // attached to it until then.
    p.end();
    quenrak::test::saveScreenshot(image, QStringLiteral("calendar-row.png"));
    // The calendar's avatar picture, 40 x 40 at (20, 16), round: its
    // blue at the middle's side, white in the leaf, the corners untouched.
    const QImage shown = image.convertToFormat(QImage::Format_ARGB32);
    // The picture covers x 20 to 59 and y 16 to 55, with its middle near (40, 36) and a radius of
    // 20. The point (24, 36) is 4 in from the left edge, and (40, 40) is just below the middle.
    // The point (21, 17) is about 27 from the middle, outside the circle, so the white fill shows
    // there.
    EXPECT_EQ(shown.pixelColor(20 + 4, 16 + 20), QColor(58, 145, 252));
    EXPECT_EQ(shown.pixelColor(20 + 20, 16 + 24), QColor(Qt::white));
    EXPECT_EQ(shown.pixelColor(20 + 1, 16 + 1), QColor(Qt::white)) << "cut to a circle";
}

// The time and the place each read whole as the tooltip over their line;
// elsewhere the row has none.
TEST_F(CalendarBizRow, TheTimeAndThePlaceReadWholeAsTheirTooltips) {
    kvm::calendar::CalendarBizRowPainter painter(fake.services());
    // The row starts at y 200, as a lower row of a list would, so rectangles and tooltip lookups
    // that forget the row's offset miss each other.
    const QRect row(0, 200, 320, 110);
    const WANSession session = parent("{\"a\":1}");
    // The layout of the texts depends on whether the row shows answer buttons, so the flag comes
    // from the same session the tooltips are asked for.
    const auto rects = kvm::calendar::CalendarBizRowPainter::textRects(row, painter.textsFor(session).showsAnswers);
    EXPECT_EQ(painter.toolTipAt(row, session, rects.time.center()), "Time: 2017-3-5  9:00 ~ 10:30");
    EXPECT_EQ(painter.toolTipAt(row, session, rects.location.center()), "Location: No location");
    EXPECT_EQ(painter.toolTipAt(row, session, rects.subject.center()), "");
    EXPECT_EQ(painter.toolTipAt(row, session, QPoint(5, 205)), "");
}

}  // namespace calendar_biz_row_ui_test

namespace calendar_session_card_ui_test {

TEST(CalendarSessionCard, TheAvatarOpensOneAddressCardWhileItIsOpen) {
    // Widgets need a running application object, and these tests have no fixture to create one, so
    // this comes before anything else.
    quenrak::test::webApp();
    bridge::mail::loadMailClassMap();
    invitation_fakes::FakeInvitation fake;
    kvm::calendar::CalendarSessionEnvironment env;
    env.services = fake.services();
    QStringList asked;
    // Stands in for the address card and logs each request. The log is captured by reference and
    // declared before the cell, so it outlives it.
    env.makeContactCard = [&](const QString& name, const QString& email) {
        asked << email;
        auto* card = new QLabel(name);
        card->resize(200, 80);
        return card;
    };
    kvm::calendar::KVMCalendarSessionCell card(env);
    auto row = std::make_shared<wan::MutableSession>();
    row->setSessionID("child-1");
    row->setBizType(1);
    row->setBizKey("item-1");
    auto sender = std::make_shared<wan::MutableAttendee>();
    sender->setEmail("bob@quenrak.test");
    sender->setName("Bob");
    row->setSender(sender);
    row->setFrom(sender);
    card.setupWithViewModel(std::make_shared<kvm::calendar::KVMCalendarSessionViewModel>(WANSession(row), env.services), 0);
    card.resize(900, 435);
    card.show();
    card.senderAvatarButton()->click();
    card.senderAvatarButton()->click();
    ASSERT_EQ(asked.size(), 1) << "a second press while the card is open opens none";
    ASSERT_TRUE(card.contactCard());
    // Hiding counts as closing. The next click must therefore ask the factory again, which brings
    // the log from 1 to 2.
    card.contactCard()->hide();
    card.senderAvatarButton()->click();
    EXPECT_EQ(asked.size(), 2) << "once it is closed, the avatar opens it again";
}

// The sender line asks the directory for the sender's name and takes the
// name it learns; an answer for an invitation the card no longer shows
// changes nothing. A card bound again to a mail without a sender keeps no
// avatar of the last one.
TEST(CalendarSessionCard, TheSenderLineTakesTheNameTheDirectoryLearns) {
    quenrak::test::webApp();
    bridge::mail::loadMailClassMap();
    invitation_fakes::FakeInvitation fake;
    QMap<QString, QString> known;
    // The lookup is global and reads the map by reference, so later changes to the map show up on
    // the next lookup. An address missing from the map yields the placeholder, which is why the
    // first line reads "bob" and "ann".
    kvm::setDisplayNameLookup([&](const QString& email, const QString& placeholder, bool* hasAccount) {
        *hasAccount = true;
        return known.value(email, placeholder);
    });
    kvm::calendar::CalendarSessionEnvironment env;
    env.services = fake.services();
    QList<WANDisplayNameMaps> asked;
    QList<std::function<void()>> answers;
    // Holds the callback back instead of calling it, so the test decides when the directory
    // answers. Both lists grow together: answers[0] belongs to asked[0].
    env.matchNames = [&](const WANDisplayNameMaps& people, std::function<void()> learned) {
        asked << people;
        answers << learned;
    };
    kvm::calendar::KVMCalendarSessionCell card(env);
    // Binds the same card to a new invitation. A null sender address means a mail with neither
    // sender nor from, and the second address is then not read.
    const auto bind = [&](const char* sessionId, const char* senderEmail, const char* fromEmail) {
        auto row = std::make_shared<wan::MutableSession>();
        row->setSessionID(sessionId);
        row->setBizType(1);
        row->setBizKey("item-1");
        if (senderEmail) {
            auto sender = std::make_shared<wan::MutableAttendee>();
            sender->setEmail(senderEmail);
            row->setSender(sender);
            auto from = std::make_shared<wan::MutableAttendee>();
            from->setEmail(fromEmail);
            row->setFrom(from);
        }
        card.setupWithViewModel(
            std::make_shared<kvm::calendar::KVMCalendarSessionViewModel>(WANSession(row), env.services), 0);
    };
    // Sender and from differ, which brings out the "on behalf of" form with both names. The middle
    // words come from the translation, so the check does not depend on the language.
    bind("child-1", "bob@quenrak.test", "ann@quenrak.test");
    const QString behalf = kvm::localized(QStringLiteral("mail.detail.on_behalf_of"));
    EXPECT_EQ(card.senderNameLabel()->text(), QStringLiteral("bob %1 ann").arg(behalf));
    ASSERT_EQ(asked.size(), 1);
    // The line shows two people, but the directory is asked about the sender alone, with the name
    // shown so far as the placeholder.
    EXPECT_EQ(asked[0], (WANDisplayNameMaps{{{QStringLiteral("bob@quenrak.test"), QStringLiteral("bob")}}}));

    // The callback carries no names, so the map is filled first and the card has to look both
    // names up again when it is told that something was learned.
    known[QStringLiteral("bob@quenrak.test")] = QStringLiteral("Bob Stone");
    known[QStringLiteral("ann@quenrak.test")] = QStringLiteral("Ann Lee");
    // The module may answer on its own thread.
    std::thread([answer = answers[0]] { answer(); }).join();
    // The thread is joined, so the callback has returned. Widgets may be touched only on the GUI
    // thread, so an update handed over to it is delivered by this call.
    QCoreApplication::processEvents();
    EXPECT_EQ(card.senderNameLabel()->text(), QStringLiteral("Bob Stone %1 Ann Lee").arg(behalf));

    // The picture the first invitation's sender got.
    QPixmap picture(32, 32);
    picture.fill(Qt::red);
    // Puts an icon on the button by hand, so the null check after the second binding proves that
    // it was removed and not merely absent from the start.
    card.senderAvatarButton()->setIcon(QIcon(picture));
    card.prepareForReuse();
    bind("child-2", nullptr, nullptr);
    EXPECT_EQ(asked.size(), 1) << "nobody to ask about";
    EXPECT_TRUE(card.senderAvatarButton()->icon().isNull());
    const QString shown = card.senderNameLabel()->text();
    // Changes the name before the old answer arrives. If the card took that answer after all, its
    // text could change, so an equal text shows it was dropped.
    known[QStringLiteral("bob@quenrak.test")] = QStringLiteral("Robert");
    answers[0]();
    QCoreApplication::processEvents();
    EXPECT_EQ(card.senderNameLabel()->text(), shown) << "the earlier invitation's answer is dropped";
    // The lookup refers to this test's local map, so it must be taken out before the map goes
    // away.
    kvm::setDisplayNameLookup(nullptr);
}

TEST(CalendarSessionCard, EachAttendeesMenuCopiesThatAttendeesAddress) {
    quenrak::test::webApp();
    bridge::mail::loadMailClassMap();
    invitation_fakes::FakeInvitation fake;
    QList<WANCalendarAttendee> people;
    for (const auto& [email, role] : {std::pair{"lin@x.test", 1}, {"ann@x.test", 2}}) {
        WANMutableCalendarAttendee a;
        a.setEmail(QString::fromLatin1(email));
        // Both attendees share one name, so a menu that mixes them up can be told by its address
        // alone.
        a.setName(QStringLiteral("Someone"));
        a.setRole(role);
        people << a;
    }
    bridge::calendar::setAttendeeList(fake.event, people);
    kvm::calendar::CalendarSessionEnvironment env;
    env.services = fake.services();
    kvm::calendar::KVMCalendarSessionCell card(env);
    auto row = std::make_shared<wan::MutableSession>();
    row->setSessionID("child-1");
    row->setBizType(1);
    row->setBizKey("item-1");
    card.setupWithViewModel(std::make_shared<kvm::calendar::KVMCalendarSessionViewModel>(WANSession(row), env.services), 0);
    card.resize(900, 435);
    card.show();
    // Role 1 is expected in the required field and role 2 in the optional one, one token in each.
    const std::pair<MTTokenField*, const char*> cases[] = {{card.requiredTokenField(), "lin@x.test"},
                                                           {card.optionalTokenField(), "ann@x.test"}};
    for (const auto& [field, email] : cases) {
        ASSERT_EQ(field->tokenArray().size(), 1) << email;
        // The menu arrives as an optional raw pointer. The unique_ptr takes ownership for this
        // round, and a missing menu becomes null, which the next line catches.
        std::unique_ptr<QMenu> menu(card.menuForToken(field->tokens(), field->tokenArray().value(0), 0).value_or(nullptr));
        ASSERT_TRUE(menu) << email;
        QStringList titles;
        for (QAction* a : menu->actions()) titles << a->text();
        // Separators have an empty text and keep their place in the list, so "Copy Address" sits
        // at index 2, the index triggered below.
        EXPECT_EQ(titles, (QStringList{QString::fromLatin1(email), QString(), "Copy Address", "Write Mail", QString(),
                                       "Add to Contacts"}));
        menu->actions()[2]->trigger();
        // In the second round the clipboard still holds the first address, so the second menu must
        // really overwrite it.
        EXPECT_EQ(QGuiApplication::clipboard()->mimeData()->text(), QString::fromLatin1(email));
    }
}

// A card as narrow as the navigator's reading pane keeps each answer's and
// Show Mail's text whole; a wide one gives them their full room.
TEST(CalendarSessionCard, TheAnswerButtonsKeepTheirTextWholeInANarrowCard) {
    quenrak::test::webApp();
    bridge::mail::loadMailClassMap();
    kvm::UiEnv ui = kvm::uiEnv();
    ui.zone = "Asia/Shanghai";
    // The clock stands four days before the event, so the invitation can still be answered and the
    // buttons are there to be measured.
    ui.now = [] { return QDateTime::fromSecsSinceEpoch(invitation_fakes::at(2017, 3, 1, 8, 0)); };
    kvm::ScopedUiEnv scoped(ui);
    invitation_fakes::FakeInvitation fake;
    fake.event.setStartTime(invitation_fakes::at(2017, 3, 5, 9, 0));
    fake.event.setEndTime(invitation_fakes::at(2017, 3, 5, 10, 30));
    fake.event.setOrganizerEmail(QStringLiteral("bob@quenrak.test"));
    kvm::calendar::CalendarSessionEnvironment env;
    env.services = fake.services();
    // Placed by its list as a child, which a card's minimum does not hold.
    QWidget list;
    list.resize(1000, 500);
    // The card is declared after its parent and so is destroyed first, which takes it out of the
    // parent's children. In the other order the parent would try to delete an object on the stack.
    kvm::calendar::KVMCalendarSessionCell card(env, &list);
    auto row = std::make_shared<wan::MutableSession>();
    row->setSessionID("child-1");
    row->setBizType(1);
    row->setBizKey("item-1");
    card.setupWithViewModel(std::make_shared<kvm::calendar::KVMCalendarSessionViewModel>(WANSession(row), env.services), 0);
    list.show();
    for (const int width : {527, 900}) {
        SCOPED_TRACE(width);
        card.setGeometry(0, 0, width, 435);
        QCoreApplication::processEvents();
        for (QPushButton* button : {card.acceptButton(), card.suspendButton(), card.declineButton(),
                                    card.showOriginMailButton()}) {
            ASSERT_TRUE(button->isVisible()) << button->text().toStdString();
            // Asks for 8 pixels beyond the text itself: a title 50 wide needs a button of at least
            // 58, at both widths.
            EXPECT_GE(button->width(), button->fontMetrics().horizontalAdvance(button->text()) + 8)
                << button->text().toStdString();
        }
    }
}

// An invitation whose event has ended offers no answer.
TEST(CalendarSessionCard, AnEndedInvitationOffersNoAnswer) {
    quenrak::test::webApp();
    bridge::mail::loadMailClassMap();
    kvm::UiEnv ui = kvm::uiEnv();
    ui.zone = "Asia/Shanghai";
    // A day after the event's end. Event and organizer are the same as in the test where the
    // answers do show, so the clock accounts for their absence.
    ui.now = [] { return QDateTime::fromSecsSinceEpoch(invitation_fakes::at(2017, 3, 6, 8, 0)); };
    kvm::ScopedUiEnv scoped(ui);
    invitation_fakes::FakeInvitation fake;
    fake.event.setStartTime(invitation_fakes::at(2017, 3, 5, 9, 0));
    fake.event.setEndTime(invitation_fakes::at(2017, 3, 5, 10, 30));
    fake.event.setOrganizerEmail(QStringLiteral("bob@quenrak.test"));
    kvm::calendar::CalendarSessionEnvironment env;
    env.services = fake.services();
    QWidget list;
    list.resize(1000, 500);
    kvm::calendar::KVMCalendarSessionCell card(env, &list);
    auto row = std::make_shared<wan::MutableSession>();
    row->setSessionID("child-1");
    row->setBizType(1);
    row->setBizKey("item-1");
    row->setSubject("Retrospective");
    card.setupWithViewModel(std::make_shared<kvm::calendar::KVMCalendarSessionViewModel>(WANSession(row), env.services), 0);
    card.setGeometry(0, 0, 900, 435);
    list.show();
    QCoreApplication::processEvents();
    for (QWidget* answer : {static_cast<QWidget*>(card.acceptButton()), static_cast<QWidget*>(card.suspendButton()),
                            static_cast<QWidget*>(card.declineButton())}) {
        // A widget under a hidden parent also counts as not visible. The list is shown above, and
        // the visible mail button below confirms that the answers are hidden on their own account.
        EXPECT_FALSE(answer->isVisible());
    }
    EXPECT_TRUE(card.showOriginMailButton()->isVisible()) << "its mail can still be read";
    quenrak::test::saveScreenshot(card.grab().toImage(), QStringLiteral("invitation-expired.png"));
}

// The invitation's mail stands in the card without the reader's padding
// around it, and the show-mail button of an unread conversation carries its
// dot with more room after its title than a read one's.
TEST(CalendarSessionCard, TheBodyHasNoPaddingAndAnUnreadShowMailButtonCarriesItsDot) {
    quenrak::test::webApp();
    bridge::mail::loadMailClassMap();
    kvm::UiEnv ui = kvm::uiEnv();
    ui.zone = "Asia/Shanghai";
    ui.now = [] { return QDateTime::fromSecsSinceEpoch(invitation_fakes::at(2017, 3, 1, 8, 0)); };
    kvm::ScopedUiEnv scoped(ui);
    invitation_fakes::FakeInvitation fake;
    fake.event.setStartTime(invitation_fakes::at(2017, 3, 5, 9, 0));
    fake.event.setEndTime(invitation_fakes::at(2017, 3, 5, 10, 30));
    kvm::calendar::CalendarSessionEnvironment env;
    env.services = fake.services();
    QWidget list;
    kvm::calendar::KVMCalendarSessionCell card(env, &list);
    int readWidth = 0;
    // The read state goes first because its width is the base for the unread one. The same card is
    // bound twice, so the dot has to appear on a button that had none. Size hints need no shown
    // window.
    for (const bool read : {true, false}) {
        auto row = std::make_shared<wan::MutableSession>();
        row->setSessionID("child-1");
        row->setBizType(1);
        row->setBizKey("item-1");
        row->setIsRead(read);
        card.setupWithViewModel(std::make_shared<kvm::calendar::KVMCalendarSessionViewModel>(WANSession(row), env.services), 0);
        EXPECT_EQ(card.readerView()->bodyInset(), (zorvel::BodyInset{0, 0, 0, 0}));
        QPushButton* showMail = card.showOriginMailButton();
        EXPECT_EQ(showMail->icon().isNull(), read);
        if (read) {
            readWidth = showMail->sizeHint().width();
        } else {
            // The dot's 16-pixel picture with 4 after it, and 4 more after the title.
            EXPECT_EQ(showMail->sizeHint().width() - readWidth, 16 + 4 + 4);
        }
    }
}

// By keyboard alone: Tab goes Accept, Tentative, Decline, Show Mail, and
// Space on an answer sends it once.
TEST(CalendarSessionCard, TabGoesThroughTheAnswersToShowMailAndSpaceAnswers) {
    quenrak::test::webApp();
    bridge::mail::loadMailClassMap();
    kvm::UiEnv ui = kvm::uiEnv();
    ui.zone = "Asia/Shanghai";
    ui.now = [] { return QDateTime::fromSecsSinceEpoch(invitation_fakes::at(2017, 3, 1, 8, 0)); };
    kvm::ScopedUiEnv scoped(ui);
    invitation_fakes::FakeInvitation fake;
    fake.event.setStartTime(invitation_fakes::at(2017, 3, 5, 9, 0));
    fake.event.setEndTime(invitation_fakes::at(2017, 3, 5, 10, 30));
    fake.event.setOrganizerEmail(QStringLiteral("bob@quenrak.test"));
    // The calendar item gets the same id as the row's key; both are set where a test expects a
    // reply to go out.
    fake.calendar.setItemID(QStringLiteral("item-1"));
    kvm::calendar::CalendarSessionEnvironment env;
    env.services = fake.services();
    QWidget list;
    list.resize(1000, 500);
    kvm::calendar::KVMCalendarSessionCell card(env, &list);
    auto row = std::make_shared<wan::MutableSession>();
    row->setSessionID("child-1");
    row->setBizType(1);
    row->setBizKey("item-1");
    card.setupWithViewModel(std::make_shared<kvm::calendar::KVMCalendarSessionViewModel>(WANSession(row), env.services), 0);
    card.setGeometry(0, 0, 900, 435);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    // hasFocus is true only in the active window, so the window is first waited for and then
    // activated before focus is set.
    list.activateWindow();
    card.acceptButton()->setFocus(Qt::TabFocusReason);
    const QList<QWidget*> order = {card.acceptButton(), card.suspendButton(), card.declineButton(),
                                   card.showOriginMailButton()};
    // Checks the focus before each Tab, so three presses cover the four buttons and the last one
    // is checked after the loop. The key goes to whatever has focus, so a wrong stop is reported
    // in the next round with its index.
    for (int i = 0; i + 1 < order.size(); ++i) {
        ASSERT_TRUE(order[i]->hasFocus()) << i;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    EXPECT_TRUE(card.showOriginMailButton()->hasFocus());
    card.suspendButton()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(card.suspendButton(), Qt::Key_Space);
    ASSERT_EQ(fake.replies.size(), 1);
    // The middle button sends 3, not 2: statuses do not follow the buttons' order. One reply in
    // the list also shows that Space was not counted twice, on press and on release.
    EXPECT_EQ(fake.replies[0].status, 3);
}

}  // namespace calendar_session_card_ui_test

namespace calendar_biz_row_press_ui_test {

TEST(CalendarBizRowPress, ItsButtonsAnswerWith132OnlyWhileTheCardWouldShowThem) {
    quenrak::test::webApp();
    bridge::mail::loadMailClassMap();
    kvm::UiEnv env = kvm::uiEnv();
    env.zone = "Asia/Shanghai";
    env.now = [] { return QDateTime::fromSecsSinceEpoch(invitation_fakes::at(2017, 3, 1, 8, 0)); };
    kvm::ScopedUiEnv scoped(env);
    invitation_fakes::FakeInvitation fake;
    fake.event.setStartTime(invitation_fakes::at(2017, 3, 5, 9, 0));
    fake.event.setEndTime(invitation_fakes::at(2017, 3, 5, 10, 30));
    fake.event.setOrganizerEmail(QStringLiteral("bob@quenrak.test"));
    fake.calendar.setItemID(QStringLiteral("item-1"));
    kvm::calendar::CalendarBizRowPainter painter(fake.services());
    auto row = std::make_shared<wan::MutableSession>();
    row->setSessionID("calendar-parent");
    row->setBizType(1);
    row->setBizKey("item-1");
    row->setBizExtension("{\"n\":1}");
    QStyleOptionViewItem option;
    // A row further down the list, so the button rectangles and the press position have to agree
    // on the row's offset.
    option.rect = QRect(0, 220, 320, 110);
    const auto rects = kvm::calendar::CalendarBizRowPainter::answerRects(option.rect);
    ASSERT_EQ(rects.size(), 3);
    for (const auto& [status, rect] : rects) {
        EXPECT_TRUE(painter.press(option, WANSession(row), rect.center())) << status;
        EXPECT_EQ(fake.replies.last().status, status);
    }
    // From first to last the buttons send 1, 3 and 2, for Accept, Tentative and Decline.
    EXPECT_EQ((QList<int>{fake.replies[0].status, fake.replies[1].status, fake.replies[2].status}), (QList<int>{1, 3, 2}));
    // This point is 40 across and 20 down in the row, on the avatar. False tells the list that the
    // press is its own to handle.
    EXPECT_FALSE(painter.press(option, WANSession(row), QPoint(40, 240))) << "elsewhere the row is the list's";

    // Answered (a new information): no buttons, the press is the list's.
    fake.status = 1;
    // The kept texts are tied to the information string, so the changed status comes with a new
    // string to have the invitation read again.
    row->setBizExtension("{\"n\":2}");
    EXPECT_FALSE(painter.textsFor(WANSession(row)).showsAnswers);
    EXPECT_FALSE(painter.press(option, WANSession(row), rects[0].second.center()));
    // Still the three replies from the loop, so the press where the first button used to be sent
    // nothing.
    EXPECT_EQ(fake.replies.size(), 3);
}

// The clock passes the invitation's end while the list is open: the row
// stops offering answers and a press on their place sends nothing. Rows are
// kept only up to a bound.
TEST(CalendarBizRowPress, AnInvitationThatExpiresWhileShownCannotBeAnswered) {
    quenrak::test::webApp();
    bridge::mail::loadMailClassMap();
    // Between the start at 9:00 and the end at 10:30: an event that has begun can still be
    // answered, since it is the end that counts.
    qint64 now = invitation_fakes::at(2017, 3, 5, 10, 0);
    kvm::UiEnv env = kvm::uiEnv();
    env.zone = "Asia/Shanghai";
    // Reads the variable by reference, so assigning to it later moves the clock for everything
    // that asks this environment for the time.
    env.now = [&now] { return QDateTime::fromSecsSinceEpoch(now); };
    kvm::ScopedUiEnv scoped(env);
    invitation_fakes::FakeInvitation fake;
    fake.event.setStartTime(invitation_fakes::at(2017, 3, 5, 9, 0));
    fake.event.setEndTime(invitation_fakes::at(2017, 3, 5, 10, 30));
    fake.event.setOrganizerEmail(QStringLiteral("bob@quenrak.test"));
    fake.calendar.setItemID(QStringLiteral("item-1"));
    kvm::calendar::CalendarBizRowPainter painter(fake.services());
    auto row = std::make_shared<wan::MutableSession>();
    row->setSessionID("calendar-parent");
    row->setBizType(1);
    row->setBizKey("item-1");
    row->setBizExtension("{\"n\":1}");
    QStyleOptionViewItem option;
    option.rect = QRect(0, 0, 320, 110);
    const QPoint accept = kvm::calendar::CalendarBizRowPainter::answerRects(option.rect).first().second.center();
    EXPECT_TRUE(painter.textsFor(WANSession(row)).showsAnswers);
    {
        QImage image(320, 110, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter p(&image);
        painter.paint(&p, option, WANSession(row));
        p.end();
        quenrak::test::saveScreenshot(image, QStringLiteral("calendar-row-answers.png"));
    }

    // Half an hour past the end, with the row's information unchanged. The kept texts alone would
    // still offer answers, so the end has to be held against the clock on each call.
    now = invitation_fakes::at(2017, 3, 5, 11, 0);
    EXPECT_FALSE(painter.textsFor(WANSession(row)).showsAnswers);
    // Uses the spot taken while the buttons were showing, as a user would who presses just after
    // the end has passed.
    EXPECT_FALSE(painter.press(option, WANSession(row), accept));
    EXPECT_TRUE(fake.replies.isEmpty());

    // Running up to and including the limit adds one row more than it, on top of the row above.
    // With a limit of 100 that makes 102 different ids, so some must have been let go.
    for (int i = 0; i <= kvm::calendar::CalendarBizRowPainter::kMaxKeptRows; ++i) {
        auto other = std::make_shared<wan::MutableSession>();
        other->setSessionID("row-" + std::to_string(i));
        other->setBizType(1);
        other->setBizKey("item-1");
        other->setBizExtension("{}");
        painter.textsFor(WANSession(other));
    }
    EXPECT_LE(painter.keptRows(), kvm::calendar::CalendarBizRowPainter::kMaxKeptRows);
}

}  // namespace calendar_biz_row_press_ui_test
