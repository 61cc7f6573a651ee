/*
 * Builds the two text lines of an event and frames them as one binary package. traceLine and
 * sessionHeader join their fields with "||"; packEvent puts both texts, each behind its length,
 * into one payload, compresses it on the calling thread's zlib stream and writes a head and a CRC
 * in front. Input outside its limits gives no package; nothing is cut to fit. The session start
 * and the CRC table are set once per process and then only read, while the time zone and the zlib
 * stream belong to the thread.
 */
#include "Biz/CrashReporter/Upload/event_package.h"

#include <zlib.h>

#include "Biz/CrashReporter/Upload/deflater.h"

#include <QDateTime>
#include <QTimeZone>
#include <algorithm>
#include <array>
#include <chrono>
#include <mutex>

namespace biz::upload {

namespace {

// High byte first: 0x1234 is written 12 34. Bits above the lowest 16 are dropped.
void putU16(std::vector<uint8_t>& out, uint32_t value) {
    out.push_back(static_cast<uint8_t>(value >> 8));
    out.push_back(static_cast<uint8_t>(value));
}

void putU32(std::vector<uint8_t>& out, uint32_t value) {
    putU16(out, value >> 16);
    putU16(out, value & 0xFFFF);
}

// Named strings, so that the references in traceLine can bind to them or to the caller's arguments
// without copying a long argument.
const std::string kNone = "-";
const std::string kDefaultPage = "RQ";

}  // namespace

std::string fixField(const std::string& value) { return value.empty() ? "-" : value; }

std::string traceLine(const std::optional<std::string>& page, int32_t eventId, const std::optional<std::string>& arg1,
                      const std::optional<std::string>& arg2, const std::optional<std::string>& arg3,
                      const Properties& properties, int64_t nowMillis) {
    // The service reads its times in the zone of that name; where the name
    // does not resolve, local time.
    thread_local const QTimeZone zone(QByteArrayLiteral("GMT +8"));
    const QDateTime when = zone.isValid() ? QDateTime::fromMSecsSinceEpoch(nowMillis, zone)
                                          : QDateTime::fromMSecsSinceEpoch(nowMillis);
    std::string date = when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString();
    std::string pairs;
    for (const auto& [key, value] : properties) {
        // A pair without a name is dropped, so the comma depends on what has been written and not
        // on the position: ("", x), (a, 1), (b, 2) gives "a=1,b=2".
        if (key.empty()) continue;
        if (!pairs.empty()) pairs += ",";
        pairs += key + "=" + value;
    }
    const std::string& pageName = page ? *page : kDefaultPage;
    const std::string& first = arg1 && !arg1->empty() ? *arg1 : kNone;
    const std::string& second = arg2 && !arg2->empty() ? *arg2 : kNone;
    const std::string& third = arg3 && !arg3->empty() ? *arg3 : kNone;
    const std::string millis = std::to_string(nowMillis);
    const std::string event = std::to_string(eventId);
    if (date.empty()) date = "-";
    if (pairs.empty()) pairs = "-";
    std::string line;
    // The 14 is for seven separators of two characters each.
    line.reserve(date.size() + millis.size() + pageName.size() + event.size() + first.size() + second.size() +
                 third.size() + pairs.size() + 14);
    for (const std::string* field : std::initializer_list<const std::string*>{&date, &millis, &pageName, &event, &first, &second, &third}) {
        line += *field;
        line += "||";
    }
    // The last field has no separator after it. Event 61006 with no page, a first argument "QQ=="
    // and nothing else ends in "||RQ||61006||QQ==||-||-||-".
    line += pairs;
    return line;
}

int64_t sessionStartMillis() {
    static std::once_flag once;
    static int64_t start = 0;
    // Concurrent first callers wait here for a single reading of the clock, so all of them get the
    // same start.
    std::call_once(once, [] {
        start = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
                    .count();
    });
    return start;
}

std::string sessionHeader(const DeviceSnapshot& device, const SenderConfiguration& configuration) {
    // Fields are told apart by position alone, so an entry in the wrong place shifts the meaning
    // of others. The count check below catches an added or lost entry, but not a swap. Of the
    // values taken from the two arguments, only a configured appVersion skips fixField.
    const std::string fields[] = {
        "5.0.1",
        fixField(device.imei),
        fixField(device.imsi),
        fixField(device.brand),
        fixField(device.cpu),
        fixField(device.deviceId),
        fixField(device.deviceModel),
        fixField(device.resolution),
        fixField(device.carrier),
        fixField(device.access),
        fixField(device.accessSubType),
        fixField(configuration.channel),
        fixField(configuration.appkey),
        configuration.appVersion ? *configuration.appVersion : fixField(device.appVersion),
        "-",
        fixField(configuration.usernick),
        "-",
        fixField(device.country),
        fixField(device.language),
        fixField(device.osName),
        fixField(device.osVersion),
        "iOS",
        "Rest1.0.0",
        std::to_string(sessionStartMillis()),
        fixField(device.deviceIdentifier),
        "-",
        "-",
        "-",
        "-",
    };
    static_assert(std::size(fields) == 29);
    std::string header;
    for (const auto& field : fields) header += field + "||";
    return header;
}

uint16_t crc16(const uint8_t* data, std::size_t size) {
    // Built on the first call and shared by later ones. Entry i is the CRC of the single byte i,
    // and 0xA001 is 0x8005 with its bits reversed. For i = 1 the eight steps run from 0x0001 over
    // 0xA001 and 0xF001 to 0xC0C1.
    static const auto table = [] {
        std::array<uint16_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint16_t c = static_cast<uint16_t>(i);
            for (int k = 0; k < 8; ++k) c = (c & 1) ? static_cast<uint16_t>((c >> 1) ^ 0xA001) : static_cast<uint16_t>(c >> 1);
            t[i] = c;
        }
        return t;
    }();
    uint16_t crc = 0;
    for (std::size_t i = 0; i < size; ++i) crc = static_cast<uint16_t>((crc >> 8) ^ table[(crc ^ data[i]) & 0xFF]);
    return crc;
}

