/*
 * Drives the real event editor windows, the date picker, the folder list and the read-only
 * occurrence detail with keys, clicks and signals, then checks widget state, recorded service
 * calls and painted pixels. WindowWorld joins the parts: it hands the recorded services, a fixed
 * clock, a toast list and silent searches to EventEditorWindows, whose open calls make the
 * windows. Where the editor waits for a service, the test runs the stored callback itself, so the
 * state before and after the answer can both be checked. Windows go through posted deletions,
 * which the tests deliver by hand before they look at a QPointer. Singletons such as the window
 * manager are shared by the whole process, so counts are compared with a value taken beforehand.
 */
#include "UI/Calendar/Editor/event_editor_window.h"

#include <gtest/gtest.h>

#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeEdit>
#include <QWebEngineScript>
#include <QWebEngineView>

#include "Infrastructure/Shell/dissociate_window_manager.h"
#include "Infrastructure/Shell/notification_bus.h"
#include "UI/Calendar/Editor/calendar_editor_drawing.h"
#include "UI/Calendar/Editor/calendar_folder_chooser.h"
#include "UI/Calendar/Editor/calendar_instance_detail.h"
#include "bridge/calendar/wan_calendar_service.h"
#include "calendar_instance.h"
#include "UI/Calendar/Editor/calendar_folder_menu_item_view.h"
#include "UI/Calendar/Editor/event_date_view.h"
#include "UI/Calendar/Editor/rv_date_picker.h"
#include "UI/Components/Common/kvm_popover.h"
#include "UI/Components/Common/kvm_popup_button.h"
#include "UI/Components/Common/MTTokenField/mt_token_completion_popup.h"
#include "UI/Components/Common/MTTokenField/mt_token_field.h"
#include "UI/Components/Common/kvm_ui_configuration.h"
#include "UI/Components/Common/wan_avatar_draw_util.h"
#include "UI/Components/Common/wan_web_image_manager.h"
#include "UI/Mail/Compose/attendee_completion_cell.h"
#include "UI/Components/Common/MTTokenField/mt_token_text_view.h"
#include "UI/Components/Zorvel/Attachment/attachment_list_model.h"
#include "UI/Components/Zorvel/Attachment/wan_attachments_list_view.h"
#include "UI/Components/Zorvel/Attachment/wan_calendar_attachment_view_model.h"
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/kvm_mail_reader_view.h"
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/reader_mail_source.h"
#include "tests/UI/Calendar/Editor/event_editor_fakes.h"
#include "tests/UI/Calendar/Editor/event_editor_worlds.h"
#include "tests/UI/Components/Zorvel/MailBiz/reader_fixtures.h"
#include "tests/UI/Components/Zorvel/web_test_app.h"

namespace {

using kvm::EventEditorController;
using kvm::EventEditorWidget;
using kvm::EventEditorWindow;
using namespace eventtest;

// A fixed "now" in local time, which the pinned zone makes the same moment on each machine. A new
// event's proposed times come from it, not from the day the tests run.
const QDateTime kWindowNow(QDate(2024, 3, 1), QTime(8, 0), Qt::LocalTime);

// The base is constructed before the members, so what it sets up exists when the services and the
// windows are made. Members go in reverse order: windows is destroyed while services is still
// held. The services are shared, so a test may change their fields after the world is built, up to
// the moment the editor reads them.
struct WindowWorld : quenrak::test::WebAppFirst {
    WindowWorld() {
        // Two folders of one type, so that a new event has a default, the first, and another
        // folder to move to.
        services->folders = {folderOf(200, 200, "My calendar"), folderOf(201, 200, "Team")};
        kvm::EventEditorWindows::Environment env;
        env.services = services;
        env.now = [] { return kWindowNow; };
        // The toasts land in this world's list through the captured this, so the world must stay
        // where it is while its windows are in use.
        env.toast = [this](const QString& text) { toasts.push_back(text); };
        env.searches = std::make_shared<NoSearches>();
        windows = std::make_unique<kvm::EventEditorWindows>(std::move(env));
    }
    // closeDirectly skips the question about unsaved changes, which would otherwise leave a window
    // with typed text open. The posted deletions are then delivered here, before the members the
    // windows use are destroyed. The loop takes each editor window of the process, not just this
    // world's: with two worlds alive, the one that goes first closes the other's windows too.
    ~WindowWorld() {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* window = qobject_cast<EventEditorWindow*>(w)) window->closeDirectly();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    std::shared_ptr<FakeServices> services = std::make_shared<FakeServices>();
    std::unique_ptr<kvm::EventEditorWindows> windows;
    QStringList toasts;
};

// False for a window that is hidden as well as for one already deleted, since the QPointer is then
// null; the tests need not know which of the two a close leads to.
bool shown(QPointer<EventEditorWindow> window) { return window && window->isVisible(); }

// Walks through three closings: an untouched window goes at once, a changed one asks and stays on
// the first answer, and the same window asks again and goes on the second. The subject typed
// before is checked in between, so keeping on editing has to lose nothing.
TEST(EventEditorWindow, ClosingAsksOnlyWithChanges) {
    WindowWorld w;
    QPointer<EventEditorWindow> untouched = w.windows->openNew();
    EXPECT_EQ(untouched->windowTitle(), kvm::localized("calendar.compose.title"));
    untouched->performClose();
    EXPECT_FALSE(shown(untouched)) << "untouched closes at once";

    QPointer<EventEditorWindow> window = w.windows->openNew();
    window->editor()->subjectField()->setFocus();
    QTest::keyClicks(window->editor()->subjectField(), "Plan");
    EXPECT_EQ(window->editor()->controller().subject(), "Plan");
    // Ctrl+W asks as the close button does.
    window->activateWindow();
    // The close shortcut is delivered to the active window, so typing it before the activation has
    // arrived could miss the editor.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    QTest::keySequence(window, QKeySequence::Close);
    ASSERT_TRUE(window->alertWindow());
    EXPECT_TRUE(shown(window));
    // The alert's buttons are found by their translated captions, so their order does not matter
    // here. Events are processed after the click so that what it posted has run before the window
    // is looked at.
    for (QAbstractButton* b : window->alertWindow()->buttons()) {
        if (b->text() == kvm::localized("calendar.compose.cancelEdit.continue")) b->click();  // first: keep editing
    }
    QCoreApplication::processEvents();
    // Checked before the window is used again: a QPointer turns null when its object is deleted,
    // and the next lines would go through that null pointer.
    ASSERT_TRUE(window) << "deleted";
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->editor()->subjectField()->text(), "Plan");
    window->performClose();
    ASSERT_TRUE(window->alertWindow());
    for (QAbstractButton* b : window->alertWindow()->buttons()) {
        if (b->text() == kvm::localized("calendar.compose.cancelEdit.cancel")) b->click();
    }
    QCoreApplication::processEvents();
    EXPECT_FALSE(shown(window)) << "the second button closes";
}

// Follows a send to its end: the click has the page deliver the description, the services record
// the call, the window closes without waiting for the service, and the failure brings a toast and
// a window with the same fields. The reopened window must still be in create mode, since the
// refused event was never stored.
TEST(EventEditorWindow, SendClosesAndARefusalReopensTheFields) {
    WindowWorld w;
    QPointer<EventEditorWindow> window = w.windows->openNew();
    QTest::keyClicks(window->editor()->subjectField(), "Plan");
    window->editor()->sendButton()->click();
    // The description comes from a web page and arrives later than the click, so the call is
    // waited for, up to ten seconds, and not expected at once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.services->calls.isEmpty(); }, 10000));
    EXPECT_FALSE(shown(window)) << "closed without asking";
    // The refusal is played by the stored callback. The error's own text, "refused", is not what
    // the user reads: the toast carries the translated message for a failed send.
    w.services->calls[0].fail(WANError(1201, "refused", {}));
    EXPECT_EQ(w.toasts, QStringList{kvm::localized("calendar.send.failed")});
    // The fields may come back in another window object than the first, so the visible editor is
    // looked for among the top-level windows and not through the old pointer.
    EventEditorWindow* again = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        auto* candidate = qobject_cast<EventEditorWindow*>(top);
        if (candidate && candidate->isVisible()) again = candidate;
    }
    ASSERT_TRUE(again);
    EXPECT_EQ(again->editor()->subjectField()->text(), "Plan");
    EXPECT_TRUE(again->isCreate());
    quenrak::test::saveScreenshot(again->grab().toImage(), "event-send-refused.png");
}

TEST(EventEditorWindow, OneWindowPerOccurrence) {
    WindowWorld w;
    WANMutableCalendarEvent event;
    event.setSubject("Review");
    event.setOrganizerEmail("bob@quenrak.test");
    bridge::calendar::setAttendeeList(event, {attendeeOf("demo@quenrak.test", "Demo", 0)});
    WANMutableCalendarInstance instance;
    // The window manager is shared by the process and may already hold windows of other tests, so
    // the count is compared with this one: two openings of the same occurrence may add one.
    const size_t before = biz::DissociateWindowManager::shared().count();
    // Bob organizes and the account's own address is among the attendees, which puts the editor in
    // attendee mode. The second call takes the same event and occurrence, hence the same key, and
    // must return the window already open.
    QPointer<EventEditorWindow> first = w.windows->openOccurrence(event, instance);
    QPointer<EventEditorWindow> second = w.windows->openOccurrence(event, instance);
    EXPECT_EQ(first, second);
    EXPECT_EQ(biz::DissociateWindowManager::shared().count(), before + 1);
    EXPECT_NE(first->windowTitle(), kvm::localized("calendar.compose.title")) << "only a new event gets that title";
    EXPECT_TRUE(kvm::EventEditorWindows::occurrenceKey(event, instance).startsWith("CalendarDetail"));
    // Attendee mode: the answers, no send.
    EXPECT_FALSE(first->editor()->sendButton()->isVisibleTo(first));
    EXPECT_TRUE(first->editor()->acceptButton()->isVisibleTo(first));
    // The answer pop-up's items each carry their answer's picture.
    QComboBox* answers = first->editor()->responsePopUp();
    ASSERT_EQ(answers->count(), 3);
    for (int row = 0; row < 3; ++row) EXPECT_FALSE(answers->itemIcon(row).isNull()) << row;
}

// Opens an event from another person's folder, checks the locked state, then answers once with no
// and once with yes. What the editor had turned off for its own reasons, here the folder pop-up of
// organizer mode, must not be turned on by the yes; the rest follows the answer.
TEST(EventEditorWindow, TheLockTurnsBackExactlyWhatWasOn) {
    for (bool yes : {false, true}) {
        WindowWorld w;
        // The folder belongs to someone else, and that makes the editor ask whether it may be
        // changed. The fake keeps the answer back, so the locked state lasts until canModify is
        // called below.
        w.services->eventFolder = folderOf(400, 13, "Bob's", "bob@quenrak.test");
        WANMutableCalendarEvent event;
        event.setSubject("Shared");
        event.setOrganizerEmail("bob@quenrak.test");
        QPointer<EventEditorWindow> window = w.windows->openOccurrence(event, WANMutableCalendarInstance());
        EventEditorWidget* editor = window->editor();
        ASSERT_EQ(editor->controller().mode(), EventEditorController::OrganizerMode);
        // Off before the lock (organizer mode): the folder pop-up.
        EXPECT_FALSE(editor->folderButton()->isEnabled());
        EXPECT_TRUE(editor->subjectField()->isReadOnly());
        EXPECT_FALSE(editor->sendButton()->isEnabled());
        EXPECT_FALSE(editor->dateView()->isEditable());
        // An empty std::function throws when called, so this makes sure that the editor has asked
        // before the answer is given.
        ASSERT_TRUE(w.services->canModify);
        // Off, a button is light grey, not the blue of a pressed one.
        for (QAbstractButton* off : {static_cast<QAbstractButton*>(editor->sendButton()),
                                     static_cast<QAbstractButton*>(editor->addAttachmentButton())}) {
            // Two pixels from the left edge at half height lies beside the title, so the
            // background is read and not a letter.
            const QImage look = off->grab().toImage();
            EXPECT_EQ(look.pixelColor(2, look.height() / 2), QColor(232, 232, 232)) << off->text().toStdString();
        }
        if (!yes) quenrak::test::saveScreenshot(window->grab().toImage(), "event-editor-locked.png");
        // The one step the two rounds differ in: false leaves the lock in place, true takes it
        // off.
        w.services->canModify(yes);
        EXPECT_EQ(!editor->subjectField()->isReadOnly(), yes);
        EXPECT_EQ(editor->sendButton()->isEnabled(), yes);
        EXPECT_EQ(editor->dateView()->isEditable(), yes);
        EXPECT_FALSE(editor->folderButton()->isEnabled()) << "what was off stays off";
        window->closeDirectly();
    }
}

