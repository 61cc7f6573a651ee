// The cloud drive's own error: domain "CFile", codes 1003 to 1043. Made with
// a drive code directly (a local check failed) or from a failed server
// answer, whose result code is translated into a drive code.
//
// Immutable after construction; read on any thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "ZorvelSDK-Depends/zorvel_gen/error.h"

namespace wan {

inline constexpr int64_t kCFileServerCodeBase = 0x40001;

class CFileError final : public zorvel_gen::Error {
public:
    static constexpr const char* kDomain = "CFile";

    // A drive code as given, with an empty message.
    explicit CFileError(int32_t code);
    // A server result code with the server's message; `isFolder` picks the
    // folder's code where a file and a folder differ.
    CFileError(int64_t serverCode, const std::string& message, bool isFolder);

    int64_t error_code() override { return code_; }
    std::string error_msg() override { return message_; }
    std::string domain() override { return kDomain; }

    // The drive code of a server code, and the name of an internal server
    // code ("" without one).
    static int32_t TranslateServerCode(int64_t serverCode, bool isFolder);
    static std::string ServerCodeName(int64_t serverCode);

private:
    int32_t code_;
    std::string message_;
};

// The error of a failed drive answer: below 0x40001 the core's error with
// its built-in texts, else a CFileError.
std::shared_ptr<zorvel_gen::Error> MakeCFileAnswerError(int64_t resultCode, const std::string& message, bool isFolder);

}  // namespace wan
