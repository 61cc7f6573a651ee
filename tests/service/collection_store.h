// The analytics collection service ("collection" base, "rest/ur"): what it
// expects of an upload (the query keys and the dictionary the packages are
// inflated with) and the events it has read, each as the 29 header fields
// and the 8 trace fields.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quenrak::testservice {

struct CollectionEvent {
    std::vector<std::string> header;  // 29 fields
    std::vector<std::string> trace;   // 8 fields
};

struct CollectionStore {
    // The query the client must send; the dictionary as 1,024 bytes.
    std::string ak = "87654321";
    std::string s = "0123456789abcdef0123456789abcdef";
    std::string d = "ab+/cdEFGHIJKLMNOPQRST==";  // 24 Base64 characters
    std::string sv = "3.2.1";
    std::string t = "1234567890";
    std::string dictionary;
    std::vector<CollectionEvent> events;
};

// Reads a package: CRC-16 of all after the first four bytes, the zero
// fields, the lengths, the zlib stream inflated with `dictionary`, and the
// header and trace. The reason it is refused otherwise.
struct CollectionDecode {
    std::optional<CollectionEvent> event;
    std::string error;
};
CollectionDecode decodeCollectionPackage(const std::string& package, const std::string& dictionary);

uint16_t collectionCrc16(const unsigned char* data, size_t size);

}  // namespace quenrak::testservice
