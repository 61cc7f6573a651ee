// What the sign-in, OAuth and user routes share: reading a request's "data"
// object and parameters, the password key, and the small pieces of HTML and
// URL text the sign-in page needs.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/service/reply.h"
#include "tests/service/request_log.h"
#include "tests/service/service_state.h"

namespace quenrak::testservice {

class PasswordKey;

namespace auth_support {

// The "data" parameter as a JSON object; none when it is missing or not one.
std::optional<nlohmann::json> dataObject(const RecordedRequest& request);
// A string member; empty when missing or of another type.
std::string text(const nlohmann::json& object, std::string_view key);
// The first value of a parameter; empty when missing.
std::string param(const RecordedRequest& request, std::string_view name);

// The key the service decrypts passwords with: the one set for this
// service, else the process's own (made on first use, outside the lock).
std::shared_ptr<const PasswordKey> passwordKey(ServiceState& state);

// Percent-encodes all but the unreserved characters (A-Z a-z 0-9 - . _ ~).
std::string percentEncode(std::string_view text);
// Escapes &, <, >, " and ' for text and attribute values.
std::string htmlEscape(std::string_view text);
// "name=value&..." with both percent-encoded, in the given order.
std::string query(const std::vector<std::pair<std::string, std::string>>& pairs);

Reply html(int status, const std::string& title, const std::string& body);
Reply redirect(const std::string& location);

// "138****0000": the first three and the last four characters of a
// phone number, the rest masked.
std::string maskPhone(std::string_view phone);

}  // namespace auth_support
}  // namespace quenrak::testservice
