/*
 * Runs the SDK calls whose answers need more than plain forwarding: logins, captchas and the user
 * list. A login's outcome, be it the core's answer, a refused argument or a throw, goes through
 * one WANUserCallbackImp, which lets the first answer through and delivers it to the receiver.
 * Captcha calls use a one-shot closure, with a separate delivery for a throw. GetSDK bootstraps
 * the entrance before it asks the core for its SDK.
 */
#include "bridge/sdk/wan_open_sdk.h"

#include <atomic>
#include <mutex>

#include "account.h"
#include "acd/filter_sort_sql_model.h"
#include "bridge/account/wan_account_module.h"
#include "bridge/foundation/border.h"
#include "bridge/foundation/closure.h"
#include "bridge/foundation/error_closure.h"
#include "bridge/foundation/guard.h"
#include "bridge/foundation/proxy_cache.h"
#include "bridge/sdk/wan_sdk_entrance.h"
#include "src/skeleton/user/user.h"
#include "src/skeleton/zorvel_gen/open_sdk.h"

// The forwarders that follow the rules are generated (wan_open_sdk_ops.cpp,
// from wan_open_sdk.proxy.json); here are the logins, whose answer is one
// record, and the SDK's own proxies.

using bridge::toQString;
using bridge::toStd;

void WANUserCallbackImp::call(const std::shared_ptr<zorvel_gen::User>& user, const std::string& captchaId,
                              const zorvel_gen::FaceCertParams& faceCertParam, int64_t code, const std::string& msg) {
    // Code 0 is success: the captcha id and face parameters are dropped and the error is empty.
    // With another code the user is still passed on, together with what the screen needs to
    // continue.
    if (code == 0) return answer(WANUser(user), {}, {}, WANError());
    answer(WANUser(user), toQString(captchaId), WANFaceCertParams::fromCore(faceCertParam),
           WANError(code, toQString(msg), QStringLiteral("ZorvelSDK")));
}

void WANUserCallbackImp::answer(WANUser user, QString captchaId, WANFaceCertParams params, WANError error) {
    // The exchange is atomic, so if the core's answer and a failure arrive on two threads, exactly
    // one finds false and goes on.
    if (answered_.exchange(true)) return;
    bridge::deliver(receiver_, [block = block_, user = std::move(user), captchaId = std::move(captchaId),
                                params = std::move(params), error = std::move(error)] {
        if (block) block(user, captchaId, params, error);
    });
}

// Shared path of the login operations. The caller checks its arguments and passes the result as
// valid; when that is false the core is never called, yet the receiver still gets an answer, with
// the invalid-argument status.
void WANOpenSDK::runUserOperation(const char* operation, QObject* receiver, UserBlock complete, bool valid,
                                  const std::function<void(const std::shared_ptr<zorvel_gen::UserCallback>&)>& call) {
    auto answer = std::make_shared<WANUserCallbackImp>(receiver, std::move(complete));
    if (!valid) return answer->answer({}, {}, {}, bridge::invalidArgumentStatus());
    // Both lambdas borrow local variables by reference, so they may only run before this function
    // returns. The callback object itself is shared, so the core can keep it for a later answer.
    bridge::guardedAsync(
        operation, [&] { call(answer); }, [&](const WANError& error) { answer->answer({}, {}, {}, error); });
}

std::shared_ptr<WANOpenSDK> WANOpenSDK::GetSDK() {
    // Must come first: the core's SDK is fetched only after the bootstrap has run.
    WANSDKEntrance::Bootstrap();
    return bridge::proxyOf<WANOpenSDK>(bridge::guarded("GetSDK", [] { return zorvel_gen::OpenSDK::GetSDK(); }));
}

void WANOpenSDK::SetAuthProxy(const std::shared_ptr<WANAuthProxy>& proxy) {
    // The same hooks as the account module's.
    auto entrance = WANSDKEntrance::CreateEntrance();
    auto module = entrance ? entrance->accountModule() : nullptr;
    if (module) {
        module->SetAuthProxy(proxy);
        return;
    }
    bridge::guardedVoid("SetAuthProxy", [&] { core_->SetAuthProxy(nullptr); });
}

