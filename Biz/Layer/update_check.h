// The application-version check: runs once the core is ready, one at a
// time, for the active user's address. Packages update the program: an
// answer of status 1, 2 or 3 with a version shows one notice (nothing is
// fetched or installed, status 2's silent install included); any other
// status, and a failure, shows nothing. `notAvailable` is the seam that
// answers (-1, "not available"), for a shell without the system module.
#pragma once

#include <QString>
#include <functional>

namespace biz {

class UpdateCheck {
public:
    struct Answer {
        int status = -1;
        QString version;
        QString error;  // non-empty: the check failed
    };
    using Ask = std::function<void(const QString& email, std::function<void(const Answer&)> done)>;
    static Ask notAvailable();

    UpdateCheck(Ask ask, std::function<void(const QString& version)> notice);
    void setSDKReady(bool ready) { ready_ = ready; }
    bool isUpdating() const { return updating_; }
    // `email` empty: no active user, nothing asked.
    void checkUpdate(const QString& email, bool hasActiveUser);

private:
    Ask ask_;
    std::function<void(const QString&)> notice_;
    bool ready_ = false;
    bool updating_ = false;
};

}  // namespace biz
