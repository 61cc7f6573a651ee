#include "bridge/retrieval/wan_login_router.h"

#include <atomic>

#include "bridge/foundation/border.h"
#include "bridge/foundation/deliver.h"
#include "bridge/foundation/guard.h"
#include "bridge/foundation/proxy_cache.h"

namespace {

bridge::ProxyCache<WANLoginRouter, zorvel_gen::LoginRouter>& loginRouterProxies() {
    static auto* const instance = new bridge::ProxyCache<WANLoginRouter, zorvel_gen::LoginRouter>;
    return *instance;
}

// The one end of a router operation: its first answer, success or failure,
// is delivered; later ones are dropped.
class RouterReply {
public:
    explicit RouterReply(QObject* receiver) : receiver_(receiver) {}
    template <class Work>
    void answer(Work&& work) {
        if (answered_.exchange(true)) return;
        bridge::deliver(receiver_, std::forward<Work>(work));
    }

private:
    const bridge::Receiver receiver_;
    std::atomic<bool> answered_{false};
};
using RouterReplyPtr = std::shared_ptr<RouterReply>;

class RouterLoginFailure final : public zorvel_gen::LoginFailureCallBack {
public:
    RouterLoginFailure(RouterReplyPtr reply, WANLoginRouter::LoginFailureBlock block)
        : reply_(std::move(reply)), block_(std::move(block)) {}
    void call(const std::string& captchaId, const std::string& faceCertifyParam,
              const std::shared_ptr<zorvel_gen::Error>& error, const std::string& resultCode,
              const std::string& questions, const std::string& securityPhone) override {
        fail(WANLoginFailure{WANError::fromCore(error), bridge::toQString(captchaId),
                             bridge::toQString(faceCertifyParam), bridge::toQString(resultCode),
                             bridge::toQString(questions), bridge::toQString(securityPhone)});
    }
    void fail(WANLoginFailure failure) {
        reply_->answer([block = block_, failure = std::move(failure)] {
            if (block) block(failure);
        });
    }

private:
    const RouterReplyPtr reply_;
    const WANLoginRouter::LoginFailureBlock block_;
};

zorvel_gen::LoginRouter::AccountFunction routerAccountAnswer(const RouterReplyPtr& reply,
                                                             WANLoginRouter::AccountBlock block) {
    return [reply, block](const std::shared_ptr<wan::Account>& account) {
        reply->answer([block, account = WANAccount(account)] {
            if (block) block(account);
        });
    };
}

zorvel_gen::LoginRouter::ErrorFunction routerErrorAnswer(const RouterReplyPtr& reply,
                                                         WANLoginRouter::ErrorBlock block) {
    return [reply, block](const std::shared_ptr<zorvel_gen::Error>& error) {
        reply->answer([block, error = WANError::fromCore(error)] {
            if (block) block(error);
        });
    };
}

std::function<void()> routerDoneAnswer(const RouterReplyPtr& reply, WANLoginRouter::DoneBlock block) {
    return [reply, block] {
        reply->answer([block] {
            if (block) block();
        });
    };
}

void routerFailWith(const RouterReplyPtr& reply, const WANLoginRouter::ErrorBlock& block, const WANError& error) {
    reply->answer([block, error] {
        if (block) block(error);
    });
}

class ServerConfigAnswer final : public zorvel_gen::ServerConfigCallback {
public:
    ServerConfigAnswer(RouterReplyPtr reply, WANLoginRouter::ServerConfigBlock block)
        : reply_(std::move(reply)), block_(std::move(block)) {}
    void call(const zorvel_gen::ServerConfig& config) override {
        reply_->answer([block = block_, config = WANServerConfig::fromCore(config)] { block(config); });
    }

private:
    const RouterReplyPtr reply_;
    const WANLoginRouter::ServerConfigBlock block_;
};

class ServerConfigsAnswer final : public zorvel_gen::ServerConfigsCallback {
public:
    ServerConfigsAnswer(RouterReplyPtr reply, WANLoginRouter::ServerConfigsBlock block)
        : reply_(std::move(reply)), block_(std::move(block)) {}
    void call(const std::vector<zorvel_gen::ServerConfig>& configs) override {
        reply_->answer([block = block_, configs = bridge::toQList(configs, &WANServerConfig::fromCore)] {
            block(configs);
        });
    }

private:
    const RouterReplyPtr reply_;
    const WANLoginRouter::ServerConfigsBlock block_;
};

}  // namespace

