#include "bridge/retrieval/wan_retrieval_service.h"

#include "bridge/foundation/border.h"
#include "bridge/foundation/guard.h"
#include "bridge/foundation/proxy_cache.h"

namespace {

// What a description shows in place of a password.
constexpr char kPasswordMask[] = "******";

bridge::ProxyCache<WANRetrievalService, zorvel_gen::RetrievalService>& retrievalServiceProxies() {
    static auto* const instance = new bridge::ProxyCache<WANRetrievalService, zorvel_gen::RetrievalService>;
    return *instance;
}

QString addressText(const void* object) { return QString::asprintf("%p", object); }

// Starts one request: `call(callback)` hands the one-shot closure to the
// core; a throw answers through it.
template <class Call>
std::shared_ptr<WANICancel> runRetrieval(const char* operation, QObject* receiver, bridge::StatusBlock done,
                                         Call&& call) {
    auto closure = bridge::statusClosure(receiver, std::move(done));
    std::shared_ptr<zorvel_gen::ICancel> handle;
    bridge::guardedAsync(
        operation, [&] { handle = call(closure); },
        [&](const WANError& error) { bridge::failWith(closure, error); });
    return WANICancel::fromCore(handle);
}

}  // namespace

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
    info.transMethod = static_cast<int32_t>(transMethod_);
    return info;
}

QString WANReceiverAccountInfo::description() const {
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
    info.sendType = static_cast<int32_t>(sendType_);
    return info;
}

QString WANSenderAccountInfo::description() const {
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

void WANRetrievalService::Install() {
    bridge::guardedVoid("Install", [] { zorvel_gen::RetrievalService::Install(); });
}

std::shared_ptr<WANRetrievalService> WANRetrievalService::GetService(const QString& email) {
    return fromCore(bridge::guarded(
        "GetService", [&] { return zorvel_gen::RetrievalService::GetService(bridge::toStd(email)); }));
}

std::shared_ptr<WANRetrievalService> WANRetrievalService::fromCore(
    const std::shared_ptr<zorvel_gen::RetrievalService>& core) {
    return retrievalServiceProxies().get(core, [](const std::shared_ptr<zorvel_gen::RetrievalService>& c) {
        return std::make_shared<WANRetrievalService>(c);
    });
}

std::shared_ptr<WANICancel> WANRetrievalService::AddUserWithName(const QString& name, const QString& email,
                                                                 const QString& password, QObject* receiver,
                                                                 StatusBlock done) {
    return runRetrieval("AddUserWithName", receiver, std::move(done), [&](const auto& callback) {
        return core_->AddUserWithName(bridge::toStd(name), bridge::toStd(email), bridge::toStd(password), callback);
    });
}

std::shared_ptr<WANICancel> WANRetrievalService::AddUserWithReceiveInfo(const WANReceiverAccountInfo& receiveInfo,
                                                                        const WANSenderAccountInfo& sendInfo,
                                                                        QObject* receiver, StatusBlock done) {
    return runRetrieval("AddUserWithReceiveInfo", receiver, std::move(done), [&](const auto& callback) {
        return core_->AddUserWithReceiveInfo(receiveInfo.toCore(), sendInfo.toCore(), callback);
    });
}

std::shared_ptr<WANICancel> WANRetrievalService::UpdateUser(const QString& email,
                                                            const WANReceiverAccountInfo& receiveInfo,
                                                            const WANSenderAccountInfo& sendInfo, QObject* receiver,
                                                            StatusBlock done) {
    return runRetrieval("UpdateUser", receiver, std::move(done), [&](const auto& callback) {
        return core_->UpdateUser(bridge::toStd(email), receiveInfo.toCore(), sendInfo.toCore(), callback);
    });
}

std::shared_ptr<WANICancel> WANRetrievalService::UpdateUserPassword(const WANUser& user, const QString& password,
                                                                    QObject* receiver, StatusBlock done) {
    return runRetrieval("UpdateUserPassword", receiver, std::move(done), [&](const auto& callback) {
        return core_->UpdateUserPassword(user.toCore(), bridge::toStd(password), callback);
    });
}

std::shared_ptr<WANICancel> WANRetrievalService::UpdateUserPasswordByEmail(const QString& email,
                                                                           const QString& password, QObject* receiver,
                                                                           StatusBlock done) {
    return runRetrieval("UpdateUserPasswordByEmail", receiver, std::move(done), [&](const auto& callback) {
        return core_->UpdateUserPasswordByEmail(bridge::toStd(email), bridge::toStd(password), callback);
    });
}

std::shared_ptr<WANICancel> WANRetrievalService::RemoveUser(const QString& email, QObject* receiver,
                                                            StatusBlock done) {
    return runRetrieval("RemoveUser", receiver, std::move(done),
                        [&](const auto& callback) { return core_->RemoveUser(bridge::toStd(email), callback); });
}

std::shared_ptr<WANICancel> WANRetrievalService::RefreshUsers(QObject* receiver, StatusBlock done) {
    return runRetrieval("RefreshUsers", receiver, std::move(done),
                        [&](const auto& callback) { return core_->RefreshUsers(callback); });
}

WANReceiverAccountInfo WANRetrievalService::GetImapDetailForUser(const WANUser& user) {
    return bridge::guarded("GetImapDetailForUser", [&] {
        return WANReceiverAccountInfo::fromCore(core_->GetImapDetailForUser(user.toCore()));
    });
}

WANSenderAccountInfo WANRetrievalService::GetSmtpDetailForUser(const WANUser& user) {
    return bridge::guarded("GetSmtpDetailForUser", [&] {
        return WANSenderAccountInfo::fromCore(core_->GetSmtpDetailForUser(user.toCore()));
    });
}

qint64 WANRetrievalService::GetRetrievalStatus(const WANUser& user) {
    return bridge::guarded("GetRetrievalStatus", [&] { return qint64(core_->GetRetrievalStatus(user.toCore())); });
}
