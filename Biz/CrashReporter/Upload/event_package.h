// The binary package in which one event travels to the collection service:
// a session header (who sends: device, application, configuration) and a
// trace line (the event), both "||"-separated text, compressed with zlib
// against the service's preset dictionary and framed with lengths and a
// CRC-16. Builders keep no state except the session start, fixed the first
// time a header is built in the process; they may run on any thread.
// Free functions in place of the package's utility classes: `packEvent`
// frames, compresses and checks in one pass, and `traceLine` stamps the
// milliseconds itself, so the intermediate steps have no callers of their
// own.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace biz::upload {

// Facts about the machine that fill the device fields of the header; an
// unset or empty one is written "-".
struct DeviceSnapshot {
    std::string osName;
    std::string brand;
    std::string osVersion;
    std::string imei;
    std::string imsi;
    std::string deviceIdentifier;  // of the device-identifier framework
    std::string deviceId;
    std::string resolution;
    std::string appVersion;
    std::string deviceModel;
    std::string access;
    std::string accessSubType;
    std::string carrier;
    std::string cpu;
    std::string country;
    std::string language;
};

// What a client configured the sender with.
struct SenderConfiguration {
    std::string appkey;
    std::string channel;
    std::string usernick;
    // Used as it is when set, even empty; else the device's.
    std::optional<std::string> appVersion;
};

using Properties = std::vector<std::pair<std::string, std::string>>;

// The text as it goes into a field that must not be empty.
std::string fixField(const std::string& value);

// The eight fields of an event, at `nowMillis` (milliseconds since 1970).
// A missing page is written "RQ", an empty one stays empty; missing or
// empty arguments, and properties without a named pair, are "-".
std::string traceLine(const std::optional<std::string>& page, int32_t eventId, const std::optional<std::string>& arg1,
                      const std::optional<std::string>& arg2, const std::optional<std::string>& arg3,
                      const Properties& properties, int64_t nowMillis);

// The 29 fields of the session header, each followed by "||".
std::string sessionHeader(const DeviceSnapshot& device, const SenderConfiguration& configuration);

// Milliseconds since 1970 when the first header of this process was built.
int64_t sessionStartMillis();

// CRC-16 with the reflected polynomial 0x8005, initial value 0 and no final
// inversion; 0 for no bytes.
uint16_t crc16(const uint8_t* data, std::size_t size);

// The package of a header and a trace line, or nothing when the header is
// empty or over 32,767 bytes, the trace is 32,766 bytes or more, the
// dictionary is not the service's 1,024 bytes, or the compressed payload
// would exceed 30,720 bytes.
std::optional<std::vector<uint8_t>> packEvent(const std::string& header, const std::string& trace,
                                              const std::vector<uint8_t>& dictionary);

constexpr std::size_t kDictionarySize = 1024;
constexpr std::size_t kMaxCompressed = 30720;

}  // namespace biz::upload
