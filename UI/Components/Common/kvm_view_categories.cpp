#include "UI/Components/Common/kvm_view_categories.h"

#include <QApplication>
#include <QLineEdit>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>

namespace kvm::view {

double a4PrintScale(double paperWidth, double viewWidth) { return paperWidth / (viewWidth + 40); }

bool A4SizePrint(QWidget* view, QPrinter* printer) {
    if (!view) return false;
    std::unique_ptr<QPrinter> own;
    if (!printer) {
        own = std::make_unique<QPrinter>(QPrinter::HighResolution);
        own->setPageSize(QPageSize(QPageSize::A4));
        QPrintDialog dialog(own.get(), view);
        if (dialog.exec() != QDialog::Accepted) return false;
        printer = own.get();
    }
    printer->setFullPage(true);
    printer->setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter;
    if (!painter.begin(printer)) return false;
    const QRectF paper = printer->pageLayout().fullRectPixels(printer->resolution());
    const double scale = a4PrintScale(paper.width(), view->width());
    // Centred both ways on the paper.
    painter.translate((paper.width() - view->width() * scale) / 2, std::max(0.0, (paper.height() - view->height() * scale) / 2));
    painter.scale(scale, scale);
    view->render(&painter);
    return painter.end();
}

}  // namespace kvm::view

namespace kvm::font {

namespace {
QFont systemFont(double pixelSize, QFont::Weight weight) {
    QFont font = QApplication::font();
    font.setPixelSize(std::max(1, qRound(pixelSize)));
    font.setWeight(weight);
    return font;
}
}  // namespace

QFont mediumSystemFontOfSize(double pixelSize) { return systemFont(pixelSize, QFont::Medium); }
QFont lightSystemFontOfSize(double pixelSize) { return systemFont(pixelSize, QFont::Light); }

}  // namespace kvm::font

namespace kvm::window {

void hideTrafficLights(QWidget* window) {
    if (!window) return;
    Qt::WindowFlags flags = window->windowFlags() | Qt::CustomizeWindowHint;
    flags &= ~(Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint);
    window->setWindowFlags(flags);
}

bool isFullScreen(const QWidget* window) { return window && (window->windowState() & Qt::WindowFullScreen); }

}  // namespace kvm::window

namespace kvm::textview {

QWidget* getTextField(QWidget* editor) {
    if (!editor) return nullptr;
    QWidget* parent = editor->parentWidget();
    if (qobject_cast<QLineEdit*>(parent)) return parent;
    QWidget* grand = parent ? parent->parentWidget() : nullptr;
    if (qobject_cast<QLineEdit*>(grand)) return grand;
    return nullptr;
}

}  // namespace kvm::textview
