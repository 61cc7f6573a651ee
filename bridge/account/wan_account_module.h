// `WANAccountModule`: the Qt face of the core's account module, one proxy
// per core module (`fromCore`). Operations call the core on the caller's
// thread (the GUI thread). An asynchronous operation takes its receiver:
// each of its answers reaches the receiver on the GUI thread, a one-shot
// completion exactly once (success or failure), and nothing reaches a
// receiver that is gone. A throw from the core is answered as
// `WANError`(-1, what, "exception") through the operation's failure path
// (an operation without one completes); a synchronous operation then
// returns its empty value.
//
// The host's sign-in hooks (`WANAuthProxy`) are kept alive by the core's
// side (one adapter per host object) while the core holds them.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "bridge/account/login_values.h"
#include "bridge/account/wan_account_sql_model.h"
#include "bridge/foundation/wan_error.h"
#include "bridge/records/wan_account.h"

namespace wan {
class Account;
class AccountModule;
}

// What a failed login sends along: the error, and the challenge data the
// service gave (captcha or session id, face-certification parameters, the
// service's result code, the security questions as JSON text, the masked
// security phone); the texts are empty for a plain error.
struct WANLoginFailure {
    WANError error;
    QString captchaId;
    QString faceCertifyParam;
    QString resultCode;
    QString questions;
    QString securityPhone;
};

// Sign-in done by the host instead of the core. `Login` and
// `RefreshSession` answer through `complete` (code 0: success, after which
// the core reads `response()`); the calls come on the GUI thread, except
// `response()`, which the core reads on its own thread.
class WANAuthProxy {
public:
    using Complete = std::function<void(qint64 code, const QString& message, const QString& domain)>;
    virtual ~WANAuthProxy() = default;
    virtual void Login(const QString& address, const QString& password, Complete complete) = 0;
    virtual void Logout(const QString& address) = 0;
    virtual void RefreshSession(const QString& address, Complete complete) = 0;
    virtual WANAuthResponse response() = 0;
};

class WANAccountModule {
public:
    // The core's callback interfaces (locate, account type, login failure,
    // captcha, challenge, database key) in closure form
    // (bridge/foundation/closure.h).
    // `TypeBlock` carries locate's 32-bit type and the checked type alike.
    using AccountBlock = std::function<void(const WANAccount&)>;
    using AccountListBlock = std::function<void(const QList<WANAccount>&)>;
    using LoginFailureBlock = std::function<void(const WANLoginFailure&)>;
    using ErrorBlock = std::function<void(const WANError&)>;
    using DoneBlock = std::function<void()>;
    using TypeBlock = std::function<void(qint64 type)>;
    using DataBlock = std::function<void(const QByteArray& data, const QString& mimeType)>;
    using CaptchaBlock = std::function<void(const QString& imageBase64, const WANError& error)>;
    using CaptchaFailedBlock = std::function<void(const WANError& error, const QString& nextSessionId)>;
    using BaseErrorBlock = std::function<void(qint64 code, const QString& message, const QString& domain)>;
    using ChallengeBlock =
        std::function<void(const WANLoginChallengeInput& input, std::shared_ptr<WANLoginChallengeComplete> complete)>;
    // Answers the key of a database (0: the account database), on the
    // core's thread that asks; "" when none is available.
    using DatabaseKeyBlock = std::function<QString(qint32 which)>;

    // The operations of the interface, in slot order.
    static const QStringList& operationNames();

    static std::shared_ptr<WANAccountModule> fromCore(const std::shared_ptr<wan::AccountModule>& core);
    explicit WANAccountModule(std::shared_ptr<wan::AccountModule> core);
    const std::shared_ptr<wan::AccountModule>& toCore() const { return core_; }

