#include "bridge/retrieval/wan_login_router.h"

#include "bridge/foundation/border.h"
#include "bridge/foundation/deliver.h"
#include "bridge/foundation/guard.h"
#include "bridge/foundation/reply.h"

// The forwarders that follow the rules are generated (wan_login_router_ops.cpp,
// from wan_login_router.proxy.json); here are the logins, whose failure is
// one record, the logout and the server configuration record.

namespace {

using RouterReplyPtr = bridge::ReplyPtr;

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

void WANLoginRouter::Login(const QString& address, const QString& password, const QString& mailboxName,
                           bool enableCertificateCheck, QObject* receiver, AccountBlock success,
                           LoginFailureBlock failure) {
    auto reply = bridge::Reply::to(receiver);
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
    auto reply = bridge::Reply::to(receiver);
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
    auto reply = bridge::Reply::to(receiver);
    auto completion = bridge::replyFunction<std::function<void()>>(reply, std::move(done));
    bridge::guardedAsync(
        "Logout", [&] { core_->Logout(account.toCore(), completion); }, [&](const WANError&) { completion(); });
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
