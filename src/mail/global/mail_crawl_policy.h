// The crawl policy the application hands the global mail service.
#pragma once

#include <cstdint>

namespace zorvel_gen {

struct MailCrawlPolicy {
    bool onlyWifi = true;
    bool crawlBody = true;
    bool crawlResource = true;
    // Local mails up to which folders are paged in (-1: none).
    int32_t limitCount = 0;
    // Seconds: folders are paged only while their oldest mail is younger.
    int64_t mailTimeLimit = 604800;
    // Seconds and counts of the fetch jobs off and on a cellular link.
    int64_t itemTimeMax = 604800;
    int64_t itemTimeMin = 172800;
    int64_t itemCountMax = 50;
    int64_t itemCountMin = 10;
    // Not used: the rest between passes is the SDK configuration's.
    int64_t sleepInterval = 10;
};

}  // namespace zorvel_gen
