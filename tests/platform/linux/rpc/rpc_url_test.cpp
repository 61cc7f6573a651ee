// Base addresses, path resolution and parameter encoding of the platform RPC
// client.
#include "platform/linux/rpc_url.h"

#include <gtest/gtest.h>

namespace zorvel::platform {
namespace {

TEST(RpcUrl, RelativePathsKeepTheBasePathAndLeadingSlashesReplaceIt) {
    const struct {
        const char* base;
        const char* path;
        const char* url;  // null: refused
    } cases[] = {
        {"http://h/mailapi", "v1/x", "http://h/mailapi/v1/x"},
        {"http://h/mailapi/", "v1/x", "http://h/mailapi/v1/x"},
        {"https://h", "v1/x", "https://h/v1/x"},
        {"https://h/a/b", "/fszznpv/openapi/m/f.txt", "https://h/fszznpv/openapi/m/f.txt"},
        {"https://h:8443/mailauth", "v1/x?y=1", "https://h:8443/mailauth/v1/x?y=1"},
        {"https://h/mailapi", "task/createMailRevoke.txt?", "https://h/mailapi/task/createMailRevoke.txt"},
        {"https://h/mailapi", "v1/../v2/x", "https://h/mailapi/v2/x"},
        {"https://h/mailapi?old=1#frag", "v1/x", "https://h/mailapi/v1/x"},
        {"http://[::1]:9/api", "v1/x", "http://[::1]:9/api/v1/x"},
        {"https://h/mailapi", "", "https://h/mailapi/"},
        // The port the scheme implies is the same origin.
        {"https://h/api", "https://h:443/api/v1", "https://h:443/api/v1"},
        // Anything that leaves the base's origin goes nowhere.
        {"https://h/api", "https://evil.example/x", nullptr},
        {"https://h/api", "//evil.example/x", nullptr},
        {"https://h/api", "http://h/api/x", nullptr},
        {"https://h/api", "https://h:444/x", nullptr},
    };
    for (const auto& c : cases) {
        std::string error;
        const auto resolved = resolveRequestUrl(c.base, c.path, error);
        // A refusal must also say why. The loop moves on here because there is no resolved value
        // to read.
        if (!c.url) {
            EXPECT_FALSE(resolved.has_value()) << c.base << " + " << c.path;
            EXPECT_FALSE(error.empty()) << c.base << " + " << c.path;
            continue;
        }
        ASSERT_TRUE(resolved.has_value()) << c.base << " + " << c.path << ": " << error;
        EXPECT_EQ(resolved->url, c.url) << c.base << " + " << c.path;
    }
}

// RequestBase parses a base once and then resolves many paths, while resolveRequestUrl starts from
// the base string each time. The two must agree in result and error text, so a shortcut taken by
// one for simple paths cannot drift from the other.
TEST(RpcUrl, ABaseReadOnceResolvesEveryPathAsTheFullResolutionDoes) {
    const char* bases[] = {
        "http://127.0.0.1:8080/api",  "https://h/mailapi/",       "https://H/Mail%20Api",
        "https://user:pw@h:8443/a/b", "https://h",                "https://h/mailapi?old=1#frag",
        "http://[::1]:9/api",         "https://h/a/../b",         "https://h:443/api",
    };
    // Plain paths are mixed with ones that need care: dot segments, names that merely begin with
    // dots, double slashes, escapes, spaces, raw non-ASCII bytes, whole URLs, and "v1:x", whose
    // start reads like a scheme.
    const char* paths[] = {
        "v1/system/switchconfig", "", "/", "/fszznpv/openapi/m/f.txt", "v1/x/", "~user/x", "a.b/c-d_e",
        "...", ".hidden/x", "v1/../v2/x", "./v1/x", "v1/.", "v1//x", "//evil.example/x", "v1/x?y=1",
        "v1/x#f", "v1/a b", "v1/%41", "https://h:443/api/v1", "https://evil.example/x", "v1:x",
        "\xE9\x82\xAE",
    };
    for (const char* baseUrl : bases) {
        const auto base = RequestBase::parse(baseUrl);
        ASSERT_TRUE(base.has_value()) << baseUrl;
        // The parts kept by the parsed base are compared with a separate parse of the same string.
        const auto address = parseBaseAddress(baseUrl);
        ASSERT_TRUE(address.has_value()) << baseUrl;
        EXPECT_EQ(base->address().scheme, address->scheme) << baseUrl;
        EXPECT_EQ(base->address().host, address->host) << baseUrl;
        EXPECT_EQ(base->address().port, address->port) << baseUrl;
        EXPECT_EQ(base->address().path, address->path) << baseUrl;
        EXPECT_EQ(base->logName(), hostAndPath(baseUrl)) << baseUrl;
        for (const char* path : paths) {
            std::string fullError;
            std::string error;
            const auto full = resolveRequestUrl(baseUrl, path, fullError);
            const auto resolved = base->resolve(path, error);
            // Stops the test on a mismatch, because both values are dereferenced below once the
            // full resolution has succeeded.
            ASSERT_EQ(resolved.has_value(), full.has_value()) << baseUrl << " + " << path;
            // Compared for successes as well, so neither way may leave an error text that the
            // other does not.
            EXPECT_EQ(error, fullError) << baseUrl << " + " << path;
            if (!full) continue;
            EXPECT_EQ(resolved->url, full->url) << baseUrl << " + " << path;
            EXPECT_EQ(resolved->host, full->host) << baseUrl << " + " << path;
            EXPECT_EQ(resolved->path, full->path) << baseUrl << " + " << path;
        }
    }
    // An unsupported scheme, a missing scheme and an empty string give no base at all.
    for (const char* refused : {"ftp://127.0.0.1/api", "mail.example.com/mailapi", ""}) {
        EXPECT_FALSE(RequestBase::parse(refused).has_value()) << refused;
    }
}

TEST(RpcUrl, ARedirectKeepsTheOriginOnlyWithTheSameSchemeHostAndPort) {
    const struct {
        const char* from;
        const char* location;
        bool kept;
    } cases[] = {
        {"https://h/api/v1/x", "/api/v1/y", true},
        {"https://h/api/v1/x", "y?z=1", true},
        {"https://h/api/v1/x", "https://H:443/other", true},
        {"http://127.0.0.1:8080/a", "http://127.0.0.1:8080/b", true},
        {"https://h/api/v1/x", "https://h:8443/api", false},
        {"https://h/api/v1/x", "http://h/api", false},
        {"https://h/api/v1/x", "//evil.example/api", false},
        {"https://h/api/v1/x", "https://h.evil.example/api", false},
        {"http://127.0.0.1:8080/a", "http://localhost:8080/a", false},
        {"https://h/api/v1/x", "ftp://h/api", false},
        {"https://h/api/v1/x", "", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(redirectKeepsOrigin(c.from, c.location), c.kept) << c.from << " -> " << c.location;
    }
}

TEST(RpcUrl, BaseAddressesMustBeHttpUrlsAndPlainHttpOnlyForLoopbackOrTests) {
    const struct {
        const char* base;
        bool valid;
        bool allowed;           // outside a local test environment
        bool allowedInTestEnv;  // inside one
    } cases[] = {
        {"https://mail.example.com/mailapi", true, true, true},
        {"HTTPS://mail.example.com", true, true, true},
        {"http://mail.example.com/mailapi", true, false, true},
        {"http://127.0.0.1:8080/api", true, true, true},
        {"http://127.9.9.9/api", true, true, true},
        {"http://localhost/api", true, true, true},
        {"http://LOCALHOST./api", true, true, true},
        {"http://[::1]/api", true, true, true},
        {"http://[::ffff:127.0.0.1]/api", true, true, true},
        {"http://128.0.0.1/api", true, false, true},
        {"http://localhost.example.com/api", true, false, true},
        {"http://10.0.0.5/api", true, false, true},
        {"ftp://127.0.0.1/api", false, false, false},
        {"file:///etc/passwd", false, false, false},
        {"mail.example.com/mailapi", false, false, false},
        {"", false, false, false},
    };
    for (const auto& c : cases) {
        const auto base = parseBaseAddress(c.base);
        ASSERT_EQ(base.has_value(), c.valid) << c.base;
        // Without an address there is nothing to ask about transport, so the last two columns of
        // invalid rows go unused.
        if (!base) continue;
        EXPECT_EQ(transportRefusal(*base, false).empty(), c.allowed) << c.base;
        EXPECT_EQ(transportRefusal(*base, true).empty(), c.allowedInTestEnv) << c.base;
    }
}

TEST(RpcUrl, ParametersArePercentEncodedInKeyOrder) {
    EXPECT_EQ(percentEncode("a-Z_0.~"), "a-Z_0.~");
    // A space becomes %20 and not "+", and a literal "+" is escaped, so the two cannot be
    // confused.
    EXPECT_EQ(percentEncode("a b+c&d=e/f?"), "a%20b%2Bc%26d%3De%2Ff%3F");
    // Encoding works byte by byte: one three-byte character gives three escapes.
    EXPECT_EQ(percentEncode("\xE9\x82\xAE"), "%E9%82%AE");
    // Given as z, a, m, the keys come out as a, m, z, and an empty value still keeps its "m=".
    EXPECT_EQ(encodeParameters({{"z", "1"}, {"a", "x y"}, {"m", ""}}), "a=x%20y&m=&z=1");
    EXPECT_EQ(encodeParameters({}), "");
}

// The joining character depends on how the URL ends: "?" if it has no query, "&" after an existing
// one, and nothing after a trailing "?" or "&". The query goes before a fragment, as text after
// "#" is not sent to a server. Empty parameters leave the URL unchanged, without a stray "?".
TEST(RpcUrl, QueriesAreAppendedAfterWhatTheUrlAlreadyHas) {
    EXPECT_EQ(appendQuery("https://h/p", "a=1"), "https://h/p?a=1");
    EXPECT_EQ(appendQuery("https://h/p?x=2", "a=1"), "https://h/p?x=2&a=1");
    EXPECT_EQ(appendQuery("https://h/p?", "a=1"), "https://h/p?a=1");
    EXPECT_EQ(appendQuery("https://h/p?x=2&", "a=1"), "https://h/p?x=2&a=1");
    EXPECT_EQ(appendQuery("https://h/p#f", "a=1"), "https://h/p?a=1#f");
    EXPECT_EQ(appendQuery("https://h/p", ""), "https://h/p");
}

// User info, port, query and fragment are dropped, which keeps passwords and access tokens out of
// logs.
TEST(RpcUrl, LogNamesCarryHostAndPathOnly) {
    EXPECT_EQ(hostAndPath("https://user:pw@mail.example.com:8443/mailapi/v1/x?accessToken=t#f"),
              "mail.example.com/mailapi/v1/x");
    // Text that is no URL is still cut at the "?", so the token does not slip through that way.
    EXPECT_EQ(hostAndPath("not a url?token=t"), "not a url");
}

}  // namespace
}  // namespace zorvel::platform
