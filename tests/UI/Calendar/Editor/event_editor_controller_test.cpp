/*
 * Runs the event editor's controller against fake services and a fake view, from opening through
 * editing to sending. Each test builds a small world, opens an editor in it, edits through the
 * controller and then looks at what the fakes recorded: service calls, closes, scope questions,
 * toasts and reopened drafts. A recorded call stays pending until the test calls its done or fail,
 * which lets a test look at the state before and after the answer. What the fakes answer with has
 * to be set before the step that asks for it.
 */
#include "UI/Calendar/Editor/event_editor_controller.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "UI/Calendar/Shared/calendar_event_kind.h"
#include "tests/UI/Calendar/Editor/event_editor_fakes.h"

namespace {

using kvm::EventEditorController;
using namespace eventtest;

// A fixed present, handed to the controller as the current time, keeps the default dates
// independent of the day the tests run.
const QDateTime kNow(QDate(2024, 3, 1), QTime(8, 0), Qt::LocalTime);

// A one-off event on 4 March from 9:00 to 10:00, the same hour that EditorWorld gives its first
// occurrence. The organiser's name is Bob whatever address is passed, so tests vary the address
// alone.
WANMutableCalendarEvent eventOf(const QString& organizer, const QList<WANCalendarAttendee>& attendees,
                                const QString& subject = QStringLiteral("Review")) {
    WANMutableCalendarEvent event;
    event.setSubject(subject);
    event.setOrganizerEmail(organizer);
    event.setOrganizerName(QStringLiteral("Bob"));
    event.setStartTime(QDateTime(QDate(2024, 3, 4), QTime(9, 0), Qt::LocalTime).toSecsSinceEpoch());
    event.setEndTime(QDateTime(QDate(2024, 3, 4), QTime(10, 0), Qt::LocalTime).toSecsSinceEpoch());
    bridge::calendar::setAttendeeList(event, attendees);
    return event;
}

// No count and no last day, so the series is endless. An interval of 2 gives a rule the pop-ups
// cannot show.
WANMutableCalendarRecurrence weekly(qint32 interval = 1) {
    WANMutableCalendarRecurrence rule;
    rule.setFreq(1);
    rule.setInterval(interval);
    return rule;
}

// The fields that the comparison looks at, as the calendar module would.
qint32 compareFields(const WANCalendarEvent& a, const WANCalendarEvent& b) {
    // Each kind of difference has its own bit and 0 means unchanged; a new subject and a new place
    // together give 1 + 2 = 3. Attendees are compared by number only, so swapping one for another
    // goes unnoticed here. Body, alarm and attachments are not looked at.
    qint32 flags = 0;
    if (a.subject() != b.subject()) flags |= 1;
    if (a.location() != b.location()) flags |= 2;
    if (a.startTime() != b.startTime() || a.endTime() != b.endTime()) flags |= 4;
    if (kvm::eventType(a) != kvm::eventType(b)) flags |= 8;
    if (bridge::calendar::attendeeList(a).size() != bridge::calendar::attendeeList(b).size()) flags |= 32;
    return flags;
}

// Holds one editor together with the fakes it talks to; a second create or open replaces the
// editor. The host callbacks and the view are reached through plain pointers into this object, so
// it has to stay where it was built for as long as the editor lives.
struct EditorWorld {
    EditorWorld() {
        services->folders = {folderOf(200, 200, "My calendar"), folderOf(201, 200, "Team")};
        services->eventFolder = folderOf(200, 200, "My calendar");
        services->changes = compareFields;
        // Same hour as eventOf, so opening an event and saving it untouched shows no change of
        // time.
        WANMutableCalendarInstance first;
        first.setStartTime(QDateTime(QDate(2024, 3, 4), QTime(9, 0), Qt::LocalTime).toSecsSinceEpoch());
        first.setEndTime(QDateTime(QDate(2024, 3, 4), QTime(10, 0), Qt::LocalTime).toSecsSinceEpoch());
        services->firstInstance = first;
    }
    EventEditorController& create(std::optional<QDateTime> start = std::nullopt) {
        editor = EventEditorController::createMode(services, host(), start, kNow);
        // The view is attached before loading, so that whatever opening does to it, such as
        // locking it, reaches the fake.
        editor->setView(&view);
        editor->load(kNow);
        return *editor;
    }
    EventEditorController& open(const WANCalendarEvent& event) {
        // The empty occurrence makes the controller fall back on the first one the services know,
        // which is why tests change services->firstInstance to steer it.
        editor = EventEditorController::existing(services, host(), event, WANCalendarInstance());
        editor->setView(&view);
        editor->load(kNow);
        return *editor;
    }
    // Records the text keys and the drafts instead of showing anything, so tests compare keys and
    // not translated wording.
    kvm::EventEditorHost host() {
        kvm::EventEditorHost h;
        h.toast = [this](const QString& key) { toasts.push_back(key); };
        h.reopen = [this](const kvm::EventDraft& draft) { reopened.push_back(draft); };
        return h;
    }
    std::shared_ptr<FakeServices> services = std::make_shared<FakeServices>();
    // Declared ahead of the editor and therefore destroyed after it, so the pointer given to
    // setView stays valid to the end.
    FakeView view;
    std::unique_ptr<EventEditorController> editor;
    QStringList toasts;
    QList<kvm::EventDraft> reopened;
};

const QString kBob = QStringLiteral("bob@quenrak.test");
// The address of the signed-in user in these tests: an event organised by it opens in the
// organiser's mode, while kBob stands for somebody else.
const QString kDemo = QStringLiteral("demo@quenrak.test");

TEST(EventEditorController, ModesAndAreas) {
    struct Case {
        QString organizer;
        bool attendees;
        qint32 folderType;
        EventEditorController::Mode mode;
    };
    // Attendee mode needs all of these at once: at least one attendee, an organiser who is someone
    // else, and a folder that is not of type 203. Each other row breaks one of them and falls back
    // to the organiser's mode.
    const Case cases[] = {
        {kBob, false, 200, EventEditorController::OrganizerMode},   // no attendees, whoever organised it
        {kDemo, true, 200, EventEditorController::OrganizerMode},   // the user's own
        {"", true, 200, EventEditorController::OrganizerMode},      // no organiser
        {kBob, true, 200, EventEditorController::AttendeeMode},     // someone else's invitation
        {kBob, true, 203, EventEditorController::OrganizerMode},    // in a shared calendar
    };
    for (const Case& c : cases) {
        EditorWorld w;
        // Has to be set before opening, since the folder type takes part in choosing the mode.
        w.services->eventFolder = folderOf(300, c.folderType, "folder");
        QList<WANCalendarAttendee> attendees;
        if (c.attendees) attendees.push_back(attendeeOf(kDemo, "Demo", 0));
        auto& editor = w.open(eventOf(c.organizer, attendees));
        EXPECT_EQ(editor.mode(), c.mode) << c.organizer.toStdString() << " " << c.folderType;
        const bool organizerRow = editor.shownAreas().contains(EventEditorController::OrganizerArea);
        EXPECT_EQ(organizerRow, c.mode == EventEditorController::AttendeeMode);
        EXPECT_EQ(editor.bodyHeight(), 200);
    }

    EditorWorld w;
    auto& editor = w.create(QDateTime(QDate(2024, 3, 5), QTime(10, 37), Qt::LocalTime));
    EXPECT_EQ(editor.mode(), EventEditorController::CreateMode);
    EXPECT_EQ(editor.folder().rid(), 200u) << "the default calendar";
    EXPECT_TRUE(editor.subject().isEmpty() && editor.location().isEmpty() && editor.tokens().isEmpty());
    EXPECT_EQ(editor.bodyHeight(), 250);
    // Written as numbers to pin the order as well as the set. The organiser row belongs to
    // invitations, and the attachments row appears only while there is something to list.
    EXPECT_EQ(editor.shownAreas(), (QList<int>{1, 2, 3, 4, 6, 7}));
    editor.addFileAssets({{"/tmp/a.pdf", "a.pdf", 10}});
    EXPECT_TRUE(editor.shownAreas().contains(EventEditorController::AttachmentsArea)) << "from the first attachment";
    // Attachments are removed by path, not by the name shown.
    editor.removeAttachments({"/tmp/a.pdf"});
    EXPECT_FALSE(editor.shownAreas().contains(EventEditorController::AttachmentsArea)) << "gone with the last";
}

TEST(EventEditorController, DescriptionHeightsAndViewHeight) {
    // While restricted, the description's height is held between 200 and 250: 120 is raised, 230
    // is kept and 400 is cut. Unrestricted, the reported height is used as it is.
    const std::tuple<bool, double, double> cases[] = {
        {true, 120, 200}, {true, 230, 230}, {true, 400, 250}, {false, 120, 120}, {false, 400, 400}};
    for (const auto& [restricted, reported, row] : cases) {
        EditorWorld w;
        auto& editor = w.create();
        editor.setRestrictBodyHeight(restricted);
        editor.webFrameHeightDidUpdate(reported);
        EXPECT_EQ(editor.bodyHeight(), row) << restricted << " " << reported;
    }
    // The rows add up to 551, under the limit of 1000 - 150 = 850, so the sum stands. Below, 800
    // is over 700 - 150 and is cut to 550.
    EXPECT_EQ(EventEditorController::viewHeight({49, 51, 45, 60, 36, 250, 60}, 1000), 551);
    EXPECT_EQ(EventEditorController::viewHeight({400, 400}, 700), 550) << "screen height - 150";
}

TEST(EventEditorController, SendingANewEvent) {
    EditorWorld w;
    auto& editor = w.create(QDateTime(QDate(2024, 3, 5), QTime(10, 37), Qt::LocalTime));
    EXPECT_FALSE(editor.hasChanged()) << "an empty editor";
    // An untouched new event is still sent. Only saving an existing event is skipped when nothing
    // changed.
    editor.send();
    ASSERT_EQ(w.services->calls.size(), 1);
    const Call& sent = w.services->calls[0];
    EXPECT_EQ(sent.name, "send");
    EXPECT_EQ(sent.calendar.type(), 1);
    EXPECT_TRUE(sent.event.subject().isEmpty());
    EXPECT_EQ(sent.event.startTime(), QDateTime(QDate(2024, 3, 5), QTime(10, 0), Qt::LocalTime).toSecsSinceEpoch());
    EXPECT_TRUE(bridge::calendar::attendeeList(sent.event).isEmpty());
    // Nothing was typed here: the description lives in the view, and the controller fetches it
    // from there while sending.
    EXPECT_EQ(sent.event.body(), "<p>agenda</p>");
    // value(0) yields a default pair if nothing was prepared, so a missing call fails the
    // comparison instead of reading past the end.
    EXPECT_EQ(w.view.prepared.value(0), std::make_pair(false, true));
    EXPECT_EQ(sent.folder.rid(), 200u);
    EXPECT_EQ(w.view.closes, 1);
    // The first call has not been answered yet, so it is the closing itself that blocks a second
    // send, not its result.
    editor.send();
    EXPECT_EQ(w.services->calls.size(), 1) << "a closing editor sends once";

    // Each filled field counts as a change.
    for (int field = 0; field < 3; ++field) {
        // A new world for each field, so the change can come from that field alone.
        EditorWorld c;
        auto& e = c.create();
        if (field == 0) e.setSubject("Plan");
        if (field == 1) e.setLocation("Room 1");
        if (field == 2) e.shouldAddTokens({WANAttendeeToken::GenerateAttendeeToken(kBob, "Bob").toVariant()});
        EXPECT_TRUE(e.hasChanged()) << field;
    }
    EditorWorld d;
    // The view reports whether the description was edited; the controller has no text of its own
    // to compare.
    d.view.bodyChanged = true;
    EXPECT_TRUE(d.create().hasChanged()) << "a written description";
}

TEST(EventEditorController, ARefusedSendToastsAndReopensTheFields) {
    EditorWorld w;
    auto& editor = w.create();
    editor.setSubject("Plan");
    editor.shouldAddTokens({WANAttendeeToken::GenerateAttendeeToken(kBob, "Bob").toVariant()});
    editor.addFileAssets({{"/tmp/a.pdf", "a.pdf", 10}});
    editor.send();
    ASSERT_EQ(w.services->calls.size(), 1);
    // The refusal arrives after the editor has closed, so it goes through the host: a toast, and a
    // draft from which the fields can be filled in again.
    w.services->calls[0].fail(WANError(1201, "refused", {}));
    EXPECT_EQ(w.toasts, QStringList{"calendar.send.failed"});
    ASSERT_EQ(w.reopened.size(), 1);

    EditorWorld again;
    auto& reopened = again.create();
    // Filled in after loading, so the draft replaces the defaults of a new event. The editor
    // counts as changed from then on, and closing it would lose the text again.
    reopened.fillFromDraft(w.reopened[0]);
    EXPECT_EQ(reopened.subject(), "Plan");
    ASSERT_EQ(reopened.tokens().size(), 1);
    EXPECT_EQ(reopened.tokens()[0].email(), kBob);
    EXPECT_EQ(reopened.attachments().size(), 1);
    EXPECT_TRUE(reopened.hasChanged());

    // A cancelled send says nothing.
    EditorWorld c;
    c.create().send();
    // The error code decides: 213 is taken as a cancellation and leaves out both the toast and the
    // draft, while 1201 above produced both.
    c.services->calls[0].fail(WANError(213, "cancelled", {}));
    EXPECT_TRUE(c.toasts.isEmpty());
    EXPECT_TRUE(c.reopened.isEmpty());
}

TEST(EventEditorController, SavingAnExistingEvent) {
    {
        EditorWorld w;
        auto& editor = w.open(eventOf(kDemo, {attendeeOf(kBob, "Bob", 1)}));
        EXPECT_FALSE(editor.hasChanged());
        editor.send();
        EXPECT_TRUE(w.services->calls.isEmpty()) << "unchanged: nothing sent";
        EXPECT_EQ(w.view.closes, 1);
    }
    {
        EditorWorld w;
        auto& editor = w.open(eventOf(kDemo, {attendeeOf(kBob, "Bob", 1)}));
        // Adding and removing the same file leaves the list as it was, and the field comparison
        // does not cover files. Having touched the attachments is enough to count as a change.
        editor.addFileAssets({{"/tmp/a.pdf", "a.pdf", 10}});
        editor.removeAttachments({"/tmp/a.pdf"});
        EXPECT_TRUE(editor.hasChanged());
        editor.send();
        ASSERT_EQ(w.services->calls.size(), 1) << "added and removed still saves";
        // Mode 2 saves the event as a whole, mode 1 a single occurrence of a series.
        EXPECT_EQ(w.services->calls[0].mode, 2);
    }
    {
        // One-off to recurring and back: the whole event, unasked.
        for (bool toRecurring : {true, false}) {
            EditorWorld w;
            WANMutableCalendarEvent event = eventOf(kDemo, {attendeeOf(kBob, "Bob", 1)});
            if (!toRecurring) bridge::calendar::setRecurrenceRule(event, weekly());
            auto& editor = w.open(event);
            // Item 2 makes the one-off event weekly, item 0 ends the repetition of the weekly one.
            editor.dateModel().setRepeatIndex(toRecurring ? 2 : 0);
            editor.send();
            ASSERT_EQ(w.services->calls.size(), 1);
            EXPECT_EQ(w.services->calls[0].mode, 2);
            // Turning the repetition on or off concerns the whole event, so there is no occurrence
            // to choose and the scope question is left out.
            EXPECT_TRUE(w.view.scopeSubjects.isEmpty());
            EXPECT_EQ(kvm::eventType(w.services->calls[0].event), toRecurring ? 1 : 0);
        }
    }
}

// A change names every attachment the event keeps: the stored inline
// pictures its description still shows go with it, one the text no longer
// shows does not.
TEST(EventEditorController, ASaveHandsOnTheStoredPicturesTheDescriptionShows) {
    const auto inlinePicture = [](const char* contentID) {
        WANMutableAttachment picture;
        picture.setIsInline(true);
        picture.setContentID(contentID);
        return WANAttachment(picture);
    };
    EditorWorld w;
    // The stored files are kept in two groups, inline pictures and ordinary ones, and both have to
    // be in place before the editor opens.
    w.services->storedInline = {inlinePicture("roadmap-chart"), inlinePicture("old-logo")};
    WANMutableAttachment pdf;
    pdf.setFileNameInServer("roadmap.pdf");
    w.services->stored = {WANAttachment(pdf)};
    auto& editor = w.open(eventOf(kDemo, {attendeeOf(kBob, "Bob", 1)}, "Roadmap sync"));
    // Some change is needed, because an unchanged event closes without a call and there would be
    // no attachment list to look at.
    editor.setSubject("Roadmap sync (renamed)");
    // Set only after opening, because the text that counts is the one the view holds when sending.
    // It names roadmap-chart by its content ID and not old-logo, so the second picture is dropped.
    w.view.body = "<p>Where the roadmap stands.</p><p><img src=\"cid:roadmap-chart\"></p>";
    editor.send();
    ASSERT_EQ(w.services->calls.size(), 1);
    ASSERT_EQ(w.services->calls[0].name, "update");
    QStringList handed;
    for (const WANAttachment& a : w.services->calls[0].attachments) {
        handed << (a.isInline() ? "cid:" + a.contentID() : a.fileNameInServer());
    }
    EXPECT_EQ(handed, (QStringList{"roadmap.pdf", "cid:roadmap-chart"}));
}

TEST(EventEditorController, ASeriesSubjectChangeAsksTheScope) {
    struct Case {
        int answer;
        int calls;
        qint32 mode;
        bool unwrap;
    };
    // 1002 cancels and leaves the editor open, 1001 saves this occurrence in mode 1, and 1000
    // saves the whole series in mode 2. Only the last one asks the view to prepare with the first
    // flag set.
    const Case cases[] = {{1002, 0, 0, false}, {1001, 1, 1, false}, {1000, 1, 2, true}};
    for (const Case& c : cases) {
        EditorWorld w;
        WANMutableCalendarEvent event = eventOf(kDemo, {attendeeOf(kBob, "Bob", 1)});
        bridge::calendar::setRecurrenceRule(event, weekly());
        auto& editor = w.open(event);
        editor.setSubject("Weekly review");
        // The fake view answers the question during send(), so the answer has to be ready
        // beforehand.
        w.view.scopeAnswer = c.answer;
        editor.send();
        // The question names the event by its edited subject, not the stored one.
        EXPECT_EQ(w.view.scopeSubjects, QStringList{"Weekly review"});
        ASSERT_EQ(w.services->calls.size(), c.calls) << c.answer;
        if (c.answer == 1002) {
            EXPECT_EQ(w.view.closes, 0) << "keeps editing";
            EXPECT_EQ(editor.subject(), "Weekly review");
            continue;
        }
        const Call& saved = w.services->calls[0];
        EXPECT_EQ(saved.mode, c.mode);
        EXPECT_EQ(w.view.prepared.back().first, c.unwrap);
        if (c.mode == 1) {
            // The saved occurrence carries the original start of the one it replaces, which ties
            // it to its place in the series even if its own time is moved. Its event type is then
            // 2, an exception, where a series is 1 and a one-off 0.
            const auto rule = kvm::recurrenceOf(saved.event);
            EXPECT_EQ(rule.recurIDForException(), w.services->firstInstance.startTime());
            EXPECT_EQ(kvm::eventType(saved.event), 2);
        }
        EXPECT_EQ(w.view.closes, 1);
    }
}

// An event with no occurrence row yet (a series whose months no view has
// shown, found by the quick search) is changed as its first occurrence, at
// the event's own time: the change is sent, not dropped as no change.
TEST(EventEditorController, AnEventWithoutAnOccurrenceRowIsSavedAsItsFirstOccurrence) {
    for (const bool series : {false, true}) {
        SCOPED_TRACE(series);
        EditorWorld w;
        // Clears the occurrence the world supplies by default, so neither the caller nor the
        // services have one.
        w.services->firstInstance = WANCalendarInstance();
        WANMutableCalendarEvent event = eventOf(kDemo, {attendeeOf(kBob, "Bob", 1)});
        if (series) bridge::calendar::setRecurrenceRule(event, weekly());
        auto& editor = w.open(event);
        editor.setLocation("Room 2");
        EXPECT_TRUE(editor.hasChanged());
        // Matters for the series only; a one-off event is saved in mode 2 without a question.
        w.view.scopeAnswer = 1001;
        editor.send();
        ASSERT_EQ(w.services->calls.size(), 1);
        EXPECT_EQ(w.services->calls[0].event.location(), "Room 2");
        EXPECT_EQ(w.services->calls[0].mode, series ? 1 : 2);
        // With no occurrence to take it from, the identifying start comes from the event itself,
        // 9:00 on 4 March.
        if (series) EXPECT_EQ(kvm::recurrenceOf(w.services->calls[0].event).recurIDForException(), event.startTime());
    }
}

TEST(EventEditorController, ASeriesMadeElsewhereKeepsItsRuleAfterASubjectChange) {
    EditorWorld w;
    WANMutableCalendarEvent event = eventOf(kDemo, {attendeeOf(kBob, "Bob", 1)});
    WANMutableCalendarRecurrence rule = weekly(2);
    rule.setByDayListOfWeek({1, 3, 5});
    bridge::calendar::setRecurrenceRule(event, rule);
    event.setAlarm(QVariant(qint64(1200)));
    auto& editor = w.open(event);
    editor.setSubject("Standup");
    // Saving the whole series is the case that could overwrite the rule. A rule rebuilt from the
    // pop-ups would have an interval of 1 and no weekdays, and the 20-minute alarm matches no
    // reminder item.
    w.view.scopeAnswer = 1000;
    editor.send();
    ASSERT_EQ(w.services->calls.size(), 1);
    const auto saved = kvm::recurrenceOf(w.services->calls[0].event);
    EXPECT_EQ(saved.interval(), 2);
    EXPECT_EQ(saved.byDayListOfWeek(), (QList<qint32>{1, 3, 5}));
    EXPECT_EQ(w.services->calls[0].event.alarm(), QVariant(qint64(1200)));
}

TEST(EventEditorController, RemovingEveryAttendeeSavesAnEmptyList) {
    EditorWorld w;
    auto& editor = w.open(eventOf(kDemo, {attendeeOf(kBob, "Bob", 1), attendeeOf("lin@partner.example", "Lin", 0)}));
    QVariantList all;
    // Copied into a list first, because didRemoveTokens changes the tokens being walked.
    for (const auto& token : editor.tokens()) all.push_back(token.toVariant());
    editor.didRemoveTokens(all);
    EXPECT_TRUE(editor.tokens().isEmpty());
    editor.send();
    ASSERT_EQ(w.services->calls.size(), 1);
    // The empty list has to be written out over the two loaded attendees; leaving the field alone
    // would save the event with both still on it.
    EXPECT_TRUE(bridge::calendar::attendeeList(w.services->calls[0].event).isEmpty());
}

TEST(EventEditorController, RefusedUpdatesAndAnswersToast) {
    EditorWorld w;
    auto& editor = w.open(eventOf(kDemo, {attendeeOf(kBob, "Bob", 1)}));
    editor.setSubject("Moved");
    editor.send();
    ASSERT_EQ(w.services->calls.size(), 1);
    // Updating has a message of its own, separate from the one for a new event that could not be
    // sent.
    w.services->calls[0].fail(WANError(1201, "refused", {}));
    EXPECT_EQ(w.toasts, QStringList{"calendar.update.failed"});

    EditorWorld a;
    // Status 0 means the user has not answered the invitation yet.
    a.services->ownStatus = 0;
    auto& invited = a.open(eventOf(kBob, {attendeeOf(kDemo, "Demo", 0)}));
    ASSERT_EQ(invited.mode(), EventEditorController::AttendeeMode);
    EXPECT_FALSE(invited.answered());
    EXPECT_FALSE(invited.hasChanged()) << "nothing to lose in attendee mode";
    invited.respond(1);
    ASSERT_EQ(a.services->calls.size(), 1);
    EXPECT_EQ(a.services->calls[0].status, 1);
    a.services->calls[0].fail(WANError(500, "down", {}));
    EXPECT_EQ(a.toasts, QStringList{"calendar.response.failed"});
    EXPECT_FALSE(invited.answered()) << "a failed answer changes nothing";
    // The answer takes effect only when the service confirms it. After the failure above the same
    // answer can be given again, and answered() turns true with done().
    invited.respond(1);
    a.services->calls[1].done();
    EXPECT_TRUE(invited.answered());
    // Rows are not status numbers: status 1, accepted, is row 0, while row 2 gives status 2,
    // declined. Both directions have to go through these two functions.
    EXPECT_EQ(EventEditorController::responseRow(invited.currentResponse()), 0);
    // An invitation that is already answered can be answered anew, and this goes out as a third
    // call.
    invited.respond(EventEditorController::responseOfRow(2));
    EXPECT_EQ(a.services->calls[2].status, 2);
}

TEST(EventEditorController, AnsweredStatusesCountOnlyOneToThree) {
    for (qint32 status : {-1, 0, 1, 2, 3}) {
        EditorWorld w;
        w.services->ownStatus = status;
        auto& editor = w.open(eventOf(kBob, {attendeeOf(kDemo, "Demo", 0)}));
        // The statuses -1 and 0 both count as unanswered, so testing for anything other than zero
        // would go wrong on -1.
        EXPECT_EQ(editor.answered(), status >= 1) << status;
    }
}

TEST(EventEditorController, TheSharedFolderLockOpensOnlyOnAYes) {
    for (int answer : {0, 1, 2}) {  // no, yes, failure
        EditorWorld w;
        // A folder of type 13 that belongs to Bob makes the controller ask whether the user may
        // change it. The view is locked from the start and stays so until the answer arrives.
        w.services->eventFolder = folderOf(400, 13, "Bob's", kBob);
        auto& editor = w.open(eventOf(kBob, {}));
        EXPECT_TRUE(w.view.locked);
        EXPECT_EQ(w.services->canModifyQueries, 1);
        EXPECT_FALSE(editor.hasChanged()) << "while locked";
        // A failed query is treated like a no: only an explicit yes unlocks the view.
        if (answer == 2) {
            w.services->canModifyFail(WANError(500, "down", {}));
        } else {
            w.services->canModify(answer == 1);
        }
        EXPECT_EQ(w.view.locked, answer != 1) << answer;
    }
    EditorWorld own;
    // The user's own calendar needs no permission, so no query is made and the view is never
    // locked.
    own.open(eventOf(kDemo, {}));
    EXPECT_FALSE(own.view.locked);
    EXPECT_EQ(own.services->canModifyQueries, 0);
}

TEST(EventEditorController, TypedTextToTokens) {
    struct Case {
        QString text, email, name;
    };
    // The name is the text before the bracket with its trailing space kept, and the address takes
    // its place when that text is missing. Brackets that are empty or the wrong way round are not
    // parsed: the whole text becomes both address and name.
    const Case cases[] = {
        {"Bob Lee <bob@quenrak.test>", "bob@quenrak.test", "Bob Lee "},
        {"<bob@quenrak.test>", "bob@quenrak.test", "bob@quenrak.test"},
        {"bob<>x", "bob<>x", "bob<>x"},
        {"a>b<c", "a>b<c", "a>b<c"},
        {"bob@quenrak.test", "bob@quenrak.test", "bob@quenrak.test"},
    };
    for (const Case& c : cases) {
        // No check for a valid address happens at this step. That comes in shouldAddTokens, which
        // drops entries that are not addresses.
        const WANAttendeeToken token = EventEditorController::tokenForEditingString(c.text);
        EXPECT_EQ(token.email(), c.email) << c.text.toStdString();
        EXPECT_EQ(token.name(), c.name) << c.text.toStdString();
    }
}

TEST(EventEditorController, AttendeeTokensIconsAndContacts) {
    using Icon = EventEditorController::StatusIcon;
    // Declined and accepted have their own icons; every other answer, an
    // attendee added while editing and anything that is no token show the
    // not-sure one, in the organiser's editor and in an invitation alike.
    for (const QString& organiser : {kDemo, kBob}) {
        EditorWorld loaded;
        // The last argument is the stored answer, and the tokens keep the order of this list,
        // which the indices in the table below rely on.
        auto& shown = loaded.open(eventOf(organiser, {attendeeOf("d@quenrak.test", "D", 2), attendeeOf("a@quenrak.test", "A", 1),
                                                      attendeeOf("t@quenrak.test", "T", 3), attendeeOf("n@quenrak.test", "N", 0),
                                                      attendeeOf("o@quenrak.test", "O", 4)}));
        ASSERT_NE(shown.mode(), EventEditorController::CreateMode);
        // The returned list holds only the tokens that were taken in, so its size shows how many
        // passed.
        const QVariantList added =
            shown.shouldAddTokens({WANAttendeeToken::GenerateAttendeeToken("late@quenrak.test", "Late").toVariant()});
        ASSERT_EQ(added.size(), 1);
        const struct {
            const char* what;
            QVariant object;
            Icon icon;
        } cases[] = {
            {"declined", shown.tokens()[0].toVariant(), Icon::Refuse},
            {"accepted", shown.tokens()[1].toVariant(), Icon::Accept},
            {"tentative", shown.tokens()[2].toVariant(), Icon::Suspend},
            {"not answered", shown.tokens()[3].toVariant(), Icon::Suspend},
            {"another number", shown.tokens()[4].toVariant(), Icon::Suspend},
            {"added while editing", added[0], Icon::Suspend},
            {"no token", QVariant(5), Icon::Suspend},
        };
        for (const auto& c : cases) EXPECT_EQ(shown.iconForToken(c.object), c.icon) << organiser.toStdString() << ", " << c.what;
    }

    EditorWorld w;
    auto& editor = w.open(eventOf(kDemo, {attendeeOf(kBob, "Bob", 2), attendeeOf("a@quenrak.test", "A", 1),
                                          attendeeOf("t@quenrak.test", "T", 3)}));

    const QVariantList added = editor.shouldAddTokens({
        WANAttendeeToken::GenerateAttendeeToken(kBob, "Bob again").toVariant(),    // present
        WANAttendeeToken::GenerateAttendeeToken("not an address", "x").toVariant(),  // invalid
        QVariant(QStringLiteral("text")),
        WANAttendeeToken::GenerateAttendeeToken("new@quenrak.test", "New").toVariant(),
        WANAttendeeToken::GenerateAttendeeToken("new@quenrak.test", "New").toVariant(),
    });
    ASSERT_EQ(added.size(), 1);
    EXPECT_EQ(WANAttendeeToken::fromVariant(added[0]).email(), "new@quenrak.test");
    EXPECT_EQ(editor.iconForToken(added[0]), Icon::Suspend);
    EXPECT_EQ(editor.tokens().size(), 4);

    EditorWorld c;
    auto& created = c.create();
    const QVariantList one = created.shouldAddTokens({WANAttendeeToken::GenerateAttendeeToken(kBob, "Bob").toVariant()});
    EXPECT_EQ(created.iconForToken(one[0]), Icon::None) << "no icons in create mode";
    // The second removal finds nothing to remove and has to leave the list as it is.
    created.didRemoveTokens(one);
    created.didRemoveTokens(one);
    EXPECT_TRUE(created.tokens().isEmpty());

    const WANAttendeeToken stranger = WANAttendeeToken::GenerateAttendeeToken("x@quenrak.test", "X");
    // Saving the same person twice reaches the services once.
    created.saveAttendee(stranger);
    created.saveAttendee(stranger);
    EXPECT_EQ(c.services->contactsAdded, 1) << "added to the contacts once";
}

TEST(EventEditorController, FoldersAndAttachments) {
    EditorWorld w;
    auto& editor = w.create();
    const auto folders = editor.calendarFolders();
    ASSERT_EQ(folders.size(), 2);
    EXPECT_EQ(editor.selectedFolderIndex(folders), 0);
    editor.chooseFolder(folders[1]);
    EXPECT_EQ(editor.selectedFolderIndex(folders), 1);
    // Index 0 is a fallback for display only. The chosen folder stays 201, and that is where the
    // event is sent.
    EXPECT_EQ(editor.selectedFolderIndex({folderOf(9, 200, "other")}), 0) << "none matches: the first";
    EXPECT_EQ(editor.folder().rid(), 201u);
    editor.send();
    EXPECT_EQ(w.services->calls[0].folder.rid(), 201u);

    EditorWorld none;
    // Without calendars the editor still opens, with a null folder, so code using folder() has to
    // expect that.
    none.services->folders.clear();
    auto& empty = none.create();
    EXPECT_TRUE(empty.calendarFolders().isEmpty());
    EXPECT_TRUE(empty.folder().isNull());

    EditorWorld a;
    auto& files = a.create();
    files.addFileAssets({{"/tmp/a.pdf", "a.pdf", 10}});
    // Files are told apart by path, so of these two only b.txt is new.
    files.addFileAssets({{"/tmp/a.pdf", "a.pdf", 10}, {"/tmp/b.txt", "b.txt", 3}});
    EXPECT_EQ(files.attachments().size(), 2) << "the same file once";
    // A picture dropped into the description counts as an attachment but is kept out of the listed
    // ones, because it already shows in the text.
    files.didAddFileFromWebView({"/tmp/p.png", "p.png", 5, true, "cid-p"});
    files.didAddFileFromWebView({"/tmp/p.png", "p.png", 5, true, "cid-p"});
    EXPECT_EQ(files.attachments().size(), 3);
    EXPECT_EQ(files.listedAttachments().size(), 2) << "a dropped picture stays inline";
    // Receives the content IDs still present in the text. With none left, the inline picture goes
    // and the two ordinary files stay.
    files.didEnsureInlineImages({});
    EXPECT_EQ(files.attachments().size(), 2) << "an image no longer in the text goes";
}

}  // namespace
