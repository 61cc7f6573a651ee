// Start-up through the SDK entrance in the run's private XDG folders: the
// parameters come from the system's folders, os-release and the interface
// language; the account database lands under $XDG_DATA_HOME/<bundle id>;
// the account module is one proxy; listeners hear each set-up once.
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QStandardPaths>

#include "bridge/account/wan_account_module.h"
#include "bridge/sdk/wan_sdk_entrance.h"
#include "bridge/start.h"
#include "bridge/user/wan_user.h"
#include "driver/platform/platform_imp_holder.h"
#include "driver/rpc/rpc_config.h"
#include "driver/zorvel_gen/logger.h"
#include "driver/zorvel_gen/robot.h"
#include "platform/linux/linux_rpc_client.h"
#include "ZorvelSDK-Depends/common/logger/logger.h"
#include "quenrak_test_paths.h"
#include "tests/bridge/qt_test_app.h"
#include "tests/src/skeleton/account/account_world.h"
#include "tests/support/child_process.h"

namespace bridge_sdk_entrance {

using quenrak::test::qtApp;
using quenrak::test::runQtUntil;

// Starts the SDK through its entrance in private folders and checks what each operation changes in
// the core, on disk or in a listener. The fixture writes an os-release file, sets the static
// resources and starts the bridge; a test then creates the entrance, runs the set-up and asks the
// world's core entrance for the set-up error. Two tests walk the interface's own lists of names,
// so their cases run in that order and lean on what earlier ones left behind. The small classes
// here stand in for services and record calls or do nothing. Language detection runs in child
// processes that report through a file.
class CountingListener final : public WANSDKListener {
public:
    void OnSDKSetup() override { ++calls; }
    int calls = 0;
};

// Gives each test a world of its own, while the resources and the platform holder are shared by
// the whole process; a test that changes those must leave them fit for the next one.
class BridgeSDKEntrance : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        qtApp();
        // The bootstrap's services first: the world then injects its own.
        WANSDKEntrance::Bootstrap();
    }
    void SetUp() override {
        // As on a machine the program never ran on: each case's world has a
        // key chain of its own, which cannot open databases an earlier run
        // of the case in this process encrypted.
        for (const char* bundle : {"/org.quenrak.test", "/org.quenrak.test.instance", "/org.quenrak.test.reused"}) {
            // Clears the data and the cache folder of each bundle id that the tests below use. A
            // test with a new bundle id needs it added to the list.
            for (auto location : {QStandardPaths::GenericDataLocation, QStandardPaths::GenericCacheLocation}) {
                QDir(QStandardPaths::writableLocation(location) + bundle).removeRecursively();
            }
        }
        // Kept as a member because the language test passes the path on to its child processes.
        osRelease = QString::fromStdString(world.folder.file("os-release"));
        QFile file(osRelease);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Only VERSION_ID feeds a checked value: the version is expected as 12, without the quotes
        // and without the longer names.
        file.write("PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nNAME=\"Debian GNU/Linux\"\nVERSION_ID=\"12\"\n");
        // Closing flushes the text, so that whoever reads the file next finds it complete.
        file.close();
        WANSDKEntrance::Resources resources;
        resources.bundleId = "org.quenrak.test";
        resources.catalogueFolder = QString::fromStdString(QUENRAK_CATALOGUE_DIR);
        resources.osReleaseFile = osRelease;
        // Set before any entrance is made. A test that wants another bundle id copies these,
        // changes the id and sets them again before it creates its entrance.
        WANSDKEntrance::setResources(resources);
        bridge::Start();
    }
    void TearDown() override {
        // Delivers pending answers before the bridge they came through is stopped.
        quenrak::test::drainQt();
        bridge::Stop();
        // The resources are static, so without this the next test in the process would inherit a
        // path into this world's folder.
        WANSDKEntrance::setResources({});
    }

    quenrak::test::AccountWorld world;
    QString osRelease;
};

