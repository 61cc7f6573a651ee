// `wan::SessionSearchDelegate`: what a mail list's search controller tells
// the list presenter that owns it. The controller holds it weakly.
#pragma once

namespace wan {

class SessionSearchDelegate {
public:
    // The search was cleared: the list shows the folder or tag again.
    virtual void SearchStatusCleared() = 0;

protected:
    ~SessionSearchDelegate() = default;
};

}  // namespace wan
