// The zone table compiled into the framework: one line per zone, each ended
// by a newline, in the eleven-field CSV layout of the date library's zone
// database. Generated at build time from the system's tzdata.
#pragma once

#include <cstddef>

namespace zorvel {

extern const char kDateTimeZoneSpec[];
// The length of the text, without the terminating NUL.
extern const std::size_t kDateTimeZoneSpecSize;
extern const std::size_t kDateTimeZoneSpecRows;

}  // namespace zorvel
