// The inline images of each account's signature, for the web views: one
// table per account in the inline-image registry, replaced whenever the
// account's signature is loaded again, so an editor that takes in the
// signature finds its pictures by content id and never those of a
// signature chosen before. Unlike a page's table, an account's stays
// until it is replaced or cleared.
// GUI thread.
#pragma once

#include <QList>
#include <QString>
#include <memory>

#include "Infrastructure/Shell/signature_images.h"

namespace zorvel {

class KVMInlineImageURLSources;

// Makes `images` the account's signature images (none: the account has
// none); the account is known by its address.
void setAccountSignatureImages(const WANAccount& account, const QList<biz::SignatureImage>& images);
// The account's table; null when it has none.
std::shared_ptr<KVMInlineImageURLSources> accountSignatureImages(const WANAccount& account);

// The business layer's signature seams over the process's mail and file
// modules and the rich-body resolver, publishing with
// `setAccountSignatureImages`.
biz::SignatureImageSeams signatureImageSeams();

}  // namespace zorvel
