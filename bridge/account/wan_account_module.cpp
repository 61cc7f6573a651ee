#include "bridge/account/wan_account_module.h"

#include <atomic>
#include <mutex>

#include "account.h"
#include "acd/filter_sort_sql_model.h"
#include "bridge/account/wan_account_sql_model.h"
#include "bridge/foundation/border.h"
#include "bridge/foundation/closure.h"
#include "bridge/foundation/deliver.h"
#include "bridge/foundation/guard.h"
#include "bridge/foundation/proxy_cache.h"
#include "driver/zorvel_gen/i_cancel.h"
#include "src/skeleton/account/account_module.h"

using bridge::toQString;
using bridge::toStd;

namespace {

bridge::ProxyCache<WANAccountModule, wan::AccountModule>& accountModuleProxies() {
    static auto* const instance = new bridge::ProxyCache<WANAccountModule, wan::AccountModule>;
    return *instance;
}

// The one end of an asynchronous operation with a success and a failure
// path: whichever comes first is delivered, later ones are dropped.
class OnceReply {
public:
    explicit OnceReply(QObject* receiver) : receiver_(receiver) {}
    template <class Work>
    void answer(Work&& work) {
        if (answered_.exchange(true)) return;
        bridge::deliver(receiver_, std::forward<Work>(work));
    }
    const bridge::Receiver& receiver() const { return receiver_; }

private:
    const bridge::Receiver receiver_;
    std::atomic<bool> answered_{false};
};
using Reply = std::shared_ptr<OnceReply>;

Reply replyTo(QObject* receiver) { return std::make_shared<OnceReply>(receiver); }

wan::AccountModule::AccountFunction accountAnswer(const Reply& reply, WANAccountModule::AccountBlock block) {
    return [reply, block](const std::shared_ptr<wan::Account>& account) {
        reply->answer([block, account = WANAccount(account)] {
            if (block) block(account);
        });
    };
}

wan::AccountModule::ErrorFunction errorAnswer(const Reply& reply, WANAccountModule::ErrorBlock block) {
    return [reply, block](const std::shared_ptr<zorvel_gen::Error>& error) {
        reply->answer([block, error = WANError::fromCore(error)] {
            if (block) block(error);
        });
    };
}

std::function<void()> doneAnswer(const Reply& reply, WANAccountModule::DoneBlock block) {
    return [reply, block] {
        reply->answer([block] {
            if (block) block();
        });
    };
}

void failWith(const Reply& reply, const WANAccountModule::ErrorBlock& block, const WANError& error) {
    reply->answer([block, error] {
        if (block) block(error);
    });
}

class LoginFailureAnswer final : public zorvel_gen::LoginFailureCallBack {
public:
    LoginFailureAnswer(Reply reply, WANAccountModule::LoginFailureBlock block)
        : reply_(std::move(reply)), block_(std::move(block)) {}
    void call(const std::string& captchaId, const std::string& faceCertifyParam,
              const std::shared_ptr<zorvel_gen::Error>& error, const std::string& resultCode,
              const std::string& questions, const std::string& securityPhone) override {
        fail(WANLoginFailure{WANError::fromCore(error), toQString(captchaId), toQString(faceCertifyParam),
                             toQString(resultCode), toQString(questions), toQString(securityPhone)});
    }
    void fail(WANLoginFailure failure) {
        reply_->answer([block = block_, failure = std::move(failure)] {
            if (block) block(failure);
        });
    }

private:
    const Reply reply_;
    const WANAccountModule::LoginFailureBlock block_;
};

// Runs one login variant: `call(success, failure)` starts it in the core.
template <class Call>
void runLogin(const char* operation, QObject* receiver, WANAccountModule::AccountBlock success,
              WANAccountModule::LoginFailureBlock failure, Call&& call) {
    auto reply = replyTo(receiver);
    auto failed = std::make_shared<LoginFailureAnswer>(reply, failure);
    bridge::guardedAsync(
        operation, [&] { call(accountAnswer(reply, success), failed); },
        [&](const WANError& error) { failed->fail(WANLoginFailure{error, {}, {}, {}, {}, {}}); });
}

class LocateAnswer final : public zorvel_gen::LocateSuccessCallback {
public:
    LocateAnswer(Reply reply, WANAccountModule::TypeBlock block) : reply_(std::move(reply)), block_(std::move(block)) {}
    void call(zorvel_gen::MailAccountType type) override {
        reply_->answer([block = block_, type] {
            if (block) block(static_cast<qint64>(type));
        });
    }

private:
    const Reply reply_;
    const WANAccountModule::TypeBlock block_;
};

class CheckTypeAnswer final : public zorvel_gen::CheckAccountTypeCallback {
public:
    CheckTypeAnswer(Reply reply, WANAccountModule::TypeBlock block)
        : reply_(std::move(reply)), block_(std::move(block)) {}
    void call(int64_t type) override {
        reply_->answer([block = block_, type] {
            if (block) block(type);
        });
    }

private:
    const Reply reply_;
    const WANAccountModule::TypeBlock block_;
};

class CaptchaShown final : public zorvel_gen::CaptchaSuccessCallback {
public:
    CaptchaShown(Reply reply, WANAccountModule::CaptchaBlock block) : reply_(std::move(reply)), block_(std::move(block)) {}
    void call(const std::string& image, const std::shared_ptr<zorvel_gen::Error>& error) override {
        reply_->answer([block = block_, image = toQString(image), error = WANError::fromCore(error)] {
            if (block) block(image, error);
        });
    }

private:
    const Reply reply_;
    const WANAccountModule::CaptchaBlock block_;
};

class CaptchaRefused final : public zorvel_gen::CaptchaFailedCallback {
public:
    CaptchaRefused(Reply reply, WANAccountModule::CaptchaFailedBlock block)
        : reply_(std::move(reply)), block_(std::move(block)) {}
    void call(const std::shared_ptr<zorvel_gen::Error>& error, const std::string& next) override {
        fail(WANError::fromCore(error), toQString(next));
    }
    void fail(WANError error, QString next) {
        reply_->answer([block = block_, error = std::move(error), next = std::move(next)] {
            if (block) block(error, next);
        });
    }

private:
    const Reply reply_;
    const WANAccountModule::CaptchaFailedBlock block_;
};

class ChallengeAsked final : public zorvel_gen::LoginChallengeBlock {
public:
    ChallengeAsked(bridge::Receiver receiver, WANAccountModule::ChallengeBlock block)
        : receiver_(std::move(receiver)), block_(std::move(block)) {}
    void call(const zorvel_gen::LoginChallengeInput& input,
              const std::shared_ptr<zorvel_gen::LoginChallengeComplete>& complete) override {
        bridge::deliver(receiver_, [block = block_, input = WANLoginChallengeInput::fromCore(input),
                                    complete = WANLoginChallengeComplete::fromCore(complete)] {
            if (block) block(input, complete);
        });
    }

private:
    const bridge::Receiver receiver_;
    const WANAccountModule::ChallengeBlock block_;
};

// The host's sign-in hooks as the core calls them; the host's object is
// held weakly.
class AuthProxyAdapter final : public zorvel_gen::AuthProxy {
public:
    explicit AuthProxyAdapter(std::weak_ptr<WANAuthProxy> proxy) : proxy_(std::move(proxy)) {}

