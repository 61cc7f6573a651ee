#pragma once
// What the benchmarks of the reader's web views share: the start of a
// program that shows web pages, and the wait for a page's text to be
// painted, told by the pixels of its colour.
#include <unistd.h>

#include <QApplication>
#include <QColor>
#include <QDeadlineTimer>
#include <QFont>
#include <QImage>
#include <QTimer>
#include <QWidget>
#include <cstdlib>

#include "UI/Components/Zorvel/H5/quenrak_url_scheme.h"

namespace quenrak::bench {

// Before the QApplication: the web engine's sandbox off as root, the
// program's URL scheme registered and the GL contexts shared.
inline void prepareWebViews() {
    if (geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    zorvel::registerQuenrakUrlScheme();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

// After it: one font of one size, so that runs paint the same text.
inline void useBenchFont() {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(13);
    QApplication::setFont(font);
}

// How many pixels of `image` are near `colour` (each channel within 40).
inline int pixelsNear(const QImage& image, const QColor& colour) {
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    int count = 0;
    for (int y = 0; y < rgb.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x) {
            if (std::abs(qRed(line[x]) - colour.red()) < 40 && std::abs(qGreen(line[x]) - colour.green()) < 40 &&
                std::abs(qBlue(line[x]) - colour.blue()) < 40) {
                ++count;
            }
        }
    }
    return count;
}

// Runs the event loop until the widget `view()` answers is visible and
// paints `pixels` pixels of `colour`; false after 10 s. The view is asked
// again each time (one may be made meanwhile).
template <typename View>
bool waitForText(View view, const QColor& colour, int pixels) {
    QDeadlineTimer deadline(10000);
    QTimer tick;
    tick.start(2);
    for (;;) {
        QWidget* shown = view();
        if (shown && shown->isVisible() && pixelsNear(shown->grab().toImage(), colour) >= pixels) return true;
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    }
}

}  // namespace quenrak::bench
