/*
 * Shows an `EventDateModel` as a short summary or as a form, and passes the user's changes to it.
 * A control's signal goes to the model first, then `refresh` copies the model back into the
 * controls and `layOut` picks what is visible, so a refused value disappears by itself. `edited`
 * follows a change of the event's data and `heightChanged` one that may alter the view's height.
 * The view holds a reference to the model, which must outlive it.
 */
#include "UI/Calendar/Editor/event_date_view.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalBlocker>
#include <QTimeEdit>
#include <QVBoxLayout>
#include <QValidator>

#include "Infrastructure/Category/kvm_localized.h"
#include "UI/Calendar/Editor/rv_date_picker.h"
#include "UI/Components/Common/kvm_ui_configuration.h"

namespace kvm {
namespace {

// `KVMRecurrenceCountFormatter`: the count field takes what the model's
// filter lets through, "0" turned into "1".
class RecurrenceCountValidator final : public QValidator {
public:
    using QValidator::QValidator;
    // Nothing is left as intermediate, so the line edit drops a refused keystroke at once.
    // Rewriting `input` in place makes the field, and the text it then reports, show "1" for a
    // typed "0"; the cursor goes to the end because the old position belonged to the old text.
    State validate(QString& input, int& pos) const override {
        const auto shown = EventDateModel::filterCount(input);
        if (!shown) return Invalid;
        if (*shown != input) {
            input = *shown;
            pos = static_cast<int>(input.size());
        }
        return Acceptable;
    }
};

// Labels draw with the first role, edit fields with the second and combo boxes with the third,
// depending on the style; setting them together lets one helper serve every kind of widget here.
void colourDateText(QWidget* widget, const QColor& colour) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    palette.setColor(QPalette::Text, colour);
    palette.setColor(QPalette::ButtonText, colour);
    widget->setPalette(palette);
}

// A caption in the light 14-px font: the all-day one in the dark text
// colour (`t3Color`), every other in the grey one (`t2Color`).
QLabel* caption(const char* key, QWidget* parent, bool dark = false) {
    const auto& ui = KVMUIConfiguration::shared();
    auto* label = new QLabel(localized(QString::fromLatin1(key)), parent);
    label->setFont(ui.l14Font());
    colourDateText(label, dark ? ui.t3Color() : ui.t2Color());
    return label;
}

// Adds the items in table order, so an item's index is the index the model's setters expect.
// Nothing may be inserted before or between them.
template <size_t N>
void fill(QComboBox* box, const std::array<const char*, N>& keys) {
    for (const char* key : keys) box->addItem(localized(QString::fromLatin1(key)));
}

}  // namespace

