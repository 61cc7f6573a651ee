#include "ZorvelSDK-Depends/common/util/file_utils.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <locale>
#include <new>
#include <sstream>

#include "ZorvelSDK-Depends/common/util/file_descriptor.h"
#include "ZorvelSDK-Depends/common/util/string_utils.h"
#include "ZorvelSDK-Depends/common/util/uuid.h"
#include "ZorvelSDK-Depends/common/util_entrance/global_native_imp_holder.h"

namespace zorvel {

const std::string FileUtils::PATH_SEPERATOR = "/";

namespace {

constexpr char kSeparator = '/';

// Opens a regular file for reading and tells its size; -1 when it cannot be
// read or is not a regular file.
int openForReading(const std::string& path, int64_t* size) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    *size = static_cast<int64_t>(st.st_size);
    return fd;
}

// Reads up to `count` bytes at `offset`; the number read, or -1 on error.
int64_t readAt(int fd, char* out, int64_t count, int64_t offset) {
    int64_t got = 0;
    while (got < count) {
        const ssize_t n = ::pread(fd, out + got, static_cast<size_t>(count - got), offset + got);
        if (n > 0) {
            got += n;
        } else if (n == 0) {
            break;  // the file shrank meanwhile
        } else if (errno != EINTR) {
            return -1;
        }
    }
    return got;
}

bool writeAll(int fd, const char* bytes, int64_t length) {
    int64_t done = 0;
    while (done < length) {
        const ssize_t n = ::write(fd, bytes + done, static_cast<size_t>(length - done));
        if (n > 0) {
            done += n;
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            return false;
        }
    }
    return true;
}

// Makes `path` a folder only this user can enter, or checks that an existing
// one is: a real folder (not a link to one), owned by this user, with no
// rights for group or others (tightened: the caller owns it). A sticky
// folder is one that users share, such as /tmp: never private, and never
// ours to change.
bool ensurePrivateDir(const std::string& path) {
    if (::mkdir(path.c_str(), 0700) == 0) {
        ::chmod(path.c_str(), 0700);  // whatever the umask left
    } else if (errno != EEXIST) {
        return false;
    }
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return false;
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & S_ISVTX) != 0) return false;
    if ((st.st_mode & 077) != 0 && ::chmod(path.c_str(), 0700) != 0) return false;
    return true;
}

constexpr size_t kMaxComponentBytes = 255;  // NAME_MAX of the usual file systems
constexpr size_t kMaxKeptExtension = 32;

bool isContinuationByte(unsigned char c) { return (c & 0xC0) == 0x80; }

// The longest prefix of at most `limit` bytes that does not end inside a
// UTF-8 sequence; text with no lead byte to cut before is cut at the limit.
std::string utf8Prefix(const std::string& text, size_t limit) {
    if (text.size() <= limit) return text;
    size_t cut = limit;
    while (cut > 0 && isContinuationByte(static_cast<unsigned char>(text[cut]))) --cut;
    return text.substr(0, cut > 0 ? cut : limit);
}

}  // namespace

void FileUtils::formalizePath(std::string& path, bool add_separator) {
    if (path.empty()) return;
    for (char& c : path) {
        if (c == '\\') c = kSeparator;
    }
    if (add_separator && path.back() != kSeparator) path.push_back(kSeparator);
}

int64_t FileUtils::readChunkFromFile(const std::string& path, int64_t chunk_index, std::string& out,
                                     int64_t chunk_size) {
    out.clear();
    if (chunk_index < 0 || chunk_size <= 0) return 0;
    int64_t length = 0;
    FileDescriptor fd(openForReading(path, &length));
    if (fd.get() < 0) return 0;
    // Compare by division so that neither a huge index nor a huge chunk
    // size can overflow.
    if (length == 0 || chunk_index > (length - 1) / chunk_size) return 0;
    const int64_t offset = chunk_index * chunk_size;
    const int64_t count = length - offset < chunk_size ? length - offset : chunk_size;
    try {
        out.resize(static_cast<size_t>(count));
    } catch (const std::bad_alloc&) {
        return 0;
    }
    const int64_t got = readAt(fd.get(), out.data(), count, offset);
    if (got < 0) {
        out.clear();
        return 0;
    }
    out.resize(static_cast<size_t>(got));
    return got;
}

int64_t FileUtils::readFile(const std::string& path, char** buffer) {
    if (buffer == nullptr) return 0;
    *buffer = nullptr;
    int64_t length = 0;
    FileDescriptor fd(openForReading(path, &length));
    if (fd.get() < 0 || length <= 0) return 0;
    char* bytes = new (std::nothrow) char[static_cast<size_t>(length)];
    if (bytes == nullptr) return 0;
    const int64_t got = readAt(fd.get(), bytes, length, 0);
    if (got <= 0) {
        delete[] bytes;
        return 0;
    }
    *buffer = bytes;
    return got;
}

