// The generated interface of the process-wide entry of the mail-common kit:
// the mail root of a user or of an address, the addresses a user may send
// from across all signed-in accounts, and the push channel. Slot order is
// the order below.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "src/mail_common/push/push_interfaces.h"
#include "src/mail_common/zorvel_gen/address_entry.h"
#include "src/mail_common/zorvel_gen/mail_root.h"
#include "src/skeleton/zorvel_gen/user.h"

namespace zorvel_gen {

class Platform {
public:
    virtual ~Platform() = default;

    virtual std::shared_ptr<MailRoot> GetRoot(const std::shared_ptr<User>& user) = 0;
    virtual std::shared_ptr<MailRoot> GetRootByEmail(const std::string& email) = 0;
    virtual std::vector<std::shared_ptr<AddressEntry>> AddressEntriesForSend() = 0;
    virtual std::shared_ptr<PushService> pushService() = 0;
};

}  // namespace zorvel_gen