WANServerConfig::WANServerConfig(qint64 proto, qint64 authType, qint64 mailProvider, QString incomingServer,
                                 QString outgoingServer, qint32 incomingServerPort, qint32 outgoingServerPort,
                                 bool incomingServerSsl, bool outgoingServerSsl)
    : proto_(proto),
      authType_(authType),
      mailProvider_(mailProvider),
      incomingServer_(std::move(incomingServer)),
      outgoingServer_(std::move(outgoingServer)),
      incomingServerPort_(incomingServerPort),
      outgoingServerPort_(outgoingServerPort),
      incomingServerSsl_(incomingServerSsl),
      outgoingServerSsl_(outgoingServerSsl) {}

WANServerConfig WANServerConfig::ServerConfigWithProto(qint64 proto, qint64 authType, qint64 mailProvider,
                                                       const QString& incomingServer, const QString& outgoingServer,
                                                       qint32 incomingServerPort, qint32 outgoingServerPort,
                                                       bool incomingServerSsl, bool outgoingServerSsl) {
    return WANServerConfig(proto, authType, mailProvider, incomingServer, outgoingServer, incomingServerPort,
                           outgoingServerPort, incomingServerSsl, outgoingServerSsl);
}

WANServerConfig WANServerConfig::fromCore(const zorvel_gen::ServerConfig& config) {
    return WANServerConfig(config.proto, config.authType, config.mailProvider, bridge::toQString(config.incomingServer),
                           bridge::toQString(config.outgoingServer), config.incomingServerPort,
                           config.outgoingServerPort, config.incomingServerSsl, config.outgoingServerSsl);
}

zorvel_gen::ServerConfig WANServerConfig::toCore() const {
    zorvel_gen::ServerConfig config;
    config.proto = static_cast<int32_t>(proto_);
    config.authType = static_cast<int32_t>(authType_);
    config.mailProvider = static_cast<int32_t>(mailProvider_);
    config.incomingServer = bridge::toStd(incomingServer_);
    config.outgoingServer = bridge::toStd(outgoingServer_);
    config.incomingServerPort = incomingServerPort_;
    config.outgoingServerPort = outgoingServerPort_;
    config.incomingServerSsl = incomingServerSsl_;
    config.outgoingServerSsl = outgoingServerSsl_;
    return config;
}

QString WANServerConfig::description() const {
    return QStringLiteral(
               "<WANServerConfig %1 proto:%2 authType:%3 mailProvider:%4 incomingServer:%5 outgoingServer:%6 "
               "incomingServerPort:%7 outgoingServerPort:%8 incomingServerSsl:%9 outgoingServerSsl:%10>")
        .arg(QString::asprintf("%p", static_cast<const void*>(this)))
        .arg(proto_)
        .arg(authType_)
        .arg(mailProvider_)
        .arg(incomingServer_, outgoingServer_)
        .arg(incomingServerPort_)
        .arg(outgoingServerPort_)
        .arg(int(incomingServerSsl_))
        .arg(int(outgoingServerSsl_));
}

void WANLoginRouter::InstallIMAPSMTPSupport() {
    bridge::guardedVoid("InstallIMAPSMTPSupport", [] { zorvel_gen::LoginRouter::InstallIMAPSMTPSupport(); });
}

std::shared_ptr<WANLoginRouter> WANLoginRouter::GetInstance() {
    return fromCore(bridge::guarded("GetInstance", [] { return zorvel_gen::LoginRouter::GetInstance(); }));
}

std::shared_ptr<WANLoginRouter> WANLoginRouter::fromCore(const std::shared_ptr<zorvel_gen::LoginRouter>& core) {
    return loginRouterProxies().get(core, [](const std::shared_ptr<zorvel_gen::LoginRouter>& c) {
        return std::make_shared<WANLoginRouter>(c);
    });
}

void WANLoginRouter::SetAccountAutoBinding(bool enabled) {
    bridge::guardedVoid("SetAccountAutoBinding", [&] { core_->SetAccountAutoBinding(enabled); });
}

