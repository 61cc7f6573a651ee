// The client's start-up settings (the JSON file config/README.md describes)
// pointed at a running local test service: its current environment
// "testing", marked local, with the service's addresses, signing identity
// and password certificate.
#pragma once

#include <map>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace quenrak::testservice {

struct ServiceIdentity {
    // Service key -> base address, as TestService::baseUrls() gives them.
    std::map<std::string, std::string> baseUrls;
    std::string clientId;
    std::string clientSecret;
    std::string certificateBase64;
};

// `base` with the "testing" environment, the current environment and the
// certificate replaced; everything else (other environments, the
// application) kept. A `base` that is not an object starts from nothing.
nlohmann::json clientSettings(const nlohmann::json& base, const ServiceIdentity& service);

// The file's JSON; none (with the reason) when it cannot be read or parsed.
std::optional<nlohmann::json> readJsonFile(const std::string& path, std::string* error);

// Writes `content` to a new file beside `path` (owner-only permissions),
// flushes it and renames it over `path`, so that a reader sees the old or
// the new file, never a part.
bool writePrivateFile(const std::string& path, const std::string& content, std::string* error);

}  // namespace quenrak::testservice
