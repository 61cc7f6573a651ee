// The commands the mail screens give to conversations or single mails: each
// is one `WANSessionAction` value, carried out by the executor that the
// registry holds for its type. Screens build an action and call `perform`;
// they never name an executor.
//
// The registry is one table from type to executor, filled at start-up by
// `registerSessionActionExecutors` (a type without an entry does nothing; an
// empty table is reported as an unset seam).
// Executors reach the mail module of the bridge, the detached-window manager
// of the shell (so that one window per key is open) and the shell's
// notification bus; the windows of other screens (compose and reading
// windows, the recipients' status window) and what needs a dialog (the
// export folder, the debug alert) are reached through
// `SessionActionEnvironment`, which the program sets and tests replace.
//
// Everything runs on the GUI thread: actions are performed there, the mail
// module answers there, and the export's delayed toast is scheduled on the
// interface clock (`kvm::uiClock`).
#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <functional>
#include <memory>

#include "UI/Mail/Session/session_windows.h"
#include "bridge/records/wan_folder.h"
#include "bridge/records/wan_mail.h"
#include "bridge/records/wan_session.h"

class WANMailModule;

namespace kvm {

// The list commands; 8 is not used and has no executor.
enum WANSessionActionType : quint64 {
    WANSessionActionTypeRead = 1,
    WANSessionActionTypeUnread = 2,
    WANSessionActionTypeReply = 3,
    WANSessionActionTypeReplyAll = 4,
    WANSessionActionTypeForward = 5,
    WANSessionActionTypeFlag = 6,
    WANSessionActionTypeUnflag = 7,
    WANSessionActionTypeDelete = 9,
    WANSessionActionTypeMove = 10,
    WANSessionActionTypeReceiverStatus = 11,
    WANSessionActionTypeResend = 12,
    WANSessionActionTypeUnsetTop = 13,
    WANSessionActionTypeDebug = 14,
    WANSessionActionTypeMonkeyTest = 15,
    WANSessionActionTypeSave = 16,
    WANSessionActionTypeSetTag = 17,
    WANSessionActionTypeSendAgain = 18,
    WANSessionActionTypeSendToSameRecipients = 19,
    WANSessionActionTypeEdit = 20,
    WANSessionActionTypeFix = 21,
};

class WANSessionAction {
public:
    // A conversation action (no target mails).
    static std::shared_ptr<WANSessionAction> actionWithType(quint64 type, const QList<WANSession>& sessions,
                                                            const WANFolder& sourceFolder,
                                                            const WANFolder& targetFolder = WANFolder());
    // A mail action (no target conversations).
    static std::shared_ptr<WANSessionAction> actionWithType(quint64 type, const QList<WANMail>& mails,
                                                            const WANFolder& sourceFolder,
                                                            const WANFolder& targetFolder = WANFolder());

    quint64 action() const { return action_; }
    // Stores the type and, for the types that have one, the derived boolean
    // in `extraObj` (read, reply all, flag: true; unread, reply, unflag:
    // false); other types leave `extraObj` as it was.
    void setAction(quint64 type);

    const QList<WANSession>& targetSessions() const { return targetSessions_; }
    void setTargetSessions(const QList<WANSession>& sessions) { targetSessions_ = sessions; }
    const QList<WANMail>& targetMails() const { return targetMails_; }
    void setTargetMails(const QList<WANMail>& mails) { targetMails_ = mails; }
    const WANFolder& targetFolder() const { return targetFolder_; }
    void setTargetFolder(const WANFolder& folder) { targetFolder_ = folder; }
    const WANFolder& sourceFolder() const { return sourceFolder_; }
    void setSourceFolder(const WANFolder& folder) { sourceFolder_ = folder; }
    QObject* sender() const { return sender_; }
    void setSender(QObject* sender) { sender_ = sender; }
    bool isFromSearch() const { return isFromSearch_; }
    void setIsFromSearch(bool fromSearch) { isFromSearch_ = fromSearch; }
    const QVariant& extraObj() const { return extraObj_; }
    void setExtraObj(const QVariant& value) { extraObj_ = value; }

