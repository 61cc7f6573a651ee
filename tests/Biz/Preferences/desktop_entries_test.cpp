// Launch at login and the default mail client on the desktop: the
// autostart entry is written and removed, its Exec line quoted and escaped
// per the Desktop Entry rules, and the mailto handler round-trips through
// xdg-mime; giving the role up leaves other handlers in mimeapps.list. With
// an installed entry, that one is the handler and no user entry hides it.
// A registration the desktop refuses is logged with its status.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QElapsedTimer>

#include "Biz/Preferences/desktop_integration.h"
#include "tests/Biz/biz_test_app.h"
#include "tests/support/capture_logger.h"

namespace {

QString readText(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// An xdg-mime of `script` first on the PATH while the object lives.
class FakeXdgMime {
public:
    FakeXdgMime(const QTemporaryDir& dir, const char* script) : path_(qgetenv("PATH")) {
        const QString bin = dir.filePath("bin");
        QDir().mkpath(bin);
        QFile fake(bin + "/xdg-mime");
        if (fake.open(QIODevice::WriteOnly)) fake.write(script);
        fake.close();
        fake.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv("PATH", bin.toUtf8() + ':' + path_);
    }
    ~FakeXdgMime() { qputenv("PATH", path_); }

private:
    const QByteArray path_;
};

TEST(DesktopIntegrationTest, ExecLinesQuoteAndEscapeReservedCharacters) {
    struct Case {
        QStringList command;
        const char* exec;
    };
    const Case cases[] = {
        {{"/usr/bin/quenrak"}, "/usr/bin/quenrak"},
        {{"/opt/my apps/quenrak", "--settings", "/home/a/s.json"}, "\"/opt/my apps/quenrak\" --settings /home/a/s.json"},
        {{"/q", "a$b", "c\"d"}, "/q \"a\\\\$b\" \"c\\\\\"d\""},
        {{"/q", "back\\slash"}, "/q \"back\\\\\\\\slash\""},
        {{"/q", "100%"}, "/q 100%%"},
        {{"/q", ""}, "/q \"\""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(biz::DesktopIntegration::execLine(c.command), QString::fromUtf8(c.exec)) << c.exec;
    }
}

TEST(DesktopIntegrationTest, TheAutostartEntryIsWrittenAndRemoved) {
    QTemporaryDir dir;
    biz::DesktopIntegration desktop({dir.filePath("config"), dir.filePath("data"), {}},
                                    {"/opt/my apps/quenrak", "--settings", "/s.json"});
    EXPECT_FALSE(desktop.launchAtLogin());
    ASSERT_TRUE(desktop.setLaunchAtLogin(true));
    EXPECT_TRUE(desktop.launchAtLogin());
    EXPECT_EQ(desktop.autostartPath(), dir.filePath("config/autostart/quenrak.desktop"));
    const QString text = readText(desktop.autostartPath());
    EXPECT_TRUE(text.startsWith("[Desktop Entry]\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("\nExec=\"/opt/my apps/quenrak\" --settings /s.json\n")) << text.toStdString();
    ASSERT_TRUE(desktop.setLaunchAtLogin(false));
    EXPECT_FALSE(desktop.launchAtLogin());
    EXPECT_TRUE(desktop.setLaunchAtLogin(false));
}

TEST(DesktopIntegrationTest, TheMailClientRoundTripsThroughXdgMime) {
    quenrak::test::bizApp();
    QTemporaryDir dir;
    biz::DesktopIntegration desktop({dir.filePath("config"), dir.filePath("data"), {}}, {"/usr/bin/quenrak"});
    EXPECT_FALSE(desktop.isDefaultMailClient());
    ASSERT_TRUE(desktop.setDefaultMailClient(true));
    EXPECT_TRUE(desktop.isDefaultMailClient());
    EXPECT_TRUE(readText(desktop.applicationPath()).contains("\nMimeType=x-scheme-handler/mailto;message/rfc822;\n"));
    EXPECT_TRUE(readText(desktop.applicationPath()).contains("\nExec=/usr/bin/quenrak %u\n"));

    // Another handler listed after ours stays; only our name goes.
    QFile list(desktop.mimeAppsPath());
    ASSERT_TRUE(list.open(QIODevice::WriteOnly));
    list.write("[Default Applications]\nx-scheme-handler/mailto=quenrak.desktop;other.desktop;\ntext/html=web.desktop\n");
    list.close();
    ASSERT_TRUE(desktop.setDefaultMailClient(false));
    EXPECT_FALSE(desktop.isDefaultMailClient());
    const QString text = readText(desktop.mimeAppsPath());
    EXPECT_TRUE(text.contains("x-scheme-handler/mailto=other.desktop;\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("text/html=web.desktop")) << text.toStdString();
}

TEST(DesktopIntegrationTest, AnInstalledEntryIsTheMailClientAndNoUserEntryHidesIt) {
    quenrak::test::bizApp();
    QTemporaryDir dir;
    const QString installed = dir.filePath("prefix/share/applications/quenrak.desktop");
    QDir().mkpath(QFileInfo(installed).path());
    QFile entry(installed);
    ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
    entry.write("[Desktop Entry]\nType=Application\nName=Quenrak\nExec=quenrak %u\n"
                "MimeType=x-scheme-handler/mailto;message/rfc822;\n");
    entry.close();
    biz::DesktopIntegration desktop({dir.filePath("config"), dir.filePath("data"),
                                     {dir.filePath("nothing-here"), dir.filePath("prefix/share")}},
                                    {"/usr/local/bin/quenrak"});
    EXPECT_EQ(desktop.installedEntryPath(), installed);
    // An entry an older run from the build folder wrote would shadow it.
    QDir().mkpath(QFileInfo(desktop.applicationPath()).path());
    QFile old(desktop.applicationPath());
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("[Desktop Entry]\nType=Application\nName=Quenrak\nExec=/old/quenrak %u\nNoDisplay=true\n");
    old.close();

    ASSERT_TRUE(desktop.setDefaultMailClient(true));
    EXPECT_FALSE(QFileInfo::exists(desktop.applicationPath()));
    EXPECT_TRUE(desktop.isDefaultMailClient());
    EXPECT_TRUE(readText(desktop.mimeAppsPath()).contains("x-scheme-handler/mailto=quenrak.desktop"));
    ASSERT_TRUE(desktop.setDefaultMailClient(false));
    EXPECT_FALSE(desktop.isDefaultMailClient());
    EXPECT_TRUE(QFileInfo::exists(installed));
}

TEST(DesktopIntegrationTest, ARefusedMailHandlerRegistrationIsLoggedWithItsStatus) {
    quenrak::test::bizApp();
    QTemporaryDir dir;
    const FakeXdgMime refusing(dir, "#!/bin/sh\nexit 3\n");
    quenrak::test::ScopedCaptureLogger log;
    biz::DesktopIntegration desktop({dir.filePath("config"), dir.filePath("data"), {}}, {"/usr/bin/quenrak"});
    EXPECT_FALSE(desktop.setDefaultMailClient(true));
    EXPECT_TRUE(log->contains("setDefaultMailClient failed: 3"));
}

// A desktop entry that cannot be written, or a mimeapps.list that cannot be
// read back, fails the registration in either direction, each with a line.
TEST(DesktopIntegrationTest, FilesThatCannotBeWrittenFailTheRegistrationWithALine) {
    quenrak::test::bizApp();
    QTemporaryDir dir;
    const FakeXdgMime accepting(dir, "#!/bin/sh\nexit 0\n");
    // A file where the folders should be: nothing can be made under them.
    QFile blocker(dir.filePath("data"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QDir().mkpath(dir.filePath("config/mimeapps.list"));
    quenrak::test::ScopedCaptureLogger on;
    biz::DesktopIntegration desktop({dir.filePath("config"), dir.filePath("data"), {}}, {"/usr/bin/quenrak"});
    EXPECT_FALSE(desktop.setDefaultMailClient(true));
    EXPECT_TRUE(on->contains("setDefaultMailClient failed: -1"));
    quenrak::test::ScopedCaptureLogger off;
    EXPECT_FALSE(desktop.setDefaultMailClient(false));
    EXPECT_TRUE(off->contains("setDefaultMailClient failed: "));
}

// The preferences ask without waiting: a desktop whose xdg-mime takes a
// second answers later, once, and the caller was never held up.
TEST(DesktopIntegrationTest, AskingForTheMailClientDoesNotWaitForXdgMime) {
    quenrak::test::bizApp();
    QTemporaryDir dir;
    const FakeXdgMime slow(dir, "#!/bin/sh\nsleep 1\necho quenrak.desktop\n");
    biz::DesktopIntegration desktop({dir.filePath("config"), dir.filePath("data"), {}}, {"/usr/bin/quenrak"});
    QDir().mkpath(dir.filePath("config"));
    QFile list(desktop.mimeAppsPath());
    ASSERT_TRUE(list.open(QIODevice::WriteOnly));
    list.write("[Default Applications]\nx-scheme-handler/mailto=quenrak.desktop;\n");
    list.close();

    QObject context;
    QList<bool> answers;
    QElapsedTimer clock;
    clock.start();
    desktop.queryDefaultMailClient(&context, [&](bool isDefault) { answers << isDefault; });
    EXPECT_LT(clock.elapsed(), 500);
    EXPECT_TRUE(answers.isEmpty());
    EXPECT_TRUE(quenrak::test::runBizUntil([&] { return !answers.isEmpty(); }));
    quenrak::test::runBizUntil([] { return false; }, 200);
    EXPECT_EQ(answers, QList<bool>{true});

    // Not named in the user's list: no, without asking the desktop.
    list.remove();
    answers.clear();
    desktop.queryDefaultMailClient(&context, [&](bool isDefault) { answers << isDefault; });
    EXPECT_TRUE(quenrak::test::runBizUntil([&] { return !answers.isEmpty(); }));
    EXPECT_EQ(answers, QList<bool>{false});

    // The asker gone first: nothing answers.
    QFile again(desktop.mimeAppsPath());
    ASSERT_TRUE(again.open(QIODevice::WriteOnly));
    again.write("[Default Applications]\nx-scheme-handler/mailto=quenrak.desktop;\n");
    again.close();
    bool heard = false;
    {
        QObject gone;
        desktop.queryDefaultMailClient(&gone, [&](bool) { heard = true; });
    }
    quenrak::test::runBizUntil([] { return false; }, 1500);
    EXPECT_FALSE(heard);
}

}  // namespace
