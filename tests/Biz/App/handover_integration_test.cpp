// A second quenrak, with a first one listening, hands over its mail link and
// .eml path and exits 0 within 2 s of what starting the program costs,
// without making any of its folders (no database, settings or log is
// opened).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QElapsedTimer>
#include <QProcess>
#include <filesystem>

#include "Biz/Launch/single_instance.h"
#include "tests/Biz/biz_test_app.h"
#include "tests/support/temp_dir.h"

namespace biz_handover_test {

using quenrak::test::runBizUntil;

TEST(Handover, ASecondProcessHandsItsDocumentsToTheFirstAndExits) {
    quenrak::test::bizApp();
    quenrak::test::TempDir dir;
    const std::string runtime = dir.file("run");
    ::mkdir(runtime.c_str(), 0700);
    qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(runtime));
    biz::SingleInstance first(QStringLiteral("quenrak"));
    ASSERT_TRUE(first.listen());
    QStringList received;
    bool heard = false;
    QObject::connect(&first, &biz::SingleInstance::received, [&](const QStringList& documents) {
        received = documents;
        heard = true;
    });

    const QString link = QStringLiteral("mailto:a@b.example?subject=S&cc=c@d.example&cc=e@f.example");
    const QString eml = QString::fromStdString(dir.file("m.eml"));
    QProcess second;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime));
    for (const char* name : {"XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"}) {
        env.insert(name, QString::fromStdString(dir.file(name)));
    }
    env.insert("HOME", QString::fromStdString(dir.file("home")));
    // What starting the program costs on this machine now, measured on a
    // start that ends at its command line: a loaded machine, or a program
    // not yet in the page cache, slows that as much as the handover.
    QProcess plain;
    plain.setProcessEnvironment(env);
    QElapsedTimer plainClock;
    plainClock.start();
    plain.start(QStringLiteral(QUENRAK_PROGRAM), {"--no-such-option"});
    ASSERT_TRUE(plain.waitForFinished(30000));
    const qint64 startCost = plainClock.elapsed();
    EXPECT_EQ(plain.exitCode(), 2);

    second.setProcessEnvironment(env);
    QElapsedTimer clock;
    clock.start();
    second.start(QStringLiteral(QUENRAK_PROGRAM),
                 {"--settings", QString::fromStdString(dir.file("settings.json")), link, eml});
    ASSERT_TRUE(runBizUntil([&] { return heard && second.state() == QProcess::NotRunning; }, 10000))
        << second.readAllStandardError().toStdString();
    EXPECT_LT(clock.elapsed(), startCost + 2000) << "starting costs " << startCost << " ms";
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();
    EXPECT_EQ(received, (QStringList{link, eml}));
    for (const char* name : {"XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "home"}) {
        EXPECT_FALSE(std::filesystem::exists(dir.file(name))) << name;
    }
}

}  // namespace biz_handover_test
