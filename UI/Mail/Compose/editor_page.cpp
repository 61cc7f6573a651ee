/*
 * Serves filled editor pages from memory to a web engine profile that the editors share. A
 * template is read from the resources, filled with values, stored in the registry under a token,
 * and addressed by a URL whose path names the file and whose query carries the token. The scheme
 * handler looks that URL up in the registry, while the page class admits only navigation to the
 * address it was given. So a view has to register its page and call setPageUrl before it starts
 * loading. The profile and its handlers are built once, on first use.
 */
#include "UI/Mail/Compose/editor_page.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QLoggingCategory>
#include <QUrlQuery>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestJob>

#include "UI/Components/Zorvel/H5/kvm_inline_image_url_protocol.h"
#include "UI/Components/Zorvel/H5/locked_page_settings.h"
#include "UI/Components/Zorvel/H5/quenrak_pages_scheme_handler.h"
#include "UI/Components/Zorvel/H5/quenrak_url_scheme.h"

namespace compose {

Q_LOGGING_CATEGORY(lcEditorPage, "quenrak.compose.page")

namespace {

const QString kEditorFolder = QStringLiteral(":/quenrak/pages/compose/");
const QString kEditorPath = QStringLiteral("/compose/");

// The callers keep the result in statics, so a missing resource is logged on the first read and
// stays empty for the rest of the process.
QString readPageResource(const QString& file) {
    QFile resource(kEditorFolder + file);
    if (!resource.open(QIODevice::ReadOnly)) {
        qCCritical(lcEditorPage) << "<MailCompose> missing editor page" << file;
        return {};
    }
    return QString::fromUtf8(resource.readAll());
}

// toHtmlEscaped covers angle brackets, the ampersand and the double quote but not the single
// quote, so the slots filled this way belong inside double-quoted attributes.
QString escapedAttribute(const QString& value) { return value.toHtmlEscaped(); }

// A CSS declaration list that cannot end its rule or its style element.
QString cssDeclarations(QString value) {
    // Braces could close the rule, angle brackets the style element, and a backslash starts a CSS
    // escape. Semicolons, colons and quotes stay because declarations need them.
    for (const QChar c : {QLatin1Char('<'), QLatin1Char('>'), QLatin1Char('{'), QLatin1Char('}'), QLatin1Char('\\')}) {
        value.remove(c);
    }
    return value;
}

struct EditorProfile {
    QWebEngineProfile* profile = nullptr;
    zorvel::KVMInlineImageURLProtocol* images = nullptr;
};

// Needs the application object, which becomes the profile's parent. Both pointers in the result
// stay the same for later calls, so every editor page shares one profile and one picture handler.
EditorProfile& editorProfile() {
    static EditorProfile made = [] {
        EditorProfile out;
        out.profile = new QWebEngineProfile(QCoreApplication::instance());
        out.profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
        out.profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
        zorvel::lockPageSettings(*out.profile->settings());
        // Installing a handler does not pass its ownership to the profile, so the handler is made
        // the profile's child to live exactly as long as it.
        out.profile->installUrlSchemeHandler(zorvel::kQuenrakScheme, new EditorPagesSchemeHandler(out.profile));
        out.images = new zorvel::KVMInlineImageURLProtocol(
            zorvel::InlineProtocolEnvironment{nullptr, zorvel::fileModuleInlineDownloads(), nullptr, {}}, {},
            out.profile);
        out.images->installOn(*out.profile);
        return out;
    }();
    return made;
}

}  // namespace

QString editorPageFile(EditorPageKind kind) {
    switch (kind) {
        case EditorPageKind::Mail: return QStringLiteral("mail_compose.html");
        case EditorPageKind::Signature: return QStringLiteral("signature_compose.html");
        case EditorPageKind::Default: break;
    }
    return QStringLiteral("compose.html");
}

// The first call reads all three files whatever kind is asked for. The returned reference points
// at a static and stays valid while the process runs.
const QString& editorPageTemplate(EditorPageKind kind) {
    static const QString plain = readPageResource(editorPageFile(EditorPageKind::Default));
    static const QString mail = readPageResource(editorPageFile(EditorPageKind::Mail));
    static const QString signature = readPageResource(editorPageFile(EditorPageKind::Signature));
    switch (kind) {
        case EditorPageKind::Mail: return mail;
        case EditorPageKind::Signature: return signature;
        case EditorPageKind::Default: break;
    }
    return plain;
}

const QString& h5ComposePageTemplate() {
    static const QString text = readPageResource(QStringLiteral("compose_calendar.html"));
    return text;
}

// Works in a single pass and never rescans what it inserted, so a value that itself contains a
// slot mark comes out verbatim. With the one value "x", "a %@ 100%% %@" becomes "a x 100% " with
// the second slot empty. Surplus values are ignored.
QString fillTemplate(const QString& text, const QStringList& values) {
    QString out;
    out.reserve(text.size() + 256);
    qsizetype next = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // The length check lets a percent sign at the very end be copied as it is, without reading
        // past the text.
        if (c == QLatin1Char('%') && i + 1 < text.size()) {
            const QChar after = text.at(i + 1);
            if (after == QLatin1Char('@')) {
                if (next < values.size()) out += values.at(next);
                ++next;
                ++i;
                continue;
            }
            if (after == QLatin1Char('%')) {
                out += QLatin1Char('%');
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

// The language fills the first two slots, which is how five fields make six values. The font CSS
// is stripped rather than HTML-escaped, because a style element does not decode entities. The
// order here must follow the slots in the template.
QString fillEditorTemplate(const QString& text, const EditorTemplateValues& values) {
    return fillTemplate(text, {escapedAttribute(values.language), escapedAttribute(values.language),
                               escapedAttribute(values.styleSheet), cssDeclarations(values.fontCss),
                               escapedAttribute(values.toolList), escapedAttribute(values.placeholder)});
}

QUrl editorPageUrl(const QString& file, const QString& token) {
    QUrl url;
    url.setScheme(QString::fromLatin1(zorvel::kQuenrakScheme));
    url.setHost(QString::fromLatin1(zorvel::kPagesHost));
    url.setPath(kEditorPath + file);
    QUrlQuery query;
    // pageFor() reads the token back under this same query name.
    query.addQueryItem(QStringLiteral("w"), token);
    url.setQuery(query);
    return url;
}

// Registry -----------------------------------------------------------------------

EditorPageRegistry& EditorPageRegistry::shared() {
    static EditorPageRegistry registry;
    return registry;
}

// A second call with the same token replaces the entry, so a refilled page keeps its address.
void EditorPageRegistry::put(const QString& token, const QString& file, const QString& html) {
    pages_.insert(token, Entry{file, html});
}

void EditorPageRegistry::remove(const QString& token) { pages_.remove(token); }

// The token alone is not enough: a page stored with "mail_compose.html" is not found when its
// token is used on the path of "compose.html".
std::optional<QString> EditorPageRegistry::pageFor(const QUrl& url) const {
    if (url.scheme() != QLatin1String(zorvel::kQuenrakScheme) || url.host() != QLatin1String(zorvel::kPagesHost) ||
        !url.path().startsWith(kEditorPath)) {
        return std::nullopt;
    }
    const QString token = QUrlQuery(url).queryItemValue(QStringLiteral("w"));
    const auto it = pages_.find(token);
    // The end test has to stand before the read of the entry's file, since the iterator may only
    // be dereferenced when the token was found.
    if (token.isEmpty() || it == pages_.end() || url.path() != kEditorPath + it->file) return std::nullopt;
    return it->html;
}

EditorPagesSchemeHandler::EditorPagesSchemeHandler(QObject* parent)
    : QWebEngineUrlSchemeHandler(parent), pages_(new zorvel::QuenrakPagesSchemeHandler(this)) {}

void EditorPagesSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job) {
    const QUrl url = job->requestUrl();
    // A filled page is served only at its own address; its template file,
    // unfilled, is not served at all.
    if (url.host() == QLatin1String(zorvel::kPagesHost) && url.path().startsWith(kEditorPath) &&
        url.path().endsWith(QLatin1String(".html"))) {
        const auto html = EditorPageRegistry::shared().pageFor(url);
        // An unknown page and a method other than GET get the same answer.
        if (!html || job->requestMethod() != "GET") return job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        // The reply is read after this function returns, so the buffer belongs to the job and goes
        // away with it.
        auto* body = new QBuffer(job);
        body->setData(html->toUtf8());
        job->reply("text/html", body);
        return;
    }
    if (url.host() != QLatin1String(zorvel::kPagesHost)) return job->fail(QWebEngineUrlRequestJob::UrlNotFound);
    // Reached by the pages host's other paths, including files under the editor folder that do not
    // end in ".html".
    pages_->requestStarted(job);
}

QWebEngineProfile& editorWebProfile() { return *editorProfile().profile; }
zorvel::KVMInlineImageURLProtocol& editorInlineImages() { return *editorProfile().images; }

// markdownHelper -------------------------------------------------------------------

QString MarkdownHelper::withoutFirstComment(const QString& text) {
    const qsizetype open = text.indexOf(QLatin1String("/*"));
    if (open < 0) return text;
    // Searching two characters on keeps the star of the opening mark from also counting as the
    // star of the closing one. An unclosed comment leaves the text as it was.
    const qsizetype close = text.indexOf(QLatin1String("*/"), open + 2);
    if (close < 0) return text;
    return text.left(open) + text.mid(close + 2);
}

QVariant MarkdownHelper::styleSheetText(const QString& name) {
    // The name is appended to the resource folder, so it must be a plain file name that cannot
    // lead elsewhere. The null result lets a caller tell a refused or unreadable sheet from an
    // empty one.
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) ||
        name == QLatin1String("..")) {
        return QVariant::fromValue(nullptr);
    }
    QFile file(kEditorFolder + name);
    if (!file.open(QIODevice::ReadOnly)) return QVariant::fromValue(nullptr);
    return withoutFirstComment(QString::fromUtf8(file.readAll()));
}

QVariant MarkdownHelper::loadCSS(const QString& name) {
    // The permission check sits in the slot the page calls; C++ code that uses styleSheetText()
    // directly does not pass through it.
    if (!mayCall()) return QVariant::fromValue(nullptr);
    return styleSheetText(name);
}

void MarkdownHelper::saveOriginHtml_Key(const QString&, const QString&) {}

QString MarkdownHelper::savedOriginHtmlForKey(const QString&) { return QString(); }

// The page ---------------------------------------------------------------------------

ComposeEditorPage::ComposeEditorPage(std::shared_ptr<zorvel::KVMInlineImageURLSources> sources, QObject* parent)
    : QWebEnginePage(&editorWebProfile(), parent),
      scope_(std::make_unique<zorvel::InlineImagePageScope>(this, std::move(sources))) {
    zorvel::lockPageSettings(*settings());
    // Links reported by this helper reach the same signal as those caught in
    // acceptNavigationRequest.
    zorvel::refusePageRequests(*this, [this](const QUrl& url) { emit linkClicked(url); });
}

// The body runs before the members are destroyed, so the interceptor is detached while scope_
// still exists.
ComposeEditorPage::~ComposeEditorPage() { setUrlRequestInterceptor(nullptr); }

bool ComposeEditorPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) {
    if (type == NavigationTypeLinkClicked) {
        // Whatever the dispatch answers, the editor keeps its page: leaving
        // it would lose the mail being written.
        emit linkClicked(url);
        return false;
    }
    // A load started by the view arrives as typed navigation. Subframes, form submissions,
    // redirects and history moves are refused, as is any address that differs from pageUrl_, even
    // in its fragment. While no page address is set, nothing loads.
    return isMainFrame && (type == NavigationTypeTyped || type == NavigationTypeReload) && !pageUrl_.isEmpty() &&
           url == pageUrl_;
}

QWebEnginePage* ComposeEditorPage::createWindow(WebWindowType) { return nullptr; }

// An empty list is what a cancelled file dialog gives, so a file input in the page gets nothing.
QStringList ComposeEditorPage::chooseFiles(FileSelectionMode, const QStringList&, const QStringList&) { return {}; }

}  // namespace compose
