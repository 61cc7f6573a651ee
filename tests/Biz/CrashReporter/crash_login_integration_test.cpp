// The whole program against the local service: a crash report left by an
// earlier run is sent to the collection service after the sign-in, once,
// as event 61006 whose arg1 decodes to the report; without collection
// settings nothing is sent and the report stays new.
#include <gtest/gtest.h>
#include <unistd.h>


#include <QByteArray>
#include <QProcess>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

#include "quenrak_test_paths.h"
#include "tests/Biz/CrashReporter/gzip_reader.h"
#include "tests/Biz/biz_test_app.h"
#include "tests/Biz/demo_account.h"
#include "tests/service/client_settings.h"
#include "tests/service/demo_mailbox.h"
#include "tests/service/password_key.h"
#include "tests/service/test_service.h"
#include "tests/support/temp_dir.h"

namespace biz_crash_login_test {

namespace ts = quenrak::testservice;

// The test runs the built program as a child process in two rounds, with and without collection
// settings, while the test process itself hosts the service. It follows the child from outside,
// through the requests and events the service recorded and the files the child wrote. The order of
// steps matters: the service starts before the settings are made from its addresses, the report is
// in place before the program starts, and the results are judged after it has stopped.
constexpr const char* kAddress = "crash@quenrak.test";
constexpr const char* kPassword = "crash-password-81e2";
constexpr const char* kReportName = "Quenrak_2026-01-02-030405.crash";
constexpr const char* kReport =
    "Version: 0.1.0\nSignal: 11 (SIGSEGV)\n\nThread backtrace:\n/opt/quenrak(+0x10)[0x5555]\n\n"
    "Binary Images:\n0x1000 - 0x2000 /opt/quenrak\n";

using quenrak::test::decodeArg;

TEST(CrashLogin, AReportLeftBeforeIsSentOnceAfterTheSignIn) {
    quenrak::test::bizApp();
    // Each round has a folder and a service of its own, so the second cannot see the sent date or
    // the events of the first.
    for (const bool configured : {true, false}) {
        SCOPED_TRACE(configured ? "collection settings" : "none");
        quenrak::test::TempDir dir;
        ts::TestService service;
        std::string error;
        ASSERT_TRUE(quenrak::test::seedDemoAccount(service, kAddress, kPassword, "crash", &error)) << error;
        std::string dictionary(1024, '\0');
        // The cast keeps the low byte, so the values wrap: index 36 gives 252 and index 37 gives
        // 259 - 256 = 3. As 7 is odd, every byte value occurs, zero included.
        for (size_t i = 0; i < dictionary.size(); ++i) dictionary[i] = static_cast<char>(i * 7);
        service.state().with([&](ts::StateData& d) { d.collection.dictionary = dictionary; });
        ASSERT_TRUE(service.start().ok);
        // The lambda returns by value, so this is a copy that stays usable outside the call.
        const auto expected = service.state().with([](ts::StateData& d) { return d.collection; });

        auto shipped = ts::readJsonFile(QUENRAK_SOURCE_DIR + "/config/quenrak-settings.json", &error);
        ASSERT_TRUE(shipped) << error;
        nlohmann::json settings = ts::clientSettings(
            *shipped, {service.baseUrls(), service.clientId(), service.clientSecret(), service.certificateBase64()});
        settings["loginRouting"]["internalDomains"] = nlohmann::json::array({"quenrak.test"});
        // The session header names the program by the analytics key, not by
        // the core's application key.
        settings["application"]["key"] = "13572468";
        settings["analytics"] = {{"appKey", "24681357"}};
        if (configured) {
            // The values come from the service's own state, so both sides work with the same ones.
            // The dictionary goes in as Base64 because its raw bytes are not valid JSON text.
            settings["collection"] = {
                {"host", service.baseUrl("collection")},
                {"ak", expected.ak},
                {"s", expected.s},
                {"d", expected.d},
                {"sv", expected.sv},
                {"t", expected.t},
                {"dictionary", QByteArray::fromStdString(dictionary).toBase64().toStdString()},
            };
        }
        const std::string settingsFile = dir.file("settings.json");
        ASSERT_TRUE(ts::writePrivateFile(settingsFile, settings.dump(2), &error)) << error;

        // Must match the XDG_STATE_HOME given to the child below, or the program would not find
        // the report.
        const std::string crashes = dir.file("XDG_STATE_HOME") + "/quenrak/crashes";
        std::filesystem::create_directories(crashes);
        // The temporary stream closes at the end of the statement, so the report is written out
        // before the program starts.
        std::ofstream(crashes + "/" + kReportName) << kReport;

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Overrides what was copied from the system environment, so the child neither reads nor
        // changes the data of the user who runs the test.
        for (const char* name : {"XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"}) {
            env.insert(name, QString::fromStdString(dir.file(name)));
        }
        // The XDG rules ask for a runtime folder that only its owner can enter, hence mode 0700.
        const std::string runtime = dir.file("run");
        ::mkdir(runtime.c_str(), 0700);
        env.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime));
        env.insert("HOME", QString::fromStdString(dir.file("home")));
        env.insert("QT_QPA_PLATFORM", "offscreen");
        // The reading pane's web views: as root (a container, a CI machine) the
        // web engine starts only without its sandbox, as scripts/run.sh runs it.
        if (::geteuid() == 0) env.insert("QTWEBENGINE_DISABLE_SANDBOX", "1");
        env.remove("DISPLAY");
        env.remove("WAYLAND_DISPLAY");

