// The service's requests as a file a test outside the process can read: one
// JSON object a line, written as each request is answered (or dropped), with
// its method, service, path, the account its token names, the fields that
// say what it asked, and the answer's status. Tokens, signatures, passwords
// and bodies of files never reach the file.
//
// Thread-safe: connection threads write lines at once.
#pragma once

#include <cstdio>
#include <mutex>
#include <string>

#include "tests/service/request_log.h"

namespace quenrak::testservice {

class RequestLogFile final {
public:
    // Opens `path` for appending; `ok()` says whether it could.
    explicit RequestLogFile(const std::string& path);
    ~RequestLogFile();
    RequestLogFile(const RequestLogFile&) = delete;
    RequestLogFile& operator=(const RequestLogFile&) = delete;

    bool ok() const { return file_ != nullptr; }
    // `outcome`: "answered", "scripted", "dropped" or "answer lost".
    void write(const RecordedRequest& request, const char* outcome, int status);

private:
    std::mutex mutex_;
    std::FILE* file_ = nullptr;
};

}  // namespace quenrak::testservice