// Builds both forms once and later just shows or hides them. The signals are connected after the
// widgets exist, and the closing `refresh` fills them from the model.
EventDateView::EventDateView(EventDateModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    setAttribute(Qt::WA_StyledBackground);
    // A child widget does not paint its palette's window colour unless this is set.
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(250, 250, 250));
    setPalette(pal);
    setAccessibleName(localized(QStringLiteral("calendar.compose.date.summary")));

    collapsed_ = new QWidget(this);
    auto* c = new QVBoxLayout(collapsed_);
    c->setContentsMargins(16, 10, 16, 10);
    c->setSpacing(6);
    summary_ = new QLabel(collapsed_);
    summary_->setAccessibleName(localized(QStringLiteral("calendar.compose.date.summary")));
    summary_->setCursor(Qt::PointingHandCursor);
    repeatDesc_ = new QLabel(collapsed_);
    reminderDesc_ = new QLabel(collapsed_);
    for (QLabel* l : {summary_, repeatDesc_, reminderDesc_}) colourDateText(l, KVMUIConfiguration::shared().t3Color());
    c->addWidget(summary_);
    c->addWidget(repeatDesc_);
    c->addWidget(reminderDesc_);

    expanded_ = new QWidget(this);
    auto* form = new QFormLayout(expanded_);
    form->setContentsMargins(16, 10, 16, 13);
    form->setVerticalSpacing(8);
    allDay_ = new QCheckBox(expanded_);
    allDay_->setAccessibleName(localized(QStringLiteral("calendar.compose.allday")));
    form->addRow(caption("calendar.compose.allday", expanded_, true), allDay_);

    // Takes the two members by reference and fills them in, so the same code builds the start and
    // the end row. The widgets belong to the row, and the row to the expanded form.
    auto pickerRow = [this](RVDatePicker*& day, QTimeEdit*& time, const char* dayKey, const char* timeKey) {
        auto* row = new QWidget(expanded_);
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        day = new RVDatePicker(row);
        day->setAccessibleName(localized(QString::fromLatin1(dayKey)));
        time = new QTimeEdit(row);
        time->setDisplayFormat(QStringLiteral("H:mm"));
        time->setAccessibleName(localized(QString::fromLatin1(timeKey)));
        colourDateText(day, KVMUIConfiguration::shared().t3Color());
        colourDateText(time, KVMUIConfiguration::shared().t3Color());
        h->addWidget(day);
        h->addWidget(time);
        h->addStretch();
        return row;
    };
    form->addRow(caption("calendar.compose.start", expanded_),
                 pickerRow(startDay_, startTime_, "calendar.compose.startDay", "calendar.compose.startTime"));
    form->addRow(caption("calendar.compose.end", expanded_),
                 pickerRow(endDay_, endTime_, "calendar.compose.endDay", "calendar.compose.endTime"));

    repeat_ = new QComboBox(expanded_);
    fill(repeat_, EventDateModel::kRepeatKeys);
    repeat_->setAccessibleName(localized(QStringLiteral("calendar.compose.repeat")));
    form->addRow(caption("calendar.compose.repeat", expanded_), repeat_);

    // Holds the count and the date side by side; `layOut` shows the one that fits the chosen end,
    // or neither for a series without an end.
    auto* endRow = new QWidget(expanded_);
    auto* e = new QHBoxLayout(endRow);
    e->setContentsMargins(0, 0, 0, 0);
    repeatEnd_ = new QComboBox(endRow);
    fill(repeatEnd_, EventDateModel::kRepeatEndKeys);
    repeatEnd_->setAccessibleName(localized(QStringLiteral("calendar.compose.repeat.end")));
    count_ = new QLineEdit(endRow);
    // The field is the validator's parent and deletes it, since `setValidator` does not take
    // ownership.
    count_->setValidator(new RecurrenceCountValidator(count_));
    count_->setMaximumWidth(60);
    count_->setAccessibleName(localized(QStringLiteral("calendar.compose.repeat.count")));
    countUnit_ = new QLabel(localized(QStringLiteral("calendar.compose.repeat.count.unit")), endRow);
    until_ = new RVDatePicker(endRow);
    until_->setAccessibleName(localized(QStringLiteral("calendar.compose.repeat.until")));
    e->addWidget(repeatEnd_);
    e->addWidget(count_);
    e->addWidget(countUnit_);
    e->addWidget(until_);
    e->addStretch();
    repeatEndCaption_ = caption("calendar.compose.repeat.end", expanded_);
    form->addRow(repeatEndCaption_, endRow);

    reminder_ = new QComboBox(expanded_);
    fill(reminder_, EventDateModel::kReminderKeys);
    reminder_->setAccessibleName(localized(QStringLiteral("calendar.compose.remind")));
    form->addRow(caption("calendar.compose.remind", expanded_), reminder_);
    // The pop-ups show their titles in the dark text colour; the reminder
    // and repeat-end ones in the captions' light font.
    for (QComboBox* box : {repeat_, repeatEnd_, reminder_}) colourDateText(box, KVMUIConfiguration::shared().t3Color());
    for (QComboBox* box : {repeatEnd_, reminder_}) box->setFont(KVMUIConfiguration::shared().l14Font());

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(collapsed_);
    outer->addWidget(expanded_);

    using Picker = EventDateModel::Picker;
    // Refreshes before it emits, so that a listener finds controls and summary already in step
    // with the model.
    auto changed = [this] {
        refresh();
        emit edited();
    };
    // The picker gets the model's own verdict: true has already moved the event, false has changed
    // nothing. An end day before the start is refused this way.
    startDay_->validateProposedDateValue = [this](const QDateTime& p) { return model_.propose(Picker::StartDay, p); };
    endDay_->validateProposedDateValue = [this](const QDateTime& p) { return model_.propose(Picker::EndDay, p); };
    // Any day is taken, as the model sets no limit on it against the start.
    until_->validateProposedDateValue = [this](const QDateTime& p) {
        model_.setUntilDay(p.date());
        return true;
    };
    for (RVDatePicker* p : {startDay_, endDay_, until_}) connect(p, &RVDatePicker::dayChosen, this, changed);
    // A refused day or time is put back by the refresh.
    connect(startDay_, &RVDatePicker::dayChosen, this, [] {});
    // The verdict can be ignored because `changed` writes the model's time back either way. With
    // an event from 10:00 to 11:00, an end typed as 9:00 is refused below and the field returns to
    // 11:00.
    connect(startTime_, &QTimeEdit::timeChanged, this, [this, changed](const QTime& t) {
        model_.propose(Picker::StartTime, QDateTime(model_.startDay(), t));
        changed();
    });
    connect(endTime_, &QTimeEdit::timeChanged, this, [this, changed](const QTime& t) {
        model_.propose(Picker::EndTime, QDateTime(model_.endDay(), t));
        changed();
    });
    // `toggled` also fires when code sets the box, which is why `refresh` has to block it;
    // otherwise loading an all-day event would run `setAllDay` and overwrite its times.
    connect(allDay_, &QCheckBox::toggled, this, [this, changed](bool on) {
        model_.setAllDay(on);
        changed();
        emit heightChanged();
    });
    // `activated` comes from a user's pick, not from `setCurrentIndex`, and also when the current
    // item is picked again. The height is announced because the repeat-end row comes and goes with
    // this choice.
    connect(repeat_, &QComboBox::activated, this, [this, changed](int index) {
        model_.setRepeatIndex(index);
        changed();
        emit heightChanged();
    });
    connect(repeatEnd_, &QComboBox::activated, this, [this, changed](int index) {
        model_.setRepeatEndIndex(index);
        changed();
        emit heightChanged();
    });
    // Skips the refresh, since no other control or collapsed line depends on the count.
    // `textEdited` is not sent for `setText`, so `refresh` cannot come back here.
    connect(count_, &QLineEdit::textEdited, this, [this](const QString& text) {
        model_.setCountText(text);
        emit edited();
    });
    connect(reminder_, &QComboBox::activated, this, [this, changed](int index) {
        model_.setReminderIndex(index);
        changed();
    });
    refresh();
}

