/*
 * Runs the patches that lie between the version recorded at the last run and the running one. The
 * constructor fills a table from version to patch; `runPatch` walks it, then records the running
 * version, so the next start with the same version does nothing.
 */
#include "Biz/Patch/logic_patch_manager.h"

#include <QStringList>

#include "Biz/System/system_util.h"

namespace biz {

namespace {

constexpr char kPatchLastVersion[] = "LastRunningAppVersionKey";
constexpr char kPatchMailShowMode[] = "UISettingMailShowModeSession";

}  // namespace

LogicPatchManager::LogicPatchManager(std::shared_ptr<QSettings> settings, QString runningVersion, Folders folders)
    : settings_(std::move(settings)), runningVersion_(std::move(runningVersion)), folders_(std::move(folders)) {
    patches_[QStringLiteral("0.9.0.1")] = [this] { swapMailShowMode(); };
    patches_[QStringLiteral("1.0.0.0")] = [this] { wipeDataFolders(); };
}

int LogicPatchManager::versionCompare(const QString& first, const QString& second) {
    QStringList a = first.split(u'.');
    QStringList b = second.split(u'.');
    while (a.size() < b.size()) a.push_back(QStringLiteral("0"));
    while (b.size() < a.size()) b.push_back(QStringLiteral("0"));
    for (qsizetype i = 0; i < a.size(); ++i) {
        // Compared as numbers, so "1.10" comes after "1.9".
        if (a[i] != b[i]) return a[i].toLongLong() < b[i].toLongLong() ? -1 : 1;
    }
    return 0;
}

void LogicPatchManager::runPatch() {
    const QString last = settings_->value(QString::fromLatin1(kPatchLastVersion)).toString();
    if (last.isEmpty() || last != runningVersion_) {
        if (!last.isEmpty()) {
            for (const auto& [version, patch] : patches_) {
                if (versionCompare(version, last) == 1 && versionCompare(version, runningVersion_) != 1) patch();
            }
        }
        settings_->setValue(QString::fromLatin1(kPatchLastVersion), runningVersion_);
        settings_->sync();
    }
}

void LogicPatchManager::swapMailShowMode() {
    const QVariant stored = settings_->value(QString::fromLatin1(kPatchMailShowMode));
    bool number = false;
    const qlonglong mode = stored.toLongLong(&number);
    qlonglong swapped = 0;
    // Swaps 1 and 0 and keeps other numbers; a missing or unreadable mode is stored as 0.
    if (number) swapped = mode == 1 ? 0 : mode == 0 ? 1 : mode;
    settings_->setValue(QString::fromLatin1(kPatchMailShowMode), swapped);
    settings_->sync();
}

void LogicPatchManager::wipeDataFolders() {
    remakeFolder(folders_.cache, folders_.keep);
    remakeFolder(folders_.data, folders_.keep);
}

}  // namespace biz