    void Login(const std::string& address, const std::string& password,
               const std::shared_ptr<zorvel_gen::UnivseralCallback>& callback) override {
        runOnGui(callback, [address = toQString(address), password = toQString(password)](
                               WANAuthProxy& proxy, WANAuthProxy::Complete complete) {
            proxy.Login(address, password, std::move(complete));
        });
    }
    void Logout(const std::string& address) override {
        auto proxy = proxy_.lock();
        if (!proxy) return;
        QCoreApplication* app = QCoreApplication::instance();
        if (!app) return;
        bridge::deliver(app, [proxy, address = toQString(address)] { proxy->Logout(address); });
    }
    void RefreshSession(const std::string& address,
                        const std::shared_ptr<zorvel_gen::UnivseralCallback>& callback) override {
        runOnGui(callback, [address = toQString(address)](WANAuthProxy& proxy, WANAuthProxy::Complete complete) {
            proxy.RefreshSession(address, std::move(complete));
        });
    }
    zorvel_gen::AuthResponse response() override {
        auto proxy = proxy_.lock();
        if (!proxy) return {};
        return bridge::guarded("AuthProxy.response", [&] { return proxy->response().toCore(); });
    }

private:
    // Calls the host on the GUI thread; its answer (once) goes back to the
    // core on whatever thread the host answers on. A host that is gone
    // answers -1.
    template <class Ask>
    void runOnGui(const std::shared_ptr<zorvel_gen::UnivseralCallback>& callback, Ask ask) {
        auto answered = std::make_shared<std::atomic<bool>>(false);
        auto complete = [callback, answered](qint64 code, const QString& message, const QString& domain) {
            if (answered->exchange(true) || !callback) return;
            callback->call(code, toStd(message), toStd(domain));
        };
        auto proxy = proxy_.lock();
        QCoreApplication* app = QCoreApplication::instance();
        if (!proxy || !app) {
            complete(-1, QStringLiteral("The sign-in hooks are gone."), QString::fromLatin1(bridge::kExceptionDomain));
            return;
        }
        bridge::deliver(app, [proxy, ask, complete] {
            bridge::guardedAsync(
                "AuthProxy", [&] { ask(*proxy, complete); },
                [&](const WANError& error) { complete(error.code(), error.message(), error.domain()); });
        });
    }