std::optional<std::vector<uint8_t>> packEvent(const std::string& header, const std::string& trace,
                                              const std::vector<uint8_t>& dictionary) {
    if (dictionary.size() != kDictionarySize) return std::nullopt;
    // Both lengths travel as signed 16-bit numbers: the header 1 to 32,767
    // bytes, the trace with its own 2-byte length at most 32,767.
    const std::size_t headerLength = header.size();
    const std::size_t traceBlock = trace.size() + 2;
    if (headerLength < 1 || headerLength > 32767 || traceBlock > 32767) return std::nullopt;

    std::vector<uint8_t> payload;
    payload.reserve(headerLength + traceBlock + 2);
    // Each text follows its own length: header "ab" and trace "c" give 00 02 61 62 00 01 63.
    putU16(payload, static_cast<uint32_t>(headerLength));
    payload.insert(payload.end(), header.begin(), header.end());
    putU16(payload, static_cast<uint32_t>(trace.size()));
    payload.insert(payload.end(), trace.begin(), trace.end());

    // The package is written in place: the CRC (4 bytes) over the body,
    // whose 22-byte head precedes the compressed payload.
    constexpr std::size_t kBodyHead = 22;
    constexpr std::size_t kAt = 4 + kBodyHead;
    std::vector<uint8_t> package(kAt + kMaxCompressed);
    z_stream* stream = threadDeflater(MAX_WBITS);
    // The reset in threadDeflater also drops the dictionary, so it must be set again for each
    // package, before the first deflate call. Unpacking needs the same 1,024 bytes.
    if (!stream || deflateSetDictionary(stream, dictionary.data(), static_cast<uInt>(dictionary.size())) != Z_OK) {
        return std::nullopt;
    }
    stream->next_in = payload.data();
    stream->avail_in = static_cast<uInt>(payload.size());
    stream->next_out = package.data() + kAt;
    // This limit is the size check: a stream that needs more than 30,720 bytes runs out of room,
    // and deflate then does not answer Z_STREAM_END.
    stream->avail_out = static_cast<uInt>(kMaxCompressed);
    // Only a stream that fits whole is a package.
    if (deflate(stream, Z_FINISH) != Z_STREAM_END || stream->total_out == 0) return std::nullopt;
    const std::size_t compressed = stream->total_out;
    package.resize(kAt + compressed);

    // The head adds up to kAt: 4 bytes for the CRC, 4 zero bytes, two lengths of 2 bytes, then 2
    // and 12 zero bytes, 26 in all. A field added here needs the same change in kBodyHead, or the
    // copy below overwrites compressed data.
    std::vector<uint8_t> head;
    head.reserve(kAt);
    putU32(head, 0);  // the CRC's place
    putU32(head, 0);
    putU16(head, static_cast<uint32_t>(compressed));
    putU16(head, static_cast<uint32_t>(payload.size()));
    putU16(head, 0);
    head.insert(head.end(), 12, 0);
    std::copy(head.begin(), head.end(), package.begin());
    // Computed once the head and the compressed data are both in place, and from byte 4 on, so
    // that the CRC's own place is left out. The 16-bit value fills the low half of the 4-byte
    // field: 0xC0C1 is written 00 00 C0 C1.
    const uint16_t crc = crc16(package.data() + 4, package.size() - 4);
    package[0] = 0;
    package[1] = 0;
    package[2] = static_cast<uint8_t>(crc >> 8);
    package[3] = static_cast<uint8_t>(crc);
    return package;
}

}  // namespace biz::upload
