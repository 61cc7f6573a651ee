#include "Biz/App/real_core.h"

#include "Biz/App/kits.h"
#include "ZorvelSDK-Depends/common/util/singleton.h"
#include "bridge/account/wan_account_module.h"
#include "bridge/calendar/calendar_class_map.h"
#include "bridge/contact/contact_rows.h"
#include "bridge/contact/wan_address_book.h"
#include "bridge/contact/wan_contact_service.h"
#include "driver/zorvel_gen/network_reachability.h"
#include "platform/linux/linux_network_reachability.h"
#include "bridge/foundation/acd_loader.h"
#include "bridge/mail/mail_class_map.h"
#include "bridge/mail/wan_mail_global_service.h"
#include "bridge/mail/wan_mail_service.h"
#include "bridge/sdk/wan_open_sdk.h"
#include "bridge/sdk/wan_sdk_entrance.h"
#include "assistant/feedback/feedback.h"
#include "assistant/system/system_module.h"
#include "bridge/start.h"
#include "src/mail/service/sdk_config_data.h"
#include "src/skeleton/sdk/startup_settings.h"

namespace biz {

RealCore::RealCore(const wan::StartupSettings& settings, std::shared_ptr<zorvel_gen::Logger> logger)
    : settings_(settings), logger_(std::move(logger)) {}

void RealCore::installKits() {
    // The network tools come first, before the SDK entrance injects its
    // services. Until a reachability service is there the core counts the
    // network as always reachable: parked tasks wait for their back-off, and
    // the drive's search never falls back to its table while offline.
    if (!reachability_) {
        reachability_ = zorvel::platform::LinuxNetworkReachability::create();
        zorvel_gen::NetworkTools::injectNetworkMsg(reachability_);
        reachability_->startMonitoring();
    }
    biz::installKits();
    wan::SystemModule::SetVersionCheckAccessToken(settings_.versionCheckAccessToken);
    bridge::Start();
    WANOpenSDK::GetSDK()->Load();
}

void RealCore::createEntrance() { entrance_ = WANSDKEntrance::CreateEntrance(); }

void RealCore::injectLoggerAndRobot() {
    WANSDKEntrance::injectLogger(logger_);
    if (auto robot = WANRobotImp::make(robotSettings_)) WANSDKEntrance::injectRobot(robot);
}

bool RealCore::networkReachable() const { return !reachability_ || reachability_->isReachable(); }

void RealCore::switchEnvironment(int environment) {
    // Environment 0 of the start is the settings file's current one.
    settings_.rpc.Apply();
    WANSDKEntrance::SwitchEnvironment(environment == 0 ? settings_.rpc.environment : environment, false);
}

void RealCore::initialize(const QString& name, const QString& key, const QString& version) {
    if (entrance_) entrance_->initializeWithAppName(name, key, version);
}

void RealCore::setAuthInfo(const QString& name, const QString& secret) {
    if (entrance_) entrance_->SetAuthInfo(name, secret);
}

void RealCore::loadClassMap() {
    // One class map, filled by each bridge for its own rows (accounts and
    // folders, mail, calendar, contacts), so that no bridge includes every
    // other's records; all of them are called here, at the map's moment.
    WANACDLoader::loadClassMap();
    bridge::mail::loadMailClassMap();
    bridge::calendar::loadCalendarClassMap();
    bridge::contact_rows::loadContactClassMap();
    // Linux desktops share no address book: the book answers empty.
    WANContactService::setAddressBook(std::make_shared<WANAddressBookImp>());
}

void RealCore::setSyncConfig(const BizLayer::SyncConfig& config) {
    if (auto global = WANMailService::GetGlobalService()) {
        global->setSyncConfig(WANBizConfig{config.syncCancelOnUnreachable, config.syncRetry,
                                           config.loadDetailCancelOnUnreachable, config.loadDetailRetry,
                                           config.sendCancelOnUnreachable, config.sendRetry});
    }
}

void RealCore::setFeedbackRecipient(const QString& address, const QString& name) {
    feedbackAddress_ = address;
    feedbackName_ = name.isEmpty() ? address.section(u'@', 0, 0) : name;
}

void RealCore::configure(const QString& feedbackSubject, const QString& crashSubject, bool calendarHelper) {
    auto config = zorvel::Singleton<wan::SDKConfigData>::sharedInstance();
    config->setFeedbackMailSubject(feedbackSubject.toStdString());
    config->setCrashReportMailSubject(crashSubject.toStdString());
    config->setFeedbackMailAddress(feedbackAddress_.toStdString());
    config->setFeedbackMailName(feedbackName_.toStdString());
    config->setCrashReportMailAddress(feedbackAddress_.toStdString());
    config->setCrashReportMailName(feedbackName_.toStdString());
    // The feedback service addresses its mails from the same settings.
    wan::Feedback::SetRecipients(
        {feedbackAddress_.toStdString(), feedbackName_.toStdString(), feedbackSubject.toStdString()},
        {feedbackAddress_.toStdString(), feedbackName_.toStdString(), crashSubject.toStdString()});
    config->setCalendarHelper(calendarHelper);
}

void RealCore::setCrawlPolicy(const BizLayer::CrawlPolicy& p) {
    if (auto global = WANMailService::GetGlobalService()) {
        global->setCrawlPolicy(WANMailCrawlPolicy{p.onlyWifi, p.crawlBody, p.crawlResource, p.limitCount,
                                                  p.mailTimeLimit, p.itemTimeMax, p.itemTimeMin, p.itemCountMax,
                                                  p.itemCountMin, p.sleepInterval});
    }
}

void RealCore::setupUserData(std::function<void()> done) {
    auto accounts = entrance_ ? entrance_->accountModule() : nullptr;
    if (!accounts) {
        done();
        return;
    }
    accounts->SetupUserData(&receiver_, [done](qint64, const QString&, const QString&) { done(); });
}

void RealCore::crawlOnFolderSync(bool on) { zorvel::Singleton<wan::SDKConfigData>::sharedInstance()->setCrawlOnFolderSync(on); }

}  // namespace biz
