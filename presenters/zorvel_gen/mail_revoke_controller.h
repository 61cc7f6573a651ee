// The generated interfaces of the recall of sent mails as a screen sees it:
// the controller (one per account) and the screen's callback object. Slot
// order is the order below; the bridge calls them by that order.
//
// Recall status, the result of `getMailRevokeStatus` and the second
// argument of `OnRevokeTaskFinished`: 0 no task known, 1 no task known for
// an id of the tested form, 2 recalling, 3 recalled, 4 partly recalled,
// 5 failed.
//
// Threads: "main" only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace wan {
class Account;
}  // namespace wan

namespace zorvel_gen {

class MailRevokeInterface {
public:
    virtual ~MailRevokeInterface() = default;
    virtual void OnRevokeTaskFinished(const std::string& mailId, int32_t revokeStatus, int32_t failedCount) = 0;
    virtual void OnRevokeFailed(const std::string& mailId) = 0;
    virtual void OnRevokeCanceld(const std::string& mailId) = 0;
};

class MailRevokeController {
public:
    virtual ~MailRevokeController() = default;

    // A controller for the account, calling `ui` back (may be null); null
    // for a null account.
    static std::shared_ptr<MailRevokeController> createInstance(const std::shared_ptr<wan::Account>& account,
                                                                const std::shared_ptr<MailRevokeInterface>& ui);

    virtual void revokeMail(const std::string& mailId) = 0;
    virtual void getTaskByType() = 0;
    virtual int32_t getMailRevokeStatus(const std::string& mailId) = 0;
    virtual int32_t getMailRevokeFailCount(const std::string& mailId) = 0;
    virtual void changeUI(const std::shared_ptr<MailRevokeInterface>& ui) = 0;
};

}  // namespace zorvel_gen
