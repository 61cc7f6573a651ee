// How the whole program ends: SIGTERM and SIGINT end a signed-in run as Quit
// does (exit 0, the run's mark removed, so the next start sees no crash); a
// launch that fails after marking its run removes the mark; a second copy
// that can neither hand over nor listen refuses to start and leaves the
// running copy and its crash folder alone. The log names the language the
// interface speaks; the first start turns launch at login on.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <map>
#include <vector>

#include "Biz/Launch/quit_signals.h"
#include "Biz/Launch/single_instance.h"
#include "quenrak_test_paths.h"
#include "tests/Biz/biz_test_app.h"
#include "tests/Biz/demo_account.h"
#include "tests/service/client_settings.h"
#include "tests/service/test_service.h"
#include "tests/support/temp_dir.h"

namespace biz_program_end_test {

namespace ts = quenrak::testservice;
namespace fs = std::filesystem;
using quenrak::test::runBizUntil;

constexpr const char* kAddress = "end@quenrak.test";
constexpr const char* kPassword = "end-password-5c1d";

// The program's folders under one temporary folder, and the service it
// signs in to.
class ProgramWorld {
public:
    ProgramWorld() {
        quenrak::test::bizApp();
        for (const char* name : {"XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"}) {
            env_.insert(name, QString::fromStdString(dir_.file(name)));
        }
        ::mkdir(runtime().c_str(), 0700);
        env_.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime()));
        env_.insert("HOME", QString::fromStdString(dir_.file("home")));
        env_.insert("QT_QPA_PLATFORM", "offscreen");
        if (::geteuid() == 0) env_.insert("QTWEBENGINE_DISABLE_SANDBOX", "1");
        env_.remove("DISPLAY");
        env_.remove("WAYLAND_DISPLAY");
        // A desktop that names no language: the interface is English.
        for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES"}) env_.remove(name);
        env_.insert("LANG", "C.UTF-8");
        // A clean end runs the leak check, whose verdict is the exit code:
        // the web engine's and the system libraries' caches are set aside.
        env_.insert("LSAN_OPTIONS",
                    QString::fromStdString("suppressions=" + QUENRAK_SOURCE_DIR + "/tests/Biz/App/web_engine_lsan.supp"));
        // The web engine, built without the sanitizers, frees some of its
        // objects through a base without their size (as the tests that show
        // pages and the whole-program driver, this one check is set aside).
        const QString asan = env_.value("ASAN_OPTIONS");
        env_.insert("ASAN_OPTIONS", (asan.isEmpty() ? QString() : asan + ":") + "new_delete_type_mismatch=0");
    }

    // Starts the service and writes the settings that name it.
    bool startService(std::string* error) {
        if (!quenrak::test::seedDemoAccount(service_, kAddress, kPassword, "end", error)) return false;
        if (!service_.start().ok) return false;
        auto shipped = ts::readJsonFile(QUENRAK_SOURCE_DIR + "/config/quenrak-settings.json", error);
        if (!shipped) return false;
        nlohmann::json settings = ts::clientSettings(
            *shipped, {service_.baseUrls(), service_.clientId(), service_.clientSecret(), service_.certificateBase64()});
        settings["loginRouting"]["internalDomains"] = nlohmann::json::array({"quenrak.test"});
        return ts::writePrivateFile(settingsFile(), settings.dump(2), error);
    }

    std::string runtime() const { return dir_.file("run"); }
    std::string settingsFile() const { return dir_.file("settings.json"); }
    std::string crashes() const { return dir_.file("XDG_STATE_HOME") + "/quenrak/crashes"; }
    std::string dataFolder() const { return dir_.file("XDG_DATA_HOME"); }
    std::string configFolder() const { return dir_.file("XDG_CONFIG_HOME"); }
    std::string log() const {
        std::ifstream in(dir_.file("XDG_STATE_HOME") + "/quenrak/logs/quenrak.log");
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::string socketPath() const { return runtime() + "/quenrak-" + std::to_string(::getuid()) + ".socket"; }
    bool marked() const { return fs::exists(crashes() + "/running"); }
    int reports() const {
        int count = 0;
        std::error_code error;
        for (fs::directory_iterator it(crashes(), error), end; !error && it != end; it.increment(error)) {
            if (it->path().extension() == ".crash") ++count;
        }
        return count;
    }

    void start(QProcess& program, QStringList arguments, bool signIn) {
        program.setProcessEnvironment(env_);
        if (signIn) arguments += {"--sign-in", kAddress, "--password-stdin"};
        program.start(QStringLiteral(QUENRAK_PROGRAM), arguments);
        ASSERT_TRUE(program.waitForStarted(10000));
        if (signIn) program.write(QByteArray(kPassword) + "\n");
        program.closeWriteChannel();
    }

    bool signedIn(int timeoutMs) {
        return runBizUntil(
            [&] {
                for (const auto& request : service_.requests()) {
                    if (request.path.find("folder") != std::string::npos) return true;
                }
                return false;
            },
            timeoutMs);
    }

    static std::string printed(QProcess& program) {
        return (program.readAllStandardOutput() + program.readAllStandardError()).toStdString();
    }

private:
    quenrak::test::TempDir dir_;
    ts::TestService service_;
    QProcessEnvironment env_ = QProcessEnvironment::systemEnvironment();
};

