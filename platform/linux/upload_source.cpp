/*
 * Turns an upload's file URL or path into a local path, and feeds that file, or a byte range of
 * it, to libcurl through read and seek callbacks. `open` checks the file and range first, then
 * hands the descriptor to the source, whose destructor closes it. Both callbacks share one
 * position, counted from the start of the range, so a seek decides where the next read begins.
 */
#include "platform/linux/upload_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>

#include <strings.h>

namespace zorvel::platform {

namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Decodes in a single pass, so "%2541" becomes "%41" and not "A". An incomplete or non-hex escape
// such as "%4" or "%zz" is copied as it stands.
std::string percentDecode(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            const int high = hexDigit(text[i + 1]);
            const int low = hexDigit(text[i + 2]);
            if (high >= 0 && low >= 0) {
                out.push_back(static_cast<char>(high * 16 + low));
                i += 2;
                continue;
            }
        }
        out.push_back(text[i]);
    }
    return out;
}

}  // namespace

std::optional<std::string> uploadPathFromUrl(const std::string& urlOrPath, std::string& error) {
    if (urlOrPath.empty()) {
        error = "no upload file";
        return std::nullopt;
    }
    constexpr std::string_view kScheme = "file://";
    if (urlOrPath.size() < kScheme.size() || strncasecmp(urlOrPath.c_str(), "file://", kScheme.size()) != 0) {
        if (urlOrPath.find("://") != std::string::npos) {
            error = "upload file is not a local file";
            return std::nullopt;
        }
        // A plain path is not decoded or cut, so a file name may contain "%20", "?" or "#".
        return urlOrPath;
    }
    std::string rest = urlOrPath.substr(kScheme.size());
    const size_t slash = rest.find('/');
    const std::string host = slash == std::string::npos ? rest : rest.substr(0, slash);
    if (!host.empty() && strcasecmp(host.c_str(), "localhost") != 0) {
        error = "upload file is not a local file";
        return std::nullopt;
    }
    if (slash == std::string::npos) {
        error = "upload file URL names no path";
        return std::nullopt;
    }
    std::string path = rest.substr(slash);
    // Cut before decoding, so that an escaped "?" stays part of the name: "/a%3Fb?x" gives "/a?b".
    path = path.substr(0, path.find_first_of("?#"));
    path = percentDecode(path);
    // "%00" decodes to a zero byte, at which `c_str()` would end the path early and name another
    // file.
    if (path.find('\0') != std::string::npos) {
        error = "upload file URL names no path";
        return std::nullopt;
    }
    return path;
}

std::unique_ptr<UploadSource> UploadSource::open(const std::string& path, std::optional<Range> range,
                                                 std::string& error, int* code) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // Saved first, because building the message may change errno.
        const int failed = errno;
        error = std::string("cannot open the upload file: ") + std::strerror(failed);
        if (code) *code = failed;
        return nullptr;
    }
    struct stat info {};
    const bool statted = ::fstat(fd, &info) == 0;
    if (!statted || !S_ISREG(info.st_mode)) {
        // errno is read before `close`, which may overwrite it.
        if (code) *code = statted ? EINVAL : errno;
        ::close(fd);
        error = "the upload file is not a regular file";
        return nullptr;
    }
    const int64_t fileSize = info.st_size;
    if (!range) return std::unique_ptr<UploadSource>(new UploadSource(fd, 0, fileSize));
    // The end is inclusive, so it must be below the file size; an empty file therefore refuses
    // every range. These checks also keep the length below from overflowing.
    if (range->start < 0 || range->end < range->start || range->end >= fileSize) {
        if (code) *code = EINVAL;
        ::close(fd);
        error = "the upload range " + std::to_string(range->start) + "-" + std::to_string(range->end) +
                " lies outside the file (" + std::to_string(fileSize) + " bytes)";
        return nullptr;
    }
    // Bytes 10 to 19 give a length of 10.
    return std::unique_ptr<UploadSource>(new UploadSource(fd, range->start, range->end - range->start + 1));
}

UploadSource::~UploadSource() { ::close(fd_); }

size_t UploadSource::read(char* buffer, size_t size, size_t items, void* self) {
    auto* source = static_cast<UploadSource*>(self);
    const int64_t left = source->length_ - source->position_;
    // Zero tells libcurl that the data is complete.
    if (left <= 0) return 0;
    // Capped at what is left of the range, so bytes after it, or added to the file since opening,
    // are never sent.
    const size_t want = static_cast<size_t>(std::min<int64_t>(left, static_cast<int64_t>(size * items)));
    for (;;) {
        // pread takes an explicit offset and leaves the descriptor's own alone, so `position_` is
        // the only state a seek must change.
        const ssize_t got = ::pread(source->fd_, buffer, want, source->start_ + source->position_);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            // The file shrank or failed: sending fewer bytes than announced
            // would corrupt the part, so the transfer stops.
            source->failed_ = true;
            return CURL_READFUNC_ABORT;
        }
        // A short read is fine: libcurl asks again and continues from here.
        source->position_ += got;
        return static_cast<size_t>(got);
    }
}

int UploadSource::seek(void* self, curl_off_t offset, int origin) {
    auto* source = static_cast<UploadSource*>(self);
    int64_t target = offset;
    if (origin == SEEK_CUR) target += source->position_;
    else if (origin == SEEK_END) target += source->length_;
    else if (origin != SEEK_SET) return CURL_SEEKFUNC_FAIL;
    // Offsets are relative to the range, not the file: with a length of 10, SEEK_END and -4 give
    // 6. The end itself is allowed, and the next read returns 0.
    if (target < 0 || target > source->length_) return CURL_SEEKFUNC_FAIL;
    source->position_ = target;
    return CURL_SEEKFUNC_OK;
}

}  // namespace zorvel::platform
