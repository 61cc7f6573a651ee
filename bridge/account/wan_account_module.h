// `WANAccountModule`: the Qt face of the core's account module. One proxy
// per core module (`fromCore`). Operations call the core on the caller's
// thread (the GUI thread); every answer reaches the given receiver on the
// GUI thread, exactly once, and not at all once the receiver is gone. A
// throw from the core is answered as `WANError`(-1, what, "exception")
// through the failure closure, or, for a synchronous operation, gives its
// empty value.
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

#include "bridge/records/wan_account.h"
#include "bridge/foundation/acd_item_model.h"
#include "bridge/foundation/wan_error.h"

namespace wan {
class AccountModule;
}

// What a failed login sends along: the error, and the challenge data the
// service gave (captcha or session id, face-certification parameters, the
// service's result code, the security questions as JSON text, the masked
// security phone).
struct WANLoginFailure {
    WANError error;
    QString captchaId;
    QString faceCertifyParam;
    QString resultCode;
    QString questions;
    QString securityPhone;
};

class WANAccountModule {
public:
    using AccountBlock = std::function<void(const WANAccount&)>;
    using LoginFailureBlock = std::function<void(const WANLoginFailure&)>;
    using ErrorBlock = std::function<void(const WANError&)>;
    using DoneBlock = std::function<void()>;

    static std::shared_ptr<WANAccountModule> fromCore(const std::shared_ptr<wan::AccountModule>& core);
    explicit WANAccountModule(std::shared_ptr<wan::AccountModule> core);
    const std::shared_ptr<wan::AccountModule>& toCore() const { return core_; }

    void login(const QString& email, const QString& password, const QString& sessionId, const QString& dynamicCode,
               const QString& questionAndAnswers, bool relocate, QObject* receiver, AccountBlock success,
               LoginFailureBlock failure);
    void logout(const WANAccount& account, bool forceClean, QObject* receiver, DoneBlock success, ErrorBlock failure);
    void logoutOnLocal(const QString& email, QObject* receiver, DoneBlock done);
    void clearFolderSyncKey(const WANAccount& account);
    QList<WANAccount> getAllAccounts();
    bool HasLogin(const WANAccount& account);
    void SetAccountAutoBinding(bool enabled);
    // The live list of every stored account as a flat item model whose rows
    // give `WANAccount`s; a new model for each call, null when the core has
    // no list.
    std::unique_ptr<bridge::ACDItemModel> GetAccountSQLModel();

private:
    const std::shared_ptr<wan::AccountModule> core_;
};
