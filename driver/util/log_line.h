// Log lines of the runtime: "[moduleName:..][pointName:..][msg:..]" with an
// optional "[fp:..]", written through the logging front end.
//
// The message is formatted first and only then put into the line, so that a
// "%" in a queue name, task label or fp never acts as a conversion.
#pragma once

#include <string>

namespace wan {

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
