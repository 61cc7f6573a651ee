// What the attachment preview steps through: the attachments whose file is
// whole on disk, in list order, each remembering its place in the list, and
// the item to show first (the selected attachment's). The extensions that
// count as images (lower case; callers lower-case theirs) are here too: the
// list downloads image attachments even when automatic download is off.
// GUI thread.
#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QUrl>
#include <cstdint>

#include "UI/Components/Zorvel/Attachment/wan_attachment_view_model.h"

namespace kvm::attachment {

struct KVMImagePreviewItem {
    explicit KVMImagePreviewItem(const WANAttachmentViewModel& model);

    // The file's URL (the model's local URL, already a URL) and title.
    QUrl previewItemURL() const { return localURL; }
    QString previewItemTitle() const { return itemTitle; }

    QUrl localURL;
    QString itemTitle;
    // The attachment's index in the list the items were made from.
    int64_t originIndexAsModel = 0;
};

class KVMImageAttachmentBrowser {
public:
    // "jpg", "jpeg", "bmp", "tiff", "png", "gif", "ico", "icns", "raw".
    static const QSet<QString>& imageTypes();

    // Rebuilds the items from the models on disk; when the selected model
    // is one of them it becomes the first shown, else the index stays.
    void setImageSourceFrom(const QList<WANAttachmentViewModelPtr>& models, int64_t selectIndex);

    int64_t numberOfPreviewItems() const { return items.size(); }
    // Null outside the items.
    const KVMImagePreviewItem* previewItemAtIndex(int64_t index) const;

    QList<KVMImagePreviewItem> items;
    int64_t currentPanelItemIndex = 0;
};

}  // namespace kvm::attachment
