/*
 * Holds the state and decisions of one calendar event being shown, answered or created, without
 * any widget. Three factories fix the mode, and the two for existing events then run loadExisting,
 * which copies the event's fields, attendees and dates into members. Edits collect in those
 * members until send builds a new event from them, which it does in create mode alone, while
 * respond passes on the answer to an invitation. Without an account neither sends anything.
 */
#include "UI/Calendar/Editor/second_event_editor.h"

#include <QTimer>
#include <algorithm>

#include "UI/Calendar/Editor/event_editor_controller.h"
#include "bridge/calendar/wan_calendar_rows.h"
#include "bridge/records/wan_calendar_attendee.h"

namespace kvm {
namespace {

constexpr qint32 kOwnCalendarFolderType = 200;
constexpr int kSecondCloseAfterDeclineMs = 500;

}  // namespace

SecondEventEditor::SecondEventEditor(std::shared_ptr<EventEditorServices> services, Later later)
    : services_(std::move(services)), later_(std::move(later)) {
    if (!later_) {
        // The timer has this object as its context, so work still waiting is dropped when the
        // editor is destroyed.
        later_ = [this](int ms, std::function<void()> work) { QTimer::singleShot(ms, this, std::move(work)); };
    }
    account_ = services_->firstAccount();
}

std::unique_ptr<SecondEventEditor> SecondEventEditor::withEvent(std::shared_ptr<EventEditorServices> services,
                                                                const WANCalendarEvent& event, Later later) {
    std::unique_ptr<SecondEventEditor> editor(new SecondEventEditor(std::move(services), std::move(later)));
    editor->mode_ = AttendeeMode;
    editor->event_ = event;
    // Without an account instance_ stays default-constructed. It has to be set before
    // loadExisting, which hands it to the date model.
    if (editor->account_) editor->instance_ = editor->services_->instanceOfEvent(event, *editor->account_);
    editor->loadExisting();
    return editor;
}

std::unique_ptr<SecondEventEditor> SecondEventEditor::withInstance(std::shared_ptr<EventEditorServices> services,
                                                                   const WANCalendarEvent& event,
                                                                   const WANCalendarInstance& instance, Later later) {
    std::unique_ptr<SecondEventEditor> editor(new SecondEventEditor(std::move(services), std::move(later)));
    editor->event_ = event;
    editor->instance_ = instance;
    const bool noAttendees = bridge::calendar::attendeeList(event).isEmpty();
    // An event without attendees counts as the user's own whoever organizes it; otherwise the
    // organizer's address must be one of the user's. loadExisting reads mode_, so it is settled
    // first.
    editor->mode_ = noAttendees || editor->services_->userIncludesEmail(event.organizerEmail()) ? OrganizerMode
                                                                                                : AttendeeMode;
    editor->loadExisting();
    return editor;
}

std::unique_ptr<SecondEventEditor> SecondEventEditor::newWithInitialTime(std::shared_ptr<EventEditorServices> services,
                                                                         std::optional<QDateTime> start,
                                                                         const QDateTime& now, Later later) {
    std::unique_ptr<SecondEventEditor> editor(new SecondEventEditor(std::move(services), std::move(later)));
    editor->mode_ = CreateMode;
    if (editor->account_) editor->folder_ = editor->services_->folderWithType(*editor->account_, kOwnCalendarFolderType);
    editor->date_.setupForNewEvent(start, now);
    return editor;
}

void SecondEventEditor::loadExisting() {
    calendar_ = services_->calendarOfEvent(event_);
    folder_ = services_->folderOfEvent(event_);
    subject_ = event_.subject();
    location_ = event_.location();
    for (const WANCalendarAttendee& attendee : bridge::calendar::attendeeList(event_)) {
        tokens_.push_back(WANAttendeeToken::GenerateAttendeeToken(
            attendee.email(), attendee.name().isEmpty() ? attendee.email() : attendee.name()));
        tokens_.back().setIsAppend(true);
        attendeesStatus_.insert(attendee.email(), attendee.status());
    }
    date_.setupWithEvent(event_, instance_);
    // Stays 0 in organizer mode or without an account, so answered() is then false.
    if (mode_ == AttendeeMode && account_) currentResponse_ = services_->attendeeStatus(event_, *account_);
}

QVariantList SecondEventEditor::shouldAddTokens(const QVariantList& proposed) {
    QVariantList kept;
    for (const QVariant& object : proposed) {
        const WANAttendeeToken token = WANAttendeeToken::fromVariant(object);
        // tokens_ grows inside the loop, so a token proposed twice in one call is kept once: A, A,
        // B gives A, B.
        if (token.isNull() || !token.isValid() || tokens_.contains(token)) continue;
        token.setIsAppend(true);
        tokens_.push_back(token);
        kept.push_back(object);
    }
    return kept;
}

void SecondEventEditor::didRemoveTokens(const QVariantList& removed) {
    for (const QVariant& object : removed) tokens_.removeAll(WANAttendeeToken::fromVariant(object));
}

void SecondEventEditor::webFrameHeightDidUpdate(double height) {
    // While restricted, 30 becomes 50 and 400 becomes 150; after wrapInScrollView both pass
    // unchanged.
    bodyHeight_ = restrictBodyHeight_ ? std::clamp(height, 50.0, 150.0) : height;
}

void SecondEventEditor::send(const QString& body) {
    // Saving a change of an organised event is not settled: nothing goes.
    if (mode_ == OrganizerMode || mode_ == AttendeeMode || !account_) return;
    WANMutableCalendarEvent event;
    writeEditedFields(event, subject_, location_, date_, tokens_);
    event.setBody(body);
    const WANFolder own = services_->folderWithType(*account_, kOwnCalendarFolderType);
    // The host is told to close as soon as the request is handed over, not when a callback runs.
    services_->sendCalendar(WANMutableCalendar(), event, {}, own, *account_, this, [] {}, [](const WANError&) {});
    if (onClose) onClose();
}

void SecondEventEditor::respond(qint32 status) {
    // Answers run from 1 to 3, the same range answered() tests.
    if (!account_ || status < 1 || status > 3) return;
    const WANMutableCalendar calendar = calendar_.isNull() ? WANMutableCalendar() : calendar_.mutableCopy();
    // The callback and the delayed close may run after the editor is gone, so both go through this
    // pointer.
    QPointer<SecondEventEditor> guard(this);
    services_->responseCalendar(
        calendar, event_.mutableCopy(), status, folder_, *account_, this,
        [guard, status] {
            if (guard) guard->currentResponse_ = status;
        },
        [](const WANError&) {});
    // 2 is a decline. The wait starts here and not in the success callback, so closing does not
    // depend on the reply.
    if (status == 2) {
        later_(kSecondCloseAfterDeclineMs, [guard] {
            if (guard && guard->onClose) guard->onClose();
        });
    }
}

}  // namespace kvm
