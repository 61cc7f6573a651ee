// The endpoint definition record of one server request: where it goes (path,
// HTTP method, service key) and how the request's fields travel (plain
// parameters, header fields, the upload file name, or the JSON text under
// `dataKey`).
//
// Definitions live for the whole process and are found by the name the
// request class returns from `name()`. A definition registers itself in a
// process-wide table when it is constructed; a second definition under a name
// already registered leaves the first in place. Request classes keep their
// definition in a function-local static that their constructor touches, so
// that it is registered before the first request of that class is sent, also
// when the linker drops unreferenced static initialisers.
//
// Threads: construction and lookup may happen on any thread.
#pragma once

#include <string>
#include <vector>

namespace wan {

class ApiDefinition final {
public:
    // The arguments in the order of the record; "fp" is appended to
    // `paramKeys`, after the given names.
    ApiDefinition(const std::string& registrationName, const std::string& path, const std::string& method,
                  const std::string& service, const std::vector<std::string>& headerKeys,
                  const std::vector<std::string>& paramKeys, const std::string& dataKey,
                  const std::string& uploadFileKey, bool binaryResponse, bool forcePayloadInUrlParam,
                  const std::string& uploadKey);

    ApiDefinition(const ApiDefinition&) = delete;
    ApiDefinition& operator=(const ApiDefinition&) = delete;

    // The record registered under `name`, or null.
    static const ApiDefinition* Find(const std::string& name);

    bool isParamKey(const std::string& name) const;
    bool isHeaderKey(const std::string& name) const;

    // Without a leading slash, e.g. "v1/system/switchconfig".
    const std::string path;
    // "GET" or "POST".
    const std::string method;
    // "auth", "api", "content", ... (the service keys of RPCConfig).
    const std::string service;
    const std::vector<std::string> headerKeys;
    const std::vector<std::string> paramKeys;
    const std::string dataKey;
    const std::string uploadFileKey;
    const std::string uploadKey;
    const bool binaryResponse;
    const bool forcePayloadInUrlParam;
};

}  // namespace wan