    void SetAuthProxy(const std::shared_ptr<WANAuthProxy>& proxy);
    void locate(const QString& email, QObject* receiver, TypeBlock success, ErrorBlock failure);
    void login(const QString& email, const QString& password, const QString& sessionId, const QString& dynamicCode,
               const QString& questionAndAnswers, bool relocate, QObject* receiver, AccountBlock success,
               LoginFailureBlock failure);
    void loginWithAuthCode(const QString& unused, const QString& authCode, QObject* receiver, AccountBlock success,
                           LoginFailureBlock failure);
    void loginWithSSOAuthCode(const QString& email, const QString& code, QObject* receiver, AccountBlock success,
                              LoginFailureBlock failure);
    void loginWithOpenToken(const QString& token, QObject* receiver, AccountBlock success, LoginFailureBlock failure);
    void loginWithFaceCert(const QString& token, QObject* receiver, AccountBlock success, LoginFailureBlock failure);
    void loginWithSSOToken(const QString& email, const QString& token, QObject* receiver, AccountBlock success,
                           LoginFailureBlock failure);
    void loginWithInternalToken(const QString& token, QObject* receiver, AccountBlock success,
                                LoginFailureBlock failure);
    // Completes with no account, as the interface gives it; the core's
    // account answer is dropped.
    void loginWithQRCode(const QString& text, QObject* receiver, DoneBlock success, ErrorBlock failure);
    void logout(const WANAccount& account, bool forceClean, QObject* receiver, DoneBlock success, ErrorBlock failure);
    void logoutOnLocal(const QString& email, QObject* receiver, DoneBlock done);
    void loginSubFlowOAuth(const QString& email, QObject* receiver, ChallengeBlock challenge, AccountBlock success,
                           ErrorBlock failure);
    void clearData(const WANAccount& account, QObject* receiver, DoneBlock done);
    void clearFolderSyncKey(const WANAccount& account);
    QList<WANAccount> getAllAccounts();
    void checkAccountType(const QString& email, QObject* receiver, TypeBlock success, ErrorBlock failure);
    std::shared_ptr<WANICancel> getAvatar(const WANAccount& account, const QString& email, qint32 avatarSpec,
                                          qint64 quality, QObject* receiver, DataBlock data, ErrorBlock failure);
    std::shared_ptr<WANICancel> getCaptcha(const QString& sessionId, float width, float height, QObject* receiver,
                                           CaptchaBlock success, CaptchaFailedBlock failure);
    std::shared_ptr<WANICancel> verifyCaptcha(const QString& sessionId, const QString& code, QObject* receiver,
                                              DoneBlock success, CaptchaFailedBlock failure);
    void setDatabaseEncryptCallback(DatabaseKeyBlock key);
    void SetupUserData(QObject* receiver, BaseErrorBlock done);
    bool HasLogin(const WANAccount& account);
    void SetAccountAutoBinding(bool enabled);
    // The live list of every stored account as a flat item model whose rows
    // give `WANAccount`s: a new model for each call over the core's one
    // list; null when the core has none.
    std::unique_ptr<WANAccountSQLModel> GetAccountSQLModel();
    void ChangeCurrentAccount(const WANAccount& account, QObject* receiver, DoneBlock done);
    void Bind(const WANAccount& account, const QString& originEmail, const QString& email, const QString& name,
              QObject* receiver, DoneBlock success, ErrorBlock failure);
    void Unbind(const WANAccount& account, const QString& originEmail, QObject* receiver, DoneBlock success,
                ErrorBlock failure);
    void GetAttachedAccounts(const WANAccount& account, QObject* receiver, AccountListBlock success,
                             ErrorBlock failure);

private:
    const std::shared_ptr<wan::AccountModule> core_;
    // The last account list answered, the core's rows it was made of, and
    // the core's change count read before they were asked for (0: none).
    struct LastAccounts {
        uint64_t generation = 0;
        std::vector<std::shared_ptr<wan::Account>> rows;
        QList<WANAccount> accounts;
    };
    // The thread that made the proxy (the GUI thread, which asks on every
    // paint) keeps a list of its own, read without a lock; other threads
    // share one under the lock.
    const std::thread::id ownerThread_;
    LastAccounts ownerLast_;
    std::mutex lastAccountsMutex_;
    LastAccounts sharedLast_;
};
