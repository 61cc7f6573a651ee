#include "UI/Calendar/Editor/rv_date_picker.h"

#include <QCalendarWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QSignalBlocker>

#include "Infrastructure/Shell/notification_bus.h"
#include "Infrastructure/Category/kvm_localized.h"

namespace kvm {

RVPVPDatePickerExpandedView::RVPVPDatePickerExpandedView(QWidget* parent) : QWidget(parent) {
    small_ = new QDateEdit(this);
    small_->setDisplayFormat(QStringLiteral("yyyy-M-d"));
    small_->setFrame(false);
    small_->setButtonSymbols(QAbstractSpinBox::NoButtons);
    small_->setGeometry(3, 6, 100, 22);
    small_->setAccessibleName(localized(QStringLiteral("calendar.datepicker.popup")));

    visual_ = new QCalendarWidget(this);
    visual_->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    visual_->setGridVisible(false);
    QFont small = visual_->font();
    small.setPixelSize(9);
    visual_->setFont(small);
    visual_->setGeometry((RVDatePickerExpandedWindow::kWidth - 139) / 2, 28, 139, 148);
    visual_->setAccessibleName(localized(QStringLiteral("calendar.datepicker.popup")));

    // Arrows move the selection; a click or Return chooses the day. A day
    // typed into the field counts once the typing ends.
    connect(visual_, &QCalendarWidget::clicked, this, [this](const QDate& d) { setNewDate(d, visual_); });
    connect(visual_, &QCalendarWidget::activated, this, [this](const QDate& d) { setNewDate(d, visual_); });
    connect(small_, &QDateEdit::dateChanged, this, [this](const QDate& d) {
        const QSignalBlocker blocker(visual_);
        visual_->setSelectedDate(d);
    });
    connect(small_, &QDateEdit::editingFinished, this, [this] {
        if (datePicker_ && small_->date() != datePicker_->date()) setNewDate(small_->date(), small_);
    });
}

void RVPVPDatePickerExpandedView::setDatePicker(RVDatePicker* picker) {
    datePicker_ = picker;
    const QDate day = picker ? picker->date() : QDate::currentDate();
    const QSignalBlocker blocker(small_);
    small_->setDate(day);
    visual_->setSelectedDate(small_->date());
}

void RVPVPDatePickerExpandedView::setNewDate(const QDate& day, QWidget* sender) {
    if (sender == visual_) {
        const QSignalBlocker blocker(small_);
        small_->setDate(day);
    } else {
        const QSignalBlocker blocker(visual_);
        visual_->setSelectedDate(day);
    }
    if (datePicker_) datePicker_->proposeDay(day);
}

void RVPVPDatePickerExpandedView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Without a compositor nothing shows through: the corners take the
    // window colour of what usually lies below.
    painter.fillRect(rect(), palette().color(QPalette::Window));
    // The inset rectangle's origin (x, y) and size (w, h), with w and h
    // taken as the far edges themselves, in the calendar's upward y: the
    // right edge stands at w, the top at h, the step at 0.62 w.
    const double x = 2, y = 3, w = width() - 4.0, h = height() - 6.0;
    const double split = 0.62 * w;
    const auto at = [this](double px, double py) { return QPointF(px, height() - py); };
    // Each corner is a cubic curve pulled towards the sharp corner it
    // replaces: the corner is its first control point, its end the second.
    const auto corner = [](QPainterPath& path, QPointF sharp, QPointF end) { path.cubicTo(sharp, end, end); };
    QPainterPath path;
    path.moveTo(at(x, y + 7));
    path.lineTo(at(x, h - 7));
    corner(path, at(x, h), at(x + 7, h));
    path.lineTo(at(split, h));
    corner(path, at(split + 7, h), at(split + 7, h - 7));
    path.lineTo(at(split + 7, h - 22));
    path.lineTo(at(w - 7, h - 22));
    corner(path, at(w, h - 22), at(w, h - 29));
    path.lineTo(at(w, y + 7));
    corner(path, at(w, y), at(w - 7, y));
    path.lineTo(at(x + 7, y));
    corner(path, at(x, y), at(x, y + 7));
    path.closeSubpath();
    painter.fillPath(path, Qt::white);
    painter.setPen(QPen(QColor(128, 128, 128), 0.5));
    painter.drawPath(path);
}