    // Runs the type's executor at once; nothing when none is registered.
    void perform();

private:
    quint64 action_ = 0;
    QList<WANSession> targetSessions_;
    QList<WANMail> targetMails_;
    WANFolder targetFolder_;
    WANFolder sourceFolder_;
    QPointer<QObject> sender_;
    bool isFromSearch_ = false;
    QVariant extraObj_;
};

struct SessionActionEnvironment {
    // The bridge's mail module (default: the process's).
    std::function<std::shared_ptr<WANMailModule>()> mailModule;
    // The current account's folder of a type, null when none (default: the
    // folder module's).
    std::function<WANFolder(qint32 type)> folderWithType;
    // Posts a named notification (default: the shell's bus).
    std::function<void(const QString& name, const QVariantMap& userInfo)> post;
    // Compose windows. Left unset (a wiring fault) a request is reported
    // as an unset seam and opens nothing; so for the two below.
    std::shared_ptr<SessionComposeWindows> compose;
    // Reading windows of a mail or a conversation.
    std::shared_ptr<SessionReadingWindows> reading;
    // Shows the recipients' read status of a mail in a window of its own.
    std::function<void(const WANMail& mail)> showReceiverStatus;
    // Asks for one existing folder as a sheet on the key window and answers
    // its path, or an empty text when the user cancelled (default: a
    // directory dialog).
    std::function<void(std::function<void(const QString& directory)> answer)> chooseDirectory;
    // A modal alert with one "OK" button (default: a message box).
    std::function<void(const QString& message)> showAlert;
};

// The environment the executors use. Members left empty take the defaults.
SessionActionEnvironment& sessionActionEnvironment();
void setSessionActionEnvironment(SessionActionEnvironment environment);

class WANSessionActionExecutor {
public:
    using Factory = std::function<std::unique_ptr<WANSessionActionExecutor>(std::shared_ptr<WANSessionAction>)>;

    explicit WANSessionActionExecutor(std::shared_ptr<WANSessionAction> action) : action_(std::move(action)) {}
    virtual ~WANSessionActionExecutor() = default;
    virtual void execute() {}

    const std::shared_ptr<WANSessionAction>& action() const { return action_; }
    // The mail reply, forward and same-recipients work on: the newest mail
    // of the first target conversation that lies outside the outbox, drafts
    // and trash; else the first target mail; null when neither.
    WANMail firstValidMail() const;

    // A second registration of a type replaces the first.
    static void registerAction(quint64 type, Factory factory);
    static bool isRegistered(quint64 type);
    // Runs the executor of the action's type synchronously; nothing when the
    // type has none.
    static void performAction(const std::shared_ptr<WANSessionAction>& action);

    template <typename Executor>
    static Factory factory() {
        return [](std::shared_ptr<WANSessionAction> action) {
            return std::unique_ptr<WANSessionActionExecutor>(new Executor(std::move(action)));
        };
    }

protected:
    std::shared_ptr<WANSessionAction> action_;
};

// Fills the registry with the executors of the twenty action types.
void registerSessionActionExecutors();

// Notification names of the list actions.
inline constexpr char kMailNotificationSessionMoved[] = "kMailNotificationSessionMoved";
inline constexpr char kMailNotificationSessionRemoved[] = "kMailNotificationSessionRemoved";
inline constexpr char kMailNotificationMailRemoved[] = "kMailNotificationMailRemoved";
inline constexpr char kMailNotificationSessionFlagged[] = "kMailNotificationSessionFlagged";
inline constexpr char kMailNotificationMailFlagged[] = "kMailNotificationMailFlagged";
inline constexpr char kMailNotificationShowLoading[] = "kMailNotificationShowLoading";
inline constexpr char kMailNotificationHideLoading[] = "kMailNotificationHideLoading";
inline constexpr char kMailNotificationShowFailed[] = "kMailNotificationShowFailed";

}  // namespace kvm
