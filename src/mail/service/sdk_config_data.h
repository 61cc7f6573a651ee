// The counts of the SDK configuration the mail kit reads, reached through
// `zorvel::Singleton<SDKConfigData>::sharedInstance()`: the limit of mails per
// update upload (first count, 50) and the window of a load-more sync (second
// count, 200). The application shell may change them at start-up.
// Also: whether the calendar helper is on (off by default; the user interface
// sets it from its setting, and the conversation lists built afterwards
// follow it), whether the mail crawler starts with the module (off), and
// the page size of the black and white list reads (500).
// The crawler's limits: the local mail count up to which folders are paged
// in (-1: none), the rest between passes, the age of the oldest mail worth
// paging to, whether bodies and inline resources are fetched, and the cap
// and age window of the fetch jobs.
//
// Threads: any; the counts are atomic.
#pragma once

#include <atomic>
#include <cstdint>

namespace wan {

class SDKConfigData {
public:
    int32_t firstCount() const { return firstCount_.load(); }
    int32_t secondCount() const { return secondCount_.load(); }
    void setFirstCount(int32_t value) { firstCount_.store(value); }
    void setSecondCount(int32_t value) { secondCount_.store(value); }
    bool calendarHelper() const { return calendarHelper_.load(); }
    void setCalendarHelper(bool value) { calendarHelper_.store(value); }
    bool crawlOnStart() const { return crawlOnStart_.load(); }
    void setCrawlOnStart(bool value) { crawlOnStart_.store(value); }
    int32_t antiSpamPageLimit() const { return antiSpamPageLimit_.load(); }
    void setAntiSpamPageLimit(int32_t value) { antiSpamPageLimit_.store(value); }

    int32_t crawlMailLimit() const { return crawlMailLimit_.load(); }
    void setCrawlMailLimit(int32_t value) { crawlMailLimit_.store(value); }
    int64_t crawlRestSeconds() const { return crawlRestSeconds_.load(); }
    void setCrawlRestSeconds(int64_t value) { crawlRestSeconds_.store(value); }
    int64_t crawlMailAgeLimit() const { return crawlMailAgeLimit_.load(); }
    void setCrawlMailAgeLimit(int64_t value) { crawlMailAgeLimit_.store(value); }
    bool crawlBody() const { return crawlBody_.load(); }
    void setCrawlBody(bool value) { crawlBody_.store(value); }
    bool crawlResource() const { return crawlResource_.load(); }
    void setCrawlResource(bool value) { crawlResource_.store(value); }
    int64_t crawlItemCountLimit() const { return crawlItemCountLimit_.load(); }
    void setCrawlItemCountLimit(int64_t value) { crawlItemCountLimit_.store(value); }
    int64_t crawlItemAgeLimit() const { return crawlItemAgeLimit_.load(); }
    void setCrawlItemAgeLimit(int64_t value) { crawlItemAgeLimit_.store(value); }

private:
    std::atomic<int32_t> firstCount_{50};
    std::atomic<int32_t> secondCount_{200};
    std::atomic<bool> calendarHelper_{false};
    std::atomic<bool> crawlOnStart_{false};
    std::atomic<int32_t> antiSpamPageLimit_{500};
    std::atomic<int32_t> crawlMailLimit_{10000};
    std::atomic<int64_t> crawlRestSeconds_{10};
    std::atomic<int64_t> crawlMailAgeLimit_{63072000};
    std::atomic<bool> crawlBody_{false};
    std::atomic<bool> crawlResource_{false};
    std::atomic<int64_t> crawlItemCountLimit_{50};
    std::atomic<int64_t> crawlItemAgeLimit_{15552000};
};

}  // namespace wan
