// `KVMCalendarComposeDateView`: the event editor's block of when an event
// happens, how it repeats and when to remind. Collapsed it is one summary
// line with the repetition and reminder descriptions under it; a click
// expands it into the form (all-day switch, start and end day and time,
// repeat, repeat end with a count or a last day, reminder). The model
// decides; the view shows what the model holds after every change, so a
// refused value is put back without a change signal. GUI thread.
#pragma once

#include <QWidget>
#include <functional>

#include "UI/Calendar/Editor/event_date_model.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QTimeEdit;

namespace kvm {

class RVDatePicker;

class EventDateView final : public QWidget {
    Q_OBJECT

public:
    EventDateView(EventDateModel& model, QWidget* parent = nullptr);

    void refresh();
    void setViewMode(int mode);
    int viewMode() const { return model_.viewMode(); }
    void setEditable(bool editable);
    bool isEditable() const { return editable_; }

    // Told just before a click expands the view.
    std::function<void()> shouldExpand;

    RVDatePicker* startDayPicker() const { return startDay_; }
    RVDatePicker* endDayPicker() const { return endDay_; }
    RVDatePicker* untilPicker() const { return until_; }
    QTimeEdit* startTimePicker() const { return startTime_; }
    QTimeEdit* endTimePicker() const { return endTime_; }
    QCheckBox* allDayButton() const { return allDay_; }
    QComboBox* repeatPopUp() const { return repeat_; }
    QComboBox* repeatEndPopUp() const { return repeatEnd_; }
    QLineEdit* countField() const { return count_; }
    QComboBox* reminderPopUp() const { return reminder_; }
    QLabel* summaryLabel() const { return summary_; }
    QLabel* repeatDescLabel() const { return repeatDesc_; }
    QLabel* reminderDescLabel() const { return reminderDesc_; }

signals:
    void heightChanged();
    // Any value of the block changed.
    void edited();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void layOut();

    EventDateModel& model_;
    bool editable_ = true;
    QWidget* collapsed_ = nullptr;
    QWidget* expanded_ = nullptr;
    QLabel* summary_ = nullptr;
    QLabel* repeatDesc_ = nullptr;
    QLabel* reminderDesc_ = nullptr;
    QCheckBox* allDay_ = nullptr;
    RVDatePicker* startDay_ = nullptr;
    QTimeEdit* startTime_ = nullptr;
    RVDatePicker* endDay_ = nullptr;
    QTimeEdit* endTime_ = nullptr;
    QComboBox* repeat_ = nullptr;
    QLabel* repeatEndCaption_ = nullptr;
    QComboBox* repeatEnd_ = nullptr;
    QLineEdit* count_ = nullptr;
    QLabel* countUnit_ = nullptr;
    RVDatePicker* until_ = nullptr;
    QComboBox* reminder_ = nullptr;
};

}  // namespace kvm
