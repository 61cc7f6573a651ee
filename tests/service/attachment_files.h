// Attachment files the content service serves by mail and file id
// ("v1/attachment" with "mailId" and "fileId"): stored bytes, or a body of a
// chosen size generated while it is sent (the pattern of reply.h), so that
// a test can download 100 MB without the service holding it.
//
// Not thread-safe on its own: it lives in the service state and is used
// under the state's lock.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <tuple>

namespace quenrak::testservice {

class AttachmentFiles final {
public:
    struct File {
        // Stored bytes, unless `generatedSize` is set.
        std::string bytes;
        std::optional<uint64_t> generatedSize;
    };

    void put(const std::string& account, const std::string& mailId, const std::string& fileId, std::string bytes);
    void putGenerated(const std::string& account, const std::string& mailId, const std::string& fileId,
                      uint64_t size);
    // The file of the ids; an empty mail id matches a file of any mail.
    std::optional<File> find(const std::string& account, const std::string& mailId, const std::string& fileId) const;

private:
    std::map<std::tuple<std::string, std::string, std::string>, File> files_;
};

}  // namespace quenrak::testservice
