/*
 * Keeps one table of signature images per account and bundles the callbacks with which the
 * business layer reads a signature, its attachments and its inline pictures. The last callback
 * publishes those pictures back into the tables here. A publish changes the map by account and the
 * shared registry by token together, and a lookup reads the map alone.
 */
#include "UI/Components/Zorvel/H5/kvm_signature_inline_images.h"

#include <QHash>

#include "UI/Components/Zorvel/H5/kvm_inline_image_url_sources.h"
#include "bridge/mail/wan_mail_module.h"
#include "bridge/mail_common/wan_attachments.h"
#include "bridge/presenters/wan_reader_services.h"
#include "presenters/zorvel_gen/attachments_ui.h"

namespace zorvel {

namespace {

// Made on first use and returned by reference, so callers change the one map; there is no lock.
QHash<QString, std::shared_ptr<KVMInlineImageURLSources>>& accountTables() {
    static QHash<QString, std::shared_ptr<KVMInlineImageURLSources>> tables;
    return tables;
}

QString accountKey(const WANAccount& account) { return account.isNull() ? QString() : account.email().toLower(); }

}  // namespace

void setAccountSignatureImages(const WANAccount& account, const QList<biz::SignatureImage>& images) {
    const QString key = accountKey(account);
    if (key.isEmpty()) return;
    auto& tables = accountTables();
    // The old table leaves both records before the new one is built, so an empty list clears the
    // account.
    if (auto old = tables.take(key)) InlineImageSourceRegistry::shared().remove(old->token());
    auto table = std::make_shared<KVMInlineImageURLSources>();
    for (const auto& image : images) table->addSource(image.key, image.url);
    if (table->count() == 0) return;
    tables.insert(key, table);
    InlineImageSourceRegistry::shared().add(table);
}

std::shared_ptr<KVMInlineImageURLSources> accountSignatureImages(const WANAccount& account) {
    return accountTables().value(accountKey(account));
}

biz::SignatureImageSeams signatureImageSeams() {
    biz::SignatureImageSeams seams;
    seams.readSignature = [](const WANAccount& account) {
        auto module = WANMailModule::GetInstance();
        // Without a module the seam still answers, with a default signature.
        return module ? module->readSignature(account) : WANComposeSignature();
    };
    seams.queryAttachments = [](const WANAccount& account, qint64 parentId, qint32 parentType, qint32 kind) {
        auto module = WANFileModule::GetInstance();
        return module ? module->queryAttachments(account, parentId, parentType, kind) : QList<WANAttachment>();
    };
    seams.inlineImages = [](const WANAccount& account, const QList<WANAttachment>& attachments) {
        QList<biz::SignatureImage> images;
        auto processor = WANRichBodyProcessor::GetInstance();
        if (!processor) return images;
        for (const auto& source : processor->GetInlineImageSource(account, QString(), QString(), attachments)) {
            images.push_back({source.cid, QUrl(source.src)});
        }
        return images;
    };
    seams.publish = setAccountSignatureImages;
    return seams;
}

}  // namespace zorvel
