// Where the settings file is found: the command line's wins, else the first
// readable file of the places looked at; a start that finds none names every
// place it looked, and a --settings that names no readable file says so.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

#include "Biz/Launch/settings_file.h"
#include "tests/support/temp_dir.h"

namespace biz_settings_file_test {

TEST(SettingsFile, TheCommandLineWinsThenTheFirstReadablePlace) {
    quenrak::test::TempDir dir;
    const QString user = QString::fromStdString(dir.file("user.json"));
    const QString machine = QString::fromStdString(dir.file("machine.json"));
    const QString given = QString::fromStdString(dir.file("given.json"));
    const QString folder = QString::fromStdString(dir.file("folder.json"));
    for (const QString& path : {machine, given}) std::ofstream(path.toStdString()) << "{}";
    ::mkdir(folder.toLocal8Bit().constData(), 0700);

    struct Case {
        QString given;
        QStringList candidates;
        QString found;
    };
    const Case cases[] = {
        {given, {user, machine}, given},
        {{}, {user, machine}, machine},      // the user's file is missing
        {{}, {folder, machine}, machine},    // a folder is not a settings file
        {{}, {given, machine}, given},
    };
    for (const Case& c : cases) {
        const biz::SettingsFileLookup found = biz::findSettingsFile(c.given, c.candidates);
        EXPECT_EQ(found.path, c.found) << c.candidates.join(',').toStdString();
        EXPECT_TRUE(found.error.isEmpty());
    }
}

TEST(SettingsFile, NoneFoundNamesEveryPlaceInOneLine) {
    quenrak::test::TempDir dir;
    const QStringList places = biz::defaultSettingsFiles(QString::fromStdString(dir.file("data/quenrak")));
    ASSERT_EQ(places.size(), 2);
    EXPECT_EQ(places[0], QString::fromStdString(dir.file("data/quenrak/settings.json")));
    EXPECT_EQ(places[1], "/etc/quenrak/settings.json");

    const QStringList missing{QString::fromStdString(dir.file("a.json")), QString::fromStdString(dir.file("b.json"))};
    const biz::SettingsFileLookup none = biz::findSettingsFile({}, missing);
    EXPECT_TRUE(none.path.isEmpty());
    EXPECT_TRUE(none.error.contains(missing[0])) << none.error.toStdString();
    EXPECT_TRUE(none.error.contains(missing[1])) << none.error.toStdString();
    EXPECT_TRUE(none.error.contains("--settings")) << none.error.toStdString();
    EXPECT_FALSE(none.error.contains('\n'));

    // A named file that is missing is not replaced by one found elsewhere.
    std::ofstream(missing[1].toStdString()) << "{}";
    const biz::SettingsFileLookup wrong = biz::findSettingsFile(missing[0], missing);
    EXPECT_TRUE(wrong.path.isEmpty());
    EXPECT_TRUE(wrong.error.contains(missing[0])) << wrong.error.toStdString();
}

}  // namespace biz_settings_file_test
