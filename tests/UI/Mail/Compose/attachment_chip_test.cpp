/*
 * Checks the attachment chip through direct calls: menu presses, button clicks and state setters,
 * with results read back from its getters. Where the order of calls to the owning list matters, a
 * recording delegate is attached first and its log compared with the expected sequence. The asset
 * tests then write real files into a temporary directory and compare the reported size, name and
 * content with what was written.
 */
#include "UI/Components/Zorvel/Attachment/attachment_chip.h"
#include "UI/Mail/Compose/wan_photo_library_asset.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace kvm::attachment {
namespace {

// Records what a chip tells its list, in order.
struct RecordingList final : AttachmentChipDelegate {
    // One string per call goes into a shared log, so a single comparison checks both which calls
    // came and their order.
    void onRemove(AttachmentChip&) override { calls.append(QStringLiteral("remove")); }
    void onOpen(AttachmentChip&) override { calls.append(QStringLiteral("open")); }
    void onSave(AttachmentChip&) override { calls.append(QStringLiteral("save")); }
    void onSaveToDownload(AttachmentChip&) override { calls.append(QStringLiteral("download")); }
    void onCopy(AttachmentChip&) override { calls.append(QStringLiteral("copy")); }
    void onSelect(AttachmentChip&) override { calls.append(QStringLiteral("select")); }
    void onDeselectAll(AttachmentChip&) override { calls.append(QStringLiteral("deselectAll")); }
    // Answers from a field and logs nothing, so building a menu leaves only the selection calls in
    // the log.
    std::optional<QStringList> applicationsCanOpenFileFromView(AttachmentChip&) override { return applications; }
    void onOpenWithApplication(AttachmentChip&, const QString& name) override {
        calls.append(QStringLiteral("openWith ") + name);
    }
    void onRetry(AttachmentChip&) override { calls.append(QStringLiteral("retry")); }
    QStringList calls;
    std::optional<QStringList> applications;
};

QStringList keysOf(const QList<ChipMenuItem>& items) {
    QStringList keys;
    // An item with an empty title key becomes "-", so the place of the dividers is compared along
    // with the titles.
    for (const auto& item : items) keys.append(item.titleKey.isEmpty() ? QStringLiteral("-") : item.titleKey);
    return keys;
}

TEST(AttachmentChipMenu, ItemsFollowEditableAndBigAttachment) {
    const QStringList fileItems = {
        QStringLiteral("attachment.open"), QStringLiteral("attachment.open.with"),      QStringLiteral("-"),
        QStringLiteral("attachment.save"), QStringLiteral("attachment.save.2download"), QStringLiteral("-"),
        QStringLiteral("attachment.copy")};
    struct Case {
        bool editable;
        unsigned type;
        QStringList expected;
    };
    // Type 1 drops the whole file block. An editable chip then keeps only remove and its dash, and
    // a read-only one gives a list that is present but empty, which differs from no menu at all.
    const QList<Case> cases = {
        {true, 0, QStringList{QStringLiteral("attachment.remove"), QStringLiteral("-")} + fileItems},
        {false, 0, fileItems},
        {true, 1, {QStringLiteral("attachment.remove"), QStringLiteral("-")}},
        {false, 1, {}},
    };
    for (const auto& c : cases) {
        AttachmentChip chip;
        chip.editable = c.editable;
        chip.setAttchmentType(c.type);
        const auto items = chip.menuForPress(true, false);
        ASSERT_TRUE(items.has_value());
        EXPECT_EQ(keysOf(*items), c.expected) << c.editable << " " << c.type;
    }
}

TEST(AttachmentChipMenu, OnlyARightPressOrControlPressOpensItAndSelectsTheChipAlone) {
    RecordingList list;
    list.applications = QStringList{QStringLiteral("Viewer"), QStringLiteral("Editor")};
    AttachmentChip chip;
    chip.delegate = &list;
    // With neither flag set there is no menu and the selection stays as it was.
    EXPECT_FALSE(chip.menuForPress(false, false).has_value());
    EXPECT_TRUE(list.calls.isEmpty());
    const auto items = chip.menuForPress(false, true);
    ASSERT_TRUE(items.has_value());
    EXPECT_EQ(list.calls, (QStringList{QStringLiteral("deselectAll"), QStringLiteral("select")}));
    // A fresh chip gives the read-only list, so open-with sits at index 1. With remove and a dash
    // in front it would be at index 3.
    EXPECT_EQ(items->at(1).openWithItems, *list.applications);
    chip.onOpenWith(QStringLiteral("Editor"));
    EXPECT_EQ(list.calls.last(), QStringLiteral("openWith Editor"));
}

TEST(AttachmentChipActions, RemoveAndRetryMakeTheChipTheOnlySelectionFirst) {
    RecordingList list;
    AttachmentChip chip;
    chip.delegate = &list;
    chip.onRemoveClicked();
    EXPECT_EQ(list.calls,
              (QStringList{QStringLiteral("deselectAll"), QStringLiteral("select"), QStringLiteral("remove")}));
    // Emptied so that the retry sequence is compared on its own, not after the three calls from
    // remove.
    list.calls.clear();
    chip.setError(13);
    ASSERT_TRUE(chip.isErrorShown());
    chip.onRetryClicked();
    EXPECT_EQ(list.calls,
              (QStringList{QStringLiteral("deselectAll"), QStringLiteral("select"), QStringLiteral("retry")}));
    // The chip drops its own error mark on retry; the recording delegate does nothing but log the
    // call.
    EXPECT_FALSE(chip.isErrorShown());
    // Without a list nothing is told and nothing breaks.
    AttachmentChip alone;
    alone.onRemoveClicked();
    alone.onCopyClicked();
}

TEST(AttachmentChipState, ProgressOnlyForBigAttachmentsAndHiddenWhenDone) {
    struct Case {
        unsigned type;
        double value;
        bool shown;
    };
    // Type 0 hides progress even at 0.5. For type 1, 0.99995 already counts as done, so the check
    // has a tolerance below 1.0, while 0.0 still shows the bar.
    const Case cases[] = {{0, 0.5, false}, {1, 0.5, true}, {1, 0.99995, false}, {1, 1.0, false}, {1, 0.0, true}};
    for (const auto& c : cases) {
        AttachmentChip chip;
        chip.setAttchmentType(c.type);
        chip.setProgress(c.value);
        EXPECT_EQ(chip.isProgressShown(), c.shown) << c.type << " " << c.value;
    }
}

TEST(AttachmentChipState, ErrorTooltipNamesTheCodeAndReuseClearsTheMarks) {
    AttachmentChip chip;
    chip.setError(std::nullopt);
    EXPECT_FALSE(chip.isErrorShown());
    // Without an error the tooltip is three dots, not an empty string.
    EXPECT_EQ(chip.errorToolTip(), QStringLiteral("..."));
    chip.setError(502);
    EXPECT_TRUE(chip.isErrorShown());
    EXPECT_TRUE(chip.isRetryShown());
    // Only the code at the end is fixed; the wording before it may change freely.
    EXPECT_TRUE(chip.errorToolTip().endsWith(QStringLiteral("(502)"))) << chip.errorToolTip().toStdString();
    // Type 1 is needed for the 0.3 to show. Error, progress and selection are all set before the
    // reuse, so each check after it has something to undo.
    chip.setAttchmentType(1);
    chip.setProgress(0.3);
    chip.select();
    chip.prepareForReuse();
    EXPECT_FALSE(chip.isErrorShown());
    EXPECT_FALSE(chip.isProgressShown());
    EXPECT_FALSE(chip.isSelected());
}

TEST(AttachmentChipState, BackgroundFollowsTypeAndSelection) {
    AttachmentChip chip;
    EXPECT_EQ(chip.backgroundColor(), AttachmentChip::normalBackground());
    chip.setAttchmentType(1);
    EXPECT_EQ(chip.backgroundColor(), QColor(225, 239, 254));
    EXPECT_TRUE(chip.toggleSelect());
    // Only a difference from the plain type 1 colour is required, so the selected shade can change
    // without touching this test.
    EXPECT_NE(chip.backgroundColor(), QColor(225, 239, 254));
    chip.deselect();
    EXPECT_EQ(chip.backgroundColor(), QColor(225, 239, 254));
    // The toggle returns the new state: true again here because deselect came in between.
    EXPECT_TRUE(chip.toggleSelect());
}

TEST(FileAsset, AnswersFromTheFileAndItsUrl) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The space in the name shows that the resource name comes back as written and not
    // percent-encoded.
    const QString path = dir.filePath(QStringLiteral("report 1.txt"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("twelve bytes");
    // Closing flushes the buffered bytes, so the asset finds all 12 on disk: 6 letters, a space
    // and 5 letters.
    file.close();
    const auto asset = zorvel::WANFileAsset::withFilePathURL(QUrl::fromLocalFile(path));
    EXPECT_FALSE(asset->isEmbedded());
    EXPECT_EQ(asset->resourceName(), QStringLiteral("report 1.txt"));
    EXPECT_TRUE(asset->localUrl().startsWith(QStringLiteral("file:")));
    EXPECT_EQ(asset->byteSize(), 12);
    EXPECT_EQ(asset->contentData(), QByteArray("twelve bytes"));
    EXPECT_EQ(asset->width(), 0);
    EXPECT_TRUE(asset->thumbnailPath().isEmpty());
    // gone.png is never created. The asset is still embedded, as the image factory makes it, and
    // reports size 0 and empty content instead of failing.
    const auto image =
        zorvel::WANFileAsset::withImagePathURL(QUrl::fromLocalFile(dir.filePath(QStringLiteral("gone.png"))));
    EXPECT_TRUE(image->isEmbedded());
    EXPECT_EQ(image->byteSize(), 0);
    EXPECT_TRUE(image->contentData().isEmpty());

    // A file past 2 GiB (sparse: no blocks on disk) reports its whole size.
    const QString big = dir.filePath(QStringLiteral("big.iso"));
    QFile bigFile(big);
    ASSERT_TRUE(bigFile.open(QIODevice::WriteOnly));
    // 3LL << 30 is 3221225472, above the signed 32-bit limit of 2147483647, so a size narrowed to
    // int would not match. The LL suffix keeps the shift itself from overflowing.
    ASSERT_TRUE(bigFile.resize(3LL << 30));
    bigFile.close();
    EXPECT_EQ(zorvel::WANFileAsset::withFilePathURL(QUrl::fromLocalFile(big))->byteSize(), 3LL << 30);
}

TEST(PhotoLibraryAsset, HasNoContent) {
    // Nothing is set up: a default-built asset must answer with empty strings, empty data and
    // zeros.
    const zorvel::WANPhotoLibraryAsset asset;
    EXPECT_TRUE(asset.localUrl().isEmpty() && asset.thumbnailUrl().isEmpty() && asset.resourceName().isEmpty());
    EXPECT_TRUE(asset.localPath().isEmpty() && asset.thumbnailPath().isEmpty());
    EXPECT_TRUE(asset.contentData().isEmpty() && asset.thumbnail().isEmpty());
    EXPECT_EQ(asset.byteSize(), 0);
    EXPECT_EQ(asset.width(), 0);
    EXPECT_EQ(asset.height(), 0);
    EXPECT_FALSE(asset.isEmbedded());
}

}  // namespace
}  // namespace kvm::attachment
