// `wan::Body`: the text of one mail body while it is shown or written: the
// body text, the quoted text with its header (the mail being answered or
// forwarded), the signature and a few presentation flags.
//
// A body is complete when both of its parts are in place: the content part
// (bit 1: the mail's own or the quoted text) and the signature part (bit 2).
// Owners mark the parts as they arrive; when both are marked the body posts
// "BodyLoaded" through its owner's event handler, so that whoever waits for
// the body (the reader, a draft quoting it) learns that it is ready. A
// failed load posts "BodyLoaded" with the error and leaves the body
// incomplete. Bits are only ever added.
//
// Threads: used on one thread at a time ("main": the user interface and
// its owner's continuations); listeners are called on the thread that marks
// or fills the body, or that listens to a complete one.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "driver/error/error.h"
#include "driver/event/listener_registry.h"
#include "mail_body.h"
#include "src/calendar_min/zorvel_gen/body.h"
#include "src/mail_common/root/recipients.h"

namespace wan {

// The event names shared by mail items, their bodies and drafts.
inline constexpr const char* kBodyLoadedEvent = "BodyLoaded";
inline constexpr const char* kStartSendEvent = "StartSend";
inline constexpr const char* kRecipientNotEnoughEvent = "recipientNotEnough";
inline constexpr const char* kRecipientInvalidEvent = "RecipientInvalid";
inline constexpr const char* kDraftSaveBeginEvent = "DraftSaveBegin";
inline constexpr const char* kDraftSaveEndEvent = "DraftSaveEnd";
inline constexpr const char* kBodySizeExceedEvent = "BodySizeExceed";

class Body final : public zorvel_gen::Body {
public:
    static constexpr int32_t kContentPart = 1;
    static constexpr int32_t kSignaturePart = 2;
    static constexpr int32_t kComplete = kContentPart | kSignaturePart;
    // What `OnChanged` of the change listener hears for a text edit.
    static constexpr int32_t kChangedBody = 1;

    Body() = default;

    std::string body() override { return body_; }
    // Stores the text; an edit of a non-empty text tells the change listener
    // (filling an empty body tells nobody).
    void set_body(const std::string& text) override;
    void set_content_fit(bool fit) override { contentFit_ = fit; }
    bool is_content_fit() override { return contentFit_; }
    std::string quoted() override { return quoted_; }
    std::string quoted_header() override { return quotedHeader_; }
    bool is_quoted_loading() override { return quotedLoading_; }
    bool is_full_body() override { return fullBody_; }
    void set_is_full_body(bool full) override { fullBody_ = full; }
    bool is_html() override { return isHtml_; }
    void set_is_html(bool html) override { isHtml_ = html; }
    std::string signature() override { return signature_; }
    // One-shot. A "BodyLoaded" listener added to a complete body is answered
    // at once (with every other one-shot "BodyLoaded" listener then waiting).
    void AddEventListener(const std::string& name,
                          const std::shared_ptr<zorvel_gen::BaseErrorCallback>& listener) override;

    // ---- for the owners
    // Every owner hands its handler over right after making the body; until
    // then events have nowhere to go and are dropped.
    void SetEventHandler(std::shared_ptr<EventHandler> handler) { handler_ = std::move(handler); }
    const std::shared_ptr<EventHandler>& eventHandler() const { return handler_; }
    void SetChangeListener(const std::weak_ptr<IChangeListener>& listener) { changeListener_ = listener; }
    void SetQuoted(const std::string& quoted) { quoted_ = quoted; }
    void SetQuotedHeader(const std::string& header) { quotedHeader_ = header; }
    void SetSignature(const std::string& signature) { signature_ = signature; }
    // Adds parts; posts "BodyLoaded" (code 0) whenever the body is then
    // complete, also when it was already.
    void MarkLoaded(int32_t bits);
    bool IsLoaded() const { return loadMask_ == kComplete; }
    int32_t loadMask() const { return loadMask_; }
    // With a row: its text and full-body flag, both parts marked. Without a
    // row but with an error: "BodyLoaded" with the error's values, the mask
    // unchanged. Without either: nothing.
    void LoadFromMailBody(const std::shared_ptr<MailBody>& row, const ErrorPtr& error);

private:
    void post(int64_t code, const std::string& message, const std::string& domain);

    std::string body_;
    std::string quoted_;
    std::string quotedHeader_;
    std::string signature_;
    int32_t loadMask_ = 0;
    bool fullBody_ = false;
    bool quotedLoading_ = false;
    bool contentFit_ = false;
    bool isHtml_ = true;
    std::shared_ptr<EventHandler> handler_;
    std::weak_ptr<IChangeListener> changeListener_;
};

}  // namespace wan
