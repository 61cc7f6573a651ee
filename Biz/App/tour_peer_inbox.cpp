/*
 * Fetches a listing of the peer's mails with one signed GET and counts the entries that match a
 * subject and, if given, an attachment name. The address and signing configuration come from the
 * signed-in account, while the access token is the peer's. Early failures and the network reply
 * both go through `finish`, so the caller is answered from the receiver's event loop.
 */
#include "Biz/App/tour_peer_inbox.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QUrl>
#include <QUrlQuery>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>

#include "driver/rpc/oauth_request_signer.h"
#include "driver/rpc/rpc_client_factory.h"
#include "driver/rpc/rpc_config.h"

namespace biz {

namespace {

// The parameters of one listing, as the signer sees a request.
class PeerListingParams final : public wan::ISignable {
public:
    std::string getService() override { return "api"; }
    std::unordered_map<std::string, std::string> getParams() override { return params; }
    void setParam(const std::string& key, const std::string& value) override { params[key] = value; }
    bool removeParam(const std::string& key) override { return params.erase(key) > 0; }
    std::unordered_map<std::string, std::string> params;
};

}  // namespace

// An unset variable gives an empty string, which `askPeerInbox` answers with an error.
QString tourPeerToken() { return qEnvironmentVariable("QUENRAK_TOUR_PEER_TOKEN"); }

void askPeerInbox(const QString& signedInAccount, const QString& peerToken, QObject* receiver,
                  std::function<void(const PeerInboxAnswer&)> done) {
    // Queued, so `done` does not run inside `askPeerInbox` even on an early failure; Qt drops the
    // call if the receiver is destroyed first.
    auto finish = [receiver, done](PeerInboxAnswer answer) {
        QMetaObject::invokeMethod(receiver, [done, answer] { done(answer); }, Qt::QueuedConnection);
    };
    auto config = wan::RPCClientFactory::sharedInstance()->GetConfig(signedInAccount.toStdString());
    const std::string base = config ? config->getUrl("api") : std::string();
    if (base.empty() || peerToken.isEmpty()) {
        finish({std::nullopt, QStringLiteral("no api address or no token")});
        return;
    }
    auto request = std::make_shared<PeerListingParams>();
    request->params["accessToken"] = peerToken.toStdString();
    // No later page is requested, so a count covers only what this one returns.
    request->params["data"] = R"({"offset":0,"length":200})";
    wan::OAuthRequestSigner(config).sign(request);
    // The presence of `sign` is the only test that signing worked.
    if (request->params.find("sign") == request->params.end()) {
        finish({std::nullopt, QStringLiteral("the listing could not be signed")});
        return;
    }
    // Sorted, so that the address reads the same on every run.
    const std::map<std::string, std::string> sorted(request->params.begin(), request->params.end());
    QUrlQuery query;
    for (const auto& [key, value] : sorted) {
        // Encoded beforehand because QUrlQuery leaves a plus sign alone, which a server may read
        // as a space: `a+b` goes out as `a%2Bb`.
        query.addQueryItem(QString::fromStdString(key),
                           QString::fromLatin1(QUrl::toPercentEncoding(QString::fromStdString(value))));
    }
    QString address = QString::fromStdString(base);
    if (!address.endsWith(u'/')) address += u'/';
    QUrl url(address + QStringLiteral("v1/items/search"));
    url.setQuery(query.query(QUrl::FullyEncoded), QUrl::StrictMode);

    // As the receiver's child, the manager and its pending reply go with it, so the handler below
    // cannot run for a dead receiver.
    auto* network = new QNetworkAccessManager(receiver);
    QNetworkReply* reply = network->get(QNetworkRequest(url));
    QObject::connect(reply, &QNetworkReply::finished, network, [network, reply, finish] {
        PeerInboxAnswer answer;
        const QJsonObject body = QJsonDocument::fromJson(reply->readAll()).object();
        // Network errors win over the body. A body that is not JSON becomes an empty object, whose
        // code reads as 0 and ends as refused.
        if (reply->error() != QNetworkReply::NoError) {
            answer.error = reply->errorString();
        } else if (body.value(QStringLiteral("resultCode")).toInt() != 200) {
            answer.error = QStringLiteral("refused: ") + body.value(QStringLiteral("resultMsg")).toString();
        } else {
            // A missing `data` or `mailList` gives an empty array, not an error.
            answer.mails = body.value(QStringLiteral("data")).toObject().value(QStringLiteral("mailList")).toArray();
        }
        reply->deleteLater();
        network->deleteLater();
        finish(answer);
    });
}

// Names and subjects must match exactly, including case. With two mails titled `Hi`, one carrying
// `a.pdf`, asking for `a.pdf` gives 1 and an empty attachment gives 2.
int countPeerMails(const QJsonArray& mails, const QString& subject, const QString& attachment) {
    int count = 0;
    for (const QJsonValue& value : mails) {
        const QJsonObject mail = value.toObject();
        if (mail.value(QStringLiteral("subject")).toString() != subject) continue;
        if (!attachment.isEmpty()) {
            bool carries = false;
            for (const QJsonValue& file : mail.value(QStringLiteral("attachList")).toArray()) {
                if (file.toObject().value(QStringLiteral("name")).toString() == attachment) carries = true;
            }
            if (!carries) continue;
        }
        ++count;
    }
    return count;
}

}  // namespace biz
