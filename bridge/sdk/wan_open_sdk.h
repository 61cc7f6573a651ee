// `WANOpenSDK`: the Qt face of the core's user-centred facade, one per
// process (`GetSDK`). Operations call the core on the caller's thread;
// logins, logouts and captchas answer once, on the GUI thread, to the
// receiver given, and not at all once it is gone. A throw from the core is
// answered as `WANError`(-1, what, "exception") through the operation's
// answer, or gives a synchronous operation's empty value.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <atomic>
#include <functional>
#include <memory>

#include "bridge/account/login_values.h"
#include "bridge/foundation/acd_item_model.h"
#include "bridge/foundation/deliver.h"
#include "bridge/foundation/wan_error.h"
#include "bridge/user/wan_user.h"
#include "bridge/user/wan_user_sql_model.h"
#include "src/skeleton/zorvel_gen/open_sdk.h"

namespace zorvel_gen {
class OpenSDK;
}
class WANAuthProxy;

// `WANUserCallbackImp`: the core's user callback over a login's closure,
// answered once, on the GUI thread, while the receiver lives. A success
// (code 0) hands the closure the user alone: no captcha id, no
// face-certification parameters and no error, whatever the core gave beside.
// Closure form (bridge/foundation/closure.h): the closure and its receiver
// are given at construction, with no `block` to set again.
class WANUserCallbackImp final : public zorvel_gen::UserCallback {
public:
    using Block = std::function<void(const WANUser& user, const QString& captchaId,
                                     const WANFaceCertParams& faceCertParams, const WANError& error)>;
    WANUserCallbackImp(QObject* receiver, Block block) : receiver_(receiver), block_(std::move(block)) {}
    void call(const std::shared_ptr<zorvel_gen::User>& user, const std::string& captchaId,
              const zorvel_gen::FaceCertParams& faceCertParam, int64_t code, const std::string& msg) override;
    // The first answer only.
    void answer(WANUser user, QString captchaId, WANFaceCertParams params, WANError error);

private:
    const bridge::Receiver receiver_;
    const Block block_;
    std::atomic<bool> answered_{false};
};

class WANOpenSDK {
public:
    // A login or logout's answer: the user on success (code 0 gives an
    // invalid error), else no user, the captcha or session id, the
    // face-certification parameters and the error.
    using UserBlock = WANUserCallbackImp::Block;
    using CaptchaBlock = std::function<void(const QString& imageBase64, const WANError& error)>;
    using CaptchaFailedBlock = std::function<void(const WANError& error, const QString& nextSessionId)>;
    using BaseErrorBlock = std::function<void(qint64 code, const QString& message, const QString& domain)>;

    static const QStringList& operationNames();

    static std::shared_ptr<WANOpenSDK> GetSDK();
    explicit WANOpenSDK(std::shared_ptr<zorvel_gen::OpenSDK> core) : core_(std::move(core)) {}

    void Load();
    void Unload();
    void SetupSDK(const QString& appName, const QString& appKey);
    void SetAuthProxy(const std::shared_ptr<WANAuthProxy>& proxy);
    void SetupUserData(QObject* receiver, BaseErrorBlock done);
    void SetRPCHostConfig(const QVariantMap& hosts, const QString& email);
    WANUser GetUserFromEmail(const QString& email);
    QList<WANUser> GetActiveUsers();
    // The process's live list of users; the same model on each call while
    // a caller holds it (null when the core has none).
    std::shared_ptr<WANUserSQLModel> GetUserSQLModel();
    void ImportUser(const WANAuthResponse& response, QObject* receiver, UserBlock complete);
    void Login(const QString& token, QObject* receiver, UserBlock complete);
    void LoginWithUser(const QString& email, const QString& password, QObject* receiver, UserBlock complete);
    void LoginWithFaceCert(const QString& faceCert, QObject* receiver, UserBlock complete);
    void LoginWithInternalToken(const QString& token, QObject* receiver, UserBlock complete);
    void Logout(const QString& email, QObject* receiver, UserBlock complete);
    void LogoutAndClearData(const QString& email, QObject* receiver, UserBlock complete);
    void GetCaptcha(const QString& sessionId, float width, float height, QObject* receiver, CaptchaBlock complete);
    void VerifyCaptcha(const QString& sessionId, const QString& code, QObject* receiver, CaptchaFailedBlock complete);
    void setLanguage(const QString& language);
    QString SanitizeURL(const QString& url);
    QString GetHostForType(const QString& type);
    qint64 GetLoginMethodWithEmail(const QString& email);
    void setSystemParam(const WANSystemParam& param);
    void SavePreferences();

    // The proxy's own additions.
    void setupSDKWithAppName(const QString& appName, const QString& appKey, const QString& appVersion);
    void loginWithOpenToken(const QString& token, QObject* receiver, UserBlock complete);
    void loginWithUserEmail(const QString& email, const QString& password, QObject* receiver, UserBlock complete);
    // The first active user whose address is exactly this one (case
    // counts); null when none is.
    WANUser getActiveUsersByEmail(const QString& email);

private:
    // Runs a login or logout, `call(answer)`, over the core's user callback
    // answering `complete` once: refused (`valid` false) it answers the
    // invalid-argument error without calling the core, and a throw answers
    // its error with no user.
    static void runUserOperation(const char* operation, QObject* receiver, UserBlock complete, bool valid,
                                 const std::function<void(const std::shared_ptr<zorvel_gen::UserCallback>&)>& call);

    const std::shared_ptr<zorvel_gen::OpenSDK> core_;
    // Held weakly: a model is a QObject of the GUI thread and must not
    // outlive the screens in a process-wide proxy.
    std::weak_ptr<WANUserSQLModel> userModel_;
};
