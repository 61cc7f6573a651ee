// The generated interface of a body as the user interface shows it (a
// mail's or an event's text). Slot order is the order below.
#pragma once

#include <memory>
#include <string>

namespace zorvel_gen {

class BodyEventListener {
public:
    virtual ~BodyEventListener() = default;
    virtual void OnBodyChanged() = 0;
};

class Body {
public:
    virtual ~Body() = default;

    virtual std::string body() = 0;
    virtual void setBody(const std::string& body) = 0;
    virtual void setContentFit(bool fit) = 0;
    virtual bool isContentFit() = 0;
    virtual std::string quoted() = 0;
    virtual std::string quotedHeader() = 0;
    virtual bool isQuotedLoading() = 0;
    virtual bool isFullBody() = 0;
    virtual void setIsFullBody(bool full) = 0;
    virtual bool isHtml() = 0;
    virtual void setIsHtml(bool html) = 0;
    virtual std::string signature() = 0;
    virtual void AddEventListener(const std::shared_ptr<BodyEventListener>& listener) = 0;
};

}  // namespace zorvel_gen
