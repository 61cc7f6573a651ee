// The business layer's core: the real kits, entrance, bridge and mail
// services of this process.
#pragma once

#include <functional>

#include <memory>

#include "Biz/Layer/biz_layer.h"
#include "Biz/Robot/wan_robot_imp.h"

class WANSDKEntrance;
namespace zorvel::platform {
class LinuxNetworkReachability;
}
namespace zorvel_gen {
class Logger;
}
namespace wan {
struct StartupSettings;
}

namespace biz {

class RealCore final : public BizLayer::Core {
public:
    RealCore(const wan::StartupSettings& settings, std::shared_ptr<zorvel_gen::Logger> logger);

    void installKits() override;
    void createEntrance() override;
    void injectLoggerAndRobot() override;
    void switchEnvironment(int environment) override;
    void initialize(const QString& name, const QString& key, const QString& version) override;
    void setAuthInfo(const QString& name, const QString& secret) override;
    void loadClassMap() override;
    void setSyncConfig(const BizLayer::SyncConfig& config) override;
    void configure(const QString& feedbackSubject, const QString& crashSubject, bool calendarHelper) override;
    void setCrawlPolicy(const BizLayer::CrawlPolicy& policy) override;
    void setupUserData(std::function<void()> done) override;
    void crawlOnFolderSync(bool on) override;
    // Sends the crash reports new since the last one sent, through the
    // check the shell gives.
    void checkForNewCrashes() override {
        if (crashCheck_) crashCheck_();
    }
    void setCrashCheck(std::function<void()> check) { crashCheck_ = std::move(check); }

    const std::shared_ptr<WANSDKEntrance>& entrance() const { return entrance_; }
    // Whether the network can be reached, as the reachability service the
    // core was given last reported it (true before there is one).
    bool networkReachable() const;
    // The feedback recipient of the settings file's "application" member
    // ("feedbackAddress", "feedbackName"; the name defaults to the address's
    // local part).
    void setFeedbackRecipient(const QString& address, const QString& name);
    // The settings file's "robot" member ("webhook", "accessToken",
    // "mentions"); incomplete or unsafe ones keep the core's log robot.
    void setRobotSettings(const WANRobotImp::Settings& settings) { robotSettings_ = settings; }

private:
    std::function<void()> crashCheck_;
    const wan::StartupSettings& settings_;
    std::shared_ptr<zorvel_gen::Logger> logger_;
    std::shared_ptr<WANSDKEntrance> entrance_;
    QObject receiver_;
    QString feedbackAddress_;
    QString feedbackName_;
    WANRobotImp::Settings robotSettings_;
    std::shared_ptr<zorvel::platform::LinuxNetworkReachability> reachability_;
};

}  // namespace biz
