// The recall of one sent mail as a mail item hands it out. The recall kit
// gives it its work (the recall request and its states); until then it
// only keeps the mail and the user it was made for.
//
// Threads: never changes after construction; any thread.
#pragma once

#include <memory>

#include "mail.h"
#include "src/mail/zorvel_gen/mail_items.h"

namespace wan {

class User;

class RevokeExecutorImpl final : public zorvel_gen::RevokeExecutor {
public:
    RevokeExecutorImpl(std::shared_ptr<Mail> mail, std::shared_ptr<User> user)
        : mail_(std::move(mail)), user_(std::move(user)) {}

    const std::shared_ptr<Mail>& mail() const { return mail_; }
    const std::shared_ptr<User>& user() const { return user_; }

private:
    const std::shared_ptr<Mail> mail_;
    const std::shared_ptr<User> user_;
};

}  // namespace wan
