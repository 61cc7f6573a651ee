#include "Biz/CrashReporter/Upload/event_package.h"

#include <zlib.h>

#include <QDateTime>
#include <QTimeZone>
#include <array>
#include <chrono>
#include <mutex>

namespace biz::upload {

namespace {

void putU16(std::vector<uint8_t>& out, uint32_t value) {
    out.push_back(static_cast<uint8_t>(value >> 8));
    out.push_back(static_cast<uint8_t>(value));
}

void putU32(std::vector<uint8_t>& out, uint32_t value) {
    putU16(out, value >> 16);
    putU16(out, value & 0xFFFF);
}

std::string argument(const std::optional<std::string>& value) { return value && !value->empty() ? *value : "-"; }

// One-shot zlib stream with the preset dictionary set before the data; no
// output unless the whole stream fits.
std::optional<std::vector<uint8_t>> deflateWithDictionary(const std::vector<uint8_t>& input,
                                                          const std::vector<uint8_t>& dictionary) {
    z_stream stream{};
    if (deflateInit(&stream, Z_DEFAULT_COMPRESSION) != Z_OK) return std::nullopt;
    std::optional<std::vector<uint8_t>> result;
    if (deflateSetDictionary(&stream, dictionary.data(), static_cast<uInt>(dictionary.size())) == Z_OK) {
        std::vector<uint8_t> out(kMaxCompressed);
        stream.next_in = const_cast<Bytef*>(input.data());
        stream.avail_in = static_cast<uInt>(input.size());
        stream.next_out = out.data();
        stream.avail_out = static_cast<uInt>(out.size());
        if (deflate(&stream, Z_FINISH) == Z_STREAM_END && stream.total_out > 0) {
            out.resize(stream.total_out);
            result = std::move(out);
        }
    }
    deflateEnd(&stream);
    return result;
}

}  // namespace

std::string fixField(const std::string& value) { return value.empty() ? "-" : value; }

std::string traceLine(const std::optional<std::string>& page, int32_t eventId, const std::optional<std::string>& arg1,
                      const std::optional<std::string>& arg2, const std::optional<std::string>& arg3,
                      const Properties& properties, int64_t nowMillis) {
    // The service reads its times in the zone of that name; where the name
    // does not resolve, local time.
    const QTimeZone zone(QByteArrayLiteral("GMT +8"));
    const QDateTime when = zone.isValid() ? QDateTime::fromMSecsSinceEpoch(nowMillis, zone)
                                          : QDateTime::fromMSecsSinceEpoch(nowMillis);
    std::string date = when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString();
    std::string pairs;
    for (const auto& [key, value] : properties) {
        if (key.empty()) continue;
        if (!pairs.empty()) pairs += ",";
        pairs += key + "=" + value;
    }
    return fixField(date) + "||" + std::to_string(nowMillis) + "||" + page.value_or("RQ") + "||" +
           std::to_string(eventId) + "||" + argument(arg1) + "||" + argument(arg2) + "||" + argument(arg3) + "||" +
           fixField(pairs);
}

int64_t sessionStartMillis() {
    static std::once_flag once;
    static int64_t start = 0;
    std::call_once(once, [] {
        start = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
                    .count();
    });
    return start;
}

std::string sessionHeader(const DeviceSnapshot& device, const SenderConfiguration& configuration) {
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
    putU16(payload, static_cast<uint32_t>(headerLength));
    payload.insert(payload.end(), header.begin(), header.end());
    putU16(payload, static_cast<uint32_t>(trace.size()));
    payload.insert(payload.end(), trace.begin(), trace.end());

    const auto compressed = deflateWithDictionary(payload, dictionary);
    if (!compressed) return std::nullopt;

    std::vector<uint8_t> body;
    body.reserve(22 + compressed->size());
    putU32(body, 0);
    putU16(body, static_cast<uint32_t>(compressed->size()));
    putU16(body, static_cast<uint32_t>(payload.size()));
    putU16(body, 0);
    body.insert(body.end(), 12, 0);
    body.insert(body.end(), compressed->begin(), compressed->end());

    std::vector<uint8_t> package;
    package.reserve(4 + body.size());
    putU32(package, crc16(body.data(), body.size()));
    package.insert(package.end(), body.begin(), body.end());
    return package;
}

}  // namespace biz::upload
