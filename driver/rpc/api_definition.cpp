/*
 * Builds endpoint records and keeps a process-wide table from registration name to record.
 * Constructing a record enters its address in the table, and `Find` hands that address out. The
 * lock covers only the table; the records are read without it, which works because their fields
 * are const.
 */
#include "driver/rpc/api_definition.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>

namespace wan {

namespace {

std::vector<std::string> withFp(std::vector<std::string> keys) {
    // Makes `isParamKey("fp")` true for every definition, matching the field the base request
    // serialises.
    keys.emplace_back("fp");
    return keys;
}

// Never freed: definitions are static objects of other translation units,
// registered during static initialisation and looked up until the end.
struct Registry {
    std::mutex mutex;
    std::unordered_map<std::string, const ApiDefinition*> byName;
};

Registry& registry() {
    // Created on first use, so a static definition in another translation unit can register
    // whatever the initialisation order.
    static auto* instance = new Registry();
    return *instance;
}

bool contains(const std::vector<std::string>& keys, const std::string& name) {
    return std::find(keys.begin(), keys.end(), name) != keys.end();
}

}  // namespace

ApiDefinition::ApiDefinition(const std::string& registrationName, const std::string& path_,
                             const std::string& method_, const std::string& service_,
                             const std::vector<std::string>& headerKeys_, const std::vector<std::string>& paramKeys_,
                             const std::string& dataKey_, const std::string& uploadFileKey_, bool binaryResponse_,
                             bool forcePayloadInUrlParam_, const std::string& uploadKey_)
    : path(path_),
      method(method_),
      service(service_),
      headerKeys(headerKeys_),
      paramKeys(withFp(paramKeys_)),
      dataKey(dataKey_),
      uploadFileKey(uploadFileKey_),
      uploadKey(uploadKey_),
      binaryResponse(binaryResponse_),
      forcePayloadInUrlParam(forcePayloadInUrlParam_) {
    // Registration comes after all fields are set, so a lookup on another thread finds a complete
    // record.
    Registry& table = registry();
    std::lock_guard<std::mutex> lock(table.mutex);
    // The table keeps a bare pointer and no entry is ever removed, so the record must outlive
    // every lookup.
    table.byName.try_emplace(registrationName, this);
}

const ApiDefinition* ApiDefinition::Find(const std::string& name) {
    Registry& table = registry();
    std::lock_guard<std::mutex> lock(table.mutex);
    auto it = table.byName.find(name);
    return it == table.byName.end() ? nullptr : it->second;
}

bool ApiDefinition::isParamKey(const std::string& name) const { return contains(paramKeys, name); }

bool ApiDefinition::isHeaderKey(const std::string& name) const { return contains(headerKeys, name); }

}  // namespace wan
