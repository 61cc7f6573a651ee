/*
 * Lays out one button per palette colour and hands the pressed button's colour to the caller's
 * callback. The constructor looks up the selected colour first, because each button learns only at
 * creation whether it carries the marker. A press therefore leaves both the marker and the
 * selected index as they were.
 */
#include "UI/Calendar/Page/folder_color_chooser.h"

#include <QHBoxLayout>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QToolButton>
#include <cmath>

#include "Infrastructure/Category/kvm_localized.h"
#include "UI/Mail/Session/folder_display_rules.h"

namespace calendarui {
namespace {

// Paints itself completely and never calls the base paint, so a text, icon or pressed look set on
// the button would not show.
class Swatch final : public QToolButton {
public:
    Swatch(const QColor& color, bool marked, QWidget* parent) : QToolButton(parent), color_(color), marked_(marked) {
        setFixedSize(26, 26);
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void focusInEvent(QFocusEvent* event) override {
        // A ring shows where Tab has taken the keyboard; the focus the
        // chooser starts with is not shown, so it never looks like a choice.
        const Qt::FocusReason reason = event->reason();
        tabbedTo_ = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason;
        QToolButton::focusInEvent(event);
    }
    void focusOutEvent(QFocusEvent* event) override {
        tabbedTo_ = false;
        QToolButton::focusOutEvent(event);
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        // The marker stands behind the selected colour only.
        if (marked_) {
            p.setBrush(QColor(238, 238, 238));
            p.drawRoundedRect(QRectF(rect()), 2, 2);
        }
        p.setBrush(color_);
        p.drawRoundedRect(QRectF(rect()).adjusted(4, 4, -4, -4), 6, 6);
        // The 1.5 wide ring is centred 2 pixels in, covering about 1.25 to 2.75, so it stays clear
        // of the colour, which starts 4 pixels in. It is painted last to lie over the marker's
        // grey.
        if (tabbedTo_ && hasFocus()) {
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(palette().color(QPalette::Highlight), 1.5));
            p.drawRoundedRect(QRectF(rect()).adjusted(2, 2, -2, -2), 7, 7);
        }
    }

private:
    QColor color_;
    bool marked_;
    bool tabbedTo_ = false;
};

}  // namespace

bool KVMChooseCalendarFolderColorViewController::isColorEqual(const QColor& color, const QColor& another) {
    // An invalid colour equals nothing, not even another invalid one, so a folder without a usable
    // colour leaves no swatch marked.
    if (!color.isValid() || !another.isValid()) return false;
    // Both sides go to RGB first, so the same colour given as HSV still compares. One 8-bit step
    // is 1/255, about 0.0039, far above the 0.0001 tolerance: rounding is forgiven, neighbouring
    // colours stay different.
    const QColor a = color.toRgb(), b = another.toRgb();
    return std::abs(a.redF() - b.redF()) < 0.0001 && std::abs(a.greenF() - b.greenF()) < 0.0001 &&
           std::abs(a.blueF() - b.blueF()) < 0.0001 && std::abs(a.alphaF() - b.alphaF()) < 0.0001;
}

KVMChooseCalendarFolderColorViewController::KVMChooseCalendarFolderColorViewController(
    const QColor& selected, std::function<void(const QColor&)> chooseColorBlock, QWidget* parent)
    : QWidget(parent), choose_(std::move(chooseColorBlock)) {
    setObjectName(QStringLiteral("calendarColourChooser"));
    setAccessibleName(kvm::localized(QStringLiteral("calendar.folder.color")));
    setFixedSize(kWidth, kHeight);
    const QList<QColor> colors = mailsession::FolderColorCache::availableColors();
    // This has to finish before the swatches are made, since they compare their index with the
    // result; with no match it stays -1 and no index equals it.
    for (int i = 0; i < colors.size(); ++i)
        if (isColorEqual(selected, colors[i])) selected_ = i;
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(6, 9, 6, 9);
    row->setSpacing(4);
    for (int i = 0; i < colors.size(); ++i) {
        auto* swatch = new Swatch(colors[i], i == selected_, this);
        swatch->setAccessibleName(kvm::localized(QStringLiteral("calendar.folder.color")) + QStringLiteral(" %1").arg(i + 1));
        // The colour is captured by value because the palette list is local and gone once the
        // constructor returns.
        connect(swatch, &QAbstractButton::clicked, this, [this, color = colors[i]] {
            if (choose_) choose_(color);
        });
        swatches_.push_back(swatch);
        row->addWidget(swatch);
    }
}

void KVMChooseCalendarFolderColorViewController::keyPressEvent(QKeyEvent* event) {
    // A focused swatch passes on keys it does not use, so Escape arrives here from the child. What
    // closes is the top-level window around the chooser, or the chooser itself when it has no
    // parent.
    if (event->key() == Qt::Key_Escape) {
        if (QWidget* shown = window()) shown->close();
        return;
    }
    QWidget::keyPressEvent(event);
}

}  // namespace calendarui
