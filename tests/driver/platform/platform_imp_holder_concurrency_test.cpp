// The holders of the injected platform services, read from several threads
// while another injects and clears them, as happens when the SDK unloads
// while work of the network and database threads is still finishing.
#include "driver/platform/platform_imp_holder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ZorvelSDK-Depends/common/util_entrance/global_native_imp_holder.h"

namespace {

class CountingRobot final : public zorvel_gen::Robot {
public:
    void alarm(const std::string&, const std::string&, int32_t, const std::string&, const std::string&) override {
        ++alarms;
    }
    std::atomic<int> alarms{0};
};

class FixedZone final : public zorvel_gen::PlatformTimezoneProvider {
public:
    explicit FixedZone(std::string zone) : zone_(std::move(zone)) {}
    std::string CurrentSystemTimeZoneID() override { return zone_; }

private:
    const std::string zone_;
};

TEST(PlatformHolders, ServicesMayBeReadFromAnyThreadWhileTheyAreInjectedOrCleared) {
    auto holder = wan::PlatformImpHolder::sharedInstance();
    const wan::PlatformImpHolder saved = *holder;
    const auto& global = zorvel::GlobalNativeImpHolder::sharedInstance();
    const std::shared_ptr<zorvel_gen::PlatformTimezoneProvider> savedZone = global->timezone_provider;

    auto robot = std::make_shared<CountingRobot>();
    auto monitor = std::make_shared<wan::DummyAppMonitor>();
    auto zone = std::make_shared<FixedZone>("Europe/Zurich");
    std::atomic<bool> stop{false};
    std::atomic<int> reads{0};
    std::atomic<int> readersReading{0};

    // The readers call the monitor without checking it: in this test it is
    // only ever replaced, never cleared.
    holder->app_monitor = monitor;
    std::vector<std::thread> readers;
    for (int i = 0; i < 4; ++i) {
        readers.emplace_back([&] {
            bool counted = false;
            while (!stop.load()) {
                if (std::shared_ptr<zorvel_gen::Robot> found = holder->robot) {
                    found->alarm("APP", "Test", 1, "reader", "");
                }
                holder->app_monitor->count("APP", "Test", 1.0);
                // What a test fixture does to put the services back later.
                const wan::PlatformImpHolder copy = *holder;
                if (copy.robot) ++reads;
                const std::shared_ptr<zorvel_gen::PlatformTimezoneProvider> provider = global->timezone_provider;
                if (provider) {
                    EXPECT_FALSE(provider->CurrentSystemTimeZoneID().empty());
                }
                ++reads;
                if (!counted) {
                    counted = true;
                    ++readersReading;
                }
            }
        });
    }
    std::thread writer([&] {
        // The changes begin once every reader reads: on a loaded machine the
        // writer could otherwise end before a reader ran at all.
        while (readersReading.load() < 4) std::this_thread::yield();
        for (int round = 0; round < 2000; ++round) {
            holder->robot = robot;
            holder->app_monitor = std::make_shared<wan::DummyAppMonitor>();
            global->timezone_provider = zone;
            holder->robot = nullptr;
            holder->app_monitor = monitor;
            global->timezone_provider = savedZone;
        }
        stop = true;
    });
    writer.join();
    for (auto& reader : readers) reader.join();

    EXPECT_GT(reads.load(), 0);
    global->timezone_provider = savedZone;
    *holder = saved;
}

}  // namespace
