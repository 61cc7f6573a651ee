#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/mail_link_dispatch.h"

#include <QApplication>
#include <QDesktopServices>
#include <QMessageBox>
#include <QPushButton>
#include <QHostAddress>
#include <QRegularExpression>
#include <QUrl>
#include <libpsl.h>

#include "Infrastructure/Category/kvm_localized.h"
#include "Infrastructure/Category/unset_seam.h"
#include "ZorvelSDK-Depends/common/logger/logger.h"

namespace kvm {
namespace {

struct DispatchState {
    MailLinkHooks hooks;
    QString pattern;
    // The compiled pattern and whether it compiled; recompiled when the
    // pattern changes, so a broken one is logged once, not once per link.
    QString compiledFrom;
    bool compiled = false;
    bool valid = false;
    QRegularExpression expression;
};

DispatchState& state() {
    static DispatchState s;
    return s;
}

void defaultOpenInBrowser(const QUrl& url) { QDesktopServices::openUrl(url); }

bool defaultConfirmUntrusted(const UntrustedLinkQuestion& question) {
    QMessageBox box(QMessageBox::Critical, QString(), question.message, QMessageBox::NoButton,
                    QApplication::activeWindow());
    box.setWindowModality(Qt::ApplicationModal);
    box.setInformativeText(question.informative);
    box.addButton(question.stopButton, QMessageBox::RejectRole);
    QPushButton* proceed = box.addButton(question.continueButton, QMessageBox::AcceptRole);
    box.exec();
    return box.clickedButton() == proceed;
}

void defaultLogError(const QString& message) { zorvel::Logger::error(message.toStdString()); }

void logError(const QString& message) {
    const auto& hook = state().hooks.logError;
    if (hook) hook(message);
    else defaultLogError(message);
}

// True when the host is one of the service's own; false for a pattern that
// does not compile (logged on its first use) and for an empty one.
bool hostIsTrusted(const QString& host) {
    DispatchState& s = state();
    if (!s.compiled || s.compiledFrom != s.pattern) {
        s.compiled = true;
        s.compiledFrom = s.pattern;
        s.expression = QRegularExpression(s.pattern);
        s.valid = !s.pattern.isEmpty() && s.expression.isValid();
        if (!s.pattern.isEmpty() && !s.expression.isValid()) {
            logError(QStringLiteral("mail links: the trusted-host pattern does not compile (%1 at %2); every web "
                                    "link asks before it opens")
                         .arg(s.expression.errorString())
                         .arg(s.expression.patternErrorOffset()));
        }
    }
    return s.valid && s.expression.match(host).hasMatch();
}

// Splits a decoded address list at commas outside double quotes.
QStringList splitAddresses(const QString& text) {
    QStringList out;
    QString current;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'\\' && quoted && i + 1 < text.size()) {
            current += c;
            current += text.at(++i);
            continue;
        }
        if (c == u'"') quoted = !quoted;
        if (c == u',' && !quoted) {
            if (!current.trimmed().isEmpty()) out << current.trimmed();
            current.clear();
            continue;
        }
        current += c;
    }
    if (!current.trimmed().isEmpty()) out << current.trimmed();
    return out;
}

QString decoded(const QString& encoded) { return QUrl::fromPercentEncoding(encoded.toUtf8()); }

// The name a host's owner registered, by the public suffix list, in lower
// case ("mail.x.co.uk": "x.co.uk"); an address, a public suffix or a single
// label: the host itself.
QString registrableDomain(const QString& host) {
    const QString lower = host.toLower();
    if (lower.isEmpty() || !QHostAddress(lower).isNull()) return lower;
    // The newer of the list built into the library and the system's copy;
    // read once, kept for the process.
    static const psl_ctx_t* const list = [] {
        const psl_ctx_t* latest = psl_latest(nullptr);
        return latest ? latest : psl_builtin();
    }();
    const QByteArray utf8 = lower.toUtf8();
    const char* domain = list ? psl_registrable_domain(list, utf8.constData()) : nullptr;
    // A public suffix itself, or a name the list gives no domain to (a
    // single label), stands for itself.
    return domain ? QString::fromUtf8(domain) : lower;
}

}  // namespace

