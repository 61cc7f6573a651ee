// `RVDatePicker`: a day field that opens a small calendar pop-up when
// clicked. The pop-up (`RVDatePickerExpandedWindow`, 142 × 180, its top-left
// corner on the field's, a frameless tool window) shows a date field above a
// month calendar; a day
// chosen there changes the field's day and keeps its time of day, through
// the field's normal change check. The pop-up closes when it loses
// activation, when Escape is pressed, and when anyone posts
// "RVPVPShouldCloseExpandedDatePicker" on the notification bus. A disabled
// field opens nothing. GUI thread.
#pragma once

#include <QDateEdit>
#include <QDateTime>
#include <QPointer>
#include <QWidget>
#include <functional>

class QCalendarWidget;

namespace kvm {

inline constexpr char kShouldCloseExpandedDatePicker[] = "RVPVPShouldCloseExpandedDatePicker";

class RVDatePicker;

// The pop-up's content: the date field above the month calendar on a white
// panel whose left part rises above the rest. A day chosen in either goes
// to the other and to the picker that opened it.
class RVPVPDatePickerExpandedView final : public QWidget {
    Q_OBJECT

public:
    explicit RVPVPDatePickerExpandedView(QWidget* parent);
    // Shows the picker's day.
    void setDatePicker(RVDatePicker* picker);
    RVDatePicker* datePicker() const { return datePicker_; }
    QDateEdit* smallPicker() const { return small_; }
    QCalendarWidget* visualPicker() const { return visual_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void setNewDate(const QDate& day, QWidget* sender);

    QPointer<RVDatePicker> datePicker_;
    QDateEdit* small_ = nullptr;
    QCalendarWidget* visual_ = nullptr;
};

class RVDatePickerExpandedWindow final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kWidth = 142;
    static constexpr int kHeight = 180;
    explicit RVDatePickerExpandedWindow(RVDatePicker* parentDatePicker);
    RVDatePicker* parentDatePicker() const { return parent_; }
    void setParentDatePicker(RVDatePicker* picker);
    RVPVPDatePickerExpandedView* expandedView() const { return view_; }
    QDateEdit* smallPicker() const { return view_->smallPicker(); }
    QCalendarWidget* visualPicker() const { return view_->visualPicker(); }

protected:
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QPointer<RVDatePicker> parent_;
    RVPVPDatePickerExpandedView* view_ = nullptr;
};

class RVDatePicker final : public QDateEdit {
    Q_OBJECT

public:
    explicit RVDatePicker(QWidget* parent = nullptr);
    ~RVDatePicker() override;

    bool isExpanding() const { return expanding_; }
    RVDatePickerExpandedWindow* expandedWindow() const { return window_; }
    // The day shown and the time of day it carries (the field shows days).
    void setDayAndTime(const QDateTime& value);
    QDateTime dayAndTime() const { return QDateTime(date(), timeOfDay_); }
    // Opens the pop-up as a click does.
    void expand();
    void dismissExpandingWindow();

    // The day a user chose, with the field's time of day; the check decides
    // whether the field takes it (false: it keeps its value).
    std::function<bool(const QDateTime& proposed)> validateProposedDateValue;
    void proposeDay(const QDate& day);

signals:
    // A day the check accepted.
    void dayChosen(const QDate& day);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool expanding_ = false;
    QTime timeOfDay_;
    QPointer<RVDatePickerExpandedWindow> window_;
};

}  // namespace kvm
