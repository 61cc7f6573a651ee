#include "bridge/retrieval/wan_login_router.h"

#include "bridge/foundation/border.h"

// The router's forwarders are generated (wan_login_router_ops.cpp, from
// wan_login_router.proxy.json); here are the records it crosses.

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

QString WANDomainType::description() const {
    return QStringLiteral("<WANDomainType %1>").arg(QString::asprintf("%p", static_cast<const void*>(this)));
}

QString WANDomainOperatorType::description() const {
    return QStringLiteral("<WANDomainOperatorType %1>").arg(QString::asprintf("%p", static_cast<const void*>(this)));
}

QString WANStdProtocolErrorCode::description() const {
    return QStringLiteral("<WANStdProtocolErrorCode %1>").arg(QString::asprintf("%p", static_cast<const void*>(this)));
}
