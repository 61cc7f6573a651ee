// The counts of the SDK configuration the mail kit reads, reached through
// `zorvel::Singleton<SDKConfigData>::sharedInstance()`: the limit of mails per
// update upload (50) and the window of a load-more sync (200). The
// application shell may change them at start-up.
// Also: whether the calendar helper is on (off by default; the user interface
// sets it from its setting, and the conversation lists built afterwards
// follow it), whether the mail crawler starts with each folder-list sync,
// and the page size of the black and white list reads (500).
// The crawl switch starts off, not on: a kit used without the shell (tests,
// examples) then never crawls behind its caller's back; the shell turns it
// on at start and off after the first sign-in.
// The crawler's limits: the local mail count up to which folders are paged
// in (-1: none), the rest between passes, the age of the oldest mail worth
// paging to, whether bodies and inline resources are fetched, and the cap
// and age window of the fetch jobs. These keep the crawler's own names for
// them (its header speaks of `crawlMailLimit`, `crawlRestSeconds` and the
// rest), so that one word means one limit on both sides.
//
// The recipients and subjects of feedback and crash-report mails (set by
// the shell at start-up; recipients from its settings), and whether
// signatures come from the synced list (on) or only the local ones.
//
// Threads: any; the counts are atomic, the texts locked.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

namespace wan {

class SDKConfigData {
public:
    int32_t mailUpdateBatchCount() const { return mailUpdateBatchCount_.load(); }
    int32_t loadMorePageSize() const { return loadMorePageSize_.load(); }
    void setMailUpdateBatchCount(int32_t value) { mailUpdateBatchCount_.store(value); }
    void setLoadMorePageSize(int32_t value) { loadMorePageSize_.store(value); }
    // The calendar helper switch: one name with the session builders and
    // lists that read it, which say `calendarHelper` throughout.
    bool calendarHelper() const { return calendarHelper_.load(); }
    void setCalendarHelper(bool value) { calendarHelper_.store(value); }
    bool crawlOnFolderSync() const { return crawlOnFolderSync_.load(); }
    void setCrawlOnFolderSync(bool value) { crawlOnFolderSync_.store(value); }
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

    bool useServerSignatures() const { return useServerSignatures_.load(); }
    void setUseServerSignatures(bool value) { useServerSignatures_.store(value); }

    std::string feedbackMailAddress() const { return read(feedbackMailAddress_); }
    void setFeedbackMailAddress(std::string value) { write(feedbackMailAddress_, std::move(value)); }
    std::string feedbackMailName() const { return read(feedbackMailName_); }
    void setFeedbackMailName(std::string value) { write(feedbackMailName_, std::move(value)); }
    std::string feedbackMailSubject() const { return read(feedbackMailSubject_); }
    void setFeedbackMailSubject(std::string value) { write(feedbackMailSubject_, std::move(value)); }
    std::string crashReportMailAddress() const { return read(crashReportMailAddress_); }
    void setCrashReportMailAddress(std::string value) { write(crashReportMailAddress_, std::move(value)); }
    std::string crashReportMailName() const { return read(crashReportMailName_); }
    void setCrashReportMailName(std::string value) { write(crashReportMailName_, std::move(value)); }
    std::string crashReportMailSubject() const { return read(crashReportMailSubject_); }
    void setCrashReportMailSubject(std::string value) { write(crashReportMailSubject_, std::move(value)); }

private:
    std::string read(const std::string& field) const {
        std::lock_guard<std::mutex> lock(textLock_);
        return field;
    }
    void write(std::string& field, std::string value) {
        std::lock_guard<std::mutex> lock(textLock_);
        field = std::move(value);
    }

    std::atomic<int32_t> mailUpdateBatchCount_{50};
    std::atomic<int32_t> loadMorePageSize_{200};
    std::atomic<bool> calendarHelper_{false};
    std::atomic<bool> crawlOnFolderSync_{false};
    std::atomic<int32_t> antiSpamPageLimit_{500};
    std::atomic<int32_t> crawlMailLimit_{10000};
    std::atomic<int64_t> crawlRestSeconds_{10};
    std::atomic<int64_t> crawlMailAgeLimit_{63072000};
    std::atomic<bool> crawlBody_{false};
    std::atomic<bool> crawlResource_{false};
    std::atomic<int64_t> crawlItemCountLimit_{50};
    std::atomic<int64_t> crawlItemAgeLimit_{15552000};
    std::atomic<bool> useServerSignatures_{true};
    mutable std::mutex textLock_;
    std::string feedbackMailAddress_;
    std::string feedbackMailName_;
    std::string feedbackMailSubject_{"Quenrak Desktop Client Feedback"};
    std::string crashReportMailAddress_;
    std::string crashReportMailName_;
    std::string crashReportMailSubject_{"Quenrak Desktop Client CrashReport"};
};

}  // namespace wan
