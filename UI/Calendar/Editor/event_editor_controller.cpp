/*
 * Keeps an event editor's values apart from its widgets and turns them into calendar calls. A
 * factory picks the mode and loads the records, load copies them into the fields and the date
 * model, the view's edits change those, and send builds an event from them. A save has two steps:
 * the view first hands over the description through a callback, and then the service call goes
 * out. The editor may be gone before either step answers, so the body callbacks check a QPointer
 * and the failure callbacks of a save hold a copy of the host.
 */
#include "UI/Calendar/Editor/event_editor_controller.h"

#include <algorithm>

#include "Infrastructure/Category/kvm_localized.h"
#include "UI/Calendar/Shared/calendar_event_kind.h"
#include "bridge/calendar/wan_calendar_rows.h"
#include "bridge/records/wan_calendar_attendee.h"
#include "bridge/records/wan_calendar_recurrence.h"

namespace kvm {
namespace {

// The user's own default calendar, and a calendar shared with the user.
constexpr qint32 kDefaultCalendarFolderType = 200;
constexpr qint32 kSharedCalendarFolderType = 203;
// A calendar item of an ordinary event.
constexpr qint32 kEventCalendarType = 1;
// Cancelled work: nothing to tell.
constexpr qint64 kCancelledCode = 213;
// The comparison's flag for a change of the description text only.
constexpr qint32 kOnlyDescriptionChanged = 16;

// An event without a calendar item leaves calendar_ null; the calls then get a new empty item
// instead of a copy of a null one.
WANMutableCalendar copyOf(const WANCalendar& calendar) {
    return calendar.isNull() ? WANMutableCalendar() : calendar.mutableCopy();
}

}  // namespace

EventEditorController::EventEditorController(std::shared_ptr<EventEditorServices> services, EventEditorHost host)
    : services_(std::move(services)), host_(std::move(host)) {}

EventEditorController::~EventEditorController() = default;

std::unique_ptr<EventEditorController> EventEditorController::createMode(std::shared_ptr<EventEditorServices> services,
                                                                         EventEditorHost host,
                                                                         std::optional<QDateTime> start,
                                                                         const QDateTime& now) {
    std::unique_ptr<EventEditorController> editor(new EventEditorController(std::move(services), std::move(host)));
    editor->mode_ = CreateMode;
    editor->account_ = editor->services_->firstAccount();
    // Kept so that a later fillFields can set up the date block from the same requested time
    // again.
    editor->startTime_ = start;
    if (editor->account_) editor->folder_ = editor->services_->folderWithType(*editor->account_, kDefaultCalendarFolderType);
    editor->restrictBodyHeight_ = true;
    editor->bodyHeight_ = kCreateBodyHeight;
    editor->date_.setupForNewEvent(start, now);
    return editor;
}

std::unique_ptr<EventEditorController> EventEditorController::existing(std::shared_ptr<EventEditorServices> services,
                                                                       EventEditorHost host,
                                                                       const WANCalendarEvent& event,
                                                                       const WANCalendarInstance& instance) {
    std::unique_ptr<EventEditorController> editor(new EventEditorController(std::move(services), std::move(host)));
    auto& s = *editor->services_;
    // Starts from the mode that may only answer; the tests at the end raise it to OrganizerMode
    // when the user may write.
    editor->mode_ = AttendeeMode;
    editor->account_ = s.firstAccount();
    // The occurrence comes from the first source that has one: the caller, then the service, then
    // the event's own times. The change test and the marker for a single changed occurrence both
    // read it later.
    if (!instance.isNull()) {
        editor->instance_ = instance.mutableCopy();
    } else if (editor->account_) {
        const WANCalendarInstance first = s.instanceOfEvent(event, *editor->account_);
        if (!first.isNull()) editor->instance_ = first.mutableCopy();
    }
    if (editor->instance_.isNull() && !event.isNull()) {
        // A series whose months no view has shown yet (one the quick search
        // found) has no occurrence row: its first occurrence is the event's
        // own time. Without one the change test sees no change, and a Save
        // would close the editor with nothing sent.
        WANMutableCalendarInstance first;
        first.setStartTime(event.startTime());
        first.setEndTime(event.endTime());
        first.setEventRID(event.rid());
        first.setFolderRID(event.folderRID());
        first.setCalendarRID(event.calendarRID());
        editor->instance_ = first;
    }
    editor->event_ = event.isNull() ? WANCalendarEvent() : WANCalendarEvent(event.mutableCopy());
    const WANCalendar calendar = s.calendarOfEvent(event);
    if (!calendar.isNull()) editor->calendar_ = calendar.mutableCopy();
    if (editor->account_) {
        // The two calls fill separate lists. Those fetched with 1 can be edited and removed; those
        // fetched with 0 stay as loaded and join a save only while the description still refers to
        // them.
        for (const WANAttachment& attachment : s.eventAttachments(*editor->account_, event, 1)) {
            editor->attachments_.push_back(attachment.mutableCopy());
        }
        editor->inlineAttachments_ = s.eventAttachments(*editor->account_, event, 0);
    }
    editor->folder_ = s.folderOfEvent(event);
    editor->restrictBodyHeight_ = true;
    editor->bodyHeight_ = kBodyHeight;

    const QString organizer = event.organizerEmail();
    const bool noAttendees = bridge::calendar::attendeeList(event).isEmpty();
    // The signed-in account's own address counts as the user's even when
    // the profile has not been read yet.
    const bool own = editor->account_ && organizer.compare(editor->account_->email(), Qt::CaseInsensitive) == 0;
    // One of these is enough to make the event the user's to edit: nobody is invited, no organizer
    // is named, or the organizer is the user. Failing that, an event in a shared calendar is
    // opened for editing too, and load then asks whether the folder can be modified. An invitation
    // from someone else in any other folder stays in AttendeeMode, where saveExisting sends
    // nothing.
    if (noAttendees || organizer.isEmpty() || own || s.userIncludesEmail(organizer)) {
        editor->mode_ = OrganizerMode;
    } else if (editor->folder_.type() == kSharedCalendarFolderType) {
        editor->mode_ = OrganizerMode;
    }
    return editor;
}

// Call setView first: without a view nothing is locked and a confirmation is ignored. The fields
// are filled before the lock, so the locked view already shows the loaded values. A folder without
// an owner address is never locked here.
void EventEditorController::load(const QDateTime& now) {
    fillFields(now);
    if (!folder_.isNull() && !folder_.ownerEmail().isEmpty() && account_) {
        if (view_) view_->lockInputs();
        // Only a confirmation opens the inputs again; a refusal or a failure
        // keeps them off.
        services_->queryFolderCanModify(
            folder_, *account_, this,
            [this](bool canModify) {
                if (!canModify || !view_) return;
                view_->unlockInputs();
                emit changed();
            },
            [](const WANError&) {});
    }
}

void EventEditorController::fillFields(const QDateTime& now) {
    if (mode_ == CreateMode) {
        // In create mode event_ is null until fillFromDraft stores a refused event. From then on
        // the dates come from that event, not from the requested start. Subject, location and
        // tokens are left as they are in this mode.
        if (event_.isNull()) date_.setupForNewEvent(startTime_, now);
        else date_.setupWithEvent(event_, WANCalendarInstance());
    } else {
        subject_ = event_.subject();
        // An empty location stays empty: the view shows the "no location"
        // text as a hint, so it is never saved as the place.
        location_ = event_.location();
        // Cleared first because fillFields can run more than once; otherwise each run would append
        // the attendees again.
        tokens_.clear();
        statuses_.clear();
        for (const WANCalendarAttendee& attendee : bridge::calendar::attendeeList(event_)) {
            const QString name = attendee.name().isEmpty() ? attendee.email() : attendee.name();
            tokens_.push_back(WANAttendeeToken::GenerateAttendeeToken(attendee.email(), name));
            // Kept by address, since a token carries no status; iconForToken looks it up here.
            statuses_.insert(attendee.email(), attendee.status());
        }
        date_.setupWithEvent(event_, instance_);
        if (mode_ == AttendeeMode && account_) currentResponse_ = services_->attendeeStatus(event_, *account_);
    }
    if (view_) view_->refresh();
}

// Statuses are not filled, as iconForToken shows no icon in create mode. A draft without a folder
// keeps the folder the factory chose. Storing the event in event_ lets a later fillFields restore
// the draft's dates.
void EventEditorController::fillFromDraft(const EventDraft& draft) {
    subject_ = draft.event.subject();
    location_ = draft.event.location();
    tokens_.clear();
    for (const WANCalendarAttendee& attendee : bridge::calendar::attendeeList(draft.event)) {
        tokens_.push_back(WANAttendeeToken::GenerateAttendeeToken(
            attendee.email(), attendee.name().isEmpty() ? attendee.email() : attendee.name()));
    }
    date_.setupWithEvent(draft.event, WANCalendarInstance());
    attachments_ = draft.attachments;
    if (!draft.folder.isNull()) folder_ = draft.folder;
    event_ = draft.event;
    // What the user wrote is not yet saved anywhere.
    manualTrack_ = true;
    if (view_) view_->refresh();
}

QString EventEditorController::organizerLine() const {
    if (event_.isNull() || event_.organizerEmail().isEmpty()) return {};
    return localized(QStringLiteral("calendar.detail.desc.fmt")).arg(event_.organizerName());
}

QList<int> EventEditorController::shownAreas() const {
    QList<int> areas;
    // Walks the Area values as numbers, so their declared order is the order on screen. A value
    // added between the first and the last is shown unless a test here leaves it out.
    for (int area = OrganizerArea; area <= ButtonsArea; ++area) {
        if (area == OrganizerArea && mode_ != AttendeeMode) continue;
        if (area == AttachmentsArea && attachments_.isEmpty()) continue;
        areas.push_back(area);
    }
    return areas;
}

// With the restriction on, the height is held between 200 and 250: a page of 180 gets 200 and one
// of 400 gets 250. With it off, 400 stays 400.
void EventEditorController::webFrameHeightDidUpdate(double height) {
    if (restrictBodyHeight_) {
        if (height < kMinRestrictedBodyHeight) height = kMinRestrictedBodyHeight;
        if (height > kMaxRestrictedBodyHeight) height = kMaxRestrictedBodyHeight;
    }
    bodyHeight_ = height;
}

// With rows adding up to 700 on a screen of 800 the result is 650; with rows adding up to 500 it
// is 500.
double EventEditorController::viewHeight(const QList<double>& rowHeights, double screenHeight) {
    double sum = 0;
    for (double h : rowHeights) sum += h;
    return std::min(sum, screenHeight - 150);
}

// Splits a typed attendee at the first pair of angle brackets: the name Ann followed by a
// bracketed address gives that address and the name Ann. A bracketed address alone serves as its
// own name. With empty brackets or none, the whole text becomes both address and name; whether it
// is valid is tested later, in shouldAddTokens.
WANAttendeeToken EventEditorController::tokenForEditingString(const QString& text) {
    const qsizetype lt = text.indexOf(u'<');
    const qsizetype gt = text.indexOf(u'>');
    QString address = text;
    QString name = text;
    if (lt >= 0 && gt > lt + 1) {
        address = text.mid(lt + 1, gt - lt - 1);
        name = text.left(lt);
    }
    if (name.isEmpty()) name = address;
    return WANAttendeeToken::GenerateAttendeeToken(address, name);
}

QVariantList EventEditorController::shouldAddTokens(const QVariantList& proposed) {
    QVariantList kept;
    for (const QVariant& object : proposed) {
        const WANAttendeeToken token = WANAttendeeToken::fromVariant(object);
        if (token.isNull() || !token.isValid() || tokens_.contains(token)) continue;
        // Held at once, not after the loop, so a repeat within the same proposal is refused too:
        // proposing A, A to an empty list returns A once. The field must insert just what is
        // returned, or it and tokens_ drift apart.
        tokens_.push_back(token);
        kept.push_back(token.toVariant());
    }
    return kept;
}

void EventEditorController::didRemoveTokens(const QVariantList& removed) {
    if (tokens_.isEmpty() || removed.isEmpty()) return;
    for (const QVariant& object : removed) {
        const WANAttendeeToken token = WANAttendeeToken::fromVariant(object);
        if (!token.isNull()) tokens_.removeAll(token);
    }
}

EventEditorController::StatusIcon EventEditorController::iconForToken(const QVariant& object) const {
    if (mode_ == CreateMode) return StatusIcon::None;
    const WANAttendeeToken token = WANAttendeeToken::fromVariant(object);
    if (token.isNull()) return StatusIcon::Suspend;
    // An address without a stored status, such as an attendee added in this session, reads as 0
    // and gets the same icon as one who has not decided.
    switch (statuses_.value(token.email(), 0)) {
        case 2: return StatusIcon::Refuse;
        case 1: return StatusIcon::Accept;
        default: return StatusIcon::Suspend;
    }
}

void EventEditorController::saveAttendee(const WANAttendeeToken& token) {
    if (token.isNull() || !account_) return;
    if (services_->isContactInDefaultFolder(token.email(), *account_)) return;
    services_->addContactToDefaultFolder(token.name(), token.email(), *account_);
}

QList<WANFolder> EventEditorController::calendarFolders() const {
    return account_ ? services_->calendarFolders(*account_) : QList<WANFolder>();
}

// A 0 can mean that the first folder matched, that none did, or that the list is empty, so check
// the list before using the result as an index.
int EventEditorController::selectedFolderIndex(const QList<WANFolder>& folders) const {
    for (qsizetype i = 0; i < folders.size(); ++i) {
        if (!folder_.isNull() && folders[i].rid() == folder_.rid()) return static_cast<int>(i);
    }
    return 0;
}

void EventEditorController::chooseFolder(const WANFolder& folder) {
    if (!folder.isNull()) folder_ = folder;
}

QList<WANAttachment> EventEditorController::attachmentsToSave(const QString& body) const {
    // A change names every attachment the event keeps: the stored inline
    // pictures the description still shows go with it, or the service
    // would drop them while the text still points at them.
    QList<WANAttachment> out = attachments_;
    for (const WANAttachment& stored : inlineAttachments_) {
        const QString id = stored.contentID();
        // An empty id would leave just the prefix to search for, which a reference to any other
        // picture would match.
        if (id.isEmpty() || !body.contains(QStringLiteral("cid:") + id)) continue;
        // An inline attachment already listed under this id wins over the stored one, so the id is
        // not sent twice.
        const bool present = std::any_of(out.cbegin(), out.cend(), [&id](const WANAttachment& a) {
            return a.isInline() && a.contentID() == id;
        });
        if (!present) out.push_back(stored);
    }
    return out;
}

QList<WANAttachment> EventEditorController::listedAttachments() const {
    QList<WANAttachment> listed;
    for (const WANAttachment& attachment : attachments_) {
        if (!attachment.isInline()) listed.push_back(attachment);
    }
    return listed;
}

namespace {

// The local path is a file's identity in this editor; both ways of adding a file use this test to
// refuse a second copy.
bool holdsPath(const QList<WANAttachment>& attachments, const QString& path) {
    for (const WANAttachment& attachment : attachments) {
        if (attachment.localURL() == path) return true;
    }
    return false;
}

WANMutableAttachment attachmentOf(const EventFileAsset& asset, bool isInline) {
    WANMutableAttachment attachment;
    attachment.setLocalURL(asset.localPath);
    attachment.setFileNameInServer(asset.name);
    attachment.setIsInline(isInline);
    attachment.setByteLength(asset.byteSize);
    // Only inline pictures get a content id, because the description refers to them by it.
    // didEnsureInlineImages and attachmentsToSave match on the same id.
    if (isInline) attachment.setContentID(asset.contentID);
    return attachment;
}

}  // namespace

void EventEditorController::addFileAssets(const QList<EventFileAsset>& assets) {
    for (const EventFileAsset& asset : assets) {
        // Tests the growing list, so a path given twice in one batch is added once.
        if (holdsPath(attachments_, asset.localPath)) continue;
        attachments_.push_back(attachmentOf(asset, false));
    }
    manualTrack_ = true;
}

void EventEditorController::didAddFileFromWebView(const EventFileAsset& asset) {
    if (holdsPath(attachments_, asset.localPath)) return;
    // The asset's embedded flag decides between a picture inside the description and an ordinary
    // attachment.
    attachments_.push_back(attachmentOf(asset, asset.embedded));
    manualTrack_ = true;
}

void EventEditorController::removeAttachments(const QStringList& localPaths) {
    for (const QString& path : localPaths) {
        for (qsizetype i = 0; i < attachments_.size(); ++i) {
            if (attachments_[i].localURL() == path) {
                attachments_.removeAt(i);
                // One match is enough, as the adding methods refuse a path already held. Leaving
                // the loop here also avoids going on with an index that removeAt has just shifted.
                break;
            }
        }
    }
    manualTrack_ = true;
}

void EventEditorController::didEnsureInlineImages(const QStringList& contentIDs) {
    // Runs backwards so that a removal shifts only entries already visited. With inline pictures a
    // and b held and only b still in the page, a is removed; ordinary files are never touched. The
    // loaded pictures in inlineAttachments_ are sorted out later, in attachmentsToSave.
    for (qsizetype i = attachments_.size() - 1; i >= 0; --i) {
        if (attachments_[i].isInline() && !contentIDs.contains(attachments_[i].contentID())) attachments_.removeAt(i);
    }
}

// Leaves the body alone, since its text arrives later through prepareBody. Whatever else the event
// held before also stays, which is why an existing event is edited as a copy of the loaded one.
void writeEditedFields(WANMutableCalendarEvent& event, const QString& subject, const QString& location,
                       const EventDateModel& date, const QList<WANAttendeeToken>& tokens) {
    event.setSubject(subject);
    event.setLocation(location);
    event.setIsAllDayEvent(date.isAllDayEvent());
    const qint64 start = date.getStartDate().toSecsSinceEpoch();
    const qint64 end = date.getEndDate().toSecsSinceEpoch();
    event.setStartTime(start);
    event.setEndTime(end);
    // No reminder is written as an invalid QVariant rather than skipped; skipping would leave the
    // loaded reminder in a copied event.
    const auto alarm = date.getAlarm();
    event.setAlarm(alarm ? QVariant(*alarm) : QVariant());
    // The rule is built from the event's length in seconds: 10:00 to 11:30 gives 5400.
    bridge::calendar::setRecurrenceRule(event, date.getRecurrenceRuleWithDurationInSeconds(double(end - start)));
    QList<WANCalendarAttendee> attendees;
    for (const WANAttendeeToken& token : tokens) attendees.push_back(token.toCalendarAttendee());
    // Written also when the user removed every attendee: keeping the loaded
    // list then would save the people just taken out (a plainly wrong
    // result, reported as saved).
    bridge::calendar::setAttendeeList(event, attendees);
}

void EventEditorController::generateFromUI(WANMutableCalendarEvent& event) {
    writeEditedFields(event, subject_, location_, date_, tokens_);
}

bool EventEditorController::hasChanged() {
    // Attachment edits and a restored draft set this mark. The comparison below is handed no
    // attachments and cannot see them, so the mark is tested first.
    if (manualTrack_) return true;
    if (mode_ == AttendeeMode) return false;
    // While the shared-folder lock keeps sending off, closing is not held up by a question about
    // changes that could not be sent.
    if (view_ && !view_->sendEnabled()) return false;
    const bool description = view_ && view_->descriptionChanged();
    if (mode_ == OrganizerMode) {
        WANMutableCalendarEvent edited = event_.mutableCopy();
        generateFromUI(edited);
        const qint32 flags = services_->calculateChanges(edited, folder_, instance_, event_, folder_);
        // The description's page answers its text later, so `edited` holds
        // the loaded body and no flag can see the description: the page's
        // own change mark stands for it.
        if (flags == 0 || flags == kOnlyDescriptionChanged) return description;
        return true;
    }
    // A new event has nothing to compare with, so it counts as changed once one of these holds
    // something. A different date or time alone does not count.
    if (!subject_.isEmpty() || !location_.isEmpty() || !tokens_.isEmpty()) return true;
    return description;
}

QObject* EventEditorController::receiver() const { return host_.receiver ? host_.receiver.data() : nullptr; }

void EventEditorController::toast(const QString& key) const {
    if (host_.toast) host_.toast(key);
}

// closing_ makes a repeated click harmless while the body is prepared or the editor closes. The
// account is checked here because sendNew and update dereference it without a test of their own.
void EventEditorController::send() {
    if (closing_ || !account_) return;
    if (mode_ == CreateMode) {
        sendNew();
    } else {
        saveExisting();
    }
}

void EventEditorController::sendNew() {
    WANMutableCalendarEvent event;
    generateFromUI(event);
    WANMutableCalendar calendar;
    calendar.setType(kEventCalendarType);
    // Set before the body is asked for, since the answer may come later and a second send in
    // between would create the event twice.
    closing_ = true;
    QPointer<EventEditorController> guard(this);
    auto sendWith = [guard, event, calendar](const QString& body, bool) mutable {
        if (!guard) return;
        EventEditorController& self = *guard;
        event.setBody(body);
        // Draft and host are copied before the call, because the editor closes right after it and
        // a refusal can arrive when it no longer exists. The draft is taken after setBody, so the
        // reopened editor gets the description as well.
        const EventDraft draft{event, self.attachments_, self.folder_};
        const EventEditorHost host = self.host_;
        self.services_->sendCalendar(
            calendar, event, self.attachments_, self.folder_, *self.account_, self.receiver(), [] {},
            [host, draft](const WANError& error) {
                if (error.code() == kCancelledCode) return;
                if (host.toast) host.toast(QStringLiteral("calendar.send.failed"));
                if (host.reopen) host.reopen(draft);
            });
        // Closes without waiting for the service; a failure reaches the user through the host's
        // toast and reopen.
        if (self.view_) self.view_->closeEditor();
    };
    if (view_) {
        view_->prepareBody(false, true, std::move(sendWith));
    } else {
        sendWith(QString(), false);
    }
}

void EventEditorController::saveExisting() {
    if (mode_ == AttendeeMode) return;
    const qint64 oldType = eventType(event_);
    WANMutableCalendarEvent edited = event_.mutableCopy();
    generateFromUI(edited);
    const qint32 flags = services_->calculateChanges(edited, folder_, instance_, event_, folder_);
    const bool description = view_ && view_->descriptionChanged();
    // All three tests are needed: the flags are computed without the attachments and before the
    // edited description is known.
    if (flags == 0 && !manualTrack_ && !description) {
        if (view_) view_->closeEditor();
        return;
    }
    // Taken from the edited copy, whose repeat rule generateFromUI has just written, so a changed
    // repeat setting counts.
    const qint64 newType = eventType(edited);
    // A switch between types 0 and 1 is saved whole, without a question. From 0 to 1 it goes
    // straight to update; only an event that is type 1 now and was not type 0 before reaches the
    // question below.
    if ((oldType == 0 && newType == 1) || (oldType == 1 && newType == 0)) {
        update(edited, 2, false, true);
        return;
    }
    if (newType == 1) {
        // Without a view nobody can choose between occurrence and series, so nothing is sent.
        if (!view_) return;
        QPointer<EventEditorController> guard(this);
        // The answer may come after the editor has gone, hence the guard. A code other than these
        // two, such as kScopeKeepEditing, does nothing; closing_ is still false then, so the user
        // can go on editing and send again.
        view_->askScope(edited.subject(), [guard, edited](int code) {
            if (!guard) return;
            if (code == kScopeSeries) {
                guard->update(edited, 2, true, true);
            } else if (code == kScopeOccurrence) {
                WANMutableCalendarEvent occurrence = edited;
                WANMutableCalendarRecurrence marker;
                // Names the occurrence by the start it was opened with, not by the edited one:
                // moved from 10:00 to 12:00, it is still identified by 10:00. The marker takes the
                // place of the series' repeat rule in the copy.
                marker.setRecurIDForException(guard->instance_.startTime());
                bridge::calendar::setRecurrenceRule(occurrence, marker);
                guard->update(occurrence, 1, false, true);
            }
        });
        return;
    }
    update(edited, 2, false, true);
}

// Mode 2 saves the event as a whole and mode 1 the single occurrence. Needs an account, which send
// has checked. A failure here only shows a toast; unlike a refused new event, the edit is not
// reopened.
void EventEditorController::update(WANMutableCalendarEvent event, qint32 mode, bool unwrap, bool close) {
    closing_ = close;
    QPointer<EventEditorController> guard(this);
    auto updateWith = [guard, event, mode, close](const QString& body, bool) mutable {
        if (!guard) return;
        EventEditorController& self = *guard;
        event.setBody(body);
        const EventEditorHost host = self.host_;
        // The attachments are chosen inside the callback because the choice depends on the final
        // body.
        self.services_->updateCalendar(copyOf(self.calendar_), event, self.attachmentsToSave(body), self.folder_,
                                       *self.account_, mode, self.receiver(), [] {},
                                       [host](const WANError& error) {
                                           if (error.code() == kCancelledCode) return;
                                           if (host.toast) host.toast(QStringLiteral("calendar.update.failed"));
                                       });
        if (close && self.view_) self.view_->closeEditor();
    };
    if (view_) {
        view_->prepareBody(unwrap, true, std::move(updateWith));
    } else {
        // With no view to ask, the event's own body is sent back, so the save does not empty the
        // description.
        updateWith(event_.body(), false);
    }
}

// The editor stays open for an answer, so it receives the result itself instead of passing it to
// the host's receiver. currentResponse_ changes only on success; after a failure the view keeps
// the earlier answer.
void EventEditorController::respond(qint32 status) {
    if (!account_ || status < 1 || status > 3) return;
    services_->responseCalendar(
        copyOf(calendar_), event_.mutableCopy(), status, folder_, *account_, this,
        [this, status] {
            currentResponse_ = status;
            if (view_) view_->refresh();
            emit changed();
        },
        [this](const WANError& error) {
            if (error.code() != kCancelledCode) toast(QStringLiteral("calendar.response.failed"));
        });
}

// The rows hold the answers 1, 3, 2 in that order, so status 3 is row 1. An unanswered status
// gives -1, no row. Must stay the inverse of responseOfRow.
int EventEditorController::responseRow(qint32 status) {
    switch (status) {
        case 1: return 0;
        case 3: return 1;
        case 2: return 2;
        default: return -1;
    }
}

// Returns 0 for a row outside the list, which respond ignores.
qint32 EventEditorController::responseOfRow(int row) {
    switch (row) {
        case 0: return 1;
        case 1: return 3;
        case 2: return 2;
        default: return 0;
    }
}

}  // namespace kvm
