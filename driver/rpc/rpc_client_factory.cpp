#include "driver/rpc/rpc_client_factory.h"

#include <vector>

#include "ZorvelSDK-Depends/common/util/file_utils.h"
#include "ZorvelSDK-Depends/common/util_entrance/global_native_imp_holder.h"
#include "driver/rpc/base_address.h"
#include "driver/util/log_line.h"

namespace wan {

namespace {

constexpr const char* kFactoryModule = "RPCClientFactory";
constexpr const char* kAuthModule = "Auth";

std::string configPath(const std::string& directory) {
    return directory + "/" + RPCClientFactory::kConfigFileName;
}

// The file's text, or nothing when it cannot be read.
bool readText(const std::string& path, std::string& out) {
    char* buffer = nullptr;
    const int64_t length = zorvel::FileUtils::readFile(path, &buffer);
    if (!buffer) return false;
    out.assign(buffer, static_cast<size_t>(length));
    delete[] buffer;
    return true;
}

// Configuration files hold base addresses only, but they come from the
// service: the log gets their host and path, never a query.
std::string loggable(const json11::Json& json) { return LoggableAddresses(json).dump(); }

}  // namespace

std::shared_ptr<RPCClientFactory> RPCClientFactory::sharedInstance() {
    static auto* instance = new std::shared_ptr<RPCClientFactory>(std::make_shared<RPCClientFactory>());
    return *instance;
}

std::shared_ptr<IRPCClient> RPCClientFactory::get_client(const std::string& accountKey) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (auto it = clients_.find(accountKey); it != clients_.end()) return it->second;
    const auto environment = RPCConfig::EnvironmentConfig();
    LogInfo(kFactoryModule, "get_client", "", "rpc config = (%s, %s)",
            LoggableAddress(environment->getUrl("api")).c_str(), LoggableAddress(environment->getUrl("auth")).c_str());
    LogInfo(kFactoryModule, "get_client", "", "create rpc client for account(%s)", accountKey.c_str());
    auto config = configs_.find(accountKey);
    auto client = std::make_shared<RPCHttpClient>(config != configs_.end() ? config->second : environment);
    clients_[accountKey] = client;
    return client;
}

std::shared_ptr<RPCConfig> RPCClientFactory::GetConfig(const std::string& accountKey) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (auto it = configs_.find(accountKey); it != configs_.end()) return it->second;
    return RPCConfig::EnvironmentConfig();
}

void RPCClientFactory::SetConfig(const std::string& accountKey, const std::shared_ptr<RPCConfig>& config) {
    if (!config) return;
    config->setIdentity(RPCConfig::EnvironmentConfig()->identity());
    std::shared_ptr<RPCHttpClient> existing;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        configs_[accountKey] = config;
        if (auto it = clients_.find(accountKey); it != clients_.end()) {
            existing = it->second;
        } else {
            clients_[accountKey] = std::make_shared<RPCHttpClient>(config);
        }
    }
    if (existing) existing->ChangeConfig(config);
}

void RPCClientFactory::SetAuthInfo(const std::string& clientId, const std::string& clientSecret) {
    std::vector<std::shared_ptr<RPCConfig>> targets{RPCConfig::EnvironmentConfig()};
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const auto& [account, config] : configs_) targets.push_back(config);
    }
    for (const auto& config : targets) config->setAuthInfo(clientId, clientSecret);
}

void RPCClientFactory::SetAppInfo(const std::string& appName, const std::string& appKey,
                                  const std::string& appVersion) {
    std::vector<std::shared_ptr<RPCConfig>> targets{RPCConfig::EnvironmentConfig()};
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const auto& [account, config] : configs_) targets.push_back(config);
    }
    for (const auto& config : targets) config->setAppInfo(appName, appKey, appVersion);
}

void RPCClientFactory::setServerTimestamp(int64_t serverMillis) {
    LogInfo(kFactoryModule, "setServerTimestamp", "", "update timestamp result %lld",
            static_cast<long long>(serverMillis));
    std::vector<std::shared_ptr<RPCHttpClient>> targets;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        serverTimestamp_ = serverMillis;
        for (const auto& [account, client] : clients_) targets.push_back(client);
    }
    for (const auto& client : targets) client->setServerTime(serverMillis);
}

int64_t RPCClientFactory::GetServerTimestamp() {
    std::lock_guard<std::mutex> lock(mutex_);
    return serverTimestamp_;
}

void RPCClientFactory::SetAServerEnabled(bool enabled) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& [account, client] : clients_) client->SetAServerEnabled(enabled);
}

std::shared_ptr<RPCConfig> RPCClientFactory::withEnvironmentIdentity(const json11::Json& json) const {
    auto config = std::make_shared<RPCConfig>(json);
    config->setIdentity(RPCConfig::EnvironmentConfig()->identity());
    return config;
}

