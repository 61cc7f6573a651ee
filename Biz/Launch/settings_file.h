// Where the program finds its settings file. The command line's --settings
// wins; without it the user's own file in the data folder
// ($XDG_DATA_HOME/quenrak/settings.json), then the machine's
// (/etc/quenrak/settings.json). A start that finds none says in one line
// where it looked.
#pragma once

#include <QString>
#include <QStringList>

namespace biz {

struct SettingsFileLookup {
    // The file to read, or empty when none was found.
    QString path;
    // One line for the user when `path` is empty: what is missing and where
    // the program looked.
    QString error;
};

// The places looked at without --settings, in order.
QStringList defaultSettingsFiles(const QString& dataFolder);

// `given` is the command line's --settings (empty when absent); it must be
// a readable file. Otherwise the first readable file of `candidates`.
SettingsFileLookup findSettingsFile(const QString& given, const QStringList& candidates);

}  // namespace biz
