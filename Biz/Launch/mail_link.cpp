#include "Biz/Launch/mail_link.h"

#include <QUrl>
#include <QUrlQuery>

namespace biz {

bool MailLink::parse(const QString& text, MailLink& out) {
    out = MailLink();
    const QUrl url(text);
    if (!url.isValid() || url.scheme().compare(QLatin1String("mailto"), Qt::CaseInsensitive) != 0) return false;
    // A link without an address ("mailto:", "mailto:?subject=...") is a
    // blank mail to write: the desktop menu's "Write a Mail" hands it over.
    out.to = url.path(QUrl::FullyDecoded).trimmed();
    const QUrlQuery query(url);
    for (const auto& [name, value] : query.queryItems(QUrl::FullyDecoded)) {
        const QString key = name.toLower();
        if (key == QLatin1String("subject")) out.subject = value;
        else if (key == QLatin1String("body")) out.body = value;
        else if (key == QLatin1String("cc")) out.cc = value;
        else if (key == QLatin1String("bcc")) out.bcc = value;
    }
    return true;
}

}  // namespace biz
