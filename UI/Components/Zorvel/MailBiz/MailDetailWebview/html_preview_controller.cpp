/*
 * Shows a mail's HTML in a web engine view by way of a fixed template page. loadHtml loads the
 * template, its loadFinished signal leads to render, and render sanitises the markup and hands it
 * with the style to a script that puts both into the document. Clicked links never navigate the
 * view: they go out through onLink to linkClicked or, if that is unset, to dispatchMailLink. The
 * rendered signal follows once the script has returned.
 */
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/html_preview_controller.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QKeySequence>
#include <QPointer>
#include <QShortcut>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>

#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/mail_link_dispatch.h"
#include "src/mail/draft/html_sanitizer.h"

namespace kvm {

namespace {

// The page carries everything it shows: no request leaves it.
class PreviewRequestFilter final : public QWebEngineUrlRequestInterceptor {
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
    // The template itself arrives as a data: URL, as do inline images, so that scheme has to pass;
    // an image at an https: or file: address is blocked.
    void interceptRequest(QWebEngineUrlRequestInfo& info) override {
        if (info.requestUrl().scheme() != QLatin1String("data")) info.block(true);
    }
};

class PreviewPage final : public QWebEnginePage {
public:
    PreviewPage(QWebEngineProfile* profile, QObject* parent) : QWebEnginePage(profile, parent) {
        QWebEngineSettings* s = settings();
        s->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
        s->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
        s->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
        s->setAttribute(QWebEngineSettings::PluginsEnabled, false);
        s->setAttribute(QWebEngineSettings::LocalStorageEnabled, false);
        s->setAttribute(QWebEngineSettings::WebGLEnabled, false);
        s->setAttribute(QWebEngineSettings::PdfViewerEnabled, false);
        s->setAttribute(QWebEngineSettings::NavigateOnDropEnabled, false);
        s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
        s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
        // Answers each permission request, such as one for the camera or location, with a denial
        // at once, so no prompt is needed.
        connect(this, &QWebEnginePage::featurePermissionRequested, this,
                [this](const QUrl& origin, Feature feature) {
                    setFeaturePermission(origin, feature, PermissionDeniedByUser);
                });
    }

    // Set just before our own load of the template, cleared once it is
    // taken: the one navigation the page makes.
    bool expectingTemplate = false;
    std::function<void(const QUrl&)> onLink;

protected:
    // Links are tested first, so a click is handed out and refused without using up
    // expectingTemplate. The template load then passes once and clears the flag; a later data:
    // navigation, or one in a subframe, is refused.
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override {
        if (type == NavigationTypeLinkClicked) {
            if (onLink) onLink(url);
            return false;
        }
        if (isMainFrame && expectingTemplate && url.scheme() == QLatin1String("data")) {
            expectingTemplate = false;
            return true;
        }
        return false;
    }
    // A link that asks for a new window: the engine gives its address to
    // a page of no window, which hands it on and goes; no window opens.
    QWebEnginePage* createWindow(WebWindowType) override;
};

// Stands in for the window a link asks for. It deletes itself after reporting an address; if none
// ever comes, it goes with the page that is its parent.
class NewWindowCatcher final : public QWebEnginePage {
public:
    NewWindowCatcher(QWebEngineProfile* profile, std::function<void(const QUrl&)> onLink, QObject* parent)
        : QWebEnginePage(profile, parent), onLink_(std::move(onLink)) {
        settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
    }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool) override {
        // handled_ keeps one request from being reported twice before the deferred deletion
        // happens. Form submissions, reloads, history steps and redirects are refused without
        // being reported.
        if (!handled_ && (type == NavigationTypeLinkClicked || type == NavigationTypeTyped ||
                          type == NavigationTypeOther)) {
            handled_ = true;
            if (onLink_) onLink_(url);
            // Deferred because the engine is still calling into this page.
            deleteLater();
        }
        return false;
    }
    QWebEnginePage* createWindow(WebWindowType) override { return nullptr; }

private:
    std::function<void(const QUrl&)> onLink_;
    bool handled_ = false;
};

// The catcher uses the same profile, so the request filter applies to it too, and it gets its own
// copy of onLink.
QWebEnginePage* PreviewPage::createWindow(WebWindowType) {
    // Only while a link was clicked: no script runs that could ask.
    return new NewWindowCatcher(profile(), onLink, this);
}

// Our page's one function, in the application world: the mail's markup
// goes into the document with scripts of the main world off, so nothing
// in it runs.
const char kPreviewScript[] = R"JS(
window.loadHtml = function (html, style) {
  document.getElementById('quenrak-preview-style').textContent = style;
  document.getElementById('quenrak-preview').innerHTML = html;
  return true;
};
)JS";

}  // namespace

