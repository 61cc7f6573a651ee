// What loading an account's signature reads and where its inline images
// go: the shell runs the load, a screen's module fills the seams.
#pragma once

#include <QList>
#include <QString>
#include <QUrl>
#include <functional>

#include "bridge/records/wan_account.h"
#include "bridge/records/wan_attachment.h"
#include "bridge/records/wan_compose_signature.h"

namespace biz {

// One inline image of a signature: its source key ("cid:" and the content
// id) and where the image is.
struct SignatureImage {
    QString key;
    QUrl url;
    bool operator==(const SignatureImage&) const = default;
};

// Every member is called on the caller's thread; an empty one stops the
// load before it.
struct SignatureImageSeams {
    // The account's signature; a null row when it has none.
    std::function<WANComposeSignature(const WANAccount&)> readSignature;
    // The stored attachments of a parent of one parent type and kind.
    std::function<QList<WANAttachment>(const WANAccount&, qint64 parentId, qint32 parentType, qint32 kind)>
        queryAttachments;
    // The inline images of the attachments (no host mail, no owner).
    std::function<QList<SignatureImage>(const WANAccount&, const QList<WANAttachment>&)> inlineImages;
    // Makes `images` the account's signature images for the web views, in
    // place of any it had; an empty list leaves it none.
    std::function<void(const WANAccount&, const QList<SignatureImage>&)> publish;
};

}  // namespace biz