// Keeps the lines of all four levels in one list. The lock lets a test search the list while
// another thread is still adding to it.
class LineLogger final : public zorvel_gen::Logger {
public:
    void debug(const std::string& line) override { keep(line); }
    void info(const std::string& line) override { keep(line); }
    void warning(const std::string& line) override { keep(line); }
    void error(const std::string& line) override { keep(line); }
    std::string getLogArchive() override { return ""; }
    bool heard(const std::string& part) {
        std::lock_guard<std::mutex> lock(mutex);
        for (const auto& line : lines) {
            // Looks for a part, not the whole line, so anything the core puts around the message
            // does not matter.
            if (line.find(part) != std::string::npos) return true;
        }
        return false;
    }

private:
    void keep(const std::string& line) {
        std::lock_guard<std::mutex> lock(mutex);
        lines.push_back(line);
    }
    std::mutex mutex;
    std::vector<std::string> lines;
};

// Names no proxy for any address. The test that uses it only needs a gateway object to be present.
class DirectGateway final : public zorvel::platform::RpcProxy {
public:
    std::string proxyFor(const std::string&) override { return ""; }
};

// Ignores every alarm; it serves as an object whose identity can be compared in the holder.
class SilentRobot final : public zorvel_gen::Robot {
public:
    void alarm(const std::string&, const std::string&, int32_t, const std::string&, const std::string&) override {}
};

// The system locale is read once per process: each language is looked at
// in a child process of its own, which writes what it found to a file.
TEST(BridgeSDKEntranceLanguage, DISABLED_ParametersOfThisProcess) {
    qtApp();
    WANSDKEntrance::Resources resources;
    resources.bundleId = "org.quenrak.test";
    resources.catalogueFolder = QString::fromStdString(QUENRAK_CATALOGUE_DIR);
    // The parent test passes this path and the output path below in the environment of the child.
    resources.osReleaseFile = qEnvironmentVariable("QUENRAK_BRIDGE_OS_RELEASE");
    WANSDKEntrance::setResources(resources);
    const WANAppParam param = WANSDKEntrance::startupParameters("2.0.1");
    QFile out(qEnvironmentVariable("QUENRAK_BRIDGE_PROBE_OUT"));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    // The order is an agreement with the parent test, which reads these eleven values by index 0
    // to 10. A new field goes at the end, and the count and indexes there change with it.
    const QStringList fields{param.appLanguage, param.i18nPath,    param.appDocPath, param.appDbPath,
                             param.appCachePath, param.appLogPath, param.osVersion,  param.deviceModel,
                             param.appVersion,
                             QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation),
                             QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation)};
    // One value per line. An empty value stays as an empty line, so the later ones keep their
    // index.
    out.write(fields.join(u'\n').toUtf8());
}

TEST_F(BridgeSDKEntrance, StartupParametersComeFromTheSystemFoldersAndTheLanguage) {
    // A value for the LANGUAGE variable with the interface language and the message catalogue it
    // should lead to.
    struct Case {
        const char* language;
        QString interface;
        QString catalogue;  // empty: none
    };
    // The three ways a language can go: matched with a catalogue, matched without one, and not
    // supported. The last falls back to simplified Chinese, so "de" gives zh-Hans and zh_CN.mo.
    const Case cases[] = {
        {"zh_TW", "zh-Hant", "zh_TW.mo"},
        {"en_GB", "en", ""},
        {"de", "zh-Hans", "zh_CN.mo"},
    };
    for (const Case& c : cases) {
        const std::string out = world.folder.file(std::string("probe-") + c.language);
        // Starts this same test program for the one disabled test, with the variables set for the
        // child alone.
        const pid_t child = quenrak::test::spawnSelf(
            "BridgeSDKEntranceLanguage.DISABLED_ParametersOfThisProcess",
            {std::string("LANGUAGE=") + c.language, "QUENRAK_BRIDGE_PROBE_OUT=" + out,
             "QUENRAK_BRIDGE_OS_RELEASE=" + osRelease.toStdString()});
        ASSERT_GT(child, 0);
        int status = 0;
        // Waits for the child to end, so the output file is complete before it is read.
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // A failed check in the child makes it exit with a code other than 0, which shows up here.
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.language;
        QFile file(QString::fromStdString(out));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << c.language;
        const QStringList fields = QString::fromUtf8(file.readAll()).split(u'\n');
        // Guards the reads by index that follow.
        ASSERT_EQ(fields.size(), 11) << c.language;
        // The base folders as the child saw them: the expected paths are built on these, so they
        // hold wherever its environment points.
        const QString data = fields[9];
        const QString cache = fields[10];
        ASSERT_FALSE(data.isEmpty());
        EXPECT_EQ(fields[0], c.interface) << c.language;
        if (c.catalogue.isEmpty()) {
            EXPECT_EQ(fields[1], "") << c.language;
        } else {
            EXPECT_TRUE(fields[1].endsWith("/" + c.catalogue)) << fields[1].toStdString();
            EXPECT_TRUE(QFile::exists(fields[1])) << fields[1].toStdString();
        }
        EXPECT_EQ(fields[2], data + "/org.quenrak.test");
        EXPECT_EQ(fields[3], fields[2]);  // the databases live in the data folder
        EXPECT_EQ(fields[4], cache + "/org.quenrak.test");
        // The start-up parameters name no log folder.
        EXPECT_EQ(fields[5], "");
        EXPECT_EQ(fields[6], "12");
        EXPECT_EQ(fields[7], "Linux");
        EXPECT_EQ(fields[8], "2.0.1");
    }
}

