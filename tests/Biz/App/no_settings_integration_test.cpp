// The program started with no settings file anywhere: it prints in one line
// where it looked and exits non-zero, before it opens a window or makes
// any of the user's folders.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QFileInfo>
#include <QProcess>
#include <filesystem>

#include "tests/support/temp_dir.h"

namespace biz_no_settings_test {

TEST(NoSettings, AStartWithoutASettingsFileSaysWhereItLookedAndFails) {
    // The /etc path is outside the temporary folder and no variable here redirects it, so a file
    // there would be found and the expected failure would not happen.
    if (QFileInfo::exists("/etc/quenrak/settings.json")) GTEST_SKIP() << "this machine has /etc/quenrak/settings.json";
    quenrak::test::TempDir dir;
    const std::string runtime = dir.file("run");
    ::mkdir(runtime.c_str(), 0700);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime));
    for (const char* name : {"XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"}) {
        // These folders are only named, not created, so finding one at the end means the program
        // made it.
        env.insert(name, QString::fromStdString(dir.file(name)));
    }
    env.insert("HOME", QString::fromStdString(dir.file("home")));
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    QProcess program;
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(QUENRAK_PROGRAM), QStringList{});
    ASSERT_TRUE(program.waitForFinished(30000));
    // A crash could also leave a non-zero code, so the normal exit is checked first.
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_NE(program.exitCode(), 0);
    // Trimming drops the closing newline; any further line on standard error still breaks the
    // exact comparison below.
    const QString said = QString::fromUtf8(program.readAllStandardError()).trimmed();
    // With the temporary folder at /tmp/t, %1 becomes /tmp/t/XDG_DATA_HOME, since each folder is
    // named after its variable.
    const QString expected = QStringLiteral(
                                 "quenrak: no settings file: looked for %1/quenrak/settings.json and "
                                 "/etc/quenrak/settings.json; give one with --settings FILE")
                                 .arg(QString::fromStdString(dir.file("XDG_DATA_HOME")));
    EXPECT_EQ(said, expected);
    for (const char* name : {"XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"}) {
        EXPECT_FALSE(std::filesystem::exists(dir.file(name))) << name;
    }
}

}  // namespace biz_no_settings_test