// The attachments' row is as high as its chips, however many rows of them
// there are, plus 8: none is cut off or hidden behind a scroll.
TEST(EventEditorWindow, ManyAttachmentsMakeTheirRowAsHighAsTheirChips) {
    // Nine chips in a window 640 wide need several rows. The test compares the row's height with
    // the list's own size hint plus 8, and then checks that the last chip lies inside the list, so
    // a wrong hint cannot pass by agreeing with itself.
    WindowWorld w;
    QPointer<EventEditorWindow> window = w.windows->openNew();
    ASSERT_TRUE(window);
    kvm::attachment::WANAttachmentsListView* list = window->editor()->attachmentList();
    QTemporaryDir dir;
    QStringList files;
    for (int i = 0; i < 9; ++i) {
        // The file object is local to the loop, so each file is closed and its 2048 bytes written
        // out before the editor is given the names.
        QFile file(dir.filePath(QStringLiteral("agenda-part-%1.pdf").arg(i)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(2048, 'x'));
        files.push_back(file.fileName());
    }
    window->editor()->addFiles(files);
    // The width decides how many chips fit side by side and so how many rows there are; it is set
    // before the heights are measured.
    window->resize(640, 700);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    QTest::qWait(20);
    QWidget* row = window->editor()->areaWidget(EventEditorController::AttachmentsArea);
    ASSERT_TRUE(row->isVisibleTo(window));
    // Index 8 is the ninth and last file. The rectangle is empty when the view has not laid the
    // item out, which the next check rules out.
    const QRect last = list->visualRect(list->model()->index(8, 0));
    ASSERT_FALSE(last.isEmpty());
    EXPECT_GT(last.bottom(), 72) << "the fixture needs more than 72 px of chips";
    EXPECT_EQ(row->height(), list->sizeHint().height() + 8);
    // QRect::bottom is the last pixel inside, one less than top plus height: a chip whose bottom
    // is 99 needs a list 100 high, hence the + 1.
    EXPECT_GE(list->height(), last.bottom() + 1) << "the last row is cut off";
    EXPECT_EQ(list->mapTo(row, QPoint(0, 0)).y(), 0);
    window->closeDirectly();
}

TEST(EventEditorWindow, KeyboardMovesThroughTheFieldsAndTheSubjectCollapsesTheDate) {
    WindowWorld w;
    QPointer<EventEditorWindow> window = w.windows->openNew();
    window->activateWindow();
    EventEditorWidget* editor = window->editor();
    // Mode 1 is the expanded date block and 0 the collapsed one. It is expanded first, so that the
    // 0 found below can come from the subject taking the focus and not from the starting state.
    editor->dateView()->setViewMode(1);
    editor->subjectField()->setFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(editor->dateView()->viewMode(), 0) << "the subject's focus collapses the date";
    // Return and Tab serve as moves between the fields: Return in the subject goes on to the
    // location, Tab leaves the location. The empty texts show that neither key left a character
    // behind.
    QTest::keyClick(editor->subjectField(), Qt::Key_Return);
    EXPECT_TRUE(editor->locationField()->hasFocus());
    EXPECT_TRUE(editor->subjectField()->text().isEmpty()) << "nothing inserted";
    QTest::keyClick(editor->locationField(), Qt::Key_Tab);
    EXPECT_FALSE(editor->locationField()->hasFocus());
    EXPECT_TRUE(editor->locationField()->text().isEmpty());
}

TEST(EventEditorWindow, FoldersListedWithTheEditorsChosen) {
    WindowWorld w;
    QPointer<EventEditorWindow> window = w.windows->openNew();
    KVMPopUpButton* folders = window->editor()->folderButton();
    ASSERT_EQ(folders->count(), 2);
    EXPECT_EQ(folders->currentIndex(), 0);
    EXPECT_TRUE(folders->isEnabled()) << "create mode may move the event";
    // QComboBox emits activated for a user's choice and not when the index is set by code, so the
    // signal is emitted by hand. The editor takes the row from the argument: row 1 is the folder
    // with id 201.
    emit folders->activated(1);
    EXPECT_EQ(window->editor()->controller().folder().rid(), 201u);

    // An event kept in a folder the list does not hold: the pop-up selects
    // the first folder and its face names the event's own.
    WANMutableCalendarEvent elsewhere;
    // With neither organizer nor attendees set, this is an existing event of the user's own, and
    // its folder, 202, is not among 200 and 201. The pop-up cannot select it, so its index stays
    // at 0 while the controller and the view laid over the pop-up keep 202; a send would otherwise
    // move the event.
    elsewhere.setSubject("Review");
    w.services->eventFolder = folderOf(202, 200, "Archive");
    QPointer<EventEditorWindow> own = w.windows->openOccurrence(elsewhere, WANMutableCalendarInstance());
    EXPECT_EQ(own->editor()->folderButton()->currentIndex(), 0);
    EXPECT_EQ(own->editor()->controller().folder().rid(), 202u);
    EXPECT_EQ(own->editor()->chosenFolderView()->folder().rid(), 202u);

    WindowWorld none;
    // The list is emptied after the world is built but before a window opens; that is early
    // enough, since the editor asks the services when it opens.
    none.services->folders.clear();
    QPointer<EventEditorWindow> empty = none.windows->openNew();
    EXPECT_EQ(empty->editor()->folderButton()->count(), 0);
}

// Takes the picker through its whole life: expanding over the field, choosing a day in the
// calendar, typing one, being hidden by a notice, refusing a day and being disabled. The proposed
// list grows with each day offered for validation, so its size tells which steps count as a
// choice.
TEST(RVDatePicker, PopUpSizePlaceAndDays) {
    quenrak::test::webApp();
    QWidget host;
    host.resize(300, 200);
    auto* picker = new kvm::RVDatePicker(&host);
    picker->move(0, 0);
    picker->setDayAndTime(QDateTime(QDate(2024, 5, 3), QTime(14, 30)));
    host.show();
    QList<QDateTime> proposed;
    // Called with the complete new value before the picker takes it; returning true accepts. It
    // writes to the local list, and is replaced further down by one that refuses.
    picker->validateProposedDateValue = [&](const QDateTime& p) {
        proposed.push_back(p);
        return true;
    };
    picker->expand();
    auto* popup = picker->expandedWindow();
    ASSERT_TRUE(popup);
    EXPECT_EQ(popup->size(), QSize(142, 180));
    EXPECT_EQ(popup->pos(), picker->mapToGlobal(QPoint(0, 0))) << "top-left on the field's";
    EXPECT_TRUE(picker->isExpanding());
    // The white panel's right edge stands 4 px in from the right, its left
    // part's top 6 px below the top; the step is at 62 % of the inset width.
    {
        auto* panel = popup->expandedView();
        // The panel alone, without the fields laid over it.
        QImage drawn(panel->size(), QImage::Format_ARGB32_Premultiplied);
        // Black first, so that a pixel the panel leaves unpainted cannot be taken for its white.
        drawn.fill(Qt::black);
        // The flags name the window background alone; without DrawChildren the fields laid over
        // the panel stay out of the picture.
        panel->render(&drawn, QPoint(), QRegion(), QWidget::DrawWindowBackground);
        const QColor white(Qt::white);
        const int w = drawn.width(), h = drawn.height();
        EXPECT_EQ(drawn.pixelColor(w - 6, h / 2), white);
        EXPECT_NE(drawn.pixelColor(w - 3, h / 2), white) << "the panel ends at w - 4";
        EXPECT_EQ(drawn.pixelColor(20, 8), white);
        EXPECT_NE(drawn.pixelColor(20, 4), white) << "the left part's top is 6 px down";
        // The product is cut to a whole pixel: for a panel 142 wide, 0.62 × 138 is 85.56, so the
        // step is at 85. At height 12 the pixel at 97 must not be white yet, while the one at 81
        // already is.
        const int step = int(0.62 * (w - 4));
        EXPECT_NE(drawn.pixelColor(step + 12, 12), white) << "right of the step the panel starts lower";
        EXPECT_EQ(drawn.pixelColor(step - 4, 12), white);
    }
    // Arrows move, Return chooses.
    QCalendarWidget* calendar = popup->visualPicker();
    calendar->setSelectedDate(QDate(2024, 5, 12));
    // activated is what the calendar emits for Return or a double click. The single proposal found
    // next shows that moving the selection and choosing it do not both count. The time comes from
    // the picker, so only the day changes.
    emit calendar->activated(calendar->selectedDate());
    ASSERT_EQ(proposed.size(), 1);
    EXPECT_EQ(proposed[0], QDateTime(QDate(2024, 5, 12), QTime(14, 30))) << "12 May keeps 14:30";
    EXPECT_EQ(picker->date(), QDate(2024, 5, 12));
    EXPECT_FALSE(popup->isVisible());

    // A day typed into the pop-up's field counts once the typing ends, and
    // the calendar follows it.
    picker->expand();
    QDateEdit* field = picker->expandedWindow()->smallPicker();
    EXPECT_EQ(field->date(), QDate(2024, 5, 12)) << "the field shows the picker's day";
    // Setting the date stands for typing: the calendar follows at once, but the proposal waits for
    // editingFinished. A half-typed day is thus never offered for validation.
    field->setDate(QDate(2024, 5, 20));
    EXPECT_EQ(picker->expandedWindow()->visualPicker()->selectedDate(), QDate(2024, 5, 20));
    EXPECT_EQ(proposed.size(), 1) << "not while typing";
    emit field->editingFinished();
    ASSERT_EQ(proposed.size(), 2);
    EXPECT_EQ(proposed[1], QDateTime(QDate(2024, 5, 20), QTime(14, 30)));
    EXPECT_EQ(picker->date(), QDate(2024, 5, 20));

    // Another window's activation (the close notice) hides it.
    picker->expand();
    ASSERT_TRUE(picker->expandedWindow()->isVisible());
    // The notice travels over the shared bus, so the picker hides without a call from this test
    // and without the window that was activated knowing it.
    biz::NotificationBus::shared().post(QString::fromLatin1(kvm::kShouldCloseExpandedDatePicker));
    EXPECT_FALSE(picker->expandedWindow()->isVisible());
    EXPECT_FALSE(picker->isExpanding());

    // A refused day keeps the field's value.
    picker->validateProposedDateValue = [](const QDateTime&) { return false; };
    picker->proposeDay(QDate(2024, 5, 1));
    EXPECT_EQ(picker->date(), QDate(2024, 5, 20));

    picker->setEnabled(false);
    // The expanded window outlives being hidden, so its being there proves nothing: the pointer
    // must be the same as before the clicks, and the picker must not count as expanding.
    kvm::RVDatePickerExpandedWindow* before = picker->expandedWindow();
    QTest::mouseClick(picker, Qt::LeftButton);
    // The field inside the picker gets a click of its own, because a mouse event goes to the child
    // under the pointer and not to the picker first.
    QTest::mouseClick(picker->findChild<QLineEdit*>(), Qt::LeftButton);
    EXPECT_EQ(picker->expandedWindow(), before) << "a disabled picker opens nothing";
    EXPECT_FALSE(picker->isExpanding());
}

TEST(EventDateView, ARefusedEndIsPutBack) {
    quenrak::test::webApp();
    kvm::EventDateModel model;
    // The event starts at 9:00 and, as the first check shows, ends at 10:00 by default. That hour
    // is what the refused change has to return to.
    model.setupForNewEvent(QDateTime(QDate(2024, 3, 5), QTime(9, 0)), kWindowNow);
    kvm::EventDateView view(model);
    view.setViewMode(1);
    int edits = 0;
    QObject::connect(&view, &kvm::EventDateView::edited, [&] { ++edits; });
    // 8:00 lies before the 9:00 start, so the model refuses it. The picker has already taken the
    // value by then, and the view has to write the model's 10:00 back, or the two would differ.
    view.endTimePicker()->setTime(QTime(8, 0));
    EXPECT_EQ(view.endTimePicker()->time(), QTime(10, 0)) << "refused and put back";
    // An all-day event covers its whole day, so the summary runs from 0:00 to 23:59 and the time
    // fields have nothing to say.
    view.allDayButton()->setChecked(true);
    EXPECT_FALSE(view.startTimePicker()->isVisibleTo(&view)) << "no times for an all-day event";
    EXPECT_EQ(view.summaryLabel()->text(), "2024-3-5  0:00 ~ 23:59");
    view.repeatPopUp()->setCurrentIndex(2);
    // Setting the index by code does not emit activated, and the view acts on the user's choice;
    // both are needed for the pop-up and the model to agree.
    emit view.repeatPopUp()->activated(2);
    EXPECT_TRUE(view.repeatEndPopUp()->isVisibleTo(&view));
    // A lower bound: the switch to all-day and the repetition each report an edit, and the test
    // leaves open whether more signals come.
    EXPECT_GE(edits, 2);

    // The all-day caption is in the dark text colour, the other captions in
    // the grey one, all in the light font; the summary is dark.
    const auto& ui = KVMUIConfiguration::shared();
    // The labels are found by their captions, so a changed caption would skip its checks. The
    // counts at the end, one dark and two grey, keep such a loop from passing with nothing
    // compared.
    int dark = 0, grey = 0;
    for (QLabel* label : view.findChildren<QLabel*>()) {
        const QColor shown = label->palette().color(QPalette::WindowText);
        if (label->text() == kvm::localized("calendar.compose.allday")) {
            EXPECT_EQ(shown, ui.t3Color());
            EXPECT_EQ(label->font(), ui.l14Font());
            ++dark;
        } else if (label->text() == kvm::localized("calendar.compose.start") ||
                   label->text() == kvm::localized("calendar.compose.remind")) {
            EXPECT_EQ(shown, ui.t2Color()) << label->text().toStdString();
            ++grey;
        }
    }
    EXPECT_EQ(dark, 1);
    EXPECT_EQ(grey, 2);
    EXPECT_EQ(view.summaryLabel()->palette().color(QPalette::WindowText), ui.t3Color());
}

// Collapsed, the block's last line ends 16 above its bottom when it is the
// summary or the repetition's line, and 10 when it is the reminder's.
TEST(EventDateView, TheCollapsedBlocksLastLineKeepsItsRoomBelow) {
    quenrak::test::webApp();
    struct Case {
        const char* name;
        bool repeats, reminds;
        int below;
    };
    for (const Case& c : {Case{"neither", false, false, 16}, Case{"repetition only", true, false, 16},
                          Case{"reminder only", false, true, 10}, Case{"both", true, true, 10}}) {
        SCOPED_TRACE(c.name);
        WANMutableCalendarEvent event;
        // The event and its occurrence get the same start and an end 3600 seconds, one hour,
        // later, so the rows that show depend on nothing but the alarm and the repetition rule.
        const qint64 start = QDateTime(QDate(2024, 3, 5), QTime(9, 0)).toSecsSinceEpoch();
        event.setStartTime(start);
        event.setEndTime(start + 3600);
        if (c.reminds) event.setAlarm(900);
        if (c.repeats) {
            WANMutableCalendarRecurrence rule;
            rule.setFreq(1);
            bridge::calendar::setRecurrenceRule(event, rule);
        }
        WANMutableCalendarInstance instance;
        instance.setStartTime(start);
        instance.setEndTime(start + 3600);
        kvm::EventDateModel model;
        model.setupWithEvent(event, instance);
        kvm::EventDateView view(model);
        view.refresh();
        // The view stands alone with no layout around it, so it is given its own hint as height.
        // The room below the last line then comes from the block and not from a window that is too
        // tall.
        view.resize(420, view.sizeHint().height());
        view.show();
        QCoreApplication::processEvents();
        // The lines stand in the order summary, repetition, reminder. The last one present is
        // taken, so with both extras set the reminder decides and the room is 10.
        QLabel* last = c.reminds ? view.reminderDescLabel() : c.repeats ? view.repeatDescLabel() : view.summaryLabel();
        ASSERT_TRUE(last->isVisibleTo(&view));
        // The point is the label's lower edge mapped into the view. In a view 100 high, a label at
        // 70 that is 14 high ends at 84 and leaves 16.
        EXPECT_EQ(view.height() - last->mapTo(&view, QPoint(0, last->height())).y(), c.below);
    }
}

}  // namespace