TEST_F(BridgeSDKEntrance, InitializeOpensTheAccountDatabaseUnderTheDataFolderAndTellsListeners) {
    auto entrance = WANSDKEntrance::CreateEntrance();
    ASSERT_TRUE(entrance);
    // Nothing is set before initialisation: the language is empty and no migration has run.
    EXPECT_EQ(entrance->currentLanguage(), "");
    EXPECT_FALSE(entrance->IsMigrated());
    auto listener = std::make_shared<CountingListener>();
    entrance->AddSDKListener(listener);
    entrance->AddSDKListener(listener);  // kept once
    entrance->initializeWithAppName("Quenrak", "test-app-key", "2.0.1");
    entrance->SetAuthInfo(QString::fromStdString(world.service.clientId()),
                          QString::fromStdString(world.service.clientSecret()));
    // The error comes from the world's own core entrance, which shows that the wrapper set up the
    // same core. An empty result means success.
    auto setupError = world.entrance()->SetupError();
    ASSERT_FALSE(setupError) << setupError->error_msg();
    // Added twice and told once, so the second registration made no second proxy.
    EXPECT_EQ(listener->calls, 1);
    EXPECT_EQ(entrance->currentLanguage(), WANSDKEntrance::getCurrentLanguage());

    const QString folder =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/org.quenrak.test";
    QStringList files;
    // Searches subfolders too, so the check does not depend on where below the data folder the
    // database lies.
    QDirIterator found(folder, QDir::Files, QDirIterator::Subdirectories);
    while (found.hasNext()) files.push_back(found.next());
    EXPECT_FALSE(files.isEmpty()) << "no account database in " << folder.toStdString();
    // Neither group nor others may read the folder that holds the account data.
    EXPECT_EQ(QFile::permissions(folder) & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0);

    auto module = entrance->accountModule();
    ASSERT_TRUE(module);
    // Compared while the first is still held: both calls must give the same proxy.
    EXPECT_EQ(entrance->accountModule(), module);

    // The entrance works end to end: a login answers on the GUI thread.
    world.seed("ada@quenrak.test");
    QObject receiver;
    WANAccount signedIn;
    // The failure callback does nothing, so a refused login ends as a timeout in the wait below.
    module->login("ada@quenrak.test", QString::fromStdString(world.passwordOf("ada@quenrak.test")), "", "", "", true,
                  &receiver, [&](const WANAccount& a) { signedIn = a; }, [](const WANLoginFailure&) {});
    ASSERT_TRUE(runQtUntil([&] { return !signedIn.isNull(); }));

    entrance->RemoveSDKListener(listener);
    entrance->RemoveSDKListener(std::make_shared<CountingListener>());  // never added: nothing
}

