/*
 * Checks and joins the window's two inputs, then either uploads the result and closes the window
 * or raises the alert.
 */
#include "Biz/Feedback/feedback_controller.h"

namespace biz {

std::optional<QString> FeedbackController::content(const QString& text, const QString& phone) {
    // QString::trimmed takes blanks and line breaks alike from both ends.
    const QString feedback = text.trimmed();
    if (feedback.isEmpty()) return std::nullopt;
    // "Hi" with an empty phone number gives "Hi\n 手机:", the label staying in place.
    return feedback + QStringLiteral("\n 手机:") + phone.trimmed();
}

void FeedbackController::commit() {
    const std::optional<QString> sent = content(view_.feedbackText(), view_.phoneNumber());
    if (!sent) {
        view_.showInvalidContentAlert();
        return;
    }
    if (upload_) upload_(*sent);
    view_.closeWindow();
}

}  // namespace biz
