// The interim form of a mail task of a later layer that the native agent
// hands its work to (`QuenRakAgentSeams`): the send or draft save of one
// mail. It does the plain job with the requests and the codec already in the
// kit, so that a process can send before that layer exists; the send task
// replaces it through the same seam.
//
// - `InterimSendMailTask`: "v1/items/update" with the mail object (body
//   included, no attachment uploads); on success the row takes the
//   service's id and, for a send, moves to the sent folder. A cancelled
//   send ends with 213. Stored as an offline task, it keeps the mail's rid
//   and is rebuilt after a restart (creator "InterimSendMailTask"), so a
//   send cut off by a killed process goes out when the account loads again.
//
// Threads: as every business task, on the task centre's thread ("main");
// rows are written on the account database's write queue.
#pragma once

#include <memory>
#include <vector>

#include "account.h"
#include "folder.h"
#include "mail.h"
#include "src/skeleton/biz/biz_base_task.h"

namespace wan {

class InterimSendMailTask final : public BizBaseTask, public std::enable_shared_from_this<InterimSendMailTask> {
public:
    static constexpr const char* kClassName = "InterimSendMailTask";

    InterimSendMailTask(std::shared_ptr<Account> account, std::shared_ptr<Mail> mail, bool draft);
    // For the creator: the mail is read again from the stored rid.
    InterimSendMailTask(std::shared_ptr<SDKContext> context, std::shared_ptr<Account> account);
    const char* className() override { return kClassName; }
    void process() override;
    void payload_to_json(json11::Json::object& out) override;
    void payload_init_with_json(const json11::Json& in) override;
    bool rebuiltFromPayload() override { return mail_ != nullptr || rid_ != 0; }

private:
    void finish(const ErrorPtr& error);

    std::shared_ptr<Mail> mail_;
    uint64_t rid_ = 0;
    bool draft_ = false;
};

// Fills the agents' refresh seam with the folder refresh task and the send
// seam with the send task, and registers the interim task's creator (once
// per process), so that sends stored by it still go out.
void InstallInterimMailTasks();

}  // namespace wan
