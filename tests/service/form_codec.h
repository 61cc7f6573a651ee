// Reading URL queries and form bodies the way a web server does, with no
// help from the client's encoder: "+" is a space, "%XX" a byte, and a
// malformed escape stays as written.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quenrak::testservice {

// Name/value pairs in the order they were sent; a name may repeat.
using ParamList = std::vector<std::pair<std::string, std::string>>;

// Decodes "%XX" escapes; with `plusIsSpace`, "+" becomes " " (forms and queries).
std::string percentDecode(std::string_view text, bool plusIsSpace);

// Splits "a=1&b=2" (no leading "?"). A pair without "=" has an empty value;
// empty pairs ("&&") are skipped.
ParamList parseUrlEncoded(std::string_view text);

}  // namespace quenrak::testservice