// Copies the whole model into the controls. It can be called at any time, also from a control's
// own signal, and emits neither of the view's signals.
void EventDateView::refresh() {
    // Without the blockers, setting a time would fire `timeChanged`, which proposes the value to
    // the model while other controls still show old ones and then calls this method again. They
    // must be named objects to last until the end of the method.
    const QSignalBlocker b1(startDay_), b2(startTime_), b3(endDay_), b4(endTime_), b5(allDay_), b6(repeat_),
        b7(repeatEnd_), b8(count_), b9(until_), b10(reminder_);
    startDay_->setDate(model_.startDay());
    startTime_->setTime(model_.startTime());
    endDay_->setDate(model_.endDay());
    endTime_->setTime(model_.endTime());
    allDay_->setChecked(model_.isAllDayEvent());
    repeat_->setCurrentIndex(model_.repeatIndex());
    repeatEnd_->setCurrentIndex(model_.repeatEndIndex());
    // Setting the same text again would move the cursor to the end while the user is typing.
    if (count_->text() != model_.countText()) count_->setText(model_.countText());
    until_->setDate(model_.untilDay());
    // An index of -1 leaves the box blank, for a loaded reminder such as 20 minutes that has no
    // item.
    reminder_->setCurrentIndex(model_.reminderIndex());
    summary_->setText(model_.summaryText());
    repeatDesc_->setText(model_.repeatDescription());
    reminderDesc_->setText(model_.reminderDescriptionText());
    layOut();
}