namespace {

// Typing goes to the field's inner text view, and Return turns the typed address into a token. The
// searches find nothing here, so the address itself, not a completion, has to become the attendee.
TEST(EventEditorWindow, TypedAddressBecomesAnAttendee) {
    WindowWorld w;
    QPointer<EventEditorWindow> window = w.windows->openNew();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    MTTokenField* field = window->editor()->attendeeField();
    field->setFocus(Qt::MouseFocusReason);
    QCoreApplication::processEvents();
    // Looked at after the focus has arrived and before typing, because the keys below go to this
    // inner view and need it to exist.
    ASSERT_TRUE(field->textView());
    QTest::keyClicks(field->textView(), "bob@quenrak.test");
    QTest::keyClick(field->textView(), Qt::Key_Return);
    QCoreApplication::processEvents();
    ASSERT_EQ(window->editor()->controller().tokens().size(), 1);
    EXPECT_EQ(window->editor()->controller().tokens()[0].email(), "bob@quenrak.test");
    // The typed text became that one token: the field shows the token and
    // nothing of what was typed is left beside it.
    EXPECT_EQ(field->tokenArray().size(), 1);
    // A token stands in the text as one object replacement character. Exactly one such character
    // means that the typed letters were replaced, not followed, by the token.
    EXPECT_EQ(field->textView()->text(), QString(QChar::ObjectReplacementCharacter))
        << field->textView()->text().toStdString();
    EXPECT_TRUE(field->textView()->completionStem().isEmpty()) << field->textView()->completionStem().toStdString();
}

}  // namespace

namespace {

// Builds its own environment in place of WindowWorld, since it adds a settings store. The shortcut
// is read from that store, then changed while the editor is inactive; afterwards the old keys must
// do nothing and the new ones must send.
TEST(EventEditorWindow, TheStoredSendShortcutSends) {
    quenrak::test::webApp();
    QTemporaryDir dir;
    // An INI file in a temporary directory, so the settings of the user who runs the tests are
    // neither read nor changed.
    auto settings = std::make_shared<QSettings>(dir.filePath("settings.ini"), QSettings::IniFormat);
    // The portable form writes the keys the same way on each platform and in each language, so the
    // stored text can be read back as the same sequence.
    settings->setValue(QString::fromLatin1(kvm::EventEditorWindows::kSendShortcutKey),
                       QKeySequence(Qt::CTRL | Qt::Key_Return).toString(QKeySequence::PortableText));
    auto services = std::make_shared<FakeServices>();
    services->folders = {folderOf(200, 200, "My calendar")};
    kvm::EventEditorWindows::Environment env;
    env.services = services;
    env.settings = settings;
    env.now = [] { return kWindowNow; };
    env.searches = std::make_shared<NoSearches>();
    kvm::EventEditorWindows windows(std::move(env));
    QPointer<EventEditorWindow> window = windows.openNew();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    window->editor()->subjectField()->setFocus();
    // Recorded in the preferences while another window is active: the
    // editor takes it once it is active again.
    settings->setValue(QString::fromLatin1(kvm::EventEditorWindows::kSendShortcutKey), QStringLiteral("Ctrl+J"));
    // A second window takes the activation away, because coming back to the editor is the moment
    // at which it takes the new shortcut.
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    // The old shortcut is tried first, while no call is recorded yet: a send from it would show
    // here and could not be mistaken for that of Ctrl+J.
    QTest::keyClick(window->editor()->subjectField(), Qt::Key_Return, Qt::ControlModifier);
    QCoreApplication::processEvents();
    EXPECT_TRUE(services->calls.isEmpty());
    QTest::keyClick(window->editor()->subjectField(), Qt::Key_J, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !services->calls.isEmpty(); }, 10000));
    EXPECT_EQ(services->calls[0].name, "send");
    // A send closes the window by itself, so it may be gone already. The posted deletions are
    // delivered while services and windows, both local, still exist.
    if (window) window->closeDirectly();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace

