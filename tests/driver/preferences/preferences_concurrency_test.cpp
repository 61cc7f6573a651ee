// The auto-save tick against a table let go of on another thread: stopping
// the timer does not stop a tick already on its way, which must then save
// what it holds or nothing, never a freed table.
#include "driver/preferences/preferences.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <latch>
#include <memory>
#include <mutex>
#include <thread>

#include "ZorvelSDK-Depends/common/util_entrance/global_native_imp_holder.h"
#include "ZorvelSDK-Depends/json11/json11.h"
#include "tests/support/temp_dir.h"

namespace {

// Hands the test the tick of the one timer made, to run when it chooses.
class HeldTimer final : public zorvel_gen::PlatformTimer {
public:
    int32_t CreateTimer(double, bool, const std::function<void()>& callback) override {
        std::lock_guard<std::mutex> lock(mutex_);
        tick_ = callback;
        return ++last_;
    }
    void InvalidateTimer(int32_t) override {}
    std::function<void()> tick() {
        std::lock_guard<std::mutex> lock(mutex_);
        return tick_;
    }

private:
    std::mutex mutex_;
    std::function<void()> tick_;
    int32_t last_ = 0;
};

TEST(PreferencesAutoSave, ATickRunningWhileTheTableIsLetGoOfOnAnotherThreadSavesAWholeFileOrNothing) {
    const auto& holder = zorvel::GlobalNativeImpHolder::sharedInstance();
    const std::shared_ptr<zorvel_gen::PlatformTimer> saved = holder->timer;
    auto timer = std::make_shared<HeldTimer>();
    holder->timer = timer;
    quenrak::test::TempDir dir;
    const std::string file = dir.file(wan::Preferences::kFileName);

    // The test's thread is "main", where a tick saves at once.
    for (int round = 0; round < 200; ++round) {
        auto prefs = std::make_shared<wan::Preferences>(true);
        prefs->Load(dir.path());
        prefs->SetValue(round, "n");
        const auto tick = timer->tick();
        ASSERT_TRUE(tick);
        std::latch both(2);
        std::thread other([&] {
            both.arrive_and_wait();
            prefs.reset();
        });
        both.arrive_and_wait();
        tick();
        other.join();
        if (std::filesystem::exists(file)) {
            std::string error;
            std::ifstream in(file);
            const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            EXPECT_TRUE(json11::Json::parse(text, error).is_object()) << text;
        }
    }
    holder->timer = saved;
}

}  // namespace
