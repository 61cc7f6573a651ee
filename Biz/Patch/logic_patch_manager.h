// One-time fixes after an upgrade: each patch belongs to the version that
// brought it, and runs when the program moves from an older version past
// it (up to and including the running one). A first run and a downgrade run
// none; the running version is recorded in every case.
#pragma once

#include <QSettings>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>

namespace biz {

class LogicPatchManager {
public:
    struct Folders {
        QString cache;  // <cache>/<bundle id>
        QString data;   // <data>/<bundle id>
        QStringList keep;  // left in place by the wipe (settings file, data lock)
    };
    LogicPatchManager(std::shared_ptr<QSettings> settings, QString runningVersion, Folders folders);

    void runPatch();
    // -1, 0 or 1; the shorter is padded with "0"; components that differ as
    // text compare by their numbers (so "01" after "1" answers 1).
    static int versionCompare(const QString& first, const QString& second);

    // The table, by version.
    std::map<QString, std::function<void()>>& patches() { return patches_; }

private:
    void swapMailShowMode();
    void wipeDataFolders();

    std::shared_ptr<QSettings> settings_;
    QString runningVersion_;
    Folders folders_;
    std::map<QString, std::function<void()>> patches_;
};

}  // namespace biz