// The proxies are found by the listener's address; a listener that went
// without being removed must not leave its dead proxy to the next object
// made at that address. Two owners of one object stand for the reuse.
TEST_F(BridgeSDKEntrance, AListenerAtTheAddressOfOneThatWentUnremovedIsTold) {
    WANSDKEntrance::Resources resources = WANSDKEntrance::resources();
    resources.bundleId = "org.quenrak.test.reused";
    WANSDKEntrance::setResources(resources);
    auto entrance = WANSDKEntrance::CreateEntrance();
    ASSERT_TRUE(entrance);
    // The one object that both owners below point to; being a local, its address stays the same
    // and neither owner deletes it.
    CountingListener place;
    {
        // This shared pointer owns the int but points to the listener. When it goes at the end of
        // the block, weak references made from it expire although the listener itself is still
        // there.
        std::shared_ptr<WANSDKListener> earlier(std::make_shared<int>(0), &place);
        entrance->AddSDKListener(earlier);
    }
    std::shared_ptr<WANSDKListener> later(std::make_shared<int>(0), &place);
    // The same address with a new owner. If the entrance matched by address alone, it would take
    // this one for already added and keep the expired proxy.
    entrance->AddSDKListener(later);
    entrance->initializeWithAppName("Quenrak", "test-app-key", "2.0.1");
    entrance->SetAuthInfo(QString::fromStdString(world.service.clientId()),
                          QString::fromStdString(world.service.clientSecret()));
    auto setupError = world.entrance()->SetupError();
    ASSERT_FALSE(setupError) << setupError->error_msg();
    // 0 would mean the dead proxy stood in the way, 2 that both were told.
    EXPECT_EQ(place.calls, 1);
    // Removed before the local listener goes out of scope.
    entrance->RemoveSDKListener(later);
}

// Every instance operation from Qt's side, in the order of the interface,
// each against what it changes in the core.
TEST_F(BridgeSDKEntrance, EveryInstanceOperationReachesTheCore) {
    // A data folder of its own: the databases another case encrypted with
    // its own key chain's key stay out of the way.
    WANSDKEntrance::Resources resources = WANSDKEntrance::resources();
    resources.bundleId = "org.quenrak.test.instance";
    WANSDKEntrance::setResources(resources);
    auto entrance = WANSDKEntrance::CreateEntrance();
    ASSERT_TRUE(entrance);
    const QString folder =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/org.quenrak.test.instance";
    // Runs a set-up and checks its outcome. The listener cases call it again and again, because
    // each set-up is one more notification to count.
    auto setUp = [&] {
        entrance->SetupSDK("Quenrak", "test-app-key");
        auto error = world.entrance()->SetupError();
        EXPECT_FALSE(error) << (error ? error->error_msg() : "");
    };
    auto listener = std::make_shared<CountingListener>();
    std::map<QString, std::function<void()>> cases;
    cases["InitWithAppParam"] = [&] {
        // Holds only while nothing has been initialised, so this case relies on running before
        // those that set the language.
        EXPECT_EQ(entrance->currentLanguage(), "");
        WANAppParam param = WANSDKEntrance::startupParameters("2.0.1");
        // Replaces the detected language with a fixed one, so the result does not hang on the
        // machine's locale; the currentLanguage case expects this value again.
        param.appLanguage = "zh-Hant";
        entrance->InitWithAppParam(param, nullptr);
        EXPECT_EQ(entrance->currentLanguage(), "zh-Hant");  // the parameters were stored
    };
    cases["SetupSDK"] = [&] {
        setUp();
        // The folder is cleared before each test, so a file found here was written by this run.
        QDirIterator found(folder, QDir::Files, QDirIterator::Subdirectories);
        EXPECT_TRUE(found.hasNext()) << "no account database in " << folder.toStdString();
    };
    cases["SetAuthInfo"] = [&] {
        entrance->SetAuthInfo(QString::fromStdString(world.service.clientId()),
                              QString::fromStdString(world.service.clientSecret()));
        // Signed requests now pass the service: a login goes through.
        world.seed("ada@quenrak.test");
        QObject receiver;
        WANAccount signedIn;
        WANLoginFailure failure;
        // Both callbacks set this, so a refusal ends the wait at once and its message reaches the
        // output, instead of a bare timeout.
        bool answered = false;
        entrance->accountModule()->login(
            "ada@quenrak.test", QString::fromStdString(world.passwordOf("ada@quenrak.test")), "", "", "", true,
            &receiver,
            [&](const WANAccount& a) {
                signedIn = a;
                answered = true;
            },
            [&](const WANLoginFailure& f) {
                failure = f;
                answered = true;
            });
        ASSERT_TRUE(runQtUntil([&] { return answered; }));
        EXPECT_FALSE(signedIn.isNull()) << failure.error.message().toStdString();
    };
    // The account database that set-up opened has run its migration.
    cases["IsMigrated"] = [&] { EXPECT_TRUE(entrance->IsMigrated()); };
    cases["AddSDKListener"] = [&] {
        entrance->AddSDKListener(listener);
        entrance->AddSDKListener(listener);  // kept once
        setUp();
        EXPECT_EQ(listener->calls, 1);
    };
    cases["RemoveSDKListener"] = [&] {
        entrance->RemoveSDKListener(std::make_shared<CountingListener>());  // never added: nothing
        setUp();
        // The count goes from 1 to 2, as removing a stranger must not touch this listener. After
        // its own removal, the next set-up leaves it at 2.
        EXPECT_EQ(listener->calls, 2);
        entrance->RemoveSDKListener(listener);
        setUp();
        EXPECT_EQ(listener->calls, 2);
    };
    cases["accountModule"] = [&] {
        auto module = entrance->accountModule();
        ASSERT_TRUE(module);
        EXPECT_EQ(entrance->accountModule(), module);
    };
    // Still the language from the first case: the set-ups since then must not have reset it.
    cases["currentLanguage"] = [&] { EXPECT_EQ(entrance->currentLanguage(), "zh-Hant"); };
    // Runs in the order of the interface, which the cases depend on: the listener that one case
    // adds and counts is the one that the next removes.
    for (const QString& name : WANSDKEntrance::instanceOperationNames()) {
        auto found = cases.find(name);
        // An operation added to the interface without a case stops the test here, by name.
        ASSERT_NE(found, cases.end()) << "no case for " << name.toStdString();
        SCOPED_TRACE(name.toStdString());
        found->second();
    }
    // Every name was found above, so equal sizes mean that no case is left over for an operation
    // that no longer exists.
    EXPECT_EQ(cases.size(), static_cast<size_t>(WANSDKEntrance::instanceOperationNames().size()));
}