bool parseMailtoLink(const QUrl& url, MailComposeRequest& out) {
    out = MailComposeRequest();
    if (url.scheme().compare(QLatin1String("mailto"), Qt::CaseInsensitive) != 0) return false;
    // The encoded form, so that an escaped "," "&" or "=" stays data.
    out.to = splitAddresses(decoded(url.path(QUrl::FullyEncoded)));
    bool haveSubject = false;
    bool haveBody = false;
    const QString query = url.query(QUrl::FullyEncoded);
    for (const QString& field : query.split(u'&', Qt::SkipEmptyParts)) {
        const qsizetype equals = field.indexOf(u'=');
        const QString name = decoded(equals < 0 ? field : field.left(equals)).toLower();
        const QString value = equals < 0 ? QString() : decoded(field.mid(equals + 1));
        if (name == QLatin1String("to")) out.to << splitAddresses(value);
        else if (name == QLatin1String("cc")) out.cc << splitAddresses(value);
        else if (name == QLatin1String("bcc")) out.bcc << splitAddresses(value);
        else if (name == QLatin1String("subject") && !haveSubject) {
            out.subject = value;
            haveSubject = true;
        } else if (name == QLatin1String("body") && !haveBody) {
            out.body = value;
            haveBody = true;
        }
    }
    return true;
}

void setMailLinkHooks(MailLinkHooks hooks) { state().hooks = std::move(hooks); }

void setTrustedHostPattern(const QString& pattern) { state().pattern = pattern; }
QString trustedHostPattern() { return state().pattern; }

bool dispatchMailLink(const QUrl& url, const MailLinkContext& context) {
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) {
        openMailWebLink(url);
        return true;
    }
    if (scheme == QLatin1String("mailto")) {
        openMailComposeLink(url, context);
        return true;
    }
    return false;
}

void openMailWebLink(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) return;
    // The host as the browser will visit it: the web engine and QUrl hand it
    // over in lower case, so one written in capitals is matched as the very
    // domain it names (its capitals never reach here to be warned about).
    const QString host = url.host();
    if (host.isEmpty()) return;
    DispatchState& s = state();
    const auto open = [&s](const QUrl& target) {
        if (s.hooks.openInBrowser) s.hooks.openInBrowser(target);
        else defaultOpenInBrowser(target);
    };
    if (hostIsTrusted(host)) {
        open(url);
        return;
    }
    UntrustedLinkQuestion question;
    question.message = QStringLiteral("%1\n%2").arg(localized(QStringLiteral("mail.openlink.title")),
                                                    url.toString(QUrl::FullyEncoded));
    question.informative = QStringLiteral("%1\n\n%2").arg(localized(QStringLiteral("mail.openlink.suggest")),
                                                          localized(QStringLiteral("mail.openlink.warn")));
    question.stopButton = localized(QStringLiteral("mail.openlink.stop"));
    question.continueButton = localized(QStringLiteral("mail.openlink.continue"));
    const bool proceed =
        s.hooks.confirmUntrusted ? s.hooks.confirmUntrusted(question) : defaultConfirmUntrusted(question);
    if (proceed) open(url);
}

void openMailComposeLink(const QUrl& url, const MailLinkContext& context) {
    MailComposeRequest request;
    if (!parseMailtoLink(url, request)) return;
    request.context = context;
    openMailCompose(request);
}

void openMailCompose(const MailComposeRequest& request) {
    DispatchState& s = state();
    if (s.hooks.compose) s.hooks.compose(request);
    else reportUnsetSeam("MailLinkHooks::compose");
}

QString trustedHostPatternForServers(const QStringList& serverUrls) {
    QStringList domains;
    for (const QString& server : serverUrls) {
        const QString host = QUrl::fromUserInput(server.trimmed()).host().toLower();
        if (host.isEmpty()) continue;
        // The service's own domain, so that its other hosts (the web mail,
        // the drive) are trusted too, but no other domain under the same
        // public suffix ("com.cn", "co.uk").
        const QString domain = QRegularExpression::escape(registrableDomain(host));
        if (!domains.contains(domain)) domains.push_back(domain);
    }
    if (domains.isEmpty()) return {};
    return QStringLiteral("(^|\\.)(%1)$").arg(domains.join(u'|'));
}

}  // namespace kvm