namespace {

// The reader's page serves an invitation's description: the signed-in
// account, the detail sources (no stored inline pictures) and the program's
// reader source.
struct ReaderWorld : WindowWorld {
    // The base has built the services, and the member below its pages, before this body runs. The
    // account is set afterwards, which is early enough because windows open later.
    ReaderWorld() { services->account = readertest::accountWithEmail(QStringLiteral("demo@quenrak.test")); }
    ReaderPages pages{QStringLiteral("demo@quenrak.test")};
};

// Organized by Bob with the account's own address among the attendees, so the editor opens it in
// attendee mode and shows the description in the reader's page, not in an editing one.
WANMutableCalendarEvent invitationWithBody(const QString& body) {
    WANMutableCalendarEvent event;
    event.setSubject("Design review");
    event.setOrganizerEmail("bob@quenrak.test");
    event.setBody(body);
    bridge::calendar::setAttendeeList(event, {attendeeOf("demo@quenrak.test", "Demo", 0)});
    return event;
}

// An invitation's description is as high as its page in a freely sized view
// (the quick search's preview), so that the answers stay in sight below it;
// an event window keeps the 200–250 band.
TEST(EventEditorWidget, TheDescriptionFitsAFreeViewAndStaysInItsBandInAWindow) {
    ReaderWorld w;
    // Forty paragraphs are higher than the 250 pixel band and than the 420 pixel host, so the long
    // cases show whether the description is limited.
    const QString longText = QString("<p>Walk through the new screens, one by one.</p>").repeated(40);
    struct Case {
        const char* name;
        QString body;
        bool window;
        int least, most;
        bool scrolls;  // the rest of the description scrolls into the band
    };
    // Equal bounds ask for an exact height: the short text in a window is stretched to 200 and the
    // long one stops at 250. A free view has one bound that matters, at most 120 for the short
    // text and at least 260 for the long.
    const Case cases[] = {
        {"short, free", "<p>Walk through the new screens.</p>", false, 1, 120, false},
        {"long, free", longText, false, 260, 100000, false},
        {"short, window", "<p>Walk through the new screens.</p>", true, 200, 200, false},
        {"long, window", longText, true, 250, 250, true},
    };
    for (const Case& c : cases) {
        const WANMutableCalendarEvent event = invitationWithBody(c.body);
        QWidget host;
        EventEditorWidget* view = nullptr;
        QPointer<EventEditorWindow> window;
        // The same event is shown in both ways: in an event window, which keeps the band, or as a
        // bare view inside a host widget. The host is local to the round and owns the bare view,
        // so that view goes when the round ends.
        if (c.window) {
            window = w.windows->openOccurrence(event, WANMutableCalendarInstance());
            view = window->editor();
        } else {
            host.resize(420, 420);
            view = w.windows->makeEventView(event, WANMutableCalendarInstance(), &host);
            view->resize(420, 420);
            host.show();
        }
        ASSERT_EQ(view->controller().mode(), EventEditorController::AttendeeMode) << c.name;
        ASSERT_TRUE(view->descriptionReader()) << c.name;
        // The height is known once the page has loaded and measured itself, which happens in the
        // event loop. Measured earlier, the area would still have its provisional height.
        QSignalSpy reported(view->descriptionReader(), &zorvel::KVMMailReaderView::frameLoaded);
        ASSERT_TRUE(reported.wait(20000)) << c.name << ": the page never reported its height";
        QCoreApplication::processEvents();
        const int height = view->areaWidget(EventEditorController::BodyArea)->height();
        EXPECT_GE(height, c.least) << c.name;
        EXPECT_LE(height, c.most) << c.name;
        auto* band = qobject_cast<QScrollArea*>(view->areaWidget(EventEditorController::BodyArea));
        ASSERT_TRUE(band) << c.name;
        // A scroll bar whose maximum is 0 has nothing to scroll, so this tells whether the page is
        // higher than its area. Where it scrolls, the page itself must keep its full height and
        // must not be squeezed into the band.
        EXPECT_EQ(band->verticalScrollBar()->maximum() > 0, c.scrolls) << c.name << ": " << band->verticalScrollBar()->maximum();
        if (c.scrolls) EXPECT_GE(view->descriptionReader()->height(), 260) << c.name << ": the page is cut to the band";
        if (window) window->closeDirectly();
    }
}

// A preview leaves the keyboard to its host's field, and holds one more web
// page while it shows and none once it goes: its view, its page and what the
// reader's handler kept of it go with it.
TEST(EventEditorWidget, APreviewsPageGoesWithThePreview) {
    ReaderWorld w;
    // Counts the web views of the whole process, including those of windows left by other tests,
    // which is why the checks below compare with a count taken before the preview.
    const auto webViews = [] {
        int count = 0;
        for (QWidget* widget : QApplication::allWidgets()) count += qobject_cast<QWebEngineView*>(widget) ? 1 : 0;
        return count;
    };
    // Deletions still pending from earlier tests are delivered first; a view that vanished in the
    // middle of this test would spoil the comparison.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const int viewsBefore = webViews();
    const int keptBefore = zorvel::readerSchemeHandler().keptMailCount();
    // The host's own field keeps the keyboard while the preview loads.
    QWidget host;
    host.resize(420, 460);
    auto* field = new QLineEdit(&host);
    host.show();
    host.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
    field->setFocus();
    QPointer<EventEditorWidget> view =
        w.windows->makeEventView(invitationWithBody("<p>Walk through the new screens.</p>"), WANMutableCalendarInstance(), &host);
    view->setGeometry(0, 40, 420, 420);
    view->show();
    QSignalSpy reported(view->descriptionReader(), &zorvel::KVMMailReaderView::frameLoaded);
    ASSERT_TRUE(reported.wait(20000));
    // A page or a timer could still take the focus shortly after loading, so a moment passes
    // before the focus is checked.
    QTest::qWait(100);
    EXPECT_EQ(QApplication::focusWidget(), field) << "the preview took the keyboard";
    EXPECT_TRUE(host.isActiveWindow());
    EXPECT_EQ(webViews(), viewsBefore + 1);
    EXPECT_EQ(zorvel::readerSchemeHandler().keptMailCount(), keptBefore + 1);
    // The page is watched by itself, since it could outlive the view that shows it; after the
    // deletion this pointer must be null as well.
    QPointer<QWebEnginePage> page = &view->descriptionReader()->page();
    view->deleteLater();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(page);
    EXPECT_EQ(webViews(), viewsBefore);
    EXPECT_EQ(zorvel::readerSchemeHandler().keptMailCount(), keptBefore);
}

// A Save in a preview ends the preview's work as a Save in the editor's
// window does: the window holding the preview closes, so that no Save is
// left on the screen that the editor would no longer send. An unchanged
// event closes it as well, and sends nothing.
TEST(EventEditorWidget, ASaveInAPreviewClosesTheWindowItStandsIn) {
    WindowWorld w;
    // Takes the part of the comparison: an equal subject gives 0, meaning unchanged, and a
    // different one gives 1. Without it the fake would call each event unchanged and the first
    // round would send nothing.
    w.services->changes = [](const WANCalendarEvent& edited, const WANCalendarEvent& loaded) {
        return edited.subject() == loaded.subject() ? 0 : 1;
    };
    WANMutableCalendarEvent own;
    own.setSubject("Plan");
    own.setStartTime(kWindowNow.toSecsSinceEpoch());
    own.setEndTime(kWindowNow.toSecsSinceEpoch() + 3600);
    for (const bool changed : {true, false}) {
        SCOPED_TRACE(changed);
        // Both rounds share one world, so the record of the first has to go before the second can
        // show that nothing was sent.
        w.services->calls.clear();
        QWidget host;
        host.resize(420, 460);
        QPointer<EventEditorWidget> view = w.windows->makeEventView(own, WANMutableCalendarInstance(), &host);
        ASSERT_EQ(view->controller().mode(), EventEditorController::OrganizerMode);
        view->setGeometry(0, 0, 420, 460);
        host.show();
        // In the first round "Plan" is replaced by "Plan B", the comparison gives 1 and an
        // "update" with the new subject is recorded. In the second the subjects are equal, the
        // comparison gives 0, and the window closes with no call.
        if (changed) {
            view->subjectField()->selectAll();
            QTest::keyClicks(view->subjectField(), "Plan B");
        }
        ASSERT_TRUE(view->sendButton()->isVisible());
        view->sendButton()->click();
        // The closing follows the page's answer about the description, so it is waited for. The
        // host is a plain widget: it is the preview that has to close the window it stands in.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !host.isVisible(); }, 10000)) << "the preview's window stayed open";
        if (changed) {
            ASSERT_EQ(w.services->calls.size(), 1);
            EXPECT_EQ(w.services->calls[0].name, "update");
            EXPECT_EQ(w.services->calls[0].event.subject(), "Plan B");
        } else {
            EXPECT_TRUE(w.services->calls.isEmpty());
        }
    }
}

// The organizer's own description shows its stored inline picture, found
// through the event's calendar item as the reader finds it.
TEST(EventEditorWidget, AnOwnEventsDescriptionShowsItsStoredPicture) {
    ReaderWorld w;
    QTemporaryDir dir;
    const QColor red(224, 40, 40);
    const QString chart = dir.filePath("chart.png");
    ASSERT_TRUE(readertest::writeFile(chart, readertest::solidImage(red)));
    WANMutableAttachment picture;
    picture.setIsInline(true);
    picture.setContentID("roadmap-chart");
    // The fake hands this list out for attachments of type 0, and from there the picture goes on
    // to the source function set below.
    w.services->storedInline = {picture};
    WANMutableCalendar calendar;
    // This id is what the source function receives as its host argument. The check at the end
    // relies on it to tell that the calendar item was used for the lookup.
    calendar.setItemID("demo-web-series");
    w.services->calendar = calendar;
    QStringList hosts;
    // The current sources are copied and one function is exchanged, so the others go on working.
    // The lambda refers to locals of this test, among them the list of hosts and the picture's
    // path.
    kvm::MailDetailSources sources = kvm::mailDetailSources();
    sources.inlineImageSources = [&](const WANAccount&, const QString& host, const QString&,
                                     const QList<WANAttachment>& attachments) {
        hosts << host;
        QList<kvm::MailInlineImageSource> found;
        for (const WANAttachment& a : attachments) {
            // The key is "cid:" followed by the attachment's content id, which has to match the
            // src of the image in the body: "roadmap-chart" gives "cid:roadmap-chart".
            found.push_back({"cid:" + a.contentID(), QUrl::fromLocalFile(chart).toString(), true});
        }
        return found;
    };
    kvm::setMailDetailSources(sources);
    WANMutableCalendarEvent own;
    own.setSubject("Roadmap sync");
    own.setOrganizerEmail("demo@quenrak.test");
    own.setBody("<p>Where the roadmap stands.</p><p><img src=\"cid:roadmap-chart\" width=\"80\" height=\"80\"></p>");
    QPointer<EventEditorWindow> window = w.windows->openOccurrence(own, WANMutableCalendarInstance());
    ASSERT_EQ(window->editor()->controller().mode(), EventEditorController::OrganizerMode);
    window->resize(640, 700);
    window->show();
    QWidget* description = window->editor()->areaWidget(EventEditorController::BodyArea);
    // The picture covers 80 × 80, 6400 pixels, and nine tenths of them, 5760, must be red; scaling
    // at the edges may cost the rest. The page paints in its own time, hence the polling.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return readertest::pixelsOf(description->grab().toImage(), red) >= 80 * 80 * 9 / 10; }, 20000))
        << "the stored picture is not painted";
    EXPECT_EQ(hosts, QStringList{"demo-web-series"}) << "the pictures are the calendar item's";
    quenrak::test::saveScreenshot(window->grab().toImage(), "event-organizer-picture.png");
    window->closeDirectly();
}

// The inviter's description is shown formatted in the reader's locked page:
// its own picture (a data image) paints, but its script, its image's error
// handler and a picture of a local file neither run nor load.
TEST(EventEditorWidget, AnInvitationsDescriptionRunsNoScriptAndLoadsNoLocalFile) {
    ReaderWorld w;
    QTemporaryDir dir;
    const QColor red(224, 40, 40), green(40, 180, 60);
    const QString local = dir.filePath("green.png");
    // The green file really exists and can be read, so its absence from the page cannot come from
    // a missing picture.
    ASSERT_TRUE(readertest::writeFile(local, readertest::solidImage(green)));
    const QString dataImage = "data:image/png;base64," + QString::fromLatin1(readertest::solidImage(red).toBase64());
    // One body with the permitted picture next to three things that must have no effect: a script,
    // an error handler on an image that cannot load, and a local file. Both arguments are filled
    // in by one call, so a percent sign inside the first cannot be taken for a placeholder.
    const QString body = QString(
                             "<p>Agenda of the <b>review</b></p>"
                             "<script>document.title = 'script ran'</script>"
                             "<img src=\"missing\" onerror=\"document.title = 'handler ran'\">"
                             "<p><img src=\"%1\" width=\"80\" height=\"80\">"
                             "<img src=\"%2\" width=\"80\" height=\"80\"></p>")
                             .arg(dataImage, QUrl::fromLocalFile(local).toString());
    QPointer<EventEditorWindow> window = w.windows->openOccurrence(invitationWithBody(body), WANMutableCalendarInstance());
    ASSERT_TRUE(window);
    window->resize(640, 700);
    window->show();
    zorvel::KVMMailReaderView* reader = window->editor()->descriptionReader();
    ASSERT_TRUE(reader);
    EXPECT_FALSE(window->editor()->findChild<compose::ComposeEditorView*>()) << "an invitation's description is not edited";
    // The page reports once its content is in place; the served text and the page's address are
    // read after that.
    QSignalSpy reported(reader, &zorvel::KVMMailReaderView::frameLoaded);
    ASSERT_TRUE(reported.wait(20000)) << "the page never reported its height";

    // The page is the reader's own, given the sanitised description.
    EXPECT_TRUE(zorvel::parseReaderMailUrl(reader->page().url()).has_value()) << reader->page().url().toString().toStdString();
    // Asks what the reader's handler serves for this mail, so the markup is checked as the page
    // receives it. Looking at pixels alone would not tell a removed script from one that merely
    // failed.
    const auto served = zorvel::readerSchemeHandler().servedContent(reader->controller().mail());
    ASSERT_TRUE(served);
    EXPECT_TRUE(served->body.contains("<b>review</b>")) << served->body.toStdString();
    for (const char* gone : {"<script", "onerror", "file:"}) {
        EXPECT_FALSE(served->body.contains(gone, Qt::CaseInsensitive)) << gone << " in " << served->body.toStdString();
    }
    // Its own picture paints; the local file's never does.
    const auto frame = [&] { return reader->webView().grab().toImage(); };
    // The red picture is waited for before green is counted, since zero green pixels mean
    // something only once the page has painted.
    EXPECT_TRUE(QTest::qWaitFor([&] { return readertest::pixelsOf(frame(), red) >= 80 * 80 * 9 / 10; }, 15000));
    EXPECT_EQ(readertest::pixelsOf(frame(), green), 0);
    // Even a script written into the page later runs in no world but ours.
    EXPECT_FALSE(quenrak::test::runScriptAndWait(reader->page(), "1 + 1", QWebEngineScript::MainWorld).isValid());
    // Gives a late script or error handler time to run. Each would put "ran" in the title, so one
    // search covers both.
    QTest::qWait(200);
    EXPECT_FALSE(reader->page().title().contains("ran")) << reader->page().title().toStdString();
    quenrak::test::saveScreenshot(window->grab().toImage(), "event-attendee-description.png");
    window->closeDirectly();
}

}  // namespace

namespace {

// Each answer has its own named image, a disc of its colour with a white
// mark, and the attendee field paints them on the tokens of a loaded event;
// a new event's tokens have none.
TEST(EventEditorWidget, AttendeesShowTheirAnswersImagesAndANewEventsNone) {
    using Icon = EventEditorController::StatusIcon;
    // The three disc colours are used twice: on the images themselves and on the painted tokens,
    // where they tell the answers apart.
    const QColor green(11, 209, 61), yellow(250, 190, 20), red(240, 70, 70);
    const struct {
        const char* what;
        Icon icon;
        QColor disc;
    } images[] = {{"accept", Icon::Accept, green}, {"not sure", Icon::Suspend, yellow}, {"refuse", Icon::Refuse, red}};
    for (const auto& c : images) {
        const QImage image = kvm::attendeeStatusImage(c.icon);
        ASSERT_FALSE(image.isNull()) << c.what;
        // The size is compared in logical pixels, because the image may hold more on a dense
        // screen. The shares below adapt in the same way: of 16 × 16 = 256 pixels, at least 85
        // must have the disc's colour and 6 be white.
        EXPECT_EQ(image.deviceIndependentSize(), QSizeF(16, 16)) << c.what;
        EXPECT_GE(readertest::pixelsOf(image, c.disc), image.width() * image.height() / 3) << c.what;
        EXPECT_GE(readertest::pixelsOf(image, Qt::white), image.width() * image.height() / 40) << c.what << ": no mark";
        EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0) << c.what << ": the corner is see-through";
    }
    EXPECT_TRUE(kvm::attendeeStatusImage(Icon::None).isNull());

    WindowWorld w;
    WANMutableCalendarEvent event;
    event.setSubject("Design review");
    event.setOrganizerEmail("bob@quenrak.test");
    // The statuses 0, 1 and 2 are all present, so that each of the three images has to appear on
    // one of the tokens.
    bridge::calendar::setAttendeeList(event, {attendeeOf("demo@quenrak.test", "Demo", 0), attendeeOf("ann@quenrak.test", "Ann", 1),
                                              attendeeOf("lin@quenrak.test", "Lin", 2)});
    QPointer<EventEditorWindow> loaded = w.windows->openOccurrence(event, WANMutableCalendarInstance());
    loaded->resize(640, 700);
    loaded->show();
    QCoreApplication::processEvents();
    const QImage tokens = loaded->editor()->attendeeField()->grab().toImage();
    for (const auto& c : images) EXPECT_GE(readertest::pixelsOf(tokens, c.disc), 20) << c.what << " not painted";
    quenrak::test::saveScreenshot(tokens, "event-attendee-answers.png");
    loaded->closeDirectly();

    QPointer<EventEditorWindow> created = w.windows->openNew();
    // The token is set directly, without typing or searching. Ann's answer is known on the loaded
    // event above, but here she has just been added and must carry no image.
    created->editor()->attendeeField()->setObjectValue(
        {WANAttendeeToken::GenerateAttendeeToken("ann@quenrak.test", "Ann").toVariant()});
    QCoreApplication::processEvents();
    const QImage plain = created->editor()->attendeeField()->grab().toImage();
    for (const auto& c : images) EXPECT_EQ(readertest::pixelsOf(plain, c.disc), 0) << c.what << " on a new event";
    created->closeDirectly();
}

}  // namespace

