// The core's business alarms, as a text message to the operators' chat
// robot: POST <webhook>?access_token=<token> with
//   {"msgtype":"text","text":{"content":...},"at":{"atMobiles":[...],"isAtAll":"false"}}
// and nothing read from the answer. It runs only when the settings give a
// webhook (HTTPS, or HTTP on a loopback host) and an access token (the
// mention list may be empty, "atMobiles" then []); otherwise `make` answers
// null and the core keeps its own log robot. The token is never logged.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <memory>

#include "driver/zorvel_gen/robot.h"

class QNetworkAccessManager;

namespace biz {

class WANRobotImp final : public zorvel_gen::Robot {
public:
    struct Settings {
        QString webhook;
        QString accessToken;
        QStringList mentions;
    };
    // Null unless `settings` are complete and the webhook is safe to post to.
    static std::shared_ptr<WANRobotImp> make(const Settings& settings);
    ~WANRobotImp() override;

    void alarm(const std::string& module, const std::string& monitorPoint, int32_t errCode, const std::string& errMsg,
               const std::string& arg) override;

    static QString alarmText(const std::string& module, const std::string& monitorPoint, int32_t errCode,
                             const std::string& errMsg, const std::string& arg);
    QByteArray body(const QString& text) const;

private:
    explicit WANRobotImp(Settings settings, QUrl endpoint);
    Settings settings_;
    QUrl endpoint_;
    // Lives on the GUI thread; alarms from other threads are posted there.
    QNetworkAccessManager* network_ = nullptr;
};

}  // namespace biz