RVDatePickerExpandedWindow::RVDatePickerExpandedWindow(RVDatePicker* parentDatePicker)
    : QWidget(parentDatePicker, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setAttribute(Qt::WA_DeleteOnClose, false);
    setFixedSize(kWidth, kHeight);
    setAccessibleName(localized(QStringLiteral("calendar.datepicker.popup")));
    view_ = new RVPVPDatePickerExpandedView(this);
    view_->setGeometry(rect());
    setParentDatePicker(parentDatePicker);
    connect(&biz::NotificationBus::shared(), &biz::NotificationBus::posted, this, [this](const QString& name) {
        if (name == QLatin1String(kShouldCloseExpandedDatePicker)) hide();
    });
}

void RVDatePickerExpandedWindow::setParentDatePicker(RVDatePicker* picker) {
    parent_ = picker;
    view_->setDatePicker(picker);
}

void RVDatePickerExpandedWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // A click into any other window, or the program going to the
    // background, closes every open pop-up.
    if (event->type() == QEvent::ActivationChange && isVisible() && !isActiveWindow()) {
        biz::NotificationBus::shared().post(QString::fromLatin1(kShouldCloseExpandedDatePicker));
    }
}

void RVDatePickerExpandedWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        hide();
        return;
    }
    QWidget::keyPressEvent(event);
}

void RVDatePickerExpandedWindow::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (parent_) parent_->dismissExpandingWindow();
}

RVDatePicker::RVDatePicker(QWidget* parent) : QDateEdit(parent) {
    setDisplayFormat(QStringLiteral("yyyy-M-d"));
    setButtonSymbols(QAbstractSpinBox::NoButtons);
    // Typing is off: the day comes from the pop-up, checked like any change.
    setReadOnly(true);
    setCursor(Qt::PointingHandCursor);
    // The field's text takes the clicks: they open the pop-up.
    lineEdit()->installEventFilter(this);
}

bool RVDatePicker::eventFilter(QObject* watched, QEvent* event) {
    if (watched == lineEdit() && event->type() == QEvent::MouseButtonPress) {
        if (isEnabled()) expand();
        return true;
    }
    return QDateEdit::eventFilter(watched, event);
}

RVDatePicker::~RVDatePicker() {
    if (window_) window_->deleteLater();
}

void RVDatePicker::expand() {
    if (!isEnabled()) return;
    if (window_) window_->deleteLater();
    auto* window = new RVDatePickerExpandedWindow(this);
    window_ = window;
    window->move(mapToGlobal(QPoint(0, 0)));
    expanding_ = true;
    window->show();
    window->activateWindow();
    window->visualPicker()->setFocus();
}

void RVDatePicker::dismissExpandingWindow() {
    expanding_ = false;
    if (window_ && window_->isVisible()) window_->hide();
}

void RVDatePicker::setDayAndTime(const QDateTime& value) {
    timeOfDay_ = value.time();
    setDate(value.date());
}

void RVDatePicker::proposeDay(const QDate& day) {
    const QDateTime proposed(day, timeOfDay_);
    const bool accepted = !validateProposedDateValue || validateProposedDateValue(proposed);
    if (accepted) {
        const QSignalBlocker blocker(this);
        setDate(day);
    }
    dismissExpandingWindow();
    if (accepted) emit dayChosen(day);
}

void RVDatePicker::mousePressEvent(QMouseEvent* event) {
    if (!isEnabled()) return;
    event->accept();
    expand();
}

void RVDatePicker::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
        event->key() == Qt::Key_Down) {
        expand();
        return;
    }
    QDateEdit::keyPressEvent(event);
}

}  // namespace kvm