        QProcess program;
        program.setProcessEnvironment(env);
        program.start(QStringLiteral(QUENRAK_PROGRAM), QStringList{"--settings", QString::fromStdString(settingsFile),
                                                                   "--sign-in", kAddress, "--password-stdin"});
        ASSERT_TRUE(program.waitForStarted(10000));
        // The password goes through standard input and so stays off the command line; closing the
        // channel then gives the child its end of input.
        program.write(QByteArray(kPassword) + "\n");
        program.closeWriteChannel();

        const auto sentTrace = [&] {
            return service.state().with([](ts::StateData& d) { return d.collection.events; });
        };
        // Signed in: the folders or mails were asked for. With collection settings
        // the report follows.
        const bool signedIn = quenrak::test::runBizUntil(
            [&] {
                for (const auto& request : service.requests()) {
                    if (request.path.find("folder") != std::string::npos ||
                        request.path.find("mail/") != std::string::npos) {
                        return true;
                    }
                }
                return false;
            },
            120000);
        bool sent = false;
        // Sent, then its date stored: the program is stopped only once the
        // user's defaults hold it.
        const std::string defaults = dir.file("XDG_CONFIG_HOME");
        // Searches every file below the config folder for the key, so the check does not depend on
        // the name of the defaults file.
        const auto dateStored = [&] {
            for (const auto& entry : std::filesystem::recursive_directory_iterator(defaults)) {
                std::ifstream in(entry.path());
                std::stringstream text;
                text << in.rdbuf();
                if (text.str().find("KVMCrashReporterLastCrashReportDateKey") != std::string::npos) return true;
            }
            return false;
        };
        if (configured) {
            sent = quenrak::test::runBizUntil([&] { return !sentTrace().empty(); }, 60000);
            // The result is not looked at here; the same check is made again at the end, once the
            // program has stopped.
            quenrak::test::runBizUntil(dateStored, 30000);
        }
        else quenrak::test::runBizUntil([] { return false; }, 3000);
        program.terminate();
        // Asked to end first, and killed only if it is still running after 20 seconds.
        if (!program.waitForFinished(20000)) program.kill();
        program.waitForFinished(5000);
        const std::string printed = (program.readAllStandardOutput() + program.readAllStandardError()).toStdString();
        // Checked only now, so that a failed sign-in does not leave the child running and the
        // message can show all it printed.
        ASSERT_TRUE(signedIn) << printed;

        const auto events = sentTrace();
        // Without collection settings the program had three more seconds after the sign-in, and no
        // event may have come in that time.
        if (!configured) {
            EXPECT_TRUE(events.empty());
            EXPECT_TRUE(std::filesystem::exists(crashes + "/" + kReportName));
            continue;
        }
        ASSERT_TRUE(sent) << printed;
        size_t ours = 0;
        for (const auto& event : events) {
            // Holds for each event received, so an event of another kind fails the test too.
            EXPECT_EQ(event.trace[2], "QuenrakCrashReport");
            EXPECT_EQ(event.trace[3], "61006");
            EXPECT_EQ(event.header[12], "24681357");
            EXPECT_EQ(event.header[15], kAddress);
            // Adds 1 for an event whose argument decodes to exactly the report text; a total of 2
            // would mean it was sent twice.
            ours += decodeArg(event.trace[4]) == kReport;
        }
        EXPECT_EQ(ours, 1u);
        // The report stays; the date of the newest one sent says it went.
        EXPECT_TRUE(std::filesystem::exists(crashes + "/" + kReportName));
        // Reads the files as the stopped program left them, so the date has really reached the
        // disk.
        EXPECT_TRUE(dateStored());
    }
}

}  // namespace biz_crash_login_test
