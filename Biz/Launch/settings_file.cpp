/*
 * Picks the settings file by testing paths for a readable regular file, without opening any; the
 * result carries either a path or an error.
 */
#include "Biz/Launch/settings_file.h"

#include <QFileInfo>

namespace biz {

namespace {

bool readableFile(const QString& path) {
    const QFileInfo info(path);
    return info.isFile() && info.isReadable();
}

}  // namespace

QStringList defaultSettingsFiles(const QString& dataFolder) {
    return {dataFolder + QStringLiteral("/settings.json"), QStringLiteral("/etc/quenrak/settings.json")};
}

SettingsFileLookup findSettingsFile(const QString& given, const QStringList& candidates) {
    if (!given.isEmpty()) {
        // A bad --settings path ends the search instead of falling back to the candidates, so a
        // typing error cannot start the program with other settings.
        if (readableFile(given)) return {QFileInfo(given).absoluteFilePath(), {}};
        return {{}, QStringLiteral("the settings file %1 (from --settings) is not a readable file").arg(given)};
    }
    for (const QString& candidate : candidates) {
        if (readableFile(candidate)) return {candidate, {}};
    }
    return {{},
            QStringLiteral("no settings file: looked for %1; give one with --settings FILE")
                .arg(candidates.join(QStringLiteral(" and ")))};
}

}  // namespace biz
