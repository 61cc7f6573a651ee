// `KVMCalendarComposeViewController`: the second, simpler event editor. No
// screen opens it; its decisions are kept here, without widgets, so that a
// host could show it: the mode fixed by how it is built, the description's
// height, sending a new event to the user's own calendar, answering (a
// decline closes it half a second later), and the attendee tokens.
//
// Saving a change in organizer mode, updating and deleting are not settled
// for this editor: they send nothing. GUI thread.
#pragma once

#include <QObject>
#include <QPointer>
#include <QHash>
#include <QSet>
#include <functional>
#include <memory>

#include "UI/Calendar/Editor/event_date_model.h"
#include "UI/Calendar/Editor/event_editor_services.h"
#include "UI/Mail/Compose/attendee_completion_token.h"

namespace kvm {

class SecondEventEditor : public QObject {
    Q_OBJECT

public:
    enum Mode { AttendeeMode = 0, CreateMode = 1, OrganizerMode = 2 };
    // Runs `work` after `milliseconds` on the GUI thread (tests: a fake
    // clock).
    using Later = std::function<void(int milliseconds, std::function<void()> work)>;

    static std::unique_ptr<SecondEventEditor> withEvent(std::shared_ptr<EventEditorServices> services,
                                                        const WANCalendarEvent& event, Later later = {});
    static std::unique_ptr<SecondEventEditor> withInstance(std::shared_ptr<EventEditorServices> services,
                                                           const WANCalendarEvent& event,
                                                           const WANCalendarInstance& instance, Later later = {});
    static std::unique_ptr<SecondEventEditor> newWithInitialTime(std::shared_ptr<EventEditorServices> services,
                                                                 std::optional<QDateTime> start, const QDateTime& now,
                                                                 Later later = {});

    Mode mode() const { return mode_; }
    const WANCalendarEvent& calendarEvent() const { return event_; }
    const WANCalendar& calendarItem() const { return calendar_; }
    qint32 currentResponse() const { return currentResponse_; }
    // An attendee's answer as loaded (0 for an address without one).
    qint32 statusOf(const QString& email) const { return attendeesStatus_.value(email); }
    EventEditorServices& services() { return *services_; }
    const std::optional<WANAccount>& account() const { return account_; }
    const WANFolder& folder() const { return folder_; }
    EventDateModel& dateModel() { return date_; }
    bool answered() const { return currentResponse_ >= 1 && currentResponse_ < 4; }
    bool shouldCloseWindowWhenResignActive() const { return mode_ != CreateMode && mode_ != OrganizerMode; }

    void setSubject(const QString& text) { subject_ = text; }
    void setLocation(const QString& text) { location_ = text; }
    QList<WANAttendeeToken> tokens() const { return tokens_; }
    QVariantList shouldAddTokens(const QVariantList& proposed);
    void didRemoveTokens(const QVariantList& removed);

    // The description's height: clamped to 50–150 until the editor is
    // wrapped in its own scroll view.
    double bodyHeight() const { return bodyHeight_; }
    void webFrameHeightDidUpdate(double height);
    void wrapInScrollView() { restrictBodyHeight_ = false; }

    void send(const QString& body);
    void respond(qint32 status);

    // Not settled for this editor: nothing is sent.
    void updateCalendar() {}
    void deleteCalendar() {}

    // Told to close its host.
    std::function<void()> onClose;

private:
    SecondEventEditor(std::shared_ptr<EventEditorServices> services, Later later);
    void loadExisting();

    std::shared_ptr<EventEditorServices> services_;
    Later later_;
    Mode mode_ = CreateMode;
    std::optional<WANAccount> account_;
    WANCalendar calendar_;
    WANCalendarEvent event_;
    WANCalendarInstance instance_;
    WANFolder folder_;
    EventDateModel date_;
    QString subject_, location_;
public:
    const QString& subject() const { return subject_; }
    const QString& location() const { return location_; }

private:
    QList<WANAttendeeToken> tokens_;
    QHash<QString, qint32> attendeesStatus_;
    qint32 currentResponse_ = 0;
    double bodyHeight_ = 50;
    bool restrictBodyHeight_ = true;
};

}  // namespace kvm
