// The demo's mail to itself with a mail attached as EML ("minutes.eml"),
// which the reader opens in a window of its own through the EML preview.
#pragma once

#include <cstdint>
#include <string>

#include "tests/service/service_state.h"

namespace quenrak::testservice {

struct DemoEmlMail {
    static constexpr const char* kMailId = "demo-eml-1";
    static constexpr const char* kSubject = "Minutes, as a mail";
    static constexpr const char* kAttachmentId = "1";
    static constexpr const char* kAttachmentName = "minutes.eml";
    // The subject of the attached mail.
    static constexpr const char* kAttachedSubject = "Minutes of Monday";
};

// The attached mail's EML text, addressed to `account`.
std::string demoEmlBytes(const std::string& account);

// Files the mail in `account`'s inbox, from and to the account, dated
// `nowMs`, with the EML both as the preview's attachment and as the
// attachment's download. Answers the mail's id.
std::string seedDemoEmlMail(StateData& data, const std::string& account, int64_t nowMs);

}  // namespace quenrak::testservice
