// What the feedback window decides: the user's text and phone number, each
// trimmed of blanks and line breaks at both ends, become the content
// "<text>\n 手机:<phone>", handed to the upload (which returns at once) before
// the window closes; an empty text is refused with an alert and the window
// stays open with its input. The phone number is not checked. GUI thread.
#pragma once

#include <QString>
#include <functional>
#include <optional>

namespace biz {

class FeedbackController {
public:
    class View {
    public:
        virtual ~View() = default;
        virtual QString feedbackText() const = 0;
        virtual QString phoneNumber() const = 0;
        virtual void showInvalidContentAlert() = 0;
        virtual void closeWindow() = 0;
    };
    using Upload = std::function<void(const QString& content)>;

    FeedbackController(View& view, Upload upload) : view_(view), upload_(std::move(upload)) {}

    // The send button.
    void commit();
    // The content of a text and a phone number; none for a text that is
    // blank once trimmed.
    static std::optional<QString> content(const QString& text, const QString& phone);

private:
    View& view_;
    Upload upload_;
};

}  // namespace biz
