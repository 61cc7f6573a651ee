// One-shot callbacks of the mail module, implemented by the user interface:
// a list of texts (found addresses, called on "main") and a mail count
// (called on the thread that completed the request) and a pass-through
// request's text (on "main"). A mail answered once (`MailSuccessCallback`
// of an EML import) is a closure instead, as the module's header says.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zorvel_gen {

class StringListCallback {
public:
    virtual ~StringListCallback() = default;
    virtual void call(const std::vector<std::string>& values) = 0;
};

// The one text of a pass-through request: the reply, or the failure's message.
class MailModuleCallback {
public:
    virtual ~MailModuleCallback() = default;
    virtual void call(const std::string& text) = 0;
};

class MailCountCallback {
public:
    virtual ~MailCountCallback() = default;
    virtual void call(int64_t count) = 0;
};

}  // namespace zorvel_gen
