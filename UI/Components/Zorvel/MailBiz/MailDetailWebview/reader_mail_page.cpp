/*
 * Builds and reads the addresses of a mail's page and turns a mail's body into that page.
 * buildReaderMailPage sanitises the body, cuts the result at its tags and gives each tag to
 * rewriteTag, which passes image addresses to one Rewriter; that object collects the content ids
 * and remote addresses as it goes. The number in a remote address is the position in the collected
 * list, so page and list belong together. parseReaderMailUrl is the way back, from a requested
 * address to mail and image, and refuses what the builders would not write.
 */
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/reader_mail_page.h"

#include <QRegularExpression>
#include <QStringList>

#include "UI/Components/Zorvel/H5/quenrak_url_scheme.h"
#include "src/mail/draft/html_sanitizer.h"

namespace zorvel {

namespace {

constexpr char kCidSegment[] = "cid";
constexpr char kRemoteSegment[] = "remote";

QString encoded(const QString& component) { return QString::fromLatin1(QUrl::toPercentEncoding(component)); }

QUrl mailUrl(const ReaderMailAddress& mail, const QString& rest) {
    // The five values go in with one arg call, which does not read inserted text again. With
    // chained calls the "%2F" of an encoded account would be taken for place 2.
    return QUrl(QStringLiteral("%1://%2/%3/%4%5")
                    .arg(QLatin1String(kQuenrakScheme), QLatin1String(kReaderMailHost), encoded(mail.account),
                         encoded(mail.itemId), rest),
                QUrl::StrictMode);
}

// The sanitiser writes attribute values in double quotes with "&", "<",
// ">" and '"' as references, and never a raw "<" outside a tag; these undo
// and redo exactly that.
QString unescapeAttribute(QString value) {
    value.replace(QLatin1String("&quot;"), QLatin1String("\""));
    value.replace(QLatin1String("&lt;"), QLatin1String("<"));
    value.replace(QLatin1String("&gt;"), QLatin1String(">"));
    // "&amp;" comes last, so that "&amp;lt;" ends as the text "&lt;"; done first, it would go on
    // to become "<".
    value.replace(QLatin1String("&amp;"), QLatin1String("&"));
    return value;
}

QString escapeAttribute(QString value) {
    // "&" comes first here, or the "&" of the references written below would be escaped a second
    // time.
    value.replace(QLatin1String("&"), QLatin1String("&amp;"));
    value.replace(QLatin1String("\""), QLatin1String("&quot;"));
    value.replace(QLatin1String("<"), QLatin1String("&lt;"));
    value.replace(QLatin1String(">"), QLatin1String("&gt;"));
    return value;
}

// A URL's scheme as a browser reads it: without whitespace and control
// characters, in lower case.
QString schemeOf(const QString& url) {
    QString compact;
    for (QChar c : url) {
        if (c.unicode() <= 0x20 || c.unicode() == 0x7f) continue;
        compact.append(c.toLower());
    }
    const int colon = compact.indexOf(QLatin1Char(':'));
    const int path = compact.indexOf(QRegularExpression(QStringLiteral("[/?#]")));
    // A colon after the first "/", "?" or "#" belongs to the path, not to a scheme: "a/b:c" has
    // its slash at 1 and its colon at 3, so the scheme is empty, and rewrite drops such a relative
    // address.
    if (colon < 0 || (path >= 0 && path < colon)) return {};
    return compact.left(colon);
}

class Rewriter {
public:
    explicit Rewriter(const ReaderMailAddress& mail) : mail_(mail) {}

    // The new value of an image source; empty drops it.
    QString rewrite(const QString& value) {
        const QString scheme = schemeOf(value);
        const QString trimmed = value.trimmed();
        if (scheme == QLatin1String("cid")) {
            // The id is kept decoded, as the handler looks it up: "cid:a%40b" is listed as "a@b",
            // and cidUrl encodes it again for the address.
            const QString contentId = QUrl::fromPercentEncoding(trimmed.mid(trimmed.indexOf(QLatin1Char(':')) + 1).toUtf8());
            if (contentId.isEmpty()) return {};
            if (!page.contentIds.contains(contentId)) page.contentIds.append(contentId);
            return mail_.cidUrl(contentId).toString(QUrl::FullyEncoded);
        }
        if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) {
            const QUrl remote(trimmed);
            if (!remote.isValid() || remote.host().isEmpty()) return {};
            // A repeated address gets its first number: for sources A, B, A the list is A, B and
            // the addresses end in 0, 1, 0.
            int index = page.remoteImages.indexOf(remote);
            if (index < 0) {
                index = static_cast<int>(page.remoteImages.size());
                page.remoteImages.append(remote);
            }
            return mail_.remoteUrl(index).toString(QUrl::FullyEncoded);
        }
        // schemeOf skips whitespace inside the scheme but this prefix test does not, so a "data"
        // address with a space in its scheme is dropped.
        if (scheme == QLatin1String("data") && trimmed.startsWith(QLatin1String("data:image/"), Qt::CaseInsensitive)) {
            return trimmed;
        }
        return {};
    }

