// The generated interfaces of a mail's recall as the user interface reads
// it: the recall state with its counts and recipient lists, one recipient
// whose copy could not be recalled, and the callback that carries the final
// state. Slot order is the order below.
//
// Threads: the values never change once handed out; the callback is called
// on "main".
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "src/mail_common/zorvel_gen/address_entry.h"

namespace zorvel_gen {

class RevokeFailedRecipient {
public:
    virtual ~RevokeFailedRecipient() = default;
    // 0 to 5 as the service reports it; 6 for anything else (unknown).
    virtual int32_t reason() = 0;
    virtual std::string email() = 0;
    virtual std::string name() = 0;
};

class MailRevokeInfo {
public:
    virtual ~MailRevokeInfo() = default;
    // 1 and 2 running, 3 finished, 4 final, 5 failed; 0 for no state.
    virtual int32_t status() = 0;
    virtual int32_t successReovkeRecipientCount() = 0;
    virtual int32_t totalRecipientCount() = 0;
    virtual std::vector<std::shared_ptr<RevokeFailedRecipient>> failedRevokeRecipients() = 0;
    virtual std::vector<std::shared_ptr<AddressEntry>> successRevokeRecipients() = 0;
};

class MailRevokeInfoCallback {
public:
    virtual ~MailRevokeInfoCallback() = default;
    virtual void call(const std::shared_ptr<MailRevokeInfo>& info) = 0;
};

}  // namespace zorvel_gen