    const std::weak_ptr<WANAuthProxy> proxy_;
};

class DatabaseKeyAdapter final : public zorvel_gen::DatabaseEncryptCallback {
public:
    explicit DatabaseKeyAdapter(WANAccountModule::DatabaseKeyBlock block) : block_(std::move(block)) {}
    std::string call(int32_t which) override {
        if (!block_) return {};
        return bridge::guarded("DatabaseEncryptCallback", [&] { return toStd(block_(which)); });
    }

private:
    const WANAccountModule::DatabaseKeyBlock block_;
};

class AvatarData final : public zorvel_gen::DataCallback {
public:
    AvatarData(Reply reply, WANAccountModule::DataBlock block) : reply_(std::move(reply)), block_(std::move(block)) {}
    void call(const std::vector<uint8_t>& data, const std::string& mimeType) override {
        reply_->answer([block = block_,
                        data = QByteArray(reinterpret_cast<const char*>(data.data()), static_cast<qsizetype>(data.size())),
                        mime = toQString(mimeType)] {
            if (block) block(data, mime);
        });
    }

private:
    const Reply reply_;
    const WANAccountModule::DataBlock block_;
};

}  // namespace

std::shared_ptr<WANAccountModule> WANAccountModule::fromCore(const std::shared_ptr<wan::AccountModule>& core) {
    return accountModuleProxies().get(core, [](const std::shared_ptr<wan::AccountModule>& c) {
        return std::make_shared<WANAccountModule>(c);
    });
}

WANAccountModule::WANAccountModule(std::shared_ptr<wan::AccountModule> core)
    : core_(std::move(core)), ownerThread_(std::this_thread::get_id()) {
    WANAccount::registerListClass();
}

void WANAccountModule::SetAuthProxy(const std::shared_ptr<WANAuthProxy>& proxy) {
    bridge::guardedVoid("SetAuthProxy", [&] {
        core_->SetAuthProxy(proxy ? std::make_shared<AuthProxyAdapter>(proxy) : nullptr);
    });
}

void WANAccountModule::locate(const QString& email, QObject* receiver, TypeBlock success, ErrorBlock failure) {
    auto reply = replyTo(receiver);
    bridge::guardedAsync(
        "locate",
        [&] { core_->locate(toStd(email), std::make_shared<LocateAnswer>(reply, success), errorAnswer(reply, failure)); },
        [&](const WANError& error) { failWith(reply, failure, error); });
}

void WANAccountModule::login(const QString& email, const QString& password, const QString& sessionId,
                             const QString& dynamicCode, const QString& questionAndAnswers, bool relocate,
                             QObject* receiver, AccountBlock success, LoginFailureBlock failure) {
    runLogin("login", receiver, std::move(success), std::move(failure), [&](auto ok, auto failed) {
        core_->login(toStd(email), toStd(password), toStd(sessionId), toStd(dynamicCode), toStd(questionAndAnswers),
                     relocate, std::move(ok), failed);
    });
}