namespace {

// The folder list marks the chosen folder, hands each pick over once, and
// the editor takes the pick, shows it in its pop-up and closes the list.
TEST(CalendarFolderChooser, MarksTheChosenFolderHandsEachPickOnceAndTheEditorTakesIt) {
    WindowWorld w;
    // Two types of folder: the first, of type 200, is listed under its translated default name and
    // not as "Mine", while Bob's, of type 203, keeps the name it was given.
    const QList<WANFolder> folders = {folderOf(200, 200, "Mine"), folderOf(201, 200, "Team"),
                                      folderOf(202, 203, "Bob's")};
    kvm::CalendarFolderChooser chooser(folders, 201);
    QList<quint64> picked;
    chooser.chooseFolderBlock = [&](const WANFolder& folder) { picked.push_back(folder.rid()); };
    // Each row is 27 high and 21 are added for the list as a whole, so three folders make 102.
    EXPECT_EQ(chooser.size(), QSize(200, 27 * 3 + 21));
    ASSERT_EQ(chooser.model()->rowCount(), 3);
    EXPECT_EQ(chooser.model()->index(0, 0).data().toString(), kvm::localized("calendar.local.defaultfolderName"))
        << "the own default calendar by its translated name";
    EXPECT_EQ(chooser.model()->index(2, 0).data().toString(), "Bob's");
    const QModelIndexList marked = chooser.selectionModel()->selectedIndexes();
    ASSERT_EQ(marked.size(), 1);
    EXPECT_EQ(marked[0].row(), 1) << "the chosen folder's row";
    EXPECT_TRUE(picked.isEmpty()) << "the mark is no pick";
    // The marked row is filled light grey, not in the style's highlight.
    chooser.show();
    const QImage rows = chooser.viewport()->grab().toImage();
    const QRect markedRow = chooser.visualRect(marked[0]);
    // Three pixels in from the right end is past the folder's name, so the fill is read and not
    // the text.
    EXPECT_EQ(rows.pixelColor(markedRow.right() - 3, markedRow.center().y()), QColor(238, 238, 238));
    chooser.hide();
    // The same row is selected twice. The second time changes nothing in the selection, so one id,
    // 202, may arrive and not two.
    chooser.selectionModel()->select(chooser.model()->index(2, 0), QItemSelectionModel::ClearAndSelect);
    chooser.selectionModel()->select(chooser.model()->index(2, 0), QItemSelectionModel::ClearAndSelect);
    EXPECT_EQ(picked, QList<quint64>{202}) << "one call per choice";

    w.services->folders = folders;
    QPointer<EventEditorWindow> window = w.windows->openNew();
    EventEditorWidget* editor = window->editor();
    EXPECT_TRUE(editor->chooseFolderButton()->isVisibleTo(window));
    QPointer<kvm::CalendarFolderChooser> shown = editor->showFolderChooser(QPoint(20, 20));
    ASSERT_TRUE(shown);
    EXPECT_TRUE(kvm::popover::isPopoverShowing(shown));
    // Selecting is the pick: it hands the folder to the controller, moves the pop-up's index to 1
    // and closes the list. The list is deleted through a posted event, so it is gone once those
    // are delivered below.
    shown->selectionModel()->select(shown->model()->index(1, 0), QItemSelectionModel::ClearAndSelect);
    EXPECT_EQ(editor->controller().folder().rid(), 201u);
    EXPECT_EQ(editor->folderButton()->currentIndex(), 1) << "the pop-up shows where the event goes";
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(shown.isNull()) << "the pick closes the list, and it goes";
    // A list closed without a pick goes too.
    QPointer<kvm::CalendarFolderChooser> dropped = editor->showFolderChooser(QPoint(20, 20));
    ASSERT_TRUE(dropped);
    // Closing with no pick must free the list as well, or each opening would leave one behind.
    kvm::popover::close(dropped);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dropped.isNull()) << "a closed list stays in memory";

    // An existing event's folder is not chosen here.
    WANMutableCalendarEvent event;
    // The user organizes this event, so what hides the button is that the event already exists and
    // not a missing right to change it.
    event.setSubject("Review");
    event.setOrganizerEmail("demo@quenrak.test");
    QPointer<EventEditorWindow> existing = w.windows->openOccurrence(event, WANMutableCalendarInstance());
    EXPECT_FALSE(existing->editor()->chooseFolderButton()->isVisibleTo(existing));
}

}  // namespace

namespace {

// Bob is known from mail and from the contacts, and a second contact shares
// his first letters further into the name.
class BobSearches final : public AttendeeSearchSeams {
public:
    // The results are delivered inside the call, before it returns, so the list can be checked
    // without waiting. Each term asked for is kept; the callback without arguments is left
    // uncalled.
    Cancel searchMailAttendees(const QString& term, const WANAccount&, int, std::function<void(const Records&)> found,
                               std::function<void()>) override {
        terms << term;
        found({{"bob@quenrak.test", "Bob Bond"}});
        return {};
    }
    Cancel searchContacts(const QString&, const WANAccount&, int,
                          std::function<void(const Records&)> delivered) override {
        // Bob comes a second time, under the same address as from the mail search, so the field
        // has to merge the two. Lin matches "bo" in the last name alone.
        delivered({{"bob@quenrak.test", "Bob Bond"}, {"lin.wei@partner.example", "Lin Bo"}});
        return {};
    }
    QStringList terms;
};

// The characters of a styled text that take the colour.
QString colouredIn(const kvm::KVMAttributedString& text, const QColor& colour) {
    // Each character of another colour becomes a dot, so the result has the text's length and
    // shows the place of the match: "Lin Bo" with its last two letters coloured reads "....Bo".
    QString out;
    for (int i = 0; i < text.text.size(); ++i) out += text.foregroundAt(i) == colour ? text.text[i] : QChar('.');
    return out;
}

TEST(EventEditorWindow, TypingCompletesAPersonOnceWithTheTermsFirstMatchColoured) {
    WindowWorld w;
    LetterAvatars letters;
    auto searches = std::make_shared<BobSearches>();
    // The world's own windows have searches that find nothing, so a second set is built with
    // BobSearches. It shares the world's services, and no toast is expected, so that function does
    // nothing.
    kvm::EventEditorWindows::Environment env;
    env.services = w.services;
    env.now = [] { return kWindowNow; };
    env.toast = [](const QString&) {};
    env.searches = searches;
    kvm::EventEditorWindows windows(std::move(env));
    QPointer<EventEditorWindow> window = windows.openNew();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    MTTokenField* field = window->editor()->attendeeField();
    field->setFocus(Qt::MouseFocusReason);
    QCoreApplication::processEvents();
    ASSERT_TRUE(field->textView());
    QTest::keyClicks(field->textView(), "bo");
    QCoreApplication::processEvents();
    ASSERT_FALSE(searches->terms.isEmpty());
    // The field may search after each letter, so several terms can be recorded; the last one has
    // to be the whole text typed.
    EXPECT_EQ(searches->terms.last(), "bo");

    // The completion window belongs to a controller shared by all token fields, so it is asked for
    // there and not from this field. The cast gives null for another kind of pop-up.
    auto* popup = dynamic_cast<MTTokenCompletionListPopup*>(MTTokenCompletionWindowController::sharedController().popup());
    ASSERT_TRUE(popup);
    ASSERT_TRUE(popup->isVisible());
    QAbstractItemModel* rows = popup->listView().model();
    // The two searches deliver three records. Bob's two share an address and become one row, Lin's
    // is the second.
    ASSERT_EQ(rows->rowCount(), 2) << "bob, known twice, shows once; lin matches by name";
    auto* bob = qobject_cast<WANAttendeeCellView*>(popup->listView().indexWidget(rows->index(0, 0)));
    auto* lin = qobject_cast<WANAttendeeCellView*>(popup->listView().indexWidget(rows->index(1, 0)));
    ASSERT_TRUE(bob && lin) << "the source's own cells";

    const QColor blue = KVMUIConfiguration::shared().t5Color();
    // The first member is a reference into the cells, so the table may be used while the pop-up
    // keeps those cells alive. The expected strings are in the dotted form of colouredIn.
    const struct {
        const kvm::KVMAttributedString& text;
        const char* shown;
        const char* coloured;
    } cases[] = {
        {bob->nameText(), "Bob Bond", "Bo......"},  // only the first match, whatever its case
        {bob->emailText(), "bob@quenrak.test", "bo.............."},
        {lin->nameText(), "Lin Bo", "....Bo"},
        {lin->emailText(), "lin.wei@partner.example", "......................."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.text.text, c.shown);
        EXPECT_EQ(colouredIn(c.text, blue), c.coloured) << c.shown;
    }
    EXPECT_FALSE(bob->nameLabel()->text().contains("<b")) << "names are text, never markup";
    EXPECT_FALSE(bob->avatarView()->pixmap().isNull()) << "the person's letter avatar at once";
    quenrak::test::saveScreenshot(popup->grab().toImage(), "event-attendee-completion.png");

    // Return takes the completed person, not the two letters typed: the attendee has Bob's full
    // address.
    QTest::keyClick(field->textView(), Qt::Key_Return);
    QCoreApplication::processEvents();
    ASSERT_EQ(window->editor()->controller().tokens().size(), 1);
    EXPECT_EQ(window->editor()->controller().tokens()[0].email(), "bob@quenrak.test");
}

}  // namespace

namespace {

QColor swatchColourOf(const kvm::KVMChooseCalendarFolderMenuItemView& view) {
    // The middle of the swatch, away from its edge, where the colour is mixed with the background.
    const QImage swatch = view.colorImageView()->grab().toImage();
    return swatch.pixelColor(swatch.width() / 2, swatch.height() / 2);
}

// A corner of the view, away from the swatch and the name.
QColor cornerOf(QWidget& view) {
    const QImage shot = view.grab().toImage();
    return shot.pixelColor(shot.width() - 2, 1);
}

TEST(KVMChooseCalendarFolderMenuItemView, OnlyAHoveringViewHighlightsAndTheEditorsChosenFolderNever) {
    // First the item view by itself, with and without hovering, then the one on the editor, which
    // shows the chosen folder and may not react to the pointer. The events are sent straight to
    // the view, so the real pointer's place does not matter.
    quenrak::test::uiApp();
    const struct {
        bool canHover;
        bool highlightedInside;
    } cases[] = {{true, true}, {false, false}};
    for (const auto& c : cases) {
        QWidget host;
        host.resize(220, 27);
        auto* view = new kvm::KVMChooseCalendarFolderMenuItemView(&host);
        view->setGeometry(0, 0, 220, 27);
        view->setCanHover(c.canHover);
        view->setFolder(folderOf(201, 200, "Team"));
        host.show();
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QCoreApplication::sendEvent(view, &enter);
        EXPECT_EQ(view->isHovering(), c.highlightedInside) << c.canHover;
        // The painted colour has to agree with isHovering: a view that kept the flag but did not
        // repaint, or the reverse, fails in one of the two checks.
        EXPECT_EQ(cornerOf(*view) == kvm::KVMChooseCalendarFolderMenuItemView::hoverColor(), c.highlightedInside)
            << c.canHover;
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(view, &leave);
        EXPECT_FALSE(view->isHovering());
        EXPECT_NE(cornerOf(*view), kvm::KVMChooseCalendarFolderMenuItemView::hoverColor()) << "the pointer left";
        // A null folder leaves what is shown.
        view->setFolder(WANFolder());
        EXPECT_EQ(view->folder().rid(), 201u);
    }

    WindowWorld w;
    w.services->folders = {folderOf(200, 200, "Mine"), folderOf(202, 203, "Bob's")};
    QPointer<EventEditorWindow> window = w.windows->openNew();
    KVMPopUpButton* folders = window->editor()->folderButton();
    kvm::KVMChooseCalendarFolderMenuItemView* chosen = window->editor()->chosenFolderView();
    ASSERT_TRUE(chosen);
    EXPECT_FALSE(chosen->canHover()) << "the chosen folder on the editor is no item to pick";
    const struct {
        int index;
        // The picks go to row 1 and then back to row 0, so each of them is a real change from the
        // row chosen before.
        QString name;
    } picks[] = {{1, "Bob's"}, {0, kvm::localized("calendar.local.defaultfolderName")}};
    for (const auto& p : picks) {
        // The index moves the pop-up and the emitted signal tells the editor, since setting an
        // index by code does not emit activated. The view's folder is then compared with the
        // controller's, so both must have followed.
        folders->setCurrentIndex(p.index);
        emit folders->activated(p.index);
        EXPECT_EQ(chosen->folder().rid(), window->editor()->controller().folder().rid());
        EXPECT_EQ(chosen->folderNameText()->text(), p.name);
        EXPECT_EQ(swatchColourOf(*chosen), folders->itemData(p.index, Qt::DecorationRole).value<QColor>())
            << "the same swatch as the folder's item in the list";
    }
    // Qt paints disabled widgets in a greyed palette; the swatch stands for a folder and must not
    // change with it.
    folders->setEnabled(false);
    EXPECT_EQ(swatchColourOf(*chosen), folders->itemData(0, Qt::DecorationRole).value<QColor>())
        << "a locked pop-up keeps the folder's colour";
    folders->setEnabled(true);
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(chosen, &enter);
    EXPECT_FALSE(chosen->isHovering());
    EXPECT_TRUE(chosen->testAttribute(Qt::WA_TransparentForMouseEvents)) << "a click opens the pop-up beneath";
    quenrak::test::saveScreenshot(folders->parentWidget()->grab().toImage(), "event-chosen-folder.png");

    WindowWorld none;
    none.services->folders.clear();
    QPointer<EventEditorWindow> empty = none.windows->openNew();
    EXPECT_FALSE(empty->editor()->chosenFolderView()->isVisibleTo(empty)) << "no folder, nothing shown";
}

}  // namespace

