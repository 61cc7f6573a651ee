// The display names the service returned for e-mail addresses (file
// creators of the cloud drive), kept in memory so that a listing can name
// the creators it already knows at once and ask the service only about the
// others. Addresses are compared byte for byte; the first name stored for an
// address stays, and nothing is ever removed.
//
// Thread-safe: a listing reads names in its write job, on the database's
// write thread, while another listing of the same drive stores the names
// the service returned on "main".
#pragma once

#include <shared_mutex>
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
    std::shared_mutex mutex_;
    // Node-based: growth never moves a stored name, and a stored name never
    // changes, so a reference to one needs no lock once found.
    std::unordered_map<std::string, std::string> names_;
    const std::string empty_;
};

}  // namespace wan
