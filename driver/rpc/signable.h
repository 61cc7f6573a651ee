// The view of an outgoing request that a request signer works on, and the
// signer interface itself. The HTTP request wrapper and the web-mail proxy
// request implement ISignable.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>

namespace wan {

class ISignable {
public:
    virtual ~ISignable() = default;

    // The request's service key ("auth", "api", ...).
    virtual std::string getService() = 0;
    // A copy of the request's parameters.
    virtual std::unordered_map<std::string, std::string> getParams() = 0;
    // Sets or replaces one parameter.
    virtual void setParam(const std::string& key, const std::string& value) = 0;
    // Removes one parameter (nothing when it is not set).
    virtual void removeParam(const std::string& key) = 0;
    // One parameter's value, or null when it is not set; valid until the
    // parameters change. Added after the four operations: the signer reads
    // the few values it signs without copying every parameter of a request.
    virtual const std::string* findParam(const std::string& key) = 0;
};

class IRequestSinger {
public:
    virtual ~IRequestSinger() = default;

    // Adds the signing parameters to the request, or leaves it unchanged.
    virtual void sign(const std::shared_ptr<ISignable>& request) = 0;
};

}  // namespace wan
