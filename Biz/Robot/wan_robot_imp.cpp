/*
 * Turns an alarm into a JSON chat message and posts it without waiting for the outcome. `make`
 * does the checking and puts the token into the endpoint, so `alarm` needs neither step. The
 * payload is built on the caller's thread, the request sent on the network manager's.
 */
#include "Biz/Robot/wan_robot_imp.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrlQuery>

namespace biz {

namespace {

bool isLoopbackHost(const QString& host) {
    if (host == QLatin1String("localhost")) return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

}  // namespace

std::shared_ptr<WANRobotImp> WANRobotImp::make(const Settings& settings) {
    // The mention list may be empty: the alarm then mentions nobody.
    if (settings.webhook.isEmpty() || settings.accessToken.isEmpty()) return nullptr;
    QUrl url(settings.webhook, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()) return nullptr;
    const bool safe = url.scheme() == QLatin1String("https") ||
                      (url.scheme() == QLatin1String("http") && isLoopbackHost(url.host()));
    if (!safe) return nullptr;
    QUrlQuery query(url);
    // A token already in the webhook gives way to the one from the settings: ?access_token=a&x=1
    // with token b becomes ?x=1&access_token=b.
    query.removeAllQueryItems(QStringLiteral("access_token"));
    query.addQueryItem(QStringLiteral("access_token"), settings.accessToken);
    url.setQuery(query);
    return std::shared_ptr<WANRobotImp>(new WANRobotImp(settings, url));
}

WANRobotImp::WANRobotImp(Settings settings, QUrl endpoint)
    : settings_(std::move(settings)), endpoint_(std::move(endpoint)), network_(new QNetworkAccessManager) {
    if (QCoreApplication::instance()) network_->moveToThread(QCoreApplication::instance()->thread());
}

// The last owner may let go on another thread, so the manager is deleted by its own thread's event
// loop.
WANRobotImp::~WANRobotImp() { network_->deleteLater(); }

QString WANRobotImp::alarmText(const std::string& module, const std::string& monitorPoint, int32_t errCode,
                               const std::string& errMsg, const std::string& arg) {
    // `arg` fills the first literal only, so a %1 inside an alarm's own text stays as it is.
    return QStringLiteral("[%1]").arg(QStringLiteral("业务报警")) + QString::fromStdString(module) +
           QStringLiteral(", MointerPoint: ") + QString::fromStdString(monitorPoint) + QStringLiteral(", errCode: ") +
           QString::number(errCode) + QStringLiteral(", errMsg: ") + QString::fromStdString(errMsg) +
           QStringLiteral(", arg: ") + QString::fromStdString(arg);
}

QByteArray WANRobotImp::body(const QString& text) const {
    const QJsonObject message{
        {QStringLiteral("msgtype"), QStringLiteral("text")},
        {QStringLiteral("text"), QJsonObject{{QStringLiteral("content"), text}}},
        {QStringLiteral("at"), QJsonObject{{QStringLiteral("atMobiles"), QJsonArray::fromStringList(settings_.mentions)},
                                           {QStringLiteral("isAtAll"), QStringLiteral("false")}}},
    };
    return QJsonDocument(message).toJson(QJsonDocument::Compact);
}

void WANRobotImp::alarm(const std::string& module, const std::string& monitorPoint, int32_t errCode,
                        const std::string& errMsg, const std::string& arg) {
    const QByteArray payload = body(alarmText(module, monitorPoint, errCode, errMsg, arg));
    QNetworkRequest request(endpoint_);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    request.setRawHeader("charset", "utf-8");
    QNetworkAccessManager* network = network_;
    // Runs at once on the manager's thread and is queued from any other. The lambda holds copies
    // and not `this`, so a queued alarm doesn't need the robot to be alive.
    QMetaObject::invokeMethod(network, [network, request, payload] {
        QNetworkReply* reply = network->post(request, payload);
        // Frees the reply after success and failure alike.
        QObject::connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
    });
}

}  // namespace biz
