/*
 * Lays out the swatches and the dialog button by fixed coordinates and sends each choice on to the
 * opener. A swatch click carries a tag, which is turned back into an entry of one of the two
 * colour lists; the dialog delivers a colour directly. Both ways meet in `hand`, the one place
 * that notifies the delegate and the block. The dialog is made at the first request, kept hidden
 * between uses and deleted with the picker.
 */
#include "UI/Mail/Compose/colour_picker.h"

#include <QColorDialog>
#include <QFrame>
#include <QHideEvent>
#include <QPushButton>
#include <QToolButton>

#include "Infrastructure/Category/kvm_localized.h"
#include "Infrastructure/Category/nscolor_image.h"

namespace compose {

// The position in this list is both the swatch's tag and its place from left to right, so a
// reordering moves both.
const QList<QColor>& colourPickerMainColours() {
    static const QList<QColor> colours = {QColor(51, 51, 51),    QColor(226, 0, 28),  QColor(102, 102, 102),
                                          QColor(255, 255, 255), QColor(33, 211, 86), QColor(153, 153, 153)};
    return colours;
}

// Filled column by column, four entries to a column: entries 0 to 3 form the first column from top
// to bottom. An entry added in the middle shifts all later ones.
const QList<QColor>& colourPickerSubColours() {
    static const QList<QColor> colours = {
        QColor(226, 0, 28),   QColor(255, 80, 100),  QColor(255, 174, 183), QColor(0, 0, 0),
        QColor(255, 95, 0),   QColor(255, 159, 101), QColor(255, 211, 185), QColor(17, 17, 17),
        QColor(247, 199, 0),  QColor(255, 220, 72),  QColor(255, 243, 195), QColor(51, 51, 51),
        QColor(126, 211, 33), QColor(165, 239, 83),  QColor(218, 255, 177), QColor(102, 102, 102),
        QColor(33, 211, 86),  QColor(95, 241, 138),  QColor(181, 255, 203), QColor(153, 153, 153),
        QColor(54, 144, 255), QColor(127, 184, 255), QColor(187, 217, 255), QColor(204, 204, 204),
        QColor(191, 11, 228), QColor(224, 110, 247), QColor(243, 185, 255), QColor(238, 238, 238),
        QColor(254, 19, 144), QColor(255, 110, 188), QColor(255, 189, 224), QColor(255, 255, 255),
    };
    return colours;
}

ColourPickerController::ColourPickerController(QWidget* parent) : QWidget(parent) {
    // Light whatever the desktop's theme: the swatches are judged on white.
    QPalette light = palette();
    light.setColor(QPalette::Window, Qt::white);
    setPalette(light);
    // A plain child widget paints no background of its own, so without this the white set above
    // would not show.
    setAutoFillBackground(true);
    setFixedSize(140, 145);

    const auto& mains = colourPickerMainColours();
    for (int i = 0; i < mains.size(); ++i) {
        QToolButton* button = createColorBtnWithColor(mains[i], true, i);
        // Steps of 22 from 8: the sixth swatch starts at 118 and ends at 132, which leaves 8 of
        // the 140 free on the right.
        button->setGeometry(8 + i * (14 + 8), 8, 14, 14);
    }
    auto* separator = new QFrame(this);
    separator->setFrameShape(QFrame::HLine);
    separator->setGeometry(0, 28, 140, 1);
    const auto& subs = colourPickerSubColours();
    for (int i = 0; i < subs.size(); ++i) {
        // Index 5 gives column 1, row 1, so the swatch sits at x 24, y 57. The last index, 31,
        // gives column 7, row 3, at x 120, y 97.
        const int column = i / 4;
        const int row = i % 4;
        QToolButton* button = createColorBtnWithColor(subs[i], false, kSubTagBase + i);
        button->setGeometry(8 + 16 * column, 29 + 8 + 20 * row, 12, 12);
    }
    panelButton_ = new QPushButton(kvm::localized(QStringLiteral("mail.compose.toolbar.showcolormenu")), this);
    QFont font = panelButton_->font();
    font.setPixelSize(12);
    panelButton_->setFont(font);
    panelButton_->setStyleSheet(QStringLiteral("color: rgb(99, 99, 99);"));
    panelButton_->setGeometry((140 - 86) / 2, 115, 86, 20);
    connect(panelButton_, &QPushButton::clicked, this, &ColourPickerController::onColorMenuClicked);
}

// The dialog is created without a parent, so Qt does not delete it with the picker. The pointer is
// null if it was never opened or is already gone, and deleting null does nothing.
ColourPickerController::~ColourPickerController() { delete panel_; }

QToolButton* ColourPickerController::createColorBtnWithColor(const QColor& colour, bool large, int tag) {
    auto* button = new QToolButton(this);
    const int side = large ? 14 : 12;
    button->setAutoRaise(true);
    button->setStyleSheet(QStringLiteral("QToolButton { border: none; padding: 0; }"));
    button->setIcon(QIcon(QPixmap::fromImage(kvm::color::imageWithSize(colour, QSize(side, side), 2, true))));
    button->setIconSize(QSize(side, side));
    // The property serves the lookup in swatchButton(); the click uses the captured tag.
    button->setProperty("tag", tag);
    connect(button, &QToolButton::clicked, this, [this, tag] { onColorPicked(tag); });
    swatches_.append(button);
    return button;
}

QToolButton* ColourPickerController::swatchButton(int tag) const {
    for (QToolButton* button : swatches_) {
        if (button->property("tag").toInt() == tag) return button;
    }
    return nullptr;
}

void ColourPickerController::onColorPicked(int tag) {
    const auto& mains = colourPickerMainColours();
    const auto& subs = colourPickerSubColours();
    // Tags 6 to 99 belong to no swatch and are ignored. Tag 105 falls through to the small list as
    // index 5, and a negative tag ends as a negative index, which is ignored too.
    if (tag >= 0 && tag < kSubTagBase) {
        if (tag < mains.size()) hand(mains[tag]);
        return;
    }
    const int index = tag - kSubTagBase;
    if (index >= 0 && index < subs.size()) hand(subs[index]);
}

void ColourPickerController::hand(const QColor& colour) {
    if (delegate) delegate->onColorPicked(colour);
    if (colorPickedBlock) colorPickedBlock(colour);
}

void ColourPickerController::onColorMenuClicked() {
    if (!panel_) {
        panel_ = new QColorDialog;
        // Without buttons there is nothing to confirm: each change of the current colour is handed
        // on at once.
        panel_->setOption(QColorDialog::NoButtons, true);
        panel_->setOption(QColorDialog::DontUseNativeDialog, true);
        connect(panel_, &QColorDialog::currentColorChanged, this, &ColourPickerController::onSelectColorFromPanel);
    }
    panel_->show();
    panel_->raise();
}

void ColourPickerController::onSelectColorFromPanel(const QColor& colour) { hand(colour); }

void ColourPickerController::popoverWillClose() {
    // Hidden, not deleted, so the next opening shows the same dialog with its last colour.
    if (panel_ && panel_->isVisible()) panel_->hide();
}

void ColourPickerController::hideEvent(QHideEvent* event) {
    // A popover that closes because the user moved into the colour dialog
    // leaves the dialog open; any other close takes it along.
    if (!(panel_ && panel_->isActiveWindow())) popoverWillClose();
    QWidget::hideEvent(event);
}

}  // namespace compose
