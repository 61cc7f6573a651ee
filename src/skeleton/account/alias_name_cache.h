// The display names the service returned for e-mail addresses (file
// creators of the cloud drive), kept in memory so that a listing can name
// the creators it already knows at once and ask the service only about the
// others. Addresses are compared byte for byte; the first name stored for an
// address stays, and nothing is ever removed.
//
// Not thread-safe: an instance is used by one thread at a time (the listing
// tasks of its cloud drive service).
#pragma once

#include <string>
#include <unordered_map>

namespace wan {

class IAliasNameCache {
public:
    virtual ~IAliasNameCache() = default;
    // Stores the pair unless the address has an entry already.
    virtual void AddAlias(const std::string& email, const std::string& name) = 0;
    // The stored name, or an empty string; the reference stays valid while
    // the cache lives.
    virtual const std::string& GetAlias(const std::string& email) = 0;
};

class AliasNameMemCache final : public IAliasNameCache {
public:
    AliasNameMemCache();

    void AddAlias(const std::string& email, const std::string& name) override;
    const std::string& GetAlias(const std::string& email) override;

private:
    // Node-based: growth never moves a stored name.
    std::unordered_map<std::string, std::string> names_;
    const std::string empty_;
};

}  // namespace wan