TEST(ProgramEnd, ASignalEndsARunAsQuitDoesAndASecondCopyThatCannotHandOverRefusesToStart) {
    ProgramWorld world;
    std::string error;
    ASSERT_TRUE(world.startService(&error)) << error;
    QProcess first;
    world.start(first, {"--settings", QString::fromStdString(world.settingsFile())}, true);
    ASSERT_TRUE(world.signedIn(120000)) << ProgramWorld::printed(first);
    ASSERT_TRUE(world.marked());
    // The first start's settings turn launch at login on: the desktop's
    // autostart entry (in this world's configuration folder) names the
    // program as it was started.
    std::ifstream autostart(world.configFolder() + "/autostart/quenrak.desktop");
    const std::string entry((std::istreambuf_iterator<char>(autostart)), std::istreambuf_iterator<char>());
    EXPECT_NE(entry.find("--settings"), std::string::npos) << "no autostart entry after the first start: " << entry;

    // The first copy's socket is taken away: with its path made unusable
    // the second can neither hand over nor listen; with the path free it
    // could listen, and the data folder's lock stops it. Either way it says
    // why and opens none of the first copy's databases.
    ASSERT_TRUE(fs::remove(world.socketPath()));
    for (const bool pathUsable : {false, true}) {
        SCOPED_TRACE(pathUsable ? "the socket's path free" : "the socket's path taken");
        if (pathUsable) {
            fs::remove(world.socketPath());
        } else {
            fs::create_directory(world.socketPath());
        }
        // The databases a copy opens are named in the shared log.
        const auto opened = [&] {
            const std::string text = world.log();
            size_t count = 0;
            for (size_t at = text.find("Open User DB"); at != std::string::npos; at = text.find("Open User DB", at + 1))
                ++count;
            return count;
        };
        const size_t openedBefore = opened();
        QProcess second;
        world.start(second, {"--settings", QString::fromStdString(world.settingsFile())}, false);
        const bool refused = second.waitForFinished(30000);
        if (!refused) {
            second.kill();
            second.waitForFinished(5000);
        }
        const std::string said = ProgramWorld::printed(second);
        EXPECT_TRUE(refused) << "the second copy kept running: " << said;
        EXPECT_NE(second.exitCode(), 0);
        EXPECT_NE(said.find("already running"), std::string::npos) << said;
        EXPECT_EQ(opened(), openedBefore) << "the second copy opened a database of the first";
        // The running copy's mark was not taken for a crash.
        EXPECT_EQ(world.reports(), 0);
        EXPECT_TRUE(world.marked());
        EXPECT_EQ(first.state(), QProcess::Running);
    }

    ::kill(static_cast<pid_t>(first.processId()), SIGTERM);
    const bool ended = first.waitForFinished(30000);
    if (!ended) first.kill();
    first.waitForFinished(5000);
    ASSERT_TRUE(ended) << "SIGTERM did not end the program";
    EXPECT_EQ(first.exitStatus(), QProcess::NormalExit) << ProgramWorld::printed(first);
    EXPECT_EQ(first.exitCode(), 0) << ProgramWorld::printed(first);
    EXPECT_FALSE(world.marked()) << "the next start would count this run as a crash";
    EXPECT_EQ(world.reports(), 0);
    // The log names the interface's language, and its last lines are kept.
    const std::string log = world.log();
    EXPECT_NE(log.find("Application Launch with locale = en\n"), std::string::npos) << log.substr(0, 2000);
}

TEST(ProgramEnd, ALaunchThatFailsAfterMarkingItsRunRemovesTheMark) {
    ProgramWorld world;
    std::ofstream(world.settingsFile()) << "{ not settings";
    for (int run = 0; run < 2; ++run) {
        QProcess program;
        world.start(program, {"--settings", QString::fromStdString(world.settingsFile())}, false);
        ASSERT_TRUE(program.waitForFinished(30000));
        EXPECT_EQ(program.exitCode(), 1) << ProgramWorld::printed(program);
        EXPECT_FALSE(world.marked());
        EXPECT_EQ(world.reports(), 0) << "run " << run;
    }
}

TEST(QuitSignals, SigtermAndSigintAskTheEventLoopToQuit) {
    quenrak::test::bizApp();
    biz::QuitSignals taker;
    ASSERT_TRUE(taker.installed());
    // One taker per process: a second object leaves the first in charge.
    biz::QuitSignals another;
    EXPECT_FALSE(another.installed());
    QSignalSpy spy(&taker, &biz::QuitSignals::quitRequested);
    for (int number : {SIGTERM, SIGINT}) {
        spy.clear();
        ASSERT_EQ(::raise(number), 0);
        ASSERT_TRUE(runBizUntil([&] { return spy.count() > 0; }, 5000));
        EXPECT_EQ(spy.takeFirst().at(0).toInt(), number);
    }
}

}  // namespace biz_program_end_test