void WANLoginRouter::Login(const QString& address, const QString& password, const QString& mailboxName,
                           bool enableCertificateCheck, QObject* receiver, AccountBlock success,
                           LoginFailureBlock failure) {
    auto reply = std::make_shared<RouterReply>(receiver);
    auto failed = std::make_shared<RouterLoginFailure>(reply, std::move(failure));
    bridge::guardedAsync(
        "Login",
        [&] {
            core_->Login(bridge::toStd(address), bridge::toStd(password), bridge::toStd(mailboxName),
                         enableCertificateCheck, routerAccountAnswer(reply, std::move(success)), failed);
        },
        [&](const WANError& error) { failed->fail(WANLoginFailure{error, {}, {}, {}, {}, {}}); });
}

void WANLoginRouter::LoginWithConfig(const QString& address, const QString& password, const QString& mailboxName,
                                     const QString& sessionId, const QString& dynamicCode,
                                     const QString& questionAndAnswers, bool enableCertificateCheck,
                                     const WANServerConfig& config, QObject* receiver, AccountBlock success,
                                     LoginFailureBlock failure) {
    auto reply = std::make_shared<RouterReply>(receiver);
    auto failed = std::make_shared<RouterLoginFailure>(reply, std::move(failure));
    bridge::guardedAsync(
        "LoginWithConfig",
        [&] {
            core_->LoginWithConfig(bridge::toStd(address), bridge::toStd(password), bridge::toStd(mailboxName),
                                   bridge::toStd(sessionId), bridge::toStd(dynamicCode),
                                   bridge::toStd(questionAndAnswers), enableCertificateCheck, config.toCore(),
                                   routerAccountAnswer(reply, std::move(success)), failed);
        },
        [&](const WANError& error) { failed->fail(WANLoginFailure{error, {}, {}, {}, {}, {}}); });
}

void WANLoginRouter::Logout(const WANAccount& account, QObject* receiver, DoneBlock done) {
    auto reply = std::make_shared<RouterReply>(receiver);
    auto completion = routerDoneAnswer(reply, std::move(done));
    bridge::guardedAsync(
        "Logout", [&] { core_->Logout(account.toCore(), completion); }, [&](const WANError&) { completion(); });
}

void WANLoginRouter::QueryServerConfig(const QString& address, QObject* receiver, ServerConfigBlock callback) {
    std::shared_ptr<zorvel_gen::ServerConfigCallback> answer;
    if (callback) answer = std::make_shared<ServerConfigAnswer>(std::make_shared<RouterReply>(receiver), callback);
    bridge::guardedVoid("QueryServerConfig", [&] { core_->QueryServerConfig(bridge::toStd(address), answer); });
}

void WANLoginRouter::GetLoginConfigs(const QString& domain, QObject* receiver, ServerConfigsBlock callback,
                                     ErrorBlock failure) {
    auto reply = std::make_shared<RouterReply>(receiver);
    std::shared_ptr<zorvel_gen::ServerConfigsCallback> answer;
    if (callback) answer = std::make_shared<ServerConfigsAnswer>(reply, std::move(callback));
    bridge::guardedAsync(
        "GetLoginConfigs",
        [&] { core_->GetLoginConfigs(bridge::toStd(domain), answer, routerErrorAnswer(reply, failure)); },
        [&](const WANError& error) { routerFailWith(reply, failure, error); });
}

void WANLoginRouter::SubmitLoginConfig(const QString& domain, const WANServerConfig& config, QObject* receiver,
                                       DoneBlock success, ErrorBlock failure) {
    auto reply = std::make_shared<RouterReply>(receiver);
    bridge::guardedAsync(
        "SubmitLoginConfig",
        [&] {
            core_->SubmitLoginConfig(bridge::toStd(domain), config.toCore(),
                                     routerDoneAnswer(reply, std::move(success)), routerErrorAnswer(reply, failure));
        },
        [&](const WANError& error) { routerFailWith(reply, failure, error); });
}

QString WANDomainType::description() const {
    return QStringLiteral("<WANDomainType %1>").arg(QString::asprintf("%p", static_cast<const void*>(this)));
}

QString WANDomainOperatorType::description() const {
    return QStringLiteral("<WANDomainOperatorType %1>").arg(QString::asprintf("%p", static_cast<const void*>(this)));
}

QString WANStdProtocolErrorCode::description() const {
    return QStringLiteral("<WANStdProtocolErrorCode %1>").arg(QString::asprintf("%p", static_cast<const void*>(this)));
}
