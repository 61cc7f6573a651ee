// The editor pages of ours and the locked profile they run in.
//
// A page's template (read once per process) is filled with six values in
// order, each written for where it stands: attribute values are escaped for
// HTML, the font's CSS text cannot leave its style rule. Each filled page is
// served, while its view lives, at "quenrak://pages/compose/<page>.html?w=
// <token>"; every other address of the scheme is served as the pages handler
// serves it.
//
// The profile is off the record with the reader's locked settings: no
// main-world script, plugins, storage, clipboard access from script,
// navigation on drop, remote loads or windows; its pages ask the inline
// picture handler for "cid:" addresses, scoped to the asking page.
//
// GUI thread.
#pragma once

#include <QHash>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineUrlSchemeHandler>
#include <memory>
#include <optional>

#include "UI/Components/Zorvel/H5/bridge_page_host.h"

class QWebEngineProfile;

namespace zorvel {
class InlineImagePageScope;
class KVMInlineImageURLProtocol;
class KVMInlineImageURLSources;
class QuenrakPagesSchemeHandler;
}  // namespace zorvel

namespace compose {

// Which editor page a view shows.
enum class EditorPageKind {
    Default,    // "compose.html": editors that set no page of their own
    Mail,       // "mail_compose.html": the compose window
    Signature,  // "signature_compose.html": the signature editor
};

// The page's file name ("compose.html", ...) and its template text (empty,
// with a log line, when the resource is missing).
QString editorPageFile(EditorPageKind kind);
const QString& editorPageTemplate(EditorPageKind kind);
// The calendar's compose page (its template, also read once).
const QString& h5ComposePageTemplate();

// The six values of an editor page, in the template's order.
struct EditorTemplateValues {
    QString language;
    QString styleSheet = QStringLiteral("compose_high_sierra.css");
    QString fontCss;
    QString toolList;
    QString placeholder;
};

// Fills "%@" slots in order ("%%" is a percent sign); a slot without a
// value is left empty.
QString fillTemplate(const QString& text, const QStringList& values);
// The editor template with its values, each escaped for its place.
QString fillEditorTemplate(const QString& text, const EditorTemplateValues& values);

// The served address of a page file for a token.
QUrl editorPageUrl(const QString& file, const QString& token);

// The pages filled for live views, by token.
class EditorPageRegistry {
public:
    static EditorPageRegistry& shared();
    void put(const QString& token, const QString& file, const QString& html);
    void remove(const QString& token);
    // The filled page for an address of ours; none when it names none.
    std::optional<QString> pageFor(const QUrl& url) const;

private:
    struct Entry {
        QString file;
        QString html;
    };
    QHash<QString, Entry> pages_;
};

// The scheme handler of the editors' profile.
class EditorPagesSchemeHandler final : public QWebEngineUrlSchemeHandler {
    Q_OBJECT
public:
    explicit EditorPagesSchemeHandler(QObject* parent = nullptr);
    void requestStarted(QWebEngineUrlRequestJob* job) override;

private:
    zorvel::QuenrakPagesSchemeHandler* pages_ = nullptr;
};

// The editors' profile, made on first use (after the application object).
QWebEngineProfile& editorWebProfile();
zorvel::KVMInlineImageURLProtocol& editorInlineImages();

// "markdownHelper": the page's style sheets by file name.
class MarkdownHelper final : public zorvel::BridgeObject {
    Q_OBJECT
public:
    using BridgeObject::BridgeObject;

    // The text of that file of the page folder with its first block
    // comment removed; null for a name holding a path separator or a file
    // that cannot be read.
    static QVariant styleSheetText(const QString& name);
    static QString withoutFirstComment(const QString& text);

public slots:
    QVariant loadCSS(const QString& name);
    void saveOriginHtml_Key(const QString& html, const QString& key);
    QString savedOriginHtmlForKey(const QString& key);
};

// A page of an editor view: a link click goes to `linkClicked` and never
// navigates; only the view's own page address loads; no window opens.
class ComposeEditorPage final : public QWebEnginePage {
    Q_OBJECT
public:
    explicit ComposeEditorPage(std::shared_ptr<zorvel::KVMInlineImageURLSources> sources, QObject* parent = nullptr);
    ~ComposeEditorPage() override;

    // The address this page may load (the view's filled page).
    void setPageUrl(const QUrl& url) { pageUrl_ = url; }
    const QUrl& pageUrl() const { return pageUrl_; }

signals:
    void linkClicked(const QUrl& url);

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    QWebEnginePage* createWindow(WebWindowType type) override;
    QStringList chooseFiles(FileSelectionMode mode, const QStringList& oldFiles,
                            const QStringList& acceptedMimeTypes) override;

private:
    QUrl pageUrl_;
    std::unique_ptr<zorvel::InlineImagePageScope> scope_;
};

}  // namespace compose
