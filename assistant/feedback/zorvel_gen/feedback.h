// The process's feedback service, as the user interface and the push
// service see it: its system instruction uploads the application's own log
// archive when the service asks for it.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "ZorvelSDK-Depends/zorvel_gen/error.h"
#include "driver/zorvel_gen/i_cancel.h"
#include "src/mail_common/push/push_interfaces.h"

namespace wan {
class Account;
}

namespace zorvel_gen {

class Feedback {
public:
    virtual ~Feedback() = default;
    // Registers the kit's factory; a second call changes nothing.
    static void Install();
    // Null before the first account has loaded.
    static std::shared_ptr<Feedback> shared();

    using Success = std::function<void()>;
    using Failure = std::function<void(const std::shared_ptr<Error>&)>;

    virtual std::shared_ptr<SystemInstruction> getFeedbackInstruction() = 0;
    // A mail to the help desk from the account, with the user's text, a
    // short summary of the application and the file (a file URL) attached
    // when it exists; answers the send's cancel handle, or null (then
    // `failure` has been told, with 224 when there is no SDK entrance).
    virtual std::shared_ptr<ICancel> uploadFile(const std::string& file, const std::shared_ptr<wan::Account>& account,
                                                Success success, Failure failure) = 0;
    virtual std::shared_ptr<ICancel> uploadFileAndContent(const std::string& file, const std::string& content,
                                                          const std::shared_ptr<wan::Account>& account,
                                                          Success success, Failure failure) = 0;
    virtual std::shared_ptr<ICancel> uploadCrashReport(const std::string& file,
                                                       const std::shared_ptr<wan::Account>& account, Success success,
                                                       Failure failure) = 0;
};

}  // namespace zorvel_gen
