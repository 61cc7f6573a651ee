/*
 * Drives one invitation cell: it fills the view from a mail, loads the body and attachments, and
 * reports the cell's height whenever a part of it changes. `setup` binds a mail and starts the
 * loads, whose answers come back later and are dropped if the cell has moved on to another mail.
 * `prepareForReuse` clears that state, after which late answers and presses find no model and do
 * nothing. Presses go to the delegate, the view model or the environment's closures, and the
 * controller touches the screen only through its view.
 */
#include "UI/Calendar/Invitation/invitation_cell_controller.h"

#include <QDateTime>
#include <QMetaObject>
#include <QPointer>
#include <QThread>

#include "Infrastructure/Category/nsdate_zorvel.h"
#include "UI/Calendar/Invitation/calendar_response_status.h"
#include "UI/Calendar/Shared/calendar_event_kind.h"
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/kvm_mail_action_buttons.h"
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/mail_cell_attachment_hooks.h"
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/mail_cell_delegate.h"

namespace kvm::calendar {

namespace {

// Each attendee is wrapped as its own type, which `tokenPressed` later checks to tell a recipient
// from the sender.
QVariantList variantsOf(const QList<WANCalendarAttendee>& attendees) {
    QVariantList out;
    for (const WANCalendarAttendee& attendee : attendees) out << QVariant::fromValue(attendee);
    return out;
}

}  // namespace

InvitationCellController::InvitationCellController(InvitationCellView& view, InvitationCellEnvironment environment)
    : view_(view), environment_(std::move(environment)) {}

// Turned off before the members go, so guarded work that runs during the teardown stops at the
// flag.
InvitationCellController::~InvitationCellController() { *alive_ = false; }

// Wraps a callback that may come late or from another thread. The work is skipped once the
// controller is gone, and otherwise runs on the controller's thread: at once if the caller is
// already there, else through its event loop.
std::function<void()> InvitationCellController::guarded(std::function<void()> work) {
    std::weak_ptr<bool> alive = alive_;
    QPointer<InvitationCellController> self(this);
    return [alive, self, work = std::move(work)] {
        // The core may answer on another thread: the work runs on ours.
        auto run = [alive, self, work] {
            const auto flag = alive.lock();
            if (flag && *flag && self && work) work();
        };
        if (!self) return;
        if (self->thread() == QThread::currentThread()) {
            run();
        } else {
            // The controller may go while the call is queued, so `run` checks the flag and the
            // pointer again when its turn comes.
            QMetaObject::invokeMethod(self.data(), run, Qt::QueuedConnection);
        }
    };
}

void InvitationCellController::setup(const std::shared_ptr<MailDetailViewModel>& mailModel, uint32_t row,
                                     double width) {
    const WANMail mail = mailModel ? mailModel->mail() : WANMail();
    // Another mail in the same cell starts over: its body is loaded anew.
    if (!mailModel_ || mailModel_->mail().itemID() != mail.itemID()) {
        initialed_ = false;
        showingAll_ = false;
        bodyHeight_ = 0;
        bodyFailed_ = false;
    }
    mailModel_ = mailModel;
    row_ = row;
    // Made anew at each binding, even for the same mail, so the content below is read from the
    // mail as it is now. Only the body and its height outlive a binding.
    viewModel_ = std::make_unique<KVMCalendarMailViewModel>(mail, environment_.services);
    viewModel_->setViewWidth(width);
    KVMCalendarMailViewModel& model = *viewModel_;

    InvitationCellContent content;
    const QDateTime sent = QDateTime::fromSecsSinceEpoch(model.sendDate());
    content.dateText = date::descriptionForMailDisplay(sent);
    content.dateToolTip = date::normalDesc(sent);
    const WANAttendee sender = model.sender();
    // A sender without an address is left out, which also keeps it out of the display-name
    // request.
    if (!sender.isNull() && !sender.email().isEmpty()) content.sender = sender;
    content.required = variantsOf(model.requiredRecipients());
    content.optional = variantsOf(model.optionalRecipients());
    content.showsOptional = !content.optional.isEmpty();
    content.hasEvent = model.calendarEvent().has_value();
    content.isRead = model.isRead();
    if (content.hasEvent) {
        content.time = model.time();
        content.location = model.location();
        content.showsResponse = model.canResponse();
        content.responseStatus = model.responseStatus();
    }
    if (!content.showsResponse) {
        content.calendarButtonLeftMargin = kOwnInvitationButtonMargin;
        content.responseButtonWidth = 0;
    }
    view_.bindContent(content);
    askDisplayNames(content);
    view_.setAttendeesExpanded(showingAll_);
    if (content.hasEvent) view_.setResponseStatus(content.responseStatus);

    // A cell bound again without reuse keeps the body it shows.
    if (initialed_ || mail.isNull()) return;
    // Set before the loads start, so binding the same mail again while they run does not start
    // them a second time.
    initialed_ = true;
    ++bodyLoads_;
    // The body gets a model of its own; with an event it is also given that event and the calendar
    // item's id.
    std::shared_ptr<MailDetailViewModel> reader =
        model.calendarEvent()
            ? MailDetailViewModel::viewModelWithMail(mail, *model.calendarEvent(), model.calendarItemId())
            : MailDetailViewModel::viewModelWithMail(mail);
    // `mailModel` is not null here: without it the mail is a default record and the method has
    // returned above.
    reader->setAccount(mailModel->account() ? mailModel->account() : mailDetailSources().firstAccount());
    readerModel_ = reader;
    view_.setBodyLoaded(false);
    view_.hideAttachments();
    // Replacing the anchor destroys the one before it, so an attachment answer still on its way
    // from an earlier load finds its pointer null and is dropped. The controller owns the anchor,
    // so the same check covers the bare `this` in the closure.
    attachmentAnchor_ = std::make_unique<QObject>();
    QPointer<QObject> anchor(attachmentAnchor_.get());
    auto answered = [this, anchor](const WANMail& delivered, const QList<WANAttachment>& attachments) {
        if (anchor) attachmentsAnswered(delivered, attachments);
    };
    if (environment_.loadAttachments) {
        environment_.loadAttachments(reader, attachmentAnchor_.get(), answered);
    } else {
        reader->loadNoninlineAttachments(attachmentAnchor_.get(), answered);
    }
    view_.loadBody(reader);
}

void InvitationCellController::askDisplayNames(const InvitationCellContent& content) {
    // Asked when the cell is filled, never while it paints: everybody shown,
    // the required, the optional, then the sender.
    WANDisplayNameMaps people;
    for (const QVariantList* list : {&content.required, &content.optional}) {
        for (const QVariant& one : *list) {
            const WANCalendarAttendee attendee = one.value<WANCalendarAttendee>();
            // One map per person, so two people with the same address stay two entries and the
            // order is kept.
            if (!attendee.isNull()) people.push_back({{attendee.email(), wan_displayName(attendee)}});
        }
    }
    if (content.sender) people.push_back({{content.sender->email(), wan_displayName(*content.sender)}});
    if (people.isEmpty() || !environment_.services.matchDisplayNames) return;
    // The names found after the card was filled (the service answers
    // later) replace the ones it shows; the texts are made again from the
    // cache, without asking once more.
    const QString itemId = mailModel_ ? mailModel_->mail().itemID() : QString();
    // The closure keeps its own copy of the content and the mail's id, since the cell may be bound
    // to another mail before the names arrive. The expansion is read from the controller instead,
    // so a list opened meanwhile stays open. New names can change the fields' heights, hence the
    // report.
    environment_.services.matchDisplayNames(people, guarded([this, itemId, content] {
        if (!mailModel_ || mailModel_->mail().itemID() != itemId) return;
        view_.bindContent(content);
        view_.setAttendeesExpanded(showingAll_);
        if (content.hasEvent) view_.setResponseStatus(content.responseStatus);
        report();
    }));
}

void InvitationCellController::attachmentsAnswered(const WANMail& delivered,
                                                   const QList<WANAttachment>& attachments) {
    // The cell may show another mail by now.
    if (!mailModel_ || delivered.itemID() != mailModel_->mail().itemID()) return;
    if (attachments.isEmpty()) {
        view_.hideAttachments();
    } else {
        view_.showAttachments(delivered, attachments);
    }
    // Reported in both cases, since the attachment list counts in the cell's height whether it
    // came or went.
    report();
}

// Only the end of the name counts, in either case: "Invite.EML" can be opened, "invite.eml.zip"
// cannot.
bool InvitationCellController::canOpenAttachment(const QString& fileName) {
    return fileName.toLower().endsWith(QLatin1String(".eml"));
}

void InvitationCellController::openAttachment(const QString& attachmentId, const QString& fileName) {
    if (!mailModel_ || !canOpenAttachment(fileName)) return;
    const QString itemId = mailModel_->mail().itemID();
    // The environment's closure goes before the shared hook; with neither set the press does
    // nothing.
    if (environment_.openEml) {
        environment_.openEml(itemId, attachmentId, fileName);
    } else if (const auto& open = mailCellAttachmentHooks().openEml) {
        open(itemId, attachmentId, fileName);
    }
}

void InvitationCellController::prepareForReuse() {
    initialed_ = false;
    showingAll_ = false;
    bodyHeight_ = 0;
    bodyFailed_ = false;
    // Drops attachment answers still under way, as their anchor is gone.
    attachmentAnchor_.reset();
    readerModel_.reset();
    // A reused cell shows no mail until it is bound again: the table tells
    // a cell that still claims its last mail from one bound to another row
    // by it, and would start over for ever.
    mailModel_.reset();
    viewModel_.reset();
    view_.hideAttachments();
    view_.setAttendeesExpanded(false);
    view_.setBodyLoaded(false);
}

double InvitationCellController::cellHeight() const {
    const std::optional<double> attachments = view_.attachmentListHeight();
    // The gap belongs to the list: a list 80 high adds 80 and the gap, no list adds 0.
    const double a = attachments ? *attachments + kAttachmentGap : 0;
    // The optional field counts whether it shows or not (0 when hidden).
    return view_.senderFieldHeight() + kSenderGap + view_.requiredFieldHeight() + a + bodyHeight_ + kBodyGap +
           view_.timeFieldHeight() + view_.locationFieldHeight() + kBottom + view_.optionalFieldHeight();
}

// Both listeners get the same row and height. The delegate is told only when a cell is set as
// well, since the call passes the cell by reference.
void InvitationCellController::report() {
    if (heightReported) heightReported(row_, cellHeight());
    if (delegate_ && cell_) delegate_->cellBodyDidLoad(*cell_, row_, cellHeight());
}

void InvitationCellController::bodyLoaded(double height) {
    // A height of 0 or less is no measurement, so the last good height stays. A later positive one
    // replaces it, and also ends a failure shown before.
    if (!mailModel_ || height <= 0) return;
    bodyFailed_ = false;
    view_.setBodyLoaded(true);
    bodyHeight_ = height;
    report();
}

void InvitationCellController::bodyFailed() {
    // A page that failed after its body showed (a later load given up) keeps
    // the body it shows.
    if (!mailModel_ || bodyHeight_ > 0 || bodyFailed_) return;
    bodyFailed_ = true;
    // The failure message's height takes the body's place, so `cellHeight` makes room for it until
    // a body loads.
    bodyHeight_ = view_.showBodyFailed();
    report();
}

// The view shows the new answer only once the reply has gone through, not when the button is
// pressed. Both outcomes are guarded, since the cell may be gone by then.
void InvitationCellController::answer(int status) {
    if (!viewModel_) return;
    auto done = guarded([this, status] { view_.setResponseStatus(status); });
    // A refused answer leaves the pop-up as it was and says so.
    auto failed = guarded([this] { view_.showToast(QStringLiteral("calendar.response.failed")); });
    viewModel_->responseCalendarEvent(
        status, this, [done] { done(); }, [failed](const WANError&) { failed(); });
}

void InvitationCellController::showInCalendar() {
    if (!viewModel_) return;
    // The event opened is the first one stored for the calendar item, not the one parsed from the
    // mail. With no item id, no stored event or no closure to ask or show it, nothing happens.
    const QString itemId = viewModel_->calendar().isNull() ? QString() : viewModel_->calendar().itemID();
    if (itemId.isEmpty() || !environment_.services.eventsForItemId) return;
    const QList<WANCalendarEvent> events = environment_.services.eventsForItemId(itemId);
    if (events.isEmpty() || !environment_.showEvent) return;
    environment_.showEvent(events.first());
}

void InvitationCellController::senderAvatarPressed() {
    if (delegate_ && cell_ && viewModel_) delegate_->cellAttendeeSelected(*cell_, viewModel_->sender());
}

void InvitationCellController::tokenPressed(const QVariant& object, bool collapsed, QPointF inCell) {
    // A press on a collapsed list expands it; once expanded, a press opens
    // the person's card where it was pressed.
    if (collapsed) {
        toggleShowAll();
        return;
    }
    if (!delegate_ || !cell_) return;
    // The exact type is asked for as well as convertibility, so a value that could merely be
    // converted is not taken for a recipient. A recipient is rebuilt as a plain attendee because
    // that is what the delegate takes; an object of any other type is ignored.
    if (object.canConvert<WANCalendarAttendee>() && object.metaType() == QMetaType::fromType<WANCalendarAttendee>()) {
        const WANCalendarAttendee attendee = object.value<WANCalendarAttendee>();
        WANMutableAttendee person;
        person.setName(attendee.name());
        person.setEmail(attendee.email());
        delegate_->cellAttendeeSelectedAt(*cell_, person, inCell);
    } else if (object.metaType() == QMetaType::fromType<WANAttendee>()) {
        delegate_->cellAttendeeSelectedAt(*cell_, object.value<WANAttendee>(), inCell);
    }
}

// The choice is kept in `showingAll_`, so binding the same mail again shows the list as the user
// left it.
void InvitationCellController::toggleShowAll() {
    showingAll_ = !showingAll_;
    view_.setAttendeesExpanded(showingAll_);
    report();
}

void InvitationCellController::performAction(int64_t action) {
    // Printing comes before the check below because it needs only the view, so it works without a
    // delegate, a cell or a bound mail.
    if (action == KVMMailActionPrint) {
        view_.printCell();
        return;
    }
    if (!delegate_ || !cell_ || !viewModel_) return;
    kvm::passMailActionToDelegate(action, *delegate_, *cell_, viewModel_->mail());
}

void InvitationCellController::readDotPressed() {
    // The dot is not changed here: the delegate is handed the mail and decides what follows.
    if (delegate_ && cell_ && viewModel_) delegate_->cellChangeReadStatus(*cell_, viewModel_->mail());
}

}  // namespace kvm::calendar