void WANAccountModule::loginWithAuthCode(const QString& unused, const QString& authCode, QObject* receiver,
                                         AccountBlock success, LoginFailureBlock failure) {
    runLogin("loginWithAuthCode", receiver, std::move(success), std::move(failure), [&](auto ok, auto failed) {
        core_->loginWithAuthCode(toStd(unused), toStd(authCode), std::move(ok), failed);
    });
}

void WANAccountModule::loginWithSSOAuthCode(const QString& email, const QString& code, QObject* receiver,
                                            AccountBlock success, LoginFailureBlock failure) {
    runLogin("loginWithSSOAuthCode", receiver, std::move(success), std::move(failure), [&](auto ok, auto failed) {
        core_->loginWithSSOAuthCode(toStd(email), toStd(code), std::move(ok), failed);
    });
}

void WANAccountModule::loginWithOpenToken(const QString& token, QObject* receiver, AccountBlock success,
                                          LoginFailureBlock failure) {
    runLogin("loginWithOpenToken", receiver, std::move(success), std::move(failure),
             [&](auto ok, auto failed) { core_->loginWithOpenToken(toStd(token), std::move(ok), failed); });
}

void WANAccountModule::loginWithFaceCert(const QString& token, QObject* receiver, AccountBlock success,
                                         LoginFailureBlock failure) {
    runLogin("loginWithFaceCert", receiver, std::move(success), std::move(failure),
             [&](auto ok, auto failed) { core_->loginWithFaceCert(toStd(token), std::move(ok), failed); });
}

void WANAccountModule::loginWithSSOToken(const QString& email, const QString& token, QObject* receiver,
                                         AccountBlock success, LoginFailureBlock failure) {
    runLogin("loginWithSSOToken", receiver, std::move(success), std::move(failure), [&](auto ok, auto failed) {
        core_->loginWithSSOToken(toStd(email), toStd(token), std::move(ok), failed);
    });
}

void WANAccountModule::loginWithInternalToken(const QString& token, QObject* receiver, AccountBlock success,
                                              LoginFailureBlock failure) {
    runLogin("loginWithInternalToken", receiver, std::move(success), std::move(failure),
             [&](auto ok, auto failed) { core_->loginWithInternalToken(toStd(token), std::move(ok), failed); });
}

void WANAccountModule::loginWithQRCode(const QString& text, QObject* receiver, AccountBlock success,
                                       ErrorBlock failure) {
    auto reply = replyTo(receiver);
    bridge::guardedAsync(
        "loginWithQRCode",
        [&] { core_->loginWithQRCode(toStd(text), accountAnswer(reply, success), errorAnswer(reply, failure)); },
        [&](const WANError& error) { failWith(reply, failure, error); });
}

void WANAccountModule::logout(const WANAccount& account, bool forceClean, QObject* receiver, DoneBlock success,
                              ErrorBlock failure) {
    auto reply = replyTo(receiver);
    bridge::guardedAsync(
        "logout",
        [&] { core_->logout(account.toCore(), forceClean, doneAnswer(reply, success), errorAnswer(reply, failure)); },
        [&](const WANError& error) { failWith(reply, failure, error); });
}

void WANAccountModule::logoutOnLocal(const QString& email, QObject* receiver, DoneBlock done) {
    auto reply = replyTo(receiver);
    auto finish = doneAnswer(reply, done);
    // No failure path: a throw still ends the operation, as done.
    bridge::guardedAsync(
        "logoutOnLocal", [&] { core_->logoutOnLocal(toStd(email), finish); }, [&](const WANError&) { finish(); });
}

void WANAccountModule::loginSubFlowOAuth(const QString& email, QObject* receiver, ChallengeBlock challenge,
                                         AccountBlock success, ErrorBlock failure) {
    auto reply = replyTo(receiver);
    bridge::guardedAsync(
        "loginSubFlowOAuth",
        [&] {
            core_->loginSubFlowOAuth(toStd(email), std::make_shared<ChallengeAsked>(reply->receiver(), challenge),
                                     accountAnswer(reply, success), errorAnswer(reply, failure));
        },
        [&](const WANError& error) { failWith(reply, failure, error); });
}

