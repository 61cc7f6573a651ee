// Stand-ins of the event editor's services and view: the calendar calls are
// recorded and answered when the test says so; the view keeps what the
// controller asked of it.
#pragma once

#include <QList>
#include <cstdlib>
#include <ctime>
#include <QString>
#include <functional>
#include <optional>

#include "UI/Calendar/Editor/event_editor_controller.h"
#include "UI/Mail/Compose/attendee_completion.h"
#include "bridge/calendar/calendar_class_map.h"
#include "bridge/calendar/wan_calendar_rows.h"
#include "bridge/records/wan_calendar_attendee.h"
#include "bridge/records/wan_calendar_recurrence.h"
#include "folder.h"

namespace eventtest {

// Every date rule is read on one zone, whatever the machine's; the
// records' row-valued columns cross as their wrappers.
inline const bool kZonePinned = [] {
    // The flag 1 overwrites a TZ already in the environment, and tzset has the C library read it
    // again; without it local times would follow the machine. As an inline variable it is
    // initialised once for the program, however many test files include this header.
    setenv("TZ", "Asia/Shanghai", 1);
    tzset();
    bridge::calendar::loadCalendarClassMap();
    return true;
}();

// A folder row as the database hands it out.
struct StoredFolder : wan::Folder {
    // The weak pointer to the context is empty, so locking it gives null: such a row carries its
    // id and its values, but leads back to no database.
    StoredFolder(uint64_t rid, std::shared_ptr<const wan::FolderImp> values)
        : wan::Folder(rid, std::move(values), std::weak_ptr<gem::Context>()) {}
};

// One recorded service call. What the call did not pass stays at its default: a "send" has mode 0
// and status 0, and a "response" has no attachments. Nothing runs done or fail by itself; a test
// calls one of them to play the service's answer, so the state before the answer can be checked.
struct Call {
    QString name;  // "send", "update", "response"
    WANMutableCalendar calendar;
    WANMutableCalendarEvent event;
    QList<WANAttachment> attachments;
    WANFolder folder;
    qint32 mode = 0;
    qint32 status = 0;
    std::function<void()> done;
    std::function<void(const WANError&)> fail;
};

class FakeServices final : public kvm::EventEditorServices {
public:
    std::optional<WANAccount> firstAccount() override { return account; }
    // The first folder of the type in list order wins, so the order of folders matters: with rows
    // 200 and 201 both of type 200, asking for 200 gives row 200. No match gives a null folder.
    WANFolder folderWithType(const WANAccount&, qint32 type) override {
        for (const WANFolder& f : folders) {
            if (f.type() == type) return f;
        }
        return {};
    }
    QList<WANFolder> calendarFolders(const WANAccount&) override { return folders; }
    bool userIncludesEmail(const QString& email) override { return email == ownEmail; }
    WANCalendarInstance instanceOfEvent(const WANCalendarEvent&, const WANAccount&) override { return firstInstance; }
    WANCalendar calendarOfEvent(const WANCalendarEvent&) override { return calendar; }
    WANFolder folderOfEvent(const WANCalendarEvent&) override { return eventFolder; }
    // Type 1 reads stored and type 0 reads storedInline; another type gets an empty list. A
    // picture meant for the description therefore belongs in storedInline.
    QList<WANAttachment> eventAttachments(const WANAccount&, const WANCalendarEvent&, qint32 type) override {
        return type == 1 ? stored : type == 0 ? storedInline : QList<WANAttachment>();
    }
    qint32 attendeeStatus(const WANCalendarEvent&, const WANAccount&) override { return ownStatus; }
    // The comparison is counted even when the answer is 0. A null occurrence gives 0 without
    // asking changes, and so does leaving changes unset, so a test that needs an edit to be
    // noticed has to set both.
    qint32 calculateChanges(const WANCalendarEvent& event, const WANFolder&, const WANCalendarInstance& instance,
                            const WANCalendarEvent& original, const WANFolder&) override {
        ++comparisons;
        // As the calendar module answers: nothing to compare without the
        // occurrence.
        if (instance.isNull()) return 0;
        if (changes) return changes(event, original);
        return 0;
    }
    void sendCalendar(const WANMutableCalendar& c, const WANMutableCalendarEvent& e, const QList<WANAttachment>& a,
                      const WANFolder& f, const WANAccount&, QObject*, Done done, Fail fail) override {
        calls.push_back({QStringLiteral("send"), c, e, a, f, 0, 0, std::move(done), std::move(fail)});
    }
    void updateCalendar(const WANMutableCalendar& c, const WANMutableCalendarEvent& e, const QList<WANAttachment>& a,
                        const WANFolder& f, const WANAccount&, qint32 mode, QObject*, Done done, Fail fail) override {
        calls.push_back({QStringLiteral("update"), c, e, a, f, mode, 0, std::move(done), std::move(fail)});
    }
    void responseCalendar(const WANMutableCalendar& c, const WANMutableCalendarEvent& e, qint32 status,
                          const WANFolder& f, const WANAccount&, QObject*, Done done, Fail fail) override {
        calls.push_back({QStringLiteral("response"), c, e, {}, f, 0, status, std::move(done), std::move(fail)});
    }
    // The answer is kept, not given, so an editor waiting for it stays locked until the test calls
    // canModify or canModifyFail. One pair is held: a second query replaces the callbacks of the
    // first, while the counter tells how many were made.
    void queryFolderCanModify(const WANFolder&, const WANAccount&, QObject*, std::function<void(bool)> answer,
                              Fail fail) override {
        ++canModifyQueries;
        canModify = std::move(answer);
        canModifyFail = std::move(fail);
    }
    bool isContactInDefaultFolder(const QString& email, const WANAccount&) override {
        return contacts.contains(email);
    }
    // The address joins contacts, so isContactInDefaultFolder finds it from then on. Adding the
    // same address twice is not merged and counts twice.
    void addContactToDefaultFolder(const QString&, const QString& email, const WANAccount&) override {
        contacts.push_back(email);
        ++contactsAdded;
    }

