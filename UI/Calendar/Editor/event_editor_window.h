// `KVMCalendarComposeWindowController`: the window of one event editor. It
// guards its closing: when the editor holds unsaved changes, the close
// button, Ctrl+W and `close:` ask in a window-modal sheet whether to drop
// them ("calendar.compose.cancelEdit": the first button keeps editing, the
// second closes). The editor closing itself after a send closes at once.
//
// `EventEditorWindows` makes these windows and keeps them through the
// shell's detached-window manager: a new event's window, and one window per
// occurrence of an existing event ("CalendarDetail<event rid>:<occurrence
// rid>"), raised when asked again. Its calls' answers outlive the windows:
// a refused send shows the failure toast and opens a new editor with what
// was sent. GUI thread.
#pragma once

#include <QDateTime>
#include <QKeySequence>
#include <QMessageBox>
#include <QObject>
#include <QHash>
#include <QPointer>
#include <QSettings>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "UI/Calendar/Editor/event_editor_controller.h"
#include "UI/Calendar/Editor/event_editor_view.h"



namespace kvm {

class EventEditorWindow final : public QWidget {
    Q_OBJECT

public:
    EventEditorWindow(EventEditorWidget* editor, bool isCreate);

    EventEditorWidget* editor() const { return editor_; }
    bool isCreate() const { return isCreate_; }
    // As the close button: the unsaved-changes check runs.
    void performClose() { close(); }
    // Closes without the check.
    void closeDirectly();
    QMessageBox* alertWindow() const { return alert_; }
    // What the detached-window manager keeps for this window.
    QObject* windowController() const { return controller_; }
    void setWindowController(QObject* controller) { controller_ = controller; }
    // Reads the send shortcut whenever the window becomes active (it fires
    // only there), so that a change in the preferences applies at once.
    void setSendShortcutSource(std::function<QKeySequence()> read) { readSendShortcut_ = std::move(read); }

signals:
    // The window really closes (the check passed or was skipped).
    void closing();

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void showAskingSheet();

    EventEditorWidget* editor_ = nullptr;
    bool isCreate_ = false;
    bool closingDirectly_ = false;
    QPointer<QMessageBox> alert_;
    std::function<QKeySequence()> readSendShortcut_;
    QPointer<QObject> controller_;
};

// What the detached-window manager keeps for a window: it hears the close
// event only when the window really closes, not when the unsaved-changes
// sheet keeps it open.
class EventEditorWindowController final : public QObject {
    Q_OBJECT

public:
    explicit EventEditorWindowController(EventEditorWindow* window);
    ~EventEditorWindowController() override;
    EventEditorWindow* window() const { return window_; }

private:
    QPointer<EventEditorWindow> window_;
};

class EventEditorWindows final : public QObject {
    Q_OBJECT

public:
    struct Environment {
        std::shared_ptr<EventEditorServices> services;
        // Holds "values.HotKey.Compose.Send", shared with the compose window.
        std::shared_ptr<QSettings> settings;
        // Shows a failure toast with a text; empty: the main window's toast
        // through the notification bus.
        std::function<void(const QString& text)> toast;
        std::function<QDateTime()> now;
        // The attendee searches; empty: the mail and contact modules'.
        std::shared_ptr<AttendeeSearchSeams> searches;
    };
    static constexpr const char* kSendShortcutKey = "values.HotKey.Compose.Send";

    explicit EventEditorWindows(Environment environment, QObject* parent = nullptr);

    // A new event's window, starting at `start` or at the editor's choice.
    EventEditorWindow* openNew(std::optional<QDateTime> start = std::nullopt);
    // The window of an occurrence; the open one is raised.
    EventEditorWindow* openOccurrence(const WANCalendarEvent& event, const WANCalendarInstance& instance);
    // What the calendar opens for an occurrence: its editor, or, for one
    // the user may not change (a system calendar's; a shared calendar's
    // whose folder right the service refuses or cannot tell), the read-only
    // detail, headed as an invitation when someone else organises it.
    void openFromCalendar(const WANCalendarEvent& event, const WANCalendarInstance& instance);
    // The read-only detail of an occurrence, kept by the detached-window
    // manager as the editors are (a sign-out closes it); the open one is
    // raised.
    QWidget* openDetail(const WANCalendarEvent& event, const WANCalendarInstance& instance, const WANFolder& folder);
    // A new event's window holding a refused send's values.
    EventEditorWindow* openDraft(const EventDraft& draft);
    // An existing event shown in another screen (the search preview): the
    // editor sizes freely and scrolls.
    EventEditorWidget* makeEventView(const WANCalendarEvent& event, const WANCalendarInstance& instance,
                                     QWidget* parent);

    static QString occurrenceKey(const WANCalendarEvent& event, const WANCalendarInstance& instance);

private:
    EventEditorHost host();
    EventEditorWindow* show(EventEditorWidget* editor, bool isCreate, const QString& key);
    QKeySequence sendShortcut() const;

    Environment environment_;
};

}  // namespace kvm
