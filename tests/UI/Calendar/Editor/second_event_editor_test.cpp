/*
 * Drives the second event editor against fake services that record what it sends, first as a bare
 * editor object and then as the form built over it. The factory used and the event's organizer and
 * attendees decide the mode, and the mode decides which controls show and which actions reach the
 * services. Closing is observed through a callback, a hand-run clock or the host window. In the
 * large view test a single services object serves the views in turn, so its list of calls grows
 * from step to step and the steps depend on their order.
 */
#include "UI/Calendar/Editor/second_event_editor.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>
#include <QTextEdit>
#include <QVBoxLayout>

#include "UI/Components/Common/kvm_popup_button.h"
#include "UI/Calendar/Editor/event_date_view.h"
#include "UI/Calendar/Editor/event_editor_view.h"
#include "UI/Calendar/Editor/second_event_editor_view.h"
#include "UI/Mail/Compose/attendee_completion.h"
#include "UI/Components/Common/MTTokenField/mt_token_field.h"
#include "UI/Components/Common/kvm_view_kinds.h"
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/kvm_mail_reader_view.h"
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/reader_mail_scheme_handler.h"
#include "tests/UI/Components/Zorvel/web_test_app.h"
#include "tests/UI/ui_test_app.h"

#include "tests/UI/Calendar/Editor/event_editor_fakes.h"
#include "tests/UI/Calendar/Editor/event_editor_worlds.h"

