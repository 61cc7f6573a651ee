// The serialiser the RPC client hands to a request: it routes each field,
// by the endpoint definition, to a plain parameter, an HTTP header field,
// the upload file name, or the inner JSON object whose text `finish` puts
// under the definition's `dataKey`.
//
// String fields (and object or map lists) named in `paramKeys` become
// parameters, replacing an earlier value; string fields named in
// `headerKeys` become header fields; a string field named `uploadFileKey`
// becomes the upload file name and is not sent. Everything else goes to the
// JSON object, where the first write of a name wins.
//
// Made for one sending: one `serialize` of the request, one `finish`. It
// neither owns nor outlives the wrapper or the definition.
#pragma once

#include <memory>
#include <string>

#include "driver/rpc/api_definition.h"
#include "driver/rpc/json_serializer.h"
#include "driver/serializer/i_serializer.h"

namespace wan {

class RPCHttpRequest;

class HttpSerializer final : public ISerializer {
public:
    // Sets the wrapper's upload key to the definition's when that is set.
    HttpSerializer(RPCHttpRequest* request, const ApiDefinition* definition);

    void setBool(const std::string& name, bool value) override;
    void setInt(const std::string& name, int32_t value) override;
    void setLong(const std::string& name, int64_t value) override;
    void setFloat(const std::string& name, float value) override;
    void setCString(const std::string& name, const char* value) override;
    void setString(const std::string& name, const std::string& value) override;
    void setIntList(const std::string& name, const std::vector<int32_t>& value) override;
    void setStringList(const std::string& name, const std::vector<std::string>& value) override;
    void setObject(const std::string& name, const std::shared_ptr<ISerializable>& value) override;
    void setObjectList(const std::string& name, const std::vector<std::shared_ptr<ISerializable>>& value) override;
    void setStringMap(const std::string& name, const std::unordered_map<std::string, std::string>& value) override;
    void setMapList(const std::string& name,
                    const std::vector<std::unordered_map<std::string, std::string>>& value) override;
    void setJson(const std::string& name, const json11::Json& value) override;

    // Sets the `dataKey` parameter to the JSON text ("{}" when nothing went
    // there), also when `dataKey` is empty.
    void finish();

private:
    RPCHttpRequest* const request_;
    const ApiDefinition* const definition_;
    JSONSerializer json_;
};

}  // namespace wan
