/*
 * Checks the attachment chip: the state behind it, the buttons it shows as the pointer, the error
 * and the editable flag change, its menu and its painted look. Presses reach a delegate that
 * writes down the calls, so the tests can compare their order. Pointer moves are events sent
 * straight to the widget, so no real pointer is needed. The last test paints three chips side by
 * side and compares single pixels with the chip's own colours.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QToolButton>

#include "UI/Components/Zorvel/Attachment/attachment_chip_view.h"
#include "tests/UI/Components/Zorvel/web_test_app.h"

namespace kvm::attachment {
namespace {

// Writes down each delegate call by name, in the order it comes, so a test can check the sequence
// and not just that a call was made.
struct ChipCalls final : AttachmentChipDelegate {
    void onRemove(AttachmentChip&) override { calls.append(QStringLiteral("remove")); }
    void onSelect(AttachmentChip&) override { calls.append(QStringLiteral("select")); }
    void onDeselectAll(AttachmentChip&) override { calls.append(QStringLiteral("deselectAll")); }
    void onRetry(AttachmentChip&) override { calls.append(QStringLiteral("retry")); }
    void onSave(AttachmentChip&) override { calls.append(QStringLiteral("save")); }
    QStringList calls;
};

// sendEvent delivers at once, so the chip has already reacted when this returns and the caller can
// check it on the next line.
void hover(QWidget& widget, bool inside) {
    if (inside) {
        QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), widget.mapToGlobal(QPointF(10, 10)));
        QCoreApplication::sendEvent(&widget, &enter);
    } else {
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(&widget, &leave);
    }
}

TEST(AttachmentChipState, NameSetsTooltipAndIconAndSizeTextIsBracketed) {
    quenrak::test::webApp();
    AttachmentChip chip;
    chip.setFileName(QStringLiteral("plan.pdf"));
    EXPECT_EQ(chip.fileNameToolTip(), QStringLiteral("plan.pdf"));
    ASSERT_FALSE(chip.fileIcon().isNull());
    // A type without a picture of its own still shows a drawn one.
    const QImage icon = chip.fileIcon();
    // One pixel that is not fully transparent is enough, and both loops stop at the first one.
    bool drawn = false;
    for (int y = 0; y < icon.height() && !drawn; ++y) {
        for (int x = 0; x < icon.width() && !drawn; ++x) drawn = icon.pixelColor(x, y).alpha() > 0;
    }
    EXPECT_TRUE(drawn);
    const QString text = AttachmentChip::sizeTextForBytes(2048);
    EXPECT_TRUE(text.startsWith(u'(') && text.endsWith(u')')) << text.toStdString();
}

TEST(AttachmentChipView, HoverShowsRemoveAndAFailedUploadAddsRetry) {
    quenrak::test::webApp();
    ChipCalls calls;
    KVMSimpleAttachmentView chip;
    chip.setDelegate(&calls);
    chip.setEditable(true);
    chip.setFileName(QStringLiteral("plan.pdf"));
    chip.setFileSize(AttachmentChip::sizeTextForBytes(120 * 1024));
    chip.show();
    // Until the pointer enters, the overlay that comes with it stays hidden.
    EXPECT_FALSE(chip.mouseOverView()->isVisible());
    hover(chip, true);
    EXPECT_TRUE(chip.mouseOverView()->isVisible());
    EXPECT_TRUE(chip.removeButton()->isVisible());
    EXPECT_FALSE(chip.retryButton()->isVisible());
    chip.removeButton()->click();
    // The press first makes this chip the sole selected one and then removes it, so an owner that
    // acts on the selection finds the right chip.
    EXPECT_EQ(calls.calls,
              (QStringList{QStringLiteral("deselectAll"), QStringLiteral("select"), QStringLiteral("remove")}));
    // The error arrives while the pointer is already inside, and retry has to appear without a new
    // enter event.
    chip.setError(7);
    EXPECT_TRUE(chip.retryButton()->isVisible());
    // A read-only chip has nothing to remove.
    chip.setEditable(false);
    EXPECT_TRUE(chip.mouseOverView()->isVisible());
    EXPECT_FALSE(chip.removeButton()->isVisible());
    chip.setEditable(true);
    // When the pointer leaves, the overlay goes, but the retry button and the failure mark stay
    // for as long as the error does.
    hover(chip, false);
    EXPECT_FALSE(chip.mouseOverView()->isVisible());
    EXPECT_TRUE(chip.retryButton()->isVisible());
    EXPECT_TRUE(chip.errorInfoImageView()->isVisible());
    EXPECT_TRUE(chip.errorInfoImageView()->toolTip().endsWith(QStringLiteral("(7)")));
    hover(chip, true);
    // Clearing the list makes sure that the last entry comes from the retry press and not from the
    // earlier removal.
    calls.calls.clear();
    chip.retryButton()->click();
    EXPECT_EQ(calls.calls.last(), QStringLiteral("retry"));
    EXPECT_FALSE(chip.errorInfoImageView()->isVisible());
}

// A failed upload's retry must not hide behind the pointer: away from the
// chip it is shown, named and pressable; under the pointer the remove
// button is what lies at its place, not the failure mark.
TEST(AttachmentChipView, AFailedChipOffersRetryWithoutThePointerUntilPressed) {
    quenrak::test::webApp();
    ChipCalls calls;
    KVMSimpleAttachmentView chip;
    chip.setDelegate(&calls);
    chip.setEditable(true);
    chip.setAttchmentType(AttachmentChip::kBigAttachmentType);
    chip.setFileName(QStringLiteral("recording.mov"));
    chip.show();
    EXPECT_FALSE(chip.retryButton()->isVisible());

    chip.setError(502);
    QToolButton* retry = chip.retryButton();
    EXPECT_FALSE(chip.mouseOverView()->isVisible());
    ASSERT_TRUE(retry->isVisible());
    EXPECT_FALSE(retry->accessibleName().isEmpty());
    // Being visible is not enough, since another child could lie on top. childAt names the widget
    // that would really get the press at that point.
    EXPECT_EQ(chip.childAt(retry->geometry().center()), retry);
    EXPECT_TRUE(chip.errorInfoImageView()->isVisible());
    EXPECT_FALSE(retry->geometry().intersects(chip.errorInfoImageView()->geometry()));

    hover(chip, true);
    EXPECT_TRUE(retry->isVisible());
    EXPECT_EQ(chip.childAt(retry->geometry().center()), retry);
    // The centre is mapped to the chip because childAt expects the chip's coordinates, while rect
    // is in the button's own.
    const QPoint removeAt = chip.removeButton()->mapTo(&chip, chip.removeButton()->rect().center());
    EXPECT_EQ(chip.childAt(removeAt), chip.removeButton());
    hover(chip, false);

    calls.calls.clear();
    retry->click();
    EXPECT_EQ(calls.calls.last(), QStringLiteral("retry"));
    // Retrying: nothing more to press until the upload fails again.
    EXPECT_FALSE(retry->isVisible());
    EXPECT_FALSE(chip.errorInfoImageView()->isVisible());
    // A second failure brings the button back, and the tooltip carries the new code, 503, in place
    // of 502.
    chip.setError(503);
    EXPECT_TRUE(retry->isVisible());
    EXPECT_TRUE(chip.errorInfoImageView()->toolTip().endsWith(QStringLiteral("(503)")));
}

TEST(AttachmentChipView, MenuForARightPressAndNoneForAPlainPress) {
    quenrak::test::webApp();
    ChipCalls calls;
    KVMSimpleAttachmentView chip;
    chip.setDelegate(&calls);
    chip.setFileName(QStringLiteral("notes.txt"));
    // Without a right press there is no menu at all, not an empty one.
    EXPECT_EQ(chip.makeMenu(false, false, nullptr), nullptr);
    // The menu is made without a parent, so the test owns it and has to delete it.
    std::unique_ptr<QMenu> menu(chip.makeMenu(true, false, nullptr));
    ASSERT_NE(menu, nullptr);
    QStringList titles;
    for (QAction* action : menu->actions()) {
        if (!action->isSeparator()) titles.append(action->text());
    }
    EXPECT_EQ(titles.size(), 5);  // open, open with, save, save to downloads, copy
    // The index counts separators too: save is the third title but the fourth action, because one
    // separator stands before it.
    menu->actions().at(3)->trigger();
    EXPECT_EQ(calls.calls,
              (QStringList{QStringLiteral("deselectAll"), QStringLiteral("select"), QStringLiteral("save")}));
}

TEST(AttachmentChipView, ChipsOfEachKindAsTheyShow) {
    quenrak::test::webApp();
    QWidget strip;
    strip.setStyleSheet(QStringLiteral("background: white;"));
    auto* row = new QHBoxLayout(&strip);
    auto* normal = new KVMSimpleAttachmentView(&strip);
    normal->setFileName(QStringLiteral("Quarterly plan.pdf"));
    normal->setFileSize(AttachmentChip::sizeTextForBytes(356 * 1024));
    auto* big = new KVMSimpleAttachmentView(&strip);
    big->setAttchmentType(AttachmentChip::kBigAttachmentType);
    big->setFileName(QStringLiteral("recording.mov"));
    big->setFileSize(AttachmentChip::sizeTextForBytes(820LL * 1024 * 1024));
    big->setProgress(0.4);
    auto* failed = new KVMSimpleAttachmentView(&strip);
    failed->setAttchmentType(AttachmentChip::kBigAttachmentType);
    failed->setFileName(QStringLiteral("archive.zip"));
    // The LL suffix matters here: 2 * 1024 * 1024 * 1024 is 2147483648, one more than a 32-bit int
    // can hold.
    failed->setFileSize(AttachmentChip::sizeTextForBytes(2LL * 1024 * 1024 * 1024));
    failed->setError(502);
    // One chip of each kind: a normal one, a big one in the middle of its upload and a big one
    // that failed.
    for (auto* chip : {normal, big, failed}) row->addWidget(chip);
    strip.show();
    const QImage shot = strip.grab().toImage();
    quenrak::test::saveScreenshot(shot, QStringLiteral("compose-attachment-chips.png"));
    EXPECT_TRUE(big->chip().isProgressShown());
    // The big chip's bar: filled on the left, track on the right.
    const QPoint origin = big->mapTo(&strip, QPoint(0, 0));
    // At a progress of 0.4 the point at x 10 lies in the filled part of the bar and the one at x
    // 190 in the rest. The third point, at y 10, lies above the bar and shows the chip's
    // background.
    EXPECT_EQ(shot.pixelColor(origin + QPoint(10, 39)), AttachmentChip::progressFill());
    EXPECT_EQ(shot.pixelColor(origin + QPoint(190, 39)), AttachmentChip::progressTrack());
    EXPECT_EQ(shot.pixelColor(origin + QPoint(100, 10)), AttachmentChip::bigBackground());
}

}  // namespace
}  // namespace kvm::attachment
