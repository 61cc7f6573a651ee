// The page's side of one web-page request: the desktop interface implements
// it and carries each answer text to the page that asked.
#pragma once

#include <string>

namespace zorvel_gen {

class AjaxCallback {
public:
    virtual ~AjaxCallback() = default;
    // One answer text; called on whatever thread the answer arrives on (the
    // interface moves it to its page's thread itself).
    virtual void call(const std::string& text) = 0;
};

}  // namespace zorvel_gen
