/*
 * Turns calls on a stored path into calls on the file helpers, the platform's file manager or the
 * MD5 routine. Nothing is opened or cached between calls, so each answer reflects the disk at that
 * moment. The path and the name cut from it change only in a successful move.
 */
#include "ZorvelSDK-Depends/common/file/file.h"

#include <memory>

#include "ZorvelSDK-Depends/common/util/file_utils.h"
#include "ZorvelSDK-Depends/common/util_entrance/global_native_imp_holder.h"
#include "ZorvelSDK-Depends/md5/md5.h"

namespace zorvel {

namespace {

// Returns an owning copy, so the manager outlives the caller's use of it; null when there is no
// holder or no manager is set, which callers must check.
std::shared_ptr<zorvel_gen::PlatformFileManager> fileManager() {
    const auto holder = GlobalNativeImpHolder::sharedInstance();
    return holder ? holder->file_manager : nullptr;
}

}  // namespace

File::File(const std::string& path) : full_path_(path), file_name_(FileUtils::fileNameFromfilePath(path)) {}

std::string File::readChunk(int64_t chunk_index, int64_t* count) {
    std::string bytes;
    const int64_t n = FileUtils::readChunkFromFile(full_path_, chunk_index, bytes, kChunkSize);
    if (count != nullptr) *count = n;
    return bytes;
}

char* File::read(int64_t* length) {
    char* bytes = nullptr;
    // `bytes` starts null, so the caller gets null if the helper allocates nothing.
    const int64_t n = FileUtils::readFile(full_path_, &bytes);
    if (length != nullptr) *length = n;
    return bytes;
}

int File::write(const void* bytes, int64_t length) { return FileUtils::writeFile(bytes, length, full_path_); }

int File::move(const std::string& new_path) {
    const auto manager = fileManager();
    // A missing manager counts as a failed move. Both members are updated only past this point, so
    // they keep describing the same file.
    if (!manager || !manager->MoveTheFile(full_path_, new_path)) return -1;
    full_path_ = new_path;
    file_name_ = FileUtils::fileNameFromfilePath(new_path);
    return 0;
}

int64_t File::fileSize() {
    const auto manager = fileManager();
    // 0 can also mean that no manager is set, not just an empty file.
    return manager ? manager->GetFileSize(full_path_) : 0;
}

int64_t File::createTime() {
    const auto manager = fileManager();
    return manager ? manager->GetFileCreateTime(full_path_) : 0;
}

int64_t File::modifyTime() {
    const auto manager = fileManager();
    return manager ? manager->GetFileModifyTime(full_path_) : 0;
}

bool File::exist() {
    const auto manager = fileManager();
    // Without a manager, false says nothing about the disk.
    return manager && manager->IsFileExist(full_path_);
}

std::string File::fileName() const { return file_name_; }

std::string File::fullPath() const { return full_path_; }

std::string File::md5() {
    // 32 digits plus a terminating null, which the returned string leaves out.
    char text[33];
    if (getFileMD5(full_path_.c_str(), text) != 0) return std::string();
    return std::string(text, 32);
}

}  // namespace zorvel
