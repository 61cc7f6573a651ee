#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "driver/rpc/rpc_config.h"
#include "web_container/policy/page_policy.h"

namespace {

using wan::PageView;

const wan::PagePolicy& policy() {
    static const wan::PagePolicy instance({"https://mail.example.com/webmail/", "https://help.example.com",
                                           "https://sso.example.com:8443/auth", "http://127.0.0.1:5123/webmail/",
                                           "http://plain.example.com/", "not an address", ""},
                                          "quenrak");
    return instance;
}

TEST(PagePolicy, GrantsFollowTheViewAndTheOriginOfThePage) {
    struct Case {
        const char* url;
        PageView view;
        uint32_t grant;
    };
    const uint32_t module = wan::kGrantWebContainerModule;
    const uint32_t compose = wan::kGrantWebCompose;
    const uint32_t none = wan::kGrantNothing;
    const std::vector<Case> cases = {
        // The account's bases, by scheme, host and port; the path plays no part.
        {"https://mail.example.com/webmail/contacts.html#x", PageView::ServicePage, module},
        {"https://MAIL.example.com:443/other/page", PageView::ServicePage, module},
        {"https://help.example.com/notes", PageView::ServicePage, module},
        {"https://sso.example.com:8443/settings", PageView::ServicePage, module},
        // HTTP only for the loopback base of the local test service.
        {"http://127.0.0.1:5123/webmail/contacts", PageView::ServicePage, module},
        {"http://mail.example.com/webmail/contacts", PageView::ServicePage, none},
        {"http://plain.example.com/", PageView::ServicePage, none},
        // Another port, a lookalike host, a user-info trick, a foreign page.
        {"https://mail.example.com:8443/webmail/", PageView::ServicePage, none},
        {"https://sso.example.com/settings", PageView::ServicePage, none},
        {"http://127.0.0.1:5124/webmail/", PageView::ServicePage, none},
        {"https://mail.example.com.evil.test/webmail/", PageView::ServicePage, none},
        {"https://evilmail.example.com/", PageView::ServicePage, none},
        {"https://mail.example.com@evil.test/webmail/", PageView::ServicePage, none},
        {"https://evil.test/?u=https://mail.example.com/", PageView::ServicePage, none},
        {"data:text/html,<p>x</p>", PageView::ServicePage, none},
        {"", PageView::ServicePage, none},
        // The application's own scheme; the compose page gets only its object.
        {"quenrak://compose/index.html", PageView::ComposePage, compose},
        {"QUENRAK://compose/index.html", PageView::ComposePage, compose},
        {"quenrak-x://compose/index.html", PageView::ComposePage, none},
        {"https://evil.test/compose.html", PageView::ComposePage, none},
        // Mail bodies and other views get nothing, whatever their origin.
        {"quenrak://mail/mia@example.com/42", PageView::MailBody, none},
        {"https://mail.example.com/webmail/contacts", PageView::MailBody, none},
        {"https://mail.example.com/webmail/contacts", PageView::Other, none},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(policy().GrantFor(c.view, c.url), c.grant) << c.url << " view " << static_cast<int>(c.view);
    }
}

TEST(PagePolicy, EachCallIsCheckedAgainstTheGrantOfItsObject) {
    const std::string contacts = "https://mail.example.com/webmail/contacts";
    EXPECT_TRUE(policy().MayCall(PageView::ServicePage, contacts, wan::kGrantWebContainerModule));
    EXPECT_FALSE(policy().MayCall(PageView::ServicePage, contacts, wan::kGrantWebCompose));
    EXPECT_FALSE(policy().MayCall(PageView::ComposePage, "quenrak://compose/", wan::kGrantWebContainerModule));
    EXPECT_FALSE(policy().MayCall(PageView::ServicePage, contacts, wan::kGrantNothing));
    // After navigating elsewhere the same view loses its object.
    EXPECT_FALSE(policy().MayCall(PageView::ServicePage, "https://evil.test/", wan::kGrantWebContainerModule));
}

TEST(PagePolicy, OriginsComeFromTheAccountsWebmailHelpAndSsoBases) {
    auto config = std::make_shared<wan::RPCConfig>(
        wan::RPCStringMap{{"webmail", "https://w.example.com/webmail/"},
                          {"help", "https://h.example.com/"},
                          {"sso", "https://s.example.com/"},
                          {"api", "https://api.example.com/"}},
        wan::RPCStringMap{});
    const auto policy = wan::PagePolicy::ForConfig(config, "quenrak");
    for (const char* url : {"https://w.example.com/contacts", "https://h.example.com/", "https://s.example.com/x"}) {
        EXPECT_EQ(policy.GrantFor(PageView::ServicePage, url), wan::kGrantWebContainerModule) << url;
    }
    EXPECT_EQ(policy.GrantFor(PageView::ServicePage, "https://api.example.com/"), wan::kGrantNothing);
    EXPECT_EQ(wan::PagePolicy::ForConfig(nullptr, "quenrak").GrantFor(PageView::ServicePage, "https://w.example.com/"),
              wan::kGrantNothing);
}

}  // namespace
