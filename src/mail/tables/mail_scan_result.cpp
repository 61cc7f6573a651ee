#include "src/mail/tables/mail_scan_result.h"

namespace wan {

namespace {

// The stored scan code and the safety value shown to the user number the
// two verdicts the other way round.
int32_t safetyOfScanResult(int32_t scanResult) {
    switch (scanResult) {
        case 2:
            return 1;
        case 1:
            return 2;
        default:
            return 0;
    }
}

std::unordered_map<std::string, int32_t> safetyMap(const std::vector<std::shared_ptr<Attachment>>& attachments) {
    std::unordered_map<std::string, int32_t> map;
    for (const auto& attachment : attachments) {
        if (!attachment) continue;
        map.emplace(attachment->attachmentID(), safetyOfScanResult(attachment->scanResult()));
    }
    return map;
}

}  // namespace

MailScanResult::MailScanResult(const std::vector<std::shared_ptr<Attachment>>& attachments)
    : safetyById_(safetyMap(attachments)) {}

int32_t MailScanResult::safety(const std::string& attachmentId) {
    auto found = safetyById_.find(attachmentId);
    return found == safetyById_.end() ? 0 : found->second;
}

}  // namespace wan
