#include "driver/rpc/http_serializer.h"

#include "driver/rpc/rpc_http_request.h"

namespace wan {

HttpSerializer::HttpSerializer(RPCHttpRequest* request, const ApiDefinition* definition)
    : request_(request), definition_(definition) {
    if (!definition_->uploadKey.empty()) request_->setUploadKey(definition_->uploadKey);
}

void HttpSerializer::setBool(const std::string& name, bool value) { json_.setBool(name, value); }

void HttpSerializer::setInt(const std::string& name, int32_t value) { json_.setInt(name, value); }

void HttpSerializer::setLong(const std::string& name, int64_t value) { json_.setLong(name, value); }

void HttpSerializer::setFloat(const std::string& name, float value) { json_.setFloat(name, value); }

void HttpSerializer::setCString(const std::string& name, const char* value) {
    setString(name, value ? std::string(value) : std::string());
}

void HttpSerializer::setString(const std::string& name, const std::string& value) {
    if (definition_->isParamKey(name)) {
        request_->setParam(name, value);
    } else if (definition_->isHeaderKey(name)) {
        request_->setHeader(name, value);
    } else if (name == definition_->uploadFileKey) {
        request_->setUploadFileName(value);
    } else {
        json_.setString(name, value);
    }
}

void HttpSerializer::setIntList(const std::string& name, const std::vector<int32_t>& value) {
    json_.setIntList(name, value);
}

void HttpSerializer::setStringList(const std::string& name, const std::vector<std::string>& value) {
    json_.setStringList(name, value);
}

void HttpSerializer::setObject(const std::string& name, const std::shared_ptr<ISerializable>& value) {
    json_.setObject(name, value);
}

void HttpSerializer::setObjectList(const std::string& name, const std::vector<std::shared_ptr<ISerializable>>& value) {
    if (definition_->isParamKey(name)) {
        request_->setParam(name, JSONSerializer::ToJson(value).dump());
    } else {
        json_.setObjectList(name, value);
    }
}

void HttpSerializer::setStringMap(const std::string& name, const std::unordered_map<std::string, std::string>& value) {
    json_.setStringMap(name, value);
}

void HttpSerializer::setMapList(const std::string& name,
                                const std::vector<std::unordered_map<std::string, std::string>>& value) {
    if (definition_->isParamKey(name)) {
        request_->setParam(name, JSONSerializer::ToJson(value).dump());
    } else {
        json_.setMapList(name, value);
    }
}

void HttpSerializer::setJson(const std::string& name, const json11::Json& value) { json_.setJson(name, value); }

void HttpSerializer::finish() { request_->setParam(definition_->dataKey, json_.serialize()); }

}  // namespace wan
