/*
 * Finds crash reports in a folder, packs each into one text and passes it to an EventSender,
 * oldest first. submitNewCrashes picks and sorts the files, then calls uploadCrashReport on them
 * until one answers Retry. uploadCrashReport checks the text, trims a long one, has packLog gzip
 * and Base64 it, and shortens it further while the sender finds it unpackable. The sender,
 * configured once in the constructor, is the only state a service holds; packLog also uses a
 * buffer and a zlib stream kept by the calling thread.
 */
#include "Biz/CrashReporter/Upload/crash_report_service.h"

#include <sys/stat.h>
#include <zlib.h>

#include <QByteArray>
#include <QString>
#include <QStringDecoder>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <vector>

#include "Biz/CrashReporter/Upload/deflater.h"
#include "ZorvelSDK-Depends/common/logger/logger.h"

namespace biz::upload {

namespace {

constexpr char kPage[] = "QuenrakCrashReport";
constexpr char kMarker[] = "Binary Images:";

// None only when the file does not open. A file of zero bytes gives an empty string, which is then
// packed and sent as a report with no text.
std::optional<std::string> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The report's length in UTF-16 units, or none when it is not UTF-8: one
// decoding answers both.
std::optional<int> utf16Length(const std::string& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    if (decoder.hasError()) return std::nullopt;
    return static_cast<int>(text.size());
}

// Standard Base64 with padding and no line breaks, written in one pass.
std::string base64(const uint8_t* data, std::size_t size) {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    // Four characters per three bytes, rounded up, with each place preset to '='; the tail below
    // writes only real digits and leaves the padding standing. Four bytes give 4 * ((4 + 2) / 3) =
    // 8 characters, the last two of them '='.
    std::string out(4 * ((size + 2) / 3), '=');
    char* o = out.data();
    std::size_t i = 0;
    for (; i + 3 <= size; i += 3, o += 4) {
        const uint32_t v = (uint32_t(data[i]) << 16) | (uint32_t(data[i + 1]) << 8) | data[i + 2];
        o[0] = kAlphabet[v >> 18];
        o[1] = kAlphabet[(v >> 12) & 63];
        o[2] = kAlphabet[(v >> 6) & 63];
        o[3] = kAlphabet[v & 63];
    }
    // One or two bytes are left over. One byte fills two digits and two bytes fill three; the
    // missing low bits count as zero.
    if (i < size) {
        const uint32_t v = (uint32_t(data[i]) << 16) | (i + 1 < size ? uint32_t(data[i + 1]) << 8 : 0);
        o[0] = kAlphabet[v >> 18];
        o[1] = kAlphabet[(v >> 12) & 63];
        if (i + 1 < size) o[2] = kAlphabet[(v >> 6) & 63];
    }
    return out;
}

// Cuts `text` to about `share` of its length, at a character boundary.
std::string cutEnd(const std::string& text, double share) {
    // In valid UTF-8 the loop steps back over at most three continuation bytes (10xxxxxx), so no
    // character is split. The product is rounded down, so a share below 1 shortens any non-empty
    // text: 10 bytes at 0.75 keep at most 7, and 1 byte keeps none. The loop in uploadCrashReport
    // relies on this to end.
    std::size_t keep = static_cast<std::size_t>(static_cast<double>(text.size()) * share);
    while (keep > 0 && (static_cast<unsigned char>(text[keep]) & 0xC0) == 0x80) --keep;
    return text.substr(0, keep);
}

}  // namespace

CrashReportService::CrashReportService(std::shared_ptr<EventSender> sender, const SenderConfiguration& configuration)
    : sender_(std::move(sender)) {
    // The parameter has been moved from by now, so the member must be used here. It must not be
    // null.
    sender_->configure(configuration);
}

std::string CrashReportService::trimLogString(const std::string& text) {
    const auto marker = text.find(kMarker);
    if (marker == std::string::npos) return text;
    const std::string head = text.substr(0, marker);
    std::vector<std::string> kept;
    // The walk begins at the marker, whose own line goes through the same test. Lines before the
    // marker are never tested, so stack frames that name a system library stay.
    for (std::size_t start = marker;;) {
        const auto end = text.find('\n', start);
        const std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // On the last line `end` is npos and this wraps to 0; the loop breaks below before `start`
        // is used again.
        start = end + 1;
        const bool system = line.find("com.apple") != std::string::npos ||
                            line.find("/System/Library/") != std::string::npos ||
                            line.find("/usr/lib/") != std::string::npos;
        if (!system) kept.push_back(line);
        if (end == std::string::npos) break;
    }
    std::string out = head + "\n";
    for (std::size_t i = 0; i < kept.size(); ++i) {
        if (i > 0) out += "\n";
        out += kept[i];
    }
    return out;
}

std::string CrashReportService::packLog(const std::string& text) {
    z_stream* stream = threadDeflater(MAX_WBITS + 16);
    if (!stream) return {};
    // The compressed bytes only pass through on their way to Base64: the
    // thread keeps the buffer for the next report.
    thread_local std::vector<Bytef> compressed;
    // deflateBound covers the worst case for this input size, so a single Z_FINISH call can
    // complete the stream. The buffer only grows, so it may be larger than the bound.
    const std::size_t bound = deflateBound(stream, static_cast<uLong>(text.size())) + 32;
    if (compressed.size() < bound) compressed.resize(bound);
    stream->next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    stream->avail_in = static_cast<uInt>(text.size());
    stream->next_out = compressed.data();
    stream->avail_out = static_cast<uInt>(compressed.size());
    // Anything but Z_STREAM_END means the gzip is incomplete, and an empty string is returned
    // instead of a cut-off stream. total_out counts from zero because threadDeflater has reset the
    // stream.
    if (deflate(stream, Z_FINISH) != Z_STREAM_END) return {};
    return base64(compressed.data(), stream->total_out);
}

UploadVerdict CrashReportService::uploadCrashReport(const std::string& path) {
    std::error_code error;
    // Nothing to send counts as Done, so a report that has vanished since the listing does not
    // stop the batch.
    if (!std::filesystem::exists(path, error) || std::filesystem::is_directory(path, error)) return UploadVerdict::Done;
    const auto bytes = readFile(path);

    SendResult result = SendResult::Refused;
    // A report that cannot be read, or is not UTF-8 text, is still told of,
    // with nothing to encode.
    const std::optional<int> length = bytes ? utf16Length(*bytes) : std::nullopt;
    if (!length) {
        result = sender_->send(kPage, kEventId, std::string("-"), std::nullopt, std::nullopt);
    } else {
        // The limit counts UTF-16 units, not bytes: 50,000 three-byte characters take 150,000
        // bytes but only 50,000 units, and stay untrimmed.
        std::string text = *length > kTrimThreshold ? trimLogString(*bytes) : *bytes;
        result = sender_->send(kPage, kEventId, packLog(text), std::nullopt, std::nullopt);
        if (result == SendResult::Unpackable) {
            // Still too long: the binary images go, then the end of the
            // text, until it packs.
            const auto marker = text.find(kMarker);
            if (marker != std::string::npos) text.resize(marker);
            // Each round that is still too long cuts a quarter off, from 100,000 bytes to 75,000
            // to 56,250, so the loop ends with another result or with an empty text. In the second
            // case the result is still Unpackable and the report is given up below.
            while (result == SendResult::Unpackable && !text.empty()) {
                result = sender_->send(kPage, kEventId, packLog(text), std::nullopt, std::nullopt);
                if (result == SendResult::Unpackable) text = cutEnd(text, 0.75);
            }
        }
    }
    zorvel::Logger::info(std::string("upload crash report to vosk ") + (result == SendResult::Accepted ? "1" : "0"));
    if (result == SendResult::Unpackable) {
        zorvel::Logger::warning("crash report " + std::filesystem::path(path).filename().string() +
                                " cannot be packed; marked as sent");
        return UploadVerdict::Done;
    }
    return result == SendResult::Accepted ? UploadVerdict::Done : UploadVerdict::Retry;
}

std::optional<std::int64_t> CrashReportService::modificationTime(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return std::nullopt;
    // 1,700,000,000 s and 123,456,789 ns give 1,700,000,000,123; what is below a millisecond is
    // dropped.
    return static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000 + info.st_mtim.tv_nsec / 1000000;
}

int CrashReportService::submitNewCrashes(const std::string& folder, std::optional<std::int64_t> after,
                                         const std::function<void(std::int64_t)>& uploaded) {
    std::vector<std::pair<std::int64_t, std::string>> reports;
    std::error_code error;
    // A folder that cannot be opened sets `error`, so the loop body never runs and the answer is
    // 0.
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.rfind("Quenrak_", 0) != 0 || name.size() <= 6 || name.compare(name.size() - 6, 6, ".crash") != 0) {
            continue;
        }
        // Milliseconds, as the date of the last one sent is kept.
        const auto modified = modificationTime(it->path().string());
        // The comparison is strict, so the report whose time the caller stored last is not picked
        // again.
        if (!modified || (after && *modified <= *after)) continue;
        reports.emplace_back(*modified, it->path().string());
    }
    // Pairs sort by time and then by path, so reports with equal times still go in a fixed order.
    std::sort(reports.begin(), reports.end());
    int done = 0;
    for (const auto& [modified, report] : reports) {
        // Going on to newer reports would tell `uploaded` a later time, and a caller that passes
        // that time back as `after` would then skip this report for good.
        if (uploadCrashReport(report) == UploadVerdict::Retry) break;
        if (uploaded) uploaded(modified);
        ++done;
    }
    return done;
}

}  // namespace biz::upload
