// A one-shot callback with a list of texts (found addresses), implemented by
// the user interface and called on "main".
#pragma once

#include <string>
#include <vector>

namespace zorvel_gen {

class StringListCallback {
public:
    virtual ~StringListCallback() = default;
    virtual void call(const std::vector<std::string>& values) = 0;
};

}  // namespace zorvel_gen
