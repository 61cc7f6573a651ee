#include "src/skeleton/sdk/startup_settings.h"

#include <fstream>
#include <sstream>

#include "ZorvelSDK-Depends/json11/json11.h"

namespace wan {

std::optional<StartupSettings> StartupSettings::Parse(const std::string& text, std::string& error) {
    std::string parse_error;
    const auto root = json11::Json::parse(text, parse_error);
    if (!parse_error.empty() || !root.is_object()) {
        error = parse_error.empty() ? "the settings are not a JSON object" : parse_error;
        return std::nullopt;
    }
    auto rpc = RPCSettings::Parse(text, error);
    if (!rpc) return std::nullopt;

    StartupSettings settings;
    const auto& application = root["application"];
    settings.appName = application["name"].string_value();
    settings.appKey = application["key"].string_value();
    settings.appVersion = application["version"].string_value();
    settings.appDisplayName = application["displayName"].string_value();
    settings.language = root["language"].string_value();
    settings.rsaCertificate = root["rsaCertificate"].string_value();
    settings.localBackupKey = root["localBackupKey"].string_value();
    for (const auto& domain : root["loginDomains"].array_items()) {
        if (domain.is_string() && !domain.string_value().empty()) settings.loginDomains.push_back(domain.string_value());
    }

    settings.loginRouting = root["loginRouting"];
    settings.versionCheckAccessToken = root["versionCheck"]["accessToken"].string_value();

    const char* environment = RPCSettings::kEnvironmentNames[rpc->environment];
    const auto& current = root["rpc"]["environments"][environment];
    settings.clientId = current["clientId"].string_value();
    settings.clientSecret = current["clientSecret"].string_value();
    settings.rpc = std::move(*rpc);
    return settings;
}

std::optional<StartupSettings> StartupSettings::Load(const std::string& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read the settings file " + path;
        return std::nullopt;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return Parse(text.str(), error);
}

}  // namespace wan