namespace {

using kvm::SecondEventEditor;
using namespace eventtest;

// A fixed present moment for new events, so that nothing in them depends on the day the tests run.
const QDateTime kSecondNow(QDate(2024, 3, 1), QTime(8, 0), Qt::LocalTime);

// A clock the test moves by hand.
struct FakeLater {
    // Delay in milliseconds and the work to do then. Entries are not removed when run, so the size
    // counts everything scheduled so far.
    QList<std::pair<int, std::function<void()>>> pending;
    // The returned function keeps a pointer to this object, so the clock must outlive the editor
    // it is given to; the tests declare it first.
    SecondEventEditor::Later later() {
        return [this](int ms, std::function<void()> work) { pending.push_back({ms, std::move(work)}); };
    }
};

// With attendees set, the list holds only demo, the tests' own address, with status 0, which means
// no answer yet. Organizer name, body, location and times are left for the caller.
WANMutableCalendarEvent invitation(const QString& organizer, bool attendees) {
    WANMutableCalendarEvent event;
    event.setSubject("Review");
    event.setOrganizerEmail(organizer);
    if (attendees) bridge::calendar::setAttendeeList(event, {attendeeOf("demo@quenrak.test", "Demo", 0)});
    return event;
}

// withInstance looks at the event: attendee mode needs both another organizer and at least one
// attendee. Bob with attendees gives attendee mode; demo as organizer, or bob with no attendees,
// gives organizer mode. withEvent ignores this and newWithInitialTime has no event to look at.
TEST(SecondEventEditor, ModesByHowItIsBuilt) {
    auto services = std::make_shared<FakeServices>();
    services->folders = {folderOf(200, 200, "My calendar")};
    EXPECT_EQ(SecondEventEditor::withEvent(services, invitation("demo@quenrak.test", true))->mode(),
              SecondEventEditor::AttendeeMode) << "built from an event: always attendee mode";
    EXPECT_EQ(SecondEventEditor::withInstance(services, invitation("bob@quenrak.test", true), {})->mode(),
              SecondEventEditor::AttendeeMode);
    EXPECT_EQ(SecondEventEditor::withInstance(services, invitation("demo@quenrak.test", true), {})->mode(),
              SecondEventEditor::OrganizerMode);
    EXPECT_EQ(SecondEventEditor::withInstance(services, invitation("bob@quenrak.test", false), {})->mode(),
              SecondEventEditor::OrganizerMode) << "no attendees";
    auto created = SecondEventEditor::newWithInitialTime(services, std::nullopt, kSecondNow);
    EXPECT_EQ(created->mode(), SecondEventEditor::CreateMode);
    EXPECT_FALSE(created->shouldCloseWindowWhenResignActive());
}

TEST(SecondEventEditor, DescriptionClampsUntilWrapped) {
    auto services = std::make_shared<FakeServices>();
    auto editor = SecondEventEditor::newWithInitialTime(services, std::nullopt, kSecondNow);
    // Reported height against shown height: below 50 is raised to 50, above 150 is cut to 150, and
    // 100 lies between and passes unchanged.
    const std::pair<double, double> clamped[] = {{30, 50}, {100, 100}, {400, 150}};
    for (const auto& [reported, shown] : clamped) {
        editor->webFrameHeightDidUpdate(reported);
        EXPECT_EQ(editor->bodyHeight(), shown) << reported;
    }
    // Wrapping lifts the limit for heights reported afterwards, so the same 400 that was shown as
    // 150 above is now taken whole.
    editor->wrapInScrollView();
    editor->webFrameHeightDidUpdate(400);
    EXPECT_EQ(editor->bodyHeight(), 400);
}

TEST(SecondEventEditor, SendsNewEventsToTheOwnCalendarAndNothingElse) {
    auto services = std::make_shared<FakeServices>();
    // The shared folder comes first on purpose: an editor that simply took the first folder would
    // send to 201 and fail the check for 200.
    services->folders = {folderOf(201, 203, "Shared"), folderOf(200, 200, "My calendar")};
    auto editor = SecondEventEditor::newWithInitialTime(services, QDateTime(QDate(2024, 3, 5), QTime(9, 0)), kSecondNow);
    int closes = 0;
    editor->onClose = [&] { ++closes; };
    editor->setSubject("Plan");
    editor->send("<br>");
    // Asserted rather than expected, because the lines below index the list and must not run when
    // it is empty.
    ASSERT_EQ(services->calls.size(), 1);
    EXPECT_EQ(services->calls[0].folder.rid(), 200u);
    EXPECT_EQ(services->calls[0].event.subject(), "Plan");
    EXPECT_EQ(closes, 1);

    // Uses the same services, so the one call made above is still in the list and the count must
    // stay at 1 after all three operations.
    auto organised = SecondEventEditor::withInstance(services, invitation("demo@quenrak.test", true), {});
    organised->setSubject("Changed");
    organised->send("<br>");
    organised->updateCalendar();
    organised->deleteCalendar();
    EXPECT_EQ(services->calls.size(), 1) << "the unsettled operations send nothing";
}

TEST(SecondEventEditor, ADeclineClosesHalfASecondLater) {
    auto services = std::make_shared<FakeServices>();
    FakeLater clock;
    auto editor = SecondEventEditor::withEvent(services, invitation("bob@quenrak.test", true), clock.later());
    int closes = 0;
    editor->onClose = [&] { ++closes; };
    // An acceptance is sent as a call of its own but schedules nothing, which is why the decline
    // below is the second call.
    editor->respond(1);
    EXPECT_TRUE(clock.pending.isEmpty()) << "accepting keeps it open";
    editor->respond(2);
    // Both answers reach the services immediately; only the closing waits for the clock.
    ASSERT_EQ(services->calls.size(), 2);
    EXPECT_EQ(services->calls[1].status, 2);
    ASSERT_EQ(clock.pending.size(), 1);
    EXPECT_EQ(clock.pending[0].first, 500);
    EXPECT_EQ(closes, 0);
    // Runs the scheduled work by hand in place of waiting 500 ms. The editor must still be alive
    // here.
    clock.pending[0].second();
    EXPECT_EQ(closes, 1);
}

// The form over the editor, offscreen, in each of its three modes.
TEST(SecondEventEditorView, EachModeShowsItsControlsAndTheirActionsReachTheEditor) {
    // Comes first, since Qt widgets and web pages cannot be built before the application object
    // exists.
    quenrak::test::webApp();
    auto services = std::make_shared<FakeServices>();
    services->folders = {folderOf(200, 200, "My calendar")};
    // The reader's page serves an invitation's description.
    services->account = readertest::accountWithEmail(QStringLiteral("demo@quenrak.test"));
    // Declared before the views so that it is destroyed after them and the page source stays in
    // place while a reader may still ask for it.
    ReaderPages pages(QStringLiteral("demo@quenrak.test"));
    using kvm::KVMCalendarComposeViewController;
    // Asks whether a control was itself hidden. isVisible would be false for every control of the
    // views below that are never shown, since it also depends on the parents.
    const auto visible = [](QWidget* w) { return !w->isHidden(); };

    // An unanswered invitation: read-only, the three answers, no send.
    WANMutableCalendarEvent asked = invitation("bob@quenrak.test", false);
    asked.setOrganizerName("Bob");
    // One part that must survive sanitising, the bold text, and one that must not, an image
    // pointing at a local file.
    asked.setBody("<p>Agenda: <b>budget</b></p><img src=\"file:///etc/hostname\">");
    bridge::calendar::setAttendeeList(asked, {attendeeOf("demo@quenrak.test", "Demo", 0),
                                              attendeeOf("carol@quenrak.test", "Carol", 1)});
    // Catches the delayed close of the decline further down, so that it does not run while the
    // test goes on.
    FakeLater clock;
    KVMCalendarComposeViewController invited(SecondEventEditor::withEvent(services, asked, clock.later()));
    invited.resize(480, 420);
    invited.show();
    // Lets the layout settle; the position checks below read real coordinates.
    QApplication::processEvents();
    EXPECT_TRUE(invited.titleTextField()->isReadOnly());
    EXPECT_EQ(invited.titleTextField()->text(), "Review");
    EXPECT_EQ(invited.locationTextField()->text(), kvm::localized("calendar.detail.location.empty"));
    EXPECT_TRUE(visible(invited.acceptButton()) && visible(invited.tentativeButton()) && visible(invited.declineButton()));
    EXPECT_FALSE(visible(invited.changeResponseButton()));
    EXPECT_FALSE(visible(invited.sendButton()));
    EXPECT_EQ(invited.descLabel()->text(), kvm::localized("calendar.detail.desc.fmt").arg("Bob"));
    // The description in the reader's page, after its sanitiser.
    EXPECT_EQ(invited.bodyView(), nullptr) << "an attendee edits no description";
    zorvel::KVMMailReaderView* reader = invited.descriptionReader();
    ASSERT_NE(reader, nullptr);
    QSignalSpy reported(reader, &zorvel::KVMMailReaderView::frameLoaded);
    // The page loads asynchronously, so the test spins the event loop until the signal arrives and
    // gives up after 20 seconds.
    ASSERT_TRUE(reported.wait(20000)) << "the page never reported its height";
    const auto served = zorvel::readerSchemeHandler().servedContent(reader->controller().mail());
    ASSERT_TRUE(served);
    EXPECT_TRUE(served->body.contains("<b>budget</b>")) << served->body.toStdString();
    // Looks for the scheme anywhere in the body, so a leftover in an attribute or in plain text
    // would fail as well.
    EXPECT_FALSE(served->body.contains("file:")) << served->body.toStdString();
    EXPECT_FALSE(invited.dateView()->isEditable());
    // The field is 448 wide at most, neither editable nor selectable; the
    // two separators, the upper one only for an invitation.
    EXPECT_EQ(invited.recipientTokenField()->preferredMaxWidth(), 448);
    EXPECT_FALSE(invited.recipientTokenField()->isEnabled());
    EXPECT_FALSE(invited.recipientTokenField()->editable);
    for (auto* line : {invited.seperator(), invited.topSeperator()}) {
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line->style(), 5u);
        EXPECT_TRUE(visible(line));
    }
    EXPECT_FALSE(visible(invited.recipientPlaceholder())) << "attendees are shown";
    EXPECT_EQ(invited.recipientLabel()->text(), kvm::localized("calendar.compose.attendees"));
    // The tokens 4 after their caption; the column keeps its 16 at the left.
    const auto gap = [](KVMCalendarComposeViewController& editor) {
        // Distance from the label's right edge to the field's left edge. A label at 16 that is 80
        // wide ends at 96, so a field at 100 gives 4.
        const QWidget* label = editor.recipientLabel();
        return editor.recipientTokenField()->x() - (label->x() + label->width());
    };
    EXPECT_EQ(gap(invited), 4);
    EXPECT_EQ(invited.titleTextField()->x(), 16);
    EXPECT_EQ(invited.recipientLabel()->x(), 16);
    EXPECT_FALSE(invited.folderButton()->isEnabled()) << "the folder is shown, not chosen";
    ASSERT_EQ(invited.recipientTokenField()->tokenArray().size(), 2);
    quenrak::test::saveScreenshot(invited.grab().toImage(), "second-editor-invited.png");
    // The token icons: the attendee's answer, tentative without one.
    auto& tokens = invited.recipientTokenField()->tokens();
    auto* delegate = invited.recipientTokenField()->delegate();
    const auto icon = [&](int i) {
        // When the delegate has no image the result is a null one, which then fails the comparison
        // instead of dereferencing nothing.
        return delegate->attachImageForToken(tokens, invited.recipientTokenField()->tokenArray()[i]).value_or(QImage());
    };
    using Icon = kvm::EventEditorController::StatusIcon;
    // Demo has status 0 and gets the suspended icon; Carol has status 1 and gets the accepted one.
    EXPECT_EQ(icon(0), kvm::attendeeStatusImage(Icon::Suspend));
    EXPECT_EQ(icon(1), kvm::attendeeStatusImage(Icon::Accept));
    // The token menu: its address checked, copy, add to the contacts.
    QMenu* menu = invited.menuForTokenAt(1);
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->title(), "Contextual Menu");
    const auto actions = menu->actions();
    // The entries are picked by position below: 0 is the address, 2 copies it and 4 adds it to the
    // contacts.
    ASSERT_EQ(actions.size(), 5);
    EXPECT_EQ(actions[0]->text(), "carol@quenrak.test");
    EXPECT_TRUE(actions[0]->isChecked());
    actions[2]->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), "carol@quenrak.test");
    actions[4]->trigger();
    // The newest contact is the last one. On an empty list value() gives a default string, so the
    // check fails without reading out of range.
    EXPECT_EQ(services->contacts.value(services->contacts.size() - 1), "carol@quenrak.test");
    QTest::mouseClick(invited.declineButton(), Qt::LeftButton);
    ASSERT_EQ(services->calls.size(), 1);
    EXPECT_EQ(services->calls[0].status, 2);
    EXPECT_EQ(clock.pending.size(), 1) << "a decline closes half a second later";

    // An answered one: the pop-up with the answer chosen, no buttons.
    services->ownStatus = 3;
    // The event still lists demo with status 0; the answer shown here comes from the services' own
    // status, 3.
    KVMCalendarComposeViewController answered(SecondEventEditor::withEvent(services, asked));
    EXPECT_FALSE(visible(answered.acceptButton()));
    EXPECT_TRUE(visible(answered.changeResponseButton()));
    EXPECT_EQ(answered.changeResponseButton()->count(), 3);
    // Rows are not status codes: status 3 sits in row 1, and choosing row 0 below sends status 1.
    EXPECT_EQ(answered.changeResponseButton()->currentIndex(), 1) << "tentative";
    auto* pulldown = qobject_cast<KVMPopUpButton*>(answered.changeResponseButton());
    ASSERT_TRUE(pulldown);
    EXPECT_TRUE(pulldown->forcePulldown);
    // Emits the signal a user's choice would cause; setting the index from code does not emit it.
    answered.changeResponseButton()->activated(0);
    ASSERT_EQ(services->calls.size(), 2);
    EXPECT_EQ(services->calls[1].status, 1);

    // Organising: editable, sent as an update (which sends nothing).
    KVMCalendarComposeViewController organised(
        SecondEventEditor::withInstance(services, invitation("demo@quenrak.test", false), {}));
    EXPECT_FALSE(organised.titleTextField()->isReadOnly());
    EXPECT_TRUE(visible(organised.sendButton()));
    EXPECT_EQ(organised.sendButton()->text(), kvm::localized("更新"));
    EXPECT_FALSE(visible(organised.acceptButton()) || visible(organised.changeResponseButton()));
    // The same 448 as for the invitation, though this view was never resized to 480.
    EXPECT_EQ(organised.recipientTokenField()->preferredMaxWidth(), 448);
    EXPECT_FALSE(visible(organised.topSeperator()));
    EXPECT_TRUE(visible(organised.seperator()));

    // An invitation without attendees: the field says so, its label stays.
    KVMCalendarComposeViewController alone(SecondEventEditor::withEvent(services, invitation("bob@quenrak.test", false)));
    EXPECT_TRUE(visible(alone.recipientPlaceholder()));
    EXPECT_EQ(alone.recipientPlaceholder()->text(), kvm::localized("calendar.compose.norecipient.placeholder"));
    EXPECT_EQ(alone.recipientPlaceholder()->parentWidget(), alone.recipientTokenField());
    EXPECT_EQ(alone.recipientLabel()->text(), kvm::localized("calendar.compose.attendees"));
    alone.resize(480, 420);
    alone.show();
    QApplication::processEvents();
    // With no tokens the field starts 16 after its caption, against 4 when attendees are shown.
    EXPECT_EQ(gap(alone), 16);

    // Creating: no icons on tokens; typed fields go to the own calendar
    // and the window closes.
    QWidget host;
    // Owned by its parent, which deletes it. The host is the top-level window that the file panel
    // attaches to and that sending closes.
    auto* created = new KVMCalendarComposeViewController(
        SecondEventEditor::newWithInitialTime(services, QDateTime(QDate(2024, 3, 5), QTime(9, 0)), kSecondNow), &host);
    auto* hostLayout = new QVBoxLayout(&host);
    hostLayout->setContentsMargins(0, 0, 0, 0);
    hostLayout->addWidget(created);
    host.resize(480, 420);
    host.show();
    QApplication::processEvents();
    EXPECT_EQ(created->sendButton()->text(), kvm::localized("calendar.compose.send"));
    EXPECT_TRUE(created->dateView()->isEditable());
    EXPECT_EQ(created->recipientTokenField()->preferredMaxWidth(), 0) << "a new event's field keeps its own width";
    EXPECT_EQ(created->recipientPlaceholder()->text(), kvm::localized("calendar.compose.recipient.placeholder"));
    EXPECT_TRUE(visible(created->recipientPlaceholder()));
    // Beginning to edit a field folds the date block.
    host.activateWindow();
    // Focus changes take effect only in the active window, so the folding check would be
    // meaningless before this.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
    // Moves focus away from the subject first; if it already had focus, setting it again would
    // bring no focus event and nothing would fold.
    created->sendButton()->setFocus(Qt::MouseFocusReason);
    created->dateView()->setViewMode(1);
    ASSERT_EQ(created->dateView()->viewMode(), 1);
    created->titleTextField()->setFocus(Qt::MouseFocusReason);
    QApplication::processEvents();
    ASSERT_TRUE(created->titleTextField()->hasFocus());
    EXPECT_EQ(created->dateView()->viewMode(), 0) << "editing the subject folded the date";
    const auto typed = WANAttendeeToken::GenerateAttendeeToken("zoe@quenrak.test", "Zoe").toVariant();
    // For a new event the delegate does answer, but with a null image, so the result can be
    // dereferenced directly.
    EXPECT_TRUE(created->recipientTokenField()->delegate()->attachImageForToken(created->recipientTokenField()->tokens(), typed)->isNull());
    QTest::keyClicks(created->titleTextField(), "Plan");
    quenrak::test::saveScreenshot(host.grab().toImage(), "second-editor-new.png");
    // Add attachment: a sheet on the editor's window whose button says what
    // it takes, made once.
    created->addAttachmentButton()->click();
    QFileDialog* panel = created->chooseFilePanel();
    ASSERT_TRUE(panel);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->windowModality(), Qt::WindowModal);
    EXPECT_EQ(panel->parentWidget(), &host);
    EXPECT_EQ(panel->fileMode(), QFileDialog::ExistingFiles);
    EXPECT_EQ(panel->labelText(QFileDialog::Accept), kvm::localized("choose files as attachments"));
    // Dismissed before the next click, because a window-modal dialog blocks input to its window.
    // Rejecting only hides the panel, so the second click must bring back the same object.
    panel->reject();
    created->addAttachmentButton()->click();
    EXPECT_EQ(created->chooseFilePanel(), panel);
    panel->reject();
    QTest::mouseClick(created->sendButton(), Qt::LeftButton);
    // The third call overall, after the decline and the changed answer; organising and the
    // attendee-less invitation added none.
    ASSERT_EQ(services->calls.size(), 3);
    EXPECT_EQ(services->calls[2].event.subject(), "Plan");
    EXPECT_EQ(services->calls[2].folder.rid(), 200u);
    EXPECT_FALSE(host.isVisible()) << "sending closes the window at once";

    // Wrapped in its scroll view, the description is no longer clamped.
    QScrollArea* scroll = organised.wrappedScrollView();
    // Asking again must return the same scroll area, not wrap a second time.
    EXPECT_EQ(scroll, organised.wrappedScrollView());
    EXPECT_EQ(scroll->size(), QSize(480, 380));
    organised.webFrameHeightDidUpdate(400);
    EXPECT_EQ(organised.bodyView()->height(), 400);
    // A scroll area deletes the widget it holds. Taking the widget out first keeps the deletion
    // below from destroying something the stack-held view still needs.
    scroll->takeWidget();
    delete scroll;
}