namespace {

// The description reads back as it was given: the mail compose window's
// font block is no part of an event's description, and a refused send's
// description comes back with its other fields.
TEST(EventEditorWindow, TheDescriptionReadsBackAsGivenInAnOwnEventAndARefusedSend) {
    WindowWorld w;
    WANMutableCalendarEvent own;
    // Two ways in which a description reaches the editing page: from a stored event of one's own
    // and from a draft handed back after a refusal. In both the text must survive and nothing of
    // the compose window's own block may be added.
    own.setSubject("Review");
    own.setOrganizerEmail("demo@quenrak.test");
    own.setBody("<p style=\"color:#c81414\">Agenda of the review</p>");
    WANMutableCalendarEvent refused;
    refused.setSubject("Refused planning");
    refused.setBody("<div id=\"mailbox-conversation\" style=\"color:#494F50\"><p>Budget first</p></div>");
    const struct {
        const char* what;
        // Each case opens its window in another way. The lambdas have different types, so
        // std::function holds them; they refer to the world and the events above, which outlive
        // the loop.
        std::function<EventEditorWindow*()> open;
        const char* text;
    } cases[] = {
        {"own event", [&] { return w.windows->openOccurrence(own, WANMutableCalendarInstance()); },
         "Agenda of the review"},
        {"refused send", [&] { return w.windows->openDraft(kvm::EventDraft{refused, {}, {}}); }, "Budget first"},
    };
    for (const auto& c : cases) {
        QPointer<EventEditorWindow> window = c.open();
        // Empty until the page answers, which tells an empty description from no answer. The
        // callback writes to this local variable, so the answer has to arrive before the round
        // ends.
        std::optional<QString> body;
        window->editor()->prepareBody(true, false, [&](const QString& html, bool) { body = html; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return body.has_value(); }, 15000)) << c.what << ": the page never answered";
        EXPECT_TRUE(body->contains(c.text)) << c.what << ": " << body->toStdString();
        EXPECT_FALSE(body->contains("defaultArea")) << c.what << ": " << body->toStdString();
        window->closeDirectly();
    }
}

}  // namespace

namespace {

// Pixels darker than the frame's grey: the arrow's and the title's ink.
int inkIn(const QImage& image, const QRect& area) {
    // QRect's bottom and right are inside the rectangle, hence the <=. A pixel counts when all
    // three channels are below 200, so a light grey frame does not, and neither does a strongly
    // coloured pixel with one bright channel.
    int ink = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            ink += c.red() < 200 && c.green() < 200 && c.blue() < 200 ? 1 : 0;
        }
    }
    return ink;
}

// The calendar's pop-up draws its arrow in its own 12 × 12 square, 24 from
// the right edge, and nothing else beside its title; the background draws
// its one grey line 230 above its bottom edge, and none when it is not that
// high.
TEST(KVMCalendarPopUpButton, DrawsItsArrowInItsSquareAndTheBackgroundItsLine) {
    quenrak::test::webApp();
    for (const QSize size : {QSize(160, 30), QSize(120, 24), QSize(220, 40)}) {
        // The window colour is set to white and filled in, so that the dark pixels counted later
        // come from the title and the arrow alone.
        kvm::KVMCalendarPopUpButton button;
        QPalette white = button.palette();
        white.setColor(QPalette::Window, Qt::white);
        button.setPalette(white);
        button.setAutoFillBackground(true);
        button.addItem("My calendar with a long name");
        button.resize(size);
        const QImage image = button.grab().toImage();
        // For a button of 160 × 30 the square is at x 136 and y 11: 24 less than the width, and
        // (30 - 12) / 2 + 2 down.
        const QRect arrow = kvm::KVMCalendarPopUpButton::arrowRect(QSizeF(size)).toAlignedRect();
        // 12 x 12, 24 in from the right, 2 px below the centre.
        EXPECT_EQ(arrow, QRect(size.width() - 24, (size.height() - 12) / 2 + 2, 12, 12));
        EXPECT_GE(inkIn(image, arrow), 5) << size.width() << "×" << size.height() << ": no arrow";
        // The strip is 4 pixels wider than the arrow's offset and as high as the button. If it
        // holds as much ink as the square inside it, there is nothing else in it; the title is
        // long on purpose, so that an uncut one would run into it.
        const QRect beside(size.width() - 28, 0, 28, size.height());
        EXPECT_EQ(inkIn(image, beside), inkIn(image, arrow)) << size.width() << "×" << size.height()
                                                             << ": ink beside the arrow (a second arrow or the title)";
        EXPECT_GT(inkIn(image, QRect(0, 0, size.width() - 28, size.height())), 0) << "the title";
    }

    kvm::KVMCalendarComposeBackgroundView background;
    QPalette white = background.palette();
    white.setColor(QPalette::Window, Qt::white);
    background.setPalette(white);
    // 230 up from the bottom: at 29 from the top of a view 260 high.
    background.resize(300, 260);
    // Row 29 has 230 rows below it: 260 - 230 - 1. The rows 28 and 30 are checked as white, so the
    // line is exactly one pixel high; in the view 200 high it would lie above the top edge and
    // must not appear.
    const QImage image = background.grab().toImage();
    const QColor line = image.pixelColor(150, 29);
    EXPECT_LT(line.red(), 250) << "no line 230 above the bottom";
    EXPECT_GE(line.red(), 221) << "the line is the light grey";
    EXPECT_EQ(line.red(), line.blue());
    for (int x : {0, 299}) EXPECT_EQ(image.pixelColor(x, 29), line) << "across the whole width";
    for (int y : {0, 28, 30, 230, 259}) EXPECT_EQ(image.pixelColor(150, y), QColor(Qt::white)) << y;
    background.resize(300, 200);
    const QImage low = background.grab().toImage();
    for (int y = 0; y < low.height(); ++y) ASSERT_EQ(low.pixelColor(150, y), QColor(Qt::white)) << y;
}

}  // namespace

namespace calendar_instance_detail_ui_test {

using kvm::KVMCalendarInstanceDetailWindow;
using kvm::KVMCalendarInstanceHeaderView;
using namespace eventtest;

// An occurrence row as the database (or the system calendars) hand it out.
WANCalendarInstance occurrenceRow(quint64 rid, const QDateTime& start, const QDateTime& end) {
    // The occurrence's own id serves as its event's id too. The times are kept as whole seconds
    // since the epoch, and the row belongs to no database context.
    auto values = std::make_shared<wan::CalendarInstanceImp>();
    values->rid = rid;
    values->eventRID = rid;
    values->startTime = start.toSecsSinceEpoch();
    values->endTime = end.toSecsSinceEpoch();
    return WANCalendarInstance(wan::CalendarInstance::makeStored(values, nullptr));
}

// Counts visible windows alone, so a detail that was closed but not yet deleted does not appear as
// open.
QList<KVMCalendarInstanceDetailWindow*> openDetails() {
    QList<KVMCalendarInstanceDetailWindow*> out;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* window = qobject_cast<KVMCalendarInstanceDetailWindow*>(w);
        if (window && window->isVisible()) out << window;
    }
    return out;
}

// The list is collected before the first close, so closing does not disturb the loop. The
// deletions are delivered at once, because the next opening of the same occurrence should make a
// new window.
void closeDetails() {
    for (auto* window : openDetails()) window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QList<QAbstractButton*> visibleAnswers(KVMCalendarInstanceHeaderView& header) {
    QList<QAbstractButton*> out;
    // The order is fixed as accept, tentative, decline, and the tests compare whole lists, so it
    // must stay as it is.
    for (QAbstractButton* b : {header.acceptButton(), header.tentativeButton(), header.declineButton()})
        if (b->isVisibleTo(&header)) out << b;
    return out;
}

// Collapsed, the header shows only the current answer's button; the right
// edge slides all three out, a press there changes the kept answer but
// keeps the three until the pointer leaves.
TEST(CalendarInstanceHeader, OnlyTheCurrentAnswerShowsUntilThePointerReachesTheRightEdge) {
    // Goes from the collapsed header, one button for each status, to the expanded one and back.
    // The pointer is given as an x position, so no real mouse is needed.
    quenrak::test::webApp();
    KVMCalendarInstanceHeaderView header;
    header.resize(480, 56);
    header.show();
    const struct {
        qint64 status;
        int shown;  // 0 accept, 1 tentative, 2 decline
    } cases[] = {{1, 0}, {2, 2}, {3, 1}, {0, 1}, {7, 1}};
    // Status 1 shows accept, 2 decline and 3 tentative. Values without an answer of their own,
    // here 0 and 7, show tentative. The second number is the place in the list of buttons, so {2,
    // 2} means decline and {3, 1} tentative.
    for (const auto& c : cases) {
        header.setupWithEmail("bob@quenrak.test", "Bob", c.status);
        const QList<QAbstractButton*> all{header.acceptButton(), header.tentativeButton(), header.declineButton()};
        EXPECT_EQ(visibleAnswers(header), QList<QAbstractButton*>{all[c.shown]}) << c.status;
    }
    // The translated parts are trimmed because the line sets its own single spaces around the
    // name. With an empty name both spaces remain, which makes two in a row.
    const QString from = kvm::localized("来自").trimmed(), invitation = kvm::localized("的邀请").trimmed();
    EXPECT_EQ(header.fromDescriptionTextField()->text(), from + " Bob " + invitation);
    // The name as given, a space on each side, even when it is empty.
    header.setupWithEmail("bob@quenrak.test", "", 1);
    EXPECT_EQ(header.fromDescriptionTextField()->text(), from + "  " + invitation);

    header.setupWithEmail("bob@quenrak.test", "Bob", 1);
    // The header is 480 wide: 200 lies well inside and must change nothing, while 460, twenty from
    // the right edge, is in the strip that slides the buttons out.
    header.pointerAt(200);
    EXPECT_FALSE(header.expanded()) << "outside the right strip nothing happens";
    EXPECT_EQ(visibleAnswers(header).size(), 1);
    header.pointerAt(header.width() - 20);
    EXPECT_TRUE(header.expanded());
    EXPECT_EQ(visibleAnswers(header).size(), 3);
    // The buttons move in an animation, so their places are compared after it has had time to end;
    // their visibility changes at once and is checked before.
    QTest::qWait(300);  // the slide
    EXPECT_LT(header.acceptButton()->x(), header.tentativeButton()->x());
    EXPECT_LT(header.tentativeButton()->x(), header.declineButton()->x());
    header.pointerAt(100);
    EXPECT_EQ(visibleAnswers(header).size(), 3) << "moving back into the header keeps them out";

    // The kept answer becomes 2, decline, while all three buttons stay. They fold together when
    // the pointer leaves, and the one left over is then the new answer's.
    header.declineButton()->click();
    EXPECT_EQ(header.status(), 2);
    EXPECT_EQ(visibleAnswers(header).size(), 3) << "a press changes the answer, not the buttons";
    header.pointerLeft();
    EXPECT_EQ(visibleAnswers(header), QList<QAbstractButton*>{header.declineButton()});
    QTest::qWait(300);
    // Folded, all the buttons lie at one place, the hidden ones under the one that shows.
    EXPECT_EQ(header.acceptButton()->x(), header.declineButton()->x()) << "slid back";
}

// The calendar opens the editor for what the user may change and the
// read-only detail for the rest; the detail shows the occurrence's own day
// and hours, and its description loads nothing from outside the program.
TEST(CalendarInstanceDetail, ReadOnlyOccurrencesOpenTheDetailWithTheirOwnTimes) {
    // Goes through the ways openFromCalendar can end: refused and failed rights open the read-only
    // detail, a granted right opens the editor, and a system calendar's occurrence opens the
    // detail without a question. The event lies on 4 March and its occurrence on 18 March, so a
    // detail showing the event's own times would be noticed.
    WindowWorld w;
    WANMutableCalendarEvent event;
    event.setSubject("Bob: training");
    event.setBody("<p>Bring <b>shoes</b></p><img src=\"file:///etc/hostname\">");
    event.setOrganizerEmail("bob@quenrak.test");
    event.setOrganizerName("Bob");
    WANMutableCalendarAttendee me;
    me.setEmail(w.services->ownEmail);
    bridge::calendar::setAttendeeList(event, {me});
    event.setStartTime(QDateTime(QDate(2024, 3, 4), QTime(9, 0), Qt::LocalTime).toSecsSinceEpoch());
    event.setEndTime(QDateTime(QDate(2024, 3, 4), QTime(10, 0), Qt::LocalTime).toSecsSinceEpoch());
    // The third occurrence of a series.
    const auto third = occurrenceRow(77, QDateTime(QDate(2024, 3, 18), QTime(9, 0), Qt::LocalTime),
                                     QDateTime(QDate(2024, 3, 18), QTime(10, 30), Qt::LocalTime));
    // The answer kept for the account. It has to reach the header, which the check on status 3
    // shows.
    w.services->ownStatus = 3;

    // A shared calendar whose right the service refuses, then cannot tell.
    w.services->eventFolder = folderOf(41, 203, "Bob's calendar", "bob@quenrak.test");
    // Both rounds must end in the detail: a service that cannot tell is treated like one that
    // refuses. The query count goes from 1 to 2, since each opening asks again.
    for (const bool refuse : {true, false}) {
        w.windows->openFromCalendar(event, third);
        ASSERT_EQ(w.services->canModifyQueries, refuse ? 1 : 2);
        // The fake holds the answer back, so this is the state while the question is open; showing
        // a window here would mean guessing the right.
        EXPECT_TRUE(openDetails().isEmpty()) << "nothing opens before the answer";
        if (refuse) w.services->canModify(false);
        else w.services->canModifyFail(WANError(500, "down", {}));
        ASSERT_EQ(openDetails().size(), 1) << refuse;
        KVMCalendarInstanceDetailWindow* detail = openDetails()[0];
        EXPECT_EQ(detail->detail()->subjectField()->text(), "Bob: training");
        EXPECT_TRUE(detail->detail()->subjectField()->isReadOnly());
        EXPECT_EQ(detail->detail()->dateField()->text(), "2024-03-18");
        EXPECT_EQ(detail->detail()->timeField()->text(), "09:00:00 - 10:30:00");
        EXPECT_TRUE(detail->detail()->bodyView()->toPlainText().contains("Bring shoes"));
        // The operation bar shows the three answers, which the detail does
        // not send: none of them can be pressed.
        ASSERT_TRUE(detail->detail()->operationSegments());
        for (QPushButton* answer : {detail->detail()->acceptButton(), detail->detail()->tentativeButton(),
                                    detail->detail()->declineButotn()}) {
            ASSERT_TRUE(answer);
            EXPECT_TRUE(answer->isVisibleTo(detail));
            EXPECT_FALSE(answer->isEnabled()) << answer->text().toStdString();
        }
        // Asking the body view for the local picture directly must give nothing, whether or not
        // the file exists for other programs; plain text alone would not show that the image was
        // left out.
        EXPECT_FALSE(detail->detail()->bodyView()->loadResource(QTextDocument::ImageResource, QUrl("file:///etc/hostname"))
                         .isValid());
        ASSERT_TRUE(detail->header()) << "someone else's invitation is headed";
        EXPECT_EQ(detail->header()->status(), 3);
        closeDetails();
    }

    // Granted: the editor.
    w.windows->openFromCalendar(event, third);
    // Granting the right runs the same callback with true, and now an editor window and no detail
    // must appear. The editors are counted among the visible top-level windows.
    w.services->canModify(true);
    EXPECT_TRUE(openDetails().isEmpty());
    int editors = 0;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* e = qobject_cast<EventEditorWindow*>(top); e && e->isVisible()) ++editors;
    EXPECT_EQ(editors, 1);

    // A system calendar's occurrence: the detail at once, asked for nothing;
    // one's own event is not headed as an invitation.
    const int queries = w.services->canModifyQueries;
    WANMutableCalendarEvent own = event.mutableCopy();
    own.setOrganizerEmail(w.services->ownEmail);
    // The bit in the row id marks a system calendar's occurrence, and it is enough to open the
    // detail at once, even though the folder in the services still belongs to Bob.
    w.windows->openFromCalendar(own, occurrenceRow(WANSystemCalendarOccurrence::kRowBit | 1,
                                                   QDateTime(QDate(2024, 3, 5), QTime(7, 30), Qt::LocalTime),
                                                   QDateTime(QDate(2024, 3, 5), QTime(7, 45), Qt::LocalTime)));
    // Unchanged, so the service was not asked about a calendar it does not hold.
    EXPECT_EQ(w.services->canModifyQueries, queries);
    ASSERT_EQ(openDetails().size(), 1);
    EXPECT_FALSE(openDetails()[0]->header());
    EXPECT_EQ(openDetails()[0]->detail()->timeField()->text(), "07:30:00 - 07:45:00");
    closeDetails();
    // Someone else's event the account is not asked to: no header either.
    WANMutableCalendarEvent notAsked = event.mutableCopy();
    // The event is still Bob's, but without the account's address among the attendees there is
    // nothing to answer, and so no header. openDetail is called directly, because the right to
    // change the folder plays no part here.
    bridge::calendar::setAttendeeList(notAsked, {});
    w.windows->openDetail(notAsked, third, WANFolder());
    ASSERT_EQ(openDetails().size(), 1);
    EXPECT_FALSE(openDetails()[0]->header());
    quenrak::test::saveScreenshot(openDetails()[0]->grab().toImage(), "calendar-instance-detail.png");
    closeDetails();
}

