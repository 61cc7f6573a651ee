// A piece of a mail's HTML with its style sheet, shown in the preview
// window (`KVMPreviewWindowController`) through our page "preview.html",
// whose function "loadHtml"(html, style) renders it. The HTML is someone
// else's, so it is shown as the reader shows a body: through the core's
// mail sanitiser, in a page of its own off-the-record profile with
// JavaScript off in the main world (our "loadHtml" runs in the application
// world), no plugins, storage, WebGL, PDF viewer or clipboard, every
// feature permission denied, no request but "data:" and no window. The
// page never navigates: a clicked link goes to the link dispatch and the
// preview stays as it is. Each `loadHtml` loads the page again and renders
// the content anew. Escape closes the window.
//
// GUI thread.
#pragma once

#include <QSizeF>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <functional>

#include "UI/Components/Zorvel/Attachment/kvm_preview_window_controller.h"

class QWebEnginePage;
class QWebEngineView;

namespace kvm {

class KVMHtmlPreviewController final : public attachment::KVMHtmlPreviewContent {
    Q_OBJECT

public:
    // A null or non-text style is the empty style sheet.
    KVMHtmlPreviewController(const QSizeF& size, const QString& htmlContent, const QVariant& style,
                             QWidget* parent = nullptr);
    ~KVMHtmlPreviewController() override;

    // A factory for the preview window.
    static attachment::HtmlPreviewContentFactory factory();
    // The template page (ours), without content.
    static QString previewPageHtml();

    void loadHtml() override;

    QWebEngineView* htmlView() const { return view_; }
    const QString& htmlContent() const { return html_; }
    const QString& style() const { return style_; }
    QSizeF size() const { return size_; }
    int renderCount() const { return renders_; }
    // Where clicked links go (default: the link dispatch).
    std::function<void(const QUrl& url)> linkClicked;

signals:
    // The content was handed to the page.
    void rendered();

private:
    void render();

    QSizeF size_;
    QString html_;
    QString style_;
    QWebEngineView* view_;
    int renders_ = 0;
};

}  // namespace kvm
