// The service addresses of the start-up settings file: which environment is
// current, each environment's address tables, whether it is a local test
// environment (plain "http" allowed for every host), and the token a client
// sends before it has one of its own.
//
// The settings file is one JSON object (config/README.md describes it); this
// reader takes its "rpc" member and leaves the other members to their own
// readers:
//
//   "rpc": {
//     "environment": "testing",
//     "placeholderToken": "fszznpv",
//     "environments": {
//       "testing": {
//         "localTest": true,
//         "urls": {"auth": "http://127.0.0.1:18080/auth", ...},
//         "aserver": {"auth": "...", "api": "..."},
//         "locate": "http://127.0.0.1:18080/locate"
//       },
//       "production": {...}, "preRelease": {...}, "testingEx": {...}
//     }
//   }
//
// Not thread-safe; read and apply the settings once at start-up.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "driver/rpc/rpc_config.h"

namespace wan {

struct RPCEnvironmentSettings {
    bool localTest = false;
    RPCStringMap urls;
    RPCStringMap aserverUrls;
    // Empty: the "auth" address.
    std::string locateUrl;
};

struct RPCSettings {
    // The environments by index: 0 "production", 1 "testing", 2
    // "preRelease", 3 "testingEx".
    static constexpr const char* kEnvironmentNames[] = {"production", "testing", "preRelease", "testingEx"};

    int32_t environment = 0;
    std::string placeholderToken = "fszznpv";
    std::array<std::optional<RPCEnvironmentSettings>, 4> environments;

    // The settings of a settings file's text, or nothing with the reason in
    // `error`. A file without "rpc" gives the defaults.
    static std::optional<RPCSettings> Parse(const std::string& text, std::string& error);
    static std::optional<RPCSettings> Load(const std::string& path, std::string& error);

    // Fills the built-in environments' tables, selects the environment and
    // sets the placeholder token. Addresses that requests would refuse (not
    // "https" outside loopback and a local test environment) are logged.
    void Apply() const;
};

}  // namespace wan
