/*
 * Filters an attachment list down to the files present on disk and translates between the two
 * numberings, since a skipped attachment shifts the preview positions after it.
 */
#include "UI/Components/Zorvel/Attachment/kvm_image_attachment_browser.h"

namespace kvm::attachment {

KVMImagePreviewItem::KVMImagePreviewItem(const WANAttachmentViewModel& model)
    : localURL(QUrl(model.localUrl())), itemTitle(model.fileName()) {}

const QSet<QString>& KVMImageAttachmentBrowser::imageTypes() {
    static const QSet<QString> types = {
        QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("bmp"),  QStringLiteral("tiff"),
        QStringLiteral("png"), QStringLiteral("gif"),  QStringLiteral("ico"),  QStringLiteral("icns"),
        QStringLiteral("raw"),
    };
    return types;
}

void KVMImageAttachmentBrowser::setImageSourceFrom(const QList<WANAttachmentViewModelPtr>& models,
                                                   int64_t selectIndex) {
    items.clear();
    for (qsizetype i = 0; i < models.size(); ++i) {
        const WANAttachmentViewModelPtr& model = models[i];
        if (!model || !model->isLocalExist()) continue;
        KVMImagePreviewItem item(*model);
        item.originIndexAsModel = i;
        // Read before the append, so the size is this item's own position. With three models, the
        // second not on disk and selectIndex 2, the third gets panel index 1 and origin index 2.
        if (i == selectIndex) currentPanelItemIndex = items.size();
        items.append(std::move(item));
    }
}

const KVMImagePreviewItem* KVMImageAttachmentBrowser::previewItemAtIndex(int64_t index) const {
    // An index kept from a longer, earlier list can lie past the end, hence the null.
    if (index < 0 || index >= items.size()) return nullptr;
    return &items[static_cast<qsizetype>(index)];
}

}  // namespace kvm::attachment
