// The access token goes only to the content service's own origin.
#include "netdisk/service/cfile_transfers.h"

#include <gtest/gtest.h>

namespace {

// Each address goes through AuthorizedContentURL with the token "t k" and the whole returned
// string is compared, so a changed address fails as surely as a misplaced token.
TEST(AuthorizedContentURL, AddsTheTokenOnlyForTheContentServicesOrigin) {
    const std::string base = "https://content.example.com/";
    struct Case {
        const char* address;
        const char* base;
        bool token;
    };
    // Host case and an explicit 443 do not change an https origin, so the first two rows get the
    // token. Another scheme, port or host does, and an empty base or an accesstoken already in the
    // query also leaves the address as it was.
    const Case cases[] = {
        {"https://content.example.com/v1/openfile/download?mt=1&itemid=a", base.c_str(), true},
        {"https://CONTENT.example.com:443/v1/openfile/download?mt=1", base.c_str(), true},
        {"https://other.example/?u=https://content.example.com/v1/openfile/download", base.c_str(), false},
        {"https://content.example.com.evil.example/v1/openfile/download?mt=1", base.c_str(), false},
        {"https://user@content.example.com@evil.example/x?mt=1", base.c_str(), false},
        {"http://content.example.com/v1/openfile/download?mt=1", base.c_str(), false},
        {"https://content.example.com:8443/v1/openfile/download?mt=1", base.c_str(), false},
        {"https://content.example.com/v1/openfile/download?mt=1", "", false},
        {"https://content.example.com/v1/openfile/download?mt=1&accesstoken=old", base.c_str(), false},
        {"content.example.com/v1/openfile/download", base.c_str(), false},
    };
    for (const auto& c : cases) {
        const std::string out = wan::AuthorizedContentURL(c.address, c.base, "t k");
        if (c.token) {
            // Both accepted addresses already have a query, hence "&"; the token's space must come
            // out as %20.
            EXPECT_EQ(out, std::string(c.address) + "&accesstoken=t%20k") << c.address;
        } else {
            EXPECT_EQ(out, c.address) << c.address;
        }
    }
}

}  // namespace
