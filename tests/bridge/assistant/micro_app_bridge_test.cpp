// Micro apps through the bridge, from Qt types, over core objects that
// answer from another thread: every proxy operation forwards to its core
// operation, each service operation answers once on the GUI thread with
// the apps' proxies in the core's order (a late second answer, success or
// failure, is dropped), a throw of the core comes back as
// an "exception" failure, and a callback object without a closure is
// answered with nothing.
#include <gtest/gtest.h>

#include <QVariant>
#include <map>
#include <stdexcept>
#include <thread>

#include "assistant/microapp/micro_app_service.h"
#include "bridge/assistant/wan_micro_app.h"
#include "tests/bridge/bridge_test_support.h"

namespace bridge_micro_app {

using quenrak::test::Heard;
using quenrak::test::runTable;

// Builds a real core app from JSON, where most texts are the key followed by the id: for "A",
// AppName is "AppName A". As the values differ per key, a proxy operation wired to the wrong field
// gives a visible mismatch. The badge is passed beside the JSON, not in it.
std::shared_ptr<zorvel_gen::MicroApp> coreApp(const std::string& outerId, int32_t badge) {
    json11::Json::object members{{"AppOuterId", outerId}, {"HasWebEntry", "1"}, {"IsDeleted", "0"}};
    for (const char* key : {"AppId", "IconUrl", "AppName", "AppUrl", "AppUrlName", "AppStatus", "ProductsRange",
                            "Order", "WebUrl", "WebIconUrl", "JavascriptUrl", "MobileTerminalUrl", "IconUrlFirst",
                            "IconUrlSecond", "DurvixResourceId"}) {
        members[key] = std::string(key) + " " + outerId;
    }
    // Spelled differently from the "1" of HasWebEntry on purpose of coverage: the tests expect
    // both to read as true.
    members["HasAppEntry"] = "TRUE";
    return std::make_shared<wan::MicroApp>(wan::MicroAppItem::FromJson(members), badge);
}

// Service double that notes whether its callbacks were null and then answers more often than it
// should, so that the bridge has something to drop.
class RecordingService final : public zorvel_gen::MicroAppService {
public:
    bool throwNext = false;
    bool gotCallback = false, gotFailure = false;
    std::vector<std::shared_ptr<zorvel_gen::MicroApp>> apps{coreApp("A", 3), coreApp("B", 0)};

