// The logging front end of the core.
//
// Every level call copies its message and posts it to the platform thread
// "log", where the logger the application installed writes it; callers never
// wait for the disk. Until the application installs a logger, messages are
// dropped (and the log thread is not made). Callable from any thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "ZorvelSDK-Depends/export.h"
#include "ZorvelSDK-Depends/zorvel_gen/platform_thread.h"

namespace zorvel {

enum LogLevel : int32_t {
    kLogInfo = 0,
    kLogWarning = 1,
    kLogDebug = 2,
    kLogError = 3,
    kLogFatal = 4,
    kLogTrace = 5,
    kLogVerbose = 6,
};

// Implemented by the application. `log` always runs on the thread "log".
class ZORVEL_EXPORT ILogger {
public:
    virtual ~ILogger() = default;
    virtual void log(const std::string& message, int32_t level) = 0;
    // The path of a fresh archive of the log files, or "".
    virtual std::string get_log_archive() = 0;
};

// Holds the installed logger. Assigned once by the application, read by the
// log thread. Its storage is never freed, so that log work still queued
// while the process exits finds a valid (possibly empty) slot.
class ZORVEL_EXPORT LoggerSlot {
public:
    LoggerSlot();
    LoggerSlot& operator=(std::shared_ptr<ILogger> logger);
    std::shared_ptr<ILogger> load() const;
    explicit operator bool() const { return load() != nullptr; }

private:
    // Under a plain lock rather than std::atomic<std::shared_ptr>: the
    // library's lock-bit implementation of that is invisible to the thread
    // sanitizer, which then reports every store (an SDK unload) against the
    // log thread's loads. Made once and never freed, so that it outlives
    // every static destructor that may still log.
    struct State;
    State* state_;
};

class ZORVEL_EXPORT Logger {
public:
    static void info(const std::string& message);
    static void warning(const std::string& message);
    static void debug(const std::string& message);
    static void error(const std::string& message);
    static void fatal(const std::string& message);
    static void trace(const std::string& message);
    static void verbose(const std::string& message);

    // Asks the installed logger on the caller's thread; "" without one.
    static std::string get_log_archive();
    // The thread "log" (type LOG), made once on first use.
    static std::shared_ptr<zorvel_gen::PlatformThread> getLogThread();

    static LoggerSlot _log_imp;
    // The log thread once made (never destroyed), else null.
    static zorvel_gen::PlatformThread* _thread;

private:
    static void post(const std::string& message, int32_t level);
};

// "[moduleName:" module "][pointName:" point "][msg:" message "]", then
// "[fp:" fp "]" when fp is not empty. Nothing is escaped or trimmed.
ZORVEL_EXPORT std::string GenerateLogPrefix(const std::string& module_name, const std::string& point_name,
                                            const std::string& message, const std::string& fp = "");

// Writes an error line of the framework itself (a platform service that
// failed, a task that threw) through the installed logger. With no logger
// installed, and on the thread "log" itself (where a failing logger would
// otherwise be fed its own failures), the masked line goes to standard error
// instead. Callable from any thread.
ZORVEL_EXPORT void ReportError(const std::string& line);

// Replaces the values of secrets in a log line by "***". The front end
// applies it on the log thread to every line before the installed logger
// sees it, and ReportError to every line it writes to standard error.
//
// What it recognises is a name followed by "=" or ":" (also as "%3D" and
// "%3A" in URL-encoded text), the name bare or quoted, also inside an escaped
// JSON string ("\"token\":\"...\""). Secret names are those holding "token",
// "password", "passwd", "pwd", "secret", "authorization", "credential",
// "cookie", "ticket", "verifier" (PKCE) or "sessionid" in any case and with
// any "_" or "-", those ending in "key", "authCode", "dynamicCode",
// "smsCode", "verifyCode" or "verificationCode", the names "code" (the OAuth
// code; a number there is a result code and stays) and "sid", and names
// whose last word is "pass", "pin", "passcode", "passphrase" or "pinCode".
// The value masked is a quoted string (quotes kept), an object or array
// (masked whole, its brackets kept), or a bare value up to the next
// delimiter ("&", ",", ";", blank, closing bracket or quote; in URL-encoded
// text also their escapes, "%26" and so on). "Bearer" and "Basic"
// credentials lose their value wherever they stand, the Cookie, Set-Cookie
// and Authorization headers their whole value, and PEM blocks everything
// between their BEGIN and END lines.
//
// A secret written in any other shape (a bare value with no name, a name
// spelt otherwise) is found only by its value: every secret the process
// holds is registered below when it is made, and each registered value is
// masked wherever it stands in a line (in a URL path, in prose, as an XML
// element's text), also percent-encoded, in Base64 (standard and URL-safe,
// with or without padding) and in hexadecimal (a dump of key material).
ZORVEL_EXPORT std::string RedactSecrets(const std::string& line);

// The secrets the process holds (tokens, passwords, session ids, keys, the
// authorisation code and verifier), masked by value by RedactSecrets.
// Registrations are counted: a value registered twice stays masked until it
// is unregistered twice. Values shorter than kMinSecretLength are not
// registered (masking every "1234" would make logs unreadable; such values
// are not secrets worth the name). Callable from any thread.
inline constexpr size_t kMinSecretLength = 4;
ZORVEL_EXPORT void RegisterSecret(const std::string& value);
ZORVEL_EXPORT void UnregisterSecret(const std::string& value);
// The number of distinct values registered now (for tests).
ZORVEL_EXPORT size_t RegisteredSecretCount();

// A text that is a secret: registered while this object holds it, so that
// each copy keeps it masked and the last one gone forgets it. A row column
// that holds a token or password is one (the table generator's "secret").
class ZORVEL_EXPORT SecretText {
public:
    SecretText() = default;
    SecretText(std::string value) : value_(std::move(value)) { RegisterSecret(value_); }  // NOLINT: a text
    SecretText(const SecretText& other) : SecretText(other.value_) {}
    SecretText& operator=(const SecretText& other) {
        reset(other.value_);
        return *this;
    }
    SecretText& operator=(std::string value) {
        reset(std::move(value));
        return *this;
    }
    ~SecretText() { UnregisterSecret(value_); }

    operator const std::string&() const { return value_; }  // NOLINT: reads as the text it holds
    const std::string& value() const { return value_; }
    bool empty() const { return value_.empty(); }
    // Holds `value` instead (a refreshed token replaces the old one).
    void reset(std::string value) {
        if (value == value_) return;
        RegisterSecret(value);
        UnregisterSecret(value_);
        value_ = std::move(value);
    }

private:
    std::string value_;
};

}  // namespace zorvel
