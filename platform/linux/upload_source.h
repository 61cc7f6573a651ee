// The bytes of a multipart file part, read from the file while they are
// sent, so that an upload never sits in memory: the whole file, or exactly
// the bytes start to end (inclusive) of it. Used on the network thread.
#pragma once

#include <curl/curl.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace zorvel::platform {

// The local path an upload names: a "file://" URL (with an empty or
// "localhost" host; escapes decoded) or a plain path. None, with `error`
// set, for any other URL or an empty text.
std::optional<std::string> uploadPathFromUrl(const std::string& urlOrPath, std::string& error);

class UploadSource {
public:
    struct Range {
        int64_t start = 0;
        int64_t end = 0;
    };

    // Opens `path` for reading. With a range, its bytes must lie inside the
    // file. None, with `error` set, when the file or the range cannot be
    // read, so that nothing is sent; `code`, when given, then holds the
    // failure's errno (EINVAL for a file or range of the wrong kind).
    static std::unique_ptr<UploadSource> open(const std::string& path, std::optional<Range> range,
                                              std::string& error, int* code = nullptr);
    ~UploadSource();
    UploadSource(const UploadSource&) = delete;
    UploadSource& operator=(const UploadSource&) = delete;

    int64_t size() const { return length_; }
    // Set once a read came up short (the file shrank or failed under us).
    bool failed() const { return failed_; }

    // libcurl's read and seek callbacks (curl_mime_data_cb); `self` is the
    // source.
    static size_t read(char* buffer, size_t size, size_t items, void* self);
    static int seek(void* self, curl_off_t offset, int origin);

private:
    UploadSource(int fd, int64_t start, int64_t length) : fd_(fd), start_(start), length_(length) {}

    const int fd_;
    const int64_t start_;
    const int64_t length_;
    int64_t position_ = 0;
    bool failed_ = false;
};

}  // namespace zorvel::platform
