// The known public providers of an add by name and address come from the
// settings and are matched exactly, after the last "@".
#include <string>

#include <gtest/gtest.h>

#include "retrieval/collect/retrieval_service_impl.h"
#include "retrieval/login/builtin_server_config.h"

namespace {

TEST(KnownProviderDomain, OnlyAnExactListedDomainAfterTheLastAtCounts) {
    wan::RoutingData data;
    data.knownProviderDomains = {"plainmail.example", "inbox.example"};
    wan::RoutingData::Install(data);
    const struct {
        const char* address;
        const char* domain;
    } cases[] = {
        {"bob@plainmail.example", "plainmail.example"},
        {"a@b@inbox.example", "inbox.example"},
        {"bob@PlainMail.example", ""},
        {"bob@sub.plainmail.example", ""},
        {"no-at-sign", ""},
        {"ends-with@", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(wan::GetKnownProviderDomain(c.address), c.domain) << c.address;
    wan::RoutingData::Install({});
    EXPECT_EQ(wan::GetKnownProviderDomain("bob@plainmail.example"), "");
}

}  // namespace
