// The answer channel of one web-page request: the user interface implements
// it and the core calls it with one answer text (once per request, or once
// per event of a registered list), on the core thread that finished the
// work; the user interface moves to its own thread itself.
#pragma once

#include <string>

namespace zorvel_gen {

class AjaxCallback {
public:
    virtual ~AjaxCallback() = default;
    virtual void call(const std::string& text) = 0;
};

}  // namespace zorvel_gen
