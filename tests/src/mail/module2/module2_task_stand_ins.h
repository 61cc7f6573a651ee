// Stand-ins for the mail-task layer's report and scan tasks, reduced to their
// requests against the local test service: the report ("ReportMail", POST
// "v2/cj/MMS2/MailReport") deletes the local row on success; the scan
// ("mail_scan") leaves the results to the rows and hands back the mail's
// attachment rows.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "attachment.h"
#include "driver/rpc/api_base_request.h"
#include "driver/rpc/api_definition.h"
#include "driver/rpc/rpc_client_factory.h"
#include "gem/context.h"
#include "src/mail/module/mail_module_task_seams.h"
#include "src/mail/requests/mail_requests.h"
#include "src/mail/service/mail_util.h"
#include "src/skeleton/biz/biz_base_task.h"
#include "src/skeleton/biz/mt_user.h"
#include "src/skeleton/sdk/sdk_context.h"

namespace module2 {

class ReportRequest final : public wan::ApiBaseRequest {
public:
    // Built on first use and not deleted, so the returned reference stays valid until the process
    // ends.
    static const wan::ApiDefinition& Definition() {
        static const auto* definition = new wan::ApiDefinition("ReportMail", "v2/cj/MMS2/MailReport", "POST", "api",
                                                               {}, {"data"}, "data", "", false, false, "");
        return *definition;
    }
    ReportRequest(std::string mailId, std::string folderId, bool trust)
        : mailId_(std::move(mailId)), folderId_(std::move(folderId)), trust_(trust) {
        // Makes sure that the definition exists before a request of this kind can be sent; later
        // calls return the same object.
        Definition();
    }
    std::string name() override { return "ReportMail"; }
    void serialize(const std::shared_ptr<wan::ISerializer>& serializer) override {
        wan::ApiBaseRequest::serialize(serializer);
        serializer->setObject("user", std::make_shared<wan::MtUser>("", "quenrak_mt_mail"));
        serializer->setString("mailId", mailId_);
        serializer->setString("destFolderId", folderId_);
        // The service is told whether the mail is spam, the opposite of trust: trust false is sent
        // as true.
        serializer->setBool("report", !trust_);
    }

private:
    std::string mailId_;
    std::string folderId_;
    bool trust_;
};

// Has to be owned by a shared_ptr before process() runs. Otherwise weak_from_this() is empty, both
// callbacks find no task and complete() is not reached.
class ReportTask final : public wan::BizBaseTask, public std::enable_shared_from_this<ReportTask> {
public:
    ReportTask(std::shared_ptr<wan::SDKContext> context, std::shared_ptr<wan::Account> account, std::string mailId,
               std::string folderId, bool trust)
        : BizBaseTask(std::move(context), std::move(account)),
          mailId_(std::move(mailId)),
          folderId_(std::move(folderId)),
          trust_(trust) {}
    const char* className() override { return "ReportTask"; }
    void process() override {
        auto request = std::make_shared<ReportRequest>(mailId_, folderId_, trust_);
        // The request holds its callbacks and the callbacks hold only this weak pointer, so they
        // do not keep the task alive; an answer for a task that is gone is dropped.
        std::weak_ptr<ReportTask> weak = weak_from_this();
        request->onSuccess = [weak](const std::shared_ptr<wan::ApiBaseResponse>&) {
            auto self = weak.lock();
            if (!self) return;
            if (auto db = self->GetContext()) {
                // Waits for the delete, so the row is gone before complete() reports success. The
                // tests rely on this order when they look for the row right after the answer.
                db->executeReadWriteAndWait([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
                    // A row that is already gone is no error; the task still completes as a
                    // success.
                    if (auto mail = wan::MailUtil::mailWithItemId(c, self->mailId_)) mail->deleteObject(c);
                });
            }
            self->complete(nullptr);
        };
        request->onFailure = [weak](const std::shared_ptr<wan::ApiBaseResponse>& response) {
            if (auto self = weak.lock()) {
                // Passes the service's code and text on unchanged, which is how a scripted "busy"
                // reaches the test's failure callback. The local row is not touched here.
                self->complete(std::make_shared<wan::Error>(response->resultCode, response->resultMsg, true));
            }
        };
        sendRequest(request);
    }

private:
    std::string mailId_;
    std::string folderId_;
    bool trust_;
};

// Returns two parts: the task that sends the scan request and a function that reads the attachment
// rows. The rows are read when that function is called, not when the task is built.
inline wan::MailModuleTaskSeams::ScanTask scanStandIn(const std::shared_ptr<wan::SDKContext>& context,
                                                      const std::shared_ptr<wan::Account>& account,
                                                      const std::shared_ptr<wan::Mail>& mail) {
    auto task = std::make_shared<wan::LiteBizTask>(context, account,
                                                   std::make_shared<wan::ApiMailScanVirusRequest>(mail->itemID()));
    auto db = context->GetContext(account->email());
    // The reader keeps the row id and the database rather than the mail object.
    const uint64_t rid = mail->rid();
    return {task, [db, rid] {
                std::vector<std::shared_ptr<wan::Attachment>> rows;
                // The lambda fills the local vector by reference, so the read has to finish before
                // the vector is returned.
                db->executeReadAndWait([&](const std::shared_ptr<gem::ReadConnection>& c) {
                    auto query = wan::Attachment::queryWithCondition("parentRID = ? AND parentType = 0", c);
                    // Attachments are found by the mail's local row id, not by its item id on the
                    // service.
                    query->bind(static_cast<int64_t>(rid));
                    while (query->next()) rows.push_back(wan::Attachment::objectFromQuery(query, 0, false));
                });
                return rows;
            }};
}

// Installs both stand-ins over the current seams.
inline void installReportAndScan() {
    // Starts from the installed seams, so the ones not replaced here are kept. Calling this again
    // restores a report or scan task that a test has cleared.
    auto seams = wan::MailModuleTaskSeams::Get();
    seams.reportMailTask = [](const std::shared_ptr<wan::SDKContext>& context,
                              const std::shared_ptr<wan::Account>& account, const std::string& itemId,
                              const std::string& folderId, bool trust) -> std::shared_ptr<wan::BizBaseTask> {
        return std::make_shared<ReportTask>(context, account, itemId, folderId, trust);
    };
    seams.scanMailTask = scanStandIn;
    wan::MailModuleTaskSeams::Set(seams);
}

}  // namespace module2
