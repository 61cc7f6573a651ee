// The virus-scan answer for the attachments of one mail, by attachment id.
// Built once from the mail's attachment rows; never changes: any thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "attachment.h"
#include "src/mail/zorvel_gen/mail_values.h"

namespace wan {

class MailScanResult : public zorvel_gen::ScanResult {
public:
    // The first attachment with a given id decides its value; null entries
    // are skipped.
    explicit MailScanResult(const std::vector<std::shared_ptr<Attachment>>& attachments);

    // The attachment's stored scan code 2 answers 1, 1 answers 2; any other
    // code, and an id that is not among the attachments, answers 0.
    int32_t safety(const std::string& attachmentId) override;

private:
    const std::unordered_map<std::string, int32_t> safetyById_;
};

}  // namespace wan