std::shared_ptr<WANUserSQLModel> WANOpenSDK::GetUserSQLModel() {
    auto list = bridge::guarded("GetUserSQLModel", [&] { return core_->GetUserSQLModel(); });
    if (!list) return nullptr;
    // Reuses the wrapper while someone still holds it and it wraps the same core list. userModel_
    // is a weak pointer, so it does not keep an unused model alive, and a new core list gets a new
    // wrapper.
    if (auto held = userModel_.lock(); held && held->imp() == list) return held;
    auto model = std::make_shared<WANUserSQLModel>(std::move(list));
    userModel_ = model;
    return model;
}

void WANOpenSDK::GetCaptcha(const QString& sessionId, float width, float height, QObject* receiver,
                            CaptchaBlock complete) {
    using Answer = bridge::Closure<zorvel_gen::CaptchaSuccessCallback, bridge::Shots::Once, const std::string&,
                                   const std::shared_ptr<zorvel_gen::Error>&>;
    // The lambda takes its arguments by value, though the core passes references, because it may
    // run after the core's call has ended.
    auto answer = Answer::make(receiver, [complete](std::string image, std::shared_ptr<zorvel_gen::Error> error) {
        if (complete) complete(toQString(image), WANError::fromCore(error));
    });
    bridge::guardedAsync(
        "GetCaptcha", [&] { core_->GetCaptcha(toStd(sessionId), width, height, answer); },
        [&](const WANError& error) {
            // A throw is reported through the receiver as well, with an empty image, so the caller
            // handles it in the same block as an ordinary error.
            bridge::deliver(receiver, [complete, error] {
                if (complete) complete(QStringLiteral(""), error);
            });
        });
}

void WANOpenSDK::VerifyCaptcha(const QString& sessionId, const QString& code, QObject* receiver,
                               CaptchaFailedBlock complete) {
    using Answer = bridge::Closure<zorvel_gen::CaptchaFailedCallback, bridge::Shots::Once,
                                   const std::shared_ptr<zorvel_gen::Error>&, const std::string&>;
    // The error comes first and the text second, the reverse of GetCaptcha's answer.
    auto answer = Answer::make(receiver, [complete](std::shared_ptr<zorvel_gen::Error> error, std::string next) {
        if (complete) complete(WANError::fromCore(error), toQString(next));
    });
    bridge::guardedAsync(
        "VerifyCaptcha", [&] { core_->VerifyCaptcha(toStd(sessionId), toStd(code), answer); },
        [&](const WANError& error) {
            bridge::deliver(receiver, [complete, error] {
                if (complete) complete(error, QStringLiteral(""));
            });
        });
}

void WANOpenSDK::setupSDKWithAppName(const QString& appName, const QString& appKey, const QString& appVersion) {
    // Without an entrance nothing is set up, and the caller gets no sign of it.
    if (auto entrance = WANSDKEntrance::CreateEntrance()) entrance->initializeWithAppName(appName, appKey, appVersion);
}

void WANOpenSDK::loginWithOpenToken(const QString& token, QObject* receiver, UserBlock complete) {
    // Only another name for Login: the checks and the single answer are those of that call.
    Login(token, receiver, std::move(complete));
}

void WANOpenSDK::loginWithUserEmail(const QString& email, const QString& password, QObject* receiver,
                                    UserBlock complete) {
    LoginWithUser(email, password, receiver, std::move(complete));
}

// Walks the active users in order and returns the first whose address matches exactly; a
// difference in letter case counts as no match. When none matches the result is a default-made
// WANUser, so callers must test it before use.
WANUser WANOpenSDK::getActiveUsersByEmail(const QString& email) {
    for (const WANUser& user : GetActiveUsers()) {
        if (user.email() == email) return user;
    }
    return {};
}
