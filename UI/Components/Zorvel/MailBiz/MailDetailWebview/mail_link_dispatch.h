// Where every link the user follows in a web view of the mail client goes:
// the reader's body pages, the compose editor and the HTML preview hand the
// clicked address here and never navigate themselves.
//
// - "http" and "https" links (the scheme compared in lower case, and only
//   those two) open in the desktop's browser. A host outside the service's
//   own domains (the trusted-host pattern) asks the user first; a pattern
//   that cannot be compiled trusts nothing, so every web link asks, and the
//   configuration error is logged once per pattern.
// - "mailto" links are read as RFC 6068 addresses (percent-decoded, with
//   "to", "cc", "bcc", "subject" and "body" fields) and handed to compose.
// - Anything else is not taken: the caller decides (the editor lets its own
//   page follow it; the reader drops it).
//
// The browser, the question and compose are hooks, so that tests put their
// own in place; compose has no default: with none set, a mail link is
// reported as an unset seam. GUI thread.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>

namespace kvm {

// Who asks: the account and the mail the link was clicked in (both empty
// for the editor and the preview).
struct MailLinkContext {
    QString accountId;
    QString mailItemId;

    bool operator==(const MailLinkContext&) const = default;
};

// A compose window to open, as a "mailto" link gives it.
struct MailComposeRequest {
    QStringList to;
    QStringList cc;
    QStringList bcc;
    QString subject;
    QString body;
    MailLinkContext context;

    bool operator==(const MailComposeRequest&) const = default;
};

// Reads a "mailto" address by RFC 6068: the addresses before "?" and those of
// every "to" field are the recipients, "cc" and "bcc" fields add to theirs
// (each field a comma-separated list), "subject" and "body" are taken from
// their first field; names are compared without case, other fields are
// ignored, and every part is percent-decoded ("+" stays a plus). False for
// another scheme.
bool parseMailtoLink(const QUrl& url, MailComposeRequest& out);

// The question asked before an untrusted web link opens. True only when the
// user chose to open it.
struct UntrustedLinkQuestion {
    QString message;      // "mail.openlink.title", a line feed, the address
    QString informative;  // "mail.openlink.suggest", a blank line, "mail.openlink.warn"
    QString stopButton;     // "mail.openlink.stop"
    QString continueButton; // "mail.openlink.continue"
};

struct MailLinkHooks {
    // Opens a web address in the desktop's browser.
    std::function<void(const QUrl&)> openInBrowser;
    // Asks about an untrusted link; true opens it.
    std::function<bool(const UntrustedLinkQuestion&)> confirmUntrusted;
    // Opens a compose window.
    std::function<void(const MailComposeRequest&)> compose;
    // Writes a configuration error.
    std::function<void(const QString&)> logError;
};
// Installs hooks; an empty member keeps the default (the desktop browser, an
// application-modal warning, the core's log); with no compose hook a mail
// link opens no compose window.
void setMailLinkHooks(MailLinkHooks hooks);

// The trusted-host pattern: a regular expression matched case-sensitively
// against the whole host. An empty pattern trusts no host. Set at sign-in
// from the account's server (`trustedHostPatternForServer`).
void setTrustedHostPattern(const QString& pattern);
QString trustedHostPattern();
// The pattern trusting the domains of the service's addresses
// ("https://mail.x.test" trusts "x.test" and its hosts, "mail.x.com.cn"
// trusts "x.com.cn" but no other name under "com.cn"; an address such as
// "127.0.0.1" only itself); empty when none has a host.
QString trustedHostPatternForServers(const QStringList& serverUrls);

// The one entry: true when the link was taken (a web or mail link, also a
// host-less web link, which is dropped), false when it is left to the caller.
bool dispatchMailLink(const QUrl& url, const MailLinkContext& context = {});

// The two paths, for callers that already know the kind.
void openMailWebLink(const QUrl& url);
void openMailComposeLink(const QUrl& url, const MailLinkContext& context = {});
// A compose window for a request made in the program (not read off a link).
void openMailCompose(const MailComposeRequest& request);

}  // namespace kvm