    // Records before it may throw, so the two flags describe the latest call even when that call
    // fails. It runs on the caller's thread, ahead of the worker, where the bridge can still catch
    // the exception.
    void check(bool callback, bool failure) {
        gotCallback = callback;
        gotFailure = failure;
        if (throwNext) {
            throwNext = false;
            throw std::runtime_error("apps broke");
        }
    }
    void GetAppToken(const std::shared_ptr<zorvel_gen::StringCallback>& callback,
                     const std::shared_ptr<zorvel_gen::BaseErrorCallback>& failure) override {
        check(callback != nullptr, failure != nullptr);
        // Three answers in a row: the good token, a second success and a failure with code 9. Just
        // the first may come through. The null tests are needed because one test passes no blocks
        // at all.
        std::thread([callback, failure] {
            if (callback) callback->call("code-7");
            if (callback) callback->call("late");
            if (failure) failure->call(9, "late", "");
        }).join();
    }
    void GetAppList(const std::shared_ptr<zorvel_gen::MicroAppsCallback>& callback,
                    const std::shared_ptr<zorvel_gen::BaseErrorCallback>& failure) override {
        check(callback != nullptr, failure != nullptr);
        // The closure uses this and reads apps from the worker thread; the join before returning
        // means the double outlives that use and no other thread touches the list meanwhile.
        std::thread([this, callback, failure] {
            if (callback) callback->call(apps);
            // The late list is empty, so if it replaced the first answer the size check of 2 in
            // the test would fail.
            if (callback) callback->call({});
            if (failure) failure->call(9, "late", "");
        }).join();
    }
};

class BridgeMicroApp : public quenrak::test::BridgeTest {};

TEST_F(BridgeMicroApp, EveryAppOperationForwardsToTheCore) {
    auto core = coreApp("A", 3);
    auto app = WANMicroApp::fromCore(core);
    EXPECT_EQ(WANMicroApp::fromCore(core), app);
    EXPECT_EQ(WANMicroApp::fromCore(nullptr), nullptr);
    // Makes a case from a pair of member pointers, the proxy's operation and the core's, and
    // compares their results. The returned closure copies the pointers and both shared pointers,
    // as the parameters are gone by the time the table runs.
    auto texts = [&](QString (WANMicroApp::*read)() const, std::string (zorvel_gen::MicroApp::*expected)()) {
        return [=] {
            EXPECT_EQ(((*app).*read)(), QString::fromStdString(((*core).*expected)()));
            // Two empty texts would be equal as well, so this makes sure that a real value was
            // compared.
            EXPECT_FALSE(((*app).*read)().isEmpty());
        };
    };
    // The texts go through the helper, while the three flags and the badge have cases of their own
    // because they are not strings. A new proxy operation needs an entry here under its exact
    // name.
    std::map<QString, std::function<void()>> cases{
        {"appId", texts(&WANMicroApp::appId, &zorvel_gen::MicroApp::appId)},
        {"appOuterId", texts(&WANMicroApp::appOuterId, &zorvel_gen::MicroApp::appOuterId)},
        {"iconUrl", texts(&WANMicroApp::iconUrl, &zorvel_gen::MicroApp::iconUrl)},
        {"appName", texts(&WANMicroApp::appName, &zorvel_gen::MicroApp::appName)},
        {"appUrl", texts(&WANMicroApp::appUrl, &zorvel_gen::MicroApp::appUrl)},
        {"appUrlName", texts(&WANMicroApp::appUrlName, &zorvel_gen::MicroApp::appUrlName)},
        {"appStatus", texts(&WANMicroApp::appStatus, &zorvel_gen::MicroApp::appStatus)},
        {"productsRange", texts(&WANMicroApp::productsRange, &zorvel_gen::MicroApp::productsRange)},
        {"order", texts(&WANMicroApp::order, &zorvel_gen::MicroApp::order)},
        {"hasWebEntry", [&] { EXPECT_TRUE(app->hasWebEntry()); }},
        {"webUrl", texts(&WANMicroApp::webUrl, &zorvel_gen::MicroApp::webUrl)},
        {"webIconUrl", texts(&WANMicroApp::webIconUrl, &zorvel_gen::MicroApp::webIconUrl)},
        {"javascriptUrl", texts(&WANMicroApp::javascriptUrl, &zorvel_gen::MicroApp::javascriptUrl)},
        {"hasAppEntry", [&] { EXPECT_TRUE(app->hasAppEntry()); }},
        {"mobileTerminalUrl", texts(&WANMicroApp::mobileTerminalUrl, &zorvel_gen::MicroApp::mobileTerminalUrl)},
        {"iconUrlFirst", texts(&WANMicroApp::iconUrlFirst, &zorvel_gen::MicroApp::iconUrlFirst)},
        {"iconUrlSecond", texts(&WANMicroApp::iconUrlSecond, &zorvel_gen::MicroApp::iconUrlSecond)},
        {"durvixResourceId", texts(&WANMicroApp::durvixResourceId, &zorvel_gen::MicroApp::durvixResourceId)},
        {"isDeleted", [&] { EXPECT_FALSE(app->isDeleted()); }},
        {"badge", [&] { EXPECT_EQ(app->badge(), 3); }},
    };
    runTable(WANMicroApp::operationNames(), std::move(cases));
}

TEST_F(BridgeMicroApp, EveryServiceOperationAnswersOnceOnTheGuiThread) {
    auto core = std::make_shared<RecordingService>();
    WANMicroAppService service(core);
    std::map<QString, std::function<void()>> cases;
    cases["GetAppToken"] = [&] {
        Heard heard;
        // Both blocks note into one record, so the late success and the late failure would each be
        // counted if they were let through.
        service.GetAppToken(
            &receiver,
            [&](const QString& text) {
                heard.text = text;
                heard.note();
            },
            [&](qint64, const QString&, const QString&) { heard.note(); });
        heard.expectOnce("GetAppToken");
        EXPECT_EQ(heard.text, "code-7");

        // The flag lasts for one call, so it is set right before the call that should fail and
        // after the normal answer has been checked.
        core->throwNext = true;
        Heard thrown;
        service.GetAppToken(&receiver, [&](const QString&) { thrown.note(); }, thrown.status());
        thrown.expectOnce("GetAppToken throwing");
        EXPECT_EQ(thrown.code, -1);
        // The text of the failure is the what() string of the core's exception, next to the code
        // -1.
        EXPECT_EQ(thrown.text, "apps broke");
    };
    cases["GetAppList"] = [&] {
        Heard heard;
        WANMicroAppList got;
        service.GetAppList(&receiver, WANMicroAppsCallbackImp::create([&](const WANMicroAppList& apps) {
                               // Copies the list out of the callback, which keeps the proxies
                               // alive for the checks after it has returned.
                               got = apps;
                               heard.note();
                           }),
                           heard.status());
        heard.expectOnce("GetAppList");
        // An ASSERT, because the lines below index the list and must not run on a shorter one.
        ASSERT_EQ(got.size(), 2);
        EXPECT_EQ(got[0]->appOuterId(), "A");
        EXPECT_EQ(got[0]->badge(), 3);
        EXPECT_EQ(got[1]->appOuterId(), "B");
        EXPECT_EQ(got[1]->badge(), 0);
        // The proxy in the list is the very one that fromCore gives for the same core app, as long
        // as got holds it, so apps can be compared by pointer.
        EXPECT_EQ(got[0], WANMicroApp::fromCore(core->apps[0]));

        core->throwNext = true;
        Heard thrown;
        service.GetAppList(&receiver, WANMicroAppsCallbackImp::create([&](const WANMicroAppList&) { thrown.note(); }),
                           thrown.status());
        thrown.expectOnce("GetAppList throwing");
        EXPECT_EQ(thrown.code, -1);
    };
    runTable(WANMicroAppService::operationNames(), std::move(cases));
}

// Tells two cases apart: a missing block is passed to the core as null, whereas a callback object
// with an empty closure still counts as a callback.
TEST_F(BridgeMicroApp, MissingBlocksReachTheCoreAsNullAndAnEmptyClosureDoesNothing) {
    auto core = std::make_shared<RecordingService>();
    WANMicroAppService service(core);
    service.GetAppToken(&receiver, nullptr, nullptr);
    EXPECT_FALSE(core->gotCallback);
    EXPECT_FALSE(core->gotFailure);
    service.GetAppList(&receiver, nullptr, nullptr);
    EXPECT_FALSE(core->gotCallback);

    auto empty = WANMicroAppsCallbackImp::create(nullptr);
    // The core sees a non-null callback and answers it; draining the queue lets that answer run,
    // and it must do nothing although there is no closure to call.
    service.GetAppList(&receiver, empty, nullptr);
    EXPECT_TRUE(core->gotCallback);
    quenrak::test::drainQt();
    EXPECT_FALSE(empty->block());

    // A user that is null has no service.
    EXPECT_EQ(WANMicroAppService::GetInstance(WANUser()), nullptr);
    // Neither result is stored, but both temporaries live until the comparison is done, so equal
    // pointers mean that one wrapper is shared for the core.
    EXPECT_EQ(WANMicroAppService::fromCore(core), WANMicroAppService::fromCore(core));
}

// The core has given its answers before GetAppList returns, yet they still wait in the queue when
// the receiver is destroyed at the end of the block. Draining the queue afterwards must leave the
// count at 0.
TEST_F(BridgeMicroApp, NothingReachesAReceiverThatIsGone) {
    auto core = std::make_shared<RecordingService>();
    WANMicroAppService service(core);
    int heard = 0;
    {
        QObject gone;
        service.GetAppList(&gone, WANMicroAppsCallbackImp::create([&](const WANMicroAppList&) { ++heard; }), nullptr);
    }
    quenrak::test::drainQt();
    EXPECT_EQ(heard, 0);
}

}  // namespace bridge_micro_app
