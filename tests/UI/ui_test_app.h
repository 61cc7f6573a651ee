// The one QApplication of the interface's test programs, offscreen, with a
// fixed font so that sizes and screenshots are the same on every machine,
// and where screenshots go.
#pragma once

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFont>
#include <QImage>
#include <QString>
#include <string>

#include "quenrak_test_paths.h"

namespace quenrak::test {

inline QApplication& uiApp() {
    static QApplication* const app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "quenrak-ui-tests";
        static char* argv[] = {name, nullptr};
        auto* made = new QApplication(argc, argv);
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(13);
        QApplication::setFont(font);
        return made;
    }();
    return *app;
}

// A fixture's first member, so that the application exists before the
// fixture's widgets.
struct UiAppFirst {
    UiAppFirst() { uiApp(); }
};

// Saves an image as screens/<name> in the build folder; the path.
inline QString saveScreenshot(const QImage& image, const QString& name) {
    const QString folder = QString::fromStdString(buildFolderPath("screens"));
    QDir().mkpath(folder);
    const QString path = folder + u'/' + name;
    image.save(path);
    return path;
}

// The image as the bytes of a PNG file.
inline QByteArray pngBytes(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

}  // namespace quenrak::test