// A read-only occurrence shows in one window, which goes with the session:
// a sign-out's closing of the windows opened apart closes it too, and the
// same occurrence opens anew afterwards.
TEST(CalendarInstanceDetail, TheDetailWindowClosesWithTheSession) {
    WindowWorld w;
    WANMutableCalendarEvent event;
    event.setSubject("Bob: planning");
    event.setOrganizerEmail("bob@quenrak.test");
    const auto occurrence = occurrenceRow(78, QDateTime(QDate(2024, 3, 18), QTime(9, 0), Qt::LocalTime),
                                          QDateTime(QDate(2024, 3, 18), QTime(10, 0), Qt::LocalTime));
    // Held as a QPointer, which turns null with the deletion; a plain pointer could not show that
    // the window went.
    QPointer<QWidget> first = w.windows->openDetail(event, occurrence, WANFolder());
    ASSERT_TRUE(first);
    EXPECT_EQ(w.windows->openDetail(event, occurrence, WANFolder()), first.data()) << "a second window opened";
    // Closes what the shared manager holds. The detail has to be registered there, or it would
    // survive this call, and its key must be given up, or the opening below would find a window
    // that is gone.
    biz::DissociateWindowManager::shared().closeAll();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull()) << "the detail outlived the session";
    EXPECT_TRUE(openDetails().isEmpty());
    QPointer<QWidget> again = w.windows->openDetail(event, occurrence, WANFolder());
    ASSERT_TRUE(again);
    EXPECT_EQ(openDetails().size(), 1);
    closeDetails();
}

}  // namespace calendar_instance_detail_ui_test

