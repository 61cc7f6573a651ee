// First calls from many threads at once share one object, and folder
// notifications posted on another thread meet listener changes on "main".
#include <atomic>
#include <set>
#include <thread>
#include <vector>

#include "driver/event/notification_center.h"
#include "tests/web_container/module/web_module_world.h"
#include "web_container/handler/common_ajax_util.h"
#include "web_container/startup/web_startup_impl.h"

namespace {

template <class F>
void onManyThreads(int count, F&& body) {
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int i = 0; i < count; ++i) {
        threads.emplace_back([&, i] {
            while (!go.load()) std::this_thread::yield();
            body(i);
        });
    }
    go = true;
    for (auto& thread : threads) thread.join();
}

TEST(WebContainerRegistries, FirstCallsAtOnceShareOneObject) {
    webworld::WebWorld w;
    auto account = std::make_shared<wan::MutableAccount>();
    account->setEmail("race@example.com");
    constexpr int kThreads = 8;
    std::vector<const void*> modules(kThreads), startups(kThreads), threads(kThreads);
    onManyThreads(kThreads, [&](int i) {
        modules[i] = zorvel_gen::WebContainerModule::webContainerModule(account).get();
        startups[i] = zorvel_gen::WebStartup::GetStartupInstance("race@example.com").get();
        threads[i] = wan::CommonAjaxUtil::GetThread("race.thread").get();
    });
    EXPECT_EQ(std::set<const void*>(modules.begin(), modules.end()).size(), 1u);
    EXPECT_EQ(std::set<const void*>(startups.begin(), startups.end()).size(), 1u);
    EXPECT_EQ(std::set<const void*>(threads.begin(), threads.end()).size(), 1u);
    EXPECT_NE(threads[0], nullptr);
    webworld::drainMain();
}

TEST(WebContainerRegistries, NotificationsFromAnotherThreadMeetListenerChanges) {
    webmodule::ModuleWebWorld w;
    auto steady = std::make_shared<webmodule::Listener>();
    w.web->AddNotificationListener(steady);
    w.settle();
    std::atomic<bool> stop{false};
    std::thread poster([&] {
        for (int i = 0; i < 200; ++i) wan::PostNotification(i);
        stop = true;
    });
    // Listeners come and go on "main" while the posts run.
    while (!stop.load()) {
        auto passing = std::make_shared<webmodule::Listener>();
        w.web->AddNotificationListener(passing);
        w.web->RemoveNotificationListener(passing);
        webworld::drainMain();
    }
    poster.join();
    w.settle();
    EXPECT_EQ(steady->got().size(), 200u);
}

}  // namespace
