/*
 * Opens calendar events in top-level windows, as an editor or as a read-only detail, and holds a
 * closing editor back while it has unsaved changes. The paths that open an editor window build a
 * controller, wrap it in a widget, load it and end in `show`, which registers the window with the
 * detached-window manager. Occurrences are first looked up there by key, so a second request
 * raises the window already open. Opening from the calendar may wait for the service's answer
 * before it picks editor or detail. A close runs from the window's close event through its
 * `closing` signal to the controller object registered for it.
 */
#include "UI/Calendar/Editor/event_editor_window.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include "Infrastructure/Shell/dissociate_window_manager.h"
#include "Infrastructure/Shell/notification_bus.h"
#include "Infrastructure/Category/kvm_localized.h"
#include "UI/Calendar/Editor/calendar_instance_detail.h"
#include "UI/Mail/Compose/compose_window.h"
#include "bridge/calendar/wan_calendar_rows.h"
#include "bridge/calendar/wan_calendar_service.h"

namespace kvm {

EventEditorWindow::EventEditorWindow(EventEditorWidget* editor, bool isCreate)
    : QWidget(nullptr, Qt::Window), editor_(editor), isCreate_(isCreate) {
    // An accepted close deletes the window and, as its child, the editor; an ignored one leaves
    // both alive with their edits.
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 24, 0, 0);
    // The window is as high as the editor makes itself, below its title.
    layout->setSizeConstraint(QLayout::SetMinAndMaxSize);
    layout->addWidget(editor_);
    editor_->setParent(this);
    if (isCreate_) setWindowTitle(localized(QStringLiteral("calendar.compose.title")));
    setAccessibleName(windowTitle());
    // The editor closing itself goes past the unsaved-changes check, whereas the shortcut below
    // goes through it.
    editor_->onClose = [this] { closeDirectly(); };
    auto* closeKey = new QShortcut(QKeySequence::Close, this);
    connect(closeKey, &QShortcut::activated, this, &EventEditorWindow::performClose);
    // A starting size only: once the layout is active, its minimum and maximum bound the window.
    resize(560, 640);
}

void EventEditorWindow::closeDirectly() {
    // Set before `close()`, which delivers the close event synchronously; set later, the check
    // would still run.
    closingDirectly_ = true;
    close();
}

void EventEditorWindow::closeEvent(QCloseEvent* event) {
    if (!closingDirectly_ && editor_ && editor_->controller().hasChanged()) {
        // Ignoring the event keeps the window open. The answer arrives later from the sheet, which
        // starts a second close through `closeDirectly` if the edits are dropped.
        event->ignore();
        showAskingSheet();
        return;
    }
    QWidget::closeEvent(event);
    // Emitted only on this path, so a close stopped by the sheet is never announced.
    emit closing();
}

void EventEditorWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && readSendShortcut_ && editor_)
        editor_->setSendShortcut(readSendShortcut_());
}

// Turns the window's signal into a close event addressed to this object. The event lives on the
// stack, so it is sent synchronously and not posted.
EventEditorWindowController::EventEditorWindowController(EventEditorWindow* window) : window_(window) {
    connect(window, &EventEditorWindow::closing, this, [this] {
        QCloseEvent closed;
        QCoreApplication::sendEvent(this, &closed);
    });
}

// Deleting the controller takes the window along without a close event: no sheet asks and
// `closing` is not emitted. `window_` is already null when the window went first.
EventEditorWindowController::~EventEditorWindowController() {
    if (window_) window_->deleteLater();
}

