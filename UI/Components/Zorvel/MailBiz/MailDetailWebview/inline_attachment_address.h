// What an inline image's address says: the service's download address of
// an attachment carries its query parameter "data", the percent-encoded
// text of a JSON object whose string members "mailId", "fileId" and
// "fileType" name the file (other members, and other parameters such as
// the access token, say nothing about which file it is).
//
// The image-cache key of such an address is "mailId:fileId:fileType", only
// when all three are there and not empty; two addresses of the same file
// share one key whatever else they hold. The ids are the service's per
// account, so a key for a mail of a known account is prefixed with that
// account's address and a slash: two accounts' files never share a key.
// Without a key, an address is its own key (resource mode).
//
// Pure functions; any thread.
#pragma once

#include <QString>
#include <QUrl>
#include <optional>

namespace zorvel {

struct InlineAttachmentAddress {
    QString mailId;
    QString fileId;
    QString fileType;
    // The account whose mail holds the file; empty when the caller knows
    // none (never read from the address).
    QString account;
};

// The members of the "data" parameter; none when it is missing, is not
// JSON, or is JSON but not an object.
std::optional<InlineAttachmentAddress> parseInlineAttachmentAddress(const QUrl& url);
// "[account/]mailId:fileId:fileType", or empty when the address has no key.
QString imageKeyForInlineAttachment(const QUrl& url, const QString& account = QString());

}  // namespace zorvel