int FileUtils::writeFile(const void* bytes, int64_t length, const std::string& path) {
    if (length < 0 || (length > 0 && bytes == nullptr)) return -1;
    const std::string name = fileNameFromfilePath(path);
    if (name.empty()) return -1;
    const std::string dir = fileDirFromFilePath(path);

    // A fresh unpredictable name in the target's own folder, so the final
    // rename stays on one file system and is atomic; O_EXCL and O_NOFOLLOW
    // refuse anything planted under that name.
    std::string temp;
    int raw_fd = -1;
    for (int attempt = 0; attempt < 4 && raw_fd < 0; ++attempt) {
        const std::string token = nonce();
        if (token.empty()) return -1;
        temp = dir + "." + token + ".tmp";
        raw_fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (raw_fd < 0 && errno != EEXIST) return -1;
    }
    if (raw_fd < 0) return -1;
    FileDescriptor fd(raw_fd);
    // 0600 whatever the umask left of it.
    if (::fchmod(fd.get(), 0600) != 0) {
        ::unlink(temp.c_str());
        return -1;
    }

    const bool written = writeAll(fd.get(), static_cast<const char*>(bytes), length) && ::fsync(fd.get()) == 0;
    if (!fd.close() || !written || ::rename(temp.c_str(), path.c_str()) != 0) {
        ::unlink(temp.c_str());
        return -1;
    }
    // Make the rename itself durable; the data is already safe, so a folder
    // that cannot be synced does not turn success into failure.
    const int dir_fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir_fd >= 0) {
        ::fsync(dir_fd);
        ::close(dir_fd);
    }
    return 0;
}

std::string FileUtils::fileNameFromfilePath(const std::string& path) {
    const size_t slash = path.rfind(kSeparator);
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string FileUtils::lastPathComponent(const std::string& path) { return fileNameFromfilePath(path); }

std::string FileUtils::fileDirFromFilePath(const std::string& path) {
    const size_t slash = path.rfind(kSeparator);
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string FileUtils::fileExtensionFromFilePath(const std::string& path) {
    const size_t dot = path.rfind('.');
    return dot == std::string::npos ? std::string() : path.substr(dot + 1);
}

std::string FileUtils::pathAppendPathComponent(const std::string& path, const std::string& component) {
    if (path.empty()) return component;
    if (path.back() == kSeparator) return path + component;
    return path + PATH_SEPERATOR + component;
}

std::string FileUtils::mimeTypeFromFileExtension(const std::string& /*extension*/) { return std::string(); }

std::string FileUtils::fileDisplaySize(int64_t size) {
    if (size == 0) return "0.KB";
    if (size < 1024) return "1.KB";
    static constexpr const char* kUnits[] = {"KB", "MB", "GB", "TB", "PB"};
    double value = static_cast<double>(size) / 1024.0;
    size_t unit = 0;
    while (value >= 1024.0) {
        if (++unit == sizeof(kUnits) / sizeof(kUnits[0])) return std::string();
        value /= 1024.0;
    }
    // The classic locale keeps the point a point whatever the user's locale.
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out << value << kUnits[unit];
    return out.str();
}

std::string FileUtils::tmpPath(const std::string& dir_name, const std::string& key) {
    const auto holder = GlobalNativeImpHolder::sharedInstance();
    if (!holder || !holder->file_manager) return std::string();
    std::string base = holder->file_manager->TempDir();
    while (base.size() > 1 && base.back() == kSeparator) base.pop_back();
    if (base.empty()) return std::string();

    // The file manager makes what is missing up to the temporary folder and
    // changes nothing that exists; from the temporary folder down, every
    // folder is private.
    holder->file_manager->MakeDir(base);
    if (!ensurePrivateDir(base)) return std::string();
    std::string dir = base;
    if (!dir_name.empty()) {
        dir += PATH_SEPERATOR + safePathComponent(dir_name);
        if (!ensurePrivateDir(dir)) return std::string();
    }
    return dir + PATH_SEPERATOR + StringUtils::md5(key);
}

std::string FileUtils::safePathComponent(const std::string& name) {
    std::string out;
    out.reserve(name.size());
    for (char ch : name) {
        const auto c = static_cast<unsigned char>(ch);
        out.push_back(c < 0x20 || c == 0x7F || ch == '/' || ch == '\\' ? '_' : ch);
    }
    if (out.empty()) return "_";
    if (out[0] == '.') out[0] = '_';
    if (out.size() <= kMaxComponentBytes) return out;

    // The stem is not empty (the dot is not the first byte) and keeps the
    // first byte, which is no ".".
    const size_t dot = out.rfind('.');
    std::string extension;
    if (dot != std::string::npos && dot > 0 && out.size() - dot <= kMaxKeptExtension) extension = out.substr(dot);
    return utf8Prefix(out.substr(0, out.size() - extension.size()), kMaxComponentBytes - extension.size()) +
           extension;
}

int FileUtils::removeFile(const std::string& /*path*/) { return -1; }

}  // namespace zorvel
