// The demo mailbox's mail for the reader: an HTML body with two inline
// images (a PNG and a JPEG, served by "v1/attachment") and one remote image
// on the remote hosts' listener (remote_hosts.h), which the reader blocks
// until the user allows it. The newest mail of the inbox.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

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

// The demo's conversation for the reading pane: three mails of one thread,
// the newest of the inbox; the middle one shows an inline PNG chart and a
// remote image at "/ext/pixel.png" on the remote hosts, whose requests the
// hosts' log counts.
struct DemoQuarterlyPlan {
    static constexpr const char* kSubject = "Quarterly plan";
    static constexpr const char* kSessionId = "demo-quarterly-plan";
    static constexpr const char* kMailIds[3] = {"demo-plan-1", "demo-plan-2", "demo-plan-3"};
    static constexpr const char* kChartFileId = "demo-plan-chart";
    static constexpr const char* kChartContentId = "chart@q";
    static constexpr const char* kPixelPath = "/ext/pixel.png";
};

// Files the conversation in `account`'s inbox, its mails dated just after
// `nowMs`; the remote image is `remoteBase` + the pixel path. Answers the
// mails' ids, oldest first.
std::vector<std::string> seedDemoQuarterlyPlan(StateData& data, const std::string& account, int64_t nowMs,
                                               const std::string& remoteBase);

// Files the mail in `account`'s inbox, dated `nowMs`; its remote image is
// `remoteBase` + "/img/photo.jpeg". Answers the mail's id.
std::string seedDemoReaderMail(StateData& data, const std::string& account, int64_t nowMs,
                               const std::string& remoteBase);

// A mail with two web links, the newest of the Projects folder: one to the
// service's own host (127.0.0.1, whatever the port) and one to a foreign
// host, so that a click on each shows which of them asks before it opens.
struct DemoLinksMail {
    static constexpr const char* kMailId = "demo-links-1";
    static constexpr const char* kSubject = "Links to check";
    static constexpr const char* kOwnLink = "http://127.0.0.1/help/links";
    static constexpr const char* kForeignLink = "http://offers.example/deal";
};

std::string seedDemoLinksMail(StateData& data, const std::string& account, int64_t nowMs);

}  // namespace quenrak::testservice
