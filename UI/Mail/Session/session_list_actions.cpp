/*
 * Carries out the list commands. An action holds the command type, the conversations or mails it
 * applies to and the folders involved; performing it looks up a factory in a locked registry,
 * builds an executor and runs it. Executors reach the core, the windows, the dialogs and the
 * notification bus through one replaceable environment, whose gaps are filled with defaults.
 * Outcomes that a screen should hear of are posted as notifications, not returned.
 * `registerSessionActionExecutors` has to run before the first command, or the command is only
 * reported as an unset seam.
 */
#include "UI/Mail/Session/session_list_actions.h"

#include <QCoreApplication>
#include <QMutex>
#include <algorithm>
#include <map>

#include "Infrastructure/Shell/notification_bus.h"
#include "Infrastructure/Category/kvm_localized.h"
#include "Infrastructure/Category/kvm_sdk_context.h"
#include "Infrastructure/Category/unset_seam.h"
#include "UI/Components/Common/kvm_ui_clock.h"
#include "UI/Mail/Session/session_action_dialogs.h"
#include "UI/Mail/Session/session_mail_rules.h"
#include "bridge/mail/wan_mail_module.h"
#include "bridge/mail_common/wan_folder_module.h"

namespace kvm {

// ---- the action

std::shared_ptr<WANSessionAction> WANSessionAction::actionWithType(quint64 type, const QList<WANSession>& sessions,
                                                                   const WANFolder& sourceFolder,
                                                                   const WANFolder& targetFolder) {
    auto action = std::make_shared<WANSessionAction>();
    // `setAction` is called instead of storing the type directly, so that the extra value the
    // executors read is filled in as well. The mail list stays empty here; executors tell the two
    // kinds of action apart by which list has rows.
    action->setAction(type);
    action->targetSessions_ = sessions;
    action->sourceFolder_ = sourceFolder;
    action->targetFolder_ = targetFolder;
    return action;
}

std::shared_ptr<WANSessionAction> WANSessionAction::actionWithType(quint64 type, const QList<WANMail>& mails,
                                                                   const WANFolder& sourceFolder,
                                                                   const WANFolder& targetFolder) {
    auto action = std::make_shared<WANSessionAction>();
    action->setAction(type);
    action->targetMails_ = mails;
    action->sourceFolder_ = sourceFolder;
    action->targetFolder_ = targetFolder;
    return action;
}

// Paired commands share an executor and differ in this boolean: mark as read, reply all and flag
// carry true, their counterparts false. Those executors check that the value is a boolean and do
// nothing otherwise. Other types leave the value as it was.
void WANSessionAction::setAction(quint64 type) {
    action_ = type;
    switch (type) {
        case WANSessionActionTypeRead:
        case WANSessionActionTypeReplyAll:
        case WANSessionActionTypeFlag:
            extraObj_ = true;
            break;
        case WANSessionActionTypeUnread:
        case WANSessionActionTypeReply:
        case WANSessionActionTypeUnflag:
            extraObj_ = false;
            break;
        default:
            break;
    }
}

void WANSessionAction::perform() {
    // The executor may outlive this call (a conversation move waits for the
    // core), so it gets a shared copy of the action.
    WANSessionActionExecutor::performAction(std::make_shared<WANSessionAction>(*this));
}

// ---- the environment

namespace {

// The windows the program never wired: each request is reported and opens
// nothing.
class UnsetComposeWindows final : public SessionComposeWindows {
public:
    QObject* controllerFor(Kind, const WANMail&) override {
        reportUnsetSeam("SessionActionEnvironment::compose");
        return nullptr;
    }
    void showWindow(QObject*) override {}
    void bringToFront(QObject*) override {}
};

class UnsetReadingWindows final : public SessionReadingWindows {
public:
    QObject* controllerForSession(const WANSession&) override {
        reportUnsetSeam("SessionActionEnvironment::reading");
        return nullptr;
    }
    QObject* controllerForMail(const WANMail&, bool) override {
        reportUnsetSeam("SessionActionEnvironment::reading");
        return nullptr;
    }
    void showWindow(QObject*) override {}
    void bringToFront(QObject*) override {}
};

// Fills the members below when they are empty, so that executors can call the closures and use the
// window objects without checking them. What a closure returns can still be null, as with the mail
// module, and is checked where it is used.
SessionActionEnvironment withDefaults(SessionActionEnvironment e) {
    if (!e.mailModule) e.mailModule = [] { return WANMailModule::GetInstance(); };
    if (!e.folderWithType) {
        e.folderWithType = [](qint32 type) {
            // Module and account are looked up at each call, not captured, so a change of account
            // is noticed. Without either, the answer is a null folder.
            auto module = WANFolderModule::GetInstance();
            const auto account = sdkContext().firstAccount();
            return module && account ? module->getFolderWithType(*account, type) : WANFolder();
        };
    }
    if (!e.post) {
        e.post = [](const QString& name, const QVariantMap& info) { biz::NotificationBus::shared().post(name, info); };
    }
    if (!e.compose) e.compose = std::make_shared<UnsetComposeWindows>();
    if (!e.reading) e.reading = std::make_shared<UnsetReadingWindows>();
    if (!e.showReceiverStatus) {
        e.showReceiverStatus = [](const WANMail&) { reportUnsetSeam("SessionActionEnvironment::showReceiverStatus"); };
    }
    if (!e.chooseDirectory) e.chooseDirectory = chooseDirectoryWithDialog;
    if (!e.showAlert) e.showAlert = showAlertWithOneButton;
    return e;
}

SessionActionEnvironment& installedEnvironment() {
    static SessionActionEnvironment environment = withDefaults({});
    return environment;
}

WANAccount currentAccount() {
    const auto account = sdkContext().firstAccount();
    return account ? *account : WANAccount();
}

// Answers of the mail module arrive for as long as the application lives.
QObject* receiver() { return QCoreApplication::instance(); }

// Goes through the environment, so whoever replaces its `post` receives the notifications the
// executors send.
void post(const char* name, const QVariantMap& info = {}) {
    sessionActionEnvironment().post(QString::fromLatin1(name), info);
}

// Notifications carry a `QVariantMap`, so rows travel as a list of variants in their original
// order; a listener reads them back by their record type.
template <typename Row>
QVariantList variantList(const QList<Row>& rows) {
    QVariantList list;
    for (const Row& row : rows) list.push_back(QVariant::fromValue(row));
    return list;
}

// Passed where an executor does not act on the core's answer: success and failure are both
// dropped.
const auto nothing = [] {};
const auto ignored = [](const WANError&) {};

}  // namespace

SessionActionEnvironment& sessionActionEnvironment() { return installedEnvironment(); }

// Replaces the whole environment. Members left empty get the defaults, not the values installed
// before, so a caller that wants to change one member starts from a copy of the current
// environment. The assignment is in place, so a reference from `sessionActionEnvironment` then
// shows the new members.
void setSessionActionEnvironment(SessionActionEnvironment environment) {
    installedEnvironment() = withDefaults(std::move(environment));
}

// ---- the registry

namespace {

// Hold `mutex` for each access to `factories`.
struct Registry {
    QMutex mutex;
    std::map<quint64, WANSessionActionExecutor::Factory> factories;
};

Registry& registry() {
    // Allocated once and never freed, so the table can still be used by code that runs while
    // static objects are being destroyed.
    static Registry* const table = new Registry;
    return *table;
}

}  // namespace

void WANSessionActionExecutor::registerAction(quint64 type, Factory factory) {
    QMutexLocker lock(&registry().mutex);
    registry().factories[type] = std::move(factory);
}

bool WANSessionActionExecutor::isRegistered(quint64 type) {
    QMutexLocker lock(&registry().mutex);
    return registry().factories.count(type) > 0;
}

// The factory is copied out and run after the lock is released. `QMutex` is not recursive, so an
// executor that performed or registered another action under the lock would deadlock. A null
// action, an unknown type and a factory that returns null all end without running anything.
void WANSessionActionExecutor::performAction(const std::shared_ptr<WANSessionAction>& action) {
    if (!action) return;
    Factory factory;
    {
        QMutexLocker lock(&registry().mutex);
        auto found = registry().factories.find(action->action());
        if (found == registry().factories.end()) {
            // Every command a screen offers has an executor once the program
            // registered them; none at all means it never did.
            if (registry().factories.empty()) reportUnsetSeam("session action executors");
            return;
        }
        factory = found->second;
    }
    if (auto executor = factory(action)) executor->execute();
}

// Finds the one mail a conversation command works on: the newest that is not in the outbox, drafts
// or trash. If the dates are 30 in the trash and 20 and 10 in the inbox, the answer is the mail
// dated 20. An action on mails takes its first mail as it is, whatever its folder. With nothing
// suitable the result is a null mail, which callers must test for.
WANMail WANSessionActionExecutor::firstValidMail() const {
    if (!action_->targetSessions().isEmpty()) {
        auto module = sessionActionEnvironment().mailModule();
        QList<WANMail> mails =
            module ? module->mailsInSession(currentAccount(), action_->targetSessions().first()) : QList<WANMail>();
        // The sort is stable, so mails with equal dates keep the order the module gave them.
        std::stable_sort(mails.begin(), mails.end(),
                         [](const WANMail& a, const WANMail& b) { return a.sendDate() > b.sendDate(); });
        QList<qint64> excluded;
        for (qint32 type : {kFolderTypeOutbox, kFolderTypeDrafts, kFolderTypeTrash}) {
            const qint64 rid = ridWithFolderType(type);
            if (rid >= 0) excluded.push_back(rid);
        }
        for (const WANMail& mail : mails) {
            if (!excluded.contains(static_cast<qint64>(mail.folderRID()))) return mail;
        }
    }
    return action_->targetMails().isEmpty() ? WANMail() : action_->targetMails().first();
}

// ---- the executors: one class per command, named for it (`ReadExecutor`
// and the others); each is found by its action type, never by its name.

namespace {

using Kind = SessionComposeWindows::Kind;

// One mail has one compose window per command.
void openComposeWindow(const QString& key, Kind kind, const WANMail& mail) {
    SessionComposeWindows& windows = *sessionActionEnvironment().compose;
    // The controller is passed as a closure and not built here, which leaves it to
    // `openDetachedWindow` whether one is needed for this key.
    openDetachedWindow(windows, key, [&] { return windows.controllerFor(kind, mail); });
}

// Serves both mark as read and mark as unread. Conversations go to the module in one call each,
// mails in a single call for the whole list; no notification is posted from here.
class ReadExecutor final : public WANSessionActionExecutor {
public:
    using WANSessionActionExecutor::WANSessionActionExecutor;
    void execute() override {
        if (action_->extraObj().typeId() != QMetaType::Bool) return;
        const bool isRead = action_->extraObj().toBool();
        auto module = sessionActionEnvironment().mailModule();
        if (!module) return;
        const WANAccount account = currentAccount();
        for (const WANSession& session : action_->targetSessions()) {
            module->changeSessionReadStatus(session, isRead, account, receiver(), nothing, ignored);
        }
        if (!action_->targetMails().isEmpty()) {
            module->changeReadStatus(action_->targetMails(), isRead, account, receiver(), nothing, ignored);
        }
    }
};

// An action on mails ends after its own notification, since the two kinds of row are announced
// under different names. The module is given 1 or 0, while the notification carries the boolean.
class FlagExecutor final : public WANSessionActionExecutor {
public:
    using WANSessionActionExecutor::WANSessionActionExecutor;
    void execute() override {
        if (action_->extraObj().typeId() != QMetaType::Bool) return;
        const bool flag = action_->extraObj().toBool();
        auto module = sessionActionEnvironment().mailModule();
        if (!module) return;
        const WANAccount account = currentAccount();
        // The list shows the new state at once, whatever the core answers.
        if (!action_->targetMails().isEmpty()) {
            module->changeFlagStatus(action_->targetMails(), flag ? 1 : 0, account, receiver(), nothing, ignored);
            post(kMailNotificationMailFlagged,
                 {{QStringLiteral("hasFlag"), flag}, {QStringLiteral("mails"), variantList(action_->targetMails())}});
            return;
        }
        for (const WANSession& session : action_->targetSessions()) {
            module->changeSessionFlagStatus(session, flag ? 1 : 0, account, receiver(), nothing, ignored);
        }
        post(kMailNotificationSessionFlagged,
             {{QStringLiteral("hasFlag"), flag}, {QStringLiteral("sessions"), variantList(action_->targetSessions())}});
    }
};

// Moving to the source folder itself does nothing; a null source is not compared. The move is
// announced only after the core reports success: mails without details, conversations with both
// folders and the rows, so that a listener can tell what left which folder.
class MoveExecutor final : public WANSessionActionExecutor {
public:
    using WANSessionActionExecutor::WANSessionActionExecutor;
    void execute() override {
        const WANFolder target = action_->targetFolder();
        if (target.isNull()) return;
        const WANFolder source = action_->sourceFolder();
        if (!source.isNull() && source.folderID() == target.folderID()) return;
        auto module = sessionActionEnvironment().mailModule();
        if (!module) return;
        const WANAccount account = currentAccount();
        if (!action_->targetMails().isEmpty()) {
            module->moveMails(
                action_->targetMails(), target, account, receiver(), [] { post(kMailNotificationSessionMoved); },
                ignored);
            return;
        }
        // The success closure keeps its own share of the action, because the answer can arrive
        // after the executor is gone and the rows and folders are still needed then.
        auto held = action_;
        module->moveSessions(
            held->targetSessions(), target, account, receiver(),
            [held] {
                post(kMailNotificationSessionMoved,
                     {{QStringLiteral("sourceFolder"), QVariant::fromValue(held->sourceFolder())},
                      {QStringLiteral("targetFolder"), QVariant::fromValue(held->targetFolder())},
                      {QStringLiteral("sessions"), variantList(held->targetSessions())}});
            },
            ignored);
    }
};

// The source folder decides what deleting means. Rows already in the trash go to the module's
// delete calls, outbox mails are removed locally with no notification from here, and rows from
// elsewhere are moved to the trash. That last move is announced as a removal, not as a move, so it
// does not go through `MoveExecutor`.
class DeleteExecutor final : public WANSessionActionExecutor {
public:
    using WANSessionActionExecutor::WANSessionActionExecutor;
    void execute() override {
        auto& environment = sessionActionEnvironment();
        auto module = environment.mailModule();
        if (!module) return;
        const WANAccount account = currentAccount();
        const WANFolder trash = environment.folderWithType(kFolderTypeTrash);
        const qint32 sourceType = action_->sourceFolder().isNull() ? -1 : action_->sourceFolder().type();
        const QList<WANMail>& mails = action_->targetMails();
        const auto mailRemoved = [] { post(kMailNotificationMailRemoved); };
        const auto sessionRemoved = [] { post(kMailNotificationSessionRemoved); };
        if (sourceType == kFolderTypeTrash) {
            if (!mails.isEmpty()) {
                module->deleteMails(mails, account, receiver(), mailRemoved, ignored);
            } else {
                module->deleteSessions(action_->targetSessions(), account, receiver(), sessionRemoved, ignored);
            }
        } else if (sourceType == kFolderTypeOutbox) {
            // Outbox mails never reached the service: they go locally only.
            if (!mails.isEmpty()) module->localDeleteMails(mails, account);
        } else if (!mails.isEmpty()) {
            module->moveMails(mails, trash, account, receiver(), mailRemoved, ignored);
        } else {
            module->moveSessions(action_->targetSessions(), trash, account, receiver(), sessionRemoved, ignored);
        }
    }
};

// Reply and reply all share this class but use different window keys, so one mail can have a
// window of each.
class ReplyExecutor final : public WANSessionActionExecutor {
public:
    using WANSessionActionExecutor::WANSessionActionExecutor;
    void execute() override {
        if (action_->extraObj().typeId() != QMetaType::Bool) return;
        const WANMail mail = firstValidMail();
        if (mail.isNull()) return;
        const bool all = action_->extraObj().toBool();
        openComposeWindow(
            composeWindowKey(all ? WANSessionActionTypeReplyAll : WANSessionActionTypeReply, mail.itemID()),
            all ? Kind::ReplyAll : Kind::Reply, mail);
    }
};

// Takes conversations as well as mails, through `firstValidMail`; a conversation whose mails all
// lie in the trash opens nothing.
class ForwardExecutor final : public WANSessionActionExecutor {
public:
    using WANSessionActionExecutor::WANSessionActionExecutor;
    void execute() override {
        const WANMail mail = firstValidMail();
        if (mail.isNull()) return;
        openComposeWindow(composeWindowKey(WANSessionActionTypeForward, mail.itemID()), Kind::Forward, mail);
    }
};

// Reads the mail list only, so an action built from conversations gives a null mail and the
// callers stop. Unlike `firstValidMail` it does not go by folder, which lets editing and resending
// reach mails in drafts and the outbox.
WANMail firstTargetMail(const WANSessionAction& action) {
    return action.targetMails().isEmpty() ? WANMail() : action.targetMails().first();
}

class SendAgainExecutor final : public WANSessionActionExecutor {
public:
    using WANSessionActionExecutor::WANSessionActionExecutor;
    void execute() override {
        const WANMail mail = firstTargetMail(*action_);
        if (mail.isNull()) return;
        openComposeWindow(composeWindowKey(WANSessionActionTypeSendAgain, mail.itemID()), Kind::SendAgain, mail);
    }
};

class SameRecipientsExecutor final : public WANSessionActionExecutor {
public:
    using WANSessionActionExecutor::WANSessionActionExecutor;
    void execute() override {
        const WANMail mail = firstValidMail();
        if (mail.isNull()) return;
        openComposeWindow(composeWindowKey(WANSessionActionTypeSendToSameRecipients, mail.itemID()),
                          Kind::SameRecipients, mail);
    }
};

// The mail itself, not the action's source folder, picks the window: a draft opens with
// `EditDraft`, an outbox mail with `ComposingMail`. The folder type goes into the key, and a mail
// that is neither opens nothing.
class EditExecutor final : public WANSessionActionExecutor {
public:
    using WANSessionActionExecutor::WANSessionActionExecutor;
    void execute() override {
        const WANMail mail = firstTargetMail(*action_);
        if (mail.isNull()) return;
        if (mailIsDraft(mail)) {
            openComposeWindow(listActionWindowKey(kFolderTypeDrafts, mail.itemID()), Kind::EditDraft, mail);
        } else if (mailIsOutbox(mail)) {
            openComposeWindow(listActionWindowKey(kFolderTypeOutbox, mail.itemID()), Kind::ComposingMail, mail);
        }
    }
};

// Opens the same kind of window as editing an outbox mail does, but under a key from
// `fixActionWindowKey` and without asking whether the mail is a draft or in the outbox.
class FixExecutor final : public WANSessionActionExecutor {
public:
    using WANSessionActionExecutor::WANSessionActionExecutor;
    void execute() override {
        const WANMail mail = firstTargetMail(*action_);
        if (mail.isNull()) return;
        openComposeWindow(fixActionWindowKey(mail.itemID()), Kind::ComposingMail, mail);
    }
};

class ResendExecutor final : public WANSessionActionExecutor {
public:
    using WANSessionActionExecutor::WANSessionActionExecutor;
    void execute() override {
        const WANMail mail = firstTargetMail(*action_);
        auto module = sessionActionEnvironment().mailModule();
        if (mail.isNull() || !module) return;
        module->resendMail(mail, currentAccount(), receiver(), nothing, ignored, {});
    }
};

// Works on conversations, so an action on mails does nothing. The false asks the module to unpin
// all the given rows in one call.
class UnsetTopExecutor final : public WANSessionActionExecutor {
public:
    using WANSessionActionExecutor::WANSessionActionExecutor;
    void execute() override {
        auto module = sessionActionEnvironment().mailModule();
        if (action_->targetSessions().isEmpty() || !module) return;
        module->setSessionsTop(action_->targetSessions(), false, currentAccount());
    }
};

class ReceiverStatusExecutor final : public WANSessionActionExecutor {
public:
    using WANSessionActionExecutor::WANSessionActionExecutor;
    void execute() override {
        const WANMail mail = firstTargetMail(*action_);
        if (!mail.isNull()) sessionActionEnvironment().showReceiverStatus(mail);
    }
};

class DebugExecutor final : public WANSessionActionExecutor {
public:
    using WANSessionActionExecutor::WANSessionActionExecutor;
    void execute() override {
        if (action_->targetSessions().isEmpty() || action_->targetSessions().first().isNull()) return;
        sessionActionEnvironment().showAlert(action_->targetSessions().first().sessionID());
    }
};

// Exports the first target mail as "<subject>.eml" into a folder the user
// picks; the loading toast stays at least a second.
class SaveExecutor final : public WANSessionActionExecutor {
public:
    using WANSessionActionExecutor::WANSessionActionExecutor;
    static constexpr qint64 kLeastToastMs = 1000;

