// The body parts of one composition as the editor reads them. The compose
// presenter owns the one object it hands to the screen with `onLoadBody`
// and is the only writer; the screen reads it on the thread it was told on.
#pragma once

#include <string>

#include "presenters/zorvel_gen/mail_composer.h"

namespace wan {

class MailBodyContentImp final : public zorvel_gen::MailBodyContent {
public:
    std::string body() override { return body_; }
    std::string quotedBody() override { return quotedBody_; }
    std::string quotedBodyHeader() override { return quotedBodyHeader_; }
    std::string signature() override { return signature_; }
    bool isDraft() override { return isDraft_; }
    bool isFullBody() override { return isFullBody_; }
    bool isQuotedBodyLoading() override { return isQuotedBodyLoading_; }

    void setBody(std::string text) { body_ = std::move(text); }
    void setQuotedBody(std::string text) { quotedBody_ = std::move(text); }
    void setQuotedBodyHeader(std::string text) { quotedBodyHeader_ = std::move(text); }
    void setSignature(std::string text) { signature_ = std::move(text); }
    void setIsDraft(bool value) { isDraft_ = value; }
    void setIsFullBody(bool value) { isFullBody_ = value; }
    void setIsQuotedBodyLoading(bool value) { isQuotedBodyLoading_ = value; }

private:
    std::string body_;
    std::string quotedBody_;
    std::string quotedBodyHeader_;
    std::string signature_;
    bool isDraft_ = false;
    bool isFullBody_ = false;
    bool isQuotedBodyLoading_ = false;
};

}  // namespace wan
