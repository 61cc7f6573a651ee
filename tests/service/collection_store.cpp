/*
 * Checks and unpacks an analytics package into its header and trace fields. Decoding runs from the
 * outside in: checksum, fixed 26-byte head, zlib stream, then the two length-prefixed texts. Each
 * step relies on the bounds proved by the one before, so the order of the checks matters. The
 * first failure ends the decoding with a short reason and no event.
 */
#include "tests/service/collection_store.h"

#include <zlib.h>

namespace quenrak::testservice {

namespace {

// Does no bounds check, so callers make sure that at + size fits. The bytes 01 2C read as 300.
uint32_t bigEndian(const std::string& bytes, size_t at, int size) {
    uint32_t value = 0;
    for (int i = 0; i < size; ++i) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

// Empty fields are kept: "a||||b" gives "a", "" and "b", and an empty text gives one empty field.
std::vector<std::string> fields(const std::string& text) {
    std::vector<std::string> out;
    size_t start = 0;
    for (size_t at; (at = text.find("||", start)) != std::string::npos; start = at + 2) {
        out.push_back(text.substr(start, at - start));
    }
    out.push_back(text.substr(start));
    return out;
}

}  // namespace

// The bit-reflected CRC-16 with polynomial 0xA001 and a start value of 0. The single byte 0x01
// gives 0xC0C1.
uint16_t collectionCrc16(const unsigned char* data, size_t size) {
    uint16_t crc = 0;
    for (size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : crc >> 1;
    }
    return crc;
}

CollectionDecode decodeCollectionPackage(const std::string& package, const std::string& dictionary) {
    if (package.size() < 26) return {std::nullopt, "package too short"};
    const auto* bytes = reinterpret_cast<const unsigned char*>(package.data());
    // The checksum has 16 bits but is stored in four bytes, so the upper two must be zero for the
    // comparison to hold.
    if (bigEndian(package, 0, 4) != collectionCrc16(bytes + 4, package.size() - 4)) return {std::nullopt, "bad CRC"};
    if (bigEndian(package, 4, 4) != 0 || bigEndian(package, 12, 2) != 0) return {std::nullopt, "non-zero fields"};
    for (size_t i = 14; i < 26; ++i) {
        if (bytes[i] != 0) return {std::nullopt, "non-zero padding"};
    }
    // Both lengths are 16-bit, which limits the buffer allocated below to 65536 bytes.
    const uint32_t compressed = bigEndian(package, 8, 2);
    const uint32_t plain = bigEndian(package, 10, 2);
    if (package.size() != 26 + compressed) return {std::nullopt, "compressed length mismatch"};

    // The spare byte exposes a stream that holds more than it declares: it either ends with one
    // byte too many or does not reach its end, and both are refused below.
    std::string payload(plain + 1, '\0');
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) return {std::nullopt, "inflate failed"};
    stream.next_in = const_cast<Bytef*>(bytes + 26);
    stream.avail_in = compressed;
    stream.next_out = reinterpret_cast<Bytef*>(payload.data());
    stream.avail_out = static_cast<uInt>(payload.size());
    int result = inflate(&stream, Z_FINISH);
    // zlib asks for the dictionary only if the stream was made with one, and setting it fails when
    // its checksum differs from the one in the stream.
    if (result == Z_NEED_DICT) {
        if (inflateSetDictionary(&stream, reinterpret_cast<const Bytef*>(dictionary.data()),
                                 static_cast<uInt>(dictionary.size())) != Z_OK) {
            inflateEnd(&stream);
            return {std::nullopt, "wrong dictionary"};
        }
        result = inflate(&stream, Z_FINISH);
    }
    const uLong produced = stream.total_out;
    inflateEnd(&stream);
    if (result != Z_STREAM_END) return {std::nullopt, "bad zlib stream"};
    if (produced != plain) return {std::nullopt, "uncompressed length mismatch"};
    payload.resize(produced);

    if (payload.size() < 4) return {std::nullopt, "payload too short"};
    const uint32_t headerLength = bigEndian(payload, 0, 2);
    // Proves that the two bytes of the trace length lie inside the payload before they are read.
    if (2 + headerLength + 2 > payload.size()) return {std::nullopt, "header length"};
    const uint32_t traceLength = bigEndian(payload, 2 + headerLength, 2);
    if (4 + headerLength + traceLength != payload.size()) return {std::nullopt, "trace length"};
    const std::string header = payload.substr(2, headerLength);
    const std::string trace = payload.substr(4 + headerLength);
    // The header ends with a separator, which is cut off before splitting; left in place, it would
    // add an empty thirtieth field to a header of 29.
    if (header.size() < 2 || header.compare(header.size() - 2, 2, "||") != 0) return {std::nullopt, "header end"};
    CollectionEvent event{fields(header.substr(0, header.size() - 2)), fields(trace)};
    if (event.header.size() != 29) return {std::nullopt, "header fields"};
    if (event.trace.size() != 8) return {std::nullopt, "trace fields"};
    return {std::move(event), {}};
}

}  // namespace quenrak::testservice
