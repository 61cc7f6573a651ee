// What the body page of one mail does, without a web view: the page is our
// template; once it has loaded (and its script objects are bound) the body
// goes to the page's "loadBody" with the quoted-text labels and the mail's
// flags (a page served with the body in it is told "showServedBody" with
// the flag alone), and the page reports the rendered height back. The owner is told
// that height plus the insets' top and bottom. Two one-shot waits guard the
// page: 1 s for the page load and 2 s for the render; either tells the
// owner the document's height as the page gives it (no insets added), and
// the render wait hands the body over once more, once per page load.
//
// Threads: the GUI thread. The owner's callback is always posted, never
// called inside the page's call.
#pragma once

#include <QString>
#include <QVariant>
#include <QVariantList>
#include <functional>
#include <optional>

namespace zorvel {

// The padding around the body inside the page, in pixels.
struct BodyInset {
    double top = 14;
    double left = 60;
    double bottom = 8;
    double right = 24;

    bool operator==(const BodyInset& other) const = default;
};

// "padding:<top>px <right>px <bottom>px <left>px", each with six decimals
// (the style sheet shorthand's order).
QString bodyPaddingDeclaration(const BodyInset& inset);

// What the page is given of one mail.
struct MailBodyContent {
    QString body;  // already sanitised and pointed at the mail's addresses
    // The page was served with `body` in it: its script only folds and
    // measures it, and the body's images load with the page.
    bool servedInPage = false;
    bool hasReferMail = false;  // the conversation shows more than this mail
    // The view model's: 1 for a mail written in HTML (the mail's own type
    // 0) and for an event, 0 for a plain-text mail.
    int contentType = 1;
    bool hideBigAttachment = false;
    bool isDraft = false;
    QString forwardedBody;
    QString forwardHeader;

    bool shouldPopulateForward() const { return isDraft && (!forwardedBody.isEmpty() || !forwardHeader.isEmpty()); }
};

enum class MailBodyWait { PageLoad, Render };

// The page as the controller sees it.
class MailBodyPage {
public:
    virtual ~MailBodyPage() = default;
    // Calls a function of the page's script with these JSON arguments;
    // `answer`, when given, hears what the function returned.
    virtual void callPageFunction(const QString& name, const QVariantList& arguments,
                                  std::function<void(const QVariant&)> answer = {}) = 0;
    // Asks the page for "getDocumentHeight()"; `done` gets the number read
    // from its answer (0 for none).
    virtual void documentHeight(std::function<void(double)> done) = 0;
    virtual void startWait(MailBodyWait wait, int milliseconds) = 0;
    virtual void stopWait(MailBodyWait wait) = 0;
    // Runs `work` later on this thread, unless the page is gone by then.
    virtual void post(std::function<void()> work) = 0;
};

class MailBodyController {
public:
    static constexpr int kPageLoadWaitMs = 1000;
    static constexpr int kRenderWaitMs = 2000;

    explicit MailBodyController(MailBodyPage& page) : page_(page) {}

    void setFrameLoadedCallback(std::function<void(double height)> callback) { frameLoaded_ = std::move(callback); }
    void setMailBodyLoadedCallback(std::function<void()> callback) { bodyLoaded_ = std::move(callback); }
    void setKeywordToHighlight(const QString& keyword) { keyword_ = keyword; }
    const QString& keywordToHighlight() const { return keyword_; }
    void setBodyInset(const BodyInset& inset) { inset_ = inset; }
    const BodyInset& bodyInset() const { return inset_; }
    const std::optional<MailBodyContent>& content() const { return content_; }

    // A page load of the template is about to start.
    void pageLoadStarted();
    // The template's main frame finished loading with its objects bound;
    // `content` is the mail's (none: nothing to hand over).
    void pageLoaded(const std::optional<MailBodyContent>& content);
    // The page's "contentHeightDidChange" (a number, or anything else).
    void heightReported(const QVariant& height);
    void waitExpired(MailBodyWait wait);
    // Hands the stored body to the page again (no labels, no wait).
    void reload();
    // Forgets the mail and stops both waits.
    void reset();

    static QVariantMap labels();

private:
    void loadBody(std::function<void(const QVariant&)> answer = {});
    void tellHeight(double height);

    MailBodyPage& page_;
    std::function<void(double)> frameLoaded_;
    std::function<void()> bodyLoaded_;
    QString keyword_;
    BodyInset inset_;
    std::optional<MailBodyContent> content_;
    bool renderRetried_ = false;
};

}  // namespace zorvel