// The two element ids must match those in kPreviewScript, or the script finds no element to fill.
// The policy admits inline styles, which the style element needs, and images only from data: URLs.
QString KVMHtmlPreviewController::previewPageHtml() {
    return QStringLiteral(
        "<!DOCTYPE html><html><head><meta charset=\"utf-8\">"
        "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; img-src data:; "
        "style-src 'unsafe-inline'; form-action 'none'; base-uri 'none'\">"
        "<title>preview.html</title>"
        "<style>html,body{margin:0;padding:0;background:#fff;}#quenrak-preview{padding:12px;}</style>"
        "<style id=\"quenrak-preview-style\"></style></head>"
        "<body><div id=\"quenrak-preview\"></div></body></html>");
}

// Only sets things up; nothing loads until loadHtml is called. A style that does not hold a
// QString becomes an empty string, so the script gets a string in either case.
KVMHtmlPreviewController::KVMHtmlPreviewController(const QSizeF& size, const QString& htmlContent,
                                                   const QVariant& style, QWidget* parent)
    : KVMHtmlPreviewContent(parent),
      size_(size),
      html_(htmlContent),
      style_(style.typeId() == QMetaType::QString ? style.toString() : QString()),
      view_(new QWebEngineView(this)) {
    setObjectName(QStringLiteral("htmlPreview"));
    resize(size.toSize());
    auto* profile = new QWebEngineProfile(this);  // off the record
    profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    profile->setUrlRequestInterceptor(new PreviewRequestFilter(profile));
    auto* page = new PreviewPage(profile, view_);
    // linkClicked is looked up at the time of the click, so it may be set or changed after
    // construction.
    page->onLink = [this](const QUrl& url) {
        if (linkClicked) linkClicked(url);
        else dispatchMailLink(url);
    };
    page->setBackgroundColor(Qt::white);
    view_->setPage(page);
    view_->setContextMenuPolicy(Qt::NoContextMenu);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
    // The markup can go in only once the template's elements exist. If the load fails, nothing is
    // rendered and rendered is not emitted.
    connect(page, &QWebEnginePage::loadFinished, this, [this](bool ok) {
        if (ok) render();
    });
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, [this] {
        // Closes the whole top-level window that holds the preview, not just this widget.
        if (QWidget* top = window()) top->close();
    });
}

// The web engine requires a profile to outlive its pages. Without this line the order would depend
// on how the child widgets and objects happen to be deleted.
KVMHtmlPreviewController::~KVMHtmlPreviewController() {
    // The page goes before its profile.
    delete view_->page();
}

// The widget comes without a parent and not yet loaded, so the receiver has to take ownership and
// call loadHtml.
attachment::HtmlPreviewContentFactory KVMHtmlPreviewController::factory() {
    return [](const QSizeF& size, const QString& html, const QVariant& style) {
        return new KVMHtmlPreviewController(size, html, style);
    };
}

void KVMHtmlPreviewController::loadHtml() {
    auto* page = static_cast<PreviewPage*>(view_->page());
    // Must be set before setHtml, or acceptNavigationRequest would refuse the template and the
    // view would stay empty.
    page->expectingTemplate = true;
    // setHtml delivers the content as a data: URL, which is the scheme the page and the filter
    // accept; about:blank serves only as the base address.
    view_->setHtml(previewPageHtml(), QUrl(QStringLiteral("about:blank")));
}

void KVMHtmlPreviewController::render() {
    const QString clean = QString::fromStdString(wan::SanitizeMailHtml(html_.toStdString()));
    // JSON encoding turns both strings into script literals, so quotes, backslashes and line
    // breaks in a mail stay text: a body a"b with style p{} becomes ["a\"b","p{}"].
    const QString arguments =
        QString::fromUtf8(QJsonDocument(QJsonArray{clean, style_}).toJson(QJsonDocument::Compact));
    // The function is defined anew with each call, so render depends on no earlier script. There
    // is a single arg() call, so a "%1" inside the mail is not replaced again.
    const QString call =
        QString::fromLatin1(kPreviewScript) + QStringLiteral("loadHtml.apply(null, %1);").arg(arguments);
    // The script's result arrives later, when the controller may already be deleted; the guarded
    // pointer is then null and the callback does nothing.
    QPointer<KVMHtmlPreviewController> self(this);
    // JavascriptEnabled switches off the main world only, so this script still runs in the
    // application world.
    view_->page()->runJavaScript(call, QWebEngineScript::ApplicationWorld, [self](const QVariant&) {
        if (!self) return;
        ++self->renders_;
        emit self->rendered();
    });
}

}  // namespace kvm