void WANAccountModule::clearData(const WANAccount& account, QObject* receiver, DoneBlock done) {
    auto reply = replyTo(receiver);
    auto finish = doneAnswer(reply, done);
    bridge::guardedAsync(
        "clearData", [&] { core_->clearData(account.toCore(), finish); }, [&](const WANError&) { finish(); });
}

void WANAccountModule::clearFolderSyncKey(const WANAccount& account) {
    bridge::guardedVoid("clearFolderSyncKey", [&] { core_->clearFolderSyncKey(account.toCore()); });
}

QList<WANAccount> WANAccountModule::getAllAccounts() {
    return bridge::guarded("getAllAccounts", [&] {
        // The count is read before the core's list: a change that comes
        // in between moves it again, so the next call asks once more.
        // While it stands still the last list is answered without asking
        // the core (a module that does not count, 0, is asked every time).
        // The wrappers read their rows' values live, so a row changed in
        // place shows through the same list.
        const uint64_t generation = core_->accountsGeneration();
        auto answer = [&](LastAccounts& last) {
            if (generation != 0 && generation == last.generation) return last.accounts;
            auto rows = core_->getAllAccounts();
            // While the core answers the same account objects, the same
            // list is answered, with the texts its wrappers already
            // converted.
            if (rows != last.rows) {
                last.accounts = WANAccount::fromCore(rows);
                last.rows = std::move(rows);
            }
            last.generation = generation;
            return last.accounts;
        };
        if (std::this_thread::get_id() == ownerThread_) return answer(ownerLast_);
        std::lock_guard<std::mutex> lock(lastAccountsMutex_);
        return answer(sharedLast_);
    });
}

void WANAccountModule::checkAccountType(const QString& email, QObject* receiver, TypeBlock success,
                                        ErrorBlock failure) {
    auto reply = replyTo(receiver);
    bridge::guardedAsync(
        "checkAccountType",
        [&] {
            core_->checkAccountType(toStd(email), std::make_shared<CheckTypeAnswer>(reply, success),
                                    errorAnswer(reply, failure));
        },
        [&](const WANError& error) { failWith(reply, failure, error); });
}

std::shared_ptr<WANICancel> WANAccountModule::getAvatar(const WANAccount& account, const QString& email,
                                                        qint32 avatarSpec, qint64 quality, QObject* receiver,
                                                        DataBlock data, ErrorBlock failure) {
    auto reply = replyTo(receiver);
    std::shared_ptr<zorvel_gen::ICancel> handle;
    bridge::guardedAsync(
        "getAvatar",
        [&] {
            handle = core_->getAvatar(account.toCore(), toStd(email), avatarSpec, quality,
                                      std::make_shared<AvatarData>(reply, data), errorAnswer(reply, failure));
        },
        [&](const WANError& error) { failWith(reply, failure, error); });
    return WANICancel::fromCore(handle);
}

std::shared_ptr<WANICancel> WANAccountModule::getCaptcha(const QString& sessionId, float width, float height,
                                                         QObject* receiver, CaptchaBlock success,
                                                         CaptchaFailedBlock failure) {
    auto reply = replyTo(receiver);
    auto refused = std::make_shared<CaptchaRefused>(reply, failure);
    std::shared_ptr<zorvel_gen::ICancel> handle;
    bridge::guardedAsync(
        "getCaptcha",
        [&] {
            handle = core_->getCaptcha(toStd(sessionId), width, height, std::make_shared<CaptchaShown>(reply, success),
                                       refused);
        },
        [&](const WANError& error) { refused->fail(error, QStringLiteral("")); });
    return WANICancel::fromCore(handle);
}

