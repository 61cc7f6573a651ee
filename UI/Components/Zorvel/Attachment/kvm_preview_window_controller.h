// A mail body zoomed out into a window of its own. The reader asks for its
// body's width and a height of 800; the window is as wide as that plus 10,
// but never wider than the narrowest screen less 20, and on first
// activation it grows from a 50 x 50 square in the middle of the screen
// while fading in (0.3 s), then lays the HTML out again at its final size.
// The detached-window manager keeps the controller while the window is
// open. GUI thread.
#pragma once

#include <QList>
#include <QRect>
#include <QSizeF>
#include <QString>
#include <QVariant>
#include <QWidget>
#include <functional>

#include "UI/Components/Common/wan_base_window_controller.h"

namespace kvm::attachment {

// The window's content: renders the HTML with scripts and remote loads
// off. `loadHtml` lays it out at the content's current size.
class KVMHtmlPreviewContent : public QWidget {
public:
    using QWidget::QWidget;
    virtual void loadHtml() = 0;
};

using HtmlPreviewContentFactory =
    std::function<KVMHtmlPreviewContent*(const QSizeF& size, const QString& html, const QVariant& style)>;

class KVMPreviewWindowController final : public WANBaseWindowController {
    Q_OBJECT
public:
    // Opens a new preview window; the factory makes its content (a locked
    // web view when none is given).
    static KVMPreviewWindowController* showHtmlPreview(const QString& html, const QVariant& style,
                                                       const QSizeF& size,
                                                       const HtmlPreviewContentFactory& factory = {});

    // The window width for the screens' visible widths: the smaller of the
    // narrowest less 20 and the wanted width plus 10.
    static qreal previewWidth(const QList<qreal>& visibleWidths, qreal wantedWidth);
    // The final size fitted into the visible frame: a side at least as
    // long as the frame's becomes the frame's less 20.
    static QSizeF fittedSize(const QSizeF& finalSize, const QSizeF& visible);
    // Where the window starts (50 x 50 in the middle of the visible size,
    // the frame's own origin not added) and where it ends (centred in it).
    static QRect startFrame(const QRect& visible);
    static QRect endFrame(const QRect& visible, const QSizeF& finalSize);

    QSizeF finalSize;
    bool hasAnimated = false;

    KVMHtmlPreviewContent* content() const { return content_; }
    // The first activation's animation, also called by the window's
    // activation; later calls do nothing.
    void windowDidBecomeKey();

signals:
    void animationFinished();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    KVMPreviewWindowController(QWidget* window, KVMHtmlPreviewContent* content);

    KVMHtmlPreviewContent* content_;
};

}  // namespace kvm::attachment