// Every class operation from Qt's side, each against what it changes; the
// ones that tear the core down come last and the world's services are put
// back after them.
TEST_F(BridgeSDKEntrance, EveryClassOperationReachesTheCore) {
    auto holder = wan::PlatformImpHolder::sharedInstance();
    std::map<QString, std::function<void()>> cases;
    cases["InjectImp"] = [&] {
        WANSDKEntrance::InjectImp(world.rpcClient, nullptr, world.security, nullptr, world.keyChain);
        EXPECT_EQ(holder->rpc_client.load(), world.rpcClient);
        EXPECT_TRUE(holder->app_monitor.load());  // the do-nothing monitor
    };
    auto logger = std::make_shared<LineLogger>();
    cases["injectLogger"] = [&] {
        WANSDKEntrance::injectLogger(logger);
        zorvel::Logger::warning("injected-logger-line");
        // Waits for the line instead of looking once, as it need not have arrived when the logging
        // call returns.
        EXPECT_TRUE(runQtUntil([&] { return logger->heard("injected-logger-line"); }));
    };
    cases["setLogger"] = [&] {
        // A new logger, so a line heard here must have come through this call and not through the
        // one injected earlier.
        auto other = std::make_shared<LineLogger>();
        WANSDKEntrance::setLogger(other);
        zorvel::Logger::warning("set-logger-line");
        EXPECT_TRUE(runQtUntil([&] { return other->heard("set-logger-line"); }));
        WANSDKEntrance::setLogger(nullptr);
    };
    cases["setRPCProxy"] = [&] {
        // The client made by the bootstrap, not the world's: the proxy setting is observed on this
        // one.
        auto rpc = WANSDKEntrance::bootstrapRpcClient();
        ASSERT_TRUE(rpc);
        EXPECT_FALSE(rpc->vembMode());
        WANSDKEntrance::setRPCProxy(std::make_shared<DirectGateway>());
        EXPECT_TRUE(rpc->vembMode());  // the core now picks its gateway addresses
        WANSDKEntrance::setRPCProxy(nullptr);
        // Without a proxy the mode goes back, so later cases do not run with gateway addresses.
        EXPECT_FALSE(rpc->vembMode());
    };
    cases["injectRobot"] = [&] {
        auto robot = std::make_shared<SilentRobot>();
        WANSDKEntrance::injectRobot(robot);
        EXPECT_EQ(holder->robot.load(), robot);
        WANSDKEntrance::injectRobot(nullptr);
        // A null robot empties its place in the holder, unlike a null monitor, which changes
        // nothing.
        EXPECT_FALSE(holder->robot.load());
    };
    cases["injectAppMonitor"] = [&] {
        const auto before = holder->app_monitor.load();
        WANSDKEntrance::injectAppMonitor(nullptr);  // keeps the monitor in place
        EXPECT_EQ(holder->app_monitor.load(), before);
    };
    cases["CreateEntrance"] = [&] {
        auto entrance = WANSDKEntrance::CreateEntrance();
        ASSERT_TRUE(entrance);
        // Creating twice gives the same entrance while the first is held.
        EXPECT_EQ(WANSDKEntrance::CreateEntrance(), entrance);
    };
    cases["SwitchEnvironment"] = [&] {
        const int32_t current = wan::RPCConfig::Environment();
        WANSDKEntrance::SwitchEnvironment(current, true);  // the same index: nothing
        EXPECT_EQ(wan::RPCConfig::Environment(), current);
        // Picks an index that differs whatever the current one is: 2 becomes 3, and anything else
        // becomes 2.
        WANSDKEntrance::SwitchEnvironment(current == 2 ? 3 : 2, false);
        EXPECT_NE(wan::RPCConfig::Environment(), current);
        // The environment belongs to the process, so it is put back for the tests that follow.
        WANSDKEntrance::SwitchEnvironment(current, false);
        EXPECT_EQ(wan::RPCConfig::Environment(), current);
    };
    cases["Exit"] = [&] {
        const auto before = world.root()->entrance();
        ASSERT_TRUE(before);
        WANSDKEntrance::Exit();
        EXPECT_NE(world.root()->entrance(), before);  // the root let its entrance go
    };
    cases["UnInit"] = [&] {
        WANSDKEntrance::UnInit();
        EXPECT_FALSE(holder->rpc_client.load());
        EXPECT_FALSE(holder->robot.load());
        // The holder is empty now; the world's services go back in, since the tear-down still has
        // to stop the bridge.
        WANSDKEntrance::InjectImp(world.rpcClient, nullptr, world.security, nullptr, world.keyChain);
    };
    for (const QString& name : WANSDKEntrance::classOperationNames()) {
        auto found = cases.find(name);
        ASSERT_NE(found, cases.end()) << "no case for " << name.toStdString();
        SCOPED_TRACE(name.toStdString());
        found->second();
    }
    // Catches a case whose operation has left the list, as in the test of the instance operations.
    EXPECT_EQ(cases.size(), static_cast<size_t>(WANSDKEntrance::classOperationNames().size()));
}

TEST(BridgeSDKHolders, DescribeThemselvesByClassAndAddress) {
    const WANRPCHost host = WANRPCHost::RPCHost();
    // Prints the address of the object itself, so the expected text must use the same named
    // object.
    EXPECT_EQ(host.description(), QStringLiteral("<WANRPCHost 0x%1>").arg(reinterpret_cast<quintptr>(&host), 0, 16));
    const WANSDKConst constants = WANSDKConst::SDKConst();
    const WANUserStatus status = WANUserStatus::UserStatus();
    const WANUserType type = WANUserType::UserType();
    // Pairs each description with the start it should have; for these three the class name and the
    // closing bracket are checked, not the digits of the address.
    const std::pair<QString, QString> described[] = {
        {constants.description(), "<WANSDKConst 0x"},
        {status.description(), "<WANUserStatus 0x"},
        {type.description(), "<WANUserType 0x"},
    };
    for (const auto& [text, start] : described) EXPECT_TRUE(text.startsWith(start) && text.endsWith(">")) << text.toStdString();
}

}  // namespace bridge_sdk_entrance