namespace event_editor_look_ui_test {

using kvm::EventEditorController;
using kvm::EventEditorWidget;
using kvm::EventEditorWindow;
using namespace eventtest;

// The darkest pixel of an image: a title's colour where a stroke covers a
// whole pixel.
QColor darkestOf(const QImage& image) {
    // The conversion drops the transparency, so the colours compare directly. The search starts
    // from white and takes the pixel of the lowest lightness, the one least mixed with the
    // background by smoothing; an empty image gives white.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    QColor darkest(Qt::white);
    for (int y = 0; y < rgb.height(); ++y) {
        for (int x = 0; x < rgb.width(); ++x) {
            const QColor c = rgb.pixelColor(x, y);
            if (c.lightness() < darkest.lightness()) darkest = c;
        }
    }
    return darkest;
}

// Each channel may differ by the tolerance on its own: (105, 95, 99) is near (99, 99, 99) with 8
// but not with the default 3.
bool near(const QColor& a, const QColor& b, int tolerance = 3) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

// Someone else organizes and the account's address is asked, which the editor opens in attendee
// mode.
WANMutableCalendarEvent invitationFromBob() {
    WANMutableCalendarEvent event;
    event.setSubject("Design review");
    event.setLocation("Room 4");
    event.setOrganizerEmail("bob@quenrak.test");
    event.setOrganizerName("Bob");
    bridge::calendar::setAttendeeList(event, {attendeeOf("demo@quenrak.test", "Demo", 0)});
    return event;
}

// Neither an organizer nor attendees are set; an existing event like this opens in organizer mode.
WANMutableCalendarEvent ownReview() {
    WANMutableCalendarEvent event;
    event.setSubject("Review");
    event.setLocation("Room 2");
    return event;
}

// The editor's look in its three modes: the fields' colours and fonts, the
// organizer's line, the rows of the area table at their own heights and
// the editor as high as its rows, rounded white corners, and the buttons
// as they paint themselves.
TEST(EventEditorWidget, FieldsRowsCornersAndButtonsLookAsTheEditorSets) {
    WindowWorld w;
    LetterAvatars letters;
    const auto& ui = KVMUIConfiguration::shared();
    // One table of the three modes, so that each look is checked in all of them. The mode is
    // asserted first in each round, because the checks further down branch on it.
    const struct {
        const char* what;
        std::function<EventEditorWindow*()> open;
        EventEditorController::Mode mode;
    } cases[] = {
        {"new", [&] { return w.windows->openNew(); }, EventEditorController::CreateMode},
        {"own", [&] { return w.windows->openOccurrence(ownReview(), WANMutableCalendarInstance()); },
         EventEditorController::OrganizerMode},
        {"invitation", [&] { return w.windows->openOccurrence(invitationFromBob(), WANMutableCalendarInstance()); },
         EventEditorController::AttendeeMode},
    };
    for (const auto& c : cases) {
        QPointer<EventEditorWindow> window = c.open();
        ASSERT_TRUE(window) << c.what;
        EventEditorWidget* editor = window->editor();
        ASSERT_EQ(editor->controller().mode(), c.mode) << c.what;
        window->show();
        // Heights and colours are read from the laid-out and painted window, so its exposure is
        // waited for and the remaining events are processed.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        QCoreApplication::processEvents();

        EXPECT_EQ(editor->subjectField()->palette().color(QPalette::Text), ui.t3Color()) << c.what;
        EXPECT_EQ(editor->locationField()->palette().color(QPalette::Text), ui.t3Color()) << c.what;
        EXPECT_EQ(editor->locationField()->font(), ui.r14Font()) << c.what;
        EXPECT_EQ(editor->organizerLabel()->font().pixelSize(), 14) << c.what;
        EXPECT_EQ(editor->organizerLabel()->palette().color(QPalette::WindowText), ui.t2Color()) << c.what;

        // The rows at the table's heights, and nothing between them.
        const auto height = [&](int area) { return editor->areaWidget(area)->height(); };
        if (c.mode == EventEditorController::AttendeeMode) {
            EXPECT_EQ(height(EventEditorController::OrganizerArea), 49) << c.what;
            EXPECT_EQ(editor->organizerLabel()->text(), kvm::localized("calendar.detail.desc.fmt").arg("Bob"));
            // The organizer's picture beside the line (its letter until the
            // service's picture comes).
            QLabel* avatar = editor->ownerAvatarView();
            ASSERT_NE(avatar, nullptr);
            EXPECT_TRUE(avatar->isVisibleTo(window));
            EXPECT_FALSE(avatar->pixmap().isNull()) << "no organizer picture";
            EXPECT_LT(avatar->geometry().right(), editor->organizerLabel()->geometry().left());
        } else {
            EXPECT_FALSE(editor->areaWidget(EventEditorController::OrganizerArea)->isVisibleTo(window)) << c.what;
        }
        // The row adds 28 to the field's natural height and the field keeps that height, so a
        // larger font makes the row grow instead of cutting the text.
        EXPECT_EQ(height(EventEditorController::LocationArea), editor->locationField()->sizeHint().height() + 28)
            << c.what;
        EXPECT_EQ(editor->locationField()->height(), editor->locationField()->sizeHint().height()) << c.what;
        EXPECT_EQ(height(EventEditorController::AttendeesArea), editor->attendeeField()->height() + 24) << c.what;
        EXPECT_EQ(height(EventEditorController::ButtonsArea), 60) << c.what;
        EXPECT_GE(editor->subjectField()->height(), 27) << c.what;
        // The bottom of the row before, with -1 for "no row yet", so the first row is not
        // compared. Each following row has to start exactly where the last one ended; the sum of
        // the heights must then be the editor's own.
        int sum = 0, previousBottom = -1;
        for (int area : editor->controller().shownAreas()) {
            QWidget* row = editor->areaWidget(area);
            sum += row->height();
            if (previousBottom >= 0) EXPECT_EQ(row->y(), previousBottom) << c.what << " area " << area;
            previousBottom = row->y() + row->height();
        }
        EXPECT_EQ(editor->height(), sum) << c.what << ": as high as its rows";

        // White, its corners rounded by 8: the window shows at the corners.
        const QImage framed = window->grab().toImage();
        // The editor's rectangle is in the window's coordinates, the same as the grabbed
        // picture's. Its corner pixels must show the window behind, whose colour is asserted not
        // to be white; 8 pixels in, and halfway along the left and top edges, it is white.
        const QRect on = editor->geometry();
        const QColor behind = window->palette().color(QPalette::Window);
        ASSERT_NE(behind, QColor(Qt::white));
        EXPECT_EQ(framed.pixelColor(on.topLeft()), behind) << c.what;
        EXPECT_EQ(framed.pixelColor(on.bottomRight()), behind) << c.what;
        EXPECT_EQ(framed.pixelColor(on.topLeft() + QPoint(8, 8)), QColor(Qt::white)) << c.what;
        EXPECT_EQ(framed.pixelColor(on.left(), on.center().y()), QColor(Qt::white)) << c.what;
        EXPECT_EQ(framed.pixelColor(on.center().x(), on.top()), QColor(Qt::white)) << c.what;
        quenrak::test::saveScreenshot(framed, QStringLiteral("event-editor-%1.png").arg(c.what));

        // The answers and the add button: grey titles on white, blue with a
        // white title while pressed; the add button shows its clip.
        QList<QAbstractButton*> flat;
        if (c.mode == EventEditorController::AttendeeMode) {
            flat = {editor->acceptButton(), editor->tentativeButton(), editor->declineButton()};
        } else {
            flat = {editor->addAttachmentButton()};
            EXPECT_EQ(editor->addAttachmentButton()->image().deviceIndependentSize(), QSizeF(16, 16)) << c.what;
            EXPECT_FALSE(editor->addAttachmentButton()->image().isNull()) << c.what;
        }
        for (QAbstractButton* button : flat) {
            ASSERT_TRUE(button->isVisibleTo(window)) << c.what << " " << button->text().toStdString();
            // Thin strokes are smoothed and may not reach the full title colour, hence the wider
            // tolerance of 8.
            EXPECT_TRUE(near(darkestOf(button->grab().toImage()), QColor(99, 99, 99), 8))
                << c.what << " " << button->text().toStdString();
            // Only the look is pressed: setDown emits no click, so no answer is sent and no file
            // dialog is asked for.
            button->setDown(true);
            const QImage pressed = button->grab().toImage();
            button->setDown(false);
            EXPECT_EQ(pressed.pixelColor(pressed.width() - 3, pressed.height() / 2), QColor(58, 145, 252)) << c.what;
            EXPECT_GE(readertest::pixelsOf(pressed, Qt::white), 10) << c.what << ": a white title while pressed";
        }

        // Send: a t9 title; near white pressed, t5 under the pointer.
        KVMButton* send = editor->sendButton();
        // An invitation has no send button to look at. In the other modes the background is read
        // three pixels from the left, outside the title, once pressed and once under the pointer,
        // which is set by a sent enter event.
        if (c.mode == EventEditorController::AttendeeMode) {
            EXPECT_FALSE(send->isVisibleTo(window));
        } else {
            EXPECT_EQ(send->font(), ui.r12Font());
            EXPECT_TRUE(near(darkestOf(send->grab().toImage()), ui.t9Color(), 8)) << c.what;
            send->setDown(true);
            const QImage pressed = send->grab().toImage();
            send->setDown(false);
            EXPECT_EQ(pressed.pixelColor(3, pressed.height() / 2), QColor(250, 250, 250)) << c.what;
            QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
            QCoreApplication::sendEvent(send, &enter);
            const QImage hovered = send->grab().toImage();
            EXPECT_EQ(hovered.pixelColor(3, hovered.height() / 2), ui.t5Color()) << c.what;
            QEvent leave(QEvent::Leave);
            QCoreApplication::sendEvent(send, &leave);
        }
        window->closeDirectly();
    }
}

// The attendee field says in itself what it takes, with no caption beside
// it; an invitation's tokens stand 4 from the row's start where an editor's
// field stands 16, and an existing event's tokens wrap within 448. The
// answer pop-up shows as a pull-down.
TEST(EventEditorWidget, TheAttendeeFieldHoldsItsPlaceholderAndStandsWhereItsModePutsIt) {
    WindowWorld w;
    // left is the field's x within its row; wrapsAt448 tells an existing event, whose tokens have
    // a fixed limit, from a new one, where the limit follows the field's width.
    const struct {
        const char* what;
        std::function<EventEditorWindow*()> open;
        int left;
        bool wrapsAt448;
    } cases[] = {
        {"new", [&] { return w.windows->openNew(); }, 16, false},
        {"own", [&] { return w.windows->openOccurrence(ownReview(), WANMutableCalendarInstance()); }, 16, true},
        {"invitation", [&] { return w.windows->openOccurrence(invitationFromBob(), WANMutableCalendarInstance()); }, 4,
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QPointer<EventEditorWindow> window = c.open();
        ASSERT_TRUE(window);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        QCoreApplication::processEvents();
        EventEditorWidget* editor = window->editor();
        MTTokenField* field = editor->attendeeField();
        EXPECT_EQ(field->placeholderString(), kvm::localized("calendar.compose.recipient.placeholder"));
        QWidget* row = editor->areaWidget(EventEditorController::AttendeesArea);
        EXPECT_EQ(field->x(), c.left);
        // Labels may exist in the row, but none may be visible: the field's own placeholder
        // already says what belongs there.
        for (QLabel* label : row->findChildren<QLabel*>()) EXPECT_FALSE(label->isVisibleTo(row)) << "a caption";
        if (c.wrapsAt448) {
            EXPECT_EQ(field->preferredMaxWidth(), 448);
        } else {
            // The view's width less its sides, within the field.
            EXPECT_GT(field->preferredMaxWidth(), 0);
            EXPECT_LE(field->preferredMaxWidth(), field->width());
            // The empty field paints its placeholder.
            const QImage shown = field->grab().toImage();
            // The placeholder is taken out and the field painted again: if the two pictures
            // differ, the text was really drawn and not just stored. It is put back afterwards.
            const QString placeholder = field->placeholderString();
            field->setPlaceholderString(QString());
            EXPECT_NE(shown, field->grab().toImage());
            field->setPlaceholderString(placeholder);
        }
        auto* answers = qobject_cast<KVMPopUpButton*>(editor->responsePopUp());
        ASSERT_TRUE(answers);
        EXPECT_TRUE(answers->forcePulldown);
        window->closeDirectly();
    }
}

// The first field takes the keyboard a moment after the window opens,
// with its text selected, so that typing replaces an own event's subject;
// an invitation's read-only subject is left alone.
TEST(EventEditorWindow, TheSubjectTakesTheKeyboardWithItsTextSelected) {
    WindowWorld w;
    QPointer<EventEditorWindow> own = w.windows->openOccurrence(ownReview(), WANMutableCalendarInstance());
    ASSERT_TRUE(QTest::qWaitForWindowActive(own));
    QLineEdit* subject = own->editor()->subjectField();
    // The focus comes a moment after the activation, so right after the window has become active
    // the subject must not have it yet; the next line waits for it.
    EXPECT_FALSE(subject->hasFocus()) << "not before the moment has passed";
    ASSERT_TRUE(QTest::qWaitFor([&] { return subject->hasFocus(); }, 2000));
    EXPECT_EQ(subject->selectedText(), "Review");
    // The keys go to the selected text, so "Review" is replaced; were it not selected, the two
    // words would end up joined.
    QTest::keyClicks(subject, "Retro");
    EXPECT_EQ(own->editor()->controller().subject(), "Retro");
    own->closeDirectly();

    QPointer<EventEditorWindow> invitation = w.windows->openOccurrence(invitationFromBob(), WANMutableCalendarInstance());
    ASSERT_TRUE(QTest::qWaitForWindowActive(invitation));
    // Nothing is expected to happen here, so there is no event to wait for; the pause gives a
    // focus that should not come the time to come.
    QTest::qWait(300);
    EXPECT_FALSE(invitation->editor()->subjectField()->hasFocus());
    EXPECT_TRUE(invitation->editor()->subjectField()->selectedText().isEmpty());
    invitation->closeDirectly();
}

// What a host asks of the editor: only an invitation may go when its
// window stops being active, none has a save of its own to wait for; and
// a reset puts the loaded fields back once, without a second lock.
TEST(EventEditorWidget, HostsQuestionsAndAResetPutTheLoadedFieldsBack) {
    WindowWorld w;
    const struct {
        const char* what;
        std::function<EventEditorWindow*()> open;
        bool closesWhenInactive;
    } cases[] = {
        {"new", [&] { return w.windows->openNew(); }, false},
        {"own", [&] { return w.windows->openOccurrence(ownReview(), WANMutableCalendarInstance()); }, false},
        {"invitation", [&] { return w.windows->openOccurrence(invitationFromBob(), WANMutableCalendarInstance()); }, true},
    };
    // Losing the activation may close an invitation, which holds no typed text, but not a new or
    // an own event, whose edits would be lost.
    for (const auto& c : cases) {
        QPointer<EventEditorWindow> window = c.open();
        EXPECT_EQ(window->editor()->shouldCloseWindowWhenResignActive(), c.closesWhenInactive) << c.what;
        EXPECT_FALSE(window->editor()->shouldSave()) << c.what;
        window->closeDirectly();
    }

    // Bob's folder makes the editor ask for the right to change it, and the test grants it. The
    // reset below has to keep that answer: the count stays at 1 and the fields stay open.
    w.services->eventFolder = folderOf(400, 203, "Bob's", "bob@quenrak.test");
    WANMutableCalendarEvent shared = ownReview();
    bridge::calendar::setAttendeeList(shared, {attendeeOf("ann@quenrak.test", "Ann", 1)});
    QPointer<EventEditorWindow> window = w.windows->openOccurrence(shared, WANMutableCalendarInstance());
    EventEditorWidget* editor = window->editor();
    ASSERT_EQ(editor->controller().mode(), EventEditorController::OrganizerMode);
    ASSERT_EQ(w.services->canModifyQueries, 1);
    w.services->canModify(true);
    editor->subjectField()->setFocus();
    editor->subjectField()->selectAll();
    QTest::keyClicks(editor->subjectField(), "Changed");
    // Lin joins the loaded Ann, which makes two. After the reset one must remain: two would mean
    // that the added one stayed or that Ann was loaded on top of herself.
    editor->controller().shouldAddTokens({WANAttendeeToken::GenerateAttendeeToken("lin@quenrak.test", "Lin").toVariant()});
    ASSERT_EQ(editor->controller().tokens().size(), 2);

    // Puts back what was loaded, in the controller and in the widgets alike; both are checked,
    // since one of them could be left with the changed value.
    editor->resetData(kWindowNow);
    EXPECT_EQ(editor->subjectField()->text(), "Review");
    EXPECT_EQ(editor->controller().subject(), "Review");
    ASSERT_EQ(editor->controller().tokens().size(), 1) << "the loaded attendees once";
    EXPECT_EQ(editor->controller().tokens().first().email(), "ann@quenrak.test");
    EXPECT_EQ(editor->attendeeField()->tokenArray().size(), 1);
    EXPECT_EQ(w.services->canModifyQueries, 1) << "the lock is not asked again";
    EXPECT_FALSE(editor->subjectField()->isReadOnly()) << "the confirmed folder stays open";
    window->closeDirectly();
}

// The folder pop-up: each item the widest name (in r12) + 36, the button
// its chosen name + 28 + 22, the list at least as wide as both; no folder
// gives items 200 wide.
TEST(EventEditorWidget, TheFolderPopUpsWidthsFollowTheNames) {
    WindowWorld w;
    const QString longName = QStringLiteral("Quarterly planning with the whole team");
    w.services->folders = {folderOf(200, 200, "Mine"), folderOf(202, 203, longName)};
    QPointer<EventEditorWindow> window = w.windows->openNew();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    EventEditorWidget* editor = window->editor();
    auto* folders = static_cast<kvm::KVMCalendarPopUpButton*>(editor->folderButton());
    // Measured in the font the items are drawn in; another font would give widths that do not
    // match the list.
    const QFontMetricsF r12(KVMUIConfiguration::shared().r12Font());
    // The widest name as displayed counts, so the translated default name stands in for "Mine".
    // The width is rounded up before 36 is added: 230.4 becomes 231 and then 267; rounding down
    // could cut the last letter.
    const int items = static_cast<int>(std::ceil(std::max(r12.horizontalAdvance(kvm::localized("calendar.local.defaultfolderName")),
                                                          r12.horizontalAdvance(longName)))) + 36;
    EXPECT_EQ(editor->folderItemWidth(), items);
    EXPECT_EQ(folders->itemWidth, items);
    // A function and not a value, because the chosen name changes below and the button's width has
    // to follow it.
    const auto buttonFor = [&] { return editor->chosenFolderView()->folderNameText()->sizeHint().width() + 28 + 22; };
    EXPECT_EQ(editor->chosenFolderView()->folderNameText()->text(), kvm::localized("calendar.local.defaultfolderName"));
    EXPECT_EQ(folders->width(), buttonFor());
    const int shortWidth = folders->width();

    folders->showPopup();
    QWidget* list = folders->view()->window();
    ASSERT_TRUE(list->isVisible());
    // The list takes the larger of the two widths. The items' width is that of the widest name, so
    // a short choice leaves the list wider than its button.
    EXPECT_EQ(list->width(), std::max(folders->width(), items));
    folders->hidePopup();

    folders->setCurrentIndex(1);
    emit folders->activated(1);
    EXPECT_EQ(editor->chosenFolderView()->folderNameText()->text(), longName);
    EXPECT_EQ(folders->width(), buttonFor());
    EXPECT_GT(folders->width(), shortWidth);
    // The name shows whole, ending before the arrow.
    QLabel* name = editor->chosenFolderView()->folderNameText();
    EXPECT_GE(name->width(), name->sizeHint().width());
    // The name's right edge is mapped into the pop-up and must end at least 28 before the button's
    // right edge, where the arrow's part begins.
    EXPECT_LE(name->mapTo(folders, QPoint(name->width(), 0)).x(), folders->width() - 28);
    folders->showPopup();
    EXPECT_EQ(folders->view()->window()->width(), std::max(folders->width(), items));
    folders->hidePopup();
    window->closeDirectly();

    WindowWorld none;
    none.services->folders.clear();
    QPointer<EventEditorWindow> empty = none.windows->openNew();
    // With no names to measure, the fixed 200 is used in place of the bare margin of 36.
    EXPECT_EQ(empty->editor()->folderItemWidth(), 200);
    empty->closeDirectly();
}

}  // namespace event_editor_look_ui_test
