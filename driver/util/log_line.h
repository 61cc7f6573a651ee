// Log lines of the runtime: "[moduleName:..][pointName:..][msg:..]" with an
// optional "[fp:..]", written through the logging front end.
//
// The message is formatted first and only then put into the line, so that a
// "%" in a queue name, task label or fp never acts as a conversion.
#pragma once

#include <string>
#include <string_view>

namespace wan {

// Text from outside (a server's message, a reason phrase, a path a web page
// supplied) made fit to be part of one log line: control characters, line
// and paragraph separators become escapes ("\n", "\x1b", "\u2028"), so that
// the text can neither end the line nor start a forged one.
std::string LogSafeText(std::string_view text);
// A path for a log line: its query and fragment (which may carry tokens)
// cut off, the rest as LogSafeText.
std::string LogSafePath(std::string_view path);

std::string FormatText(const char* format, ...) __attribute__((format(printf, 1, 2)));

void LogInfo(const std::string& module, const std::string& point, const std::string& fp, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
void LogWarning(const std::string& module, const std::string& point, const std::string& fp, const char* format,
                ...) __attribute__((format(printf, 4, 5)));
void LogDebug(const std::string& module, const std::string& point, const std::string& fp, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
void LogError(const std::string& module, const std::string& point, const std::string& fp, const char* format, ...)
    __attribute__((format(printf, 4, 5)));

}  // namespace wan
