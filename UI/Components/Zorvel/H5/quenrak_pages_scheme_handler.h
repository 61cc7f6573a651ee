// Serves the pages the program ships, and every file they use, under host
// "pages" of the application's scheme: "quenrak://pages/<path>" is the
// resource ":/quenrak/pages/<path>". A path that names no shipped file is
// answered "not found" and nothing is fetched in its place, so a page of
// ours never runs code from elsewhere. Requests for the scheme's other hosts
// go to the handler set with `setOtherHosts`, or are not found. GUI thread.
#pragma once

#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWebEngineUrlSchemeHandler>

namespace zorvel {

inline constexpr char kPagesHost[] = "pages";

class QuenrakPagesSchemeHandler final : public QWebEngineUrlSchemeHandler {
    Q_OBJECT
public:
    explicit QuenrakPagesSchemeHandler(QObject* parent = nullptr);

    // The handler for "quenrak://<host>/..." with a host other than "pages"
    // (the reader's mails); not owned.
    void setOtherHosts(QWebEngineUrlSchemeHandler* handler) { otherHosts_ = handler; }

    void requestStarted(QWebEngineUrlRequestJob* job) override;

    // The resource path of a page address, empty when the address is not one
    // of host "pages" or its path leaves the page folder.
    static QString resourcePathFor(const QUrl& url);
    // The content type of a shipped file by its extension.
    static QByteArray contentTypeFor(const QString& path);

private:
    QPointer<QWebEngineUrlSchemeHandler> otherHosts_;
};

}  // namespace zorvel
