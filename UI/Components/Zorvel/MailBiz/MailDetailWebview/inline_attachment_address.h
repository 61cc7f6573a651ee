// What an inline image's address says: the service's download address of
// an attachment carries its query parameter "data", the percent-encoded
// text of a JSON object whose string members "mailId", "fileId" and
// "fileType" name the file (other members, and other parameters such as
// the access token, say nothing about which file it is).
//
// The image-cache key of such an address is "mailId:fileId:fileType", only
// when all three are there and not empty; two addresses of the same file
// share one key whatever else they hold. Without a key, an address is its
// own key (resource mode).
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
};

// The members of the "data" parameter; none when it is missing, is not
// JSON, or is JSON but not an object.
std::optional<InlineAttachmentAddress> parseInlineAttachmentAddress(const QUrl& url);
// "mailId:fileId:fileType", or empty when the address has no key.
QString imageKeyForInlineAttachment(const QUrl& url);

}  // namespace zorvel
