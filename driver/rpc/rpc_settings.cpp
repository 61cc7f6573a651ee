#include "driver/rpc/rpc_settings.h"

#include <iterator>

#include "ZorvelSDK-Depends/common/util/file_utils.h"
#include "driver/rpc/base_address.h"
#include "driver/rpc/rpc_http_client.h"
#include "driver/util/log_line.h"

namespace wan {

namespace {

constexpr const char* kRpcSettingsModule = "RPCSettings";

std::optional<int32_t> environmentIndex(const std::string& name) {
    for (size_t i = 0; i < std::size(RPCSettings::kEnvironmentNames); ++i) {
        if (name == RPCSettings::kEnvironmentNames[i]) return static_cast<int32_t>(i);
    }
    return std::nullopt;
}

bool readAddresses(const json11::Json& table, const std::string& where, RPCStringMap& out, std::string& error) {
    if (table.is_null()) return true;
    if (!table.is_object()) {
        error = where + " must be an object";
        return false;
    }
    for (const auto& [key, value] : table.object_items()) {
        BaseAddress parsed;
        if (!value.is_string()) {
            error = where + "." + key + " must be a string";
            return false;
        }
        if (!value.string_value().empty() && !ParseBaseAddress(value.string_value(), parsed)) {
            error = where + "." + key + " is not an address";
            return false;
        }
        out[key] = value.string_value();
    }
    return true;
}

bool readEnvironment(const json11::Json& entry, const std::string& where, RPCEnvironmentSettings& out,
                     std::string& error) {
    if (!entry.is_object()) {
        error = where + " must be an object";
        return false;
    }
    const json11::Json& localTest = entry["localTest"];
    if (!localTest.is_null() && !localTest.is_bool()) {
        error = where + ".localTest must be true or false";
        return false;
    }
    out.localTest = localTest.bool_value();
    if (!readAddresses(entry["urls"], where + ".urls", out.urls, error)) return false;
    if (!readAddresses(entry["aserver"], where + ".aserver", out.aserverUrls, error)) return false;
    const json11::Json& locate = entry["locate"];
    if (!locate.is_null()) {
        BaseAddress parsed;
        if (!locate.is_string() || !ParseBaseAddress(locate.string_value(), parsed)) {
            error = where + ".locate is not an address";
            return false;
        }
        out.locateUrl = locate.string_value();
    }
    return true;
}

void warnAboutRefused(const std::string& environment, const RPCEnvironmentSettings& settings,
                      const RPCStringMap& table) {
    for (const auto& [key, address] : table) {
        if (address.empty() || IsAllowedBaseAddress(address, settings.localTest)) continue;
        LogWarning(kRpcSettingsModule, "Apply", "", "environment %s: %s address %s is not https and will be refused",
                   environment.c_str(), key.c_str(), LoggableAddress(address).c_str());
    }
}

}  // namespace

std::optional<RPCSettings> RPCSettings::Parse(const std::string& text, std::string& error) {
    std::string parseError;
    const json11::Json root = json11::Json::parse(text, parseError);
    if (!parseError.empty()) {
        error = "not JSON: " + parseError;
        return std::nullopt;
    }
    if (!root.is_object()) {
        error = "the settings must be a JSON object";
        return std::nullopt;
    }
    RPCSettings settings;
    const json11::Json& rpc = root["rpc"];
    if (rpc.is_null()) return settings;
    if (!rpc.is_object()) {
        error = "rpc must be an object";
        return std::nullopt;
    }
    const json11::Json& environment = rpc["environment"];
    if (!environment.is_null()) {
        const auto index = environment.is_string() ? environmentIndex(environment.string_value()) : std::nullopt;
        if (!index) {
            error = "rpc.environment must name an environment";
            return std::nullopt;
        }
        settings.environment = *index;
    }
    const json11::Json& token = rpc["placeholderToken"];
    if (!token.is_null()) {
        if (!token.is_string() || token.string_value().empty()) {
            error = "rpc.placeholderToken must be a non-empty string";
            return std::nullopt;
        }
        settings.placeholderToken = token.string_value();
    }
    const json11::Json& environments = rpc["environments"];
    if (!environments.is_null()) {
        if (!environments.is_object()) {
            error = "rpc.environments must be an object";
            return std::nullopt;
        }
        for (const auto& [name, entry] : environments.object_items()) {
            const auto index = environmentIndex(name);
            if (!index) {
                error = "rpc.environments." + name + " is not an environment";
                return std::nullopt;
            }
            RPCEnvironmentSettings parsed;
            if (!readEnvironment(entry, "rpc.environments." + name, parsed, error)) return std::nullopt;
            settings.environments[static_cast<size_t>(*index)] = std::move(parsed);
        }
    }
    return settings;
}

std::optional<RPCSettings> RPCSettings::Load(const std::string& path, std::string& error) {
    char* buffer = nullptr;
    const int64_t length = zorvel::FileUtils::readFile(path, &buffer);
    if (!buffer) {
        error = "cannot read " + path;
        return std::nullopt;
    }
    const std::string text(buffer, static_cast<size_t>(length));
    delete[] buffer;
    return Parse(text, error);
}

void RPCSettings::Apply() const {
    for (size_t i = 0; i < environments.size(); ++i) {
        if (!environments[i]) continue;
        const RPCEnvironmentSettings& entry = *environments[i];
        warnAboutRefused(kEnvironmentNames[i], entry, entry.urls);
        warnAboutRefused(kEnvironmentNames[i], entry, entry.aserverUrls);
        RPCConfig::SetEnvironmentTable(static_cast<int32_t>(i), entry.urls, entry.aserverUrls, entry.locateUrl,
                                       entry.localTest);
    }
    RPCConfig::SetEnvironment(environment);
    RPCHttpClient::SetPlaceholderToken(placeholderToken);
}

}  // namespace wan
