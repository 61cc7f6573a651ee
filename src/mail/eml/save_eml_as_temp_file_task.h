// Forwarding a mail as an EML attachment: the service keeps the stored mail
// as a temporary EML file ("SaveEmlAsTempFile") and answers where it lies,
// its name and size; the task stores a new mail that carries that file as
// its one attachment (by its service location, so that sending it needs no
// upload) and keeps it as `resultMail`.
//
// The new mail lies in the composing folder (type 9), read, of priority 3,
// sent from the account's address under its nickname, with a fresh local id.
//
// The caller hears once, on "main": success after the rows were committed,
// or the refused answer, or 300 when the rows could not be written ("folder
// is not exist" when the account has no composing folder).
//
// Threads: the task runs on "main"; the storing on the write queue of the
// account's database, posting back to "main".
#pragma once

#include <memory>
#include <string>

#include "mail.h"
#include "src/mail/eml/eml_requests.h"
#include "src/skeleton/biz/biz_base_task.h"

namespace wan {

class SaveEmlAsTempFileTask final : public BizBaseTask, public std::enable_shared_from_this<SaveEmlAsTempFileTask> {
public:
    static constexpr int32_t kNotStoredCode = 300;

    SaveEmlAsTempFileTask(std::shared_ptr<SDKContext> context, std::shared_ptr<Account> account, std::string mailId);

    const char* className() override { return "SaveEmlAsTempFileTask"; }
    void process() override;

    const std::string mailId;
    // A field, as the import task's is, so that one helper of the EML
    // service hands either task's mail to its caller.
    std::shared_ptr<Mail> resultMail;

private:
    // The answer's handling: the three values it carries, not the answer.
    void store(const std::string& tempUrl, const std::string& name, int64_t size);

    const std::string senderName_;
};

}  // namespace wan
