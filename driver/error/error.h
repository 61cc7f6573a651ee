// The error of every failure continuation of the core.
//
// An error is made once (by make_shared) and never changed; it answers the
// domain "ZorvelSDKCommon". The constructor with translation turns a server
// result code, an HTTP status or a negative transport code into the system's
// own codes (error_codes.h) and supplies the built-in texts of the few codes
// that have one, through the translation catalogue.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "ZorvelSDK-Depends/zorvel_gen/error.h"

namespace wan {

using ErrorPtr = std::shared_ptr<zorvel_gen::Error>;

// Codes the task engine makes itself; they are never translated.
inline constexpr int32_t kErrorTaskTimeout = 25;        // ran too long (health check)
inline constexpr int32_t kErrorCanceled = 213;          // cancelled; never reported to listeners
inline constexpr int32_t kErrorCanceledByQueue = 214;   // cancelled by a newer task, or start refused
inline constexpr int32_t kErrorTakenOver = 215;         // another task took over its work
inline constexpr int32_t kErrorPaused = 216;            // paused; retried without limit

class Error final : public zorvel_gen::Error {
public:
    static constexpr const char* kDomain = "ZorvelSDKCommon";

    // The code as given, no message.
    explicit Error(int32_t code);
    // With `translate` false the code is kept (its low 32 bits) and so is the
    // message; with true the code is translated and a built-in text, when
    // the incoming code has one, replaces the message.
    Error(int64_t code, const std::string& message, bool translate);

    // Named as the shared framework, which declares zorvel_gen::Error,
    // names them (error_code, error_msg, domain).
    int64_t error_code() override;
    std::string error_msg() override;
    std::string domain() override;

    // The system code for a server, HTTP or transport code.
    static int32_t TranslateCode(int64_t code);
    // The translated built-in text of an incoming code, "" when it has none.
    static std::string BuiltInText(int64_t code);

    // Each is false for a null error and asks only the interface, so any
    // implementation of zorvel_gen::Error works.
    static bool IsNetworkError(const ErrorPtr& error);   // 4 or 6
    static bool IsTokenExpired(const ErrorPtr& error);   // 101 or 102
    static bool IsPaused(const ErrorPtr& error);         // 216

private:
    const int32_t code_;
    const std::string message_;
};

// Shorthand for the engine's own errors.
inline ErrorPtr MakeError(int32_t code) { return std::make_shared<Error>(code); }

}  // namespace wan
