// `WANLoginRouter`: the Qt face of the process's login router (the mail-
// server configuration of an address's domain and the login routed by it),
// one proxy per core router. `GetInstance` answers null until the SDK has
// set up its process-wide services (or when the standard-protocol kit was
// never installed): screens check it.
//
// Operations call the core on the caller's thread (the GUI thread). Each
// answer reaches the operation's receiver on the GUI thread, a completion
// exactly once, and nothing reaches a receiver that is gone. A throw of the
// core is answered as `WANError`(-1, what, "exception") through the
// failure path; an operation without one then completes.
#pragma once

#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "bridge/account/wan_account_module.h"
#include "bridge/foundation/wan_error.h"
#include "bridge/records/wan_account.h"
#include "retrieval/zorvel_gen/login_router.h"

// Holders of the router's constant kinds: they carry no value at run time
// (the domain and operator types are zorvel_gen's, the error codes have
// none of their own); each makes itself and describes itself by address.
class WANDomainType {
public:
    static WANDomainType DomainType() { return {}; }
    QString description() const;
};

class WANDomainOperatorType {
public:
    static WANDomainOperatorType DomainOperatorType() { return {}; }
    QString description() const;
};

class WANStdProtocolErrorCode {
public:
    static WANStdProtocolErrorCode StdProtocolErrorCode() { return {}; }
    QString description() const;
};

// A domain's mail-server configuration as the screens see it; a value,
// immutable once made.
class WANServerConfig {
public:
    WANServerConfig() = default;
    WANServerConfig(qint64 proto, qint64 authType, qint64 mailProvider, QString incomingServer,
                    QString outgoingServer, qint32 incomingServerPort, qint32 outgoingServerPort,
                    bool incomingServerSsl, bool outgoingServerSsl);
    static WANServerConfig ServerConfigWithProto(qint64 proto, qint64 authType, qint64 mailProvider,
                                                 const QString& incomingServer, const QString& outgoingServer,
                                                 qint32 incomingServerPort, qint32 outgoingServerPort,
                                                 bool incomingServerSsl, bool outgoingServerSsl);

    static WANServerConfig fromCore(const zorvel_gen::ServerConfig& config);
    // The three kinds are narrowed to 32 bits.
    zorvel_gen::ServerConfig toCore() const;

    qint64 proto() const { return proto_; }
    qint64 authType() const { return authType_; }
    qint64 mailProvider() const { return mailProvider_; }
    const QString& incomingServer() const { return incomingServer_; }
    const QString& outgoingServer() const { return outgoingServer_; }
    qint32 incomingServerPort() const { return incomingServerPort_; }
    qint32 outgoingServerPort() const { return outgoingServerPort_; }
    bool incomingServerSsl() const { return incomingServerSsl_; }
    bool outgoingServerSsl() const { return outgoingServerSsl_; }

    // "<WANServerConfig 0x... proto:0 authType:0 ...>", the nine values in
    // field order.
    QString description() const;

    bool operator==(const WANServerConfig&) const = default;

private:
    qint64 proto_ = 0;
    qint64 authType_ = 0;
    qint64 mailProvider_ = 8;
    QString incomingServer_;
    QString outgoingServer_;
    qint32 incomingServerPort_ = 0;
    qint32 outgoingServerPort_ = 0;
    bool incomingServerSsl_ = false;
    bool outgoingServerSsl_ = false;
};

Q_DECLARE_METATYPE(WANServerConfig)

class WANLoginRouter {
public:
    using AccountBlock = WANAccountModule::AccountBlock;
    using LoginFailureBlock = WANAccountModule::LoginFailureBlock;
    using ErrorBlock = std::function<void(const WANError&)>;
    using DoneBlock = std::function<void()>;
    using ServerConfigBlock = std::function<void(const WANServerConfig&)>;
    using ServerConfigsBlock = std::function<void(const QList<WANServerConfig>&)>;

    // The instance operations of the interface, in slot order.
    static const QStringList& operationNames();

    // Registers the standard-protocol kit; a second call changes nothing.
    static void InstallIMAPSMTPSupport();
    // The proxy of the router in its slot, or null while there is none.
    static std::shared_ptr<WANLoginRouter> GetInstance();
    static std::shared_ptr<WANLoginRouter> fromCore(const std::shared_ptr<zorvel_gen::LoginRouter>& core);

    explicit WANLoginRouter(std::shared_ptr<zorvel_gen::LoginRouter> core) : core_(std::move(core)) {}
    const std::shared_ptr<zorvel_gen::LoginRouter>& toCore() const { return core_; }

    void SetAccountAutoBinding(bool enabled);
    void Login(const QString& address, const QString& password, const QString& mailboxName,
               bool enableCertificateCheck, QObject* receiver, AccountBlock success, LoginFailureBlock failure);
    void LoginWithConfig(const QString& address, const QString& password, const QString& mailboxName,
                         const QString& sessionId, const QString& dynamicCode, const QString& questionAndAnswers,
                         bool enableCertificateCheck, const WANServerConfig& config, QObject* receiver,
                         AccountBlock success, LoginFailureBlock failure);
    void Logout(const WANAccount& account, QObject* receiver, DoneBlock done);
    // A null block still asks; the answer is then dropped.
    void QueryServerConfig(const QString& address, QObject* receiver, ServerConfigBlock callback);
    void GetLoginConfigs(const QString& domain, QObject* receiver, ServerConfigsBlock callback, ErrorBlock failure);
    void SubmitLoginConfig(const QString& domain, const WANServerConfig& config, QObject* receiver, DoneBlock success,
                           ErrorBlock failure);

private:
    const std::shared_ptr<zorvel_gen::LoginRouter> core_;
};