std::shared_ptr<WANICancel> WANAccountModule::verifyCaptcha(const QString& sessionId, const QString& code,
                                                            QObject* receiver, DoneBlock success,
                                                            CaptchaFailedBlock failure) {
    auto reply = replyTo(receiver);
    auto refused = std::make_shared<CaptchaRefused>(reply, failure);
    std::shared_ptr<zorvel_gen::ICancel> handle;
    bridge::guardedAsync(
        "verifyCaptcha",
        [&] { handle = core_->verifyCaptcha(toStd(sessionId), toStd(code), doneAnswer(reply, success), refused); },
        [&](const WANError& error) { refused->fail(error, QStringLiteral("")); });
    return WANICancel::fromCore(handle);
}

void WANAccountModule::setDatabaseEncryptCallback(DatabaseKeyBlock key) {
    bridge::guardedVoid("setDatabaseEncryptCallback", [&] {
        core_->setDatabaseEncryptCallback(key ? std::make_shared<DatabaseKeyAdapter>(std::move(key)) : nullptr);
    });
}

void WANAccountModule::SetupUserData(QObject* receiver, BaseErrorBlock done) {
    using Answer = bridge::Closure<zorvel_gen::BaseErrorCallback, bridge::Shots::Once, int64_t, const std::string&,
                                   const std::string&>;
    auto answer = Answer::make(receiver, [done](int64_t code, std::string message, std::string domain) {
        if (done) done(code, toQString(message), toQString(domain));
    });
    bridge::guardedAsync(
        "SetupUserData", [&] { core_->SetupUserData(answer); },
        [&](const WANError& error) { answer->call(error.code(), toStd(error.message()), toStd(error.domain())); });
}

bool WANAccountModule::HasLogin(const WANAccount& account) {
    return bridge::guarded("HasLogin", [&] { return !account.isNull() && core_->HasLogin(account.toCore()); });
}

void WANAccountModule::SetAccountAutoBinding(bool enabled) {
    bridge::guardedVoid("SetAccountAutoBinding", [&] { core_->SetAccountAutoBinding(enabled); });
}

std::unique_ptr<WANAccountSQLModel> WANAccountModule::GetAccountSQLModel() {
    auto list = bridge::guarded("GetAccountSQLModel", [&] { return core_->GetAccountSQLModel(); });
    if (!list) return nullptr;
    return std::make_unique<WANAccountSQLModel>(std::move(list));
}

void WANAccountModule::ChangeCurrentAccount(const WANAccount& account, QObject* receiver, DoneBlock done) {
    auto reply = replyTo(receiver);
    auto finish = doneAnswer(reply, done);
    bridge::guardedAsync(
        "ChangeCurrentAccount", [&] { core_->ChangeCurrentAccount(account.toCore(), finish); },
        [&](const WANError&) { finish(); });
}

void WANAccountModule::Bind(const WANAccount& account, const QString& originEmail, const QString& email,
                            const QString& name, QObject* receiver, DoneBlock success, ErrorBlock failure) {
    auto reply = replyTo(receiver);
    bridge::guardedAsync(
        "Bind",
        [&] {
            core_->Bind(account.toCore(), toStd(originEmail), toStd(email), toStd(name), doneAnswer(reply, success),
                        errorAnswer(reply, failure));
        },
        [&](const WANError& error) { failWith(reply, failure, error); });
}

void WANAccountModule::Unbind(const WANAccount& account, const QString& originEmail, QObject* receiver,
                              DoneBlock success, ErrorBlock failure) {
    auto reply = replyTo(receiver);
    bridge::guardedAsync(
        "Unbind",
        [&] {
            core_->Unbind(account.toCore(), toStd(originEmail), doneAnswer(reply, success), errorAnswer(reply, failure));
        },
        [&](const WANError& error) { failWith(reply, failure, error); });
}

void WANAccountModule::GetAttachedAccounts(const WANAccount& account, QObject* receiver, AccountListBlock success,
                                           ErrorBlock failure) {
    auto reply = replyTo(receiver);
    bridge::guardedAsync(
        "GetAttachedAccounts",
        [&] {
            core_->GetAttachedAccounts(
                account.toCore(),
                [reply, success](const wan::AccountModule::AccountList& accounts) {
                    reply->answer([success, accounts = WANAccount::fromCore(accounts)] {
                        if (success) success(accounts);
                    });
                },
                errorAnswer(reply, failure));
        },
        [&](const WANError& error) { failWith(reply, failure, error); });
}
