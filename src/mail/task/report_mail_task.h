// The report of a received mail as spam, or of a mail in the spam folder as
// trusted ("ReportMail", POST "v2/cj/MMS2/MailReport"). The service moves
// the mail itself, to the folder the report names; once it accepts, the
// task deletes the local copy (it comes back in its new folder with the
// next sync).
//
// Ends once, on "main": with success after the local delete is committed
// (also when the row is gone already); with the request's code and message
// when the service refuses or the request fails (the row stays); with 300
// when the delete could not be committed.
//
// Threads: runs on its queue's thread ("main"); the delete runs on the
// account database's write queue.
#pragma once

#include <memory>
#include <string>

#include "driver/rpc/api_base_request.h"
#include "driver/rpc/api_definition.h"
#include "src/skeleton/biz/biz_base_task.h"

namespace wan {

class ReportMailRequest final : public ApiBaseRequest {
public:
    static constexpr const char* kName = "ReportMail";
    static const ApiDefinition& Definition();

    // `trust` non-zero: a trust report ("report" false).
    ReportMailRequest(std::string mailId, std::string destFolderId, int32_t trust);

    std::string name() override { return kName; }
    // "fp", "user" ({"mimeType": "quenrak_mt_mail"}), "mailId",
    // "destFolderId", "report".
    void serialize(const std::shared_ptr<ISerializer>& serializer) override;

    const std::string mailId;
    const std::string destFolderId;
    const bool trust;
};

class ReportMailTask final : public BizBaseTask, public std::enable_shared_from_this<ReportMailTask> {
public:
    ReportMailTask(std::string mailId, std::string destFolderId, bool trust, std::shared_ptr<SDKContext> context,
                   std::shared_ptr<Account> account);

    const char* className() override { return "ReportMailTask"; }
    void process() override;
    void processResponse(const std::shared_ptr<ApiBaseResponse>& response);

private:
    const std::string mailId_;
    const std::string destFolderId_;
    const bool trust_;
};

// Makes the mail module's reports with this task (once per process is
// enough; again is harmless).
void InstallReportMailTask();

}  // namespace wan
