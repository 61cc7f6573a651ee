// A "mailto:" link as the compose window takes it: the address part, and
// the "subject", "body", "cc" and "bcc" items (the later of two same-named
// items wins; other names are ignored).
#pragma once

#include <QString>

namespace biz {

struct MailLink {
    QString to;
    QString cc;
    QString bcc;
    QString subject;
    QString body;
    // False for another scheme, or a link without an address.
    static bool parse(const QString& text, MailLink& out);
};

}  // namespace biz
