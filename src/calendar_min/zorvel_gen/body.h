// The generated interface of a body as the user interface shows it (a
// mail's or an event's text). Slot order is the order below.
#pragma once

#include <memory>
#include <string>

#include "driver/zorvel_gen/callbacks.h"

namespace zorvel_gen {

class Body {
public:
    virtual ~Body() = default;

    virtual std::string body() = 0;
    virtual void set_body(const std::string& body) = 0;
    virtual void set_content_fit(bool fit) = 0;
    virtual bool is_content_fit() = 0;
    virtual std::string quoted() = 0;
    virtual std::string quoted_header() = 0;
    virtual bool is_quoted_loading() = 0;
    virtual bool is_full_body() = 0;
    virtual void set_is_full_body(bool full) = 0;
    virtual bool is_html() = 0;
    virtual void set_is_html(bool html) = 0;
    virtual std::string signature() = 0;
    // One-shot: the listener hears the next event of that name (code 0 and
    // empty texts for success).
    virtual void AddEventListener(const std::string& name, const std::shared_ptr<BaseErrorCallback>& listener) = 0;
};

}  // namespace zorvel_gen
