// The demo mailbox's mail for the reader: an HTML body with two inline
// images (a PNG and a JPEG, served by "v1/attachment") and one remote image
// on the remote hosts' listener (remote_hosts.h), which the reader blocks
// until the user allows it. The newest mail of the inbox.
#pragma once

#include <cstdint>
#include <string>

#include "tests/service/service_state.h"

namespace quenrak::testservice {

struct DemoReaderMail {
    static constexpr const char* kMailId = "demo-reader-1";
    static constexpr const char* kSubject = "Photos from the site visit";
    static constexpr const char* kChartFileId = "demo-inline-chart";
    static constexpr const char* kChartContentId = "chart@demo";
    static constexpr const char* kPhotoFileId = "demo-inline-photo";
    static constexpr const char* kPhotoContentId = "photo@demo";
};

// Files the mail in `account`'s inbox, dated `nowMs`; its remote image is
// `remoteBase` + "/img/photo.jpeg". Answers the mail's id.
std::string seedDemoReaderMail(StateData& data, const std::string& account, int64_t nowMs,
                               const std::string& remoteBase);

}  // namespace quenrak::testservice
