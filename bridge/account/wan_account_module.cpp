#include "bridge/account/wan_account_module.h"

#include <atomic>

#include "account.h"
#include "acd/filter_sort_sql_model.h"
#include "bridge/foundation/border.h"
#include "bridge/foundation/deliver.h"
#include "bridge/foundation/guard.h"
#include "bridge/foundation/proxy_cache.h"
#include "src/skeleton/account/account_module.h"

namespace {

bridge::ProxyCache<WANAccountModule, wan::AccountModule>& accountModuleProxies() {
    static auto* const instance = new bridge::ProxyCache<WANAccountModule, wan::AccountModule>;
    return *instance;
}

// The shared end of one asynchronous operation with a success and a
// failure path: whichever comes first is delivered, the other is dropped.
struct OnceReply {
    explicit OnceReply(QObject* receiver) : receiver(receiver) {}
    template <class Work>
    void answer(Work&& work) {
        if (answered.exchange(true)) return;
        bridge::deliver(receiver, std::forward<Work>(work));
    }
    const bridge::Receiver receiver;
    std::atomic<bool> answered{false};
};

class LoginFailureAdapter final : public zorvel_gen::LoginFailureCallBack {
public:
    LoginFailureAdapter(std::shared_ptr<OnceReply> reply, WANAccountModule::LoginFailureBlock failure)
        : reply_(std::move(reply)), failure_(std::move(failure)) {}
    void call(const std::string& captchaId, const std::string& faceCertifyParam,
              const std::shared_ptr<zorvel_gen::Error>& error, const std::string& resultCode,
              const std::string& questions, const std::string& securityPhone) override {
        WANLoginFailure failure{WANError::fromCore(error), bridge::toQString(captchaId),
                                bridge::toQString(faceCertifyParam), bridge::toQString(resultCode),
                                bridge::toQString(questions), bridge::toQString(securityPhone)};
        reply_->answer([block = failure_, failure = std::move(failure)] {
            if (block) block(failure);
        });
    }

private:
    const std::shared_ptr<OnceReply> reply_;
    const WANAccountModule::LoginFailureBlock failure_;
};

}  // namespace

std::shared_ptr<WANAccountModule> WANAccountModule::fromCore(const std::shared_ptr<wan::AccountModule>& core) {
    return accountModuleProxies().get(core, [](const std::shared_ptr<wan::AccountModule>& c) {
        return std::make_shared<WANAccountModule>(c);
    });
}

WANAccountModule::WANAccountModule(std::shared_ptr<wan::AccountModule> core) : core_(std::move(core)) {
    WANAccount::registerListClass();
}

void WANAccountModule::login(const QString& email, const QString& password, const QString& sessionId,
                             const QString& dynamicCode, const QString& questionAndAnswers, bool relocate,
                             QObject* receiver, AccountBlock success, LoginFailureBlock failure) {
    auto reply = std::make_shared<OnceReply>(receiver);
    auto adapter = std::make_shared<LoginFailureAdapter>(reply, failure);
    bridge::guardedAsync(
        "login",
        [&] {
            core_->login(bridge::toStd(email), bridge::toStd(password), bridge::toStd(sessionId),
                         bridge::toStd(dynamicCode), bridge::toStd(questionAndAnswers), relocate,
                         [reply, success](const std::shared_ptr<wan::Account>& account) {
                             reply->answer([success, account = WANAccount(account)] {
                                 if (success) success(account);
                             });
                         },
                         adapter);
        },
        [&](const WANError& error) {
            reply->answer([failure, error] {
                if (failure) failure(WANLoginFailure{error, {}, {}, {}, {}, {}});
            });
        });
}

void WANAccountModule::logout(const WANAccount& account, bool forceClean, QObject* receiver, DoneBlock success,
                              ErrorBlock failure) {
    auto reply = std::make_shared<OnceReply>(receiver);
    auto fail = [reply, failure](const WANError& error) {
        reply->answer([failure, error] {
            if (failure) failure(error);
        });
    };
    bridge::guardedAsync(
        "logout",
        [&] {
            core_->logout(
                account.toCore(), forceClean,
                [reply, success] {
                    reply->answer([success] {
                        if (success) success();
                    });
                },
                [fail](const std::shared_ptr<zorvel_gen::Error>& error) { fail(WANError::fromCore(error)); });
        },
        fail);
}

void WANAccountModule::logoutOnLocal(const QString& email, QObject* receiver, DoneBlock done) {
    auto reply = std::make_shared<OnceReply>(receiver);
    auto finish = [reply, done] {
        reply->answer([done] {
            if (done) done();
        });
    };
    // The operation has no failure path: a throw still ends it, as done.
    bridge::guardedAsync(
        "logoutOnLocal", [&] { core_->logoutOnLocal(bridge::toStd(email), finish); },
        [&](const WANError&) { finish(); });
}

void WANAccountModule::clearFolderSyncKey(const WANAccount& account) {
    bridge::guardedVoid("clearFolderSyncKey", [&] { core_->clearFolderSyncKey(account.toCore()); });
}

QList<WANAccount> WANAccountModule::getAllAccounts() {
    return bridge::guarded("getAllAccounts", [&] { return WANAccount::fromCore(core_->getAllAccounts()); });
}

bool WANAccountModule::HasLogin(const WANAccount& account) {
    return bridge::guarded("HasLogin", [&] { return !account.isNull() && core_->HasLogin(account.toCore()); });
}

void WANAccountModule::SetAccountAutoBinding(bool enabled) {
    bridge::guardedVoid("SetAccountAutoBinding", [&] { core_->SetAccountAutoBinding(enabled); });
}

std::unique_ptr<bridge::ACDItemModel> WANAccountModule::GetAccountSQLModel() {
    auto list = bridge::guarded("GetAccountSQLModel", [&] { return core_->GetAccountSQLModel(); });
    if (!list) return nullptr;
    auto model = std::make_unique<bridge::ACDItemModel>();
    const std::shared_ptr<acd::Model> source = list;
    model->setSourceModel(source);
    return model;
}
