/*
 * Walks a mail's body through one page load: `pageLoadStarted` clears the old state, `pageLoaded`
 * hands over labels and body, and `heightReported` passes the measured height to the owner.
 * `waitExpired` steps in when the page stays silent at either stage. `content_` ties these
 * together: while it is empty, no body is sent and no reported height is believed.
 */
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/mail_body_controller.h"

#include <QJsonDocument>
#include <QJsonObject>

#include "Infrastructure/Category/kvm_localized.h"
#include "ZorvelSDK-Depends/common/logger/logger.h"

namespace zorvel {

QString bodyPaddingDeclaration(const BodyInset& inset) {
    // The order differs from the struct's. The default inset gives "padding:14.000000px
    // 24.000000px 8.000000px 60.000000px".
    return QString::asprintf("padding:%fpx %fpx %fpx %fpx", inset.top, inset.right, inset.bottom, inset.left);
}

QVariantMap MailBodyController::labels() {
    return {{QStringLiteral("body.hide.quote"), kvm::localized(QStringLiteral("mail.reader.folder.quoted"))},
            {QStringLiteral("body.show.quote"), kvm::localized(QStringLiteral("mail.reader.unfolder.quoted"))},
            {QStringLiteral("body.zoom"), kvm::localized(QStringLiteral("mail.reader.zoom"))}};
}

void MailBodyController::pageLoadStarted() {
    page_.stopWait(MailBodyWait::PageLoad);
    page_.stopWait(MailBodyWait::Render);
    // Each page load gets its own single retry.
    renderRetried_ = false;
    // The body handed to the page before is not this load's.
    content_.reset();
    // Called directly, at the start of a load and after the old content is gone, so `content()` is
    // empty inside the callback.
    if (bodyLoaded_) bodyLoaded_();
    page_.startWait(MailBodyWait::PageLoad, kPageLoadWaitMs);
}

void MailBodyController::pageLoaded(const std::optional<MailBodyContent>& content) {
    page_.stopWait(MailBodyWait::PageLoad);
    page_.stopWait(MailBodyWait::Render);
    content_ = content;
    // Sent before the content check, so a page without a mail gets its labels too.
    page_.callPageFunction(QStringLiteral("loadI18N"), {labels()});
    if (!content_) return;
    if (content_->shouldPopulateForward()) {
        const QJsonObject forwarded{{QStringLiteral("autoRevealForwardedText"), true},
                                    {QStringLiteral("forwardedBody"), content_->forwardedBody},
                                    {QStringLiteral("forwardHeaderText"), content_->forwardHeader},
                                    {QStringLiteral("showForwarded"), true}};
        page_.callPageFunction(QStringLiteral("populateForwarded"),
                               {QString::fromUtf8(QJsonDocument(forwarded).toJson(QJsonDocument::Indented))});
    }
    // Started before the body is handed over, so that a height reported during the call finds this
    // wait and stops it.
    page_.startWait(MailBodyWait::Render, kRenderWaitMs);
    if (content_->servedInPage) {
        page_.callPageFunction(QStringLiteral("showServedBody"), {content_->hasReferMail ? 0 : 1});
        return;
    }
    loadBody();
}

void MailBodyController::loadBody(std::function<void(const QVariant&)> answer) {
    // With no mail stored, `answer` is dropped without being called.
    if (!content_) return;
    page_.callPageFunction(QStringLiteral("loadBody"),
                           {content_->body, content_->hasReferMail ? 0 : 1, content_->contentType != 0,
                            content_->hideBigAttachment},
                           std::move(answer));
}

void MailBodyController::heightReported(const QVariant& height) {
    page_.stopWait(MailBodyWait::Render);
    // A report of a page that holds no body of ours (emptied for reuse, or
    // the document before the next load) is no body's height.
    if (!content_) return;
    bool number = false;
    const double value = height.toDouble(&number);
    // QVariant also converts "300" and true to numbers, so the type is checked as well. A real 300
    // with the default inset is told as 322; the string "300" tells no height, but still ends the
    // wait and lets the keyword be highlighted.
    const bool isNumber = number && height.typeId() != QMetaType::QString && height.typeId() != QMetaType::Bool;
    zorvel::Logger::info("height from webview = " + height.toString().toStdString());
    if (isNumber) tellHeight(value + inset_.top + inset_.bottom);
    if (!keyword_.isEmpty()) page_.callPageFunction(QStringLiteral("highlightConetentKeyword"), {keyword_});
}

void MailBodyController::tellHeight(double height) {
    if (!frameLoaded_) return;
    // A copy, so the posted call keeps the callback that was set when the height came.
    auto callback = frameLoaded_;
    page_.post([callback, height] { callback(height); });
}

void MailBodyController::waitExpired(MailBodyWait wait) {
    page_.stopWait(wait);
    if (wait == MailBodyWait::PageLoad) {
        zorvel::Logger::info("<DetailWebView> load html timeout");
        page_.documentHeight([this](double height) { tellHeight(height); });
        return;
    }
    if (renderRetried_) return;
    renderRetried_ = true;
    zorvel::Logger::info("<DetailWebView> render body timeout, retry loadBody");
    page_.documentHeight([this](double height) { tellHeight(height); });
    page_.callPageFunction(QStringLiteral("loadI18N"), {labels()});
    // Used even for a page served with its body. No new wait is started here.
    loadBody();
}

void MailBodyController::reload() {
    loadBody([](const QVariant& answer) { zorvel::Logger::info("ret = " + answer.toString().toStdString()); });
}

void MailBodyController::reset() {
    page_.stopWait(MailBodyWait::PageLoad);
    page_.stopWait(MailBodyWait::Render);
    // Callbacks, keyword and inset stay for the next mail.
    content_.reset();
    renderRetried_ = false;
}

}  // namespace zorvel