// The attendee field's suggestions: the first account's contacts (no mail
// search), an address already in the field left out, a chosen row a token
// named by its name or else its address.
TEST(SecondEventEditorView, TheAttendeeFieldSuggestsContactsNotYetInIt) {
    quenrak::test::webApp();
    auto services = std::make_shared<FakeServices>();
    services->folders = {folderOf(200, 200, "My calendar")};
    struct Searches final : AttendeeSearchSeams {
        // Only counts; it never calls back, so any suggestion that appears must have come from the
        // contacts.
        Cancel searchMailAttendees(const QString&, const WANAccount&, int, std::function<void(const Records&)>,
                                   std::function<void()>) override {
            ++mailSearches;
            return {};
        }
        Cancel searchContacts(const QString& term, const WANAccount& account, int,
                              std::function<void(const Records&)> delivered) override {
            terms << term;
            accounts << account;
            // Delivers before returning and whatever the term is: one address already in the
            // field, one contact without a name and one with a name.
            delivered({{"demo@quenrak.test", "Demo"}, {"zoe@quenrak.test", ""}, {"carol@quenrak.test", "Carol"}});
            return {};
        }
        int mailSearches = 0;
        QStringList terms;
        QList<WANAccount> accounts;
    };
    auto searches = std::make_shared<Searches>();
    // Demo both organizes and attends, which gives an editor in organizer mode whose field already
    // holds demo's token.
    WANMutableCalendarEvent organised = invitation("demo@quenrak.test", true);
    kvm::KVMCalendarComposeViewController view(SecondEventEditor::withInstance(services, organised, {}), nullptr, searches);
    auto& completion = view.autoCompletionSource();
    EXPECT_EQ(view.recipientTokenField()->completionSource, &completion);
    ASSERT_TRUE(view.editor().account());
    EXPECT_EQ(completion.account(), *view.editor().account());
    // The current tokens go along with the term, and they are what demo's contact is matched
    // against. The callback is empty because the test polls the count instead.
    completion.loadWithSearchString("o", view.recipientTokenField()->tokenArray(), [] {});
    ASSERT_TRUE(QTest::qWaitFor([&] { return completion.searchResultsCount() > 0; }, 2000));
    EXPECT_EQ(searches->mailSearches, 0) << "the mail attendees are not searched";
    EXPECT_EQ(searches->terms, QStringList{"o"});
    // Three contacts are delivered and demo is dropped. The others keep their order, so zoe is row
    // 0 and Carol row 1.
    ASSERT_EQ(completion.searchResultsCount(), 2) << "demo is already an attendee";
    EXPECT_EQ(completion.titleForSearchResultAtRow(0), "zoe@quenrak.test");
    const WANAttendeeToken zoe = WANAttendeeToken::fromVariant(completion.representedObjectFromSelectedResultAtRow(0));
    EXPECT_EQ(zoe.email(), "zoe@quenrak.test");
    EXPECT_EQ(zoe.name(), "zoe@quenrak.test") << "no name: the address";
    const WANAttendeeToken carol = WANAttendeeToken::fromVariant(completion.representedObjectFromSelectedResultAtRow(1));
    EXPECT_EQ(carol.name(), "Carol");
}

}  // namespace
