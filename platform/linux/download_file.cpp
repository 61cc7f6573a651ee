#include "platform/linux/download_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace zorvel::platform {

namespace {

// Written data of a download that replaces a file is handed to the disk in
// steps of this size while it runs, so that the flush before the rename
// waits only for the last step rather than for the whole file.
constexpr uint64_t kWritebackStep = 8u << 20;

std::string errnoText(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

bool writeAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t wrote = ::write(fd, data, size);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) return false;
        data += wrote;
        size -= static_cast<size_t>(wrote);
    }
    return true;
}

// Copies all of `from` (from its start) to the end of `to`.
bool appendFile(int from, int to) {
    off_t in = 0;
    off_t out = ::lseek(to, 0, SEEK_END);
    if (out < 0) return false;
    struct stat info {};
    if (::fstat(from, &info) != 0) return false;
    off_t left = info.st_size;
    while (left > 0) {
        const ssize_t copied = ::copy_file_range(from, &in, to, &out, static_cast<size_t>(left), 0);
        if (copied < 0 && errno == EINTR) continue;
        if (copied > 0) {
            left -= copied;
            continue;
        }
        if (copied == 0) return false;
        if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP) return false;
        // No in-kernel copy between these files: copy through a buffer.
        std::vector<char> buffer(1 << 20);
        while (left > 0) {
            const ssize_t got = ::pread(from, buffer.data(), buffer.size(), in);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) return false;
            if (::pwrite(to, buffer.data(), static_cast<size_t>(got), out) != got) return false;
            in += got;
            out += got;
            left -= got;
        }
    }
    return true;
}

// The temporary file is named from a short hash of the output's name, not
// from the name itself: a name near the file system's limit (255 bytes)
// would leave no room for a suffix.
std::string tempNameOf(const std::string& name) {
    uint64_t hash = 0xcbf29ce484222325ULL;
    for (unsigned char c : name) {
        hash ^= c;
        hash *= 0x100000001b3ULL;
    }
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
    return std::string(".") + hex + ".part-XXXXXX";
}

bool fileAt(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

}  // namespace

std::unique_ptr<DownloadFile> DownloadFile::create(const std::string& outputPath, bool append, int64_t appendStart,
                                                   std::string& error) {
    if (outputPath.empty() || outputPath.back() == '/') {
        error = "the output path names no file";
        return nullptr;
    }
    const size_t slash = outputPath.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : outputPath.substr(0, slash == 0 ? 1 : slash);
    const std::string name = slash == std::string::npos ? outputPath : outputPath.substr(slash + 1);
    const std::string temp = folder + (folder.back() == '/' ? "" : "/") + tempNameOf(name);
    std::unique_ptr<DownloadFile> file(new DownloadFile(outputPath, temp, append, appendStart, fileAt(outputPath)));
    // A range that likely continues the output needs the temporary file only
    // when its reply does not; any other download makes it now, so that an
    // output nobody can write to fails before anything is sent.
    struct stat info {};
    const bool continuable =
        append && appendStart > 0 && ::stat(outputPath.c_str(), &info) == 0 && info.st_size == appendStart;
    if (!continuable && !file->makeTemp()) {
        error = file->error_;
        return nullptr;
    }
    return file;
}

DownloadFile::DownloadFile(std::string outputPath, std::string tempTemplate, bool append, int64_t appendStart,
                           bool replaces)
    : output_path_(std::move(outputPath)),
      temp_template_(std::move(tempTemplate)),
      append_(append),
      append_start_(appendStart),
      replaces_(replaces) {}

DownloadFile::~DownloadFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!temp_path_.empty() && !renamed_) ::unlink(temp_path_.c_str());
    if (output_fd_ >= 0) {
        // Should the cut fail, the output is longer only by bytes of the
        // file at their place, after which a resume continues.
        if (!committed_) (void)!::ftruncate(output_fd_, static_cast<off_t>(append_start_));
        ::close(output_fd_);
    }
}

bool DownloadFile::makeTemp() {
    if (fd_ >= 0) return true;
    std::string path = temp_template_;
    const int fd = ::mkostemp(path.data(), O_CLOEXEC);
    if (fd < 0) {
        error_ = errnoText("cannot create the download file");
        return false;
    }
    fd_ = fd;
    temp_path_ = std::move(path);
    return true;
}

void DownloadFile::startBody(bool continues) {
    if (size_ > 0 || output_fd_ >= 0 || fd_ >= 0) return;
    if (append_ && continues && append_start_ > 0) {
        const int out = ::open(output_path_.c_str(), O_WRONLY | O_CLOEXEC);
        struct stat info {};
        if (out >= 0 && ::fstat(out, &info) == 0 && S_ISREG(info.st_mode) && info.st_size == append_start_) {
            output_fd_ = out;
            return;
        }
        // Not the file the range continues: the reply goes to the
        // temporary file, and the commit appends it as before.
        if (out >= 0) ::close(out);
    }
    makeTemp();
}

bool DownloadFile::write(const char* data, size_t size) {
    if (!error_.empty()) return false;
    if (output_fd_ >= 0) {
        const off_t at = static_cast<off_t>(append_start_) + static_cast<off_t>(size_);
        size_t left = size;
        const char* from = data;
        while (left > 0) {
            const ssize_t wrote = ::pwrite(output_fd_, from, left, at + static_cast<off_t>(size - left));
            if (wrote < 0 && errno == EINTR) continue;
            if (wrote <= 0) {
                error_ = errnoText("cannot write the download");
                return false;
            }
            from += wrote;
            left -= static_cast<size_t>(wrote);
        }
        size_ += size;
        return true;
    }
    if (!makeTemp()) return false;
    if (!writeAll(fd_, data, size)) {
        error_ = errnoText("cannot write the download");
        return false;
    }
    size_ += size;
    if (!replaces_) return true;
    // Starts writing back, without waiting, every step completed since the
    // last call; a file system that cannot do this simply flushes it all at
    // the commit.
    while (size_ - written_back_ >= kWritebackStep) {
        ::sync_file_range(fd_, static_cast<off_t>(written_back_), static_cast<off_t>(kWritebackStep),
                          SYNC_FILE_RANGE_WRITE);
        written_back_ += kWritebackStep;
    }
    return true;
}

bool DownloadFile::commit(bool partialContent, std::string& error) {
    if (!error_.empty()) {
        error = error_;
        return false;
    }
    if (output_fd_ >= 0) {
        // Already in place.
        committed_ = true;
        return true;
    }
    // A reply without a body still replaces or extends the output.
    if (!makeTemp()) {
        error = error_;
        return false;
    }
    if (!append_ || !partialContent) {
        // A file that appeared at the output meanwhile is replaced too.
        if ((replaces_ || fileAt(output_path_)) && ::fdatasync(fd_) != 0) {
            error = errnoText("cannot write the download");
            return false;
        }
        if (::rename(temp_path_.c_str(), output_path_.c_str()) != 0) {
            error = errnoText("cannot move the download into place");
            return false;
        }
        renamed_ = true;
        committed_ = true;
        return true;
    }
    const int out = ::open(output_path_.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (out < 0) {
        error = errnoText("cannot open the output file");
        return false;
    }
    // No flush per appended range: a resumed download's partial file is
    // its owner's to make durable, once, where its resume or its final
    // place relies on it (a flush per block costs more than the block).
    const bool ok = appendFile(fd_, out);
    if (!ok) error = errnoText("cannot append the download");
    ::close(out);
    return ok;
}

}  // namespace zorvel::platform
