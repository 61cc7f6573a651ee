// `KVMCalendarComposeViewController3`'s decisions without widgets: the event
// editor's mode, its areas and heights, what it loads, the event it builds
// from the fields, whether closing loses changes, the one-or-series
// question, the calendar calls and their answers, the lock on shared
// folders, the attendee tokens, the folder and the attachments.
//
// The widget implements `EventEditorView` and hands every edit here; the
// controller keeps the fields' values and the date block's model.
//
// A send, update or answer the service refuses is told to the user: the
// editor has closed by then, so the host's `EventEditorHost` shows the toast
// and, for a refused new event, opens a new editor holding what was sent.
// GUI thread.
#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <functional>
#include <memory>
#include <optional>

#include "UI/Calendar/Editor/event_date_model.h"
#include "UI/Calendar/Editor/event_editor_services.h"
#include "UI/Mail/Compose/attendee_completion_token.h"
#include "bridge/records/wan_attachment.h"

namespace kvm {

// What a refused new event held, to open it again.
struct EventDraft {
    WANMutableCalendarEvent event;
    QList<WANAttachment> attachments;
    WANFolder folder;
};

// The host's side, living longer than one editor: the object receiving the
// calls' answers, the toast, and the new editor for a refused send.
struct EventEditorHost {
    QPointer<QObject> receiver;
    std::function<void(const QString& key)> toast;
    std::function<void(const EventDraft& draft)> reopen;
};

// A file chosen, dropped or pasted.
struct EventFileAsset {
    QString localPath = {};
    QString name = {};
    qint64 byteSize = 0;
    bool embedded = false;
    QString contentID = {};
};

// What both editors write into the event they save: subject, place, dates,
// alarm, repeat rule, and the attendee list as edited (an emptied one too:
// whoever was taken off is no longer invited).
void writeEditedFields(WANMutableCalendarEvent& event, const QString& subject, const QString& location,
                       const EventDateModel& date, const QList<WANAttendeeToken>& tokens);

class EventEditorView {
public:
    // The description as it will be sent.
    using BodyAnswer = std::function<void(const QString& body, bool isChanged)>;
    virtual ~EventEditorView() = default;
    // Shows the controller's values again (fields, date block, tokens,
    // buttons, areas).
    virtual void refresh() = 0;
    // The description editor's text, prepared (unwrapped, with inline
    // images) and whether it changed since it was loaded.
    virtual void prepareBody(bool unwrap, bool includeInline, BodyAnswer done) = 0;
    virtual bool descriptionChanged() const = 0;
    // The send button is on (off while the shared-folder lock holds).
    virtual bool sendEnabled() const = 0;
    // The shared-folder lock: turns off every input control that is on and
    // remembers which; `unlockInputs` turns exactly those back on.
    virtual void lockInputs() = 0;
    virtual void unlockInputs() = 0;
    // The one-or-series question: answers 1000, 1001 or 1002.
    virtual void askScope(const QString& subject, std::function<void(int code)> answer) = 0;
    virtual void closeEditor() = 0;
};

class EventEditorController : public QObject {
    Q_OBJECT

public:
    enum Mode { AttendeeMode = 0, CreateMode = 1, OrganizerMode = 2 };
    enum Area { OrganizerArea, SubjectArea, LocationArea, TimeArea, AttendeesArea, AttachmentsArea, BodyArea, ButtonsArea };
    enum class StatusIcon { None, Accept, Suspend, Refuse };
    static constexpr double kCreateBodyHeight = 250;
    static constexpr double kBodyHeight = 200;
    static constexpr double kMaxRestrictedBodyHeight = 250;
    static constexpr double kMinRestrictedBodyHeight = 200;
    static constexpr int kScopeSeries = 1000;
    static constexpr int kScopeOccurrence = 1001;
    static constexpr int kScopeKeepEditing = 1002;

    // A new event, starting at `start` or at the date block's choice.
    static std::unique_ptr<EventEditorController> createMode(std::shared_ptr<EventEditorServices> services,
                                                             EventEditorHost host,
                                                             std::optional<QDateTime> start, const QDateTime& now);
    // An existing event and the occurrence opened (none: the event's first).
    static std::unique_ptr<EventEditorController> existing(std::shared_ptr<EventEditorServices> services,
                                                           EventEditorHost host, const WANCalendarEvent& event,
                                                           const WANCalendarInstance& instance);
    ~EventEditorController() override;

    void setView(EventEditorView* view) { view_ = view; }
    // Fills the fields from what was loaded and starts the shared-folder
    // lock when the folder has an owner.
    void load(const QDateTime& now);
    // Fills the fields again from what was loaded (a new event: its date
    // block from its time), without the lock.
    void fillFields(const QDateTime& now);
    // A refused new event's values, put back in a create-mode editor.
    void fillFromDraft(const EventDraft& draft);

