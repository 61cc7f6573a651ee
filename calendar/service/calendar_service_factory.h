// The calendar kit's service factory ("calendar"). Once per process it
// puts the calendar module into slot 12 of the root pool, adds it to the
// push-driven auto sync, registers the "calendar" sync entities, passes the
// three calendar notices on to the platform and lets the module hear every
// invitation answer. For every account that loads it makes the account's
// calendar service (slot 5 of the user's pool), with the one background
// thread "CalendarServiceBG" that all accounts share, and registers it as
// the account's sync worker of type 2; an unloading account's worker is
// unregistered, and a reset clears the service's sync marks.
//
// Threads: the registry calls it where the SDK and the accounts are set up;
// the shared thread is made under a lock.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "calendar/service/calendar_persistent_service.h"
#include "src/skeleton/registry/service_factory.h"

namespace zorvel_gen {
class PlatformThread;
}

namespace wan {

class CalendarServiceFactory final : public ServiceFactory {
public:
    static constexpr const char* kName = "calendar";
    static constexpr const char* kThreadName = "CalendarServiceBG";
    static constexpr const char* kShouldSync = "calendarShouldSync";
    static constexpr const char* kSendSuccess = "calendarSendSuccess";
    static constexpr const char* kSendFailure = "calendarSendFailure";

    std::string GetName() override { return kName; }
    PersistentService* GetPersistentService() override { return &persistentService_; }
    void LoadAccountIndependentService(SDKRoot* root) override;
    void CreateService(const std::shared_ptr<User>& user) override;
    void ReleaseService(User& user) override;
    void ResetService(const std::shared_ptr<User>& user) override;

    // The shared background thread, made on first use.
    std::shared_ptr<zorvel_gen::PlatformThread> backgroundThread();

private:
    CalendarPersistentService persistentService_;
    std::mutex mutex_;
    std::shared_ptr<zorvel_gen::PlatformThread> background_;
};

}  // namespace wan
