// Two small drawing views of the event editors. KVMCalendarPopUpButton is
// the landed flat pop-up button with the calendar's own arrow: the frame
// and the title as the landed button draws them, then the image
// "folder_expand_down_8" in the 12 × 12 square at (W − 24, (H − 12) / 2 − 2).
// Its list opens at least as wide as the button and as `itemWidth`.
// KVMCalendarComposeBackgroundView is a background that, after its own
// fill, draws one separator 0.5 px high at y = 230 across its width in
// RGB (221, 221, 221). Neither holds state. GUI thread.
#pragma once

#include <QRectF>
#include <QWidget>

#include "UI/Components/Common/kvm_popup_button.h"

namespace kvm {

class KVMCalendarPopUpButton : public KVMPopUpButton {
    Q_OBJECT

public:
    using KVMPopUpButton::KVMPopUpButton;

    // Where the arrow goes in a button of that size.
    static QRectF arrowRect(QSizeF size);

    // The width of the list's items; 0 leaves the list as wide as the
    // toolkit makes it.
    int itemWidth = 0;
    void showPopup() override;

protected:
    QRectF arrowRect() const override { return arrowRect(QSizeF(size())); }
    const QImage& arrowImage() const override;
};

class KVMCalendarComposeBackgroundView : public QWidget {
    Q_OBJECT

public:
    // The line's height above the view's bottom edge.
    static constexpr double kSeparatorY = 230;
    static constexpr double kSeparatorHeight = 0.5;

    explicit KVMCalendarComposeBackgroundView(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace kvm
