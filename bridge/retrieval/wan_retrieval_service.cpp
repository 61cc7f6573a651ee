/*
 * Converts the receiving and sending account records between their Qt form and the core's structs,
 * and renders them as text. A record starts from the factory's arguments or from a core struct by
 * way of fromCore, passes through the same constructor, and leaves by toCore or description. The
 * password crosses the border unchanged in both directions; only description masks it. The two
 * classes run in parallel, the sending one adding sendType, so a new field has to be threaded
 * through the constructor, fromCore, toCore and description.
 */
#include "bridge/retrieval/wan_retrieval_service.h"

#include "bridge/foundation/border.h"

// The service's forwarders are generated (wan_retrieval_service_ops.cpp, from
// wan_retrieval_service.proxy.json); here are the account records it takes.

namespace {

// What a description shows in place of a password.
constexpr char kPasswordMask[] = "******";

// The text identifies one object in memory, not its contents: two equal records at different
// addresses give different texts, and a copy does not keep its source's text.
QString addressText(const void* object) { return QString::asprintf("%p", object); }

}  // namespace

// Four neighbouring parameters are all QString, so the compiler does not notice swapped arguments:
// the order is address, password, server, user name.
WANReceiverAccountInfo::WANReceiverAccountInfo(QString accountEmail, QString password, QString server,
                                               QString userName, qint32 serverPort, qint64 transMethod)
    : accountEmail_(std::move(accountEmail)),
      password_(std::move(password)),
      server_(std::move(server)),
      userName_(std::move(userName)),
      serverPort_(serverPort),
      transMethod_(transMethod) {}

WANReceiverAccountInfo WANReceiverAccountInfo::ReceiverAccountInfoWithAccountEmail(
    const QString& accountEmail, const QString& password, const QString& server, const QString& userName,
    qint32 serverPort, qint64 transMethod) {
    // The const references are copied into the constructor's by-value parameters and moved on from
    // there, so the caller's strings stay as they were.
    return WANReceiverAccountInfo(accountEmail, password, server, userName, serverPort, transMethod);
}

WANReceiverAccountInfo WANReceiverAccountInfo::fromCore(const zorvel_gen::ReceiverAccountInfo& info) {
    return WANReceiverAccountInfo(bridge::toQString(info.accountEmail), bridge::toQString(info.password),
                                  bridge::toQString(info.server), bridge::toQString(info.userName), info.serverPort,
                                  info.transMethod);
}

zorvel_gen::ReceiverAccountInfo WANReceiverAccountInfo::toCore() const {
    zorvel_gen::ReceiverAccountInfo info;
    info.accountEmail = bridge::toStd(accountEmail_);
    info.password = bridge::toStd(password_);
    info.server = bridge::toStd(server_);
    info.userName = bridge::toStd(userName_);
    info.serverPort = serverPort_;
    // Qt holds 64 bits here and the core takes 32: a value of 2 passes unchanged, but one outside
    // the int32_t range does not survive the trip.
    info.transMethod = static_cast<int32_t>(transMethod_);
    return info;
}

QString WANReceiverAccountInfo::description() const {
    // The five-text arg fills %1 to %5 in one call, then each further arg fills the lowest marker
    // left, serverPort at %6 and transMethod at %7. The calls must keep the order of the markers.
    return QStringLiteral(
               "<WANReceiverAccountInfo %1 accountEmail:%2 password:%3 server:%4 userName:%5 serverPort:%6 "
               "transMethod:%7>")
        .arg(addressText(this), accountEmail_, QLatin1String(kPasswordMask), server_, userName_)
        .arg(serverPort_)
        .arg(transMethod_);
}

WANSenderAccountInfo::WANSenderAccountInfo(QString accountEmail, QString password, QString server, QString userName,
                                           qint32 serverPort, qint64 transMethod, qint64 sendType)
    : accountEmail_(std::move(accountEmail)),
      password_(std::move(password)),
      server_(std::move(server)),
      userName_(std::move(userName)),
      serverPort_(serverPort),
      transMethod_(transMethod),
      sendType_(sendType) {}

WANSenderAccountInfo WANSenderAccountInfo::SenderAccountInfoWithAccountEmail(
    const QString& accountEmail, const QString& password, const QString& server, const QString& userName,
    qint32 serverPort, qint64 transMethod, qint64 sendType) {
    return WANSenderAccountInfo(accountEmail, password, server, userName, serverPort, transMethod, sendType);
}

WANSenderAccountInfo WANSenderAccountInfo::fromCore(const zorvel_gen::SenderAccountInfo& info) {
    return WANSenderAccountInfo(bridge::toQString(info.accountEmail), bridge::toQString(info.password),
                                bridge::toQString(info.server), bridge::toQString(info.userName), info.serverPort,
                                info.transMethod, info.sendType);
}

zorvel_gen::SenderAccountInfo WANSenderAccountInfo::toCore() const {
    zorvel_gen::SenderAccountInfo info;
    info.accountEmail = bridge::toStd(accountEmail_);
    info.password = bridge::toStd(password_);
    info.server = bridge::toStd(server_);
    info.userName = bridge::toStd(userName_);
    info.serverPort = serverPort_;
    info.transMethod = static_cast<int32_t>(transMethod_);
    // Narrowed like transMethod, so sendType too has to fit 32 bits to come back equal through
    // fromCore.
    info.sendType = static_cast<int32_t>(sendType_);
    return info;
}

QString WANSenderAccountInfo::description() const {
    // One marker more than the receiving record's text, so the chain needs a fourth arg call, for
    // sendType at %8.
    return QStringLiteral(
               "<WANSenderAccountInfo %1 accountEmail:%2 password:%3 server:%4 userName:%5 serverPort:%6 "
               "transMethod:%7 sendType:%8>")
        .arg(addressText(this), accountEmail_, QLatin1String(kPasswordMask), server_, userName_)
        .arg(serverPort_)
        .arg(transMethod_)
        .arg(sendType_);
}

QString WANRetrievalErrorCode::description() const {
    return QStringLiteral("<WANRetrievalErrorCode %1>").arg(addressText(this));
}