    Mode mode() const { return mode_; }
    const std::optional<WANAccount>& account() const { return account_; }
    const WANFolder& folder() const { return folder_; }
    const WANCalendarEvent& loadedEvent() const { return event_; }
    // The event's calendar item (null for a new event).
    const WANCalendar& calendarItem() const { return calendar_; }
    const WANCalendarInstance& instance() const { return instance_; }
    EventDateModel& dateModel() { return date_; }
    qint32 currentResponse() const { return currentResponse_; }
    bool answered() const { return currentResponse_ >= 1 && currentResponse_ <= 3; }
    // An invitation only shows what someone else sent: its host may close
    // it when its window stops being active. An editor that writes may not.
    bool shouldCloseWindowWhenResignActive() const { return mode_ == AttendeeMode; }
    // The editor never holds a save of its own to wait for.
    bool shouldSave() const { return false; }

    // The fields.
    const QString& subject() const { return subject_; }
    const QString& location() const { return location_; }
    void setSubject(const QString& text) { subject_ = text; }
    void setLocation(const QString& text) { location_ = text; }
    QString organizerLine() const;
    bool hasAttendees() const { return !tokens_.isEmpty(); }

    // Areas and sizes.
    bool restrictBodyHeight() const { return restrictBodyHeight_; }
    void setRestrictBodyHeight(bool on) { restrictBodyHeight_ = on; }
    QList<int> shownAreas() const;
    double bodyHeight() const { return bodyHeight_; }
    void webFrameHeightDidUpdate(double height);
    // The sum of the shown rows' heights, at most the screen height − 150.
    static double viewHeight(const QList<double>& rowHeights, double screenHeight);

    // Attendees.
    static WANAttendeeToken tokenForEditingString(const QString& text);
    const QList<WANAttendeeToken>& tokens() const { return tokens_; }
    // The proposed objects the field may insert (valid tokens not yet held).
    QVariantList shouldAddTokens(const QVariantList& proposed);
    void didRemoveTokens(const QVariantList& removed);
    StatusIcon iconForToken(const QVariant& object) const;
    // The context menu's "add to contacts": only an address not yet there.
    void saveAttendee(const WANAttendeeToken& token);

    // Folders.
    QList<WANFolder> calendarFolders() const;
    // The index of the editor's folder among `folders`, 0 when none matches.
    int selectedFolderIndex(const QList<WANFolder>& folders) const;
    void chooseFolder(const WANFolder& folder);

    // Attachments.
    const QList<WANAttachment>& attachments() const { return attachments_; }
    // The ordinary ones, as the strip lists them.
    QList<WANAttachment> listedAttachments() const;
    // The loaded event's stored inline pictures, which its description
    // refers to by content id (none for a new event); the organizer's
    // description editor shows them.
    const QList<WANAttachment>& inlineAttachments() const { return inlineAttachments_; }
    // What a save of the event hands on: its attachments, and the stored
    // inline pictures that `body` still shows.
    QList<WANAttachment> attachmentsToSave(const QString& body) const;
    void addFileAssets(const QList<EventFileAsset>& assets);
    void didAddFileFromWebView(const EventFileAsset& asset);
    void removeAttachments(const QStringList& localPaths);
    void didEnsureInlineImages(const QStringList& contentIDs);
    bool hasChangedByManualTrack() const { return manualTrack_; }

    // Saving and answering.
    bool hasChanged();
    void send();
    void respond(qint32 status);
    // The answer pop-up's row for an answer, and back.
    static int responseRow(qint32 status);
    static qint32 responseOfRow(int row);

    // The event the fields describe, on top of `base`.
    void generateFromUI(WANMutableCalendarEvent& base);

signals:
    // The folder lock turned off by a confirmation, or an answer given.
    void changed();

private:
    EventEditorController(std::shared_ptr<EventEditorServices> services, EventEditorHost host);
    void sendNew();
    void saveExisting();
    void update(WANMutableCalendarEvent event, qint32 mode, bool unwrap, bool close);
    QObject* receiver() const;
    void toast(const QString& key) const;

    std::shared_ptr<EventEditorServices> services_;
    EventEditorHost host_;
    EventEditorView* view_ = nullptr;
    Mode mode_ = CreateMode;
    std::optional<WANAccount> account_;
    WANFolder folder_;
    WANCalendar calendar_;
    WANCalendarEvent event_;
    WANCalendarInstance instance_;
    std::optional<QDateTime> startTime_;
    EventDateModel date_;
    qint32 currentResponse_ = 0;
    QString subject_, location_;
    QList<WANAttendeeToken> tokens_;
    QHash<QString, qint32> statuses_;
    QList<WANAttachment> attachments_;
    QList<WANAttachment> inlineAttachments_;
    double bodyHeight_ = kBodyHeight;
    bool restrictBodyHeight_ = true;
    bool manualTrack_ = false;
    bool closing_ = false;
};

}  // namespace kvm
