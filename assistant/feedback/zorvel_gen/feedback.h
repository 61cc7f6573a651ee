// The process's feedback service, as the user interface and the push
// service see it: its system instruction uploads the application's own log
// archive when the service asks for it.
#pragma once

#include <memory>

#include "src/mail_common/push/push_interfaces.h"

namespace zorvel_gen {

class Feedback {
public:
    virtual ~Feedback() = default;
    // Registers the kit's factory; a second call changes nothing.
    static void Install();
    // Null before the first account has loaded.
    static std::shared_ptr<Feedback> shared();

    virtual std::shared_ptr<SystemInstruction> getFeedbackInstruction() = 0;
};

}  // namespace zorvel_gen
