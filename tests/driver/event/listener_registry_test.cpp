/*
 * Checks who hears what when listeners are added, used up or removed around a delivery. Both the
 * ListenerRegistry, whose entries may be one-shot, and the event bus must deliver to the listeners
 * present when the call began, and leave later arrivals for the next one. The recording listeners
 * can run a hook from inside their own callback, which is how the tests change the registry in
 * mid-delivery.
 */
#include "driver/event/listener_registry.h"

#include <gtest/gtest.h>

#include <functional>

#include "driver/event/event_bus_imp.h"

namespace {

// Keeps each call as "code/msg/domain", so a success with empty texts reads "0//".
struct Recorder : zorvel_gen::BaseErrorCallback {
    explicit Recorder(std::function<void()> also = nullptr) : also(std::move(also)) {}
    void call(int64_t code, const std::string& msg, const std::string& domain) override {
        calls.push_back(std::to_string(code) + "/" + msg + "/" + domain);
        // The hook runs after the call is recorded and while the registry is still notifying, so a
        // lock held across callbacks would hang here.
        if (also) also();
    }
    std::vector<std::string> calls;
    std::function<void()> also;
};

TEST(ListenerRegistryTest, OneShotEntriesAreCalledOncePermanentOnesEveryTime) {
    wan::ListenerRegistry registry;
    auto once1 = std::make_shared<Recorder>();
    auto once2 = std::make_shared<Recorder>();
    auto always = std::make_shared<Recorder>();
    registry.AddListener("load", once1, true);
    registry.AddListener("load", once2, true);
    registry.AddListener("load", always, false);
    registry.Notify("load", 0, "", "");
    registry.Notify("load", 101, "expired", "ZorvelSDKCommon");
    EXPECT_EQ(once1->calls, (std::vector<std::string>{"0//"}));
    EXPECT_EQ(once2->calls, (std::vector<std::string>{"0//"}));
    EXPECT_EQ(always->calls, (std::vector<std::string>{"0//", "101/expired/ZorvelSDKCommon"}));
    // Both one-shot entries are gone after the first notification, which leaves the permanent one.
    EXPECT_EQ(registry.Listeners("load").size(), 1u);
    registry.RemoveListeners("load");
    registry.Notify("load", 0, "", "");
    EXPECT_EQ(always->calls.size(), 2u);
}

TEST(ListenerRegistryTest, EntriesAddedDuringANotificationWaitForTheNext) {
    wan::ListenerRegistry registry;
    auto late = std::make_shared<Recorder>();
    // The adder is permanent and registers `late` again on each notification. In the second round
    // only the entry from the first round is called, hence one call and not two.
    auto adder = std::make_shared<Recorder>([&] { registry.AddListener("draft", late, true); });
    registry.AddListener("draft", adder, false);
    registry.Notify("draft", 0, "", "");
    EXPECT_TRUE(late->calls.empty());
    registry.Notify("draft", 0, "", "");
    EXPECT_EQ(late->calls.size(), 1u);
    registry.Notify("unknown", 0, "", "");
}

TEST(EventBusTest, ListenersAddedDuringAnEventHearOnlyLaterOnes) {
    struct Listener : zorvel_gen::EventListener {
        explicit Listener(std::function<void()> also = nullptr) : also(std::move(also)) {}
        void onEvent(const std::string& name, const std::string& info) override {
            heard.push_back(name + ":" + info);
            if (also) also();
        }
        std::vector<std::string> heard;
        std::function<void()> also;
    };
    wan::EventBusImp bus;
    auto late = std::make_shared<Listener>();
    bool added = false;
    // The adder is registered twice and so runs twice per event; the flag keeps `late` to a single
    // registration, or it would hear "e:2" more than once.
    auto adder = std::make_shared<Listener>([&] {
        if (!added) bus.addListener("e", late);
        added = true;
    });
    bus.addListener("e", adder);
    bus.addListener("e", adder);  // twice: called twice
    bus.postEvent("e", "1");
    EXPECT_EQ(adder->heard.size(), 2u);
    EXPECT_TRUE(late->heard.empty());
    bus.postEvent("e", "2");
    EXPECT_EQ(late->heard, (std::vector<std::string>{"e:2"}));
    // Posting a name without listeners must pass quietly.
    bus.postEvent("nobody", "x");
    EXPECT_EQ(zorvel_gen::EventBus::sharedInstance(), zorvel_gen::EventBus::sharedInstance());
}

}  // namespace
