/*
 * Opens an HTML body in its own top-level window and animates it once. showHtmlPreview settles the
 * width from the screens, builds the content, loads it and shows the window; the event filter then
 * waits for the first activation, which fits the size to the actual screen and runs the fade and
 * growth together. The HTML is loaded a second time when that animation ends. The default content
 * is a web view with scripting off, whose requests pass through an interceptor.
 */
#include "UI/Components/Zorvel/Attachment/kvm_preview_window_controller.h"

#include <QGuiApplication>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QScreen>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>
#include <limits>

#include "Infrastructure/Shell/dissociate_window_manager.h"

namespace kvm::attachment {

namespace {

// Only what the page carries itself: no request leaves the machine.
class LocalOnlyInterceptor final : public QWebEngineUrlRequestInterceptor {
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
    void interceptRequest(QWebEngineUrlRequestInfo& info) override {
        const QString scheme = info.requestUrl().scheme();
        // The scheme alone decides: http, https and file requests are all blocked, while images
        // embedded as data: URLs still show.
        if (scheme != QLatin1String("data") && scheme != QLatin1String("about")) info.block(true);
    }
};

class WebPreviewContent final : public KVMHtmlPreviewContent {
public:
    WebPreviewContent(const QSizeF& size, QString html, QVariant style)
        : html_(std::move(html)), style_(std::move(style)) {
        resize(size.toSize());
        auto* profile = new QWebEngineProfile(this);  // off the record
        // Parented to the profile, so the interceptor lives as long as the profile that calls it.
        profile->setUrlRequestInterceptor(new LocalOnlyInterceptor(profile));
        auto* page = new QWebEnginePage(profile, this);
        QWebEngineSettings* settings = page->settings();
        settings->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
        settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
        settings->setAttribute(QWebEngineSettings::LocalStorageEnabled, false);
        settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
        settings->setAttribute(QWebEngineSettings::PdfViewerEnabled, false);
        view_ = new QWebEngineView(this);
        view_->setPage(page);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(view_);
    }
    // Rendering starts here, not in the constructor, and can be repeated because the HTML is kept.
    // The blank base URL gives relative links no site to resolve against.
    void loadHtml() override { view_->setHtml(html_, QUrl(QStringLiteral("about:blank"))); }

private:
    QString html_;
    QVariant style_;  // the reader's; the page's own styles stand here
    QWebEngineView* view_ = nullptr;
};

}  // namespace

qreal KVMPreviewWindowController::previewWidth(const QList<qreal>& visibleWidths, qreal wantedWidth) {
    // Starting from the largest value means an empty screen list puts no limit on the width. For
    // screens 1920 and 1366 wide, a wanted 700 gives 710 and a wanted 1500 gives 1346.
    qreal narrowest = std::numeric_limits<qreal>::max();
    for (qreal width : visibleWidths) narrowest = std::min(narrowest, width);
    return std::min(narrowest - 20, wantedWidth + 10);
}

QSizeF KVMPreviewWindowController::fittedSize(const QSizeF& finalSize, const QSizeF& visible) {
    QSizeF out = finalSize;
    // The sides are fitted separately, so proportions may change: 900 x 800 in a 1440 x 800 frame
    // becomes 900 x 780. An exact match is shortened too.
    if (out.height() >= visible.height()) out.setHeight(visible.height() - 20);
    if (out.width() >= visible.width()) out.setWidth(visible.width() - 20);
    return out;
}

QRect KVMPreviewWindowController::startFrame(const QRect& visible) {
    return QRect((visible.width() - 50) / 2, (visible.height() - 50) / 2, 50, 50);
}

QRect KVMPreviewWindowController::endFrame(const QRect& visible, const QSizeF& finalSize) {
    const QSize size = finalSize.toSize();
    // Unlike the start frame, this adds the frame's origin: 710 x 800 in a 1440 x 875 frame at (0,
    // 25) lands at (365, 62).
    return QRect(visible.x() + (visible.width() - size.width()) / 2,
                 visible.y() + (visible.height() - size.height()) / 2, size.width(), size.height());
}

KVMPreviewWindowController::KVMPreviewWindowController(QWidget* window, KVMHtmlPreviewContent* content)
    : WANBaseWindowController(window), content_(content) {}

KVMPreviewWindowController* KVMPreviewWindowController::showHtmlPreview(const QString& html, const QVariant& style,
                                                                       const QSizeF& size,
                                                                       const HtmlPreviewContentFactory& factory) {
    QList<qreal> widths;
    for (const QScreen* screen : QGuiApplication::screens()) widths << screen->availableGeometry().width();
    // Only the width is limited here; the height waits for fittedSize at the first activation,
    // when the window's screen is known.
    const QSizeF windowSize(previewWidth(widths, size.width()), size.height());

    // The detached-window manager deletes the window once it closes.
    auto* window = new QWidget(nullptr, Qt::Window);
    KVMHtmlPreviewContent* content =
        factory ? factory(windowSize, html, style) : new WebPreviewContent(windowSize, html, style);
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    // The layout belongs to the window, so adding the content makes it the window's child, deleted
    // with it.
    layout->addWidget(content);
    window->resize(windowSize.toSize());

    auto* controller = new KVMPreviewWindowController(window, content);
    // Set before the window is shown, because the first activation reads it to work out the end
    // frame.
    controller->finalSize = windowSize;
    content->loadHtml();
    window->show();
    biz::DissociateWindowManager::shared().addWindowController(window);
    return controller;
}

bool KVMPreviewWindowController::eventFilter(QObject* watched, QEvent* event) {
    // The base class sees each event first and its answer is returned unchanged; the activation is
    // observed, not consumed.
    const bool handled = WANBaseWindowController::eventFilter(watched, event);
    if (watched == window() && event->type() == QEvent::WindowActivate) windowDidBecomeKey();
    return handled;
}

void KVMPreviewWindowController::windowDidBecomeKey() {
    QWidget* shown = window();
    if (hasAnimated || !shown) return;
    // Set before the window is touched, so an activation arriving during the animation cannot
    // start a second one.
    hasAnimated = true;
    const QScreen* screen = shown->screen();
    const QRect visible = screen ? screen->availableGeometry() : QRect();
    finalSize = fittedSize(finalSize, visible.size());

    // Neither animation is given a start value, so each runs from the property's value when the
    // group starts. Opacity and geometry must therefore be set before that, or the window would
    // not grow from the small square.
    shown->setWindowOpacity(0.1);
    shown->setGeometry(startFrame(visible));
    auto* group = new QParallelAnimationGroup(this);
    auto* fade = new QPropertyAnimation(shown, "windowOpacity", group);
    fade->setDuration(300);
    fade->setEndValue(1.0);
    auto* grow = new QPropertyAnimation(shown, "geometry", group);
    grow->setDuration(300);
    grow->setEndValue(endFrame(visible, finalSize));
    connect(group, &QAbstractAnimation::finished, this, [this] {
        // Laid out again at the size the window ended with.
        if (content_) content_->loadHtml();
        emit animationFinished();
    });
    // The group deletes itself with both animations once it stops, so no pointer to it is kept.
    group->start(QAbstractAnimation::DeleteWhenStopped);
}

}  // namespace kvm::attachment
