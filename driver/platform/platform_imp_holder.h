// The process-wide holder of the platform services the application injects
// into the core (threads, timers, files and the zone are held by the shared
// utilities framework instead).
//
// Fields are null until injected. They are written at start-up and cleared
// when the SDK unloads, while other threads may still be reading them: each
// field is an InjectedService, which any thread may read while another
// injects or clears it. Users take sharedInstance(), copy the field they
// need (the copy keeps the service alive) and call it.
#pragma once

#include <memory>

#include "ZorvelSDK-Depends/common/util_entrance/injected_service.h"

#include "driver/zorvel_gen/app_monitor.h"
#include "driver/zorvel_gen/key_chain.h"
#include "driver/zorvel_gen/platform_notification_observer.h"
#include "driver/zorvel_gen/robot.h"

namespace zorvel_gen {
class RpcClient;
class SecurityUtil;
class NetworkReachability;
class AddressBook;
}  // namespace zorvel_gen

namespace wan {

class PlatformImpHolder {
public:
    static std::shared_ptr<PlatformImpHolder> sharedInstance();

    zorvel::InjectedService<zorvel_gen::RpcClient> rpc_client;
    zorvel::InjectedService<zorvel_gen::RpcClient> push_client;
    zorvel::InjectedService<zorvel_gen::SecurityUtil> security_util;
    // Always the do-nothing monitor here: the desktop's analytics monitor
    // records into an analytics framework this platform does not have.
    zorvel::InjectedService<zorvel_gen::AppMonitor> app_monitor;
    zorvel::InjectedService<zorvel_gen::NetworkReachability> network_reachability;
    zorvel::InjectedService<zorvel_gen::PlatformNotificationObserver> notification_observer;
    zorvel::InjectedService<zorvel_gen::AddressBook> address_book;
    zorvel::InjectedService<zorvel_gen::KeyChain> key_chain;
    zorvel::InjectedService<zorvel_gen::Robot> robot;
};

// The app monitor installed when the application injects no analytics: every
// report returns at once and nothing is recorded.
class DummyAppMonitor : public zorvel_gen::AppMonitor {
public:
    void updateUserID(const std::string&) override {}
    void commitCost(const std::string&, const std::string&, double) override {}
    void beginCost(const std::string&, const std::string&) override {}
    void endCost(const std::string&, const std::string&) override {}
    void state(const std::string&, const std::string&, const std::unordered_map<std::string, std::string>&,
               const std::unordered_map<std::string, double>&) override {}
    void alarmFail(const std::string&, const std::string&, const std::string&, const std::string&) override {}
    void count(const std::string&, const std::string&, double) override {}
    void countWithArg(const std::string&, const std::string&, double, const std::string&) override {}
};

// Logs an alarm at error level and, when a robot is injected, raises it with
// the argument text "{account:" account ",fp:" fp "}".
void ReportAlarm(const std::string& account, const std::string& module, const std::string& point, int32_t code,
                 const std::string& message, const std::string& fp);

}  // namespace wan
