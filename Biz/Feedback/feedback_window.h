// The feedback window: an explanatory text, the feedback text, a phone
// number and a send button over the feedback controller. Sending hands the
// content to the upload and closes the window; a blank text shows an alert
// as a sheet on the window. GUI thread.
#pragma once

#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include "Biz/Feedback/feedback_controller.h"

class QLabel;
class QLineEdit;

class KVMButton;
class KVTextView;

namespace biz {

class FeedbackWindow : public QWidget, private FeedbackController::View {
    Q_OBJECT

public:
    explicit FeedbackWindow(FeedbackController::Upload upload, QWidget* parent = nullptr);

    // Keeps at most one window in `held`: a visible one is brought to the
    // front with its input; otherwise the held one is closed and dropped
    // and a new one shown.
    static FeedbackWindow* present(QPointer<FeedbackWindow>& held, FeedbackController::Upload upload);

    KVTextView* contentView() const { return contentView_; }
    QLineEdit* textField() const { return textField_; }
    KVMButton* commitButton() const { return commitButton_; }
    QLabel* tipTextField() const { return tipTextField_; }
    // The alert of the last refused send while it is shown.
    QMessageBox* alert() const { return alert_; }

    // As if the window's close button had been pressed.
    void performClose();

private:
    void setupUI();
    QString feedbackText() const override;
    QString phoneNumber() const override;
    void showInvalidContentAlert() override;
    void closeWindow() override { performClose(); }

    FeedbackController controller_;
    QLabel* tipTextField_ = nullptr;
    KVTextView* contentView_ = nullptr;
    QLineEdit* textField_ = nullptr;
    QWidget* lineView_ = nullptr;
    KVMButton* commitButton_ = nullptr;
    QPointer<QMessageBox> alert_;
};

}  // namespace biz
