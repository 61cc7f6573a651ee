// The content type of a file by its extension, for multipart file parts:
// the system's table (/etc/mime.types) first, then a small built-in one;
// "application/octet-stream" when neither knows it. Any thread.
#pragma once

#include <string>

namespace zorvel::platform {

// `fileName` may be a bare name or a path; the extension is compared
// without case.
std::string contentTypeForFileName(const std::string& fileName);

// The same lookup over a table in the layout of mime.types (for tests).
std::string contentTypeForFileName(const std::string& fileName, const std::string& mimeTypesText);

}  // namespace zorvel::platform
