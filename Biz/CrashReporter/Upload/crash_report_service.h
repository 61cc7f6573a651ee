// Sends crash reports to the collection service, one event 61006
// "QuenrakCrashReport" per report, its arg1 the Base64 of the gzip of the
// report text, or "-" for a report that cannot be read or is not UTF-8
// text. Long reports (over 112,640 UTF-16 units) lose the system
// libraries' lines of their binary images. A report too long to pack even
// so loses its binary images, then the end of its text until it packs;
// one that never packs is marked done with a log line, so it cannot hold
// back the reports after it.
//
// Calls block for the whole request: run them off the main thread, one
// after another.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Biz/CrashReporter/Upload/event_sender.h"

namespace biz::upload {

enum class UploadVerdict {
    Done,   // accepted, nothing to send, or never sendable: mark it sent
    Retry,  // refused or unanswered: keep it and stop the batch
};

// Named for what it does; the collection service's own product name is
// not part of this program's vocabulary.
class CrashReportService {
public:
    // Configures `sender` with the configuration (taken now, not later).
    CrashReportService(std::shared_ptr<EventSender> sender, const SenderConfiguration& configuration);

    UploadVerdict uploadCrashReport(const std::string& path);

    // Sends the reports "Quenrak_*.crash" of `folder` modified after
    // `after` (milliseconds since 1970; none: every one), oldest first by
    // modification time, and leaves them in place; after each one done,
    // `uploaded` (optional) is told its modification time. Stops at the
    // first that must be retried. Answers how many were done.
    int submitNewCrashes(const std::string& folder, std::optional<std::int64_t> after = std::nullopt,
                         const std::function<void(std::int64_t modified)>& uploaded = nullptr);
    // A file's modification time in milliseconds since 1970 (none: unreadable).
    static std::optional<std::int64_t> modificationTime(const std::string& path);

    static std::string trimLogString(const std::string& text);
    // The Base64 (no line breaks) of the gzip of `text`.
    static std::string packLog(const std::string& text);

    static constexpr int kTrimThreshold = 112640;
    static constexpr int kEventId = 61006;

private:
    std::shared_ptr<EventSender> sender_;
};

}  // namespace biz::upload
