// What the file opener hands to the desktop, recorded instead of done:
// the local paths opened and those shown in the file manager.
#pragma once

#include <QStringList>
#include <QUrl>

#include "UI/Components/Common/wan_file_open_util.h"

namespace quenrak::test {

class RecordingDesktop final : public kvm::FileOpenDesktop {
public:
    bool openUrl(const QUrl& url) override {
        opened << url.toLocalFile();
        return true;
    }
    bool showInFileManager(const QString& path) override {
        shown << path;
        return true;
    }
    bool hasApplicationFor(const QString& path) override { return !unhandled.contains(path); }
    QStringList opened, shown;
    // Files of a type no application takes.
    QStringList unhandled;
};

}  // namespace quenrak::test
