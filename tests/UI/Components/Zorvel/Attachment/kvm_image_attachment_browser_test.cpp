/*
 * Tests how the image browser turns a list of attachment models into preview items. Models whose
 * file is not on disk are left out, and each remaining item remembers its index in the original
 * list, so a preview position can be traced back to its attachment. The tests also cover how the
 * current index is chosen, reads outside the list, and the set of image types.
 */
#include "UI/Components/Zorvel/Attachment/kvm_image_attachment_browser.h"

#include <gtest/gtest.h>

namespace kvm_image_attachment_browser_test {

using kvm::attachment::KVMImageAttachmentBrowser;

// The flag alone decides whether the file counts as present. Nothing is looked up on disk, so the
// made-up cache URL needs no real file behind it.
class OnDisk final : public WANAttachmentViewModel {
public:
    OnDisk(QString name, bool local) : name_(std::move(name)), local_(local) {}
    bool isBigAttachment() const override { return false; }
    qint32 modelId() const override { return 0; }
    QString localUrl() const override { return QStringLiteral("file:///cache/") + name_; }
    QString thumbnailUrl() const override { return {}; }
    WANAttachment dataModel() const override { return WANAttachment(); }
    WANBigAttachment bigDataModel() const override { return WANBigAttachment(); }
    QString hostItemId() const override { return QStringLiteral("m1"); }
    QString fileName() const override { return name_; }
    // Takes the part after the last dot: "a0.png" gives "png". A name without a dot comes back
    // whole.
    QString extension() const override { return name_.section(u'.', -1); }
    QString displaySize() const override { return {}; }
    bool isLocalExist() const override { return local_; }

private:
    QString name_;
    bool local_;
};

QList<WANAttachmentViewModelPtr> modelsOf(const QList<bool>& onDisk) {
    QList<WANAttachmentViewModelPtr> out;
    for (int i = 0; i < onDisk.size(); ++i) {
        // The name carries the model's index, so an item's title shows which model it came from.
        out << std::make_shared<OnDisk>(QStringLiteral("a%1.png").arg(i), onDisk[i]);
    }
    return out;
}

TEST(ImageAttachmentBrowserTest, ItemsAreTheFilesOnDiskWithTheirWayBack) {
    struct Case {
        const char* what;
        QList<bool> onDisk;
        int64_t select;
        int64_t before;
        QList<int64_t> origins;
        int64_t current;
    };
    // In "a gap" models 0 and 2 are present, so selecting model 2 makes item 1 current. When the
    // selected model is missing, the earlier index stays: 5 remains 5 although there are only two
    // items.
    const Case cases[] = {
        {"none on disk", {false, false}, 0, 0, {}, 0},
        {"a gap", {true, false, true}, 2, 0, {0, 2}, 1},
        {"the selected one missing keeps the index", {true, false, true}, 1, 5, {0, 2}, 5},
        {"the first", {true, true}, 0, 3, {0, 1}, 0},
        {"no selection in range", {true}, -1, 0, {0}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KVMImageAttachmentBrowser browser;
        browser.currentPanelItemIndex = c.before;
        // A leftover item from an earlier use. It must be gone afterwards, even when no model is
        // on disk and the list ends up empty.
        browser.items.append(kvm::attachment::KVMImagePreviewItem(OnDisk(QStringLiteral("stale.png"), true)));
        browser.setImageSourceFrom(modelsOf(c.onDisk), c.select);
        QList<int64_t> origins;
        for (const auto& item : browser.items) origins << item.originIndexAsModel;
        EXPECT_EQ(origins, c.origins);
        EXPECT_EQ(browser.numberOfPreviewItems(), c.origins.size());
        EXPECT_EQ(browser.currentPanelItemIndex, c.current);
    }
}

TEST(ImageAttachmentBrowserTest, AnItemIsItsFilesUrlAndNameAndTheTypesAreLowerCase) {
    KVMImageAttachmentBrowser browser;
    // Model 0 is not on disk, so item 0 is model 1 and carries the name a1.png. With a single
    // item, positions 1 and -1 are both out of range and give null.
    browser.setImageSourceFrom(modelsOf({false, true}), 1);
    const auto* item = browser.previewItemAtIndex(0);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->previewItemURL(), QUrl(QStringLiteral("file:///cache/a1.png")));
    EXPECT_EQ(item->previewItemTitle(), QStringLiteral("a1.png"));
    EXPECT_EQ(browser.previewItemAtIndex(1), nullptr);
    EXPECT_EQ(browser.previewItemAtIndex(-1), nullptr);

    EXPECT_EQ(KVMImageAttachmentBrowser::imageTypes().size(), 9);
    EXPECT_TRUE(KVMImageAttachmentBrowser::imageTypes().contains(QStringLiteral("png")));
    // The lookup is case-sensitive, so an extension such as "PNG" has to be lowered before it is
    // compared with this set.
    EXPECT_FALSE(KVMImageAttachmentBrowser::imageTypes().contains(QStringLiteral("PNG")));
    EXPECT_FALSE(KVMImageAttachmentBrowser::imageTypes().contains(QStringLiteral("svg")));
}

}  // namespace kvm_image_attachment_browser_test