    std::optional<WANAccount> account = WANAccount();
    QString ownEmail = QStringLiteral("demo@quenrak.test");
    QList<WANFolder> folders;
    WANFolder eventFolder;
    WANCalendar calendar;
    WANCalendarInstance firstInstance;
    QList<WANAttachment> stored;
    QList<WANAttachment> storedInline;
    qint32 ownStatus = 0;
    std::function<qint32(const WANCalendarEvent&, const WANCalendarEvent&)> changes;
    int comparisons = 0;
    QList<Call> calls;
    int canModifyQueries = 0;
    std::function<void(bool)> canModify;
    Fail canModifyFail;
    QStringList contacts;
    int contactsAdded = 0;
};

// Unlike the services, this view answers inside the call: prepareBody and askScope run their
// callbacks before they return.
class FakeView final : public kvm::EventEditorView {
public:
    void refresh() override { ++refreshes; }
    void prepareBody(bool unwrap, bool includeInline, BodyAnswer done) override {
        prepared.push_back({unwrap, includeInline});
        done(body, bodyChanged);
    }
    bool descriptionChanged() const override { return bodyChanged; }
    // Follows the lock alone, so lockInputs turns sending off and unlockInputs turns it on again.
    bool sendEnabled() const override { return !locked; }
    void lockInputs() override { locked = true; }
    void unlockInputs() override { locked = false; }
    void askScope(const QString& subject, std::function<void(int)> answer) override {
        scopeSubjects.push_back(subject);
        answer(scopeAnswer);
    }
    void closeEditor() override { ++closes; }

    QString body = QStringLiteral("<p>agenda</p>");
    bool bodyChanged = false;
    bool locked = false;
    // Unless a test sets another answer, a question about the scope ends in going on with the
    // editing.
    int scopeAnswer = kvm::EventEditorController::kScopeKeepEditing;
    QStringList scopeSubjects;
    QList<std::pair<bool, bool>> prepared;
    int refreshes = 0;
    int closes = 0;
};

// A stored-looking folder: its row id, type, name and owner.
inline WANFolder folderOf(quint64 rid, qint32 type, const QString& name, const QString& owner = {}) {
    // The id goes to the stored row and the rest into its shared values, since that is where the
    // folder reads them from.
    auto values = std::make_shared<wan::FolderImp>();
    values->type = type;
    values->name = name.toStdString();
    values->ownerEmail = owner.toStdString();
    return WANFolder(std::make_shared<StoredFolder>(rid, values));
}

inline WANMutableCalendarAttendee attendeeOf(const QString& email, const QString& name, qint32 status) {
    WANMutableCalendarAttendee attendee;
    attendee.setEmail(email);
    attendee.setName(name);
    attendee.setStatus(status);
    return attendee;
}

// No search reaches a module: the attendee field completes nothing.
class NoSearches final : public AttendeeSearchSeams {
public:
    // Neither callback is called and an empty Cancel is returned: the search finds nothing and
    // never reports its end.
    Cancel searchMailAttendees(const QString&, const WANAccount&, int, std::function<void(const Records&)>,
                               std::function<void()>) override {
        return {};
    }
    Cancel searchContacts(const QString&, const WANAccount&, int, std::function<void(const Records&)>) override {
        return {};
    }
};

}  // namespace eventtest
