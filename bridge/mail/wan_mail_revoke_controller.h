// The recall of sent mails from the Qt side: `WANMailRevokeController`, the
// proxy of one account's recall controller, and `WANMailRevokeInterface`,
// the screen object it tells how each recall ended.
//
// The interface object is held weakly: the controller's results reach it on
// the GUI thread, always queued (also a result the controller knows at
// once), and nothing reaches it once it is deleted. A null interface object
// hears nothing. `changeUI` makes another object the receiver of every
// later result. Recall statuses are those of the core: 0 or 1 no task
// known, 2 recalling, 3 recalled, 4 partly recalled, 5 failed.
//
// GUI thread only (the core controller lives on "main", which the bridge
// puts on the Qt event loop). A throw from the core is logged and answers
// the empty value.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>

#include "bridge/records/wan_account.h"

namespace zorvel_gen {
class MailRevokeController;
}  // namespace zorvel_gen

class WANMailRevokeInterface : public QObject {
public:
    using QObject::QObject;
    // The mail's task ended; `failedCount` recipients kept the mail.
    virtual void OnRevokeTaskFinished(const QString& /*mailId*/, qint64 /*revokeStatus*/, qint32 /*failedCount*/) {}
    virtual void OnRevokeFailed(const QString& /*mailId*/) {}
    virtual void OnRevokeCanceld(const QString& /*mailId*/) {}
};

class WANMailRevokeController {
public:
    static const QStringList& operationNames();
    // A new controller for the account calling `ui` back (null: no one);
    // null for a null account.
    static std::shared_ptr<WANMailRevokeController> createInstance(const WANAccount& account,
                                                                   WANMailRevokeInterface* ui);
    // The one proxy of a core controller while it is held; null for null.
    static std::shared_ptr<WANMailRevokeController> fromCore(
        const std::shared_ptr<zorvel_gen::MailRevokeController>& core);

    explicit WANMailRevokeController(std::shared_ptr<zorvel_gen::MailRevokeController> core)
        : core_(std::move(core)) {}
    const std::shared_ptr<zorvel_gen::MailRevokeController>& toCore() const { return core_; }

    void revokeMail(const QString& mailId);
    // Reads the account's recall tasks from the service; no answer.
    void getTaskByType();
    qint64 getMailRevokeStatus(const QString& mailId);
    qint32 getMailRevokeFailCount(const QString& mailId);
    // Null: later results go to no one.
    void changeUI(WANMailRevokeInterface* ui);

private:
    const std::shared_ptr<zorvel_gen::MailRevokeController> core_;
};
