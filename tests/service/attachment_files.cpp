#include "tests/service/attachment_files.h"

#include <utility>

namespace quenrak::testservice {

void AttachmentFiles::put(const std::string& account, const std::string& mailId, const std::string& fileId,
                          std::string bytes) {
    files_[{account, mailId, fileId}] = File{std::move(bytes), std::nullopt};
}

void AttachmentFiles::putGenerated(const std::string& account, const std::string& mailId, const std::string& fileId,
                                   uint64_t size) {
    files_[{account, mailId, fileId}] = File{std::string(), size};
}

std::optional<AttachmentFiles::File> AttachmentFiles::find(const std::string& account, const std::string& mailId,
                                                           const std::string& fileId) const {
    if (auto it = files_.find({account, mailId, fileId}); it != files_.end()) return it->second;
    if (!mailId.empty()) return std::nullopt;
    for (const auto& [key, file] : files_) {
        if (std::get<0>(key) == account && std::get<2>(key) == fileId) return file;
    }
    return std::nullopt;
}

}  // namespace quenrak::testservice
