// The class-name registry is read on "main" while bridge classes register
// themselves on first use from other threads.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "acd/values/iacd_kv.h"
#include "bridge/foundation/class_registry.h"
#include "tests/bridge/qt_test_app.h"

namespace {

class Named final : public acd::IACDKV {
public:
    explicit Named(std::string name) : name_(std::move(name)) {}
    acd::ACDVariant valueForKey(const std::string&) const override { return {}; }
    std::string className() const override { return name_; }

private:
    std::string name_;
};

TEST(BridgeClassRegistry, RegistersAndConvertsFromManyThreadsAtOnce) {
    quenrak::test::qtApp();
    constexpr int kClasses = 8;
    std::atomic<int> converted{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kClasses; ++t) {
        threads.emplace_back([t, &converted] {
            const std::string name = "RegistryClass" + std::to_string(t);
            ACDVariantUiConvertor::registerClassWithName(name, [t](const std::shared_ptr<acd::IACDKV>&) { return QVariant(t); });
            for (int i = 0; i < 200; ++i) {
                // Reads its own class and a neighbour's, registered or not yet.
                const std::string other = "RegistryClass" + std::to_string((t + 1) % kClasses);
                const QVariant mine = ACDVariantUiConvertor::toUi(acd::ACDVariant(std::shared_ptr<acd::IACDKV>(std::make_shared<Named>(name))));
                (void)ACDVariantUiConvertor::toUi(acd::ACDVariant(std::shared_ptr<acd::IACDKV>(std::make_shared<Named>(other))));
                if (mine.toInt() == t) ++converted;
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(converted.load(), kClasses * 200);
    for (int t = 0; t < kClasses; ++t) EXPECT_TRUE(ACDVariantUiConvertor::isRegistered("RegistryClass" + std::to_string(t)));
    EXPECT_FALSE(ACDVariantUiConvertor::isRegistered("NeverRegistered"));
}

}  // namespace
