// Helpers shared by the files of the account module: posting to "main",
// the errors of the flows, the one-shot outcome of a login, and reading an
// account row by address inside a database job. Not for use outside
// src/skeleton/account/.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "account.h"
#include "driver/error/error.h"
#include "gem/connection.h"
#include "gem/sql_query.h"
#include "src/skeleton/account/account_module_impl.h"
#include "src/skeleton/sdk/post_to_main.h"
#include "src/skeleton/sdk/sdk_context.h"

namespace wan::account_internal {

inline constexpr const char* kModule = "AccountModule";

using wan::postToMain;

// An error of the service's codes: translated, with the built-in texts.
inline ErrorPtr serviceError(int64_t code, const std::string& message) {
    return std::make_shared<Error>(code, message, true);
}

// An error found by the module itself: the code as given.
inline ErrorPtr localError(int32_t code, const std::string& message) {
    return std::make_shared<Error>(code, message, false);
}

// The error of an address that is not an e-mail address.
ErrorPtr invalidAddressError();
// The error of a login refused because another one is running.
ErrorPtr loginRunningError();

// The application's name, key and version, which every request of the
// authentication service carries.
template <class Request>
void stampApplication(Request& request, SDKContext& context) {
    request.appname = context.GetConfigValue(kConfigAppName);
    request.appkey = context.GetConfigValue(kConfigAppKey);
    request.appver = context.GetConfigValue(kConfigAppVersion);
}

// The same, with the system and the device model.
template <class Request>
void stampApplicationAndDevice(Request& request, SDKContext& context) {
    stampApplication(request, context);
    request.os = context.GetConfigValue(kConfigOsVersion);
    request.deviceModel = context.GetConfigValue(kConfigDeviceModel);
}

std::string trimmed(const std::string& text);

// The first row of the account table with the address, read past the row
// cache (a row written a moment ago must be seen as written).
std::shared_ptr<Account> accountWithEmail(const std::shared_ptr<gem::Connection>& connection,
                                          const std::string& email);

}  // namespace wan::account_internal

namespace wan {

// How one login ends, exactly once: with the stored account or with an
// error (and, for a failed answer of the service, the challenge values it
// sent). It also releases the login flag once, when the login took it: after
// the row is stored (a new login may start while the user database is set
// up) or when the login fails.
struct AccountModuleImpl::LoginOutcome {
    LoginOutcome(std::weak_ptr<AccountModuleImpl> module_, AccountFunction success_, LoginFailure failureCallback_,
                 ErrorFunction failureFunction_, bool ownsLoginFlag_)
        : module(std::move(module_)),
          success(std::move(success_)),
          failureCallback(std::move(failureCallback_)),
          failureFunction(std::move(failureFunction_)),
          ownsLoginFlag(ownsLoginFlag_) {}

    void releaseFlag() {
        if (!ownsLoginFlag || flagReleased.exchange(true)) return;
        if (auto owner = module.lock()) owner->endLogin();
    }

    void succeed(const AccountPtr& account) {
        releaseFlag();
        if (ended.exchange(true)) return;
        disarmTimeout();
        if (success) success(account);
    }

    void fail(const ErrorPtr& error, const std::string& sessionId = "", const std::string& faceCertifyParam = "",
              const std::string& resultCode = "", const std::string& questions = "",
              const std::string& securityPhone = "") {
        releaseFlag();
        if (ended.exchange(true)) return;
        disarmTimeout();
        if (failureCallback) {
            failureCallback->call(sessionId, faceCertifyParam, error, resultCode, questions, securityPhone);
        } else if (failureFunction) {
            failureFunction(error);
        }
    }

    bool over() const { return ended.load(); }

    // Ends the login with `error` when `seconds` pass before disarmTimeout
    // or the end. The timer holds the outcome, so that a login whose
    // callbacks were let go still ends. Called on "main", where timers live.
    static void armTimeout(const std::shared_ptr<LoginOutcome>& outcome, int64_t seconds, ErrorPtr error) {
        const auto& timer = zorvel::GlobalNativeImpHolder::sharedInstance()->timer;
        if (!timer || !outcome || outcome->over()) return;
        const int32_t id = timer->CreateTimer(static_cast<double>(seconds), false,
                                              [outcome, error] { outcome->fail(error); });
        outcome->timerId.store(id);
    }

    void disarmTimeout() {
        const int32_t id = timerId.exchange(0);
        if (id == 0) return;
        postToMain([id] {
            if (const auto& timer = zorvel::GlobalNativeImpHolder::sharedInstance()->timer) {
                timer->InvalidateTimer(id);
            }
        });
    }

    const std::weak_ptr<AccountModuleImpl> module;
    const AccountFunction success;
    const LoginFailure failureCallback;
    const ErrorFunction failureFunction;
    const bool ownsLoginFlag;
    std::atomic<bool> flagReleased{false};
    std::atomic<bool> ended{false};
    std::atomic<int32_t> timerId{0};
};

}  // namespace wan