void RPCClientFactory::DumpConfig(const std::string& directory) {
    json11::Json::object all;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const auto& [account, config] : configs_) all.emplace(account, config->ToJson());
    }
    const json11::Json content(all);
    const std::string text = content.dump();
    std::string reason = "dumpConfig success";
    auto files = zorvel::GlobalNativeImpHolder::sharedInstance()->file_manager.load();
    const std::string path = configPath(directory);
    if (text.empty()) {
        reason = "content length <= 0.";
    } else if (!files) {
        reason = "Make dir failed " + directory;
    } else {
        if (!files->IsFileExist(directory)) files->MakeDir(directory);
        std::string stored;
        if (!files->IsFileExist(directory)) {
            reason = "Make dir failed " + directory;
        } else if (zorvel::FileUtils::writeFile(text.data(), static_cast<int64_t>(text.size()), path) != 0 ||
                   !files->IsFileExist(path)) {
            // The file is replaced atomically: a failed write leaves the
            // configurations stored before in place.
            reason = "Write file failed " + path;
        } else if (!readText(path, stored)) {
            reason = "Check file and null failed " + path;
        } else if (stored.empty()) {
            reason = "Check file and len 0 failed " + path;
        }
    }
    LogInfo(kAuthModule, kFactoryModule, "", "DumpConfig finished, reason:%s, content:%s", reason.c_str(),
            loggable(content).c_str());
}

void RPCClientFactory::LoadConfig(const std::string& directory) {
    const std::string path = configPath(directory);
    std::string reason = "LoadConfig success";
    std::string text;
    bool readable = false;
    json11::Json content;
    auto files = zorvel::GlobalNativeImpHolder::sharedInstance()->file_manager.load();
    if (!files || !files->IsFileExist(path)) {
        reason = "File not exist " + path;
    } else if (!readText(path, text)) {
        reason = "Read file and get null " + path;
    } else {
        readable = true;
        std::string error;
        content = json11::Json::parse(text, error);
        if (!error.empty()) {
            reason = "JSON parse failed " + error;
        } else if (!content.is_object()) {
            reason = "JSON parse failed not an object";
        } else if (!content.object_items().count("auth")) {
            std::lock_guard<std::mutex> lock(mutex_);
            for (const auto& [account, value] : content.object_items()) {
                // A configuration installed by SetConfig before wins.
                if (!configs_.count(account)) configs_.emplace(account, withEnvironmentIdentity(value));
            }
            configLoaded_ = true;
        }
    }
    // Clients made before the load follow their account's configuration,
    // also when the file was missing or broken, unless it was unreadable.
    if (readable || reason.rfind("File not exist", 0) == 0) {
        std::vector<std::pair<std::shared_ptr<RPCHttpClient>, std::shared_ptr<RPCConfig>>> switches;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            for (const auto& [account, client] : clients_) {
                if (auto it = configs_.find(account); it != configs_.end()) switches.emplace_back(client, it->second);
            }
        }
        for (const auto& [client, config] : switches) client->ChangeConfig(config);
    }
    LogInfo(kAuthModule, kFactoryModule, "", "LoadConfig finished, reason:%s, content:%s", reason.c_str(),
            content.is_null() ? (std::to_string(text.size()) + " bytes").c_str() : loggable(content).c_str());
}

void RPCClientFactory::LoadAccountConfig(const std::string& directory, const std::string& accountKey) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (configLoaded_) return;
    }
    const std::string path = configPath(directory);
    auto files = zorvel::GlobalNativeImpHolder::sharedInstance()->file_manager.load();
    std::string text;
    if (!files || !files->IsFileExist(path) || !readText(path, text)) return;
    std::string error;
    const json11::Json content = json11::Json::parse(text, error);
    if (!error.empty() || !content["auth"].is_string()) return;
    std::shared_ptr<RPCHttpClient> existing;
    std::shared_ptr<RPCConfig> config;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (configs_.count(accountKey)) return;
        config = withEnvironmentIdentity(content);
        configs_.emplace(accountKey, config);
        if (auto it = clients_.find(accountKey); it != clients_.end()) existing = it->second;
    }
    if (existing) existing->ChangeConfig(config);
}

void RPCClientFactory::ClearConfig(const std::string& directory) {
    const std::string path = configPath(directory);
    auto files = zorvel::GlobalNativeImpHolder::sharedInstance()->file_manager.load();
    if (files && files->IsFileExist(path)) files->DeleteTheFile(path);
    std::unordered_map<std::string, std::shared_ptr<RPCHttpClient>> detached;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        detached.swap(clients_);
        configs_.clear();
    }
    for (const auto& [account, client] : detached) client->ChangeConfig(nullptr);
}

}  // namespace wan