    void execute() override {
        const WANMail mail = firstTargetMail(*action_);
        if (mail.isNull()) return;
        // The mail is captured by value, because the directory may be chosen after this executor
        // is gone. An empty directory ends the command with nothing exported.
        sessionActionEnvironment().chooseDirectory([mail](const QString& directory) {
            if (!directory.isEmpty()) exportTo(directory, mail);
        });
    }

private:
    static void exportTo(const QString& directory, const WANMail& mail) {
        auto module = sessionActionEnvironment().mailModule();
        if (!module) return;
        const QString fileName = QStringLiteral("%1.eml").arg(mail.subject());
        // Posted before the export starts, so that the toast is requested while the core still
        // works; both answers below end by hiding it.
        post(kMailNotificationShowLoading, {{QStringLiteral("msg"), localized(QStringLiteral("mail.detail.saving"))}});
        const qint64 started = uiClock().nowMs();
        // The toast is hidden at once when the answer took a second or
        // more, else a second after the answer.
        auto finish = [started](std::function<void()> posts) {
            // With an answer after 300 ms the toast goes at about 1300 ms, since the full second
            // is counted from the answer, not just the remaining 700; with an answer after 1200 ms
            // it goes at once.
            if (uiClock().nowMs() - started < kLeastToastMs) {
                uiClock().schedule(kLeastToastMs, receiver(), std::move(posts));
            } else {
                posts();
            }
        };
        module->exportMail(
            directory, fileName, mail.itemID(), currentAccount(), receiver(),
            [finish] { finish([] { post(kMailNotificationHideLoading); }); },
            [finish](const WANError&) {
                // Both notifications wait together, so the failure is shown only once the loading
                // toast has been told to hide.
                finish([] {
                    post(kMailNotificationHideLoading);
                    post(kMailNotificationShowFailed,
                         {{QStringLiteral("msg"), localized(QStringLiteral("mail.detail.save.fail"))}});
                });
            },
            {});
    }
};

}  // namespace

// Running this again just replaces the entries with equal ones. Mark as read and unread, reply and
// reply all, and flag and unflag share a class each, told apart by the boolean that `setAction`
// stores. The tag and monkey test commands are registered with the base class itself; for tags,
// the menu applies the choice.
void registerSessionActionExecutors() {
    using E = WANSessionActionExecutor;
    // The one table from action type to executor.
    const std::pair<quint64, E::Factory> table[] = {
        {WANSessionActionTypeRead, E::factory<ReadExecutor>()},
        {WANSessionActionTypeUnread, E::factory<ReadExecutor>()},
        {WANSessionActionTypeReply, E::factory<ReplyExecutor>()},
        {WANSessionActionTypeReplyAll, E::factory<ReplyExecutor>()},
        {WANSessionActionTypeForward, E::factory<ForwardExecutor>()},
        {WANSessionActionTypeFlag, E::factory<FlagExecutor>()},
        {WANSessionActionTypeUnflag, E::factory<FlagExecutor>()},
        {WANSessionActionTypeDelete, E::factory<DeleteExecutor>()},
        {WANSessionActionTypeMove, E::factory<MoveExecutor>()},
        {WANSessionActionTypeReceiverStatus, E::factory<ReceiverStatusExecutor>()},
        {WANSessionActionTypeResend, E::factory<ResendExecutor>()},
        {WANSessionActionTypeUnsetTop, E::factory<UnsetTopExecutor>()},
        {WANSessionActionTypeDebug, E::factory<DebugExecutor>()},
        {WANSessionActionTypeMonkeyTest, E::factory<WANSessionActionExecutor>()},
        {WANSessionActionTypeSave, E::factory<SaveExecutor>()},
        {WANSessionActionTypeSetTag, E::factory<WANSessionActionExecutor>()},
        {WANSessionActionTypeSendAgain, E::factory<SendAgainExecutor>()},
        {WANSessionActionTypeSendToSameRecipients, E::factory<SameRecipientsExecutor>()},
        {WANSessionActionTypeEdit, E::factory<EditExecutor>()},
        {WANSessionActionTypeFix, E::factory<FixExecutor>()},
    };
    for (const auto& [type, factory] : table) E::registerAction(type, factory);
}

}  // namespace kvm
