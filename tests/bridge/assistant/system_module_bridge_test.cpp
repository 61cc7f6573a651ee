// The system module through the bridge, from Qt types, over a core module
// that answers as the test tells it: the version record and the advert with
// its pictures convert to Qt, answers come on the GUI thread, a failure
// becomes a WANError, and null callbacks are silent.
#include <gtest/gtest.h>

#include <QThread>
#include <map>
#include <thread>

#include "bridge/assistant/wan_system_module.h"
#include "driver/error/error.h"
#include "tests/bridge/bridge_test_support.h"

namespace bridge_system_module {

using quenrak::test::runQtUntil;
using quenrak::test::runTable;

// A picture whose answers are constants. The advert case reads redirectType "web" and canSkip true
// back through the bridge, so changing them here breaks it.
class FixedImage final : public zorvel_gen::ADImage {
public:
    std::string imageUrl() override { return "https://ads.example/1.png"; }
    std::string redirectParams() override { return "p"; }
    std::string redirectType() override { return "web"; }
    bool canSkip() override { return true; }
};

// An advert with fixed text values and either one picture or none. The empty form lets the test
// tell an advert without pictures from a missing advert.
class FixedAdvert final : public zorvel_gen::ADData {
public:
    explicit FixedAdvert(bool withImage) : withImage_(withImage) {}
    std::string anchorName() override { return "firstscreen"; }
    std::string version() override { return "v1"; }
    int64_t stayTime() override { return 2; }
    std::vector<std::shared_ptr<zorvel_gen::ADImage>> images() override {
        if (!withImage_) return {};
        return {std::make_shared<FixedImage>()};
    }

private:
    const bool withImage_;
};

// The core side of the tests: it keeps the arguments it was called with, so a case can check what
// the bridge passed on, and answers at once from fixed data. The test sets fail to choose the
// failure path of CheckAppVersion.
class RecordingSystemModule final : public zorvel_gen::SystemModule {
public:
    std::string master;
    bool fail = false;
    zorvel_gen::ADPosition position{};
    int32_t width = 0;
    std::string email;
    void CheckAppVersion(const std::string& masterAccount,
                         const std::shared_ptr<zorvel_gen::CheckAppVersionCallback>& callback,
                         ErrorFunction failure) override {
        master = masterAccount;
        // The answer comes from a thread of its own, so the GUI thread check in the test means
        // something: the bridge has to move the answer across. The join makes sure the answer was
        // handed over before the call returns.
        std::thread([=] {
            // The failure closure is called without a check, even when the Qt caller gave no
            // blocks. The test makes such a call while fail is still true, so the bridge must pass
            // a closure that can be called.
            if (fail) {
                failure(std::make_shared<wan::Error>(500, "down", false));
            } else if (callback) {
                zorvel_gen::AppVersionInfo info;
                info.appVersion = "9.1.0";
                info.updateStatus = 2;
                info.isFullVersionForDesktop = true;
                callback->call(info);
            }
        }).join();
    }
    void GetAdvertisementWithAnchors(zorvel_gen::ADPosition p, int32_t w, int32_t, const std::string& e,
                                     const std::shared_ptr<zorvel_gen::ADDataCallback>& callback) override {
        position = p;
        width = w;
        email = e;
        if (callback) callback->call(std::make_shared<FixedAdvert>(e != "bare@corp.example"));
    }
};

class AdvertRecorder final : public WANADDataCallback {
public:
    void call(const std::shared_ptr<WANADData>& d) override {
        data = d;
        // This holds the thread of the latest call, not of all calls together, so each request in
        // the test uses a recorder of its own.
        offGui = QThread::currentThread() != quenrak::test::qtApp().thread();
        ++count;
    }
    std::shared_ptr<WANADData> data;
    bool offGui = false;
    int count = 0;
};

// The base fixture runs what is still queued before it stops the bridge, and core is a member, so
// it is still there while late answers are delivered.
class BridgeSystemModule : public quenrak::test::BridgeTest {
protected:
    std::shared_ptr<RecordingSystemModule> core = std::make_shared<RecordingSystemModule>();
};

// The version record is made by its maker field by field and names every
// field in its description, the number and the flag as text.
TEST(BridgeSystemModuleRecords, AVersionRecordIsMadeFromItsFieldsAndDescribesThem) {
    const WANAppVersionInfo info = WANAppVersionInfo::AppVersionInfoWithAppName(
        "Quenrak", "2.0.1", "/tmp/q.deb", 4096, QString::fromUtf8("新版本"), 2, "q.deb", true);
    EXPECT_EQ(info.appName, "Quenrak");
    EXPECT_EQ(info.fileSize, 4096);
    EXPECT_EQ(info.updateStatus, 2);
    EXPECT_TRUE(info.isFullVersionForDesktop);
    const QString text = info.description();
    // The start and the end of the text are compared separately, so the hexadecimal part between
    // them may differ from run to run.
    EXPECT_TRUE(text.startsWith("<WANAppVersionInfo 0x")) << text.toStdString();
    EXPECT_TRUE(text.endsWith(QString::fromUtf8(" appName:Quenrak appVersion:2.0.1 filePath:/tmp/q.deb fileSize:4096 "
                                                "info:新版本 updateStatus:2 originalName:q.deb isFullVersionForDesktop:1>")))
        << text.toStdString();
}

TEST_F(BridgeSystemModule, EveryOperationReachesTheCoreFromQtTypes) {
    auto module = WANSystemModule::fromCore(core);
    // Wrapping the same core object again gives the same proxy while the first one is held.
    EXPECT_EQ(WANSystemModule::fromCore(core), module);
    // The cases capture locals by reference and run inside runTable at the end of this test, while
    // those locals still live.
    std::map<QString, std::function<void()>> cases;
    cases["CheckAppVersion"] = [&] {
        WANAppVersionInfo heard;
        bool offGui = false;
        int calls = 0;
        module->CheckAppVersion("me@corp.example", &receiver,
                                WANCheckAppVersionCallbackImp::create([&](const WANAppVersionInfo& info) {
                                    heard = info;
                                    offGui = QThread::currentThread() != quenrak::test::qtApp().thread();
                                    // Both closures raise the same counter, so the wait ends on a
                                    // failure too, and the checks on heard then tell which answer
                                    // came.
                                    ++calls;
                                }),
                                [&](const WANError&) { ++calls; });
        ASSERT_TRUE(runQtUntil([&] { return calls > 0; }));
        EXPECT_EQ(core->master, "me@corp.example");
        EXPECT_EQ(heard.appVersion, "9.1.0");
        EXPECT_EQ(heard.updateStatus, 2);
        EXPECT_TRUE(heard.isFullVersionForDesktop);
        EXPECT_FALSE(offGui);

        core->fail = true;
        WANError error;
        // Back to 0, or the wait below would end at once on the first call's answer.
        calls = 0;
        module->CheckAppVersion("", &receiver, nullptr, [&](const WANError& e) {
            error = e;
            ++calls;
        });
        ASSERT_TRUE(runQtUntil([&] { return calls > 0; }));
        EXPECT_EQ(error.code(), 500);
        // No blocks at all: nothing is called.
        module->CheckAppVersion("", &receiver, nullptr, nullptr);
        // A callback made without a closure accepts a record and does nothing with it.
        WANCheckAppVersionCallbackImp::create(nullptr)->call(heard);
        // The cases share core, so the switch is put back for whichever runs next.
        core->fail = false;
    };
    cases["GetAdvertisementWithAnchors"] = [&] {
        auto recorder = std::make_shared<AdvertRecorder>();
        // The position crosses as a plain number: 0 must arrive at the core as FirstScreen.
        module->GetAdvertisementWithAnchors(0, 1920, 1080, "me@corp.example", &receiver, recorder);
        ASSERT_TRUE(runQtUntil([&] { return recorder->count > 0; }));
        EXPECT_EQ(core->position, zorvel_gen::ADPosition::FirstScreen);
        EXPECT_EQ(core->width, 1920);
        EXPECT_EQ(core->email, "me@corp.example");
        ASSERT_TRUE(recorder->data);
        EXPECT_FALSE(recorder->offGui);
        EXPECT_EQ(recorder->data->anchorName(), "firstscreen");
        EXPECT_EQ(recorder->data->stayTime(), 2);
        ASSERT_EQ(recorder->data->images().size(), 1);
        EXPECT_EQ(recorder->data->images()[0]->redirectType(), "web");
        EXPECT_TRUE(recorder->data->images()[0]->canSkip());

        auto bare = std::make_shared<AdvertRecorder>();
        module->GetAdvertisementWithAnchors(3, 1, 1, "bare@corp.example", &receiver, bare);
        ASSERT_TRUE(runQtUntil([&] { return bare->count > 0; }));
        ASSERT_TRUE(bare->data);
        // No pictures becomes an empty list on an advert that is itself not null.
        EXPECT_TRUE(bare->data->images().isEmpty());
        module->GetAdvertisementWithAnchors(0, 1, 1, "me@corp.example", &receiver, nullptr);
    };
    runTable(WANSystemModule::operationNames(), std::move(cases));
}

}  // namespace bridge_system_module
