// Packs files into one zip archive: one entry per file, in the order given,
// named by the file's last path component, deflated at the best level. The
// archive is written beside its path and renamed over it, so a failure
// never leaves a half-written archive (nor removes an older one). Any
// thread; no shared state.
#pragma once

#include <QString>
#include <QStringList>

class FileCompressUtil {
public:
    // True when the archive is written. A file that cannot be read gives an
    // empty entry under its name and the others are still packed. False,
    // with a message in `error` when given, when the archive itself cannot
    // be created, written or closed.
    static bool zipCompressFiles(const QStringList& paths, const QString& compressedFileName,
                                 QString* error = nullptr);
};