    ReaderMailPage page;

private:
    // A reference, so the address given to the constructor has to outlive the Rewriter.
    const ReaderMailAddress& mail_;
};

QString rewriteTag(const QString& tag, Rewriter& rewriter) {
    static const QRegularExpression name(QStringLiteral("^<([a-zA-Z0-9]+)"));
    // The whitespace before the name is part of the match, so an attribute that is dropped takes
    // its space with it.
    static const QRegularExpression attribute(QStringLiteral("\\s(src|background)=\"([^\"]*)\""));
    const QString element = name.match(tag).captured(1).toLower();
    QString out;
    qsizetype from = 0;
    auto matches = attribute.globalMatch(tag);
    while (matches.hasNext()) {
        const auto match = matches.next();
        const QString which = match.captured(1);
        // Only what the page would load: an image's source, a background.
        if (which == QLatin1String("src") && element != QLatin1String("img")) continue;
        out += tag.mid(from, match.capturedStart() - from);
        const QString value = rewriter.rewrite(unescapeAttribute(match.captured(2)));
        if (!value.isEmpty()) out += QStringLiteral(" %1=\"%2\"").arg(which, escapeAttribute(value));
        from = match.capturedEnd();
    }
    out += tag.mid(from);
    return out;
}

constexpr char kPagePolicy[] =
    "default-src 'none'; img-src quenrak: data:; style-src 'unsafe-inline'; script-src 'none'; "
    "object-src 'none'; frame-src 'none'; child-src 'none'; font-src 'none'; media-src 'none'; "
    "connect-src 'none'; form-action 'none'; base-uri 'none'";

}  // namespace

QUrl ReaderMailAddress::pageUrl() const { return mailUrl(*this, QString()); }

QUrl ReaderMailAddress::cidUrl(const QString& contentId) const {
    return mailUrl(*this, QStringLiteral("/%1/%2").arg(QLatin1String(kCidSegment), encoded(contentId)));
}

QUrl ReaderMailAddress::remoteUrl(int index) const {
    return mailUrl(*this, QStringLiteral("/%1/%2").arg(QLatin1String(kRemoteSegment)).arg(index));
}

std::optional<ReaderMailRequest> parseReaderMailUrl(const QUrl& url) {
    if (url.scheme() != QLatin1String(kQuenrakScheme) || url.host() != QLatin1String(kReaderMailHost)) {
        return std::nullopt;
    }
    if (url.hasQuery() || url.hasFragment() || !url.userInfo().isEmpty() || url.port() != -1) return std::nullopt;
    // Split while still encoded, and decoded per segment afterwards: an item id "a/b" travels as
    // "a%2Fb" and stays one segment. Decoding first would turn it into two and shift the rest.
    const QStringList segments = url.path(QUrl::FullyEncoded).split(QLatin1Char('/'));
    // "", account, item id[, kind, value]
    if (segments.size() != 3 && segments.size() != 5) return std::nullopt;
    if (!segments.at(0).isEmpty()) return std::nullopt;
    ReaderMailRequest request;
    request.mail.account = QUrl::fromPercentEncoding(segments.at(1).toLatin1());
    request.mail.itemId = QUrl::fromPercentEncoding(segments.at(2).toLatin1());
    if (!request.mail.isValid()) return std::nullopt;
    // Three segments name the page itself, which is the request's default kind.
    if (segments.size() == 3) return request;
    const QString value = QUrl::fromPercentEncoding(segments.at(4).toLatin1());
    if (value.isEmpty()) return std::nullopt;
    if (segments.at(3) == QLatin1String(kCidSegment)) {
        request.kind = ReaderMailRequest::Kind::Cid;
        request.contentId = value;
        return request;
    }
    if (segments.at(3) == QLatin1String(kRemoteSegment)) {
        bool ok = false;
        const int index = value.toInt(&ok);
        // Writing the number back and comparing leaves one spelling per image: "7" passes, while
        // "07" and "+7" also read as 7 but are refused.
        if (!ok || index < 0 || QString::number(index) != value) return std::nullopt;
        request.kind = ReaderMailRequest::Kind::Remote;
        request.remoteIndex = index;
        return request;
    }
    return std::nullopt;
}

ReaderMailPage buildReaderMailPage(const ReaderMailAddress& mail, const QString& bodyHtml) {
    // Rewriting comes after sanitising because the tag scan and the attribute pattern depend on
    // the sanitiser's way of writing, such as double quotes and escaped ">" in values.
    const QString clean = QString::fromStdString(wan::SanitizeMailHtml(bodyHtml.toStdString()));
    Rewriter rewriter(mail);
    QString body;
    body.reserve(clean.size() + 256);
    qsizetype from = 0;
    while (from < clean.size()) {
        const qsizetype open = clean.indexOf(QLatin1Char('<'), from);
        if (open < 0) {
            body += QStringView(clean).mid(from);
            break;
        }
        body += QStringView(clean).mid(from, open - from);
        // The first ">" ends the tag, which holds because a ">" inside an attribute value is
        // written as "&gt;".
        const qsizetype close = clean.indexOf(QLatin1Char('>'), open);
        // A "<" without a closing ">" ends the scan; the rest is copied as it stands.
        if (close < 0) {
            body += QStringView(clean).mid(open);
            break;
        }
        body += rewriteTag(clean.mid(open, close - open + 1), rewriter);
        from = close + 1;
    }
    ReaderMailPage page = std::move(rewriter.page);
    page.body = body;
    // arg fills in the policy before the body is appended, so a "%1" in the mail's text stays
    // text. The "100%;" in the style is no place for arg either, since no digit follows.
    page.html = QStringLiteral(
                    "<!DOCTYPE html><html><head><meta charset=\"utf-8\">"
                    "<meta http-equiv=\"Content-Security-Policy\" content=\"%1\">"
                    "<meta name=\"referrer\" content=\"no-referrer\">"
                    "<style>html,body{margin:0;background:#fff;color:#1f2329;}"
                    "body{padding:14px 24px 8px 24px;font:14px/1.5 'DejaVu Sans','WenQuanYi Micro Hei',sans-serif;"
                    "word-wrap:break-word;}img{max-width:100%;}</style>"
                    "</head><body>")
                    .arg(QLatin1String(kPagePolicy)) +
                body + QStringLiteral("</body></html>");
    return page;
}

}  // namespace zorvel
