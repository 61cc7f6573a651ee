// Checks and small helpers for the method and header fields of an outgoing
// HTTP request, shared by the RPC client and the push client.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace zorvel::platform::http {

// A token of RFC 9110 (a method or a field name): one or more of the
// letters, digits and "!#$%&'*+-.^_`|~".
bool isToken(const std::string& text);

// CR, LF or NUL in a header value would end the field early and let the
// rest of the value act as header fields or a request of its own.
bool isSafeFieldValue(const std::string& value);

bool equalsNoCase(const std::string& a, const std::string& b);
std::string upper(std::string text);
std::string lower(std::string text);

using Fields = std::vector<std::pair<std::string, std::string>>;

// Replaces the value of the field of that name (in any case), or adds it.
void setField(Fields& fields, const std::string& name, const std::string& value);
bool hasField(const Fields& fields, const std::string& name);

// The pairs in name order, so that what is sent does not depend on the
// order of a hash map.
Fields sortedCopy(const std::unordered_map<std::string, std::string>& map);
// The same from a map the caller gives up: its strings are moved, not copied.
Fields sortedCopy(std::unordered_map<std::string, std::string>&& map);

// Whether `text` holds `lowerNeedle` (given in lower case) in any case.
bool containsNoCase(std::string_view text, std::string_view lowerNeedle);

}  // namespace zorvel::platform::http
