// Names that come from outside (attachment and server file names) reduced to
// one safe path component before they touch the file system.
#pragma once

#include <string>

namespace wan {

// zorvel::FileUtils::safePathComponent: "/", "\" and control bytes (NUL
// included) become "_"; a leading "." becomes "_" (so that "." and ".." cannot
// name a folder and no entry is hidden from listings); an empty name gives
// "_". A name longer than 255 bytes is cut to 255, keeping its extension where
// that is short, and never inside a UTF-8 sequence. Never empty, never
// starting with ".".
std::string SafePathComponent(const std::string& name);

}  // namespace wan
