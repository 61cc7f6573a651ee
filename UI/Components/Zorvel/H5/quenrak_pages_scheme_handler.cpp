/*
 * Answers the engine's requests for the application's scheme. A request for another host is passed
 * on whole; one for the pages host goes through a method check, is mapped from address to resource
 * path, and is answered with the file's bytes and a type taken from its extension. The mapping
 * gives an empty path for an address it refuses, which the request handler turns into "not found".
 */
#include "UI/Components/Zorvel/H5/quenrak_pages_scheme_handler.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QWebEngineUrlRequestJob>

#include "UI/Components/Zorvel/H5/quenrak_url_scheme.h"

namespace zorvel {

QuenrakPagesSchemeHandler::QuenrakPagesSchemeHandler(QObject* parent) : QWebEngineUrlSchemeHandler(parent) {}

QString QuenrakPagesSchemeHandler::resourcePathFor(const QUrl& url) {
    if (url.scheme() != QLatin1String(kQuenrakScheme) || url.host() != QLatin1String(kPagesHost)) return {};
    // A port of -1 means that the address names none.
    if (url.port() != -1 || !url.userInfo().isEmpty()) return {};
    // The engine hands over a normalised path; a ".." that is still there, or
    // a "\" a browser would read as a separator, is refused, not resolved.
    const QString path = url.path(QUrl::FullyDecoded);
    // The tests run on the decoded path, so "%5C" is caught as a backslash.
    if (!path.startsWith(QLatin1Char('/')) || path.contains(QLatin1Char('\\')) || path.contains(QChar(0))) return {};
    // Whole segments are compared: "/a/../b" is refused, while a file named "a..b" passes.
    for (const QString& segment : path.split(QLatin1Char('/'))) {
        if (segment == QLatin1String("..") || segment == QLatin1String(".")) return {};
    }
    // The path keeps its leading slash: "/mail_filter/index.html" gives
    // ":/quenrak/pages/mail_filter/index.html".
    return QStringLiteral(":/quenrak/pages") + path;
}

QByteArray QuenrakPagesSchemeHandler::contentTypeFor(const QString& path) {
    // Only the part after the last dot counts, so "app.min.js" is a script.
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("html") || suffix == QLatin1String("htm")) return "text/html";
    if (suffix == QLatin1String("js")) return "text/javascript";
    if (suffix == QLatin1String("css")) return "text/css";
    if (suffix == QLatin1String("json")) return "application/json";
    if (suffix == QLatin1String("svg")) return "image/svg+xml";
    if (suffix == QLatin1String("png")) return "image/png";
    if (suffix == QLatin1String("woff2")) return "font/woff2";
    return "application/octet-stream";
}

void QuenrakPagesSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job) {
    const QUrl url = job->requestUrl();
    // Decided before the method check, so the other handler sets its own rule on methods. The
    // pointer turns null when that handler is destroyed, and the request then fails as not found.
    if (url.host() != QLatin1String(kPagesHost)) {
        if (otherHosts_) return otherHosts_->requestStarted(job);
        return job->fail(QWebEngineUrlRequestJob::UrlNotFound);
    }
    if (job->requestMethod() != "GET") return job->fail(QWebEngineUrlRequestJob::RequestDenied);
    const QString path = resourcePathFor(url);
    QFile file(path);
    if (path.isEmpty() || QFileInfo(path).isDir() || !file.open(QIODevice::ReadOnly)) {
        return job->fail(QWebEngineUrlRequestJob::UrlNotFound);
    }
    // The job owns the buffer, because the engine reads from it after this function has returned.
    auto* body = new QBuffer(job);
    body->setData(file.readAll());
    job->reply(contentTypeFor(path), body);
}

}  // namespace zorvel
