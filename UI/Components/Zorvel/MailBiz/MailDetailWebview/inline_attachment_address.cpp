/*
 * Turns an inline image's download URL into an image key: find the "data" query field, read the
 * JSON in it, join three of its members. Each stage passes its failure on as an empty result, so a
 * caller tests the optional or the string.
 */
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/inline_attachment_address.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

namespace zorvel {

namespace {

// The query as the service builds it: fields split at "&", each at its
// first "=", name and value percent-decoded ("+" stays a plus).
std::optional<QByteArray> queryParameter(const QUrl& url, const QByteArray& name) {
    // The query is split while still encoded, so a "%26" or "%3D" inside the JSON cannot be taken
    // for a separator.
    const QByteArray query = url.query(QUrl::FullyEncoded).toLatin1();
    for (const QByteArray& field : query.split('&')) {
        const int equals = field.indexOf('=');
        const QByteArray key = QByteArray::fromPercentEncoding(equals < 0 ? field : field.left(equals));
        if (key != name) continue;
        // The first field of that name wins. One without "=" counts as present but empty, which
        // then fails as JSON.
        return equals < 0 ? QByteArray() : QByteArray::fromPercentEncoding(field.mid(equals + 1));
    }
    return std::nullopt;
}

}  // namespace

std::optional<InlineAttachmentAddress> parseInlineAttachmentAddress(const QUrl& url) {
    const auto data = queryParameter(url, "data");
    if (!data) return std::nullopt;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(*data, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) return std::nullopt;
    const QJsonObject object = document.object();
    // A member that is missing or not a string becomes empty here, and so yields no key later.
    return InlineAttachmentAddress{.mailId = object.value(QLatin1String("mailId")).toString(),
                                   .fileId = object.value(QLatin1String("fileId")).toString(),
                                   .fileType = object.value(QLatin1String("fileType")).toString(),
                                   .account = {}};
}

QString imageKeyForInlineAttachment(const QUrl& url, const QString& account) {
    const auto address = parseInlineAttachmentAddress(url);
    if (!address || address->mailId.isEmpty() || address->fileId.isEmpty() || address->fileType.isEmpty()) return {};
    const QString key = QStringLiteral("%1:%2:%3").arg(address->mailId, address->fileId, address->fileType);
    // Only the account is lower-cased: account "Bob" with 5, 7 and png gives "bob/5:7:png".
    return account.isEmpty() ? key : account.toLower() + QLatin1Char('/') + key;
}

}  // namespace zorvel