// Asking for the current mode does nothing, so `heightChanged` is sent for a real change alone.
void EventDateView::setViewMode(int mode) {
    if (mode == model_.viewMode()) return;
    model_.setViewMode(mode);
    if (mode == 0) {
        // The pickers' own windows would otherwise stay open over a form that is no longer shown.
        for (RVDatePicker* p : {startDay_, endDay_, until_}) p->dismissExpandingWindow();
    }
    layOut();
    emit heightChanged();
}

// Switches the controls on or off and nothing else: `layOut` and `refresh` do not touch the
// enabled state, so it lasts through them. The collapsed summary still opens on a press, which
// lets the details be read.
void EventDateView::setEditable(bool editable) {
    editable_ = editable;
    for (QWidget* w : std::initializer_list<QWidget*>{allDay_, startDay_, startTime_, endDay_, endTime_, repeat_,
                                                      repeatEnd_, count_, until_, reminder_}) {
        w->setEnabled(editable);
    }
}

// Decides visibility from the model alone, never from what a control shows, so it must run after
// the model has changed. Both `refresh` and `setViewMode` end up here.
void EventDateView::layOut() {
    const bool expanded = model_.viewMode() == 1;
    collapsed_->setVisible(!expanded);
    expanded_->setVisible(expanded);
    // The text is checked as well, so that an empty line does not take up space.
    repeatDesc_->setVisible(model_.hasRecurrence() && !model_.repeatDescription().isEmpty());
    reminderDesc_->setVisible(model_.hasReminder());
    // Without the reminder's line the last line (the repetition's, or the
    // summary) ends 16 above the bottom; the reminder's keeps its 10.
    collapsed_->layout()->setContentsMargins(16, 10, 16, model_.hasReminder() ? 10 : 16);
    // The time of an all-day event is not asked.
    startTime_->setVisible(!model_.isAllDayEvent());
    endTime_->setVisible(!model_.isAllDayEvent());
    // No repetition is negative and hides the caption and all the end controls. A weekly series
    // ending by count shows the pop-up, the number and its unit, but not the date.
    const bool repeats = model_.repeatValue() >= 0;
    repeatEndCaption_->setVisible(repeats);
    repeatEnd_->setVisible(repeats);
    count_->setVisible(repeats && model_.repeatEndIndex() == 1);
    countUnit_->setVisible(repeats && model_.repeatEndIndex() == 1);
    until_->setVisible(repeats && model_.repeatEndIndex() == 2);
    // Tells the parent's layout that the size hint may have changed.
    updateGeometry();
}

// Presses on the summary labels arrive here because a plain label ignores them and Qt passes them
// up to the parent. The `shouldExpand` hook runs while the view is still collapsed, so the owner
// can act before the height changes.
void EventDateView::mousePressEvent(QMouseEvent* event) {
    if (model_.viewMode() == 0) {
        if (shouldExpand) shouldExpand();
        setViewMode(1);
    }
    QWidget::mousePressEvent(event);
}

void EventDateView::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    QPainter painter(this);
    // Lines of half a logical pixel along the top and bottom edges, one device pixel on a display
    // scaled by two. The two forms paint no background, so the lines stay visible under them.
    painter.fillRect(QRectF(0, 0, width(), 0.5), QColor(221, 221, 221));
    painter.fillRect(QRectF(0, height() - 0.5, width(), 0.5), QColor(221, 221, 221));
}

}  // namespace kvm