void EventEditorWindow::showAskingSheet() {
    // Repeated close requests while the sheet is up change nothing. The sheet deletes itself on
    // closing, which clears `alert_` and lets a later request ask again.
    if (alert_) return;
    auto* box = new QMessageBox(this);
    alert_ = box;
    box->setWindowModality(Qt::WindowModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setText(localized(QStringLiteral("calendar.compose.cancelEdit")));
    box->setInformativeText(localized(QStringLiteral("calendar.compose.cancelEdit.info")));
    QPushButton* keep =
        box->addButton(localized(QStringLiteral("calendar.compose.cancelEdit.continue")), QMessageBox::RejectRole);
    QPushButton* discard =
        box->addButton(localized(QStringLiteral("calendar.compose.cancelEdit.cancel")), QMessageBox::DestructiveRole);
    box->setDefaultButton(keep);
    connect(box, &QMessageBox::finished, this, [this, box, discard](int) {
        // The clicked button decides, not the result code. Escape counts as the reject button, so
        // it keeps the editor open.
        if (box->clickedButton() == discard) closeDirectly();
    });
    box->open();
}

EventEditorWindows::EventEditorWindows(Environment environment, QObject* parent)
    : QObject(parent), environment_(std::move(environment)) {
    // Filled in once here, so the openers can call `now` unguarded; calling an empty
    // `std::function` would throw.
    if (!environment_.now) environment_.now = [] { return QDateTime::currentDateTime(); };
    if (!environment_.searches) environment_.searches = defaultAttendeeSearchSeams();
}

// The callbacks hold a weak pointer because an answer may arrive after this object is gone; they
// then do nothing.
EventEditorHost EventEditorWindows::host() {
    EventEditorHost host;
    host.receiver = this;
    QPointer<EventEditorWindows> self(this);
    host.toast = [self](const QString& key) {
        if (!self) return;
        const QString text = localized(key);
        if (self->environment_.toast) {
            self->environment_.toast(text);
        } else {
            biz::NotificationBus::shared().post(QStringLiteral("kMailNotificationShowFailed"),
                                                {{QStringLiteral("msg"), text}});
        }
    };
    host.reopen = [self](const EventDraft& draft) {
        if (self) self->openDraft(draft);
    };
    return host;
}

QKeySequence EventEditorWindows::sendShortcut() const { return compose::sendShortcut(environment_.settings.get()); }

EventEditorWindow* EventEditorWindows::show(EventEditorWidget* editor, bool isCreate, const QString& key) {
    editor->setSendShortcut(sendShortcut());
    auto* window = new EventEditorWindow(editor, isCreate);
    // Captures the shared settings and not `this`, so the window can still read the shortcut if it
    // outlives this object.
    window->setSendShortcutSource([settings = environment_.settings] { return compose::sendShortcut(settings.get()); });
    auto* controller = new EventEditorWindowController(window);
    window->setWindowController(controller);
    biz::DissociateWindowManager::shared().addWindowController(controller, key);
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

EventEditorWindow* EventEditorWindows::openNew(std::optional<QDateTime> start) {
    auto controller = EventEditorController::createMode(environment_.services, host(), start, environment_.now());
    auto* editor = new EventEditorWidget(std::move(controller), nullptr, environment_.searches);
    editor->load(environment_.now());
    return show(editor, true, QString());
}

EventEditorWindow* EventEditorWindows::openDraft(const EventDraft& draft) {
    auto controller = EventEditorController::createMode(environment_.services, host(), std::nullopt, environment_.now());
    auto* editor = new EventEditorWidget(std::move(controller), nullptr, environment_.searches);
    editor->load(environment_.now(), true, draft.event.body());
    // Comes after `load`, which sets up a new event's fields, so that the draft's values are the
    // last ones written. The description goes in through `load` itself.
    editor->controller().fillFromDraft(draft);
    return show(editor, true, QString());
}

// Event 12 with instance 3 gives "CalendarDetail12:3"; the colon keeps it apart from event 1 with
// instance 23.
QString EventEditorWindows::occurrenceKey(const WANCalendarEvent& event, const WANCalendarInstance& instance) {
    return QStringLiteral("CalendarDetail%1:%2").arg(event.rid()).arg(instance.rid());
}

EventEditorWindow* EventEditorWindows::openOccurrence(const WANCalendarEvent& event,
                                                      const WANCalendarInstance& instance) {
    const QString key = occurrenceKey(event, instance);
    auto* kept = qobject_cast<EventEditorWindowController*>(
        biz::DissociateWindowManager::shared().windowControllerWithBizKey(key));
    // The controller can still be registered when its window is already destroyed; `window()` is
    // then null and a new editor is opened.
    if (EventEditorWindow* open = kept ? kept->window() : nullptr) {
        open->show();
        open->raise();
        open->activateWindow();
        return open;
    }
    auto controller = EventEditorController::existing(environment_.services, host(), event, instance);
    auto* editor = new EventEditorWidget(std::move(controller), nullptr, environment_.searches);
    editor->load(environment_.now());
    return show(editor, false, key);
}

// Picks one of three routes: a system calendar's occurrence gets the detail at once, an event
// without a folder owner or without a signed-in account gets the editor at once, and the rest wait
// for the folder's right.
void EventEditorWindows::openFromCalendar(const WANCalendarEvent& event, const WANCalendarInstance& instance) {
    const auto& services = environment_.services;
    if (!instance.isNull() && WANSystemCalendarOccurrence::isSystem(instance.rid())) {
        openDetail(event, instance, WANFolder());
        return;
    }
    const WANFolder folder = services ? services->folderOfEvent(event) : WANFolder();
    const auto account = services ? services->firstAccount() : std::nullopt;
    if (folder.isNull() || folder.ownerEmail().isEmpty() || !account) {
        openOccurrence(event, instance);
        return;
    }
    // A shared calendar: the editor only where the service grants changes.
    QPointer<EventEditorWindows> self(this);
    services->queryFolderCanModify(
        folder, *account, this,
        [self, event, instance, folder](bool canModify) {
            if (!self) return;
            if (canModify) self->openOccurrence(event, instance);
            else self->openDetail(event, instance, folder);
        },
        [self, event, instance, folder](const WANError&) {
            // A failed query counts as no right to change, so the detail opens.
            if (self) self->openDetail(event, instance, folder);
        });
}

QWidget* EventEditorWindows::openDetail(const WANCalendarEvent& event, const WANCalendarInstance& instance,
                                        const WANFolder& folder) {
    // The prefix gives the detail a key of its own, so it is never mistaken for the editor of the
    // same occurrence. The window itself is registered here, hence the cast to `QWidget`.
    const QString key = QStringLiteral("CalendarInstance") + occurrenceKey(event, instance);
    if (auto* open = qobject_cast<QWidget*>(biz::DissociateWindowManager::shared().windowControllerWithBizKey(key))) {
        open->show();
        open->raise();
        open->activateWindow();
        return open;
    }
    const auto& services = environment_.services;
    const auto account = services ? services->firstAccount() : std::nullopt;
    const QString organizer = event.isNull() ? QString() : event.organizerEmail();
    // An invitation: someone else organises it and the account is among
    // those asked.
    // The account's own address counts even before the user's profile has
    // been read again (after a new sign-in).
    const auto own = [&](const QString& email) {
        // Dereferences `services`, so it may be called only after the null check below.
        return services->userIncludesEmail(email) ||
               (account && !email.isEmpty() && email.compare(account->email(), Qt::CaseInsensitive) == 0);
    };
    bool invited = false;
    if (services && !organizer.isEmpty() && !own(organizer)) {
        for (const WANCalendarAttendee& attendee : bridge::calendar::attendeeList(event))
            invited = invited || own(attendee.email());
    }
    // The status stays 0 unless the user is invited and an account exists. `invited` can be true
    // only with `services` set, so the call needs no check of its own.
    const qint32 status = invited && account ? services->attendeeStatus(event, *account) : 0;
    auto* window = new KVMCalendarInstanceDetailWindow(event, instance, folder, invited, status);
    // Kept as the editors are: what it shows belongs to the signed-in
    // account, and the sign-out closes it with the account's other windows.
    biz::DissociateWindowManager::shared().addWindowController(window, key);
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

// Skips `show`: the editor belongs to `parent`, has no key and is not registered with the manager,
// so each call makes a new one. The last constructor argument makes the description read-only, and
// the `false` given to `load` leaves the focus with the surrounding screen.
EventEditorWidget* EventEditorWindows::makeEventView(const WANCalendarEvent& event, const WANCalendarInstance& instance,
                                                     QWidget* parent) {
    auto controller = EventEditorController::existing(environment_.services, host(), event, instance);
    controller->setRestrictBodyHeight(false);
    auto* editor = new EventEditorWidget(std::move(controller), parent, environment_.searches, false);
    editor->setSendShortcut(sendShortcut());
    editor->load(environment_.now(), false);
    return editor;
}

}  // namespace kvm
